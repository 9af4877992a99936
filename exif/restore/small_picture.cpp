/*
 * Decodes a file's picture small, choosing the decoder by the format found in its content: JPEG,
 * HEIF, PNG, WebP and plain TIFF go straight to their scaled decoders, while camera raws (CR3,
 * RAF, RW2, ORF and TIFF-structured raws) are decoded from an embedded JPEG preview.
 * DecodeRawPreview turns the errors of the preview search into EUndecodablePicture and tries at
 * most MaxPreviewsTried previews, in the order FindRawPreviews lists them. It reports the first
 * decode failure, or else why no preview could be used. Any other format raises
 * EUndecodablePicture naming it.
 */
#include "exif/restore/small_picture.h"

#include "exif/formats/heif_decode.h"
#include "exif/formats/picture_format.h"
#include "exif/graphics/png_decode.h"
#include "exif/graphics/tiff_decode.h"
#include "exif/graphics/webp_decode.h"
#include "exif/platform/file_stream.h"
#include "exif/platform/window_stream.h"
#include "exif/restore/raw_preview.h"
#include "exif/tiff/tiff_rewriter.h"

namespace lumivo {

namespace {

// A raw's previews are tried largest first; one that does not decode gives way to the next.
constexpr size_t MaxPreviewsTried = 4;

TRGBPicture DecodeRawPreview(TStream& stream, TPictureFormat format, int boxWidth, int boxHeight) {
    const std::string title = PictureFormatTitle(format);
    TRawPreviews previews;
    // Container and TIFF layout errors both become EUndecodablePicture, so a caller catches one
    // kind; other exceptions, such as file errors, pass on.
    try {
        previews = FindRawPreviews(stream, format);
    } catch (const EInvalidContainer& error) {
        throw EUndecodablePicture("Cannot decode the " + title + " picture: " + error.Message());
    } catch (const EInvalidTiffData& error) {
        throw EUndecodablePicture("Cannot decode the " + title + " picture: " + error.Message());
    }
    std::string failure;
    // Returns with the first preview that decodes; of six places found, only the first four are
    // tried.
    for (size_t i = 0; i < previews.Places.size() && i < MaxPreviewsTried; ++i) {
        const TRawPreviewPlace& place = previews.Places[i];
        // The window gives the JPEG decoder only the preview's bytes, at the offset and length the
        // search found.
        TWindowStream preview(stream, place.Offset, place.Length);
        try {
            return DecodeJPEGScaled(preview, boxWidth, boxHeight);
        } catch (const EUndecodablePicture& error) {
            // Only the first failure is kept, so the message tells what went wrong with the first
            // preview tried.
            if (failure.empty()) failure = error.Message();
        }
    }
    // With no decode failure recorded, Unusable tells previews lying outside the file apart from a
    // raw that holds none.
    if (!failure.empty())
        throw EUndecodablePicture("Cannot decode the " + title + " picture's JPEG preview: " + failure);
    throw EUndecodablePicture("Cannot decode the " + title + " picture: " +
                              (previews.Unusable > 0 ? "its JPEG preview lies outside the file"
                                                     : "it holds no JPEG preview"));
}

}  // namespace

TRGBPicture DecodeSmallPicture(const std::string& fileName, int boxWidth, int boxHeight) {
    TFileStream stream(fileName, fmOpenRead | fmShareDenyWrite);
    const TPictureFormat format = DetectPictureFormat(stream);
    switch (format) {
        case pfJPEG:
            return DecodeJPEGScaled(stream, boxWidth, boxHeight);
        case pfCR3:
        case pfRAF:
        case pfRW2:
        case pfORF:
            return DecodeRawPreview(stream, format, boxWidth, boxHeight);
        case pfTIFF:
            // A TIFF-structured camera raw goes to its preview rather than its sensor data; any
            // other TIFF is decoded directly.
            if (IsCameraRawTiff(stream)) return DecodeRawPreview(stream, format, boxWidth, boxHeight);
            return DecodeTIFFScaled(stream, boxWidth, boxHeight);
        case pfHEIF:
            return DecodeHEIFScaled(stream, boxWidth, boxHeight);
        case pfPNG:
            return DecodePNGScaled(stream, boxWidth, boxHeight);
        case pfWebP:
            return DecodeWebPScaled(stream, boxWidth, boxHeight);
        default:
            // pfUnknown gets a generic reason; a format that is recognised but has no decoder here
            // is named by its title.
            throw EUndecodablePicture(std::string("Cannot decode the picture: ") +
                                      (format == pfUnknown ? "its format is not one read here"
                                                           : std::string(PictureFormatTitle(format)) +
                                                                 " files hold no picture decoded here"));
    }
}

}  // namespace lumivo
