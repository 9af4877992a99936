#include "support/cli_runner.h"

namespace lumivo::test {

TRun RunCli(const std::vector<std::string>& args) {
    std::string command = ShellQuote(LUMIVO_CLI);
    for (const auto& a : args) command += " " + ShellQuote(a);
    return RunCommand(command);
}

}  // namespace lumivo::test
