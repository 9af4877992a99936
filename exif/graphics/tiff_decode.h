// TIFF pictures (an editor's export, not a camera raw) decoded small with libtiff: its first
// picture converted to RGB band by band and shrunk by a box filter as the bands come, so a
// large picture is never held whole; rows as stored (the Orientation tag is not applied).
#pragma once

#include <cstdint>

#include "exif/graphics/thumbnail_maker.h"
#include "exif/platform/stream.h"

namespace lumivo {

// Pictures of more pixels are not decoded.
inline constexpr int64_t MaxTIFFPixels = int64_t{1} << 28;

// The stream is read from its start. Raises EUndecodablePicture for damaged, oversized or
// undecodable pictures (of a layout libtiff cannot turn into RGB); the stream's own errors pass on.
TRGBPicture DecodeTIFFScaled(TStream& picture, int boxWidth, int boxHeight);

}  // namespace lumivo
