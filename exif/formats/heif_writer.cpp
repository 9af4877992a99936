// HEIF and AVIF keep Exif and XMP as items of the primary picture, their data wherever the item
// locations say. A save rebuilds the meta box with the new items' locations, leaves out the old
// metadata's bytes, puts the new metadata in an mdat box of its own at the end of the file, and
// moves every other item's location by as much as its bytes moved; the coded pictures are copied
// as they are. The new metadata's own mdat box goes when the next save leaves it out, so saving
// the same parts twice gives the same file.
#include <algorithm>
#include <map>
#include <set>

#include "exif/formats/container_writing.h"
#include "exif/formats/heif_layout.h"
#include "exif/platform/checked_math.h"
#include "exif/platform/format.h"

namespace lumivo {

namespace {

constexpr const char* XMPContentType = "application/rdf+xml";
// The Exif item starts with the distance from its fifth byte to the TIFF header.
constexpr uint8_t ExifItemHead[4] = {0, 0, 0, 0};

enum TMetadataKind { mkExif, mkXMP };

const char* KindName(TMetadataKind kind) {
    return kind == mkExif ? "Exif" : "XMP";
}

bool IsOfKind(const THEIFItemInfo& info, TMetadataKind kind) {
    return kind == mkExif ? info.Type == FourCC("Exif")
                          : info.Type == FourCC("mime") && info.ContentType == XMPContentType;
}

// What a save does with one kind of metadata item.
struct TKindPlan {
    bool Given = false;
    std::vector<uint8_t> Data;        // the new item's data; empty when none is written
    std::optional<uint32_t> Reused;   // the item that takes the new data, keeping its ID
    std::vector<uint32_t> Removed;
    uint32_t NewItem = 0;             // when no item is reused
    uint64_t NewOffset = 0;           // of Data, in the output
};

// The output, piece by piece: bytes copied from the input, or bytes made here.
struct TPiece {
    int64_t OldStart = -1;  // -1 for made bytes
    int64_t OldEnd = -1;
    std::vector<uint8_t> Bytes;
    int64_t NewStart = 0;
    int64_t Size() const { return OldStart >= 0 ? OldEnd - OldStart : static_cast<int64_t>(Bytes.size()); }
};

struct TCut {
    int64_t Start, End;
    uint32_t Item;
};

class THEIFRewrite {
public:
    THEIFRewrite(TStream& input, const TContainerParts& parts)
        : FInput(input), FWalker(input, "HEIF"), FLayout(ReadHEIFLayout(input, FWalker)) {
        FoldBaseOffsets();
        PlanKind(mkExif, parts.Exif);
        PlanKind(mkXMP, parts.XMP);
        NoteDropped();
        CheckLocations();
        CutOldData();
        PlanPieces();
        PlaceNewData();
    }

    void Write(TStream& output) {
        for (const TPiece& piece : FPieces) {
            if (piece.OldStart < 0) {
                output.WriteBuffer(piece.Bytes.data(), piece.Size());
            } else if (piece.Size() > 0) {
                FInput.SetPosition(piece.OldStart);
                output.CopyFrom(FInput, piece.Size());
            }
        }
    }

private:
    // libheif writes version 1 locations with a base offset field and an extent offset field;
    // exiv2 (0.27) finds no item in such a list, and finds them once each base is folded into the
    // extent offsets and the field is gone, which states the same locations.
    void FoldBaseOffsets() {
        THEIFLocations& locations = FLayout.Locations;
        if (locations.Version == 0 || locations.BaseOffsetSize == 0 || locations.OffsetSize == 0) return;
        const uint64_t limit = locations.OffsetSize == 8 ? UINT64_MAX : (uint64_t{1} << (8 * locations.OffsetSize)) - 1;
        THEIFLocations folded = locations;
        for (THEIFLocation& item : folded.Items) {
            for (THEIFExtent& extent : item.Extents)
                if (!CheckedAdd(extent.Offset, item.BaseOffset, extent.Offset) || extent.Offset > limit) return;
            item.BaseOffset = 0;
        }
        folded.BaseOffsetSize = 0;
        locations = std::move(folded);
    }

    std::vector<uint32_t> PrimaryItemsOf(TMetadataKind kind) const {
        std::set<uint32_t> describing;
        if (FLayout.References) {
            for (const THEIFReference& reference : FLayout.References->References) {
                if (reference.Type == FourCC("cdsc") &&
                    std::find(reference.To.begin(), reference.To.end(), FLayout.Primary) != reference.To.end())
                    describing.insert(reference.From);
            }
        }
        std::vector<uint32_t> items;
        for (const THEIFItemInfo& info : FLayout.Infos.Items)
            if (IsOfKind(info, kind) && describing.count(info.ItemID) != 0) items.push_back(info.ItemID);
        return items;
    }

    void PlanKind(TMetadataKind kind, const std::optional<std::span<const uint8_t>>& part) {
        TKindPlan& plan = FPlans[kind];
        if (!part) return;
        plan.Given = true;
        std::vector<uint32_t> items = PrimaryItemsOf(kind);
        if (!part->empty()) {
            if (kind == mkExif) plan.Data.assign(std::begin(ExifItemHead), std::end(ExifItemHead));
            plan.Data.insert(plan.Data.end(), part->begin(), part->end());
            if (!items.empty()) {
                plan.Reused = items.front();
                items.erase(items.begin());
            }
        }
        plan.Removed = std::move(items);
        for (uint32_t id : plan.Removed) {
            for (const THEIFAssociations& entry : FLayout.Associations)
                if (entry.ItemID == id && !entry.PropertyIndexes.empty())
                    HEIFUnsupported(Format("the %s item %u to remove has properties", {KindName(kind), id}));
        }
    }

    bool Dropped(uint32_t id) const { return FDropped.count(id) != 0; }
    bool Removed(uint32_t id) const { return FRemoved.count(id) != 0; }

    void NoteDropped() {
        for (const TKindPlan& plan : FPlans) {
            if (plan.Reused) FDropped.insert(*plan.Reused);
            for (uint32_t id : plan.Removed) {
                FDropped.insert(id);
                FRemoved.insert(id);
            }
        }
    }

    static uint64_t ExtentStart(const THEIFLocation& item, const THEIFExtent& extent) {
        uint64_t start;
        if (!CheckedAdd(item.BaseOffset, extent.Offset, start))
            HEIFDamaged(Format("item %u's data offset does not fit in 64 bits", {item.ItemID}));
        return start;
    }

    void CheckLocations() const {
        for (const THEIFLocation& item : FLayout.Locations.Items) {
            if (item.Construction == THEIFConstruction::ItemOffset)
                HEIFUnsupported(Format("item %u is built from other items (construction method 2)", {item.ItemID}));
        }
    }

    // Where each dropped item's data lies: inside an mdat box, whose bytes it then leaves.
    void CutOldData() {
        for (const THEIFLocation& item : FLayout.Locations.Items) {
            if (!Dropped(item.ItemID)) continue;
            if (item.Construction != THEIFConstruction::FileOffset || item.DataReferenceIndex != 0)
                HEIFUnsupported(Format("metadata item %u keeps its data in idat or in another file", {item.ItemID}));
            if (item.Extents.size() != 1)
                HEIFUnsupported(Format("metadata item %u has its data in %d extents (fragmented)",
                                       {item.ItemID, static_cast<int64_t>(item.Extents.size())}));
            const THEIFExtent& extent = item.Extents.front();
            const uint64_t start = ExtentStart(item, extent);
            uint64_t end;
            if (extent.Length == 0 || !CheckedAdd(start, extent.Length, end) ||
                end > static_cast<uint64_t>(FLayout.Top.back().End))
                HEIFDamaged(Format("metadata item %u's data (offset %u, %u bytes) is not in the file",
                                   {item.ItemID, start, extent.Length}));
            bool placed = false;
            for (size_t i = 0; i < FLayout.Top.size() && !placed; ++i) {
                const TIsoBox& box = FLayout.Top[i];
                if (!box.Is("mdat") || start < static_cast<uint64_t>(box.ContentStart) ||
                    end > static_cast<uint64_t>(box.End))
                    continue;
                FCuts[i].push_back({static_cast<int64_t>(start), static_cast<int64_t>(end), item.ItemID});
                placed = true;
            }
            if (!placed)
                HEIFUnsupported(Format("metadata item %u's data lies outside the mdat boxes", {item.ItemID}));
        }
        for (auto& [box, cuts] : FCuts) {
            std::sort(cuts.begin(), cuts.end(), [](const TCut& a, const TCut& b) { return a.Start < b.Start; });
            for (size_t i = 1; i < cuts.size(); ++i)
                if (cuts[i].Start < cuts[i - 1].End)
                    HEIFUnsupported(Format("items %u and %u share their data", {cuts[i - 1].Item, cuts[i].Item}));
        }
    }

    void Copy(int64_t start, int64_t end) { FPieces.push_back({start, end, {}, 0}); }
    void Made(std::vector<uint8_t> bytes) { FPieces.push_back({-1, -1, std::move(bytes), 0}); }

    bool Appends() const {
        return std::any_of(std::begin(FPlans), std::end(FPlans), [](const TKindPlan& p) { return !p.Data.empty(); });
    }

    // Whether the box's size field says "to the end of the file".
    bool RunsToTheEnd(const TIsoBox& box) {
        uint8_t size[4];
        FInput.SetPosition(box.Start);
        FInput.ReadBuffer(size, sizeof size);
        return size[0] == 0 && size[1] == 0 && size[2] == 0 && size[3] == 0;
    }

    void PlanPieces() {
        for (size_t i = 0; i < FLayout.Top.size(); ++i) {
            const TIsoBox& box = FLayout.Top[i];
            if (i == FLayout.MetaIndex) {
                FMetaPiece = FPieces.size();
                Made({});
            } else if (auto cuts = FCuts.find(i); cuts != FCuts.end()) {
                int64_t kept = box.ContentSize();
                for (const TCut& cut : cuts->second) kept -= cut.End - cut.Start;
                // An mdat box holding nothing but the old metadata goes with it.
                if (kept == 0) continue;
                Made(HEIFBoxHeader(box.Type, static_cast<uint64_t>(kept)));
                int64_t at = box.ContentStart;
                for (const TCut& cut : cuts->second) {
                    Copy(at, cut.Start);
                    at = cut.End;
                }
                Copy(at, box.End);
            } else if (i + 1 == FLayout.Top.size() && Appends() && RunsToTheEnd(box)) {
                // It would take in the box put after it.
                Made(HEIFBoxHeader(box.Type, static_cast<uint64_t>(box.ContentSize()),
                                   box.Is("uuid") ? &box.UserType : nullptr));
                Copy(box.ContentStart, box.End);
            } else {
                Copy(box.Start, box.End);
            }
        }
    }

    uint32_t NextItemID() const {
        uint32_t highest = FLayout.Primary;
        for (const THEIFItemInfo& info : FLayout.Infos.Items) highest = std::max(highest, info.ItemID);
        for (const THEIFLocation& item : FLayout.Locations.Items) highest = std::max(highest, item.ItemID);
        for (const TKindPlan& plan : FPlans) highest = std::max(highest, plan.NewItem);
        if (highest == UINT32_MAX) HEIFUnsupported("no item ID left for a new item");
        return highest + 1;
    }

    void PlaceNewData() {
        for (TKindPlan& plan : FPlans)
            if (!plan.Data.empty() && !plan.Reused) plan.NewItem = NextItemID();
        if (Appends()) {
            std::vector<uint8_t> content;
            for (const TKindPlan& plan : FPlans) content.insert(content.end(), plan.Data.begin(), plan.Data.end());
            std::vector<uint8_t> box = HEIFBoxHeader(FourCC("mdat"), content.size());
            FNewDataStart = box.size();
            box.insert(box.end(), content.begin(), content.end());
            Made(std::move(box));
        }
        // The meta box's size does not hang on the offsets in it (their fields keep their sizes),
        // so it is made once to place everything after it and once more with the offsets.
        FPieces[FMetaPiece].Bytes = MakeMeta();
        int64_t at = 0;
        for (TPiece& piece : FPieces) {
            piece.NewStart = at;
            if (!CheckedAdd(at, piece.Size(), at)) HEIFUnsupported("a result too large");
        }
        for (const TPiece& piece : FPieces)
            if (piece.OldStart >= 0 && piece.Size() > 0) FCopies.push_back(&piece);
        uint64_t dataAt = static_cast<uint64_t>(FPieces.back().NewStart) + FNewDataStart;
        for (TKindPlan& plan : FPlans) {
            plan.NewOffset = dataAt;
            dataAt += plan.Data.size();
        }
        const size_t size = FPieces[FMetaPiece].Bytes.size();
        FPieces[FMetaPiece].Bytes = MakeMeta();
        if (FPieces[FMetaPiece].Bytes.size() != size) HEIFUnsupported("item locations whose size changes");
    }

    // The new offset of input bytes [start, start + length), when they are copied whole.
    std::optional<uint64_t> NewOffsetOf(uint64_t start, uint64_t length) const {
        auto after = std::upper_bound(FCopies.begin(), FCopies.end(), start,
                                      [](uint64_t at, const TPiece* piece) { return at < static_cast<uint64_t>(piece->OldStart); });
        if (after == FCopies.begin()) return std::nullopt;
        const TPiece& piece = **(after - 1);
        uint64_t end;
        if (!CheckedAdd(start, length, end) || end > static_cast<uint64_t>(piece.OldEnd)) return std::nullopt;
        return start - static_cast<uint64_t>(piece.OldStart) + static_cast<uint64_t>(piece.NewStart);
    }

    THEIFLocation Moved(const THEIFLocation& item) const {
        if (FCopies.empty() || item.Construction != THEIFConstruction::FileOffset || item.DataReferenceIndex != 0) return item;
        THEIFLocation moved = item;
        for (size_t i = 0; i < item.Extents.size(); ++i) {
            const THEIFExtent& extent = item.Extents[i];
            const uint64_t start = ExtentStart(item, extent);
            if (extent.Length == 0)
                HEIFUnsupported(Format("item %u's data runs to the end of the file (an extent length of 0)", {item.ItemID}));
            std::optional<uint64_t> now = NewOffsetOf(start, extent.Length);
            if (!now)
                HEIFUnsupported(Format("item %u's data (offset %u, %u bytes) does not lie within one box that is kept",
                                       {item.ItemID, start, extent.Length}));
            if (*now == start) continue;
            if (item.Extents.size() != 1)
                HEIFUnsupported(Format("item %u, whose data moves, has it in %d extents (fragmented)",
                                       {item.ItemID, static_cast<int64_t>(item.Extents.size())}));
            // Offsets are sums of the base and the extent's own: the one the item has moves.
            if (FLayout.Locations.BaseOffsetSize > 0)
                moved.BaseOffset = *now - extent.Offset;
            else if (FLayout.Locations.OffsetSize > 0)
                moved.Extents[i].Offset = *now;
            else
                HEIFUnsupported(Format("item %u moves, and its location has no offset", {item.ItemID}));
        }
        return moved;
    }

    THEIFLocation NewLocation(uint32_t id, const TKindPlan& plan) const {
        const THEIFLocations& locations = FLayout.Locations;
        if (locations.LengthSize == 0) HEIFUnsupported("item locations without lengths");
        THEIFLocation location;
        location.ItemID = id;
        THEIFExtent extent;
        extent.Length = plan.Data.size();
        // In the base offset when there is one, as libheif writes it: some readers (exiv2) take
        // only the first offset field of an entry.
        if (locations.BaseOffsetSize > 0)
            location.BaseOffset = plan.NewOffset;
        else if (locations.OffsetSize > 0)
            extent.Offset = plan.NewOffset;
        else
            HEIFUnsupported("item locations without offsets");
        location.Extents.push_back(extent);
        return location;
    }

    std::vector<uint8_t> MakeMeta() const {
        THEIFItemInfos infos = FLayout.Infos;
        THEIFLocations locations = FLayout.Locations;
        std::optional<THEIFReferences> references = FLayout.References;
        bool listChanged = false;
        std::erase_if(infos.Items, [&](const THEIFItemInfo& info) { return Removed(info.ItemID); });
        locations.Items.clear();
        std::set<uint32_t> located;
        for (const THEIFLocation& item : FLayout.Locations.Items) {
            if (Removed(item.ItemID)) continue;
            located.insert(item.ItemID);
            bool reused = false;
            for (const TKindPlan& plan : FPlans) {
                if (plan.Reused != item.ItemID) continue;
                locations.Items.push_back(NewLocation(item.ItemID, plan));
                reused = true;
            }
            if (!reused) locations.Items.push_back(Moved(item));
        }
        if (references) {
            for (THEIFReference& reference : references->References)
                std::erase_if(reference.To, [&](uint32_t id) { return Removed(id); });
            std::erase_if(references->References, [&](const THEIFReference& reference) {
                return Removed(reference.From) || reference.To.empty();
            });
        }
        for (const TKindPlan& plan : FPlans) {
            if (plan.Reused && located.count(*plan.Reused) == 0)
                locations.Items.push_back(NewLocation(*plan.Reused, plan));
            if (plan.NewItem == 0) continue;
            listChanged = true;
            const TMetadataKind kind = &plan == &FPlans[mkExif] ? mkExif : mkXMP;
            infos.Items.push_back({plan.NewItem, kind == mkExif ? FourCC("Exif") : FourCC("mime"),
                                   kind == mkExif ? "" : XMPContentType,
                                   MakeHEIFItemInfoEntry(plan.NewItem, kind == mkExif ? FourCC("Exif") : FourCC("mime"),
                                                         kind == mkExif ? "" : XMPContentType)});
            locations.Items.push_back(NewLocation(plan.NewItem, plan));
            if (!references) references = THEIFReferences{};
            references->References.push_back({FourCC("cdsc"), plan.NewItem, {FLayout.Primary}});
        }
        listChanged = listChanged || infos.Items.size() != FLayout.Infos.Items.size();

        std::vector<uint8_t> content(std::begin(FLayout.MetaHead), std::end(FLayout.MetaHead));
        auto append = [&](const std::vector<uint8_t>& bytes) { content.insert(content.end(), bytes.begin(), bytes.end()); };
        bool referencesWritten = false;
        for (const THEIFMetaChild& child : FLayout.MetaChildren) {
            if (child.Box.Is("iinf")) {
                append(listChanged ? WriteHEIFItemInfos(infos) : child.Bytes);
            } else if (child.Box.Is("iloc")) {
                append(WriteHEIFLocations(locations));
            } else if (child.Box.Is("iref")) {
                referencesWritten = true;
                if (!listChanged) append(child.Bytes);
                else if (!references->References.empty()) append(WriteHEIFReferences(*references));
            } else {
                append(child.Bytes);
            }
        }
        if (!referencesWritten && references && !references->References.empty())
            append(WriteHEIFReferences(*references));
        return Concat(HEIFBoxHeader(FourCC("meta"), content.size()), content);
    }

    static std::vector<uint8_t> Concat(std::vector<uint8_t> head, const std::vector<uint8_t>& tail) {
        head.insert(head.end(), tail.begin(), tail.end());
        return head;
    }

    TStream& FInput;
    TIsoBoxWalker FWalker;
    THEIFLayout FLayout;
    TKindPlan FPlans[2];
    std::map<size_t, std::vector<TCut>> FCuts;  // by top-level box
    std::vector<TPiece> FPieces;
    // The pieces copied from the input, in the input's order; empty until the pieces are placed.
    std::vector<const TPiece*> FCopies;
    std::set<uint32_t> FDropped, FRemoved;
    size_t FMetaPiece = 0;
    uint64_t FNewDataStart = 0;  // within the new mdat box
};

}  // namespace

void WriteHEIFMetadata(TStream& input, TStream& output, const TContainerParts& parts) {
    input.SetPosition(0);
    THEIFRewrite rewrite(input, parts);
    rewrite.Write(output);
}

std::optional<TPicturePixelSize> ReadHEIFPixelSize(TStream& stream) {
    stream.SetPosition(0);
    TIsoBoxWalker walker(stream, "HEIF");
    const THEIFLayout layout = ReadHEIFLayout(stream, walker);
    for (const THEIFAssociations& entry : layout.Associations) {
        if (entry.ItemID != layout.Primary) continue;
        for (uint16_t index : entry.PropertyIndexes) {
            if (index == 0 || index > layout.Properties.size()) continue;
            const TIsoBox& property = layout.Properties[index - 1];
            if (!property.Is("ispe")) continue;
            const auto [width, height] = ReadHEIFSpatialExtent(walker.ReadContent(property, MaxHEIFMetaBytes));
            return TPicturePixelSize{width, height};
        }
    }
    return std::nullopt;
}

}  // namespace lumivo
