// Real JPEG pictures made in the tests with libjpeg-turbo, for code that decodes what it gets.
#pragma once

#include <cstdint>
#include <functional>

#include "support/test_support.h"

namespace lumivo::test {

// The colour of one pixel: red, green, blue.
using TPixelSource = std::function<void(int x, int y, uint8_t rgb[3])>;

// A baseline JPEG of the given size whose pixels come from the source.
Bytes EncodeJPEG(int width, int height, const TPixelSource& pixels, int quality = 90);
// Pixels of random colours: the worst case for compression, so the largest files.
Bytes NoiseJPEG(int width, int height, int quality = 90, unsigned seed = 1);

}  // namespace lumivo::test
