// An extended WebP file keeps Exif data in its EXIF chunk and the XMP packet in its "XMP " chunk;
// libwebpmux finds them. The mux works on the file's bytes in memory, so the RIFF header's size
// is checked against the file and a bound before anything is read.
#include <webp/mux.h>

#include <memory>
#include <string_view>

#include "exif/base/signatures.h"
#include "exif/formats/container_metadata.h"
#include "exif/formats/webp_file.h"

namespace lumivo {

namespace {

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
    const std::vector<uint8_t> bytes = ReadWebPForm(stream);
    const WebPData whole{bytes.data(), bytes.size()};
    const std::unique_ptr<WebPMux, TWebPMuxDeleter> mux(WebPMuxCreate(&whole, 0));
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
