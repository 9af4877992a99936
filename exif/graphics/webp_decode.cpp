/*
 * Reads the whole WebP file into memory, up to MaxWebPFileBytes, checks its features, and has
 * libwebp's advanced decoder scale while decoding when the fitted size is smaller on both sides.
 * The RGB output is then copied row by row into a tightly packed TRGBPicture. TWebPOutput frees
 * the decoder's buffer however the function ends, including Refuse's throws after decoding.
 */
#include "exif/graphics/webp_decode.h"

#include <webp/decode.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

namespace lumivo {

namespace {

[[noreturn]] void Refuse(const std::string& why) {
    throw EUndecodablePicture("Cannot decode the WebP picture: " + why);
}

// The decoder's output buffer, freed however the decode ends.
struct TWebPOutput {
    WebPDecoderConfig Config{};
    ~TWebPOutput() { WebPFreeDecBuffer(&Config.output); }
};

}  // namespace

TRGBPicture DecodeWebPScaled(TStream& picture, int boxWidth, int boxHeight) {
    const int64_t size = picture.Size();
    // The size is checked before the buffer is allocated. An empty file reaches WebPGetFeatures
    // with no bytes and is refused there.
    if (size > MaxWebPFileBytes) Refuse("the file is larger than " + std::to_string(MaxWebPFileBytes) + " bytes");
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    picture.SetPosition(0);
    if (size > 0) picture.ReadBuffer(bytes.data(), size);

    TWebPOutput output;
    WebPDecoderConfig& config = output.Config;
    if (!WebPInitDecoderConfig(&config)) Refuse("libwebp does not match the version built against");
    if (WebPGetFeatures(bytes.data(), bytes.size(), &config.input) != VP8_STATUS_OK)
        Refuse("its header is damaged or cut short");
    if (config.input.has_animation) Refuse("animated pictures are not decoded");
    const int width = config.input.width, height = config.input.height;
    const TThumbnailSize fitted = FitThumbnailSize(width, height, boxWidth, boxHeight);
    // Scaling is requested only when the fitted size is strictly smaller on both sides.
    // FitThumbnailSize gives 0 × 0 for an empty box, and the Width check excludes that case. A
    // 4000 × 3000 picture in a 160 × 160 box is decoded at 160 × 120, while a 100 × 80 picture is
    // decoded as it is, because fitting would enlarge it.
    if (fitted.Width > 0 && fitted.Width < width && fitted.Height < height) {
        config.options.use_scaling = 1;
        config.options.scaled_width = fitted.Width;
        config.options.scaled_height = fitted.Height;
    }
    config.output.colorspace = MODE_RGB;
    if (const VP8StatusCode status = WebPDecode(bytes.data(), bytes.size(), &config); status != VP8_STATUS_OK)
        Refuse(status == VP8_STATUS_NOT_ENOUGH_DATA ? "the file ends early"
                                                    : "its data is damaged (libwebp status " + std::to_string(status) + ")");

    const WebPRGBABuffer& rgb = config.output.u.RGBA;
    TRGBPicture result;
    result.Width = config.output.width;
    result.Height = config.output.height;
    // libwebp's rows may be padded to rgb.stride, so each row's 3 × width bytes are copied
    // separately.
    const size_t rowBytes = static_cast<size_t>(result.Width) * 3;
    result.Pixels.resize(rowBytes * static_cast<size_t>(result.Height));
    for (int y = 0; y < result.Height; ++y) {
        const uint8_t* row = rgb.rgba + static_cast<size_t>(y) * static_cast<size_t>(rgb.stride);
        std::copy(row, row + rowBytes, result.Pixels.begin() + static_cast<std::ptrdiff_t>(rowBytes * static_cast<size_t>(y)));
    }
    return result;
}

}  // namespace lumivo
