/*
 * Searches DNGPrivateData for the maker-note block. After the signature it walks name-and-length
 * blocks, checking each length against what remains. On the first "MakN" block it reads the byte
 * order and original offset and returns the note as a view into the input.
 */
#include "exif/tiff/dng_private_data.h"

#include <cstring>

namespace lumivo {

namespace {

// The compared signature includes its zero byte, six bytes in all.
constexpr char Signature[] = {'A', 'd', 'o', 'b', 'e', '\0'};
constexpr char MakerNoteBlock[] = {'M', 'a', 'k', 'N'};
// Byte order and original offset in front of the note.
constexpr size_t NoteHeaderSize = 6;

uint32_t BigEndianAt(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
           static_cast<uint32_t>(p[2]) << 8 | p[3];
}

}  // namespace

bool FindDNGMakerNote(std::span<const uint8_t> privateData, TDNGMakerNote& note) {
    if (privateData.size() < sizeof Signature ||
        std::memcmp(privateData.data(), Signature, sizeof Signature) != 0)
        return false;
    // Every block moves on by at least its 8-byte head, so the walk is linear in the data.
    size_t at = sizeof Signature;
    // at never passes the size, so the subtraction cannot wrap.
    while (privateData.size() - at >= 8) {
        const uint8_t* head = privateData.data() + at;
        size_t length = BigEndianAt(head + 4);
        at += 8;
        // A length running past the data ends the search with false.
        if (length > privateData.size() - at) return false;
        if (std::memcmp(head, MakerNoteBlock, sizeof MakerNoteBlock) == 0) {
            const uint8_t* body = privateData.data() + at;
            // At least one note byte must follow the byte order and offset.
            if (length <= NoteHeaderSize) return false;
            if (body[0] == 'I' && body[1] == 'I') {
                note.Endianness = SmallEndian;
            } else if (body[0] == 'M' && body[1] == 'M') {
                note.Endianness = BigEndian;
            } else {
                return false;
            }
            // The offset is big-endian whatever the note's byte order.
            note.OriginalOffset = BigEndianAt(body + 2);
            // Bytes points into the searched buffer and is valid only while that buffer lives.
            note.Bytes = privateData.subspan(at + NoteHeaderSize, length - NoteHeaderSize);
            return true;
        }
        at += length;
    }
    return false;
}

}  // namespace lumivo
