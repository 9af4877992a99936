// PLACEHOLDER: replaced by the sidecar writer.
#include "exif/model/exif_data.h"

namespace lumivo {

void TExifData::SaveToSidecar(const std::string&) {
    throw EUnsupportedGraphicFormat("writing XMP sidecars is not built yet");
}

std::vector<uint8_t> TExifData::MakeSidecar(std::span<const uint8_t>) {
    throw EUnsupportedGraphicFormat("writing XMP sidecars is not built yet");
}

}  // namespace lumivo
