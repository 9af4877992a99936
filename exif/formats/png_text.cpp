/*
 * Reads and builds the data of PNG's three text chunk types on top of zlib. PNGTextKeyword finds
 * the keyword within the first 80 bytes, so a caller can judge a chunk from its head alone before
 * reading the rest. PNGChunkText then steps over the fields that follow the keyword for each type,
 * and either returns the stored text or inflates it into a bounded buffer. The two Make functions
 * put the keyword and its zero byte first, as the readers expect. Damage is raised through
 * RaisePNGDamage, naming the chunk's type and the offset of its length field.
 */
#include "exif/formats/png_text.h"

#include <zlib.h>

#include <algorithm>
#include <memory>
#include <new>

#include "exif/platform/exceptions.h"

namespace lumivo {

namespace {

// This is the output buffer's first size; after that it doubles, up to maxSize + 1.
constexpr size_t FirstOutputSize = 64 * 1024;

std::string Described(const TPNGChunk& chunk) {
    return "chunk " + chunk.Type + " at offset " + std::to_string(chunk.Offset);
}

// The bytes from at up to the next zero byte; at moves past that byte. False without one.
bool TakeZeroEnded(std::span<const uint8_t> data, size_t& at) {
    // A zero byte right at at gives an empty field and moves at one past it.
    const auto end = std::find(data.begin() + static_cast<std::ptrdiff_t>(at), data.end(), uint8_t{0});
    if (end == data.end()) return false;
    at = static_cast<size_t>(end - data.begin()) + 1;
    return true;
}

// Never lets the output grow past maxSize + 1 bytes, however far the data would inflate.
std::vector<uint8_t> Inflate(const TPNGChunk& chunk, std::span<const uint8_t> compressed, size_t maxSize) {
    z_stream z{};
    if (inflateInit(&z) != Z_OK) throw std::bad_alloc();
    // inflateEnd runs on every way out, including the raises below.
    std::unique_ptr<z_stream, decltype(&inflateEnd)> end(&z, &inflateEnd);
    // A chunk's data is below 2^31 bytes, which uInt holds.
    z.next_in = const_cast<Bytef*>(compressed.data());
    z.avail_in = static_cast<uInt>(compressed.size());
    // One byte more than allowed tells an overlong text apart from one of exactly maxSize bytes,
    // without inflating any further.
    const size_t limit = maxSize + 1;
    std::vector<uint8_t> out;
    size_t produced = 0;
    for (;;) {
        if (produced == out.size()) {
            if (out.size() >= limit) break;
            // With maxSize at 32 MiB, the buffer goes 64 KiB, 128 KiB and so on to 32 MiB, then 32
            // MiB + 1; once that limit is full, inflating stops.
            out.resize(std::min(limit, std::max(FirstOutputSize, out.size() * 2)));
        }
        z.next_out = out.data() + produced;
        z.avail_out = static_cast<uInt>(out.size() - produced);
        const int status = inflate(&z, Z_NO_FLUSH);
        // avail_out counts the unused room, so this gives the bytes inflated so far.
        produced = out.size() - z.avail_out;
        if (status == Z_STREAM_END) break;
        if (status == Z_MEM_ERROR) throw std::bad_alloc();
        // Z_BUF_ERROR with input left only means the output was full, and the loop grows it. With
        // no input left, the deflate stream never reached its end.
        if (status == Z_BUF_ERROR && z.avail_in == 0)
            RaisePNGDamage("the compressed text of " + Described(chunk) + " ends before its compressed data does");
        if (status != Z_OK && status != Z_BUF_ERROR)
            RaisePNGDamage("the compressed text of " + Described(chunk) + " is damaged (" +
                           (z.msg != nullptr ? z.msg : "zlib error " + std::to_string(status)) + ")");
    }
    // Only a buffer filled to the limit can get past maxSize here.
    if (produced > maxSize)
        RaisePNGDamage("the compressed text of " + Described(chunk) + " inflates to more than the " +
                       std::to_string(maxSize) + " bytes metadata may take");
    out.resize(produced);
    return out;
}

std::vector<uint8_t> KeywordField(std::string_view keyword) {
    std::vector<uint8_t> data(keyword.begin(), keyword.end());
    data.push_back(0);
    return data;
}

}  // namespace

std::vector<uint8_t> MakePNGCompressedText(std::string_view keyword, std::span<const uint8_t> text) {
    std::vector<uint8_t> data = KeywordField(keyword);
    // Compression method 0: deflate.
    data.push_back(0);
    const size_t at = data.size();
    // compressBound gives the worst-case deflated size; compress2 sets size to the bytes written,
    // and the data is then trimmed to them.
    uLong size = compressBound(static_cast<uLong>(text.size()));
    data.resize(at + size);
    const int status = compress2(data.data() + at, &size, text.data(), static_cast<uLong>(text.size()), Z_BEST_COMPRESSION);
    if (status == Z_MEM_ERROR) throw std::bad_alloc();
    if (status != Z_OK) throw EInvalidOperation("zlib could not deflate a PNG text (error " + std::to_string(status) + ")");
    data.resize(at + size);
    return data;
}

std::vector<uint8_t> MakePNGInternationalText(std::string_view keyword, std::span<const uint8_t> text) {
    std::vector<uint8_t> data = KeywordField(keyword);
    // Not compressed, compression method 0, an empty language tag and an empty translated keyword.
    data.insert(data.end(), {0, 0, 0, 0});
    data.insert(data.end(), text.begin(), text.end());
    return data;
}

bool IsPNGTextChunk(std::string_view type) {
    return type == "tEXt" || type == "zTXt" || type == "iTXt";
}

std::string PNGTextKeyword(const TPNGChunk& chunk, std::span<const uint8_t> head) {
    size_t at = 0;
    // The zero byte must lie within the first 80 bytes, so the keyword runs from 1 to 79 bytes; at
    // == 1 means the data begins with the zero byte, which is an empty keyword.
    if (!TakeZeroEnded(head.first(std::min<size_t>(head.size(), PNGKeywordFieldSize)), at) || at == 1)
        RaisePNGDamage(Described(chunk) + " has no keyword of 1 to 79 bytes");
    return std::string(head.begin(), head.begin() + static_cast<std::ptrdiff_t>(at - 1));
}

std::vector<uint8_t> PNGChunkText(const TPNGChunk& chunk, std::span<const uint8_t> data, size_t maxSize) {
    size_t at = 0;
    // This call raises on a bad keyword, so the next line is sure to find the keyword's zero byte.
    PNGTextKeyword(chunk, data);
    (void)TakeZeroEnded(data, at);
    auto cutShort = [&] { RaisePNGDamage(Described(chunk) + " is cut short"); };
    auto stored = [&](size_t from) {
        // from never passes data.size(), because each field before it ended on a byte found in the
        // data.
        if (data.size() - from > maxSize)
            RaisePNGDamage("the text of " + Described(chunk) + " is longer than the " + std::to_string(maxSize) +
                           " bytes metadata may take");
        return std::vector<uint8_t>(data.begin() + static_cast<std::ptrdiff_t>(from), data.end());
    };
    if (chunk.Type == "tEXt") return stored(at);
    bool compressed = true;
    if (chunk.Type == "iTXt") {
        // An iTXt needs its compression flag and method bytes; the flag may only be 0 (stored) or
        // 1 (deflated).
        if (data.size() - at < 2) cutShort();
        if (data[at] > 1) RaisePNGDamage(Described(chunk) + " has a compression flag of " + std::to_string(data[at]));
        compressed = data[at] == 1;
        ++at;
    }
    // The compression method byte, in iTXt also where the text is stored as is.
    if (at >= data.size()) cutShort();
    // In a stored iTXt, the method byte is stepped over without being checked.
    if (compressed && data[at] != 0)
        RaisePNGDamage(Described(chunk) + " uses the unknown compression method " + std::to_string(data[at]));
    ++at;
    // An iTXt's language tag and translated keyword.
    if (chunk.Type == "iTXt" && !(TakeZeroEnded(data, at) && TakeZeroEnded(data, at))) cutShort();
    // Only the bytes after the last header field are inflated; zTXt has no language fields, so its
    // text starts right after the method byte.
    return compressed ? Inflate(chunk, data.subspan(at), maxSize) : stored(at);
}

}  // namespace lumivo
