// A raw block of metadata bytes and the three questions every loader asks of one: is it Exif,
// IPTC or XMP? JPEG segments, Photoshop resource blocks and found TIFF tags are all such blocks.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "exif/platform/interface.h"
#include "exif/platform/memory_stream.h"
#include "exif/platform/stream_persist.h"

namespace lumivo {

enum TMetadataLoadError : uint8_t { leBadOffset = 0, leBadTagCount = 1, leBadTagHeader = 2 };

// A set of load errors, bit n for value n.
class TMetadataLoadErrors {
public:
    TMetadataLoadErrors() = default;
    TMetadataLoadErrors(std::initializer_list<TMetadataLoadError> errors) {
        for (auto e : errors) Include(e);
    }
    void Include(TMetadataLoadError e) { FBits = static_cast<uint8_t>(FBits | (1u << e)); }
    void Exclude(TMetadataLoadError e) { FBits = static_cast<uint8_t>(FBits & ~(1u << e)); }
    bool Contains(TMetadataLoadError e) const { return (FBits >> e) & 1u; }
    bool IsEmpty() const { return FBits == 0; }
    uint8_t Bits() const { return FBits; }
    bool operator==(const TMetadataLoadErrors&) const = default;

private:
    uint8_t FBits = 0;
};

// A growable memory stream that can be frozen: while DisableChanges is set, anything that would
// change its content or size raises EStreamError "Stream is read-only".
class TDataStream : public TMemoryStream {
public:
    ~TDataStream() override { DisableChanges = false; }
    int64_t Write(const void* buffer, int64_t count) override;
    void SetSize(int64_t newSize) override;
    void SetCapacity(int64_t newCapacity) override;
    void ReadFrom(TStream& source, int64_t count) override;

    bool DisableChanges = false;

private:
    void CheckChangesAllowed() const;
};

// A read-only stream over memory someone else owns and frees.
class TUserMemoryStream : public TCustomMemoryStream {
public:
    TUserMemoryStream(const void* memory, int64_t size) { ChangeMemory(memory, size); }
    void ChangeMemory(const void* memory, int64_t size);
    int64_t Write(const void* buffer, int64_t count) override;
    void SetSize(int64_t newSize) override;
};

class IMetadataBlock : public virtual IInterface {
public:
    virtual TCustomMemoryStream& Data() = 0;
    virtual bool IsExifBlock(bool checkID = true) = 0;
    virtual bool IsIPTCBlock(bool checkID = true) = 0;
    virtual bool IsXMPBlock(bool checkID = true) = 0;
};

class TMetadataBlock : public virtual IMetadataBlock, public std::enable_shared_from_this<TMetadataBlock> {
public:
    // Saves the source, when given, into Data; the position is left at the end.
    explicit TMetadataBlock(IStreamPersist* dataSource = nullptr);
    // Copies exactly bytesToRead bytes from the stream's position into Data; a shorter stream
    // raises EReadError.
    TMetadataBlock(TStream& source, int64_t bytesToRead);

    TDataStream& Data() override { return FData; }
    bool IsExifBlock(bool checkID = true) override;
    bool IsIPTCBlock(bool checkID = true) override;
    bool IsXMPBlock(bool checkID = true) override;

protected:
    // Whether the block's own identifier (marker, resource ID, tag ID) is that of the kind.
    virtual bool HasExifBlockID() { return false; }
    virtual bool HasIPTCBlockID() { return false; }
    virtual bool HasXMPBlockID() { return false; }

private:
    TDataStream FData;
};

// A block holding its own copy of the bytes, for loaders that parse it after the source is gone.
std::shared_ptr<TMetadataBlock> CopyToMetadataBlock(std::span<const uint8_t> bytes);

}  // namespace lumivo
