// Photoshop image resource blocks ("8BIM" blocks) and their enumerator. IPTC data always travels
// in them (1028); PSD files also carry Exif (1058) and XMP (1060) this way.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "exif/base/metadata_block.h"
#include "exif/platform/enumerator.h"

namespace lumivo {

inline constexpr uint16_t AdobeIPTCBlockID = 1028;
inline constexpr uint16_t AdobeExifBlockID = 1058;
inline constexpr uint16_t AdobeXMPBlockID = 1060;

class IAdobeResBlock : public virtual IMetadataBlock {
public:
    // Always exactly 4 bytes.
    virtual std::string Signature() = 0;
    virtual void SetSignature(const std::string& value) = 0;
    virtual uint16_t TypeID() = 0;
    virtual void SetTypeID(uint16_t value) = 0;
    // The name's bytes, in the ANSI code page.
    virtual std::string Name() = 0;
    virtual void SetName(const std::string& value) = 0;
    // The number of bytes SaveToStream writes.
    virtual int64_t TotalSize() = 0;
    virtual bool LoadedCleanly() = 0;
    virtual void LoadFromStream(TStream& stream) = 0;
    virtual void SaveToStream(TStream& stream) = 0;
};

class TAdobeBlock : public TMetadataBlock, public IAdobeResBlock, public IStreamPersist {
public:
    TAdobeBlock();
    explicit TAdobeBlock(TStream& stream);
    TAdobeBlock(const std::string& signature, uint16_t typeID, const std::string& name,
                IStreamPersist* dataSource);

    std::string Signature() override { return FSignature; }
    void SetSignature(const std::string& value) override;
    uint16_t TypeID() override { return FTypeID; }
    void SetTypeID(uint16_t value) override { FTypeID = value; }
    std::string Name() override { return FName; }
    void SetName(const std::string& value) override { FName = value; }
    int64_t TotalSize() override;
    bool LoadedCleanly() override { return FLoadedCleanly; }
    // Never raises for short input: LoadedCleanly tells whether the whole block was there.
    void LoadFromStream(TStream& stream) override;
    void SaveToStream(TStream& stream) override;

    void Clear();

protected:
    bool HasExifBlockID() override { return FTypeID == AdobeExifBlockID; }
    bool HasIPTCBlockID() override { return FTypeID == AdobeIPTCBlockID; }
    bool HasXMPBlockID() override { return FTypeID == AdobeXMPBlockID; }

private:
    bool FLoadedCleanly = true;
    std::string FSignature;
    uint16_t FTypeID = 0;
    std::string FName;
};

// A block with signature "8BIM", no name, the ID and the source's bytes as data.
std::shared_ptr<IAdobeResBlock> MakeAdobeBlock(uint16_t typeID, IStreamPersist* dataSource);

class IAdobeResBlockEnumerator : public virtual IInterface {
public:
    virtual std::shared_ptr<IAdobeResBlock> Current() = 0;
    virtual bool MoveNext() = 0;
};

// Reports the blocks from the stream's position to its end. An incompletely read block is
// reported once and ends the walk.
class TAdobeResBlockEnumerator : public virtual IAdobeResBlockEnumerator {
public:
    // Walks a borrowed stream (or nothing, when null). keepAlive holds the stream's owner, if any.
    TAdobeResBlockEnumerator(TStream* stream, std::shared_ptr<const void> keepAlive = nullptr);
    // Walks a stream it owns; the stream is freed when the walk ends.
    explicit TAdobeResBlockEnumerator(std::unique_ptr<TStream> stream);

    std::shared_ptr<IAdobeResBlock> Current() override { return FCurrent; }
    bool MoveNext() override;

protected:
    TStream* FStream = nullptr;
    int64_t FNextPos = 0;
    int64_t FPosTooFar = 0;

private:
    std::shared_ptr<IAdobeResBlock> FCurrent;
    std::unique_ptr<TStream> FOwnedStream;
    std::shared_ptr<const void> FKeepAlive;
};

}  // namespace lumivo
