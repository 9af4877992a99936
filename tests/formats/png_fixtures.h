// Small PNG files made chunk by chunk, with true lengths and CRCs, for the PNG reader's and
// writer's tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string_view>

#include "support/test_support.h"

namespace lumivo::test {

Bytes BigEndian32(uint32_t value);

// What the Exif and XMP payloads of a JPEG APP1 segment start with, as the old PNG carriers keep
// them.
inline const Bytes ExifHeader = BytesOf(std::string_view("Exif\0\0", 6));
inline const Bytes XMPHeader = BytesOf(std::string_view("http://ns.adobe.com/xap/1.0/\0", 29));

// The PNG signature, then the chunks.
Bytes Signed(const Bytes& chunks);

Bytes WithoutLast(const Bytes& bytes, size_t count);

// A chunk with its true length and CRC.
Bytes Chunk(std::string_view type, const Bytes& data);

// A 1 x 1 grey picture: IHDR, the chunks before the picture data, IDAT, the chunks after, IEND.
Bytes Png(std::initializer_list<Bytes> before, std::initializer_list<Bytes> after = {}, const Bytes& idat = {});

Bytes Deflated(const Bytes& bytes);

Bytes Text(std::string_view keyword, const Bytes& text);
Bytes CompressedText(std::string_view keyword, const Bytes& text);
Bytes InternationalText(std::string_view keyword, const Bytes& text, bool compressed);

// As ImageMagick writes a profile: its name, its length right-aligned in 8 places, hex in lines
// of 72 digits.
Bytes RawProfile(std::string_view name, const Bytes& bytes);

}  // namespace lumivo::test
