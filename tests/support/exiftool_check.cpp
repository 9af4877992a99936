/*
 * Runs exiftool through the shell, both to detect it and to collect its validation warnings as a
 * set of normalised texts. Tests can then compare the warnings of a file before and after writing
 * it.
 */
#include "support/exiftool_check.h"

#include <algorithm>
#include <iterator>
#include <sstream>

#include "support/shell.h"

namespace lumivo::test {

bool HaveExiftool() {
    return RunCommand("command -v exiftool").status == 0;
}

std::set<std::string> ValidationWarnings(const std::filesystem::path& file) {
    std::set<std::string> warnings;
    std::istringstream lines(RunCommand("exiftool -validate -warning -a " + ShellQuote(file.string())).out);
    const std::string label = "Warning", missing = "Missing required ";
    std::string line;
    while (std::getline(lines, line)) {
        // Only lines that begin with "Warning" count, and the message is the text after the first
        // ": ".
        if (line.rfind(label, 0) != 0) continue;
        size_t colon = line.find(": ");
        if (colon == std::string::npos) continue;
        std::string text = line.substr(colon + 2);
        size_t at = text.find(missing);
        if (at != std::string::npos) {
            size_t format = at + missing.size();
            // Drops the format word right after "Missing required ", so "Missing required TIFF X
            // tag" becomes "Missing required X tag".
            for (const std::string name : {"JPEG ", "TIFF "})
                if (text.compare(format, name.size(), name) == 0) text.erase(format, name.size());
        }
        warnings.insert(text);
    }
    return warnings;
}

std::set<std::string> NewWarnings(const std::set<std::string>& before, const std::set<std::string>& after) {
    std::set<std::string> added;
    // std::set_difference needs sorted ranges, which std::set provides.
    std::set_difference(after.begin(), after.end(), before.begin(), before.end(),
                        std::inserter(added, added.end()));
    return added;
}

}  // namespace lumivo::test
