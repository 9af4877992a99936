#include "exif/restore/small_picture.h"

#include "exif/formats/picture_format.h"
#include "exif/platform/file_stream.h"

namespace lumivo {

TRGBPicture DecodeSmallPicture(const std::string& fileName, int boxWidth, int boxHeight) {
    TFileStream stream(fileName, fmOpenRead | fmShareDenyWrite);
    const TPictureFormat format = DetectPictureFormat(stream);
    switch (format) {
        case pfJPEG:
            return DecodeJPEGScaled(stream, boxWidth, boxHeight);
        default:
            // PLACEHOLDER: raws, HEIF/AVIF, PNG, WebP and TIFF are decoded by their own files.
            throw EUndecodablePicture(std::string("Cannot decode the picture: ") +
                                      (format == pfUnknown ? "unknown" : PictureFormatTitle(format)) +
                                      " pictures are not decoded yet");
    }
}

}  // namespace lumivo
