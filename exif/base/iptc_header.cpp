/*
 * Reads an IPTC dataset header: a 0x1C marker, a record number from 1 to 9, a dataset number and a
 * big-endian size word whose high bit selects a longer size read after it.
 */
#include "exif/base/iptc_header.h"

#include "exif/base/stream_helper.h"

namespace lumivo {

bool TryReadIPTCHeader(TStream& stream, TIPTCTagHeader& header, bool restorePosition) {
    int64_t start = stream.Position();
    uint8_t fixed[5];
    if (!TryReadBytes(stream, fixed, 5)) return false;
    bool valid = fixed[0] == 0x1C && fixed[1] >= 1 && fixed[1] <= 9;
    uint16_t sizeWord = static_cast<uint16_t>(fixed[3] << 8 | fixed[4]);
    int32_t size = sizeWord;
    // Only 0xFFFC, 0xFFFE and 0xFFFF count as extended sizes, read as 4, 2 and 1 bytes; any other
    // word with the high bit set makes the header invalid.
    if (valid && (sizeWord & 0x8000) != 0) {
        switch (sizeWord) {
            case 0xFFFC:
                valid = TryReadInt32(stream, BigEndian, size) && size >= 0;
                break;
            case 0xFFFE: {
                uint16_t word;
                valid = TryReadWord(stream, BigEndian, word);
                size = word;
                break;
            }
            case 0xFFFF: {
                uint8_t byte;
                valid = TryReadBytes(stream, &byte, 1);
                size = byte;
                break;
            }
            default:
                valid = false;
        }
    }
    if (valid) header = TIPTCTagHeader{fixed[1], fixed[2], size};
    // A failed read always puts the stream back where it started, whatever restorePosition says.
    if (!valid || restorePosition) stream.SetPosition(start);
    return valid;
}

}  // namespace lumivo
