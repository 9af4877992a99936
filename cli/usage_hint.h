// "did you mean 'restore'?" for a mistyped subcommand or option.
#pragma once

#include <CLI/CLI.hpp>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace lumivo::cli {

// The name closest to typed, or empty when none is close enough to be meant: at most a third of
// the letters (at least two) typed wrong, swapped, left out or added.
std::string ClosestName(std::string_view typed, std::span<const std::string> names);

// The hint for the first word of args (the arguments after the program) that names no subcommand
// or option of app, or empty when each is known.
std::string UsageHint(CLI::App& app, const std::vector<std::string>& args);

}  // namespace lumivo::cli
