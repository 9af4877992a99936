// A read-only view of part of another stream, so that a reader of one structure can walk a
// structure embedded in a larger file (a raw's preview JPEG) without copying it out.
#pragma once

#include <cstdint>

#include "exif/platform/stream.h"

namespace lumivo {

// Positions count from the window's start; reads end at its end. The base stream is borrowed
// and its position is moved by every read.
class TWindowStream : public TStream {
public:
    // Raises EReadError when offset and size do not lie inside the base stream.
    TWindowStream(TStream& base, int64_t offset, int64_t size);

    int64_t Read(void* buffer, int64_t count) override;
    // Takes nothing: WriteBuffer raises EWriteError.
    int64_t Write(const void* buffer, int64_t count) override;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    int64_t Size() override { return FSize; }
    // Raises EWriteError.
    void SetSize(int64_t newSize) override;

private:
    TStream& FBase;
    int64_t FOffset;
    int64_t FSize;
    int64_t FPosition = 0;
};

}  // namespace lumivo
