// `lumivo-cli xmp [--tree | --json | --regenerate] FILE`: the XMP packet of a picture or of a bare
// packet file.
#pragma once

#include <CLI/CLI.hpp>

namespace lumivo::cli {

// Adds the command; when it runs, its exit status goes to status.
void RegisterXmpCommand(CLI::App& app, int& status);

}  // namespace lumivo::cli
