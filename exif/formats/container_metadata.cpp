#include "exif/formats/container_metadata.h"

#include "exif/base/exif_exceptions.h"

namespace lumivo {

TContainerMetadata ReadContainerMetadata(TStream& stream, TPictureFormat format) {
    stream.SetPosition(0);
    switch (format) {
        case TPictureFormat::HEIF: return ReadHEIFMetadata(stream);
        case TPictureFormat::CR3: return ReadCR3Metadata(stream);
        case TPictureFormat::RAF: return ReadRAFMetadata(stream);
        case TPictureFormat::PNG: return ReadPNGMetadata(stream);
        case TPictureFormat::WebP: return ReadWebPMetadata(stream);
        case TPictureFormat::XMP: return ReadXMPSidecar(stream);
        default: break;
    }
    throw EUnsupportedGraphicFormat();
}

}  // namespace lumivo
