// Reading TIFF structures: the header, the chain of image file directories, their entries and the
// data of single tags. Damage does not raise: a directory keeps what it could read and reports
// load errors. Only a malformed header raises EInvalidTiffData.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_set>
#include <vector>

#include "exif/base/metadata_block.h"
#include "exif/base/stream_helper.h"
#include "exif/platform/enumerator.h"
#include "exif/tiff/tiff_types.h"

namespace lumivo {

// One 12-byte directory entry as found. Offsets are relative to the parser's base position.
struct TTiffTagInfo {
    uint32_t HeaderOffset = 0;
    uint32_t DataOffset = 0;
    TTiffTagID ID = 0;
    uint16_t DataType = 0;
    // -1 when the data offset failed its checks.
    int32_t ElementCount = 0;

    bool IsWellFormed() const { return lumivo::IsWellFormed(DataType, ElementCount); }
    int32_t DataSize() const { return TiffDataSize(DataType, ElementCount); }
};

using TTiffTagInfoDynArray = std::vector<TTiffTagInfo>;

class ITiffDirectory;

// The header magic numbers a reader takes. Panasonic's RW2 and Olympus' ORF raws keep the TIFF
// layout behind numbers of their own; they are read where a whole file is loaded, never where a
// structure is an Exif block or is about to be rewritten.
enum class TTiffHeaderKinds : uint8_t { TiffOnly, TiffOrCameraRaw };

class ITiffTag : public virtual IMetadataBlock {
public:
    virtual uint16_t DataType() = 0;
    // The directory that holds the tag, or null. A found tag keeps its directory alive; an Exif tag
    // answers its section until it leaves it or the section goes, and null after that.
    virtual ITiffDirectory* Parent() = 0;
    virtual int32_t ElementCount() = 0;
    virtual TTiffTagID ID() = 0;
    virtual uint32_t OriginalDataOffset() = 0;
};

class ITiffDirectoryEnumerator : public virtual IInterface {
public:
    virtual std::shared_ptr<ITiffTag> Current() = 0;
    virtual bool MoveNext() = 0;
};

class ITiffDirectory : public virtual IInterface {
public:
    virtual std::shared_ptr<ITiffDirectoryEnumerator> GetEnumerator() = 0;
    // The position in the main chain, the ID of the pointing tag for a sub-directory, or -1.
    virtual int32_t DirIndex() = 0;
    // The directory that holds the pointer to this one, or null; see the implementations for how
    // long it stays valid.
    virtual ITiffDirectory* ParentDirectory() = 0;
    virtual int32_t Count() = 0;
    virtual bool LookupTag(TTiffTagID id, std::shared_ptr<ITiffTag>& tag) = 0;
    virtual bool TagExists(TTiffTagID id, TTiffDataTypes validDataTypes, int32_t minElementCount = 1,
                           int32_t maxElementCount = 2147483647) = 0;
};

class ITiffParser;

class IFoundTiffDirectory : public virtual ITiffDirectory {
public:
    virtual TMetadataLoadErrors LoadErrors() = 0;
    virtual std::shared_ptr<ITiffParser> Parser() = 0;
    virtual std::shared_ptr<const TTiffTagInfoDynArray> TagInfo() = 0;
    virtual bool IsLastInChain() = 0;
    virtual bool HoldsExifThumbnail() = 0;
    // Lets dest load the JPEG thumbnail that tag 513 points to; false when there is none or it
    // fails to load.
    virtual bool LoadThumbnailInto(IStreamPersist& dest) = 0;
};

// Walks the main chain of directories. A chain that leads back to a directory already visited
// ends there; the visited offsets are hashed so that a long chain costs linear time.
class TTiffParserEnumerator {
public:
    TTiffParserEnumerator(std::shared_ptr<ITiffParser> source, int64_t maxPossibleOffset, int32_t nextOffset);
    bool MoveNext();
    std::shared_ptr<IFoundTiffDirectory> Current() const { return FCurrent; }

private:
    std::shared_ptr<IFoundTiffDirectory> FCurrent;
    int64_t FMaxPossibleOffset;
    int32_t FNextIndex = 0;
    int32_t FNextOffset;
    std::shared_ptr<ITiffParser> FSource;
    std::unordered_set<int32_t> FVisited;
};

// A parser reads its stream lazily, as directories and tags are asked for. Blocks that must outlive
// the stream are copied out with TFoundTiffTag::Detach.
class ITiffParser : public virtual IInterface {
public:
    virtual int64_t BasePosition() = 0;
    virtual TEndianness Endianness() = 0;
    virtual TTiffParserEnumerator GetEnumerator() = 0;
    virtual TStream& Stream() = 0;
    // Reads the entry's DataSize bytes into buffer, in host byte order; EReadError on a short read.
    virtual void ReadTagData(const TTiffTagInfo& info, void* buffer) = 0;
    // The sub-directory's parent is the tag's directory when the tag is a found one, and none for
    // any other tag (an Exif section is not shared with the directories read from it).
    virtual bool OpenSubDirectory(ITiffTag& tag, std::shared_ptr<IFoundTiffDirectory>& directory) = 0;
    virtual bool OpenSubDirectory(const std::shared_ptr<ITiffDirectory>& parent, const TTiffTagInfo& info,
                                  std::shared_ptr<IFoundTiffDirectory>& directory) = 0;
};

// Reads the entry's value into memory that resize(n) makes n bytes long (keeping what it held) and
// answers. A large value goes piece by piece, so that a count the file backs with no bytes (a sparse
// file, a stream that holds only so much) fails once the bytes run out instead of first taking the
// memory the count claims; the memory grows by doubling and ends at the value's size.
void ReadTagDataInPieces(ITiffParser& parser, const TTiffTagInfo& info,
                         const std::function<uint8_t*(size_t size)>& resize);

class TTiffParser : public ITiffParser, public std::enable_shared_from_this<TTiffParser> {
public:
    // Reads the header at the stream's position; raises EInvalidTiffData when it is not one of the
    // kinds accepted. The stream is borrowed: it must outlive the parser and every directory and
    // tag made from it.
    explicit TTiffParser(TStream& stream, TTiffHeaderKinds accepted = TTiffHeaderKinds::TiffOnly);
    explicit TTiffParser(std::unique_ptr<TStream> stream);
    // Reads no header: the base position and byte order are given.
    TTiffParser(TStream& stream, int64_t basePosition, TEndianness endianness);

    int64_t BasePosition() override { return FBasePosition; }
    TEndianness Endianness() override { return FEndianness; }
    TTiffParserEnumerator GetEnumerator() override;
    TStream& Stream() override { return *FStream; }
    void ReadTagData(const TTiffTagInfo& info, void* buffer) override;
    bool OpenSubDirectory(ITiffTag& tag, std::shared_ptr<IFoundTiffDirectory>& directory) override;
    bool OpenSubDirectory(const std::shared_ptr<ITiffDirectory>& parent, const TTiffTagInfo& info,
                          std::shared_ptr<IFoundTiffDirectory>& directory) override;

private:
    void ReadHeader(TTiffHeaderKinds accepted);
    void ComputeMaxOffset();

    int64_t FBasePosition = 0;
    int64_t FMaxOffsetValue = 0;
    TEndianness FEndianness = SmallEndian;
    int32_t FFirstDirOffset = 0;
    TStream* FStream;
    // The same stream when it is one in memory, whose bytes are copied from directly.
    TCustomMemoryStream* FMemoryStream;
    std::unique_ptr<TStream> FOwnedStream;
};

class TFoundTiffDirectory : public IFoundTiffDirectory,
                            public std::enable_shared_from_this<TFoundTiffDirectory> {
public:
    // Reads the directory at base position + offset; data offsets are shifted by internalOffset.
    // The directory keeps its parent alive.
    TFoundTiffDirectory(std::shared_ptr<ITiffParser> parser, std::shared_ptr<ITiffDirectory> parent,
                        int32_t index, int64_t offset, int64_t internalOffset);
    // Reads with internal offset 0 and accepts the directory when it has no load errors or kept at
    // least three entries.
    static bool TryCreate(const std::shared_ptr<ITiffParser>& parser,
                          const std::shared_ptr<ITiffDirectory>& parent, int32_t index, int64_t offset,
                          std::shared_ptr<IFoundTiffDirectory>& instance);

    std::shared_ptr<ITiffDirectoryEnumerator> GetEnumerator() override;
    int32_t DirIndex() override { return FIndex; }
    // Lives as long as this directory, which shares it.
    ITiffDirectory* ParentDirectory() override { return FParent.get(); }
    int32_t Count() override { return static_cast<int32_t>(FTags->size()); }
    bool LookupTag(TTiffTagID id, std::shared_ptr<ITiffTag>& tag) override;
    bool TagExists(TTiffTagID id, TTiffDataTypes validDataTypes, int32_t minElementCount = 1,
                   int32_t maxElementCount = 2147483647) override;

    TMetadataLoadErrors LoadErrors() override { return FLoadErrors; }
    std::shared_ptr<ITiffParser> Parser() override { return FParser; }
    std::shared_ptr<const TTiffTagInfoDynArray> TagInfo() override { return FTags; }
    bool IsLastInChain() override { return !FMoreToFollow; }
    bool HoldsExifThumbnail() override;
    bool LoadThumbnailInto(IStreamPersist& dest) override;

    void SetMoreToFollow(bool value) { FMoreToFollow = value; }

private:
    // The index of the entry with the ID, or -1; the search stops at the first ID not below it.
    int FindEntry(TTiffTagID id) const;

    int32_t FIndex;
    TMetadataLoadErrors FLoadErrors;
    std::shared_ptr<ITiffDirectory> FParent;
    std::shared_ptr<ITiffParser> FParser;
    std::shared_ptr<const TTiffTagInfoDynArray> FTags;
    bool FMoreToFollow = false;
};

class TFoundTiffTag : public TMetadataBlock, public ITiffTag {
public:
    // The tag of entry index of a found directory, its data read and then made read-only.
    TFoundTiffTag(std::shared_ptr<TFoundTiffDirectory> parent, int index);
    // A free-standing tag: the source's bytes as data (count = bytes / element size), or one zero
    // element without a source.
    TFoundTiffTag(TTiffTagID id, TTiffDataType dataType, IStreamPersist* source);
    // A free-standing tag with the entry's ID, type, count and data offset and a copy of data.
    TFoundTiffTag(const TTiffTagInfo& info, TCustomMemoryStream& data);

    // A copy of any tag that owns its bytes and refers to no directory, parser or stream, for
    // blocks kept after the stream they were read from may be gone.
    static std::shared_ptr<TFoundTiffTag> Detach(ITiffTag& tag);
    // The same with the bytes as the file stores them, for a block of bytes that a writer declared
    // as numbers (IPTC data as LONG): a found tag's data is in the machine's order. A tag of no
    // found directory is copied as it is.
    static std::shared_ptr<TFoundTiffTag> DetachAsStored(ITiffTag& tag);

    uint16_t DataType() override { return FInfo.DataType; }
    ITiffDirectory* Parent() override { return FParent.get(); }
    const std::shared_ptr<TFoundTiffDirectory>& ParentHandle() const { return FParent; }
    int32_t ElementCount() override { return FInfo.ElementCount; }
    TTiffTagID ID() override { return FInfo.ID; }
    uint32_t OriginalDataOffset() override { return FInfo.DataOffset; }

protected:
    bool HasIPTCBlockID() override;
    bool HasXMPBlockID() override;

private:
    std::shared_ptr<TFoundTiffDirectory> FParent;
    TTiffTagInfo FInfo;
};

// True when the next 4 bytes are a TIFF byte-order mark and the number 42; the byte order is
// taken from how 42 is stored. With TiffOrCameraRaw, the four signatures of RW2 ("IIU\0") and ORF
// ("IIRO", "IIRS", "MMOR") pass too. The position moves on only on success with advanceOnSuccess.
bool DetectTiffHeader(TStream& stream, TEndianness& endianness, bool advanceOnSuccess,
                      TTiffHeaderKinds accepted = TTiffHeaderKinds::TiffOnly);
std::shared_ptr<ITiffParser> OpenTiffParser(TStream& stream,
                                            TTiffHeaderKinds accepted = TTiffHeaderKinds::TiffOnly);
std::shared_ptr<ITiffParser> OpenTiffParser(std::unique_ptr<TStream> stream);
// One directory of a structure whose header is elsewhere, such as inside a maker note.
std::shared_ptr<IFoundTiffDirectory> ReadTiffDirectoryAt(TStream& stream, TEndianness endianness,
                                                         int64_t basePosition, int64_t offset,
                                                         int64_t internalOffset);

// Whether a tag may hold the offset of a sub-directory: a single IFD, a single LONG that is not
// one of the image-structure tags, or a single SLONG in one of the Exif, GPS and interoperability
// pointers (some cameras write those signed; a negative value is no offset).
bool MayPointToSubDirectory(TTiffTagID id, uint16_t dataType, int32_t elementCount);
// The elements of a SHORT, LONG or IFD tag widened to 32 bits; empty for other types.
std::vector<uint32_t> ReadTagAsLongWords(ITiffTag& tag);

}  // namespace lumivo
