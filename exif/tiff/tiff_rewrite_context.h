// What the parts of one TIFF rebuild share: the bounds on how much work a source may cause, the
// one buffer image data is copied through, and the writing of tag values in a byte order. Only
// the rewriter's own files include this.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "exif/tiff/tiff_parser.h"

namespace lumivo {

// Real files nest three or four levels (main, Exif, interoperability, maker note); anything deeper
// is a crafted chain that would only exhaust the stack.
constexpr int MaxSubDirectoryDepth = 16;

struct TTiffRewriteContext {
    // What is known of one source structure, so that each directory is read once and the reads
    // stay bounded by its size.
    struct TSource {
        // Bytes from the base position to the end of the stream.
        int64_t Size = 0;
        // Directory offsets tried, and whether a directory was accepted there.
        std::unordered_map<int64_t, bool> Directories;
        int64_t EntryBudget = 0;
        int64_t DataBudget = 0;
    };

    TSource& SourceOf(ITiffParser& parser);
    // Charges the entries the parser will read at offset (0 <= offset <= Size - 2).
    static void ChargeDirectory(ITiffParser& parser, TSource& source, int64_t offset);
    static void ChargeData(TSource& source, int64_t bytes);
    // Copies count bytes in large blocks through one reusable buffer.
    void CopyBlock(TStream& from, int64_t fromPosition, TStream& to, int64_t count);

    std::unordered_map<ITiffParser*, TSource> Sources;
    std::vector<uint8_t> CopyBuffer;
};

// Elements in host order, written in the given byte order as one block.
void WriteTagElements(uint16_t dataType, int32_t count, const uint8_t* buffer, TEndianness endianness,
                      TStream& stream);
void WriteZeros(TStream& stream, int64_t count);

}  // namespace lumivo
