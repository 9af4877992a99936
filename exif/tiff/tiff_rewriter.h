// Rebuilding a whole TIFF structure: every directory of the main chain and its sub-directories is
// laid out afresh, tags can be added, replaced or dropped through a callback, and the image data
// (strips, tiles, JPEG thumbnail) is carried over to its new place. A maker note keeps its old
// offset, since its inner offsets may be absolute.
//
// The source is hostile: every directory is rewritten at most once, loops end, nesting is bounded,
// and the work is bounded by the input's size. Image data that cannot be carried over soundly is
// left out together with the tags that point to it, never written as offsets to nowhere.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "exif/platform/stream_persist.h"
#include "exif/tiff/tiff_parser.h"

namespace lumivo {

class TTiffDirectoryRewriter;
// The state one rebuild shares between its rewriters; only RebuildTiffStream makes one.
struct TTiffRewriteContext;

class ITiffRewriteCallback {
public:
    virtual ~ITiffRewriteCallback() = default;
    // Called once per directory before its old tags are gathered; the only time AddTag,
    // AddSubDirectory and IgnoreDirectory may be called.
    virtual void AddTagsToWrite(TTiffDirectoryRewriter& rewriter) = 0;
    // Called for each old tag that would be copied; rewrite = false drops it.
    virtual void FilterOldTag(ITiffDirectory& source, TTiffTagID tagID, uint16_t dataType, bool& rewrite) = 0;
};

class TTiffDirectoryRewriter {
public:
    struct TImageItem {
        uint32_t ByteCount = 0;
        uint32_t OldOffset = 0;
        uint32_t NewOffset = 0;
    };
    using TImageInfo = std::vector<TImageItem>;

    class TTagToWrite {
    public:
        virtual ~TTagToWrite() = default;
        TTagToWrite(const TTagToWrite&) = delete;
        TTagToWrite& operator=(const TTagToWrite&) = delete;

        TTiffTagID ID() const { return FInfo.ID; }
        uint16_t DataType() const { return FInfo.DataType; }
        int32_t ElementCount() const { return FInfo.ElementCount; }
        int32_t DataSize() const { return FInfo.DataSize(); }
        uint32_t OldDataOffset() const { return FInfo.DataOffset; }
        uint32_t NewDataOffset() const { return FNewDataOffset; }
        void SetNewDataOffset(uint32_t value) { FNewDataOffset = value; }
        TTiffDirectoryRewriter& Parent() const { return *FParent; }
        // Writes the tag's DataSize bytes, in the given byte order, at the stream's position.
        virtual void WriteData(TStream& stream, TEndianness endianness) = 0;

    protected:
        TTagToWrite(TTiffDirectoryRewriter& parent, const TTiffTagInfo& info)
            : FInfo(info), FParent(&parent) {}

        uint32_t FNewDataOffset = 0;
        TTiffTagInfo FInfo;
        TTiffDirectoryRewriter* FParent;
    };

    enum class TInternalKind { ikPlainData, ikImageOffsets, ikImageByteCounts };

    // An entry of a found source directory; its data is read from the source only when written.
    class TInternalTiffTagToWrite : public TTagToWrite {
    public:
        TInternalTiffTagToWrite(TTiffDirectoryRewriter& parent, const TTiffTagInfo& info,
                                std::shared_ptr<ITiffParser> parser);
        TInternalKind Kind() const { return FKind; }
        // The entry's data as stored in the source, in host order (DataSize bytes).
        void ReadOldData(void* buffer);
        void WriteData(TStream& stream, TEndianness endianness) override;

    private:
        friend class TTiffDirectoryRewriter;
        // Offsets and byte counts are written as LONG whatever their old type, so that the entry
        // always matches its data.
        void LinkImageItems(TInternalKind kind, size_t first, size_t count);

        std::shared_ptr<ITiffParser> FParser;
        TInternalKind FKind = TInternalKind::ikPlainData;
        size_t FFirstItem = 0;
        size_t FItemCount = 0;
    };

    // A tag object: an Exif tag of a section, or one made from a stream-persistence object.
    class TExternalTiffTagToWrite : public TTagToWrite {
    public:
        TExternalTiffTagToWrite(TTiffDirectoryRewriter& parent, std::shared_ptr<ITiffTag> tag);
        ITiffTag& Source() const { return *FTag; }
        void WriteData(TStream& stream, TEndianness endianness) override;

    private:
        std::shared_ptr<ITiffTag> FTag;
    };

    // A pointer to sub-directories: one for an ordinary pointer tag, one per element for SubIFDs.
    class TTiffSubDirToWrite : public TTagToWrite {
    public:
        TTiffSubDirToWrite(TTiffDirectoryRewriter& parent, TTiffTagID id, TTiffDataType dataType,
                           std::vector<std::unique_ptr<TTiffDirectoryRewriter>> directories);
        // The first (usually only) sub-directory.
        TTiffDirectoryRewriter& Directory() const { return *FDirectories.front(); }
        const std::vector<std::unique_ptr<TTiffDirectoryRewriter>>& Directories() const {
            return FDirectories;
        }
        void WriteData(TStream& stream, TEndianness endianness) override;

    private:
        std::vector<std::unique_ptr<TTiffDirectoryRewriter>> FDirectories;
    };

    // Where a maker note that could not stay at its old offset went: the new offset minus the old
    // one, which readers apply to the note's inner offsets. Worked out once the layout is known.
    class TOffsetSchemaToWrite : public TTagToWrite {
    public:
        TOffsetSchemaToWrite(TTiffDirectoryRewriter& parent, const TTagToWrite& note, uint32_t oldOffset);
        void WriteData(TStream& stream, TEndianness endianness) override;

    private:
        const TTagToWrite* FNote;  // a tag of the same directory, so it lives as long as this one
        uint32_t FOldOffset;
    };

    // A found source directory is kept alive by the rewriter.
    TTiffDirectoryRewriter(TTiffRewriteContext& context, std::shared_ptr<IFoundTiffDirectory> source,
                           ITiffRewriteCallback* callback, int depth);
    // Any other source (an Exif section) must outlive the rebuild; it may be null for a directory
    // made of added tags only.
    TTiffDirectoryRewriter(TTiffRewriteContext& context, ITiffDirectory* source,
                           ITiffRewriteCallback* callback, int depth);
    TTiffDirectoryRewriter(const TTiffDirectoryRewriter&) = delete;
    TTiffDirectoryRewriter& operator=(const TTiffDirectoryRewriter&) = delete;
    ~TTiffDirectoryRewriter();

    // The additions raise EInvalidOperation outside AddTagsToWrite and ETagAlreadyExists for an
    // ID already added.
    void AddTag(std::shared_ptr<ITiffTag> tag);
    // A tag of the source's saved bytes (one zero element without a source).
    void AddTag(TTiffTagID id, IStreamPersist* source, TTiffDataType dataType);
    // The sub-directory is rewritten with the callback; it is dropped when its callback ignores it.
    void AddSubDirectory(TTiffTagID offsetID, std::shared_ptr<IFoundTiffDirectory> subDirectory,
                         ITiffRewriteCallback* callback);
    // subDirectory (may be null) must outlive the rebuild.
    void AddSubDirectory(TTiffTagID offsetID, ITiffDirectory* subDirectory, ITiffRewriteCallback* callback);
    void IgnoreDirectory();

    int Count() const { return static_cast<int>(FTagsToWrite.size()); }
    TTagToWrite& Tags(int index) const { return *FTagsToWrite.at(static_cast<size_t>(index)); }
    TTagToWrite& GetTag(int index) const { return Tags(index); }
    // Null when the tag is not in the list.
    TTagToWrite* FindTag(TTiffTagID id) const;
    ITiffDirectory* Source() const { return FSource; }
    bool RewriteSource() const { return FRewriteSource; }
    const TImageInfo& ImageInfo() const { return FImageInfo; }
    // True when image data of the source could not be carried over and its tags were left out.
    bool ImageDataDropped() const { return FImageDataDropped; }
    uint32_t NewIFDOffset() const { return FNewIFDOffset; }

private:
    friend struct TTiffRewriteContext;
    friend class TTiffRebuild;

    void Initialize(ITiffRewriteCallback* callback);
    void GatherFoundTags(ITiffRewriteCallback* callback);
    void GatherOtherTags(ITiffRewriteCallback* callback);
    bool ShouldCopyOldTag(TTiffTagID id, uint16_t dataType, int32_t elementCount,
                          ITiffRewriteCallback* callback);
    void Insert(std::unique_ptr<TTagToWrite> tag);
    void CheckAdding() const;
    // Refuses a sub-directory whose offset tag is taken or that would nest too deep.
    void CheckSubDirectory(TTiffTagID offsetID);
    void InsertSubDirectory(TTiffTagID offsetID, std::unique_ptr<TTiffDirectoryRewriter> sub);
    size_t IndexOfTagToWrite(TTiffTagID id, bool& found) const;
    void LinkImageData();
    bool TryLinkImageData(TInternalTiffTagToWrite& offsets, TInternalTiffTagToWrite& byteCounts);
    void RemoveTag(TTiffTagID id);

    TTiffRewriteContext& FContext;
    int FDepth;
    bool FDoneInitialization = false;
    bool FImageDataDropped = false;
    TImageInfo FImageInfo;
    uint32_t FNewIFDOffset = 0;
    bool FRewriteSource = true;
    ITiffDirectory* FSource;
    std::shared_ptr<IFoundTiffDirectory> FFoundSource;
    std::shared_ptr<const TTiffTagInfoDynArray> FSourceInfo;
    std::shared_ptr<ITiffParser> FSourceParser;
    // Sorted by ascending ID, IDs unique.
    std::vector<std::unique_ptr<TTagToWrite>> FTagsToWrite;
};

// Replaces a metadata block kept in one tag of the main directory (XMP in 700, IPTC in 33723)
// with the owner's saved bytes, or removes it when the owner is empty.
class TSimpleTiffRewriteCallbackImpl : public ITiffRewriteCallback {
public:
    // owns tells whether an old block in the tag is one the owner would have read (and so may
    // replace); without it every old block in the main directory's tag is replaced.
    TSimpleTiffRewriteCallbackImpl(IStreamPersistEx& owner, TTiffTagID metadataTagID,
                                   std::function<bool(ITiffTag&)> owns = {})
        : FMetadataTagID(metadataTagID), FOwner(&owner), FOwns(std::move(owns)) {}
    IStreamPersistEx& Owner() const { return *FOwner; }
    void AddTagsToWrite(TTiffDirectoryRewriter& rewriter) override;
    void FilterOldTag(ITiffDirectory& source, TTiffTagID tagID, uint16_t dataType, bool& rewrite) override;

private:
    TTiffTagID FMetadataTagID;
    IStreamPersistEx* FOwner;
    std::function<bool(ITiffTag&)> FOwns;
};

struct TTiffRebuildResult {
    int DirectoriesWritten = 0;
    // Some directory's image data could not be carried over (see ImageDataDropped).
    bool ImageDataDropped = false;
};

// A TIFF-based camera raw: a DNG, a Canon CR2, or a file whose main chain or sub-images hold sensor
// data (colour-filter-array or linear raw pixels, or a maker's own raw compression). Their makers
// lay out private data that does not survive the directories being moved, so such files are not
// rewritten; an ordinary TIFF file that merely carries a camera's maker note is no raw. The position
// is restored; a damaged structure counts as none (the rewriter refuses it with its own message).
// RW2 and ORF files, TIFF structures with magic numbers of their own, are raws by their header.
bool IsCameraRawTiff(TStream& stream);
// Whether the stream (at its position) holds a TIFF structure that a save may rewrite: false for
// anything that is no TIFF structure, ECameraRawTarget (RW2 and ORF included) ("The picture ...") for a camera raw.
bool IsRewritableTiff(TStream& stream);

// Writes the rebuilt TIFF structure of the input (at its position) at the output's position and
// leaves the output after it. EInvalidTiffData when the input is no TIFF structure, reuses its
// bytes beyond any sound file, or the result would not fit 32-bit offsets.
TTiffRebuildResult RebuildTiffStream(TStream& input, TStream& output, ITiffRewriteCallback* callback);

// RebuildTiffStream for saving into a picture file: a rebuild that would leave out any image data
// raises EInvalidTiffData instead, since the file would be written without (part of) its picture.
void RebuildTiffPicture(TStream& input, TStream& output, ITiffRewriteCallback* callback);

}  // namespace lumivo
