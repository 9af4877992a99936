// WebP pictures (lossy or lossless, the first frame of none but still pictures) decoded small with
// libwebp's advanced decoder, which scales while it decodes.
#pragma once

#include <cstdint>

#include "exif/graphics/thumbnail_maker.h"
#include "exif/platform/stream.h"

namespace lumivo {

// Files larger than this are not read in.
inline constexpr int64_t MaxWebPFileBytes = int64_t{64} << 20;

// The WebP picture of the stream (read from its start) decoded at the size it has fitted into the
// box, or as it is when it is no larger. Alpha is dropped. Raises EUndecodablePicture for damaged,
// animated or oversized files; the stream's own errors pass on.
TRGBPicture DecodeWebPScaled(TStream& picture, int boxWidth, int boxHeight);

}  // namespace lumivo
