/*
 * Builds PNG byte streams for tests. Chunk frames a payload with its big-endian length and a zlib
 * CRC-32, and Png wraps caller-made chunks around a fixed IHDR and an IDAT, ending with IEND. The
 * text helpers build tEXt, zTXt and iTXt payloads, deflating through Deflated where the chunk form
 * asks for it. RawProfile makes the hex text those chunks carry as a raw profile.
 */
#include "formats/png_fixtures.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <string>

namespace lumivo::test {

Bytes BigEndian32(uint32_t value) {
    // Most significant byte first, as PNG stores lengths and CRCs; 13 gives 00 00 00 0D.
    return {static_cast<uint8_t>(value >> 24), static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 8),
            static_cast<uint8_t>(value)};
}

Bytes Signed(const Bytes& chunks) {
    return Concat({BytesOf("\x89PNG\r\n\x1A\n"), chunks});
}

Bytes WithoutLast(const Bytes& bytes, size_t count) {
    // count must be at most bytes.size().
    return Bytes(bytes.begin(), bytes.end() - static_cast<std::ptrdiff_t>(count));
}

Bytes Chunk(std::string_view type, const Bytes& data) {
    Bytes typeAndData = Concat({BytesOf(type), data});
    // The CRC covers the type and the data but not the length field, seeded with 0.
    const auto crc = static_cast<uint32_t>(crc32(0, typeAndData.data(), static_cast<uInt>(typeAndData.size())));
    return Concat({BigEndian32(static_cast<uint32_t>(data.size())), typeAndData, BigEndian32(crc)});
}

Bytes Png(std::initializer_list<Bytes> before, std::initializer_list<Bytes> after, const Bytes& idat) {
    Bytes file = BytesOf("\x89PNG\r\n\x1A\n");
    // The 13-byte IHDR payload, the same bytes the tests' own IHDR constants use.
    const Bytes header = {0, 0, 0, 1, 0, 0, 0, 1, 8, 0, 0, 0, 0};
    file = Concat({file, Chunk("IHDR", header)});
    for (const Bytes& chunk : before) file = Concat({file, chunk});
    // An empty idat selects this built-in zlib stream, so this function never writes an IDAT with
    // no data.
    file = Concat({file, Chunk("IDAT", idat.empty() ? Bytes{0x78, 0x9C, 0x63, 0x60, 0x00, 0x00, 0x00, 0x02, 0x00, 0x01}
                                                     : idat)});
    for (const Bytes& chunk : after) file = Concat({file, chunk});
    return Concat({file, Chunk("IEND", {})});
}

Bytes Deflated(const Bytes& bytes) {
    uLongf size = compressBound(static_cast<uLong>(bytes.size()));
    Bytes out(size);
    // A failed compress2 is only a non-fatal gtest failure and the buffer is still returned; on
    // success size shrinks to the real length, which the resize keeps.
    EXPECT_EQ(compress2(out.data(), &size, bytes.data(), static_cast<uLong>(bytes.size()), 9), Z_OK);
    out.resize(size);
    return out;
}

Bytes Text(std::string_view keyword, const Bytes& text) {
    return Chunk("tEXt", Concat({BytesOf(keyword), {0}, text}));
}

Bytes CompressedText(std::string_view keyword, const Bytes& text) {
    // The two zero bytes are the keyword's end and compression method 0.
    return Chunk("zTXt", Concat({BytesOf(keyword), {0, 0}, Deflated(text)}));
}

Bytes InternationalText(std::string_view keyword, const Bytes& text, bool compressed) {
    // After the keyword come its end, the compression flag and method 0, then the null-ended
    // language tag and translated keyword.
    return Chunk("iTXt", Concat({BytesOf(keyword), {0, compressed ? uint8_t{1} : uint8_t{0}, 0},
                                 BytesOf("en"), {0}, BytesOf("Title"), {0}, compressed ? Deflated(text) : text}));
}

Bytes RawProfile(std::string_view name, const Bytes& bytes) {
    char length[16];
    // Right-aligned in 8 places: a 6-byte payload gives six spaces and then "6".
    std::snprintf(length, sizeof length, "%8zu", bytes.size());
    std::string text = "\n" + std::string(name) + "\n" + length + "\n";
    for (size_t i = 0; i < bytes.size(); ++i) {
        char hex[3];
        std::snprintf(hex, sizeof hex, "%02x", bytes[i]);
        text += hex;
        // A newline after every 36 bytes, which is 72 hex digits, and after the last; 40 bytes
        // give a line of 72 digits and a line of 8, and no bytes give no hex line.
        if (i % 36 == 35 || i + 1 == bytes.size()) text += "\n";
    }
    return BytesOf(text);
}

}  // namespace lumivo::test
