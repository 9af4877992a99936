// `lumivo-cli segments [--json] FILE`: the segment structure of a JPEG file.
#pragma once

#include <CLI/CLI.hpp>

namespace lumivo::cli {

// Adds the command; when it runs, its exit status goes to status.
void RegisterSegmentsCommand(CLI::App& app, int& status);

}  // namespace lumivo::cli
