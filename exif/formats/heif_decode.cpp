/*
 * Decodes a HEIF or AVIF picture through libheif into a reduced RGB picture. DecodeHEIFScaled
 * rewinds the stream and opens it in a THEIFDecode, which owns the libheif context and reads the
 * file through HEIFStreamReader with its own reader state. From the primary picture's size it
 * works out the fitted size, then prefers the smallest thumbnail at least that large and otherwise
 * decodes the primary. Every libheif result passes through Check, which first rethrows any fault
 * the stream raised while libheif was reading, so stream errors come out as themselves rather than
 * as decode errors.
 */
#include "exif/formats/heif_decode.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "exif/formats/heif_stream_reader.h"
#include "exif/graphics/picture_reduce.h"

namespace lumivo {

namespace {

// Each deleter lets a unique_ptr hand its libheif object back through that object's own release
// call.
struct TContextDeleter {
    void operator()(heif_context* context) const { heif_context_free(context); }
};
struct THandleDeleter {
    void operator()(heif_image_handle* handle) const { heif_image_handle_release(handle); }
};
struct TImageDeleter {
    void operator()(heif_image* image) const { heif_image_release(image); }
};
using THandle = std::unique_ptr<heif_image_handle, THandleDeleter>;

class THEIFDecode {
public:
    // The whole read happens here, so a file libheif cannot read raises from the constructor.
    explicit THEIFDecode(TStream& stream) : FState(stream) {
        FContext.reset(heif_context_alloc());
        if (!FContext) Refuse("out of memory");
        Check(heif_context_read_from_reader(FContext.get(), &HEIFStreamReader, &FState, nullptr));
    }

    // The caller owns the returned handle through THandle.
    THandle Primary() {
        heif_image_handle* handle = nullptr;
        Check(heif_context_get_primary_image_handle(FContext.get(), &handle));
        return THandle(handle);
    }

    // The smallest thumbnail that still covers the fitted size, or null.
    THandle ThumbnailCovering(const heif_image_handle* primary, TThumbnailSize fitted) {
        // A count of zero or less means the picture has no thumbnails.
        const int count = heif_image_handle_get_number_of_thumbnails(primary);
        if (count <= 0) return nullptr;
        // A file may list any number; a picture has one or two.
        std::vector<heif_item_id> ids(static_cast<size_t>(std::min(count, 8)));
        // listed may be smaller than ids.size(), so the loop is bounded by both.
        const int listed = heif_image_handle_get_list_of_thumbnail_IDs(primary, ids.data(), static_cast<int>(ids.size()));
        THandle best;
        for (int i = 0; i < listed && i < static_cast<int>(ids.size()); ++i) {
            heif_image_handle* thumbnail = nullptr;
            // A thumbnail that libheif cannot open is passed over rather than failing the decode.
            if (heif_image_handle_get_thumbnail(primary, ids[static_cast<size_t>(i)], &thumbnail).code != heif_error_Ok)
                continue;
            // The candidate is owned at once, so a skipped candidate is released at the end of its
            // pass.
            THandle candidate(thumbnail);
            const int width = heif_image_handle_get_width(thumbnail), height = heif_image_handle_get_height(thumbnail);
            // A thumbnail smaller than the fitted size on either side would have to be enlarged,
            // so it is skipped.
            if (width < fitted.Width || height < fitted.Height) continue;
            // Keeps the narrowest thumbnail that still covers the fitted size. With a fit 160
            // wide, thumbnails of 320 and 240 leave 240.
            if (!best || width < heif_image_handle_get_width(best.get())) best = std::move(candidate);
        }
        return best;
    }

    // Decodes the handle to 8-bit interleaved RGB and feeds it, row by row, into a TRowReducer set
    // up with the reduction CoveringReduction picks for this plane and box.
    TRGBPicture Decode(const heif_image_handle* handle, int boxWidth, int boxHeight) {
        const int width = heif_image_handle_get_width(handle), height = heif_image_handle_get_height(handle);
        if (width <= 0 || height <= 0) Refuse("the picture has no size");
        // Checked before decoding, as a 64-bit product: 12000 x 12000 is 144,000,000 pixels, which
        // is above 2^27 (134,217,728), so it is refused.
        if (static_cast<int64_t>(width) * height > MaxHEIFPixels)
            Refuse("the picture of " + std::to_string(width) + " x " + std::to_string(height) +
                   " pixels is larger than decoded here");
        heif_image* decoded = nullptr;
        Check(heif_decode_image(handle, &decoded, heif_colorspace_RGB, heif_chroma_interleaved_RGB, nullptr));
        std::unique_ptr<heif_image, TImageDeleter> image(decoded);
        int stride = 0;
        // stride is the number of bytes from one row to the next.
        const uint8_t* plane = heif_image_get_plane_readonly(decoded, heif_channel_interleaved, &stride);
        const int planeWidth = heif_image_get_width(decoded, heif_channel_interleaved);
        const int planeHeight = heif_image_get_height(decoded, heif_channel_interleaved);
        // Rows are read as three bytes per pixel at stride spacing, so any other layout libheif
        // gives is refused before a row is read.
        if (plane == nullptr || planeWidth <= 0 || planeHeight <= 0 || stride < planeWidth * 3 ||
            heif_image_get_bits_per_pixel(decoded, heif_channel_interleaved) != 24)
            Refuse("libheif gave no 8-bit RGB picture");
        TRowReducer reducer(planeWidth, planeHeight, CoveringReduction(planeWidth, planeHeight, boxWidth, boxHeight));
        // The row offset is computed in size_t, so y times stride cannot overflow an int.
        for (int y = 0; y < planeHeight; ++y) reducer.AddRow(plane + static_cast<size_t>(y) * static_cast<size_t>(stride));
        return reducer.Take();
    }

    // Every refusal of this file comes out as EUndecodablePicture carrying the reason.
    [[noreturn]] static void Refuse(const std::string& why) {
        throw EUndecodablePicture("Cannot decode the HEIF picture: " + why);
    }

private:
    void Check(const heif_error& error) {
        // A stream fault is checked first: libheif sees it only as a failed read, and rethrowing
        // it keeps the stream's own exception.
        if (FState.Fault) std::rethrow_exception(FState.Fault);
        if (error.code == heif_error_Ok) return;
        // Uses libheif's message when there is a non-empty one.
        Refuse(error.message != nullptr && *error.message != '\0' ? error.message : "libheif cannot read it");
    }

    // Declared before FContext, so it exists when the context starts reading through it. Members
    // are destroyed in reverse order, so the context is freed before this state goes.
    THEIFReaderState FState;
    std::unique_ptr<heif_context, TContextDeleter> FContext;
};

}  // namespace

TRGBPicture DecodeHEIFScaled(TStream& picture, int boxWidth, int boxHeight) {
    // libheif reads through this stream, so reading must start at the beginning.
    picture.SetPosition(0);
    THEIFDecode file(picture);
    THandle primary = file.Primary();
    // The fitted size comes from the primary's size, so a thumbnail is judged by whether it covers
    // what the primary would shrink to.
    const TThumbnailSize fitted = FitThumbnailSize(heif_image_handle_get_width(primary.get()),
                                                   heif_image_handle_get_height(primary.get()), boxWidth, boxHeight);
    // A thumbnail is still reduced to the box, just as the primary would be.
    if (THandle thumbnail = file.ThumbnailCovering(primary.get(), fitted)) return file.Decode(thumbnail.get(), boxWidth, boxHeight);
    return file.Decode(primary.get(), boxWidth, boxHeight);
}

}  // namespace lumivo
