/*
 * Runs the iptc subcommand: loads the file's IPTC data, collects each dataset as record, dataset
 * number and string value, and gathers the typed properties from ShowIPTCProperties, then prints
 * both as JSON or text. Any exception empties both lists and becomes the error text, which Finish
 * reports and turns into exit status 1.
 */
#include "cli/iptc_command.h"

#include <iostream>
#include <string>
#include <vector>

#include "cli/failure_text.h"
#include "cli/file_command.h"
#include "cli/iptc_property_values.h"
#include "exif/base/exif_exceptions.h"
#include "exif/iptc/iptc_data.h"
#include "exif/platform/file_stream.h"

namespace lumivo::cli {

namespace {

struct TDatasetEntry {
    int Record;
    int Dataset;
    std::string Value;
};

int RunIptc(const TFileCommandOptions& options) {
    TIPTCData data;
    std::string error;
    std::vector<TDatasetEntry> datasets;
    std::vector<TShownProperty> properties;
    bool utf8 = false;
    try {
        TFileStream stream(options.FileName, fmOpenRead | fmShareDenyWrite);
        // A file whose format LoadFromGraphic does not accept becomes an EUnsupportedGraphicFormat
        // failure, reported like any other.
        if (!data.LoadFromGraphic(stream)) throw EUnsupportedGraphicFormat();
        // utf8 keeps the value read here even when a later step fails, so the JSON may report it
        // beside empty lists.
        utf8 = data.UTF8Encoded();
        for (TIPTCSection* section : data.GetEnumerator()) {
            for (TIPTCTag* tag : section->Tags())
                datasets.push_back({section->ID(), tag->ID(), tag->AsString()});
        }
        properties = ShowIPTCProperties(data);
    } catch (const std::exception& e) {
        // Half-read data would pass for a file without those datasets, so nothing is listed.
        error = FailureText(e);
        datasets.clear();
        properties.clear();
    }
    if (options.Json) {
        json list = json::array();
        for (const auto& d : datasets)
            list.push_back({{"record", d.Record}, {"dataset", d.Dataset}, {"value", d.Value}});
        json values = json::object();
        // Values are moved out, as properties is not read again in this branch; missing properties
        // stay in the JSON with a null value.
        for (auto& property : properties) values[property.Name] = std::move(property.Value);
        PrintJson({{"file", options.FileName},
                   {"utf8", utf8},
                   {"datasets", std::move(list)},
                   {"properties", std::move(values)}},
                  error);
    } else {
        // One "record:dataset value" line per dataset, then one line per property that is not
        // missing.
        for (const auto& d : datasets) std::cout << d.Record << ':' << d.Dataset << ' ' << d.Value << '\n';
        for (const auto& property : properties) {
            if (!property.Missing) std::cout << property.Name << ": " << property.Text << '\n';
        }
    }
    return Finish(options, error);
}

}  // namespace

// The command shares FILE, --json and exit-status handling with the other one-file commands.
void RegisterIptcCommand(CLI::App& app, int& status) {
    AddFileCommand(app, "iptc",
                   "Print the IPTC datasets and typed IPTC properties of a picture", PictureFileHelp,
                   RunIptc, status);
}

}  // namespace lumivo::cli
