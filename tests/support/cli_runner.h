// Runs lumivo-cli for the tests, capturing standard output and the exit status.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "support/shell.h"

namespace lumivo::test {

TRun RunCli(const std::vector<std::string>& args);

struct TRunWithErrors {
    int status;
    std::string out;
    std::string err;
};
// Standard error goes to a file in the folder (not a terminal), so that what the command writes
// there is seen; the file is gone afterwards.
TRunWithErrors RunCliWithErrors(const std::filesystem::path& folder, const std::vector<std::string>& args);

}  // namespace lumivo::test
