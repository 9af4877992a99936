/*
 * Turns a TMetadataChanges record into a JSON object for scripts or indented text lines for
 * people. Both forms name the four parts through PartChangeName, so their words agree; an absent
 * orientation is null in JSON and "none" in text.
 */
#include "cli/dry_run_report.h"

#include <optional>
#include <vector>

namespace lumivo::cli {

namespace {

// TPartChange::None and any value outside the listed ones read as "unchanged".
const char* PartChangeName(TPartChange change) {
    switch (change) {
        case TPartChange::Added:
            return "added";
        case TPartChange::Replaced:
            return "replaced";
        case TPartChange::Removed:
            return "removed";
        case TPartChange::None:
        default:
            return "unchanged";
    }
}

json OptionalOrientation(const std::optional<int>& value) {
    return value ? json(*value) : json(nullptr);
}

std::string OrientationText(const std::optional<int>& value) {
    return value ? std::to_string(*value) : std::string("none");
}

std::string Joined(const std::vector<std::string>& names) {
    std::string text;
    // The separator is added only once text is non-empty, so {"A", "B"} gives "A, B" and an empty
    // list gives "".
    for (const std::string& name : names) text += (text.empty() ? "" : ", ") + name;
    return text;
}

}  // namespace

// Every part and both orientations are listed even when nothing changed, so the object always has
// the same keys.
json DescribeChanges(const TMetadataChanges& changes) {
    return {{"added", changes.Added},
            {"replaced", changes.Replaced},
            {"removed", changes.Removed},
            {"makerNote", PartChangeName(changes.MakerNote)},
            {"xmp", PartChangeName(changes.XMP)},
            {"iptc", PartChangeName(changes.IPTC)},
            {"thumbnail", PartChangeName(changes.Thumbnail)},
            {"orientation",
             {{"before", OptionalOrientation(changes.OrientationBefore)},
              {"after", OptionalOrientation(changes.OrientationAfter)}}}};
}

std::string ChangesText(const TMetadataChanges& changes) {
    std::string text;
    // Each line starts with a newline and two spaces, so the result itself begins with a line
    // break.
    auto line = [&](const std::string& what) { text += "\n  " + what; };
    if (!changes.Added.empty()) line("Exif entries added: " + Joined(changes.Added));
    if (!changes.Replaced.empty()) line("Exif entries replaced: " + Joined(changes.Replaced));
    if (!changes.Removed.empty()) line("Exif entries removed: " + Joined(changes.Removed));
    const std::pair<const char*, TPartChange> parts[] = {{"maker note", changes.MakerNote},
                                                         {"XMP", changes.XMP},
                                                         {"IPTC", changes.IPTC},
                                                         {"thumbnail", changes.Thumbnail}};
    // Parts left at None get no line, unlike the JSON form, which lists every part.
    for (const auto& [name, change] : parts)
        if (change != TPartChange::None) line(std::string(name) + ": " + PartChangeName(change));
    // The optionals compare equal when both are absent or hold the same number; 6 against no tag
    // is a change, printed "6 -> none".
    if (changes.OrientationBefore != changes.OrientationAfter)
        line("orientation: " + OrientationText(changes.OrientationBefore) + " -> " +
             OrientationText(changes.OrientationAfter));
    // text is empty only when no line above was added.
    if (text.empty()) line("nothing would change");
    return text;
}

}  // namespace lumivo::cli
