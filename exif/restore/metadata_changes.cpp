/*
 * Compares the metadata a picture has now with what a save would leave in it. PreviewSave reads
 * the file's Exif and IPTC as found, runs the save into a memory stream and reads that result back
 * the same way. It then hands both sides to CompareMetadata. That comparison lists Exif tags per
 * section as added, replaced or removed. It gives the maker note, XMP, IPTC and thumbnail one
 * change each, judged on their bytes, and reports Orientation as its values before and after.
 */
#include "exif/restore/metadata_changes.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <map>
#include <utility>
#include <vector>

#include "exif/base/exif_exceptions.h"
#include "exif/iptc/iptc_data.h"
#include "exif/model/exif_tag.h"
#include "exif/model/tag_names.h"
#include "exif/platform/exceptions.h"
#include "exif/platform/file_stream.h"
#include "exif/platform/memory_stream.h"
#include "exif/restore/swap_check.h"
#include "exif/tiff/tag_ids.h"

namespace lumivo {

namespace {

using TBytes = std::vector<uint8_t>;

// Pairs a section with the prefix its entries are named by.
struct TNamedSection {
    const char* Name;
    TExifSectionKind Kind;
};

// In the order the tags command lists them.
constexpr TNamedSection ComparedSections[] = {
    {"general", esGeneral}, {"details", esDetails}, {"interop", esInterop}, {"gps", esGPS}};

// A tag as a save writes it: type, count and bytes.
struct TEntry {
    uint16_t DataType = 0;
    int32_t Count = 0;
    TBytes Data;
    // Equal only when type, count and every byte match, so a retyped tag with the same value
    // counts as replaced.
    bool operator==(const TEntry&) const = default;
};

// The maker note and the Orientation have changes of their own.
std::map<TTiffTagID, TEntry> EntriesOf(TExifData& data, TExifSectionKind kind) {
    // Keyed by ID, so the lists come out in ascending ID within each section, and a repeated ID
    // keeps the last tag's entry.
    std::map<TTiffTagID, TEntry> entries;
    for (TExifTag* tag : data.GetSection(kind).Tags()) {
        if (IsStructureTag(tag->ID()) || (kind == esDetails && tag->ID() == ttMakerNote)) continue;
        const uint8_t* bytes = tag->DataBytes();
        entries[tag->ID()] = {tag->DataType(), tag->ElementCount(),
                              TBytes(bytes, bytes + std::max(tag->DataSize(), 0))};
    }
    return entries;
}

std::string EntryName(const char* section, TExifSectionKind kind, TTiffTagID id) {
    std::string_view name = TagName(kind, id);
    if (!name.empty()) return std::string(section) + "." + std::string(name);
    char hex[8];
    // A tag without a name gets four hex digits: ID 0x1234 in the details section becomes
    // "details.0x1234".
    std::snprintf(hex, sizeof hex, "0x%04X", static_cast<unsigned>(id));
    return std::string(section) + "." + hex;
}

TPartChange ChangeOf(const TBytes& before, const TBytes& after) {
    // Presence is judged by emptiness: no bytes on both sides is None, bytes only after is Added,
    // bytes only before is Removed, and differing bytes are Replaced.
    if (before.empty()) return after.empty() ? TPartChange::None : TPartChange::Added;
    if (after.empty()) return TPartChange::Removed;
    return before == after ? TPartChange::None : TPartChange::Replaced;
}

TBytes MakerNoteBytes(TExifData& data) {
    if (!data.HasMakerNote()) return {};
    TExifTag* note = data.GetSection(esDetails).Find(ttMakerNote);
    return TBytes(note->DataBytes(), note->DataBytes() + std::max(note->DataSize(), 0));
}

TBytes Saved(IStreamPersistEx& part) {
    // An empty part gives no bytes without a save, which ChangeOf reads as absent.
    if (part.Empty()) return {};
    TMemoryStream stream;
    part.SaveToStream(stream);
    const auto* bytes = static_cast<const uint8_t*>(stream.Memory());
    return TBytes(bytes, bytes + stream.Size());
}

// An XMP packet that cannot be parsed is compared by what a save would write of it.
TBytes XMPBytes(TExifData& data) {
    // A packet whose save raises counts as absent.
    try {
        return Saved(data.XMPPacket());
    } catch (const std::exception&) {
        return {};
    }
}

TBytes ThumbnailBytes(TExifData& data) {
    if (!data.HasThumbnail()) return {};
    TMemoryStream stream;
    data.Thumbnail().SaveToStream(stream);
    const auto* bytes = static_cast<const uint8_t*>(stream.Memory());
    return TBytes(bytes, bytes + stream.Size());
}

std::optional<int> OrientationOf(TExifData& data) {
    uint16_t value;
    // No word value at index 0 means no orientation.
    if (!data.GetSection(esGeneral).TryGetWordValue(ttOrientation, 0, value)) return std::nullopt;
    return value;
}

// What a reader of the picture finds: a picture whose metadata cannot be read has none.
void LoadAsFound(TStream& stream, TExifData& data, TBytes& iptc) {
    // The Exif and IPTC reads are guarded separately and each rewinds first, so one failing does
    // not stop the other.
    try {
        stream.SetPosition(0);
        if (!data.LoadFromGraphic(stream)) data.Clear();
    } catch (const std::exception&) {
        data.Clear();
    }
    try {
        stream.SetPosition(0);
        iptc = ReadIPTCBytes(stream);
    } catch (const std::exception&) {
        iptc.clear();
    }
}

}  // namespace

TMetadataChanges CompareMetadata(TExifData& before, TExifData& after, std::span<const uint8_t> iptcBefore,
                                 std::span<const uint8_t> iptcAfter) {
    TMetadataChanges changes;
    for (const TNamedSection& section : ComparedSections) {
        const std::map<TTiffTagID, TEntry> old = EntriesOf(before, section.Kind);
        const std::map<TTiffTagID, TEntry> now = EntriesOf(after, section.Kind);
        // Tags only in the new entries are added and tags in both with different entries are
        // replaced; the second loop finds the removed ones.
        for (const auto& [id, entry] : now) {
            // Orientation is left out of the lists because its values are reported separately.
            if (section.Kind == esGeneral && id == ttOrientation) continue;
            auto found = old.find(id);
            if (found == old.end())
                changes.Added.push_back(EntryName(section.Name, section.Kind, id));
            else if (!(found->second == entry))
                changes.Replaced.push_back(EntryName(section.Name, section.Kind, id));
        }
        for (const auto& [id, entry] : old) {
            if (section.Kind == esGeneral && id == ttOrientation) continue;
            if (!now.contains(id)) changes.Removed.push_back(EntryName(section.Name, section.Kind, id));
        }
    }
    changes.MakerNote = ChangeOf(MakerNoteBytes(before), MakerNoteBytes(after));
    changes.XMP = ChangeOf(XMPBytes(before), XMPBytes(after));
    changes.IPTC = ChangeOf(TBytes(iptcBefore.begin(), iptcBefore.end()), TBytes(iptcAfter.begin(), iptcAfter.end()));
    changes.Thumbnail = ChangeOf(ThumbnailBytes(before), ThumbnailBytes(after));
    changes.OrientationBefore = OrientationOf(before);
    changes.OrientationAfter = OrientationOf(after);
    return changes;
}

TMetadataChanges PreviewSave(TExifData& data, const std::string& fileName, IStreamPersistEx* fileIPTC) {
    // Opened without waiting, so a pipe cannot hold the run up, and refused as the real save
    // refuses anything but a regular file.
    TFileStream file(fileName, fmOpenRead | fmShareDenyWrite);
    struct stat info {};
    // A failed fstat is refused like any file that is not regular.
    if (::fstat(file.Handle(), &info) != 0 || !S_ISREG(info.st_mode)) RaiseNotARegularFile(fileName);
    TExifData before;
    TBytes iptcBefore;
    LoadAsFound(file, before, iptcBefore);

    // LoadAsFound leaves the position wherever its readers stopped, so the file is rewound before
    // the save method is chosen.
    file.SetPosition(0);
    TSaveMethod save;
    try {
        save = data.GetGraphicSaveMethod(file, fileIPTC);
    } catch (const ECameraRawTarget&) {
        // Raised again, now naming the file.
        throw ECameraRawTarget(fileName);
    }
    if (!save) throw EUnsupportedGraphicFormat();
    // Rewound again so the save starts at the file's start, whatever position GetGraphicSaveMethod
    // left.
    file.SetPosition(0);
    TMemoryStream written;
    // The whole new file is written into memory, so memory use grows with the file's size.
    save(file, written);

    TExifData after;
    TBytes iptcAfter;
    // The result is read with the same LoadAsFound as the file, so both sides are judged alike,
    // failures included.
    LoadAsFound(written, after, iptcAfter);
    return CompareMetadata(before, after, iptcBefore, iptcAfter);
}

}  // namespace lumivo
