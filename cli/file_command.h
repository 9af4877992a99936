// What every command of lumivo-cli that looks at one file shares: the FILE argument, the --json
// flag, the way results are printed and the exit status.
#pragma once

#include <CLI/CLI.hpp>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>

namespace lumivo::cli {

using json = nlohmann::ordered_json;

// The files the reading commands take, for their help.
inline constexpr const char* PictureFileHelp =
    "a JPEG, PSD, TIFF, HEIF/AVIF, PNG or WebP file, a camera raw (DNG, CR2, CR3, NEF, ARW, RAF, RW2, ORF, "
    "PEF) or an XMP sidecar";

struct TFileCommandOptions {
    std::string FileName;
    bool Json = false;
};

// Adds a command NAME [--json] FILE; when it runs, run's exit status goes to status.
void AddFileCommand(CLI::App& app, const std::string& name, const std::string& description,
                    const std::string& fileHelp, std::function<int(const TFileCommandOptions&)> run,
                    int& status);

// Prints the JSON result, with "error" set from error (null when empty).
void PrintJson(json result, const std::string& error);
// Reports an error on standard error; answers the exit status: 0 without error, else 1.
int Finish(const TFileCommandOptions& options, const std::string& error);
// Tells on standard error that the file, loaded fine, holds no Exif data; not a failure.
void ReportNoExifData(const TFileCommandOptions& options);

}  // namespace lumivo::cli
