/*
 * Adds the group-selection and time-correction options shared by restore and write, then turns
 * their stored strings into the engine's run options. AddMetadataOptions binds each option to a
 * field of a TMetadataOptions that its validators and completion callback reference, so that
 * struct must outlive parsing. Each validator runs the same library parser that
 * ApplyMetadataOptions runs later, so a value that passes parsing is read again without a second
 * check. The two calls go in that order: add before parsing, apply after it.
 */
#include "cli/metadata_options.h"

#include <functional>

#include "exif/platform/exceptions.h"
#include "exif/restore/metadata_groups.h"
#include "exif/restore/time_correction.h"

namespace lumivo::cli {

namespace {

// A validator from one of the library's readers: its refusal is the message.
template <class TParse>
CLI::Validator ReadBy(TParse parse, const std::string& name) {
    // An empty string accepts the value and a non-empty one is the error message. Only
    // EConvertError becomes a message; any other exception from the parser propagates out of
    // parsing.
    return CLI::Validator(
        [parse](const std::string& text) {
            try {
                parse(text);
                return std::string();
            } catch (const EConvertError& e) {
                return std::string(e.what());
            }
        },
        name);
}

}  // namespace

void AddMetadataOptions(CLI::App& command, TMetadataOptions& options) {
    const std::string groups = "gps, makernote, xmp, iptc, thumbnail, exif (the rest of the Exif data), serial "
                               "(camera and lens serial numbers), owner (artist, copyright, owner name)";
    // The pointer is kept so that --only can declare itself exclusive of --exclude. Both options
    // set Excluded, so neither could silently override the other.
    CLI::Option* exclude =
        command.add_option("--exclude", options.Exclude, "leave these groups out of every file: " + groups)
            ->check(ReadBy(ParseMetadataGroups, "GROUPS"));
    command.add_option("--only", options.Only, "write only these groups, leaving out the others")
        ->check(ReadBy(ParseMetadataGroups, "GROUPS"))
        ->excludes(exclude);
    command.add_option("--keep", options.Keep, "keep each file's own values of these groups (not one left out)")
        ->check(ReadBy(ParseMetadataGroups, "GROUPS"));
    // A group both left out and kept would be a contradiction the user should see, not one the
    // program settles silently.
    command.parse_complete_callback([&options] {
        // This runs once the whole command line is parsed, when all three strings are known. It
        // builds a scratch TRestoreOptions through ApplyMetadataOptions, so Excluded is worked out
        // exactly as the run will. For example, --only gps --keep xmp excludes every group but
        // gps, xmp among them, so the check fails with "xmp". CLI11 reports the thrown
        // ValidationError as a parse error.
        if (options.Keep.empty() || (options.Exclude.empty() && options.Only.empty())) return;
        TRestoreOptions run;
        ApplyMetadataOptions(options, run);
        if (const std::string both = MetadataGroupNames(run.Selection.Excluded & run.Selection.Kept); !both.empty())
            throw CLI::ValidationError("--keep", "a group cannot be both left out and kept: " + both);
    });
    CLI::Option* shift =
        command
            .add_option("--shift-time", options.ShiftTime,
                         "move every date-time by [+-]HH:MM[:SS], days before it (\"+1 02:00\", "
                         "--shift-time=-01:00); the GPS date and time only with --shift-gps-time")
            ->check(ReadBy(ParseTimeShift, "SHIFT"));
    // Giving --shift-gps-time without --shift-time is refused while parsing rather than ignored.
    command.add_flag("--shift-gps-time", options.ShiftGPSTime, "move the GPS date and time by --shift-time too")
        ->needs(shift);
    command
        .add_option("--time-zone", options.TimeZone,
                    "set the time zone of the date-times (+HH:MM, -HH:MM or Z) without moving them")
        ->check(ReadBy(ParseTimeZone, "ZONE"));
}

void ApplyMetadataOptions(const TMetadataOptions& options, TRestoreOptions& run) {
    // An empty string leaves the field as the caller set it, so only the options actually given
    // change run.
    if (!options.Exclude.empty()) run.Selection.Excluded = ParseMetadataGroups(options.Exclude);
    // --only is the complement within AllMetadataGroups: --only gps leaves every other group
    // excluded.
    if (!options.Only.empty()) run.Selection.Excluded = AllMetadataGroups & ~ParseMetadataGroups(options.Only);
    if (!options.Keep.empty()) run.Selection.Kept = ParseMetadataGroups(options.Keep);
    if (!options.ShiftTime.empty()) run.Times.ShiftSeconds = ParseTimeShift(options.ShiftTime);
    // Unlike the string options, the flag is copied unconditionally, so false overwrites whatever
    // run held.
    run.Times.ShiftGPS = options.ShiftGPSTime;
    if (!options.TimeZone.empty()) run.Times.ZoneMinutes = ParseTimeZone(options.TimeZone);
}

}  // namespace lumivo::cli
