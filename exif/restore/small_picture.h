// Pictures decoded small, to tell by their content which original an edit shows. Each format is
// decoded only as far as a small picture needs: a JPEG at its DCT scale, a camera raw from the
// largest JPEG preview it embeds (never its sensor data), HEIF, AVIF, PNG, WebP and TIFF pictures
// by a scaled decode.
#pragma once

#include <string>

#include "exif/graphics/thumbnail_maker.h"

namespace lumivo {

// The picture of the file decoded to at least the box fitted in it, when the format allows
// (smaller pictures come as they are), as stored: the Orientation tag is not applied. Raises
// EUndecodablePicture (an EInvalidGraphic) for a file of no format read here, a damaged picture,
// or a raw without a JPEG preview; file errors pass on.
TRGBPicture DecodeSmallPicture(const std::string& fileName, int boxWidth, int boxHeight);

}  // namespace lumivo
