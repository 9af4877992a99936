#include "exif/restore/metadata_groups.h"

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <iterator>

#include "exif/base/exif_exceptions.h"
#include "exif/base/metadata_block.h"
#include "exif/iptc/iptc_data.h"
#include "exif/model/exif_tag.h"
#include "exif/platform/checked_math.h"
#include "exif/platform/exceptions.h"
#include "exif/platform/memory_stream.h"
#include "exif/restore/destination_picture.h"
#include "exif/restore/metadata_group_members.h"
#include "exif/restore/swap_check.h"
#include "exif/xmp/xmp_merge.h"

namespace lumivo {

namespace {

struct TGroupWord {
    const char* Word;
    TMetadataGroup Group;
};

constexpr TGroupWord GroupWords[] = {
    {"gps", mgGPS},   {"makernote", mgMakerNote}, {"xmp", mgXMP},       {"iptc", mgIPTC},
    {"thumbnail", mgThumbnail}, {"exif", mgExif}, {"serial", mgSerial}, {"owner", mgOwner},
};

std::string GroupWordList() {
    return MetadataGroupNames(AllMetadataGroups);
}

// The sections whose tags belong to groups; the maker note's own section is read-only.
constexpr TExifSectionKind TagSections[] = {esGeneral, esDetails, esInterop, esGPS, esThumbnail};

// The XMP packet and the IPTC datasets travel whole; their tags in the main directory only say
// where a TIFF file keeps them.
constexpr TMetadataGroups WholeParts = mgXMP | mgIPTC;

// The groups with properties inside the XMP packet.
constexpr TMetadataGroups GroupsInXMP = mgGPS | mgExif | mgSerial | mgOwner | mgIPTC | mgThumbnail;

std::vector<uint8_t> SavedBytes(IStreamPersist& part) {
    TMemoryStream stream;
    part.SaveToStream(stream);
    return {stream.Memory(), stream.Memory() + stream.Size()};
}

// Readers tell a maker note's layout by the camera's make, and for some makers its model: a note
// that stays keeps them, whatever else of the Exif data goes.
bool ReadsTheNote(TExifData& data, TExifSectionKind kind, TTiffTagID id) {
    return kind == esGeneral && (id == ttMake || id == ttModel) &&
           data.GetSection(esDetails).Find(ttMakerNote) != nullptr;
}

void RemoveTags(TExifData& data, TMetadataGroups groups) {
    for (TExifSectionKind kind : TagSections) {
        TExtendableExifSection& section = data.GetSection(kind);
        std::vector<TTiffTagID> going;
        for (TExifTag* tag : section.Tags()) {
            if ((GroupOfTag(kind, tag->ID()) & groups) == 0) continue;
            if ((groups & mgMakerNote) == 0 && ReadsTheNote(data, kind, tag->ID())) continue;
            going.push_back(tag->ID());
        }
        section.Remove(going);
    }
}

// The tags of the groups as the destination has them, in place of the source's. The maker note
// keeps the offset it had in the destination, where its absolute offsets (if any) still hold.
void TakeTags(TExifData& data, TExifData& own, TMetadataGroups groups) {
    RemoveTags(data, groups);
    for (TExifSectionKind kind : TagSections) {
        TExtendableExifSection& into = data.GetSection(kind);
        for (TExifTag* tag : own.GetSection(kind).Tags()) {
            const TMetadataGroups group = GroupOfTag(kind, tag->ID());
            if ((group & groups) == 0 || (group & WholeParts) != 0) continue;
            if (kind == esDetails && tag->ID() == ttMakerNote) {
                TExifTag& note = into.LoadTag(ttMakerNote, static_cast<TTiffDataType>(tag->DataType()),
                                              {tag->DataBytes(), static_cast<size_t>(tag->DataSize())},
                                              tag->OriginalDataOffset64());
                data.DetectMakerNoteType(note);
                continue;
            }
            into.AddOrUpdate(tag->ID(), static_cast<TTiffDataType>(tag->DataType()), tag->ElementCount(),
                             tag->DataBytes());
        }
    }
}

// Raises when the packet cannot be parsed: a value that must go could not be found in it.
template <class F>
void EditingPacket(F&& edit) {
    try {
        edit();
    } catch (const EInvalidXMPPacket& e) {
        throw EVelkExifException(
            std::string("the XMP packet cannot be read, so the metadata groups cannot be chosen in it: ") + e.what());
    }
}

// The names of the top-level properties of the groups, by schema.
std::vector<std::pair<TXMPSchema*, std::vector<std::string>>> PropertiesOf(TXMPPacket& packet,
                                                                          TMetadataGroups groups) {
    std::vector<std::pair<TXMPSchema*, std::vector<std::string>>> found;
    for (TXMPSchema* schema : packet.GetEnumerator()) {
        std::vector<std::string> names;
        for (const auto& property : schema->Properties())
            if (GroupOfProperty(schema->NamespaceInfo().URI(), property->Name()) & groups)
                names.push_back(property->Name());
        if (!names.empty()) found.emplace_back(schema, std::move(names));
    }
    return found;
}

// The groups' properties of the destination's packet, in place of the source's.
void TakeProperties(TXMPPacket& packet, TXMPPacket& own, TMetadataGroups groups) {
    RemoveGroupProperties(packet, groups);
    for (auto& [schema, names] : PropertiesOf(own, groups)) {
        for (const std::string& name : names) ReplaceProperty(packet, *schema, *schema->FindProperty(name));
    }
}

// The IIM datasets that name a person.
void RemoveOwnerDatasets(TIPTCData& iptc) {
    iptc.SetBylineDetails(TIPTCRepeatablePairs{});
    iptc.SetBylines({});
    iptc.SetBylineTitles({});
    iptc.SetCredit("");
    iptc.SetCopyrightNotice("");
    iptc.SetContacts({});
}

bool HasOwnerDatasets(TIPTCData& iptc) {
    return !iptc.Bylines().empty() || !iptc.BylineTitles().empty() || !iptc.Credit().empty() ||
           !iptc.CopyrightNotice().empty() || !iptc.Contacts().empty();
}

void TakeOwnerDatasets(TIPTCData& iptc, TIPTCData& own) {
    RemoveOwnerDatasets(iptc);
    iptc.SetBylineDetails(own.BylineDetails());
    iptc.SetCredit(own.Credit());
    iptc.SetCopyrightNotice(own.CopyrightNotice());
    iptc.SetContacts(own.Contacts());
}

void LoadIIM(TIPTCData& iptc, std::span<const uint8_t> bytes) {
    TUserMemoryStream stream(bytes.data(), static_cast<int64_t>(bytes.size()));
    iptc.LoadFromStream(stream);
}

// The destination's own IPTC datasets as IIM bytes; empty when it has none. A file the IPTC
// reader does not know (PNG, WebP, HEIF) has them in its container's metadata.
std::vector<uint8_t> DestinationIIM(const std::string& destination, TExifData* own) {
    TIPTCData iptc;
    if (!IsSidecarName(destination) && iptc.LoadFromGraphic(destination)) return SavedBytes(iptc);
    if (own != nullptr && !own->EmbeddedIPTC().Empty()) return SavedBytes(own->EmbeddedIPTC());
    return {};
}

// Blanks the maker note's entries of the groups where they lie: removing them would move the
// note's other values away from the offsets its directory gives them.
void BlankMakerNoteEntries(TExifData& data, TMetadataGroups groups) {
    TExifTag* note = data.GetSection(esDetails).Find(ttMakerNote);
    if (note == nullptr || !data.HasMakerNote()) return;
    const TExifMakerNoteClass noteClass = data.MakerNoteType();
    TMakerNoteLayout layout;
    if (!MakerNoteLayoutOf(noteClass, *note, layout)) return;
    std::vector<std::pair<int64_t, int64_t>> spans;
    for (TExifTag* entry : data.GetSection(esMakerNote).Tags()) {
        if ((GroupOfMakerNoteEntry(noteClass, entry->ID()) & groups) == 0) continue;
        int64_t start = 0, end = 0;
        if (!CheckedAdd(layout.Base, entry->OriginalDataOffset64(), start) ||
            !CheckedAdd(start, static_cast<int64_t>(entry->DataSize()), end) || start < 0 ||
            end > note->DataSize())
            continue;
        spans.emplace_back(start, end);
    }
    if (spans.empty()) return;
    std::vector<uint8_t> bytes(note->DataBytes(), note->DataBytes() + note->DataSize());
    for (auto [start, end] : spans)
        std::fill(bytes.begin() + static_cast<ptrdiff_t>(start), bytes.begin() + static_cast<ptrdiff_t>(end), 0);
    const int64_t offset = note->OriginalDataOffset64();
    data.GetSection(esDetails).LoadTag(ttMakerNote, static_cast<TTiffDataType>(note->DataType()), bytes, offset);
    data.DetectMakerNoteType(*data.GetSection(esDetails).Find(ttMakerNote));
}

void KeepOwn(TExifData& data, std::optional<std::vector<uint8_t>>& iptc, const std::string& destination,
             TMetadataGroups kept) {
    if (IsSidecarName(destination)) {
        // A sidecar keeps whatever the save does not write into it.
        RemoveTags(data, kept);
        if (kept & mgXMP)
            data.XMPPacket().Clear();
        else
            EditingPacket([&] { RemoveGroupProperties(data.XMPPacket(), kept); });
        return;
    }
    TExifData own;
    // A destination that cannot be read has nothing of its own: the groups end absent.
    const bool readable = LoadDestinationMetadata(destination, own);
    TakeTags(data, own, kept);
    if (kept & mgThumbnail) data.SetThumbnail(own.HasThumbnail() ? &own.Thumbnail() : nullptr);
    if (kept & mgXMP)
        data.XMPPacket().Assign(&own.XMPPacket());
    else if (kept & GroupsInXMP)
        EditingPacket([&] { TakeProperties(data.XMPPacket(), own.XMPPacket(), kept); });
    if (kept & mgIPTC) {
        iptc.reset();
        data.EmbeddedIPTC().Clear();
    } else if ((kept & mgOwner) && iptc) {
        TIPTCData carried, ownIPTC;
        LoadIIM(carried, *iptc);
        LoadIIM(ownIPTC, DestinationIIM(destination, readable ? &own : nullptr));
        TakeOwnerDatasets(carried, ownIPTC);
        iptc = SavedBytes(carried);
        data.EmbeddedIPTC().Clear();
    }
}

void LeaveOut(TExifData& data, std::optional<std::vector<uint8_t>>& iptc, const std::string& destination,
              TMetadataGroups excluded) {
    if ((excluded & (mgSerial | mgOwner)) && !(excluded & mgMakerNote)) BlankMakerNoteEntries(data, excluded);
    RemoveTags(data, excluded);
    if (excluded & mgThumbnail) data.SetThumbnail(nullptr);
    if (excluded & mgXMP) {
        data.XMPPacket().Clear();
        // Nothing the save mirrors (the pixel size, the orientation) may bring a packet back.
        data.SetXMPWritePolicy(xwUpdateIfExists);
    } else if (excluded & GroupsInXMP) {
        EditingPacket([&] { RemoveGroupProperties(data.XMPPacket(), excluded); });
    }
    if (IsSidecarName(destination)) return;
    if (excluded & mgIPTC) {
        iptc.emplace();
        data.EmbeddedIPTC().Clear();
    } else if (excluded & mgOwner) {
        // The destination's own datasets stay where none are carried: its people's names go from them.
        std::vector<uint8_t> bytes;
        if (iptc) {
            bytes = *iptc;
        } else {
            TExifData own;
            const bool readable = LoadDestinationMetadata(destination, own);
            bytes = DestinationIIM(destination, readable ? &own : nullptr);
        }
        TIPTCData datasets;
        LoadIIM(datasets, bytes);
        // The destination's own datasets are written anew only when a name must leave them.
        if (iptc || HasOwnerDatasets(datasets)) {
            RemoveOwnerDatasets(datasets);
            iptc = SavedBytes(datasets);
        }
        data.EmbeddedIPTC().Clear();
    }
}

}  // namespace

TMetadataGroups ParseMetadataGroups(std::string_view list) {
    TMetadataGroups groups = 0;
    size_t start = 0;
    while (true) {
        const size_t comma = std::min(list.find(',', start), list.size());
        std::string word(list.substr(start, comma - start));
        auto blank = [](unsigned char c) { return std::isspace(c) != 0; };
        word.erase(word.begin(), std::find_if_not(word.begin(), word.end(), blank));
        word.erase(std::find_if_not(word.rbegin(), word.rend(), blank).base(), word.end());
        std::transform(word.begin(), word.end(), word.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if (word.empty())
            throw EConvertError("a group is missing in \"" + std::string(list) + "\" (groups: " + GroupWordList() + ")");
        const auto found = std::find_if(std::begin(GroupWords), std::end(GroupWords),
                                        [&](const TGroupWord& known) { return word == known.Word; });
        if (found == std::end(GroupWords))
            throw EConvertError("unknown group \"" + word + "\" (groups: " + GroupWordList() + ")");
        groups |= found->Group;
        if (comma == list.size()) return groups;
        start = comma + 1;
    }
}

std::string MetadataGroupNames(TMetadataGroups groups) {
    std::string names;
    for (const TGroupWord& word : GroupWords)
        if (groups & word.Group) names += (names.empty() ? "" : ", ") + std::string(word.Word);
    return names;
}

bool RemoveGroupProperties(TXMPPacket& packet, TMetadataGroups groups) {
    bool removed = false;
    for (auto& [schema, names] : PropertiesOf(packet, groups)) removed = schema->RemoveProperties(names) || removed;
    return removed;
}

void SelectMetadata(TExifData& data, std::optional<std::vector<uint8_t>>& iptc, const std::string& destination,
                    const TMetadataSelection& selection) {
    const TMetadataGroups excluded = selection.Excluded & AllMetadataGroups;
    // A group both left out and kept is left out: what a user asked not to publish never reaches
    // the file, whoever's value it is.
    const TMetadataGroups kept = selection.Kept & AllMetadataGroups & ~excluded;
    if (kept != 0) KeepOwn(data, iptc, destination, kept);
    if (excluded != 0) LeaveOut(data, iptc, destination, excluded);
}

}  // namespace lumivo
