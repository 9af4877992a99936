/*
 * Hands the stream, rewound to its start, to the reader for the given format. Any format without a
 * reader here raises EUnsupportedGraphicFormat.
 */
#include "exif/formats/container_metadata.h"

#include "exif/base/exif_exceptions.h"

namespace lumivo {

TContainerMetadata ReadContainerMetadata(TStream& stream, TPictureFormat format) {
    stream.SetPosition(0);
    switch (format) {
        case pfHEIF: return ReadHEIFMetadata(stream);
        case pfCR3: return ReadCR3Metadata(stream);
        case pfRAF: return ReadRAFMetadata(stream);
        case pfPNG: return ReadPNGMetadata(stream);
        case pfWebP: return ReadWebPMetadata(stream);
        case pfXMP: return ReadXMPSidecar(stream);
        default: break;
    }
    throw EUnsupportedGraphicFormat();
}

}  // namespace lumivo
