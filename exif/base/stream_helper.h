// Fixed-width numbers in either byte order, signature tests and text writers on any stream. The
// byte order of every structure the library reads or writes is decided here.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "exif/platform/format.h"
#include "exif/platform/stream.h"

namespace lumivo {

enum TEndianness : uint8_t { SmallEndian = 0, BigEndian = 1 };

int32_t SwapInt32Bytes(int32_t value);
uint32_t SwapUInt32Bytes(uint32_t value);
uint16_t SwapWordBytes(uint16_t value);
double SwapDoubleBytes(double value);

// Numbers in memory already read, in the given byte order.
inline uint16_t WordAt(const uint8_t* bytes, TEndianness endianness) {
    return endianness == BigEndian ? static_cast<uint16_t>(bytes[0] << 8 | bytes[1])
                                   : static_cast<uint16_t>(bytes[1] << 8 | bytes[0]);
}
inline uint32_t UInt32At(const uint8_t* bytes, TEndianness endianness) {
    return endianness == BigEndian
               ? static_cast<uint32_t>(bytes[0]) << 24 | static_cast<uint32_t>(bytes[1]) << 16 |
                     static_cast<uint32_t>(bytes[2]) << 8 | bytes[3]
               : static_cast<uint32_t>(bytes[3]) << 24 | static_cast<uint32_t>(bytes[2]) << 16 |
                     static_cast<uint32_t>(bytes[1]) << 8 | bytes[0];
}

// The try readers never raise; when fewer bytes arrive they put the position back and answer false.
bool TryReadBytes(TStream& stream, void* buffer, int32_t count);
bool TryReadWord(TStream& stream, TEndianness endianness, uint16_t& value);
bool TryReadInt32(TStream& stream, TEndianness endianness, int32_t& value);
bool TryReadUInt32(TStream& stream, TEndianness endianness, uint32_t& value);
// These raise EReadError on a short read.
uint8_t ReadByteFromStream(TStream& stream);
double ReadDoubleFromStream(TStream& stream, TEndianness endianness);

// True when the next length bytes equal the signature. The position moves back when the answer is
// false or restorePosition is set; otherwise it stays after the signature.
bool StreamStartsWith(TStream& stream, const void* signature, uint8_t length, bool restorePosition);
bool StreamStartsWith(TStream& stream, std::string_view signature, bool restorePosition);

// The writers raise EWriteError on a short write.
void WriteWord(TStream& stream, uint16_t value, TEndianness endianness);
void WriteSmallInt(TStream& stream, int16_t value, TEndianness endianness);
void WriteUInt32(TStream& stream, uint32_t value, TEndianness endianness);
void WriteInt32(TStream& stream, int32_t value, TEndianness endianness);
void WriteDouble(TStream& stream, TEndianness endianness, double value);
void WriteRawBytes(TStream& stream, std::string_view bytes);
// Each UTF-16 code unit of the text, without byte-order mark or terminator.
void WriteUTF16Text(TStream& stream, std::u16string_view text, bool bigEndianText);
void WriteUTF16Text(TStream& stream, std::string_view utf8Text, bool bigEndianText);
void WriteFormattedUTF8(TStream& stream, std::string_view format, std::initializer_list<TFormatArg> args);

}  // namespace lumivo
