// Where a TIFF structure puts its directories and the values that do not fit into their entries,
// read by a walker of its own (not the library's parser), for tests of a writer's layout.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace lumivo::test {

struct TPlacedPart {
    std::string What;     // "IFD0", "IFD0 tag 0x010f", "Exif" ...
    uint16_t Tag = 0;     // 0 for a directory
    uint32_t Offset = 0;  // from the start of the TIFF header
    uint32_t Size = 0;
};

// The main chain (IFD0, IFD1, ...) and the Exif, GPS, interoperability and SubIFDs directories
// they lead to, each followed once. Parts that would lie outside the bytes are left out.
std::vector<TPlacedPart> PlacedParts(const Bytes& tiff);
// The parts of PlacedParts that start at an odd offset.
std::vector<std::string> OddParts(const Bytes& tiff);

}  // namespace lumivo::test
