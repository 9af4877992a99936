// Pictures for the restore tests: what an image editor leaves of a photo (the picture encoded anew,
// no metadata), made with libjpeg-turbo, and ways to look at a JPEG file's parts.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "support/test_support.h"

namespace lumivo::test {

// RGB samples, rows top to bottom.
struct TPixels {
    int Width = 0;
    int Height = 0;
    Bytes Rgb;
};

// Raises std::runtime_error when libjpeg cannot decode the data.
TPixels DecodePicture(const Bytes& jpeg);
// A baseline JFIF file without any other segment.
Bytes EncodePicture(const TPixels& pixels, int quality = 85);
// The picture turned a quarter clockwise, as an editor writes a photo it has turned upright.
TPixels Turned(const TPixels& pixels);
// A picture of smooth colour ramps, for sizes no sample has.
TPixels Ramps(int width, int height);
// A photo as an editor that drops the metadata saves it.
Bytes EditedCopy(const std::filesystem::path& photo, bool turned = false);

// The samples a restore takes metadata from: every corpus JPEG, PSD, TIFF and DNG file.
std::vector<std::filesystem::path> RestoreSources();

// The file from its first SOS marker to its end: the compressed picture a metadata save must keep.
Bytes CompressedData(const Bytes& jpeg);
// The mean difference of two pictures' colours (0 to 255), both seen as an 8 x 8 grid of cells.
double CoarseDifference(const TPixels& a, const TPixels& b);

}  // namespace lumivo::test
