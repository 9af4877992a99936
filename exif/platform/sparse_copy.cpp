/*
 * Copies count bytes between two file streams, from their current positions, so that holes in the
 * source stay holes in the target. FindData walks the source's data ranges; each gap before a
 * range is cleared in the target with ClearRange, and each range is copied in chunks of 1 MiB. If
 * either side is a pipe, the bytes are copied plainly. touched is set before each change to the
 * target, so it is already true when a later step raises. Both positions end at the end of the
 * range.
 */
#include "exif/platform/sparse_copy.h"

#include <algorithm>
#include <memory>

#include "exif/platform/checked_math.h"
#include "exif/platform/exceptions.h"
#include "exif/platform/file_stream.h"

namespace lumivo {

namespace {

constexpr int64_t ChunkSize = 1 << 20;

// Plain bytes from one position to the other.
void CopyData(TFileStream& source, TFileStream& target, int64_t count, bool& touched) {
    // The buffer is no larger than the whole copy needs.
    auto chunk = std::make_unique_for_overwrite<uint8_t[]>(static_cast<size_t>(std::min(count, ChunkSize)));
    for (int64_t left = count; left > 0;) {
        int64_t n = std::min(left, ChunkSize);
        source.ReadBuffer(chunk.get(), n);
        touched = true;
        target.WriteBuffer(chunk.get(), n);
        left -= n;
    }
}

}  // namespace

void CopyKeepingHoles(TFileStream& source, TFileStream& target, int64_t count, bool& touched) {
    if (count < 0) throw EReadError();
    if (count == 0) return;
    // Pipes know no holes.
    if (!source.Positioned() || !target.Positioned()) {
        CopyData(source, target, count, touched);
        return;
    }
    const int64_t from = source.Position(), to = target.Position();
    int64_t sourceEnd, targetEnd;
    // Overflow of either end position raises, as does a range that reaches past the source's end.
    if (!CheckedAdd(from, count, sourceEnd) || !CheckedAdd(to, count, targetEnd)) throw EReadError();
    if (sourceEnd > source.Size()) throw EReadError();
    for (int64_t at = from; at < sourceEnd;) {
        // When FindData finds no more data, start and end stay at sourceEnd, so the rest becomes
        // one gap to clear. From 0 with count 100 and data in [40,60), the loop clears [0,40),
        // copies [40,60), then clears [60,100).
        int64_t dataStart = sourceEnd, dataEnd = sourceEnd;
        if (source.FindData(at, dataStart, dataEnd)) {
            // A range that began before at (at inside data) is cut to start at at; both ends stay
            // inside the requested range.
            dataStart = std::clamp(dataStart, at, sourceEnd);
            dataEnd = std::clamp(dataEnd, dataStart, sourceEnd);
        }
        if (dataStart > at) {
            touched = true;
            target.ClearRange(to + (at - from), dataStart - at);
        }
        if (dataEnd > dataStart) {
            source.SetPosition(dataStart);
            target.SetPosition(to + (dataStart - from));
            CopyData(source, target, dataEnd - dataStart, touched);
        }
        // at always moves forward, to the end of the data just copied or of the gap just cleared.
        at = std::max(dataEnd, dataStart);
    }
    // A hole at the end is made by the size alone.
    if (target.Size() < targetEnd) {
        touched = true;
        target.SetSize(targetEnd);
    }
    // The loop leaves the positions after the last copied data; they are moved to the end of the
    // range.
    source.SetPosition(sourceEnd);
    target.SetPosition(targetEnd);
}

}  // namespace lumivo
