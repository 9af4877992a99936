/*
 * Keeps per-source budgets that bound the work of rewriting a TIFF structure, plus helpers that
 * copy and write bytes. SourceOf sets up a source's budgets once, from the bytes behind the
 * parser's base position. ChargeDirectory and ChargeData then draw them down and raise
 * EInvalidTiffData once either goes negative, so a chain or data that is read again and again
 * fails instead of running long. CopyBlock reuses one buffer for every copy.
 */
#include "exif/tiff/tiff_rewrite_context.h"

#include <algorithm>
#include <limits>

#include "exif/base/exif_exceptions.h"
#include "exif/platform/checked_math.h"

namespace lumivo {

namespace {

// Speculative sub-directory pointers make the parser read entries that are no directory at all;
// this many reads per 12-byte slot of the input leave room for those and still keep the work
// linear in the input's size.
constexpr int64_t EntryReadsPerSlot = 64;
// A sound file takes every byte of tag and image data once; a little sharing is tolerated.
constexpr int64_t DataReuseAllowance = 65536;
constexpr int64_t CopyBlockSize = 1 << 20;

}  // namespace

TTiffRewriteContext::TSource& TTiffRewriteContext::SourceOf(ITiffParser& parser) {
    auto [it, added] = Sources.try_emplace(&parser);
    if (added) {
        TSource& source = it->second;
        source.Size = std::max<int64_t>(0, parser.Stream().Size() - parser.BasePosition());
        // For example, 1200 bytes give (100 + 1) * 64 = 6464 entry reads. The data budget is twice
        // the size plus the allowance. A product or sum that overflows leaves that budget
        // unbounded.
        if (!CheckedMultiply(source.Size / 12 + 1, EntryReadsPerSlot, source.EntryBudget))
            source.EntryBudget = std::numeric_limits<int64_t>::max();
        if (!CheckedAdd(source.Size * 2, DataReuseAllowance, source.DataBudget))
            source.DataBudget = std::numeric_limits<int64_t>::max();
    }
    return it->second;
}

void TTiffRewriteContext::ChargeDirectory(ITiffParser& parser, TSource& source, int64_t offset) {
    TStream& stream = parser.Stream();
    stream.SetPosition(parser.BasePosition() + offset);
    uint16_t count = 0;
    if (!TryReadWord(stream, parser.Endianness(), count)) count = 0;
    // The count is capped at the entries that fit before the end, so a claimed 65535 entries in a
    // small file costs only what could be read. The +1 charges the directory itself.
    int64_t fits = (source.Size - offset - 2) / 12;
    source.EntryBudget -= std::min<int64_t>(count, fits) + 1;
    if (source.EntryBudget < 0) throw EInvalidTiffData(STiffDataReused);
}

void TTiffRewriteContext::ChargeData(TSource& source, int64_t bytes) {
    source.DataBudget -= bytes;
    if (source.DataBudget < 0) throw EInvalidTiffData(STiffDataReused);
}

void TTiffRewriteContext::CopyBlock(TStream& from, int64_t fromPosition, TStream& to, int64_t count) {
    if (count <= 0) return;
    // The buffer grows to at most CopyBlockSize bytes, is kept for later copies and never shrinks.
    if (CopyBuffer.empty()) CopyBuffer.resize(static_cast<size_t>(std::min(count, CopyBlockSize)));
    if (static_cast<int64_t>(CopyBuffer.size()) < std::min(count, CopyBlockSize))
        CopyBuffer.resize(static_cast<size_t>(std::min(count, CopyBlockSize)));
    from.SetPosition(fromPosition);
    while (count > 0) {
        int64_t n = std::min<int64_t>(count, static_cast<int64_t>(CopyBuffer.size()));
        from.ReadBuffer(CopyBuffer.data(), n);
        to.WriteBuffer(CopyBuffer.data(), n);
        count -= n;
    }
}

void WriteTagElements(uint16_t dataType, int32_t count, const uint8_t* buffer, TEndianness endianness,
                      TStream& stream) {
    int32_t size = TiffDataSize(dataType, count);
    if (size <= 0) return;
    // The bytes are converted in a copy, so the caller's buffer keeps its order. A size of zero or
    // less writes nothing.
    std::vector<uint8_t> bytes(buffer, buffer + size);
    ConvertTiffElements(bytes.data(), size, dataType, endianness == BigEndian);
    stream.WriteBuffer(bytes.data(), size);
}

void WriteZeros(TStream& stream, int64_t count) {
    static const uint8_t zeros[4096] = {};
    while (count > 0) {
        int64_t n = std::min<int64_t>(count, sizeof(zeros));
        stream.WriteBuffer(zeros, n);
        count -= n;
    }
}

}  // namespace lumivo
