// The files a restore writes into, told by their content (an XMP sidecar, which may not exist yet,
// by its name), and the pixel size each says its own picture has.
#pragma once

#include <cstdint>
#include <string_view>

#include "exif/formats/picture_format.h"
#include "exif/platform/stream.h"

namespace lumivo {

struct TDestinationPicture {
    // JPEG, TIFF, PNG, WebP or HEIF (AVIF too).
    TPictureFormat Format = pfUnknown;
    uint32_t Width = 0;
    uint32_t Height = 0;
};

// What the formats a restore writes into are called in its messages.
inline constexpr const char* RestorableFormatsText = "JPEG, PNG, WebP, TIFF, HEIF or AVIF";

// Looks at the picture from its start. Raises, with a message that says why, for anything else:
// a format that cannot hold the metadata (GIF, BMP), another format ("not a JPEG, PNG, WebP, TIFF,
// HEIF or AVIF file (format: CR3)"), a camera raw (ECameraRawTarget), a picture whose pixel size
// cannot be read.
TDestinationPicture InspectDestination(TStream& picture);

// Whether the name is that of an XMP sidecar (".xmp" in any letter case).
bool IsSidecarName(std::string_view fileName);

}  // namespace lumivo
