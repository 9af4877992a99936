#include "exif/tiff/tiff_rewriter.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <span>
#include <unordered_map>

#include "exif/base/exif_exceptions.h"
#include "exif/platform/checked_math.h"
#include "exif/platform/memory_stream.h"
#include "exif/tiff/tag_ids.h"

namespace lumivo {

namespace {

// Real files nest three or four levels (main, Exif, interoperability, maker note); anything deeper
// is a crafted chain that would only exhaust the stack.
constexpr int MaxSubDirectoryDepth = 16;
// Speculative sub-directory pointers make the parser read entries that are no directory at all;
// this many reads per 12-byte slot of the input leave room for those and still keep the work
// linear in the input's size.
constexpr int64_t EntryReadsPerSlot = 64;
// A sound file takes every byte of tag and image data once; a little sharing is tolerated.
constexpr int64_t DataReuseAllowance = 65536;
constexpr int64_t CopyBlockSize = 1 << 20;

bool IsOffsetsType(uint16_t type) {
    return type == tdShort || type == tdLong || type == tdIfd;
}

// Only tags known to hold a directory offset are followed. Any other single LONG may be a plain
// number that happens to lead to bytes reading as a directory; rewritten as an offset it would
// change its value (a RowsPerStrip of 3024 did so in a real file).
bool IsDirectoryPointer(const TTiffTagInfo& info) {
    if (!MayPointToSubDirectory(info.ID, info.DataType, info.ElementCount)) return false;
    return info.DataType == tdIfd || info.ID == ttExifOffset || info.ID == ttGPSOffset ||
           info.ID == ttInteropOffset || info.ID == ttSubIFDs;
}

bool IsByteCountsType(uint16_t type) {
    return type == tdShort || type == tdLong || type == tdSLong;
}

// Elements in host order, written in the given byte order as one block.
void WriteTagElements(uint16_t dataType, int32_t count, const uint8_t* buffer, TEndianness endianness,
                      TStream& stream) {
    int32_t size = TiffDataSize(dataType, count);
    if (size <= 0) return;
    std::vector<uint8_t> bytes(buffer, buffer + size);
    ConvertTiffElements(bytes.data(), size, dataType, endianness == BigEndian);
    stream.WriteBuffer(bytes.data(), size);
}

void WriteZeros(TStream& stream, int64_t count) {
    static const uint8_t zeros[4096] = {};
    while (count > 0) {
        int64_t n = std::min<int64_t>(count, sizeof(zeros));
        stream.WriteBuffer(zeros, n);
        count -= n;
    }
}

void EmitTiffHeader(TStream& stream, TEndianness endianness, uint32_t firstIFDOffset) {
    const uint8_t mark = endianness == BigEndian ? 'M' : 'I';
    const uint8_t bytes[2] = {mark, mark};
    stream.WriteBuffer(bytes, 2);
    WriteWord(stream, 42, endianness);
    WriteUInt32(stream, firstIFDOffset, endianness);
}

}  // namespace

struct TTiffRewriteContext {
    // What is known of one source structure, so that each directory is read once and the reads
    // stay bounded by its size.
    struct TSource {
        // Bytes from the base position to the end of the stream.
        int64_t Size = 0;
        // Directory offsets tried, and whether a directory was accepted there.
        std::unordered_map<int64_t, bool> Directories;
        int64_t EntryBudget = 0;
        int64_t DataBudget = 0;
    };

    TSource& SourceOf(ITiffParser& parser) {
        auto [it, added] = Sources.try_emplace(&parser);
        if (added) {
            TSource& source = it->second;
            source.Size = std::max<int64_t>(0, parser.Stream().Size() - parser.BasePosition());
            if (!CheckedMultiply(source.Size / 12 + 1, EntryReadsPerSlot, source.EntryBudget))
                source.EntryBudget = std::numeric_limits<int64_t>::max();
            if (!CheckedAdd(source.Size * 2, DataReuseAllowance, source.DataBudget))
                source.DataBudget = std::numeric_limits<int64_t>::max();
        }
        return it->second;
    }

    // Charges the entries the parser will read at offset (0 <= offset <= Size - 2).
    static void ChargeDirectory(ITiffParser& parser, TSource& source, int64_t offset) {
        TStream& stream = parser.Stream();
        stream.SetPosition(parser.BasePosition() + offset);
        uint16_t count = 0;
        if (!TryReadWord(stream, parser.Endianness(), count)) count = 0;
        int64_t fits = (source.Size - offset - 2) / 12;
        source.EntryBudget -= std::min<int64_t>(count, fits) + 1;
        if (source.EntryBudget < 0) throw EInvalidTiffData(STiffDataReused);
    }

    static void ChargeData(TSource& source, int64_t bytes) {
        source.DataBudget -= bytes;
        if (source.DataBudget < 0) throw EInvalidTiffData(STiffDataReused);
    }

    // Copies count bytes in large blocks through one reusable buffer.
    void CopyBlock(TStream& from, int64_t fromPosition, TStream& to, int64_t count) {
        if (count <= 0) return;
        if (CopyBuffer.empty()) CopyBuffer.resize(static_cast<size_t>(std::min(count, CopyBlockSize)));
        if (static_cast<int64_t>(CopyBuffer.size()) < std::min(count, CopyBlockSize))
            CopyBuffer.resize(static_cast<size_t>(std::min(count, CopyBlockSize)));
        from.SetPosition(fromPosition);
        while (count > 0) {
            int64_t n = std::min<int64_t>(count, static_cast<int64_t>(CopyBuffer.size()));
            from.ReadBuffer(CopyBuffer.data(), n);
            to.WriteBuffer(CopyBuffer.data(), n);
            count -= n;
        }
    }

    std::unordered_map<ITiffParser*, TSource> Sources;
    std::vector<uint8_t> CopyBuffer;
};

// ---- Tags to write

TTiffDirectoryRewriter::TInternalTiffTagToWrite::TInternalTiffTagToWrite(TTiffDirectoryRewriter& parent,
                                                                         const TTiffTagInfo& info,
                                                                         std::shared_ptr<ITiffParser> parser)
    : TTagToWrite(parent, info), FParser(std::move(parser)) {}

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
        std::vector<uint8_t> bytes(FItemCount * 4);
        const auto& items = FParent->FImageInfo;
        for (size_t i = 0; i < FItemCount; ++i) {
            const TImageItem& item = items[FFirstItem + i];
            uint32_t value = FKind == TInternalKind::ikImageOffsets ? item.NewOffset : item.ByteCount;
            std::memcpy(bytes.data() + 4 * i, &value, 4);
        }
        WriteTagElements(tdLong, static_cast<int32_t>(FItemCount), bytes.data(), endianness, stream);
        return;
    }
    int32_t size = DataSize();
    if (size <= 0) return;
    if (endianness == FParser->Endianness()) {
        // Same byte order: the stored bytes are already what is to be written.
        FParent->FContext.CopyBlock(FParser->Stream(), FParser->BasePosition() + FInfo.DataOffset, stream,
                                    size);
        return;
    }
    std::vector<uint8_t> buffer((static_cast<size_t>(size) + 3) / 4 * 4, 0);
    FParser->ReadTagData(FInfo, buffer.data());
    WriteTagElements(FInfo.DataType, FInfo.ElementCount, buffer.data(), endianness, stream);
}

TTiffDirectoryRewriter::TExternalTiffTagToWrite::TExternalTiffTagToWrite(TTiffDirectoryRewriter& parent,
                                                                         std::shared_ptr<ITiffTag> tag)
    : TTagToWrite(parent, TTiffTagInfo{}), FTag(std::move(tag)) {
    FInfo.ID = FTag->ID();
    FInfo.DataType = FTag->DataType();
    FInfo.DataOffset = FTag->OriginalDataOffset();
    int32_t count = FTag->ElementCount();
    if (!IsWellFormed(FInfo.DataType, count)) throw EInvalidTiffData();
    // The entry declares no more elements than the data holds.
    int64_t held = FTag->Data().Size() / ElementSizeTable[FInfo.DataType];
    FInfo.ElementCount = static_cast<int32_t>(std::min<int64_t>(count, held));
}

void TTiffDirectoryRewriter::TExternalTiffTagToWrite::WriteData(TStream& stream, TEndianness endianness) {
    WriteTagElements(FInfo.DataType, FInfo.ElementCount, FTag->Data().Memory(), endianness, stream);
}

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
        uint32_t offset = FDirectories[i]->FNewIFDOffset;
        std::memcpy(bytes.data() + 4 * i, &offset, 4);
    }
    WriteTagElements(tdLong, FInfo.ElementCount, bytes.data(), endianness, stream);
}

TTiffDirectoryRewriter::TOffsetSchemaToWrite::TOffsetSchemaToWrite(TTiffDirectoryRewriter& parent,
                                                                   const TTagToWrite& note,
                                                                   uint32_t oldOffset)
    : TTagToWrite(parent, TTiffTagInfo{}), FNote(&note), FOldOffset(oldOffset) {
    FInfo.ID = ttOffsetSchema;
    FInfo.DataType = tdSLong;
    FInfo.ElementCount = 1;
}

void TTiffDirectoryRewriter::TOffsetSchemaToWrite::WriteData(TStream& stream, TEndianness endianness) {
    int64_t shift = static_cast<int64_t>(FNote->NewDataOffset()) - FOldOffset;
    // A note moved by 2 GB or more cannot say so, and would be read at the wrong place.
    if (shift < std::numeric_limits<int32_t>::min() || shift > std::numeric_limits<int32_t>::max())
        throw EInvalidTiffData(STiffRewriteTooLarge);
    auto value = static_cast<int32_t>(shift);
    uint8_t bytes[4];
    std::memcpy(bytes, &value, 4);
    WriteTagElements(tdSLong, 1, bytes, endianness, stream);
}

// ---- The directory rewriter

TTiffDirectoryRewriter::TTiffDirectoryRewriter(TTiffRewriteContext& context,
                                               std::shared_ptr<IFoundTiffDirectory> source,
                                               ITiffRewriteCallback* callback, int depth)
    : FContext(context), FDepth(depth), FSource(source.get()), FFoundSource(std::move(source)) {
    if (FFoundSource) {
        FSourceInfo = FFoundSource->TagInfo();
        FSourceParser = FFoundSource->Parser();
    }
    Initialize(callback);
}

TTiffDirectoryRewriter::TTiffDirectoryRewriter(TTiffRewriteContext& context, ITiffDirectory* source,
                                               ITiffRewriteCallback* callback, int depth)
    : FContext(context), FDepth(depth), FSource(source) {
    Initialize(callback);
}

TTiffDirectoryRewriter::~TTiffDirectoryRewriter() = default;

void TTiffDirectoryRewriter::Initialize(ITiffRewriteCallback* callback) {
    if (callback != nullptr) callback->AddTagsToWrite(*this);
    FDoneInitialization = true;
    if (!FRewriteSource || FSource == nullptr) return;
    if (FFoundSource) {
        GatherFoundTags(callback);
    } else {
        GatherOtherTags(callback);
    }
}

bool TTiffDirectoryRewriter::ShouldCopyOldTag(TTiffTagID id, uint16_t dataType, int32_t elementCount,
                                              ITiffRewriteCallback* callback) {
    if (!IsWellFormed(dataType, elementCount) || FindTag(id) != nullptr) return false;
    bool rewrite = true;
    if (callback != nullptr) callback->FilterOldTag(*FSource, id, dataType, rewrite);
    return rewrite;
}

namespace {

enum class TSubDirOutcome { NotADirectory, Opened, Refused };

}  // namespace

void TTiffDirectoryRewriter::GatherFoundTags(ITiffRewriteCallback* callback) {
    const TTiffTagInfoDynArray& infos = *FSourceInfo;
    auto& source = FContext.SourceOf(*FSourceParser);
    // Only the first entry of an ID counts; found by sorting, so that a long directory with
    // repeated IDs costs n log n.
    std::vector<uint32_t> order(infos.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<uint32_t>(i);
    std::stable_sort(order.begin(), order.end(),
                     [&](uint32_t a, uint32_t b) { return infos[a].ID < infos[b].ID; });
    std::vector<bool> repeated(infos.size(), false);
    for (size_t i = 1; i < order.size(); ++i)
        if (infos[order[i]].ID == infos[order[i - 1]].ID) repeated[order[i]] = true;

    auto openAt = [&](int64_t offset, TTiffTagID id,
                      std::unique_ptr<TTiffDirectoryRewriter>& result) -> TSubDirOutcome {
        if (offset < 8 || offset > source.Size - 2) return TSubDirOutcome::NotADirectory;
        auto known = source.Directories.find(offset);
        // A directory already rewritten is not written again: a second pointer to it would make
        // loops and unbounded copies out of a crafted file.
        if (known != source.Directories.end())
            return known->second ? TSubDirOutcome::Refused : TSubDirOutcome::NotADirectory;
        if (FDepth + 1 > MaxSubDirectoryDepth) return TSubDirOutcome::Refused;
        source.Directories.emplace(offset, false);
        TTiffRewriteContext::ChargeDirectory(*FSourceParser, source, offset);
        std::shared_ptr<IFoundTiffDirectory> directory;
        if (!TFoundTiffDirectory::TryCreate(FSourceParser, FFoundSource, id, offset, directory))
            return TSubDirOutcome::NotADirectory;
        source.Directories[offset] = true;
        result = std::make_unique<TTiffDirectoryRewriter>(FContext, directory, callback, FDepth + 1);
        return TSubDirOutcome::Opened;
    };

    std::vector<std::unique_ptr<TTagToWrite>> old;
    old.reserve(infos.size());
    for (size_t i = 0; i < infos.size(); ++i) {
        const TTiffTagInfo& info = infos[i];
        if (repeated[i] || !ShouldCopyOldTag(info.ID, info.DataType, info.ElementCount, callback)) continue;
        if (info.ID == ttSubIFDs && (info.DataType == tdLong || info.DataType == tdIfd)) {
            // Every element is a directory offset; those that lead nowhere are left out rather
            // than written as offsets into the new layout.
            std::vector<uint8_t> raw(static_cast<size_t>(info.DataSize()));
            FSourceParser->ReadTagData(info, raw.data());
            std::vector<std::unique_ptr<TTiffDirectoryRewriter>> directories;
            for (size_t e = 0; e < raw.size() / 4; ++e) {
                uint32_t value;
                std::memcpy(&value, raw.data() + 4 * e, 4);
                std::unique_ptr<TTiffDirectoryRewriter> sub;
                if (openAt(value, info.ID, sub) == TSubDirOutcome::Opened && sub->FRewriteSource)
                    directories.push_back(std::move(sub));
            }
            if (!directories.empty())
                old.push_back(std::make_unique<TTiffSubDirToWrite>(
                    *this, info.ID, static_cast<TTiffDataType>(info.DataType), std::move(directories)));
            continue;
        }
        if (IsDirectoryPointer(info)) {
            uint32_t value = 0;
            FSourceParser->ReadTagData(info, &value);
            bool negative = info.DataType == tdSLong && value > 0x7FFFFFFFu;
            std::unique_ptr<TTiffDirectoryRewriter> sub;
            TSubDirOutcome outcome = negative ? TSubDirOutcome::NotADirectory : openAt(value, info.ID, sub);
            if (outcome == TSubDirOutcome::Refused) continue;
            if (outcome == TSubDirOutcome::Opened) {
                if (sub->FRewriteSource) {
                    std::vector<std::unique_ptr<TTiffDirectoryRewriter>> directories;
                    directories.push_back(std::move(sub));
                    TTiffDataType type = info.DataType == tdIfd ? tdIfd : tdLong;
                    old.push_back(
                        std::make_unique<TTiffSubDirToWrite>(*this, info.ID, type, std::move(directories)));
                }
                continue;
            }
        }
        if (info.DataSize() > 4) TTiffRewriteContext::ChargeData(source, info.DataSize());
        old.push_back(std::make_unique<TInternalTiffTagToWrite>(*this, info, FSourceParser));
    }
    std::sort(old.begin(), old.end(), [](const auto& a, const auto& b) { return a->ID() < b->ID(); });
    std::vector<std::unique_ptr<TTagToWrite>> merged;
    merged.reserve(old.size() + FTagsToWrite.size());
    std::merge(std::make_move_iterator(FTagsToWrite.begin()), std::make_move_iterator(FTagsToWrite.end()),
               std::make_move_iterator(old.begin()), std::make_move_iterator(old.end()),
               std::back_inserter(merged), [](const auto& a, const auto& b) { return a->ID() < b->ID(); });
    FTagsToWrite = std::move(merged);
    LinkImageData();
}

void TTiffDirectoryRewriter::GatherOtherTags(ITiffRewriteCallback* callback) {
    std::vector<std::unique_ptr<TTagToWrite>> old;
    std::vector<bool> seen(65536, false);
    auto tags = FSource->GetEnumerator();
    while (tags->MoveNext()) {
        std::shared_ptr<ITiffTag> tag = tags->Current();
        const TTiffTagID id = tag->ID();
        // Pointers of a section are the callback's to add as sub-directories; copied as numbers
        // they would lead wherever the old layout had the directory.
        if (id == ttExifOffset || id == ttGPSOffset || id == ttInteropOffset || id == ttSubIFDs ||
            tag->DataType() == tdIfd)
            continue;
        if (seen[id] || !ShouldCopyOldTag(id, tag->DataType(), tag->ElementCount(), callback)) continue;
        seen[id] = true;
        old.push_back(std::make_unique<TExternalTiffTagToWrite>(*this, std::move(tag)));
    }
    // One merge of two sorted lists, not an insertion per tag.
    auto byID = [](const auto& a, const auto& b) { return a->ID() < b->ID(); };
    std::stable_sort(old.begin(), old.end(), byID);
    std::vector<std::unique_ptr<TTagToWrite>> merged;
    merged.reserve(old.size() + FTagsToWrite.size());
    std::merge(std::make_move_iterator(FTagsToWrite.begin()), std::make_move_iterator(FTagsToWrite.end()),
               std::make_move_iterator(old.begin()), std::make_move_iterator(old.end()),
               std::back_inserter(merged), byID);
    FTagsToWrite = std::move(merged);
}

void TTiffDirectoryRewriter::LinkImageData() {
    static constexpr std::pair<TTiffTagID, TTiffTagID> Pairs[] = {
        {ttStripOffsets, ttStripByteCounts},
        {ttTileOffsets, ttTileByteCounts},
        {ttJPEGInterchangeFormat, ttJPEGInterchangeFormatLength}};
    for (auto [offsetsID, countsID] : Pairs) {
        auto* offsets = dynamic_cast<TInternalTiffTagToWrite*>(FindTag(offsetsID));
        if (offsets == nullptr) continue;
        auto* counts = dynamic_cast<TInternalTiffTagToWrite*>(FindTag(countsID));
        if (counts != nullptr && TryLinkImageData(*offsets, *counts)) continue;
        // Offsets into data that cannot be carried over would point anywhere in the new layout.
        RemoveTag(offsetsID);
        if (counts != nullptr) RemoveTag(countsID);
        FImageDataDropped = true;
    }
}

bool TTiffDirectoryRewriter::TryLinkImageData(TInternalTiffTagToWrite& offsets,
                                              TInternalTiffTagToWrite& byteCounts) {
    int32_t count = offsets.ElementCount();
    if (byteCounts.ElementCount() != count || !IsOffsetsType(offsets.DataType()) ||
        !IsByteCountsType(byteCounts.DataType()))
        return false;
    auto widen = [](TInternalTiffTagToWrite& tag) {
        std::vector<uint8_t> raw(static_cast<size_t>(tag.DataSize()));
        tag.ReadOldData(raw.data());
        std::vector<uint32_t> values(static_cast<size_t>(tag.ElementCount()));
        for (size_t i = 0; i < values.size(); ++i) {
            if (tag.DataType() == tdShort) {
                uint16_t word;
                std::memcpy(&word, raw.data() + 2 * i, 2);
                values[i] = word;
            } else {
                std::memcpy(&values[i], raw.data() + 4 * i, 4);
            }
        }
        return values;
    };
    std::vector<uint32_t> oldOffsets = widen(offsets);
    std::vector<uint32_t> sizes = widen(byteCounts);
    auto& source = FContext.SourceOf(*FSourceParser);
    std::vector<std::pair<int64_t, int64_t>> blocks;
    blocks.reserve(oldOffsets.size());
    int64_t total = 0;
    for (size_t i = 0; i < oldOffsets.size(); ++i) {
        if (sizes[i] == 0) continue;
        int64_t end;
        if (oldOffsets[i] < 8 || !CheckedAdd<int64_t>(oldOffsets[i], sizes[i], end) || end > source.Size)
            return false;
        blocks.emplace_back(oldOffsets[i], end);
        total += sizes[i];
    }
    // Overlapping blocks are no picture a writer made; copying each would multiply the input.
    std::sort(blocks.begin(), blocks.end());
    for (size_t i = 1; i < blocks.size(); ++i)
        if (blocks[i].first < blocks[i - 1].second) return false;
    TTiffRewriteContext::ChargeData(source, total);
    size_t first = FImageInfo.size();
    for (size_t i = 0; i < oldOffsets.size(); ++i)
        FImageInfo.push_back(TImageItem{sizes[i], oldOffsets[i], 0});
    offsets.LinkImageItems(TInternalKind::ikImageOffsets, first, oldOffsets.size());
    byteCounts.LinkImageItems(TInternalKind::ikImageByteCounts, first, oldOffsets.size());
    return true;
}

size_t TTiffDirectoryRewriter::IndexOfTagToWrite(TTiffTagID id, bool& found) const {
    auto it = std::lower_bound(FTagsToWrite.begin(), FTagsToWrite.end(), id,
                               [](const auto& tag, TTiffTagID value) { return tag->ID() < value; });
    found = it != FTagsToWrite.end() && (*it)->ID() == id;
    return static_cast<size_t>(it - FTagsToWrite.begin());
}

TTiffDirectoryRewriter::TTagToWrite* TTiffDirectoryRewriter::FindTag(TTiffTagID id) const {
    bool found;
    size_t index = IndexOfTagToWrite(id, found);
    return found ? FTagsToWrite[index].get() : nullptr;
}

void TTiffDirectoryRewriter::RemoveTag(TTiffTagID id) {
    bool found;
    size_t index = IndexOfTagToWrite(id, found);
    if (found) FTagsToWrite.erase(FTagsToWrite.begin() + static_cast<std::ptrdiff_t>(index));
}

void TTiffDirectoryRewriter::CheckAdding() const {
    if (FDoneInitialization) throw EInvalidOperation(STagsOnlyDuringAddTagsToWrite);
}

void TTiffDirectoryRewriter::Insert(std::unique_ptr<TTagToWrite> tag) {
    CheckAdding();
    bool found;
    size_t index = IndexOfTagToWrite(tag->ID(), found);
    if (found) throw ETagAlreadyExists(tag->ID());
    FTagsToWrite.insert(FTagsToWrite.begin() + static_cast<std::ptrdiff_t>(index), std::move(tag));
}

void TTiffDirectoryRewriter::AddTag(std::shared_ptr<ITiffTag> tag) {
    CheckAdding();
    if (!tag) throw EInvalidOperation(SNoTagToAdd);
    Insert(std::make_unique<TExternalTiffTagToWrite>(*this, std::move(tag)));
}

void TTiffDirectoryRewriter::AddTag(TTiffTagID id, IStreamPersist* source, TTiffDataType dataType) {
    CheckAdding();
    AddTag(std::make_shared<TFoundTiffTag>(id, dataType, source));
}

void TTiffDirectoryRewriter::CheckSubDirectory(TTiffTagID offsetID) {
    CheckAdding();
    bool found;
    IndexOfTagToWrite(offsetID, found);
    if (found) throw ETagAlreadyExists(offsetID);
    if (FDepth + 1 > MaxSubDirectoryDepth) throw EInvalidOperation(STiffSubDirectoriesTooDeep);
}

void TTiffDirectoryRewriter::InsertSubDirectory(TTiffTagID offsetID,
                                                std::unique_ptr<TTiffDirectoryRewriter> sub) {
    // A callback may have asked to leave the directory out.
    if (!sub->FRewriteSource) return;
    std::vector<std::unique_ptr<TTiffDirectoryRewriter>> directories;
    directories.push_back(std::move(sub));
    Insert(std::make_unique<TTiffSubDirToWrite>(*this, offsetID, tdLong, std::move(directories)));
}

void TTiffDirectoryRewriter::AddSubDirectory(TTiffTagID offsetID,
                                             std::shared_ptr<IFoundTiffDirectory> subDirectory,
                                             ITiffRewriteCallback* callback) {
    CheckSubDirectory(offsetID);
    InsertSubDirectory(offsetID, std::make_unique<TTiffDirectoryRewriter>(FContext, std::move(subDirectory),
                                                                          callback, FDepth + 1));
}

void TTiffDirectoryRewriter::AddSubDirectory(TTiffTagID offsetID, ITiffDirectory* subDirectory,
                                             ITiffRewriteCallback* callback) {
    CheckSubDirectory(offsetID);
    InsertSubDirectory(
        offsetID, std::make_unique<TTiffDirectoryRewriter>(FContext, subDirectory, callback, FDepth + 1));
}

void TTiffDirectoryRewriter::IgnoreDirectory() {
    FRewriteSource = false;
}

// ---- Layout and output

class TTiffRebuild {
public:
    TTiffRebuild(TTiffRewriteContext& context, TEndianness endianness)
        : FContext(context), FEndianness(endianness) {}

    // Keeps the Exif sub-directory's maker note at the offset its inner offsets were made for (where
    // it lies, less the offset schema's shift when there is one), since they may be absolute.
    void PinMakerNote(TTiffDirectoryRewriter& first, int64_t sourceSize) {
        auto* pointer =
            dynamic_cast<TTiffDirectoryRewriter::TTiffSubDirToWrite*>(first.FindTag(ttExifOffset));
        if (pointer == nullptr) return;
        TTiffDirectoryRewriter& exif = pointer->Directory();
        TTiffDirectoryRewriter::TTagToWrite* note = exif.FindTag(ttMakerNote);
        if (note == nullptr || note->DataType() != tdUndefined || note->ElementCount() <= 4 ||
            note->OldDataOffset() <= 7)
            return;
        const int64_t count = note->ElementCount();
        // Where the note lies now, and where its inner offsets were made for: the offset schema is
        // the note's shift from there (new minus old), as the loader applies it.
        const int64_t current = note->OldDataOffset();
        int64_t original = current;
        TTiffDirectoryRewriter::TTagToWrite* schema = exif.FindTag(ttOffsetSchema);
        int32_t shift = 0;
        if (schema != nullptr && schema->DataType() == tdSLong && schema->ElementCount() == 1 &&
            ReadInt32(*schema, shift) && current - shift >= 8 && current - shift <= 4294967280)
            original = current - shift;
        // Written where its offsets were made for, the note needs no schema; where it lies now, it
        // keeps the one it has. A note brought from another, larger file would only stretch this
        // one with zeros up to either place; it goes with the other data instead, and says how far
        // it moved.
        auto fits = [&](int64_t at) { return at + count <= std::min<int64_t>(sourceSize, 0xFFFFFFFF); };
        int64_t start;
        if (fits(original)) {
            start = original;
            if (original != current) exif.RemoveTag(ttOffsetSchema);
        } else if (original != current && fits(current)) {
            start = current;
        } else {
            exif.RemoveTag(ttOffsetSchema);
            bool found;
            size_t index = exif.IndexOfTagToWrite(ttOffsetSchema, found);
            exif.FTagsToWrite.insert(exif.FTagsToWrite.begin() + static_cast<std::ptrdiff_t>(index),
                                     std::make_unique<TTiffDirectoryRewriter::TOffsetSchemaToWrite>(
                                         exif, *note, static_cast<uint32_t>(original)));
            return;
        }
        int64_t end = start + count;
        note->SetNewDataOffset(static_cast<uint32_t>(start));
        FPinned = note;
        FPinnedStart = static_cast<uint32_t>(start);
        FPinnedEnd = static_cast<uint32_t>(end);
    }

    void LayOut(TTiffDirectoryRewriter& rewriter) {
        size_t count = rewriter.FTagsToWrite.size();
        if (count > 65535) throw EInvalidTiffData(STiffRewriteTooLarge);
        rewriter.FNewIFDOffset = Allocate(12 * static_cast<uint64_t>(count) + 6);
        for (size_t i = 0; i < count; ++i) {
            auto& tag = *rewriter.FTagsToWrite[i];
            if (&tag == FPinned) continue;
            if (tag.DataSize() <= 4) {
                tag.SetNewDataOffset(static_cast<uint32_t>(rewriter.FNewIFDOffset + 10 + 12 * i));
            } else {
                tag.SetNewDataOffset(Allocate(static_cast<uint64_t>(tag.DataSize())));
            }
            if (auto* sub = dynamic_cast<TTiffDirectoryRewriter::TTiffSubDirToWrite*>(&tag))
                for (const auto& directory : sub->Directories()) LayOut(*directory);
        }
        for (auto& item : rewriter.FImageInfo) item.NewOffset = Allocate(item.ByteCount);
        if (rewriter.FImageDataDropped) FImageDataDropped = true;
    }

    // Where the output ends; the stretch before a maker note no allocation reached is a gap.
    uint32_t Finish() {
        if (FPinned != nullptr && !FPinnedPassed) {
            if (FNextPos < FPinnedStart) FGaps.emplace_back(FNextPos, FPinnedStart);
            return std::max(FNextPos, FPinnedEnd);
        }
        return FNextPos;
    }

    void Emit(TTiffDirectoryRewriter& rewriter, TStream& output, int64_t base, uint32_t nextIFDOffset) {
        TMemoryStream directory;
        WriteWord(directory, static_cast<uint16_t>(rewriter.FTagsToWrite.size()), FEndianness);
        for (const auto& tag : rewriter.FTagsToWrite) {
            WriteWord(directory, tag->ID(), FEndianness);
            WriteWord(directory, tag->DataType(), FEndianness);
            WriteUInt32(directory, static_cast<uint32_t>(tag->ElementCount()), FEndianness);
            if (tag->DataSize() > 4) {
                WriteUInt32(directory, tag->NewDataOffset(), FEndianness);
            } else {
                int64_t at = directory.Position();
                tag->WriteData(directory, FEndianness);
                int64_t written = directory.Position() - at;
                // The value field is exactly four bytes, whatever the tag wrote.
                if (written < 4) WriteZeros(directory, 4 - written);
                directory.SetPosition(at + 4);
                directory.SetSize(at + 4);
            }
        }
        WriteUInt32(directory, nextIFDOffset, FEndianness);
        output.SetPosition(base + rewriter.FNewIFDOffset);
        output.WriteBuffer(directory.Memory(), directory.Size());

        for (const auto& tag : rewriter.FTagsToWrite) {
            if (tag->DataSize() <= 4) continue;
            output.SetPosition(base + tag->NewDataOffset());
            tag->WriteData(output, FEndianness);
            int64_t written = output.Position() - (base + tag->NewDataOffset());
            if (written < tag->DataSize()) WriteZeros(output, tag->DataSize() - written);
        }
        for (const auto& tag : rewriter.FTagsToWrite)
            if (auto* sub = dynamic_cast<TTiffDirectoryRewriter::TTiffSubDirToWrite*>(tag.get()))
                for (const auto& child : sub->Directories()) Emit(*child, output, base, 0);
        for (const auto& item : rewriter.FImageInfo) {
            if (item.ByteCount == 0) continue;
            output.SetPosition(base + item.NewOffset);
            ITiffParser& parser = *rewriter.FSourceParser;
            FContext.CopyBlock(parser.Stream(), parser.BasePosition() + item.OldOffset, output,
                               item.ByteCount);
        }
    }

    void FillGaps(TStream& output, int64_t base) {
        for (auto [from, to] : FGaps) {
            output.SetPosition(base + from);
            WriteZeros(output, to - from);
        }
    }

    bool ImageDataDropped() const { return FImageDataDropped; }

private:
    uint32_t Allocate(uint64_t size) {
        if (FPinned != nullptr && !FPinnedPassed && FNextPos + size > FPinnedStart) {
            if (FNextPos < FPinnedStart) FGaps.emplace_back(FNextPos, FPinnedStart);
            FNextPos = FPinnedEnd;
            FPinnedPassed = true;
        }
        uint64_t end = FNextPos + size;
        if (end > std::numeric_limits<uint32_t>::max()) throw EInvalidTiffData(STiffRewriteTooLarge);
        uint32_t result = FNextPos;
        FNextPos = static_cast<uint32_t>(end);
        return result;
    }

    static bool ReadInt32(TTiffDirectoryRewriter::TTagToWrite& tag, int32_t& value) {
        if (auto* external = dynamic_cast<TTiffDirectoryRewriter::TExternalTiffTagToWrite*>(&tag)) {
            TCustomMemoryStream& data = external->Source().Data();
            if (data.Size() < 4) return false;
            std::memcpy(&value, data.Memory(), 4);
            return true;
        }
        if (auto* internal = dynamic_cast<TTiffDirectoryRewriter::TInternalTiffTagToWrite*>(&tag)) {
            internal->ReadOldData(&value);
            return true;
        }
        return false;
    }

    TTiffRewriteContext& FContext;
    TEndianness FEndianness;
    uint32_t FNextPos = 8;
    TTiffDirectoryRewriter::TTagToWrite* FPinned = nullptr;
    uint32_t FPinnedStart = 0;
    uint32_t FPinnedEnd = 0;
    bool FPinnedPassed = false;
    bool FImageDataDropped = false;
    std::vector<std::pair<uint32_t, uint32_t>> FGaps;
};

TTiffRebuildResult RebuildTiffStream(TStream& input, TStream& output, ITiffRewriteCallback* callback) {
    int64_t base = output.Position();
    std::shared_ptr<ITiffParser> parser = OpenTiffParser(input);
    TEndianness endianness = parser->Endianness();
    TTiffRewriteContext context;
    auto& source = context.SourceOf(*parser);

    // The whole chain is read first, so that a sub-directory pointer cannot take a directory of
    // the chain away from it.
    int32_t first = 0;
    input.SetPosition(parser->BasePosition() + 4);
    if (!TryReadInt32(input, endianness, first)) throw EInvalidTiffData();
    std::vector<std::shared_ptr<IFoundTiffDirectory>> chain;
    int64_t next = first;
    int32_t index = 0;
    while (next >= 8 && next <= source.Size - 2) {
        if (!source.Directories.emplace(next, true).second) break;  // the chain loops
        TTiffRewriteContext::ChargeDirectory(*parser, source, next);
        auto directory = std::make_shared<TFoundTiffDirectory>(parser, nullptr, index, next, 0);
        // A later directory that reads as garbage is where a damaged chain went astray.
        if (index > 0 && !directory->LoadErrors().IsEmpty() && directory->Count() < 3) break;
        int32_t value = 0;
        bool more = TryReadInt32(input, endianness, value) && value != 0 && value <= source.Size - 4 &&
                    index < std::numeric_limits<int32_t>::max();
        directory->SetMoreToFollow(more);
        chain.push_back(directory);
        if (!more) break;
        next = value;
        ++index;
    }

    // No directory at all is a structure that cannot be rewritten, not one whose directories
    // were all left out on purpose.
    if (chain.empty()) throw EInvalidTiffData();
    std::vector<std::unique_ptr<TTiffDirectoryRewriter>> kept;
    for (auto& directory : chain) {
        auto rewriter = std::make_unique<TTiffDirectoryRewriter>(context, std::move(directory), callback, 0);
        if (rewriter->RewriteSource()) kept.push_back(std::move(rewriter));
    }

    TTiffRebuildResult result;
    output.SetPosition(base);
    if (kept.empty()) {
        EmitTiffHeader(output, endianness, 0);
        return result;
    }
    TTiffRebuild rebuild(context, endianness);
    rebuild.PinMakerNote(*kept.front(), source.Size);
    for (auto& rewriter : kept) rebuild.LayOut(*rewriter);
    uint32_t end = rebuild.Finish();

    EmitTiffHeader(output, endianness, kept.front()->NewIFDOffset());
    if (output.Size() < base + end) output.SetSize(base + end);
    for (size_t i = 0; i < kept.size(); ++i) {
        uint32_t nextOffset = i + 1 < kept.size() ? kept[i + 1]->NewIFDOffset() : 0;
        rebuild.Emit(*kept[i], output, base, nextOffset);
    }
    rebuild.FillGaps(output, base);
    output.SetPosition(base + end);
    result.DirectoriesWritten = static_cast<int>(kept.size());
    result.ImageDataDropped = rebuild.ImageDataDropped();
    return result;
}

void RebuildTiffPicture(TStream& input, TStream& output, ITiffRewriteCallback* callback) {
    if (RebuildTiffStream(input, output, callback).ImageDataDropped)
        throw EInvalidTiffData(STiffImageDataDamaged);
}

// ---- The simple callback

namespace {

// Photometric interpretations of sensor data: colour filter array and linear raw.
constexpr uint16_t PhotometricSensorData[] = {32803, 34892};
// Compressions only raw formats use: Sony, packed and Samsung raw, Panasonic, Nikon NEF, Kodak,
// Pentax.
constexpr uint16_t RawCompressions[] = {32767, 32769, 32770, 34316, 34713, 65000, 65535};
// The looks a raw check takes: a raw's sensor data is in its first directories, and bounding them
// keeps a crafted chain from costing more than a glance.
constexpr int MaxRawCheckDirectories = 8, MaxRawCheckSubImages = 8;

bool HoldsSensorData(ITiffParser& parser, IFoundTiffDirectory& directory) {
    for (const TTiffTagInfo& info : *directory.TagInfo()) {
        if ((info.ID != ttPhotometricInterpretation && info.ID != ttCompression) ||
            info.DataType != tdShort || info.ElementCount != 1)
            continue;
        uint16_t value = 0;
        parser.ReadTagData(info, &value);
        const auto& wanted = info.ID == ttCompression ? std::span<const uint16_t>(RawCompressions)
                                                      : std::span<const uint16_t>(PhotometricSensorData);
        if (std::find(wanted.begin(), wanted.end(), value) != wanted.end()) return true;
    }
    return false;
}

bool SubImagesHoldSensorData(const std::shared_ptr<ITiffParser>& parser,
                             const std::shared_ptr<IFoundTiffDirectory>& directory) {
    for (const TTiffTagInfo& info : *directory->TagInfo()) {
        if (info.ID != ttSubIFDs || (info.DataType != tdLong && info.DataType != tdIfd) ||
            info.ElementCount < 1)
            continue;
        // Only the first few offsets are read: a crafted count is no reason to read more.
        TTiffTagInfo first = info;
        first.ElementCount = std::min(info.ElementCount, MaxRawCheckSubImages);
        std::vector<uint32_t> offsets(static_cast<size_t>(first.ElementCount));
        parser->ReadTagData(first, offsets.data());
        for (size_t i = 0; i < offsets.size(); ++i) {
            std::shared_ptr<IFoundTiffDirectory> sub;
            if (offsets[i] >= 8 &&
                TFoundTiffDirectory::TryCreate(parser, directory, ttSubIFDs, offsets[i], sub) &&
                HoldsSensorData(*parser, *sub))
                return true;
        }
        return false;
    }
    return false;
}

}  // namespace

bool IsCameraRawTiff(TStream& stream) {
    int64_t start = stream.Position();
    bool raw = false;
    try {
        // Canon's CR2 files say so right behind the TIFF header.
        uint8_t header[10];
        if (stream.Read(header, sizeof header) == sizeof header && header[8] == 'C' && header[9] == 'R') {
            raw = true;
        } else {
            stream.SetPosition(start);
            auto parser = OpenTiffParser(stream);
            auto directories = parser->GetEnumerator();
            for (int looked = 0; !raw && looked < MaxRawCheckDirectories && directories.MoveNext();
                 ++looked) {
                auto directory = directories.Current();
                std::shared_ptr<ITiffTag> tag;
                raw = (looked == 0 && directory->LookupTag(ttDNGVersion, tag)) ||
                      HoldsSensorData(*parser, *directory) || SubImagesHoldSensorData(parser, directory);
            }
        }
    } catch (const Exception&) {
        // Damaged or cut short: whatever was found so far decides.
    }
    stream.SetPosition(start);
    return raw;
}

bool IsRewritableTiff(TStream& stream) {
    if (TEndianness endianness; !DetectTiffHeader(stream, endianness, false)) return false;
    if (IsCameraRawTiff(stream)) throw ECameraRawTarget("The picture");
    return true;
}

void TSimpleTiffRewriteCallbackImpl::AddTagsToWrite(TTiffDirectoryRewriter& rewriter) {
    ITiffDirectory* source = rewriter.Source();
    if (source != nullptr && source->ParentDirectory() == nullptr && source->DirIndex() == 0 &&
        !FOwner->Empty())
        rewriter.AddTag(FMetadataTagID, FOwner, tdUndefined);
}

void TSimpleTiffRewriteCallbackImpl::FilterOldTag(ITiffDirectory& source, TTiffTagID tagID, uint16_t,
                                                  bool& rewrite) {
    // Only the main directory's block is the owner's, and only when the owner could have read it.
    if (tagID != FMetadataTagID || source.ParentDirectory() != nullptr || source.DirIndex() != 0) return;
    std::shared_ptr<ITiffTag> tag;
    if (!FOwns || (source.LookupTag(tagID, tag) && FOwns(*tag))) rewrite = false;
}

}  // namespace lumivo
