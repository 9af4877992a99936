/*
 * TCustomMemoryStream reads and seeks through a pointer and size it holds. TMemoryStream owns the
 * buffer behind that pointer and calls SetPointer after each reallocation or size change, so the
 * two always agree. The position may lie past the size: reads there return nothing, and Write or
 * ReadFrom past the end zero the gap first. Writes grow the capacity by at least half again, while
 * SetSize grows it to exactly the size asked.
 */
#include "exif/platform/memory_stream.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "exif/platform/checked_math.h"
#include "exif/platform/exceptions.h"

namespace lumivo {

int64_t TCustomMemoryStream::Read(void* buffer, int64_t count) {
    // A negative count reads nothing, as does a position at or past the end.
    int64_t n = std::min(std::max<int64_t>(count, 0), Remaining());
    if (n == 0) return 0;
    std::memcpy(buffer, FMemory + FPosition, static_cast<size_t>(n));
    FPosition += n;
    return n;
}

int64_t TCustomMemoryStream::Seek(int64_t offset, TSeekOrigin origin) {
    int64_t base = origin == TSeekOrigin::soBeginning ? 0
                   : origin == TSeekOrigin::soCurrent ? FPosition
                                                      : FSize;
    int64_t target;
    // Overflow of the sum, or a target before the start, raises; a target past the size is
    // allowed.
    if (!CheckedAdd(base, offset, target) || target < 0) RaiseBadPosition();
    FPosition = target;
    return FPosition;
}

int64_t TMemoryStream::Write(const void* buffer, int64_t count) {
    if (count <= 0) return 0;
    int64_t end;
    // If the end position would overflow, nothing is written and 0 is returned.
    if (!CheckedAdd(FPosition, count, end)) return 0;
    if (end > Size()) {
        int64_t oldSize = Size();
        // Growth is at least half again, so writing up to 110 with a capacity of 100 grows it to
        // 150 and later small writes need no copy.
        if (end > FCapacity) SetCapacity(std::max(end, FCapacity + FCapacity / 2));
        SetPointer(MutableMemory(), end);
        // A gap left by writing past the end reads as zeros, never as stale memory.
        if (FPosition > oldSize)
            std::memset(MutableMemory() + oldSize, 0, static_cast<size_t>(FPosition - oldSize));
    }
    std::memcpy(MutableMemory() + FPosition, buffer, static_cast<size_t>(count));
    FPosition = end;
    return count;
}

void TMemoryStream::SetSize(int64_t newSize) {
    if (newSize < 0) throw EStreamError("Ungültige Stream-Größe", {TFailureKind::BadPosition, {}, 0});
    int64_t oldSize = Size();
    if (newSize > FCapacity) SetCapacity(newSize);
    SetPointer(MutableMemory(), newSize);
    if (newSize > oldSize) std::memset(MutableMemory() + oldSize, 0, static_cast<size_t>(newSize - oldSize));
    if (FPosition > newSize) FPosition = newSize;
}

void TMemoryStream::ReadFrom(TStream& source, int64_t count) {
    if (count <= 0) return;
    int64_t end;
    if (!CheckedAdd(FPosition, count, end)) throw EReadError();
    int64_t oldSize = Size();
    if (end > FCapacity) {
        // Checked before growing, so that a size read from a file cannot ask for memory the source
        // does not hold.
        if (source.Size() - source.Position() < count) throw EReadError();
        SetCapacity(std::max(end, oldSize + oldSize / 2));
    }
    // The bytes land directly at the position, possibly past the old size; capacity already covers
    // end.
    if (source.Read(MutableMemory() + FPosition, count) != count) throw EReadError();
    if (end > oldSize) {
        SetPointer(MutableMemory(), end);
        // A gap left by reading past the end reads as zeros, never as stale memory.
        if (FPosition > oldSize)
            std::memset(MutableMemory() + oldSize, 0, static_cast<size_t>(FPosition - oldSize));
    }
    FPosition = end;
}

void TMemoryStream::SetCapacity(int64_t newCapacity) {
    // The capacity never drops below the content, so no byte of data is lost by shrinking.
    if (newCapacity < Size()) newCapacity = Size();
    if (newCapacity == FCapacity) return;
    // Requests above half the address range raise bad_alloc before any allocation is tried.
    if (static_cast<uint64_t>(newCapacity) > std::numeric_limits<size_t>::max() / 2) throw std::bad_alloc();
    std::unique_ptr<uint8_t[]> buffer;
    if (newCapacity > 0) {
        buffer = std::make_unique_for_overwrite<uint8_t[]>(static_cast<size_t>(newCapacity));
        if (Size() > 0) std::memcpy(buffer.get(), FBuffer.get(), static_cast<size_t>(Size()));
    }
    FBuffer = std::move(buffer);
    FCapacity = newCapacity;
    SetPointer(FBuffer.get(), Size());
}

void TMemoryStream::Clear() {
    SetSize(0);
    // Setting the size to 0 first lets SetCapacity(0) really free the buffer instead of being
    // raised back to the old size.
    SetCapacity(0);
    FPosition = 0;
}

}  // namespace lumivo
