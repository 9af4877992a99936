#include "exif/restore/metadata_groups.h"

#include "exif/platform/exceptions.h"

namespace lumivo {

TMetadataGroups ParseMetadataGroups(std::string_view list) {
    // PLACEHOLDER
    throw EConvertError("metadata groups are not read yet: " + std::string(list));
}

void SelectMetadata(TExifData&, std::optional<std::vector<uint8_t>>&, const std::string&,
                    const TMetadataSelection& selection) {
    // PLACEHOLDER
    if (!selection.Empty()) throw EInvalidOperation("metadata groups are not selected yet");
}

}  // namespace lumivo
