// Writing metadata into a WebP file through libwebpmux, which lays the chunks out again as the
// format orders them and sets the VP8X flags by what is there; a simple file that takes metadata
// becomes an extended one. The bitstream chunks are the mux's own copies of the file's bytes.
#include <webp/decode.h>
#include <webp/mux.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <span>
#include <string_view>

#include "exif/formats/container_writing.h"
#include "exif/formats/webp_file.h"

namespace lumivo {

namespace {

// Enough for the VP8X chunk and the bitstream's header of every file but those with large chunks
// (an ICC profile) before the bitstream, which are then read whole.
constexpr int64_t HeadSize = 64 * 1024;

struct TWebPDataClearer {
    void operator()(WebPData* data) const { WebPDataClear(data); }
};

std::string MuxErrorText(WebPMuxError status) {
    switch (status) {
        case WEBP_MUX_INVALID_ARGUMENT: return "an invalid argument";
        case WEBP_MUX_BAD_DATA: return "bad data";
        case WEBP_MUX_MEMORY_ERROR: return "no memory";
        case WEBP_MUX_NOT_ENOUGH_DATA: return "data cut short";
        default: return "error " + std::to_string(static_cast<int>(status));
    }
}

void PutChunk(WebPMux& mux, const char (&fourcc)[5], const std::optional<std::span<const uint8_t>>& part) {
    if (!part) return;
    const WebPMuxError deleted = WebPMuxDeleteChunk(&mux, fourcc);
    if (deleted != WEBP_MUX_OK && deleted != WEBP_MUX_NOT_FOUND)
        RaiseWebPDamage("its " + std::string(fourcc) + " chunk cannot be removed (" + MuxErrorText(deleted) + ")");
    if (part->empty()) return;
    // The mux refers to the part's bytes, which outlive it.
    const WebPData data{part->data(), part->size()};
    const WebPMuxError status = WebPMuxSetChunk(&mux, fourcc, &data, 0);
    if (status == WEBP_MUX_MEMORY_ERROR) throw std::bad_alloc();
    if (status != WEBP_MUX_OK)
        RaiseWebPDamage("a " + std::string(fourcc) + " chunk cannot be put into it (" + MuxErrorText(status) + ")");
}

}  // namespace

void WriteWebPMetadata(TStream& input, TStream& output, const TContainerParts& parts) {
    const std::vector<uint8_t> bytes = ReadWebPForm(input);
    const WebPData whole{bytes.data(), bytes.size()};
    const std::unique_ptr<WebPMux, TWebPMuxDeleter> mux(WebPMuxCreate(&whole, 0));
    if (!mux) RaiseWebPDamage("its chunks do not form a WebP file");
    PutChunk(*mux, "EXIF", parts.Exif);
    PutChunk(*mux, "XMP ", parts.XMP);
    WebPData assembled{};
    const WebPMuxError status = WebPMuxAssemble(mux.get(), &assembled);
    const std::unique_ptr<WebPData, TWebPDataClearer> clear(&assembled);
    if (status == WEBP_MUX_MEMORY_ERROR) throw std::bad_alloc();
    if (status != WEBP_MUX_OK) RaiseWebPDamage("its chunks cannot be laid out again (" + MuxErrorText(status) + ")");
    output.WriteBuffer(assembled.bytes, static_cast<int64_t>(assembled.size));
    // Bytes behind the RIFF form are not the picture's, but they are the file's: they stay.
    const auto formSize = static_cast<int64_t>(bytes.size());
    if (const int64_t after = input.Size() - formSize; after > 0) {
        input.SetPosition(formSize);
        output.CopyFrom(input, after);
    }
}

std::optional<TPicturePixelSize> ReadWebPPixelSize(TStream& stream) {
    const int64_t size = stream.Size();
    std::vector<uint8_t> head(static_cast<size_t>(std::clamp<int64_t>(size, 0, HeadSize)));
    stream.SetPosition(0);
    stream.ReadBuffer(head.data(), static_cast<int64_t>(head.size()));
    // libwebp also takes a bare bitstream, which is no file of ours.
    const std::string_view start(reinterpret_cast<const char*>(head.data()), head.size());
    if (start.size() < 12 || !start.starts_with("RIFF") || start.substr(8, 4) != "WEBP")
        RaiseWebPDamage("it does not begin with a RIFF header of form WEBP");
    WebPBitstreamFeatures features{};
    VP8StatusCode status = WebPGetFeatures(head.data(), head.size(), &features);
    if (status == VP8_STATUS_NOT_ENOUGH_DATA && size > HeadSize) {
        const std::vector<uint8_t> bytes = ReadWebPForm(stream);
        status = WebPGetFeatures(bytes.data(), bytes.size(), &features);
    }
    if (status != VP8_STATUS_OK)
        RaiseWebPDamage("its bitstream states no pixel size (libwebp status " + std::to_string(static_cast<int>(status)) +
                        ")");
    if (features.width <= 0 || features.height <= 0) return std::nullopt;
    return TPicturePixelSize{static_cast<uint32_t>(features.width), static_cast<uint32_t>(features.height)};
}

}  // namespace lumivo
