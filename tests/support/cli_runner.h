// Runs lumivo-cli for the tests, capturing standard output and the exit status.
#pragma once

#include <string>
#include <vector>

#include "support/shell.h"

namespace lumivo::test {

TRun RunCli(const std::vector<std::string>& args);

}  // namespace lumivo::test
