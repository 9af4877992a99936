// `lumivo-cli thumbnail FILE OUT`: the Exif thumbnail of a picture, as a JPEG file.
#pragma once

#include <CLI/CLI.hpp>

namespace lumivo::cli {

// Adds the command; when it runs, its exit status goes to status.
void RegisterThumbnailCommand(CLI::App& app, int& status);

}  // namespace lumivo::cli
