// PNG pictures decoded small with libpng: every colour type and depth comes out as 8-bit RGB
// (a palette expanded, grey repeated, 16-bit samples scaled, alpha laid over white), shrunk by a
// box filter while the rows are read, so a large picture is never held whole - but for an
// interlaced one, whose passes need the whole picture, under a tighter cap.
#pragma once

#include "exif/graphics/thumbnail_maker.h"
#include "exif/platform/stream.h"

namespace lumivo {

// At most this many pixels are decoded, and an interlaced picture at most MaxInterlacedPNGPixels.
inline constexpr int64_t MaxPNGPixels = int64_t{1} << 27;
inline constexpr int64_t MaxInterlacedPNGPixels = int64_t{1} << 25;

// The PNG picture read from the stream's start, shrunk to cover the picture fitted into the box
// (see CoveringReduction). Raises EUndecodablePicture for damaged, truncated or oversized pictures;
// the stream's own errors pass on.
TRGBPicture DecodePNGScaled(TStream& picture, int boxWidth, int boxHeight);

}  // namespace lumivo
