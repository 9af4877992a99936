// Objects that load themselves from a stream and save themselves into one.
#pragma once

#include <cstdint>
#include <span>

#include "exif/platform/exceptions.h"
#include "exif/platform/stream.h"

namespace lumivo {

class IStreamPersist {
public:
    virtual ~IStreamPersist() = default;
    virtual void LoadFromStream(TStream& stream) = 0;
    virtual void SaveToStream(TStream& stream) = 0;
};

class IStreamPersistEx : public virtual IStreamPersist {
public:
    virtual bool Empty() = 0;
};

// Bytes made elsewhere, handed to a writer that asks its sources to save themselves. Nothing
// changes them, so writers on several threads may share one. The bytes must outlive it.
class TBytesPersist : public IStreamPersistEx {
public:
    explicit TBytesPersist(std::span<const uint8_t> bytes) : FBytes(bytes) {}
    bool Empty() override { return FBytes.empty(); }
    void LoadFromStream(TStream&) override { throw EInvalidOperation("read-only bytes"); }
    void SaveToStream(TStream& stream) override {
        stream.WriteBuffer(FBytes.data(), static_cast<int64_t>(FBytes.size()));
    }

private:
    std::span<const uint8_t> FBytes;
};

}  // namespace lumivo
