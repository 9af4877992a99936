// The camera's maker note that a raw converter keeps in a DNG file's DNGPrivateData: after "Adobe"
// and a zero byte come blocks of a 4-byte name and a 4-byte big-endian length; the "MakN" block
// holds the note's byte order ("II" or "MM"), the offset it had in the original file (4 bytes,
// big-endian) and the note itself.
#pragma once

#include <cstdint>
#include <span>

#include "exif/base/stream_helper.h"

namespace lumivo {

struct TDNGMakerNote {
    TEndianness Endianness = SmallEndian;
    uint32_t OriginalOffset = 0;
    // Within the data searched.
    std::span<const uint8_t> Bytes;
};

// False when the data holds no well-formed, non-empty "MakN" block.
bool FindDNGMakerNote(std::span<const uint8_t> privateData, TDNGMakerNote& note);

}  // namespace lumivo
