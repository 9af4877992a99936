// `lumivo-cli show [--json] [--all] FILE`: the typed Exif properties of a picture.
#pragma once

#include <CLI/CLI.hpp>

namespace lumivo::cli {

// Adds the command; when it runs, its exit status goes to status.
void RegisterShowCommand(CLI::App& app, int& status);

}  // namespace lumivo::cli
