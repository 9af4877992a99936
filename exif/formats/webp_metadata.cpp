// An extended WebP file keeps Exif data in its EXIF chunk and the XMP packet in its "XMP " chunk;
// libwebpmux finds them. The mux works on the file's bytes in memory, so the RIFF header's size
// is checked against the file and a bound before anything is read.
#include <webp/mux.h>

#include <memory>
#include <string_view>

#include "exif/base/exif_exceptions.h"
#include "exif/base/signatures.h"
#include "exif/base/stream_helper.h"
#include "exif/formats/container_metadata.h"
#include "exif/platform/checked_math.h"

namespace lumivo {

namespace {

using namespace std::string_view_literals;

constexpr int64_t RIFFHeaderSize = 12;
// Far above any photograph's WebP file, which keeps a file that claims more out of memory.
constexpr int64_t MaxWebPSize = 256 * 1024 * 1024;

[[noreturn]] void RaiseWebPDamage(const std::string& what) {
    throw EInvalidContainer(PictureFormatTitle(pfWebP), what);
}

struct TMuxDeleter {
    void operator()(WebPMux* mux) const { WebPMuxDelete(mux); }
};

// The chunk's bytes, none when the file has no such chunk.
std::vector<uint8_t> ChunkOf(const WebPMux& mux, const char (&fourcc)[5]) {
    WebPData data{};
    const WebPMuxError status = WebPMuxGetChunk(&mux, fourcc, &data);
    if (status == WEBP_MUX_NOT_FOUND) return {};
    if (status != WEBP_MUX_OK) RaiseWebPDamage("its " + std::string(fourcc) + " chunk cannot be read");
    return {data.bytes, data.bytes + data.size};
}

}  // namespace

TContainerMetadata ReadWebPMetadata(TStream& stream) {
    const int64_t fileSize = stream.Size();
    uint8_t header[RIFFHeaderSize];
    stream.SetPosition(0);
    if (fileSize < RIFFHeaderSize) RaiseWebPDamage("the file ends inside the RIFF header");
    stream.ReadBuffer(header, RIFFHeaderSize);
    const std::string_view head(reinterpret_cast<const char*>(header), RIFFHeaderSize);
    if (head.substr(0, 4) != "RIFF"sv || head.substr(8, 4) != "WEBP"sv)
        RaiseWebPDamage("it does not begin with a RIFF header of form WEBP");
    // The RIFF size counts the bytes after the size field.
    int64_t riffEnd;
    if (!CheckedAdd(int64_t{UInt32At(header + 4, SmallEndian)}, int64_t{8}, riffEnd) || riffEnd < RIFFHeaderSize)
        RaiseWebPDamage("the RIFF header declares an impossible size");
    if (riffEnd > fileSize)
        RaiseWebPDamage("the RIFF header declares " + std::to_string(riffEnd) + " bytes but the file holds " +
                        std::to_string(fileSize));
    if (riffEnd > MaxWebPSize)
        RaiseWebPDamage("it is larger than the " + std::to_string(MaxWebPSize) + " bytes read for metadata");

    // Bytes behind the RIFF form are not the file's.
    std::vector<uint8_t> bytes(static_cast<size_t>(riffEnd));
    stream.SetPosition(0);
    stream.ReadBuffer(bytes.data(), riffEnd);
    const WebPData whole{bytes.data(), bytes.size()};
    const std::unique_ptr<WebPMux, TMuxDeleter> mux(WebPMuxCreate(&whole, 0));
    if (!mux) RaiseWebPDamage("its chunks do not form a WebP file");

    TContainerMetadata found;
    found.Exif = ChunkOf(*mux, "EXIF");
    // Some writers put the JPEG segment's signature before the TIFF structure.
    if (std::string_view(reinterpret_cast<const char*>(found.Exif.data()), found.Exif.size()).starts_with(ExifSignature))
        found.Exif.erase(found.Exif.begin(), found.Exif.begin() + static_cast<std::ptrdiff_t>(ExifSignature.size()));
    found.XMP = ChunkOf(*mux, "XMP ");
    return found;
}

}  // namespace lumivo
