/*
 * Reverses the bytes of big-endian element data in place, one unit at a time.
 */
#include "exif/tiff/tiff_types.h"

#include <algorithm>

namespace lumivo {

void ConvertTiffElements(uint8_t* data, int64_t size, uint16_t dataType, bool bigEndian) {
    if (!bigEndian || !IsValidDataType(dataType)) return;
    // A rational is reversed as two 4-byte halves, and any trailing bytes short of a whole unit
    // are left alone.
    int64_t unit = dataType == tdDouble ? 8 : std::min<int64_t>(ElementSizeTable[dataType], 4);
    if (unit == 1) return;
    for (int64_t at = 0; at + unit <= size; at += unit) std::reverse(data + at, data + at + unit);
}

}  // namespace lumivo
