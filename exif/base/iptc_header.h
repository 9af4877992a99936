// The header of one IPTC data set: tag marker 1C, record, data set and a size.
#pragma once

#include <cstdint>

#include "exif/platform/stream.h"

namespace lumivo {

struct TIPTCTagHeader {
    uint8_t Record = 0;
    uint8_t DataSet = 0;
    int32_t Size = 0;
};

// Reads a header. Sizes with the top bit set are accepted only as FFFC plus a non-negative 32-bit
// size, FFFE plus a 16-bit size or FFFF plus a one-byte size. On failure, or when restorePosition
// is set, the stream is back where it was; otherwise it is at the first data byte.
bool TryReadIPTCHeader(TStream& stream, TIPTCTagHeader& header, bool restorePosition);

}  // namespace lumivo
