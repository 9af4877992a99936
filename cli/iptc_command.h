// `lumivo-cli iptc [--json] FILE`: the IPTC datasets of a picture and its typed IPTC
// properties.
#pragma once

#include <CLI/CLI.hpp>

namespace lumivo::cli {

void RegisterIptcCommand(CLI::App& app, int& status);

}  // namespace lumivo::cli
