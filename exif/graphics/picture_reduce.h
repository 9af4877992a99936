// Shrinking a decoded picture by a whole factor with a box filter, for decoders that cannot scale
// while they decode (PNG, HEIF, TIFF): each output pixel is the mean of the factor × factor
// pixels it stands for, those at the right and bottom edges of as many as there are.
#pragma once

#include <cstdint>
#include <vector>

#include "exif/graphics/thumbnail_maker.h"

namespace lumivo {

// The largest whole factor by which a width × height picture can be shrunk so that it still
// covers the picture fitted into the box; 1 when it is no larger than that, or a size is empty.
int CoveringReduction(int width, int height, int boxWidth, int boxHeight);

// Takes a picture's RGB rows top to bottom, one at a time, and keeps only the shrunk picture, so
// that a large picture is never held whole.
class TRowReducer {
public:
    TRowReducer(int width, int height, int factor);

    // rgb: Width() × 3 samples. Rows past the picture's height are ignored.
    void AddRow(const uint8_t* rgb);
    // The shrunk picture; complete once every row was added.
    TRGBPicture Take();

private:
    void EmitRow();

    int FWidth, FHeight, FFactor;
    int FRowsAdded = 0, FRowsInSum = 0;
    std::vector<uint64_t> FSums;
    TRGBPicture FResult;
};

// The whole picture shrunk by CoveringReduction's factor.
TRGBPicture ReduceCovering(const TRGBPicture& picture, int boxWidth, int boxHeight);

}  // namespace lumivo
