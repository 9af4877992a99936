// A file's bytes as far as its readers asked for them, held in memory in pages: a picture's
// metadata is read once from the file, and every later load reads the very same bytes from
// memory, while the picture data in between (and any hole of a sparse file) is never read. What
// the pages may hold is capped, so that no file can make the program hold more than the cap.
#pragma once

#include <cstdint>
#include <map>
#include <memory>

#include "exif/platform/stream.h"

namespace lumivo {

class THeldPages {
public:
    static constexpr int64_t PageSize = 16 * 1024;

    // For a file of the size; the pages never hold more than limit bytes.
    THeldPages(int64_t fileSize, int64_t limit);

    int64_t FileSize() const { return FFileSize; }
    int64_t Limit() const { return FLimit; }
    int64_t HeldBytes() const { return FHeld; }
    // Whether a read was refused because its page would have gone over the limit.
    bool LimitReached() const { return FLimitReached; }

    // The page's bytes, or nullptr when it is not held.
    const uint8_t* Find(int64_t index) const;
    // Reads the page from the file and holds it; raises EReadError beyond the limit.
    const uint8_t* Take(int64_t index, TStream& file);
    // The bytes page index holds of the file: a whole page but at the end.
    int64_t LengthOf(int64_t index) const;

private:
    int64_t FFileSize;
    int64_t FLimit;
    int64_t FHeld = 0;
    bool FLimitReached = false;
    std::map<int64_t, std::unique_ptr<uint8_t[]>> FPages;
};

// A read-only stream over held pages, with a position of its own. Given the file, it reads what
// is not held yet into the pages; without it, a read of bytes not held raises EReadError and is
// remembered, since readers may take a failed read for damage and go on.
class THeldPagesStream : public TStream {
public:
    THeldPagesStream(THeldPages& pages, TStream& file);
    explicit THeldPagesStream(const THeldPages& pages);

    int64_t Read(void* buffer, int64_t count) override;
    int64_t Write(const void* buffer, int64_t count) override;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    int64_t Size() override { return FPages->FileSize(); }
    void SetSize(int64_t newSize) override;

    // Whether a read asked for bytes that were not held.
    bool MissedBytes() const { return FMissed; }

private:
    const uint8_t* PageAt(int64_t index);

    const THeldPages* FPages;
    THeldPages* FFilling = nullptr;
    TStream* FFile = nullptr;
    int64_t FPosition = 0;
    bool FMissed = false;
    // The page the last read ended in: readers mostly go on where they stopped.
    int64_t FLastIndex = -1;
    const uint8_t* FLastPage = nullptr;
};

}  // namespace lumivo
