/*
 * Builds a shell command from LUMIVO_CLI and each argument, every piece shell-quoted, and runs it
 * through RunCommand. The error-capturing variant also sends standard error to a scratch file,
 * then reads and removes it.
 */
#include "support/cli_runner.h"

#include "support/test_support.h"

namespace lumivo::test {

TRun RunCli(const std::vector<std::string>& args) {
    std::string command = ShellQuote(LUMIVO_CLI);
    for (const auto& a : args) command += " " + ShellQuote(a);
    return RunCommand(command);
}

TRunWithErrors RunCliWithErrors(const std::filesystem::path& folder, const std::vector<std::string>& args) {
    std::string command = ShellQuote(LUMIVO_CLI);
    for (const auto& a : args) command += " " + ShellQuote(a);
    const std::filesystem::path errors = folder / ".stderr";
    // The redirection applies to the whole subshell, so everything the command writes to standard
    // error lands in the file read next.
    TRun run = RunCommand("(" + command + " 2>" + ShellQuote(errors.string()) + ")");
    Bytes err = ReadFile(errors);
    std::filesystem::remove(errors);
    return {run.status, run.out, std::string(err.begin(), err.end())};
}

}  // namespace lumivo::test
