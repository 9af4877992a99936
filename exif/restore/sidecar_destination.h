// XMP sidecars as destinations: NAME.xmp written (or updated) beside a picture instead of the
// picture itself.
#pragma once

#include "exif/model/exif_data.h"
#include "exif/restore/metadata_groups.h"
#include "exif/restore/restore_engine.h"

namespace lumivo {

// Saves the container into the sidecar result.FileName (see TExifData::SaveToSidecar), or in a
// dry run sets result.Changes to what that would change, writing nothing. The properties of the
// excluded groups (see metadata_groups.h) leave the sidecar's own packet too.
void SaveSidecarDestination(TExifData& data, bool dryRun, TRestoreResult& result, TMetadataGroups excluded = 0);

}  // namespace lumivo
