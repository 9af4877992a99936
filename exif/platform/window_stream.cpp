/*
 * Presents a byte range of a borrowed base stream as a read-only stream. The window keeps its own
 * position, and each Read seeks the base to offset plus position first, so other use of the base
 * between reads does not disturb it.
 */
#include "exif/platform/window_stream.h"

#include <algorithm>

#include "exif/platform/checked_math.h"
#include "exif/platform/exceptions.h"

namespace lumivo {

TWindowStream::TWindowStream(TStream& base, int64_t offset, int64_t size)
    : FBase(base), FOffset(offset), FSize(size) {
    int64_t end;
    // Example: offset 100 and size 50 on a 120-byte base end at 150, past the base's end, so this
    // raises; an overflowing sum raises too.
    if (offset < 0 || size < 0 || !CheckedAdd(offset, size, end) || end > base.Size()) throw EReadError();
}

int64_t TWindowStream::Read(void* buffer, int64_t count) {
    // This also covers a position past the window's end, which Seek allows.
    if (count <= 0 || FPosition >= FSize) return 0;
    const int64_t n = std::min(count, FSize - FPosition);
    FBase.SetPosition(FOffset + FPosition);
    const int64_t read = FBase.Read(buffer, n);
    if (read > 0) FPosition += read;
    // A negative answer from the base is reported as 0 and leaves the position alone.
    return std::max<int64_t>(read, 0);
}

int64_t TWindowStream::Write(const void*, int64_t) {
    return 0;
}

int64_t TWindowStream::Seek(int64_t offset, TSeekOrigin origin) {
    const int64_t base = origin == TSeekOrigin::soBeginning ? 0
                         : origin == TSeekOrigin::soCurrent ? FPosition
                                                            : FSize;
    int64_t target;
    if (!CheckedAdd(base, offset, target) || target < 0) RaiseBadPosition();
    FPosition = target;
    return FPosition;
}

void TWindowStream::SetSize(int64_t) {
    throw EWriteError();
}

}  // namespace lumivo
