// PLACEHOLDER: replaced by the WebP writer.
#include "exif/base/exif_exceptions.h"
#include "exif/formats/container_writing.h"

namespace lumivo {

void WriteWebPMetadata(TStream&, TStream&, const TContainerParts&) {
    throw EUnsupportedGraphicFormat("writing WebP files is not built yet");
}

std::optional<TPicturePixelSize> ReadWebPPixelSize(TStream&) {
    throw EUnsupportedGraphicFormat("reading a WebP file's pixel size is not built yet");
}

}  // namespace lumivo
