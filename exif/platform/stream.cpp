/*
 * Holds the base-class helpers of TStream: sizing by seeking, all-or-nothing reads and writes, and
 * CopyFrom. CopyFrom picks one of three paths by the streams' dynamic types. A memory source is
 * written straight from its buffer, two file streams go through CopyKeepingHoles, and anything
 * else is staged through a buffer of at most 1 MiB.
 */
#include "exif/platform/stream.h"

#include <algorithm>
#include <memory>

#include "exif/platform/exceptions.h"
#include "exif/platform/file_stream.h"
#include "exif/platform/memory_stream.h"
#include "exif/platform/sparse_copy.h"

namespace lumivo {

// Measures by seeking to the end and back, so the position is unchanged but three seeks are made.
int64_t TStream::Size() {
    int64_t position = Seek(0, TSeekOrigin::soCurrent);
    int64_t size = Seek(0, TSeekOrigin::soEnd);
    Seek(position, TSeekOrigin::soBeginning);
    return size;
}

void TStream::ReadBuffer(void* buffer, int64_t count) {
    // A count of 0 makes no call at all, so it never raises.
    if (count != 0 && Read(buffer, count) != count) throw EReadError();
}

void TStream::WriteBuffer(const void* buffer, int64_t count) {
    if (count != 0 && Write(buffer, count) != count) throw EWriteError();
}

int64_t TStream::CopyFrom(TStream& source, int64_t count) {
    if (count == 0) {
        source.SetPosition(0);
        count = source.Size();
    }
    if (count < 0) throw EReadError();
    // A memory source is written straight from its buffer, without a staging copy.
    if (auto* memory = dynamic_cast<TCustomMemoryStream*>(&source)) {
        // Checked before writing, so a short memory source leaves the target untouched.
        if (memory->Remaining() < count) throw EReadError();
        WriteBuffer(memory->Memory() + memory->Position(), count);
        memory->Seek(count, TSeekOrigin::soCurrent);
        return count;
    }
    // File to file, holes stay holes.
    auto* file = dynamic_cast<TFileStream*>(&source);
    auto* self = dynamic_cast<TFileStream*>(this);
    if (file != nullptr && self != nullptr) {
        bool touched = false;
        CopyKeepingHoles(*file, *self, count, touched);
        return count;
    }
    constexpr int64_t ChunkSize = 1 << 20;
    // The buffer is never larger than the copy: 300 bytes allocate 300 bytes, while 5 MiB reuse
    // one 1 MiB buffer five times.
    auto chunk = std::make_unique_for_overwrite<uint8_t[]>(static_cast<size_t>(std::min(count, ChunkSize)));
    for (int64_t left = count; left > 0;) {
        int64_t n = std::min(left, ChunkSize);
        source.ReadBuffer(chunk.get(), n);
        WriteBuffer(chunk.get(), n);
        left -= n;
    }
    return count;
}

}  // namespace lumivo
