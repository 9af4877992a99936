// The chunk structure of PNG files: the signature, then chunks of a length, a four-letter type,
// the data and a CRC, up to IEND. Readers walk it through TPNGChunkReader, which reads headers only
// and leaves each chunk's data where it is until asked for.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "exif/platform/stream.h"

namespace lumivo {

using namespace std::string_view_literals;

inline constexpr std::string_view PNGSignature = "\x89PNG\r\n\x1A\n"sv;
// PNG keeps chunk lengths below 2^31 so that they read the same signed or unsigned.
inline constexpr uint32_t PNGMaxChunkLength = 0x7FFFFFFF;

struct TPNGChunk {
    std::string Type;
    // Where its length field lies in the stream.
    int64_t Offset = 0;
    // Bytes of data, between the type and the CRC.
    uint32_t Length = 0;

    int64_t DataOffset() const { return Offset + 8; }
    // Length field, type, data and CRC.
    int64_t TotalSize() const { return int64_t{Length} + 12; }
};

// Raises EInvalidContainer for PNG with the damage as its text.
[[noreturn]] void RaisePNGDamage(const std::string& what);

// Walks the chunks from the stream's start. Every chunk it reports lies wholly inside the stream;
// the first is IHDR and the last IEND. The CRCs are not checked.
class TPNGChunkReader {
public:
    // Reads the signature; raises EInvalidContainer when it is not there.
    explicit TPNGChunkReader(TStream& stream);

    // Reads the next chunk's header; false once IEND has been reported. Raises EInvalidContainer
    // for a header cut short, a type that is not four letters, a length past PNG's limit or the
    // stream's end, a first chunk other than IHDR, and a stream that ends without IEND.
    bool MoveNext();
    const TPNGChunk& Current() const { return FCurrent; }

    // The first count bytes (at most the chunk's length) of the current chunk's data.
    std::vector<uint8_t> ReadData(uint32_t count);
    std::vector<uint8_t> ReadData() { return ReadData(FCurrent.Length); }

private:
    TStream& FStream;
    int64_t FSize;
    int64_t FNext;
    bool FEnded = false;
    TPNGChunk FCurrent;
};

// Writes one chunk: its length, the type, the data and the CRC (zlib's crc32 over type and data).
// Raises EInvalidOperation for data longer than a chunk may hold.
void WritePNGChunk(TStream& output, std::string_view type, std::span<const uint8_t> data);

}  // namespace lumivo
