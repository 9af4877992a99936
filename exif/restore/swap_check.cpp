/*
 * Compares a destination's Exif with its source's to catch a restore given the wrong way round.
 * CameraMetadataOnlyIn looks for a maker note, Make, Model and DateTimeOriginal that only the
 * destination has, and for a destination holding clearly more camera entries as counted by
 * CameraEntryCount, which leaves out structure tags. LoadDestinationMetadata reads the destination
 * beforehand, opening only regular files. FoundText and SwapMessage turn the findings into the
 * text the user sees.
 */
#include "exif/restore/swap_check.h"

#include <sys/stat.h>

#include <exception>

#include "exif/model/exif_tag.h"
#include "exif/platform/checked_math.h"
#include "exif/tiff/tag_ids.h"

namespace lumivo {

namespace {

// True when the section holds the tag at all, whatever its value.
bool HasTag(TExifData& data, TExifSectionKind kind, TTiffTagID id) {
    return data.GetSection(kind).Find(id) != nullptr;
}

}  // namespace

bool IsStructureTag(TTiffTagID id) {
    return id == ttExifOffset || id == ttGPSOffset || id == ttInteropOffset || id == PaddingTagID ||
           id == ttOffsetSchema;
}

int CameraEntryCount(TExifData& data) {
    int count = 0;
    for (TExifSectionKind kind : {esGeneral, esDetails, esGPS, esInterop}) {
        for (TExifTag* tag : data.GetSection(kind).Tags())
            if (!IsStructureTag(tag->ID())) ++count;
    }
    return count;
}

TCameraMetadataFound CameraMetadataOnlyIn(TExifData& destination, TExifData& source) {
    TCameraMetadataFound found;
    found.MakerNote = destination.HasMakerNote() && !source.HasMakerNote();
    struct TNamed {
        TExifSectionKind kind;
        TTiffTagID id;
        const char* name;
    };
    for (const TNamed& tag : {TNamed{esGeneral, ttMake, "Make"}, TNamed{esGeneral, ttModel, "Model"},
                              TNamed{esDetails, ttDateTimeOriginal, "DateTimeOriginal"}}) {
        if (HasTag(destination, tag.kind, tag.id) && !HasTag(source, tag.kind, tag.id))
            found.Tags.emplace_back(tag.name);
    }
    // Worked example: a source with 9 entries gives twice 18 and margin 33, so the destination
    // needs at least 33; a source with 30 gives 60 and 54, so it needs 61. Few entries are decided
    // by the margin, many by the doubling.
    const int destinationCount = CameraEntryCount(destination), sourceCount = CameraEntryCount(source);
    // Counts of tags held in memory, far from overflowing, but summed the one checked way.
    int twice = 0, margin = 0;
    // Should either sum overflow, Entries stays unset rather than comparing against a wrong bound.
    if (CheckedMultiply(sourceCount, 2, twice) && CheckedAdd(sourceCount, MoreEntriesMargin, margin) &&
        destinationCount > twice && destinationCount >= margin)
        found.Entries = std::pair{destinationCount, sourceCount};
    return found;
}

bool LoadDestinationMetadata(const std::string& fileName, TExifData& data) {
    struct stat info {};
    // stat follows symbolic links, so a link to a regular file passes; a missing file, folder,
    // pipe or device returns false without being opened.
    if (::stat(fileName.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
    try {
        // A false from LoadFromGraphic also falls through to Clear, so nothing partly loaded is
        // left in data.
        if (data.LoadFromGraphic(fileName)) return true;
    } catch (const std::exception&) {
        // A destination the library cannot read fails in the restore itself, with its reason.
    }
    data.Clear();
    return false;
}

std::string FoundText(const TCameraMetadataFound& found) {
    std::string text;
    // Joins the items with ", ", with no separator before the first.
    auto add = [&](const std::string& item) { text += (text.empty() ? "" : ", ") + item; };
    if (found.MakerNote) add("maker note");
    for (const std::string& tag : found.Tags) add(tag);
    // A pair of {41, 9} reads "41 Exif entries against 9".
    if (found.Entries)
        add(std::to_string(found.Entries->first) + " Exif entries against " + std::to_string(found.Entries->second));
    return text;
}

std::string SwapMessage(const std::string& source, const std::string& destination,
                        const TCameraMetadataFound& found) {
    return destination + " has camera metadata that " + source + " lacks (" + FoundText(found) + "); were " +
           source + " and " + destination + " swapped? --force restores anyway";
}

}  // namespace lumivo
