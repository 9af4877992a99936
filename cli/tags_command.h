// `lumivo-cli tags [--json] FILE`: the Exif tags of a JPEG or TIFF file, section by section.
#pragma once

#include <CLI/CLI.hpp>

namespace lumivo::cli {

// Adds the command; when it runs, its exit status goes to status.
void RegisterTagsCommand(CLI::App& app, int& status);

}  // namespace lumivo::cli
