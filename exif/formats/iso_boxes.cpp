/*
 * Walks the boxes of an ISO base media file by reading headers only, checking each declared size
 * against the end of its parent or of the file. Children lists one level by starting each box
 * where the previous one ended, and the Find methods scan that list for the first match. One box
 * counter, shared by every call on a walker, and a depth check cap the work a file can cause. All
 * damage throws through Damaged with the walker's title.
 */
#include "exif/formats/iso_boxes.h"

#include <cstring>

#include "exif/base/exif_exceptions.h"
#include "exif/base/stream_helper.h"
#include "exif/platform/checked_math.h"
#include "exif/platform/format.h"

namespace lumivo {

namespace {

constexpr int64_t SizeAndType = 8, LargeSize = 8, UserTypeSize = 16;

// Names a box for damage messages, e.g. "box moov at offset 24".
std::string Where(const TIsoBox& box) {
    return Format("box %s at offset %d", {BoxTypeText(box.Type), box.Start});
}

}  // namespace

// Four printable characters come back as they are; otherwise each byte becomes two hex digits,
// high nibble first, so the bytes 0x00 0x01 'a' 'b' give "0x00016162".
std::string BoxTypeText(const std::array<char, 4>& type) {
    bool printable = true;
    for (char c : type) printable = printable && c >= 0x20 && c < 0x7F;
    if (printable) return std::string(type.data(), type.size());
    constexpr char Digits[] = "0123456789abcdef";
    std::string text = "0x";
    for (char c : type) {
        // Going through uint8_t keeps a high-bit char in 0..255, so both Digits indexes stay
        // within 0..15.
        const auto byte = static_cast<uint8_t>(c);
        text += Digits[byte >> 4];
        text += Digits[byte & 0xF];
    }
    return text;
}

TIsoBoxWalker::TIsoBoxWalker(TStream& stream, std::string title)
    : FStream(stream), FTitle(std::move(title)), FSize(stream.Size()) {}

void TIsoBoxWalker::Damaged(const std::string& what) const {
    throw EInvalidContainer(FTitle, what);
}

// Bounds the box by its parent's End, or by the file size at top level. Every call counts toward
// MaxBoxes, so listing the same level twice counts its boxes twice.
TIsoBox TIsoBoxWalker::ReadHeader(int64_t at, const TIsoBox* parent) {
    if (++FBoxesRead > MaxBoxes) Damaged(Format("it has more than %d boxes", {MaxBoxes}));
    const int64_t end = parent != nullptr ? parent->End : FSize;
    TIsoBox box;
    box.Start = at;
    box.Depth = parent != nullptr ? parent->Depth + 1 : 0;
    auto cutShort = [&] { Damaged(Format("the box header at offset %d is cut short", {at})); };
    auto runsPast = [&] {
        Damaged(Where(box) + " runs past the end of " +
                (parent != nullptr ? "its parent, " + Where(*parent) : std::string("the file")));
    };
    uint8_t header[SizeAndType];
    FStream.SetPosition(at);
    if (end - at < SizeAndType || !TryReadBytes(FStream, header, SizeAndType)) cutShort();
    std::memcpy(box.Type.data(), header + 4, box.Type.size());
    // Size 1 means a 64-bit size follows; size 0 means the box reaches end, e.g. a top-level box
    // at 100 in a 1000-byte file gets size 900.
    int64_t size = UInt32At(header, BigEndian);
    int64_t headerSize = SizeAndType;
    if (size == 1) {
        uint8_t large[LargeSize];
        if (end - at < SizeAndType + LargeSize || !TryReadBytes(FStream, large, LargeSize)) cutShort();
        const uint64_t value = uint64_t{UInt32At(large, BigEndian)} << 32 | UInt32At(large + 4, BigEndian);
        // Compared before it becomes signed: a 64-bit size may be anything.
        if (value > static_cast<uint64_t>(end - at)) runsPast();
        size = static_cast<int64_t>(value);
        headerSize += LargeSize;
    } else if (size == 0) {
        size = end - at;
    }
    if (box.Is("uuid")) {
        if (end - at < headerSize + UserTypeSize || !TryReadBytes(FStream, box.UserType.data(), UserTypeSize))
            cutShort();
        headerSize += UserTypeSize;
    }
    // Rejects sizes shorter than the header just read, e.g. a plain box declaring 4 bytes, which
    // would put End before ContentStart.
    if (size < headerSize) Damaged(Format("%s has the impossible size %d", {Where(box), size}));
    if (size > end - at) runsPast();
    box.ContentStart = at + headerSize;
    box.End = at + size;
    return box;
}

// A parent of Depth 8 would give its children Depth 9, so boxes never nest past MaxDepth.
std::vector<TIsoBox> TIsoBoxWalker::Children(const TIsoBox* parent) {
    if (parent != nullptr && parent->Depth + 1 > MaxDepth)
        Damaged(Format("its boxes nest deeper than %d levels", {MaxDepth}));
    int64_t at = parent != nullptr ? parent->ContentStart : 0;
    const int64_t end = parent != nullptr ? parent->End : FSize;
    std::vector<TIsoBox> boxes;
    // Every size is at least 8, so at always advances, and since no End passes end the loop stops
    // exactly there.
    while (at < end) {
        boxes.push_back(ReadHeader(at, parent));
        at = boxes.back().End;
    }
    return boxes;
}

// Lists the whole level first, so every sibling is checked even when the match comes early.
bool TIsoBoxWalker::FindChild(const TIsoBox* parent, std::string_view type, TIsoBox& found) {
    for (const TIsoBox& box : Children(parent)) {
        if (box.Is(type)) {
            found = box;
            return true;
        }
    }
    return false;
}

bool TIsoBoxWalker::FindUUIDChild(const TIsoBox* parent, const TBoxUUID& uuid, TIsoBox& found) {
    for (const TIsoBox& box : Children(parent)) {
        if (box.IsUUID(uuid)) {
            found = box;
            return true;
        }
    }
    return false;
}

// Checks the limit before allocating, so maxSize bounds the memory one call takes.
std::vector<uint8_t> TIsoBoxWalker::ReadContent(const TIsoBox& box, int64_t maxSize) {
    if (box.ContentSize() > maxSize)
        Damaged(
            Format("%s holds %d bytes, more than the %d taken", {Where(box), box.ContentSize(), maxSize}));
    std::vector<uint8_t> content(static_cast<size_t>(box.ContentSize()));
    FStream.SetPosition(box.ContentStart);
    if (!content.empty()) FStream.ReadBuffer(content.data(), box.ContentSize());
    return content;
}

}  // namespace lumivo
