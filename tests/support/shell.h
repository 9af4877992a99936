// Runs shell commands for the tests, capturing standard output and the exit status.
#pragma once

#include <string>

namespace lumivo::test {

struct TRun {
    int status;
    std::string out;
};

std::string ShellQuote(const std::string& arg);
// Runs a shell command line; standard error is discarded.
TRun RunCommand(const std::string& commandLine);

}  // namespace lumivo::test
