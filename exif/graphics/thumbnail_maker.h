// Thumbnails made from a JPEG picture itself: the picture is decoded only as far as
// libjpeg-turbo's DCT scaling allows (never at full size when it is larger than the thumbnail),
// then filtered to the fitted size and encoded as a baseline JPEG.
//
// What is refused, always with EInvalidGraphic (EUndecodablePicture carries the reason):
// - anything libjpeg-turbo cannot decode: garbage, a zero-size frame, an unsupported precision;
// - a picture whose data ends early or whose scan data breaks off at a marker. libjpeg would
//   fill the missing part grey, and a thumbnail that hides the damage is worse than none, so a
//   truncated file fails even when its header is complete, and so does one without its EOI;
// - a frame so large that even its 1/8 scale needs more than 64 MiB of pixels, one that needs
//   more than 1 GiB of libjpeg's memory (a progressive picture buffers all its coefficients),
//   or one with more than 500 scans.
// Grey-scale pictures come out as colour JPEGs with equal channels. CMYK and YCCK pictures are
// converted to RGB here, without colour management: the inks are taken as plain subtractive
// primaries, read as stored inverted when an Adobe marker is present (as Photoshop writes them),
// which is close enough for a thumbnail but not a proofing-grade conversion.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "exif/base/exif_exceptions.h"
#include "exif/graphics/jpeg_image.h"
#include "exif/platform/stream.h"

namespace lumivo {

// A picture that cannot be (or will not be) decoded; the message tells why.
class EUndecodablePicture : public EInvalidGraphic {
public:
    using EInvalidGraphic::EInvalidGraphic;
};

struct TThumbnailSize {
    int Width = 0;
    int Height = 0;
    friend bool operator==(const TThumbnailSize&, const TThumbnailSize&) = default;
};

// The size of a sourceWidth × sourceHeight picture fitted into the box, keeping its aspect ratio;
// smaller pictures are enlarged. Halves round to even. (0, 0) when a source or box side is not
// positive. Otherwise both sides are at least 1, so a 10000 × 1 strip still gives a valid JPEG.
TThumbnailSize FitThumbnailSize(int sourceWidth, int sourceHeight, int boxWidth, int boxHeight);

// The numerator M of the smallest DCT scale M/8 (M = 1 … 16) at which libjpeg-turbo's output,
// ceil(side × M / 8), covers the thumbnail in both directions; 8 when not even 16/8 does, since
// the filter then enlarges anyway. 0 for an empty source or thumbnail.
int DCTScaleFor(int sourceWidth, int sourceHeight, TThumbnailSize thumbnail);

// Makes the thumbnail of the JPEG picture read from the stream's position (the stream is left
// somewhere after the picture): the fitted size in the box, at the given quality (clamped to
// 1 … 100). The thumbnail is loaded with its encoded bytes; it is left unchanged on failure.
// Raises EUndecodablePicture (an EInvalidGraphic) for pictures it cannot or will not decode,
// EInvalidOperation for an empty box or one whose thumbnail would exceed the pixel limit, and
// passes on the stream's own errors.
void MakeJPEGThumbnail(TStream& picture, int boxWidth, int boxHeight, TJPEGImage& thumbnail,
                       int quality = 90);
// The same from a JPEG already held, e.g. to shrink an oversized thumbnail; picture and thumbnail
// may be the same object.
void MakeJPEGThumbnail(const TJPEGImage& picture, int boxWidth, int boxHeight, TJPEGImage& thumbnail,
                       int quality = 90);

// A picture decoded small: 3 samples a pixel (RGB), rows top to bottom as stored (no Orientation
// applied).
struct TRGBPicture {
    int Width = 0;
    int Height = 0;
    std::vector<uint8_t> Pixels;
};

// The JPEG picture read from the stream's position (or held in bytes) decoded at the smallest DCT
// scale whose size covers the picture fitted into the box: a 6000 × 4000 photo and a 160 × 160 box
// give its 1/8 scale, 750 × 500. Refused as MakeJPEGThumbnail refuses, with EUndecodablePicture.
TRGBPicture DecodeJPEGScaled(TStream& picture, int boxWidth, int boxHeight);
TRGBPicture DecodeJPEGScaled(std::span<const uint8_t> picture, int boxWidth, int boxHeight);

}  // namespace lumivo
