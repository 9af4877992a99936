// What a dry run of restore or write found each destination's save would change, for people and
// for scripts.
#pragma once

#include <string>

#include "cli/file_command.h"
#include "exif/restore/restore_engine.h"

namespace lumivo::cli {

// {"added": [...], "replaced": [...], "removed": [...], "makerNote": "added", "xmp": "unchanged",
// "iptc": ..., "thumbnail": ..., "orientation": {"before": 6, "after": 1}} (null for no tag).
json DescribeChanges(const TMetadataChanges& changes);
// Indented lines, one for each kind of change, or one saying that nothing would change.
std::string ChangesText(const TMetadataChanges& changes);

}  // namespace lumivo::cli
