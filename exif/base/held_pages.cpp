/*
 * Keeps a file's bytes in 16 KiB pages, keyed by page index, and serves them through a read-only
 * stream with its own position. A stream built with the file reads each missing page once through
 * THeldPages::Take, which counts the page's bytes against the limit. A stream built from the pages
 * alone only looks pages up and records a miss when one is absent.
 */
#include "exif/base/held_pages.h"

#include <algorithm>
#include <cstring>

#include "exif/base/messages.h"
#include "exif/platform/checked_math.h"
#include "exif/platform/exceptions.h"

namespace lumivo {

// A negative size or limit counts as zero, so a zero limit refuses every page.
THeldPages::THeldPages(int64_t fileSize, int64_t limit)
    : FFileSize(std::max<int64_t>(fileSize, 0)), FLimit(std::max<int64_t>(limit, 0)) {}

const uint8_t* THeldPages::Find(int64_t index) const {
    auto found = FPages.find(index);
    return found == FPages.end() ? nullptr : found->second.get();
}

int64_t THeldPages::LengthOf(int64_t index) const {
    int64_t start = index * PageSize;
    // Example: a 40000-byte file has pages 0 and 1 of 16384 bytes and page 2 of 7232 bytes; page 3
    // and beyond give 0.
    return std::clamp<int64_t>(FFileSize - start, 0, PageSize);
}

const uint8_t* THeldPages::Take(int64_t index, TStream& file) {
    if (const uint8_t* held = Find(index)) return held;
    const int64_t length = LengthOf(index);
    // A page at or past the end holds nothing, so asking for it is a failed read, not an empty
    // page.
    if (length <= 0) throw EReadError();
    // Compared as a difference, so FHeld plus length is never computed and cannot overflow; the
    // flag lets LimitReached tell this refusal apart from other read failures.
    if (length > FLimit - FHeld) {
        FLimitReached = true;
        throw EReadError();
    }
    // Counting and holding come after ReadBuffer, so if it raises, the page is freed and neither
    // counted nor held.
    auto page = std::make_unique_for_overwrite<uint8_t[]>(static_cast<size_t>(length));
    file.SetPosition(index * PageSize);
    file.ReadBuffer(page.get(), length);
    FHeld += length;
    return FPages.emplace(index, std::move(page)).first->second.get();
}

THeldPagesStream::THeldPagesStream(THeldPages& pages, TStream& file)
    : FPages(&pages), FFilling(&pages), FFile(&file) {}

THeldPagesStream::THeldPagesStream(const THeldPages& pages) : FPages(&pages) {}

const uint8_t* THeldPagesStream::PageAt(int64_t index) {
    // Reusing the pointer is sound because map nodes do not move when others are added, so a held
    // page stays at its address while the pages live.
    if (index == FLastIndex) return FLastPage;
    const uint8_t* page = FFilling != nullptr ? FFilling->Take(index, *FFile) : FPages->Find(index);
    if (page == nullptr) {
        FMissed = true;
        throw EReadError();
    }
    FLastIndex = index;
    FLastPage = page;
    return page;
}

int64_t THeldPagesStream::Read(void* buffer, int64_t count) {
    const int64_t size = FPages->FileSize();
    if (count <= 0 || FPosition >= size) return 0;
    // Clamped to the file size, so a read near the end returns fewer bytes rather than failing.
    count = std::min(count, size - FPosition);
    auto* bytes = static_cast<uint8_t*>(buffer);
    for (int64_t done = 0; done < count;) {
        const int64_t index = FPosition / THeldPages::PageSize;
        const int64_t at = FPosition % THeldPages::PageSize;
        const uint8_t* page = PageAt(index);
        // n stops at the end of the page, or at the end of the file for the last page; the next
        // round then starts at offset 0 of the next page.
        const int64_t n = std::min(count - done, FPages->LengthOf(index) - at);
        std::memcpy(bytes + done, page + at, static_cast<size_t>(n));
        done += n;
        FPosition += n;
    }
    return count;
}

int64_t THeldPagesStream::Write(const void*, int64_t) {
    throw EStreamError(SStreamIsReadOnly);
}

void THeldPagesStream::SetSize(int64_t) {
    throw EStreamError(SStreamIsReadOnly);
}

int64_t THeldPagesStream::Seek(int64_t offset, TSeekOrigin origin) {
    const int64_t base = origin == TSeekOrigin::soBeginning ? 0
                         : origin == TSeekOrigin::soCurrent ? FPosition
                                                            : FPages->FileSize();
    int64_t target;
    // A position past the end is allowed; a later Read there returns 0.
    if (!CheckedAdd(base, offset, target) || target < 0) RaiseBadPosition();
    FPosition = target;
    return target;
}

}  // namespace lumivo
