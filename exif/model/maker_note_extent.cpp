#include "exif/model/maker_note_extent.h"

#include <algorithm>
#include <functional>
#include <limits>
#include <queue>
#include <unordered_set>
#include <vector>

#include "exif/model/exif_tag.h"
#include "exif/platform/checked_math.h"
#include "exif/tiff/tiff_parser.h"

namespace lumivo {

namespace {

constexpr int MaxDepth = 3;
// Any LONG may look like an offset, so the reads are bounded, not the candidates' kind.
constexpr int MaxSubDirectoryReads = 64;
constexpr size_t MaxCandidates = 1024;
// Writers may align a directory to a word or a long word behind the last value.
constexpr int64_t MaxPadding = 3;

// Positions below are counted from the layout's base.
struct TCandidate {
    int64_t Start;
    int Depth;
    bool operator>(const TCandidate& other) const { return Start > other.Start; }
};

// The directory at offset, when it parses without a fault.
std::shared_ptr<IFoundTiffDirectory> CleanDirectory(TStream& block, TEndianness endianness, int64_t base,
                                                    int64_t offset, int64_t internal) {
    auto directory = ReadTiffDirectoryAt(block, endianness, base, offset, internal);
    return directory->LoadErrors().IsEmpty() ? directory : nullptr;
}

// The end of the directory (its next-directory offset included) and of its out-of-line values.
int64_t ReachOf(IFoundTiffDirectory& directory, int64_t offset) {
    int64_t end = offset + 2 + 12 * static_cast<int64_t>(directory.Count()) + 4;
    for (const TTiffTagInfo& info : *directory.TagInfo()) {
        int64_t size = info.DataSize();
        if (size > 4) end = std::max(end, static_cast<int64_t>(info.DataOffset) + size);
    }
    return end;
}

void AddCandidates(IFoundTiffDirectory& directory, int64_t internal, int depth,
                   std::priority_queue<TCandidate, std::vector<TCandidate>, std::greater<>>& pending,
                   size_t& added) {
    if (depth > MaxDepth) return;
    for (const TTiffTagInfo& info : *directory.TagInfo()) {
        if (added >= MaxCandidates) return;
        if ((info.DataType != tdIfd && info.DataType != tdLong) || info.ElementCount != 1) continue;
        uint32_t value = 0;
        directory.Parser()->ReadTagData(info, &value);
        // Cannot overflow: a 32-bit value and a shift of at most 32 bits.
        pending.push({static_cast<int64_t>(value) + internal, depth});
        ++added;
    }
}

}  // namespace

int64_t MakerNoteExtent(const TMakerNoteLayout& layout, TStream& block, int64_t noteStart) {
    int64_t size = block.Size();
    int64_t base;
    if (noteStart < 0 || noteStart >= size || !CheckedAdd(noteStart, layout.Base, base)) return 0;
    TEndianness endianness = layout.Endianness;
    auto main = CleanDirectory(block, endianness, base, layout.Directory, layout.Internal);
    if (main == nullptr || main->Count() == 0) {
        endianness = endianness == BigEndian ? SmallEndian : BigEndian;
        main = CleanDirectory(block, endianness, base, layout.Directory, layout.Internal);
        if (main == nullptr || main->Count() == 0) return 0;
    }
    // From the base, as the directories count; the note starts at -layout.Base.
    int64_t reach = ReachOf(*main, layout.Directory);
    std::priority_queue<TCandidate, std::vector<TCandidate>, std::greater<>> pending;
    size_t added = 0;
    AddCandidates(*main, layout.Internal, 1, pending, added);
    std::unordered_set<int64_t> read = {layout.Directory};
    int reads = 0;
    while (!pending.empty() && reads < MaxSubDirectoryReads) {
        TCandidate next = pending.top();
        pending.pop();
        // Nearest first: once one starts beyond the bytes known so far, all the others do too.
        if (next.Start > reach + MaxPadding) break;
        if (next.Start + layout.Base < 0 || !read.insert(next.Start).second) continue;
        ++reads;
        auto sub = CleanDirectory(block, endianness, base, next.Start, layout.Internal);
        if (sub == nullptr) continue;
        reach = std::max(reach, ReachOf(*sub, next.Start));
        AddCandidates(*sub, layout.Internal, next.Depth + 1, pending, added);
    }
    int64_t extent = reach + layout.Base;
    return std::clamp<int64_t>(extent, 0, size - noteStart);
}

void ExtendLoadedMakerNote(TExifMakerNoteClass makerNoteClass, TExifTag& note, TStream& block,
                           int64_t tiffStart) {
    // Data of four bytes or fewer lies in the entry itself, not in bytes of its own.
    if (ElementSizeTable[note.DataType()] != 1 || note.DataSize() <= 4) return;
    TMakerNoteLayout layout;
    int64_t noteStart;
    if (!MakerNoteLayoutOf(makerNoteClass, note, layout) ||
        !CheckedAdd(tiffStart, note.OriginalDataOffset64(), noteStart))
        return;
    int64_t extent = MakerNoteExtent(layout, block, noteStart);
    if (extent <= note.DataSize() || extent > std::numeric_limits<int32_t>::max()) return;
    // Within the block: the extent never reaches past its end.
    std::vector<uint8_t> bytes(static_cast<size_t>(extent));
    block.SetPosition(noteStart);
    block.ReadBuffer(bytes.data(), extent);
    note.SetLoadedData(bytes, note.OriginalDataOffset64());
}

}  // namespace lumivo
