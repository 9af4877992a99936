// `lumivo-cli write [--json] [--no-iptc] [--preserve-time] [--backup] SOURCE TARGET...`: the Exif
// data, XMP packet and IPTC data of SOURCE saved as they are into every TARGET.
#pragma once

#include <CLI/CLI.hpp>

namespace lumivo::cli {

// Adds the command; when it runs, its exit status goes to status.
void RegisterWriteCommand(CLI::App& app, int& status);

}  // namespace lumivo::cli
