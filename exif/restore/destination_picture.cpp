/*
 * Checks whether a stream holds a picture a restore can write into, and reads its pixel size.
 * InspectDestination first rules out formats that cannot carry Exif. It then detects the format
 * and asks that format's reader; PNG, WebP and HEIF share ContainerPixelSize. Each refusal is an
 * ENotRestorable whose message names the reason. Only on success is the stream put back where it
 * began.
 */
#include "exif/restore/destination_picture.h"

#include <optional>
#include <string>

#include "exif/base/exif_exceptions.h"
#include "exif/base/jpeg_header_parser.h"
#include "exif/formats/container_writing.h"
#include "exif/tiff/tiff_pixel_size.h"
#include "exif/tiff/tiff_rewriter.h"

namespace lumivo {

namespace {

// Local to this file; it takes the base Exception's constructors unchanged.
class ENotRestorable : public Exception {
public:
    using Exception::Exception;
};

// Only the three container formats have a reader here; any other gives no size.
std::optional<TPicturePixelSize> ContainerPixelSize(TStream& picture, TPictureFormat format) {
    switch (format) {
        case pfPNG: return ReadPNGPixelSize(picture);
        case pfWebP: return ReadWebPPixelSize(picture);
        case pfHEIF: return ReadHEIFPixelSize(picture);
        default: return std::nullopt;
    }
}

}  // namespace

TDestinationPicture InspectDestination(TStream& picture) {
    const int64_t start = picture.Position();
    if (const char* title = PictureWithoutMetadataTitle(picture))
        throw ENotRestorable(std::string("a ") + title + " file cannot hold Exif metadata");
    TDestinationPicture found;
    found.Format = DetectPictureFormat(picture);
    switch (found.Format) {
        case pfJPEG: {
            uint16_t width, height;
            if (!ReadJPEGFrameSize(picture, width, height))
                throw ENotRestorable("no frame header in the JPEG file");
            found.Width = width;
            found.Height = height;
            break;
        }
        case pfTIFF: {
            // A camera raw raises here, with its own message.
            if (!IsRewritableTiff(picture)) throw ENotRestorable("the TIFF structure cannot be read");
            auto size = ReadTiffPixelSize(picture);
            if (!size) throw ENotRestorable("the TIFF file states no pixel size (ImageWidth, ImageLength)");
            found.Width = size->first;
            found.Height = size->second;
            break;
        }
        case pfPNG:
        case pfWebP:
        case pfHEIF: {
            std::optional<TPicturePixelSize> size = ContainerPixelSize(picture, found.Format);
            if (!size)
                throw ENotRestorable(std::string("the ") + PictureFormatTitle(found.Format) +
                                     " file states no pixel size");
            found.Width = size->Width;
            found.Height = size->Height;
            break;
        }
        // Undetected content and known but unsupported formats get separate messages, and the
        // latter names the format found.
        case pfUnknown:
            throw ENotRestorable(std::string("not a ") + RestorableFormatsText + " file");
        default:
            throw ENotRestorable(std::string("not a ") + RestorableFormatsText + " file (format: " +
                                 PictureFormatTitle(found.Format) + ")");
    }
    // Reached only when no branch raised; a raise leaves the position wherever the readers left
    // it.
    picture.SetPosition(start);
    return found;
}

bool IsSidecarName(std::string_view fileName) {
    // A name shorter than ".xmp" cannot end with it.
    if (fileName.size() < 4) return false;
    std::string extension(fileName.substr(fileName.size() - 4));
    // Folds only ASCII letters, so "IMG.XMP" and "img.Xmp" both match.
    for (char& c : extension) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
    return extension == ".xmp";
}

}  // namespace lumivo
