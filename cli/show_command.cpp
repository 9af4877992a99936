/*
 * Implements the show subcommand: loads a picture's Exif data, turns it into named properties
 * through ShowProperties and prints them as one JSON object or as "Name: value" lines.
 * TShowOptions adds --all and --raw to the common file options. RegisterShowCommand binds the
 * flags to a shared options object that its callback passes to RunShow, and RunShow's result
 * becomes the exit status.
 */
#include "cli/show_command.h"

#include <iostream>
#include <memory>
#include <string>

#include "cli/failure_text.h"
#include "cli/file_command.h"
#include "cli/property_values.h"

#include "exif/base/exif_exceptions.h"
#include "exif/formats/picture_format.h"
#include "exif/model/exif_data.h"
#include "exif/platform/file_stream.h"

namespace lumivo::cli {

namespace {

struct TShowOptions : TFileCommandOptions {
    bool All = false;
    bool Raw = false;
};

int RunShow(const TShowOptions& options) {
    TExifData data;
    std::string error;
    std::vector<TShownExifProperty> properties;
    const char* format = nullptr;
    try {
        TFileStream stream(options.FileName, fmOpenRead | fmShareDenyWrite);
        // The format is named before loading, so the JSON output still reports it when loading
        // fails.
        format = PictureFormatName(DetectPictureFormat(stream));
        if (!data.LoadFromGraphic(stream)) throw EUnsupportedGraphicFormat();
        if (data.Empty()) ReportNoExifData(options);
        properties = ShowProperties(data, error);
    } catch (const std::exception& e) {
        // Half-loaded data would pass for a file without those tags, so nothing is listed.
        error = FailureText(e);
    }
    if (options.Json) {
        json values = json::object();
        for (auto& property : properties) {
            // People-only properties are left out of JSON, which holds stored values; missing ones
            // stay in, so --all does not change the JSON.
            if (!property.ForPeopleOnly) values[property.Name] = std::move(property.Value);
        }
        PrintJson({{"file", options.FileName},
                   {"format", format != nullptr ? json(format) : json(nullptr)},
                   {"properties", std::move(values)}},
                  error);
    } else {
        for (const auto& property : properties) {
            if ((property.Missing && !options.All) || (property.ForPeopleOnly && options.Raw)) continue;
            // --raw prints Text, the value as stored; otherwise Wording, the value worded for
            // people.
            const std::string& text = options.Raw ? property.Text : property.Wording;
            // No space follows the colon when the text is empty, so no line ends in a space.
            std::cout << property.Name << ':' << (text.empty() ? "" : " ") << text << '\n';
        }
    }
    return Finish(options, error);
}

}  // namespace

void RegisterShowCommand(CLI::App& app, int& status) {
    // The shared pointer keeps the options alive for the callback after this function returns; the
    // parser writes the parsed values into it.
    auto options = std::make_shared<TShowOptions>();
    CLI::App* command =
        app.add_subcommand("show", "Print the typed Exif properties of a picture");
    command->add_option("FILE", options->FileName, PictureFileHelp)->required();
    command->add_flag("--json", options->Json, "print JSON (with every property) instead of text");
    command->add_flag("--all", options->All, "also list the properties that are missing");
    command->add_flag("--raw", options->Raw, "print the values as stored instead of worded for people");
    // status is captured by reference, so the caller's int must outlive the parse.
    command->callback([options, &status] { status = RunShow(*options); });
}

}  // namespace lumivo::cli
