// What the desktop program answers on the command line without opening a window: its help and
// its version, read by people, by scripts and by the man page generator.
#pragma once

#include <cstdio>
#include <optional>

namespace lumivo::app {

// For --help or --version as the only argument: prints the answer to `out` and returns the exit
// status. Anything else is left to the window (a picture to open, Qt's own options).
std::optional<int> AnswerInformationRequest(int argc, const char* const* argv, std::FILE* out);

}  // namespace lumivo::app
