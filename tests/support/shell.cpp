/*
 * Runs shell command lines through popen and quotes arguments for them. RunCommand reads the whole
 * standard output before it takes the exit status.
 */
#include "support/shell.h"

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <stdexcept>

namespace lumivo::test {

std::string ShellQuote(const std::string& arg) {
    std::string quoted = "'";
    // Each single quote becomes '\'' (close the quote, add an escaped quote, reopen), so it's
    // turns into 'it'\''s'.
    for (char c : arg) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

TRun RunCommand(const std::string& commandLine) {
    std::string command = commandLine + " 2>/dev/null";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) throw std::runtime_error("cannot run " + command);
    std::string out;
    std::array<char, 4096> buffer;
    size_t n;
    while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) out.append(buffer.data(), n);
    int status = ::pclose(pipe);
    // A command that did not exit normally, for example one ended by a signal, reports -1.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

}  // namespace lumivo::test
