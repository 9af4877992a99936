/*
 * Implements the byte-order helpers on top of the host's little-endian layout. Values are read and
 * written as raw host bytes and swapped with compiler byte-swap builtins only when big-endian
 * order is asked for. The try readers go through TryReadBytes, which undoes a partial read, while
 * the plain readers rely on ReadBuffer raising. StreamStartsWith reads into a fixed 255-byte
 * buffer and seeks back by exactly what it read. The text writers first convert UTF-8 to UTF-16 or
 * format the text, then write the resulting bytes.
 */
#include "exif/base/stream_helper.h"

#include <bit>
#include <cstring>
#include <vector>

#include "exif/platform/exceptions.h"
#include "exif/platform/text.h"

namespace lumivo {

// Every SmallEndian branch keeps memory as it is, so a big-endian host would get each order
// backwards; this assertion stops the build there.
static_assert(std::endian::native == std::endian::little,
              "the library keeps data in little-endian host order");

int32_t SwapInt32Bytes(int32_t value) {
    return static_cast<int32_t>(SwapUInt32Bytes(static_cast<uint32_t>(value)));
}

uint32_t SwapUInt32Bytes(uint32_t value) {
    return __builtin_bswap32(value);
}

uint16_t SwapWordBytes(uint16_t value) {
    return __builtin_bswap16(value);
}

double SwapDoubleBytes(double value) {
    return std::bit_cast<double>(__builtin_bswap64(std::bit_cast<uint64_t>(value)));
}

bool TryReadBytes(TStream& stream, void* buffer, int32_t count) {
    int64_t read = stream.Read(buffer, count);
    if (read == count) return true;
    // Seeks back only by what arrived. Example: a 4-byte read that got 3 moves back 3 to where it
    // started, and a read of zero needs no seek.
    if (read > 0) stream.Seek(-read, TSeekOrigin::soCurrent);
    return false;
}

bool TryReadWord(TStream& stream, TEndianness endianness, uint16_t& value) {
    uint16_t raw;
    if (!TryReadBytes(stream, &raw, 2)) return false;
    value = endianness == BigEndian ? SwapWordBytes(raw) : raw;
    return true;
}

bool TryReadInt32(TStream& stream, TEndianness endianness, int32_t& value) {
    int32_t raw;
    if (!TryReadBytes(stream, &raw, 4)) return false;
    value = endianness == BigEndian ? SwapInt32Bytes(raw) : raw;
    return true;
}

bool TryReadUInt32(TStream& stream, TEndianness endianness, uint32_t& value) {
    uint32_t raw;
    if (!TryReadBytes(stream, &raw, 4)) return false;
    value = endianness == BigEndian ? SwapUInt32Bytes(raw) : raw;
    return true;
}

uint8_t ReadByteFromStream(TStream& stream) {
    uint8_t value;
    stream.ReadBuffer(&value, 1);
    return value;
}

double ReadDoubleFromStream(TStream& stream, TEndianness endianness) {
    double value;
    stream.ReadBuffer(&value, 8);
    return endianness == BigEndian ? SwapDoubleBytes(value) : value;
}

bool StreamStartsWith(TStream& stream, const void* signature, uint8_t length, bool restorePosition) {
    uint8_t buffer[255];
    int64_t read = stream.Read(buffer, length);
    // Compares only after a full read. On a short read the match fails and the position is
    // restored whatever restorePosition says.
    bool matches = read == length && std::memcmp(buffer, signature, length) == 0;
    if ((!matches || restorePosition) && read > 0) stream.Seek(-read, TSeekOrigin::soCurrent);
    return matches;
}

bool StreamStartsWith(TStream& stream, std::string_view signature, bool restorePosition) {
    // A longer signature fits neither the 255-byte buffer nor the uint8_t length, so it never
    // matches and the stream is not read.
    if (signature.size() > 255) return false;
    return StreamStartsWith(stream, signature.data(), static_cast<uint8_t>(signature.size()),
                            restorePosition);
}

void WriteWord(TStream& stream, uint16_t value, TEndianness endianness) {
    if (endianness == BigEndian) {
        // A big-endian word is written high byte first, as two one-byte writes; little-endian
        // writes the host bytes as they lie.
        uint8_t high = static_cast<uint8_t>(value >> 8), low = static_cast<uint8_t>(value);
        stream.WriteBuffer(&high, 1);
        stream.WriteBuffer(&low, 1);
    } else {
        stream.WriteBuffer(&value, 2);
    }
}

void WriteSmallInt(TStream& stream, int16_t value, TEndianness endianness) {
    WriteWord(stream, static_cast<uint16_t>(value), endianness);
}

void WriteUInt32(TStream& stream, uint32_t value, TEndianness endianness) {
    if (endianness == BigEndian) value = SwapUInt32Bytes(value);
    stream.WriteBuffer(&value, 4);
}

void WriteInt32(TStream& stream, int32_t value, TEndianness endianness) {
    WriteUInt32(stream, static_cast<uint32_t>(value), endianness);
}

void WriteDouble(TStream& stream, TEndianness endianness, double value) {
    if (endianness == BigEndian) value = SwapDoubleBytes(value);
    stream.WriteBuffer(&value, 8);
}

void WriteRawBytes(TStream& stream, std::string_view bytes) {
    stream.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
}

void WriteUTF16Text(TStream& stream, std::u16string_view text, bool bigEndianText) {
    if (!bigEndianText) {
        // Little-endian output is the host's char16_t memory written in one block, two bytes per
        // code unit.
        stream.WriteBuffer(text.data(), static_cast<int64_t>(text.size() * 2));
        return;
    }
    // Big-endian output goes unit by unit, each written as a big-endian word.
    for (char16_t unit : text) WriteWord(stream, unit, BigEndian);
}

void WriteUTF16Text(TStream& stream, std::string_view utf8Text, bool bigEndianText) {
    // The converted UTF-16 string is a temporary that lives until the call returns.
    WriteUTF16Text(stream, std::u16string_view(Utf8ToUtf16(utf8Text)), bigEndianText);
}

void WriteFormattedUTF8(TStream& stream, std::string_view format, std::initializer_list<TFormatArg> args) {
    WriteRawBytes(stream, Format(format, args));
}

}  // namespace lumivo
