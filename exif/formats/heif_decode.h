// HEIF and AVIF pictures decoded small with libheif: the primary picture's own thumbnail when it
// is large enough, else the primary picture, shrunk by a box filter. libheif applies the
// picture's rotation and mirroring boxes, which are part of how it is stored for display (unlike
// an Exif Orientation tag).
#pragma once

#include <cstdint>

#include "exif/graphics/thumbnail_maker.h"
#include "exif/platform/stream.h"

namespace lumivo {

// Pictures of more pixels are not decoded (libheif's own security limits stay on as well).
inline constexpr int64_t MaxHEIFPixels = int64_t{1} << 27;

// Raises EUndecodablePicture for damaged, oversized or undecodable files (an AVIF or HEIF codec
// libheif lacks); the stream's own errors pass on.
TRGBPicture DecodeHEIFScaled(TStream& picture, int boxWidth, int boxHeight);

}  // namespace lumivo
