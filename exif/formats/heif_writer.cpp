// PLACEHOLDER: replaced by the HEIF writer.
#include "exif/base/exif_exceptions.h"
#include "exif/formats/container_writing.h"

namespace lumivo {

void WriteHEIFMetadata(TStream&, TStream&, const TContainerParts&) {
    throw EUnsupportedGraphicFormat("writing HEIF files is not built yet");
}

std::optional<TPicturePixelSize> ReadHEIFPixelSize(TStream&) {
    throw EUnsupportedGraphicFormat("reading a HEIF file's pixel size is not built yet");
}

}  // namespace lumivo
