// An XMP sidecar: a bare packet file, written by raw converters and catalogues beside a picture.
#include "exif/base/exif_exceptions.h"
#include "exif/formats/container_metadata.h"

namespace lumivo {

namespace {

// The largest packet the XMP reader parses; a sidecar is nothing but its packet, so a larger one
// could not be read anyway and is not worth holding.
constexpr int64_t MaxXMPSidecarSize = int64_t{32} << 20;

}  // namespace

TContainerMetadata ReadXMPSidecar(TStream& stream) {
    const int64_t size = stream.Size() - stream.Position();
    if (size > MaxXMPSidecarSize)
        throw EInvalidContainer(PictureFormatTitle(pfXMP), "the packet is larger than 32 MiB");
    TContainerMetadata found;
    if (size <= 0) return found;
    found.XMP.resize(static_cast<size_t>(size));
    stream.ReadBuffer(found.XMP.data(), size);
    return found;
}

}  // namespace lumivo
