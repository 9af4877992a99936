// PLACEHOLDER: replaced by the PNG writer.
#include "exif/base/exif_exceptions.h"
#include "exif/formats/container_writing.h"

namespace lumivo {

void WritePNGMetadata(TStream&, TStream&, const TContainerParts&) {
    throw EUnsupportedGraphicFormat("writing PNG files is not built yet");
}

std::optional<TPicturePixelSize> ReadPNGPixelSize(TStream&) {
    throw EUnsupportedGraphicFormat("reading a PNG file's pixel size is not built yet");
}

}  // namespace lumivo
