// exiv2 and exiftool as outside readers of every metadata value in a file, and of what they
// complain about, for tests that compare a written file with the file its metadata came from.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace lumivo::test {

// One value as a reader names and prints it; a key may come more than once (repeated datasets).
struct TReadValue {
    std::string key;
    std::string value;
};
using TReadValues = std::vector<TReadValue>;

// True when both exiv2 and exiftool can be run.
bool OutsideReadersInstalled();

// exiv2's Exif, IPTC and XMP values, raw: key "Exif.Image.Make", value "Ascii Canon" (the type,
// one blank, the value as stored, on as many lines as it has).
TReadValues Exiv2Values(const std::filesystem::path& file);
// exiftool's values of every tag it finds, numbers unconverted: key "EXIF:IFD0:Make" (family 0
// and family 1 group, tag name), value "Canon". Line breaks in values read as '.'.
TReadValues ExiftoolValues(const std::filesystem::path& file);

// The lines exiv2 writes to standard error while it reads the file's metadata.
std::vector<std::string> Exiv2Complaints(const std::filesystem::path& file);
// The warnings of exiftool's validation of the file, one text each.
std::vector<std::string> ExiftoolWarnings(const std::filesystem::path& file);

}  // namespace lumivo::test
