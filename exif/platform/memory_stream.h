// Streams over a block of memory: the common reading part, and TMemoryStream over a growable
// buffer of its own.
#pragma once

#include <cstdint>
#include <memory>

#include "exif/platform/stream.h"

namespace lumivo {

class TCustomMemoryStream : public TStream {
public:
    int64_t Read(void* buffer, int64_t count) override;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    int64_t Size() override { return FSize; }

    const uint8_t* Memory() const { return FMemory; }
    // Bytes between the position and the end; 0 when the position lies outside the data.
    int64_t Remaining() const { return FPosition >= 0 && FPosition < FSize ? FSize - FPosition : 0; }

protected:
    void SetPointer(uint8_t* memory, int64_t size) {
        FMemory = memory;
        FSize = size;
    }
    uint8_t* MutableMemory() { return FMemory; }
    int64_t FPosition = 0;

private:
    uint8_t* FMemory = nullptr;
    int64_t FSize = 0;
};

class TMemoryStream : public TCustomMemoryStream {
public:
    int64_t Write(const void* buffer, int64_t count) override;
    void SetSize(int64_t newSize) override;
    virtual void SetCapacity(int64_t newCapacity);
    // Reads count bytes from the source's position into the stream at its position, straight into
    // the buffer, which grows without being filled first (and not at all for a source too short).
    // A short source raises EReadError with size and position unchanged (bytes it overwrote
    // inside the content stay overwritten).
    virtual void ReadFrom(TStream& source, int64_t count);
    int64_t Capacity() const { return FCapacity; }
    uint8_t* Memory() { return MutableMemory(); }
    using TCustomMemoryStream::Memory;
    // Releases the buffer; size and position become 0.
    void Clear();

private:
    std::unique_ptr<uint8_t[]> FBuffer;
    int64_t FCapacity = 0;
};

}  // namespace lumivo
