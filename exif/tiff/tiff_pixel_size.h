// A TIFF file's own pixel size: what its first directory says of the picture it holds.
#pragma once

#include <cstdint>
#include <optional>
#include <utility>

#include "exif/platform/stream.h"

namespace lumivo {

// ImageWidth and ImageLength of the first directory of the TIFF structure at the stream's
// position (which is kept); empty when it has not both, or the structure cannot be read.
std::optional<std::pair<uint32_t, uint32_t>> ReadTiffPixelSize(TStream& stream);

}  // namespace lumivo
