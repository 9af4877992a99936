/*
 * Runs exiv2 and exiftool on a file through the shell and parses what they print, either into key
 * and value pairs or into lists of complaint lines. Exiv2Values joins continuation lines onto the
 * entry before them. ExiftoolValues splits each "-key=value" line at its first '='. The complaint
 * readers take exiv2's standard error or exiftool's "-Warning=" lines.
 */
#include "support/outside_readers.h"

#include <algorithm>
#include <sstream>

#include "support/shell.h"

namespace lumivo::test {

namespace {

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    // getline drops each newline, a last line without one still counts, and empty text yields no
    // lines.
    for (std::string line; std::getline(stream, line);) lines.push_back(line);
    return lines;
}

// What the command writes to standard error; its standard output is dropped.
std::string ErrorsOf(const std::string& commandLine) {
    // Inside the subshell, 2>&1 first points stderr at the pipe, then stdout goes to /dev/null.
    // The parentheses keep RunCommand's own 2>/dev/null outside, where it no longer touches the
    // command's errors.
    return RunCommand("(" + commandLine + " 2>&1 >/dev/null)").out;
}

bool StartsWith(const std::string& text, const std::string& prefix) {
    // rfind starting at position 0 can only match at the start, so this tests for a prefix.
    return text.rfind(prefix, 0) == 0;
}

// exiv2 prints the key, then the type left in a column of ten and one blank, then the value; a
// value with line breaks goes on over the next lines.
bool StartsExiv2Entry(const std::string& line) {
    if (!StartsWith(line, "Exif.") && !StartsWith(line, "Iptc.") && !StartsWith(line, "Xmp.")) return false;
    const size_t keyEnd = line.find(' ');
    // A key followed only by blanks, or with no blank at all, is not taken as an entry.
    return keyEnd != std::string::npos && line.find_first_not_of(' ', keyEnd) != std::string::npos;
}

TReadValue Exiv2Entry(const std::string& line) {
    const size_t keyEnd = line.find(' ');
    const size_t typeStart = line.find_first_not_of(' ', keyEnd);
    // min covers a type that runs to the end of the line, where find returns npos.
    const size_t typeEnd = std::min(line.find(' ', typeStart), line.size());
    const std::string type = line.substr(typeStart, typeEnd - typeStart);
    // The value starts after the ten-wide type column and one blank, or just after the type and a
    // blank when the type is longer. For "Ascii" it starts at typeStart + 11.
    const size_t valueStart = typeStart + std::max<size_t>(11, type.size() + 1);
    // The type stays in the value, joined by one blank, so "Ascii      Canon" reads "Ascii Canon".
    return {line.substr(0, keyEnd), type + " " + (valueStart < line.size() ? line.substr(valueStart) : "")};
}

}  // namespace

bool OutsideReadersInstalled() {
    return RunCommand("command -v exiv2 && command -v exiftool").status == 0;
}

TReadValues Exiv2Values(const std::filesystem::path& file) {
    TReadValues values;
    for (const std::string& line : Lines(RunCommand("exiv2 -PEXIkyv " + ShellQuote(file.string())).out)) {
        if (StartsExiv2Entry(line))
            values.push_back(Exiv2Entry(line));
        else if (!values.empty())
            values.back().value += "\n" + line;
    }
    return values;
}

TReadValues ExiftoolValues(const std::filesystem::path& file) {
    TReadValues values;
    // Lines of "-EXIF:IFD0:Make=Canon"; -args puts every value on one line.
    for (const std::string& line :
         Lines(RunCommand("exiftool -a -u -n -G0:1 -args " + ShellQuote(file.string())).out)) {
        const size_t equals = line.find('=');
        // Lines that do not start with '-' or have no '=' are skipped; the key drops the leading
        // '-' and values may themselves contain '='.
        if (!StartsWith(line, "-") || equals == std::string::npos) continue;
        values.push_back({line.substr(1, equals - 1), line.substr(equals + 1)});
    }
    return values;
}

std::vector<std::string> Exiv2Complaints(const std::filesystem::path& file) {
    return Lines(ErrorsOf("exiv2 -PEXIkyv " + ShellQuote(file.string())));
}

std::vector<std::string> ExiftoolWarnings(const std::filesystem::path& file) {
    std::vector<std::string> warnings;
    const std::string prefix = "-Warning=";
    for (const std::string& line :
         Lines(RunCommand("exiftool -validate -warning -a -args " + ShellQuote(file.string())).out)) {
        if (StartsWith(line, prefix)) warnings.push_back(line.substr(prefix.size()));
    }
    return warnings;
}

}  // namespace lumivo::test
