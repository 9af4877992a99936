// One directory to be rewritten: the old entries it keeps (and the sub-directories they lead to),
// what a callback adds or drops, and the image data its entries point at.
#include "exif/tiff/tiff_rewriter.h"

#include <algorithm>
#include <cstring>

#include "exif/base/exif_exceptions.h"
#include "exif/platform/checked_math.h"
#include "exif/tiff/tag_ids.h"
#include "exif/tiff/tiff_rewrite_context.h"

namespace lumivo {

namespace {

// Offsets may be SHORT, LONG or IFD; in TryLinkImageData, widen reads SHORT elements as 2 bytes
// each and the other two types as 4 bytes each.
bool IsOffsetsType(uint16_t type) {
    return type == tdShort || type == tdLong || type == tdIfd;
}

// Only tags known to hold a directory offset are followed. Any other single LONG may be a plain
// number that happens to lead to bytes reading as a directory; rewritten as an offset it would
// change its value (a RowsPerStrip of 3024 did so in a real file).
bool IsDirectoryPointer(const TTiffTagInfo& info) {
    // Both tests must pass: MayPointToSubDirectory must accept the entry, and then the entry must
    // have IFD type or be one of the four pointer tags named here.
    if (!MayPointToSubDirectory(info.ID, info.DataType, info.ElementCount)) return false;
    return info.DataType == tdIfd || info.ID == ttExifOffset || info.ID == ttGPSOffset ||
           info.ID == ttInteropOffset || info.ID == ttSubIFDs;
}

// An SLONG count is read as 4 unsigned bytes, so a negative one becomes a huge size that fails the
// end-of-source check in TryLinkImageData.
bool IsByteCountsType(uint16_t type) {
    return type == tdShort || type == tdLong || type == tdSLong;
}

// For a single pointer tag, NotADirectory lets the entry fall through to being copied as a plain
// value, and Refused drops the entry. For SubIFDs, only the Opened elements are kept.
enum class TSubDirOutcome { NotADirectory, Opened, Refused };

}  // namespace

// FSource is initialized from source.get() before FFoundSource moves source away. This depends on
// FSource being declared before FFoundSource. With a null source, the cached info and parser stay
// null, and Initialize returns before using them.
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

// FFoundSource stays empty here, so Initialize takes the GatherOtherTags path.
TTiffDirectoryRewriter::TTiffDirectoryRewriter(TTiffRewriteContext& context, ITiffDirectory* source,
                                               ITiffRewriteCallback* callback, int depth)
    : FContext(context), FDepth(depth), FSource(source) {
    Initialize(callback);
}

TTiffDirectoryRewriter::~TTiffDirectoryRewriter() = default;

// The callback runs first, so the tags it adds take precedence: ShouldCopyOldTag skips any ID that
// is already in the list. Setting the flag afterwards makes every later AddTag or AddSubDirectory
// call throw. If the callback called IgnoreDirectory, no old tag is gathered.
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

// rewrite starts as true, so a callback that leaves it alone keeps the tag. Malformed entries and
// IDs the callback added never reach the callback.
bool TTiffDirectoryRewriter::ShouldCopyOldTag(TTiffTagID id, uint16_t dataType, int32_t elementCount,
                                              ITiffRewriteCallback* callback) {
    if (!IsWellFormed(dataType, elementCount) || FindTag(id) != nullptr) return false;
    bool rewrite = true;
    if (callback != nullptr) callback->FilterOldTag(*FSource, id, dataType, rewrite);
    return rewrite;
}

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

    // The offset is recorded as false before parsing, and the directory is charged even if parsing
    // fails. A failed offset therefore costs once and is later answered as NotADirectory. Once it
    // has opened, the entry is true, so a pointer back to it from inside its own sub-tree is
    // Refused.
    auto openAt = [&](int64_t offset, TTiffTagID id,
                      std::unique_ptr<TTiffDirectoryRewriter>& result) -> TSubDirOutcome {
        if (offset < 8 || offset > source.Size - 2) return TSubDirOutcome::NotADirectory;
        auto known = source.Directories.find(offset);
        // A directory already rewritten is not written again: a second pointer to it would make
        // loops and unbounded copies out of a crafted file.
        if (known != source.Directories.end())
            return known->second ? TSubDirOutcome::Refused : TSubDirOutcome::NotADirectory;
        // The depth check comes before the offset is recorded, so an offset refused for depth is
        // not remembered.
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
        // Each element is taken as 4 bytes, raw.size() / 4 elements in all. Elements that do not
        // open, or that the callback ignores, are dropped. If none remain, the whole SubIFDs tag
        // is left out.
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
        // A negative SLONG is not followed and is copied as a plain number. A pointer whose
        // directory is Refused, or is opened and then ignored, is dropped. Only NotADirectory
        // falls through to the plain copy below.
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
                    // IFD type is kept; every other pointer type is written as LONG.
                    TTiffDataType type = info.DataType == tdIfd ? tdIfd : tdLong;
                    old.push_back(
                        std::make_unique<TTiffSubDirToWrite>(*this, info.ID, type, std::move(directories)));
                }
                continue;
            }
        }
        // Only data over 4 bytes is charged, since TIFF stores values of 4 bytes or less inside
        // the entry itself.
        if (info.DataSize() > 4) TTiffRewriteContext::ChargeData(source, info.DataSize());
        old.push_back(std::make_unique<TInternalTiffTagToWrite>(*this, info, FSourceParser));
    }
    // The old entries are gathered in source order and then sorted by ID. Their IDs are disjoint
    // from the callback's tags (ShouldCopyOldTag) and among themselves (repeated), so the merge
    // keeps FTagsToWrite sorted and unique.
    std::sort(old.begin(), old.end(), [](const auto& a, const auto& b) { return a->ID() < b->ID(); });
    std::vector<std::unique_ptr<TTagToWrite>> merged;
    merged.reserve(old.size() + FTagsToWrite.size());
    std::merge(std::make_move_iterator(FTagsToWrite.begin()), std::make_move_iterator(FTagsToWrite.end()),
               std::make_move_iterator(old.begin()), std::make_move_iterator(old.end()),
               std::back_inserter(merged), [](const auto& a, const auto& b) { return a->ID() < b->ID(); });
    FTagsToWrite = std::move(merged);
    // Linking runs on the merged list, but it only acts on entries copied from the found source.
    LinkImageData();
}

// The seen array is indexed by ID and keeps only the first tag of each ID. Pointer tags are
// skipped before seen is set, so they never mark an ID.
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
    // The IDs are already unique here, so sorting by ID is all the merge needs to keep the list's
    // order invariant.
    std::stable_sort(old.begin(), old.end(), byID);
    std::vector<std::unique_ptr<TTagToWrite>> merged;
    merged.reserve(old.size() + FTagsToWrite.size());
    std::merge(std::make_move_iterator(FTagsToWrite.begin()), std::make_move_iterator(FTagsToWrite.end()),
               std::make_move_iterator(old.begin()), std::make_move_iterator(old.end()),
               std::back_inserter(merged), byID);
    FTagsToWrite = std::move(merged);
}

// Because of the dynamic_cast, an offsets tag the callback added is left as it is. Old offsets
// paired with a callback's counts tag, or with no counts at all, are removed instead.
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

// Both lists must have the same element count. Example: 3 strip offsets with 2 byte counts fail,
// and LinkImageData then removes both tags.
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
    // Zero-size blocks skip the bounds checks but are still recorded in FImageInfo below with
    // their old offsets. Example: offset 100 with size 50 gives block [100, 150), which must end
    // at or before source.Size.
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
    // The budget is charged only after every check has passed. Since the blocks are disjoint and
    // inside the source, the total is at most source.Size.
    TTiffRewriteContext::ChargeData(source, total);
    // The items of each pair are appended after those of earlier pairs. Each linked tag keeps its
    // own first index and count into FImageInfo, and NewOffset starts at 0.
    size_t first = FImageInfo.size();
    for (size_t i = 0; i < oldOffsets.size(); ++i)
        FImageInfo.push_back(TImageItem{sizes[i], oldOffsets[i], 0});
    offsets.LinkImageItems(TInternalKind::ikImageOffsets, first, oldOffsets.size());
    byteCounts.LinkImageItems(TInternalKind::ikImageByteCounts, first, oldOffsets.size());
    return true;
}

// The binary search relies on FTagsToWrite staying sorted by ID. When the ID is missing, the index
// returned is where it would be inserted.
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

// This throws once Initialize has run the callback, so tags can only be added from inside
// AddTagsToWrite.
void TTiffDirectoryRewriter::CheckAdding() const {
    if (FDoneInitialization) throw EInvalidOperation(STagsOnlyDuringAddTagsToWrite);
}

// Inserting at the lower_bound index keeps the list sorted. A duplicate ID throws instead of
// replacing the existing tag.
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

// The tag takes the given data type. Its bytes come from source when it is written.
void TTiffDirectoryRewriter::AddTag(TTiffTagID id, IStreamPersist* source, TTiffDataType dataType) {
    CheckAdding();
    AddTag(std::make_shared<TFoundTiffTag>(id, dataType, source));
}

// This runs before the sub-rewriter is built, so a refused sub-directory never runs its callback.
// Children get FDepth + 1, so nesting stops at MaxSubDirectoryDepth.
void TTiffDirectoryRewriter::CheckSubDirectory(TTiffTagID offsetID) {
    CheckAdding();
    bool found;
    IndexOfTagToWrite(offsetID, found);
    if (found) throw ETagAlreadyExists(offsetID);
    if (FDepth + 1 > MaxSubDirectoryDepth) throw EInvalidOperation(STiffSubDirectoriesTooDeep);
}

// By this point the sub's constructor has already gathered its whole sub-tree. If it is ignored,
// that tree is destroyed here and no tag is added. Added sub-directories are always written as
// LONG.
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

// When this is called from AddTagsToWrite, Initialize gathers no old tags, and a parent that
// opened this directory leaves out its pointer.
void TTiffDirectoryRewriter::IgnoreDirectory() {
    FRewriteSource = false;
}

}  // namespace lumivo
