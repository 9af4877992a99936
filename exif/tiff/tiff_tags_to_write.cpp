// The entries a rewritten directory holds, each writing its own value: entries copied from the
// source, tag objects added by a callback, sub-directory pointers and a moved maker note's offset
// schema.
#include <cstring>
#include <limits>

#include "exif/base/exif_exceptions.h"
#include "exif/tiff/tag_ids.h"
#include "exif/tiff/tiff_rewrite_context.h"
#include "exif/tiff/tiff_rewriter.h"

namespace lumivo {

// Keeps the parser the entry was read with, so that its value can be fetched again from the source
// stream when it is written.
TTiffDirectoryRewriter::TInternalTiffTagToWrite::TInternalTiffTagToWrite(TTiffDirectoryRewriter& parent,
                                                                         const TTiffTagInfo& info,
                                                                         std::shared_ptr<ITiffParser> parser)
    : TTagToWrite(parent, info), FParser(std::move(parser)) {}

// Makes the entry write FItemCount values taken from the parent's FImageInfo, starting at index
// first: either new offsets or byte counts, depending on kind. The type becomes Long whatever the
// source entry declared, since the values are rebuilt rather than copied.
void TTiffDirectoryRewriter::TInternalTiffTagToWrite::LinkImageItems(TInternalKind kind, size_t first,
                                                                     size_t count) {
    FKind = kind;
    FFirstItem = first;
    FItemCount = count;
    FInfo.DataType = tdLong;
}

void TTiffDirectoryRewriter::TInternalTiffTagToWrite::ReadOldData(void* buffer) {
    FParser->ReadTagData(FInfo, buffer);
}

void TTiffDirectoryRewriter::TInternalTiffTagToWrite::WriteData(TStream& stream, TEndianness endianness) {
    if (FKind != TInternalKind::ikPlainData) {
        // Four bytes per item, so 3 items fill 12 bytes.
        std::vector<uint8_t> bytes(FItemCount * 4);
        const auto& items = FParent->FImageInfo;
        for (size_t i = 0; i < FItemCount; ++i) {
            const TImageItem& item = items[FFirstItem + i];
            // NewOffset is read only now, so the items' new positions must already be set when
            // this entry's data is written.
            uint32_t value = FKind == TInternalKind::ikImageOffsets ? item.NewOffset : item.ByteCount;
            std::memcpy(bytes.data() + 4 * i, &value, 4);
        }
        WriteTagElements(tdLong, static_cast<int32_t>(FItemCount), bytes.data(), endianness, stream);
        return;
    }
    int32_t size = DataSize();
    // A size of zero or less writes nothing.
    if (size <= 0) return;
    // With the same byte order, the source bytes are copied straight from the parser's stream at
    // its base plus the entry's offset.
    if (endianness == FParser->Endianness()) {
        // Same byte order: the stored bytes are already what is to be written.
        FParent->FContext.CopyBlock(FParser->Stream(), FParser->BasePosition() + FInfo.DataOffset, stream,
                                    size);
        return;
    }
    // The buffer is rounded up to whole 4-byte words and zero-filled, so a size of 6 gives 8
    // bytes.
    std::vector<uint8_t> buffer((static_cast<size_t>(size) + 3) / 4 * 4, 0);
    FParser->ReadTagData(FInfo, buffer.data());
    WriteTagElements(FInfo.DataType, FInfo.ElementCount, buffer.data(), endianness, stream);
}

// Takes the ID, type and original data offset from the tag object, which also supplies the data at
// write time.
TTiffDirectoryRewriter::TExternalTiffTagToWrite::TExternalTiffTagToWrite(TTiffDirectoryRewriter& parent,
                                                                         std::shared_ptr<ITiffTag> tag)
    : TTagToWrite(parent, TTiffTagInfo{}), FTag(std::move(tag)) {
    FInfo.ID = FTag->ID();
    FInfo.DataType = FTag->DataType();
    FInfo.DataOffset = FTag->OriginalDataOffset();
    int32_t count = FTag->ElementCount();
    // An undefined type or an oversized count is refused before the data size is used.
    if (!IsWellFormed(FInfo.DataType, count)) throw EInvalidTiffData();
    // The entry declares no more elements than the data holds.
    int64_t held = FTag->Data().Size() / ElementSizeTable[FInfo.DataType];
    FInfo.ElementCount = static_cast<int32_t>(std::min<int64_t>(count, held));
}

void TTiffDirectoryRewriter::TExternalTiffTagToWrite::WriteData(TStream& stream, TEndianness endianness) {
    WriteTagElements(FInfo.DataType, FInfo.ElementCount, FTag->Data().Memory(), endianness, stream);
}

// Writes one Long offset per directory, in the order they were given.
TTiffDirectoryRewriter::TTiffSubDirToWrite::TTiffSubDirToWrite(
    TTiffDirectoryRewriter& parent, TTiffTagID id, TTiffDataType dataType,
    std::vector<std::unique_ptr<TTiffDirectoryRewriter>> directories)
    : TTagToWrite(parent, TTiffTagInfo{}), FDirectories(std::move(directories)) {
    FInfo.ID = id;
    FInfo.DataType = dataType;
    FInfo.ElementCount = static_cast<int32_t>(FDirectories.size());
}

void TTiffDirectoryRewriter::TTiffSubDirToWrite::WriteData(TStream& stream, TEndianness endianness) {
    std::vector<uint8_t> bytes(FDirectories.size() * 4);
    for (size_t i = 0; i < FDirectories.size(); ++i) {
        // FNewIFDOffset is read at write time, so each sub-directory must already have been
        // placed.
        uint32_t offset = FDirectories[i]->FNewIFDOffset;
        std::memcpy(bytes.data() + 4 * i, &offset, 4);
    }
    WriteTagElements(tdLong, FInfo.ElementCount, bytes.data(), endianness, stream);
}

// Keeps only a pointer to the note's entry, so that entry must outlive this one.
TTiffDirectoryRewriter::TOffsetSchemaToWrite::TOffsetSchemaToWrite(TTiffDirectoryRewriter& parent,
                                                                   const TTagToWrite& note,
                                                                   uint32_t oldOffset)
    : TTagToWrite(parent, TTiffTagInfo{}), FNote(&note), FOldOffset(oldOffset) {
    FInfo.ID = ttOffsetSchema;
    FInfo.DataType = tdSLong;
    FInfo.ElementCount = 1;
}

void TTiffDirectoryRewriter::TOffsetSchemaToWrite::WriteData(TStream& stream, TEndianness endianness) {
    // A note moved from 1000 to 1500 writes 500; a move towards the start gives a negative value,
    // which is why the type is SLong.
    int64_t shift = static_cast<int64_t>(FNote->NewDataOffset()) - FOldOffset;
    // A note moved by 2 GB or more cannot say so, and would be read at the wrong place.
    if (shift < std::numeric_limits<int32_t>::min() || shift > std::numeric_limits<int32_t>::max())
        throw EInvalidTiffData(STiffRewriteTooLarge);
    auto value = static_cast<int32_t>(shift);
    uint8_t bytes[4];
    std::memcpy(bytes, &value, 4);
    WriteTagElements(tdSLong, 1, bytes, endianness, stream);
}

}  // namespace lumivo
