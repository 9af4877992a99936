// A Fujifilm RAF file begins with a header that says where its embedded JPEG preview lies; that
// JPEG's APP1 segments carry the camera's Exif data (with the Fujifilm maker note) and, where
// there is one, the XMP packet. Only the JPEG's header is walked, through a window of the file:
// the preview's picture data is never read.
#include <string_view>

#include "exif/base/exif_exceptions.h"
#include "exif/base/jpeg_header_parser.h"
#include "exif/base/signatures.h"
#include "exif/base/stream_helper.h"
#include "exif/formats/container_metadata.h"
#include "exif/formats/raf_header.h"
#include "exif/platform/checked_math.h"
#include "exif/platform/window_stream.h"

namespace lumivo {

namespace {

using namespace std::string_view_literals;

constexpr std::string_view RAFSignature = "FUJIFILMCCD-RAW "sv;
// Signature, format version, camera ID, camera name, directory version and reserved bytes come
// first; then the offset and length of the JPEG, both big-endian.
constexpr int64_t JPEGOffsetAt = 84;
constexpr int64_t HeaderSize = 92;

[[noreturn]] void RaiseRAFDamage(const std::string& what) {
    throw EInvalidContainer(PictureFormatTitle(pfRAF), what);
}

std::vector<uint8_t> PayloadAfter(IMetadataBlock& segment, std::string_view signature) {
    TCustomMemoryStream& data = segment.Data();
    const uint8_t* bytes = data.Memory();
    const auto size = static_cast<size_t>(data.Size());
    const size_t skip = std::string_view(reinterpret_cast<const char*>(bytes), size).starts_with(signature)
                            ? signature.size()
                            : 0;
    return {bytes + skip, bytes + size};
}

}  // namespace

TRAFPreviewPlace ReadRAFPreviewPlace(TStream& stream) {
    const int64_t fileSize = stream.Size();
    if (fileSize < HeaderSize) RaiseRAFDamage("the file ends inside its header");
    uint8_t header[HeaderSize];
    stream.SetPosition(0);
    stream.ReadBuffer(header, HeaderSize);
    if (std::string_view(reinterpret_cast<const char*>(header), RAFSignature.size()) != RAFSignature)
        RaiseRAFDamage("it does not begin with the RAF signature");
    TRAFPreviewPlace place;
    place.Offset = UInt32At(header + JPEGOffsetAt, BigEndian);
    place.Length = UInt32At(header + JPEGOffsetAt + 4, BigEndian);
    int64_t jpegEnd;
    if (place.Offset < HeaderSize || !CheckedAdd(place.Offset, place.Length, jpegEnd) || jpegEnd > fileSize)
        RaiseRAFDamage("the embedded JPEG (offset " + std::to_string(place.Offset) + ", " +
                       std::to_string(place.Length) + " bytes) does not lie inside the file's " +
                       std::to_string(fileSize) + " bytes");
    return place;
}

TContainerMetadata ReadRAFMetadata(TStream& stream) {
    const TRAFPreviewPlace place = ReadRAFPreviewPlace(stream);
    const int64_t jpegOffset = place.Offset, jpegLength = place.Length;
    TWindowStream jpeg(stream, jpegOffset, jpegLength);
    if (!StreamIsJPEG(jpeg))
        RaiseRAFDamage("the embedded JPEG at offset " + std::to_string(jpegOffset) + " is no JPEG");
    TContainerMetadata found;
    try {
        for (const auto& segment : ScanJPEGSegments(jpeg, {jmAPP1})) {
            if (found.Exif.empty() && segment->IsExifBlock(true)) {
                found.Exif = PayloadAfter(*segment, ExifSignature);
            } else if (found.XMP.empty() && segment->IsXMPBlock(true)) {
                found.XMP = PayloadAfter(*segment, XMPSignature);
            }
        }
    } catch (const EReadError&) {
        RaiseRAFDamage("the embedded JPEG ends inside a segment");
    }
    return found;
}

}  // namespace lumivo
