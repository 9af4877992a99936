// What a save would change in a picture, found by making the new file in memory and comparing
// the metadata read back from it with the file's own: a dry run of the very save a real run makes.
#pragma once

#include <string>

#include "exif/model/exif_data.h"
#include "exif/restore/restore_engine.h"

namespace lumivo {

// The file's new content is made in memory (as large as the file) and nothing is written, not
// even a temporary file. Raises as the real save would for content it cannot save into.
TMetadataChanges PreviewSave(TExifData& data, const std::string& fileName, IStreamPersistEx* fileIPTC);

// The changes between two pictures' metadata and their IPTC bytes. Entries are named
// SECTION.NAME ("details.FNumber", "gps.GPSLatitude"), with the hexadecimal ID for a tag without a
// standard name; the tags that only say where other data lies are left out.
TMetadataChanges CompareMetadata(TExifData& before, TExifData& after, std::span<const uint8_t> iptcBefore,
                                 std::span<const uint8_t> iptcAfter);

}  // namespace lumivo
