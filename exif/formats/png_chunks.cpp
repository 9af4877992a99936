/*
 * Reads PNG chunks one by one from a stream and writes single chunks with their CRC.
 * TPNGChunkReader checks the signature on construction; each MoveNext then validates the next
 * chunk's header, type letters and length against the file size, requires IHDR first, and moves
 * past the data and CRC, returning false once IEND has been passed. ReadData copies from the
 * current chunk, so it relies on MoveNext having returned true.
 */
#include "exif/formats/png_chunks.h"

#include <zlib.h>

#include <algorithm>

#include "exif/base/exif_exceptions.h"
#include "exif/base/stream_helper.h"
#include "exif/formats/picture_format.h"
#include "exif/platform/checked_math.h"
#include "exif/platform/exceptions.h"

namespace lumivo {

namespace {

constexpr int64_t ChunkHeaderSize = 8;
constexpr int64_t CRCSize = 4;

bool IsChunkTypeLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

std::string At(int64_t offset) {
    return "at offset " + std::to_string(offset);
}

}  // namespace

void RaisePNGDamage(const std::string& what) {
    throw EInvalidContainer(PictureFormatTitle(pfPNG), what);
}

TPNGChunkReader::TPNGChunkReader(TStream& stream)
    : FStream(stream), FSize(stream.Size()), FNext(static_cast<int64_t>(PNGSignature.size())) {
    FStream.SetPosition(0);
    if (!StreamStartsWith(FStream, PNGSignature, false)) RaisePNGDamage("it does not begin with the PNG signature");
}

bool TPNGChunkReader::MoveNext() {
    if (FEnded) return false;
    const bool first = FNext == static_cast<int64_t>(PNGSignature.size());
    // Hitting the exact file end before IEND is damage; the end check below keeps FNext from ever
    // passing FSize.
    if (FNext == FSize) RaisePNGDamage("the file ends without an IEND chunk");
    if (FSize - FNext < ChunkHeaderSize) RaisePNGDamage("the file ends inside the chunk header " + At(FNext));
    uint8_t header[ChunkHeaderSize];
    FStream.SetPosition(FNext);
    FStream.ReadBuffer(header, ChunkHeaderSize);
    TPNGChunk chunk;
    chunk.Offset = FNext;
    chunk.Length = UInt32At(header, BigEndian);
    chunk.Type.assign(reinterpret_cast<const char*>(header + 4), 4);
    if (!std::all_of(chunk.Type.begin(), chunk.Type.end(), IsChunkTypeLetter))
        RaisePNGDamage("the chunk " + At(chunk.Offset) + " has a type that is not four letters");
    if (chunk.Length > PNGMaxChunkLength)
        RaisePNGDamage("chunk " + chunk.Type + " " + At(chunk.Offset) + " declares " + std::to_string(chunk.Length) +
                       " bytes, more than a PNG chunk may hold");
    // CheckedAdd guards the sum; e.g. data starting at 41 with length 13 gives end 41 + 13 + 4 =
    // 58.
    int64_t end;
    if (!CheckedAdd(chunk.DataOffset(), int64_t{chunk.Length} + CRCSize, end) || end > FSize)
        RaisePNGDamage("chunk " + chunk.Type + " " + At(chunk.Offset) + " runs past the end of the file");
    if (first && chunk.Type != "IHDR") RaisePNGDamage("the first chunk is " + chunk.Type + ", not IHDR");
    // State changes only after every check passes, so a throw leaves the previous chunk current.
    FCurrent = std::move(chunk);
    FNext = end;
    // After IEND the next call returns false without reading, so bytes after IEND are never
    // examined.
    FEnded = FCurrent.Type == "IEND";
    return true;
}

void WritePNGChunk(TStream& output, std::string_view type, std::span<const uint8_t> data) {
    if (data.size() > PNGMaxChunkLength)
        throw EInvalidOperation("a PNG chunk " + std::string(type) + " of " + std::to_string(data.size()) +
                                " bytes is more than a chunk may hold");
    // Below 2^31 bytes, which uInt holds.
    uLong crc = crc32(0, reinterpret_cast<const Bytef*>(type.data()), static_cast<uInt>(type.size()));
    // The CRC covers type then data, not the length, continuing from the type's CRC.
    crc = crc32(crc, data.data(), static_cast<uInt>(data.size()));
    WriteUInt32(output, static_cast<uint32_t>(data.size()), BigEndian);
    WriteRawBytes(output, type);
    output.WriteBuffer(data.data(), static_cast<int64_t>(data.size()));
    WriteUInt32(output, static_cast<uint32_t>(crc), BigEndian);
}

// Reads from the current chunk's data start, cutting count to Length, e.g. count 100 on a 13-byte
// chunk gives 13 bytes.
std::vector<uint8_t> TPNGChunkReader::ReadData(uint32_t count) {
    std::vector<uint8_t> data(std::min(count, FCurrent.Length));
    FStream.SetPosition(FCurrent.DataOffset());
    FStream.ReadBuffer(data.data(), static_cast<int64_t>(data.size()));
    return data;
}

}  // namespace lumivo
