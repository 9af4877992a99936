// What exiftool's validation finds wrong in a file: an independent reader's view of a written
// structure (odd offsets, missing required tags, bad counts).
#pragma once

#include <filesystem>
#include <set>
#include <string>

namespace lumivo::test {

bool HaveExiftool();
// The warnings of "exiftool -validate -warning -a", each once. The file format in "Missing required
// JPEG/TIFF ... tag" is left out, so that a JPEG and a TIFF file missing the same tag agree.
std::set<std::string> ValidationWarnings(const std::filesystem::path& file);
// The warnings of after that before does not have.
std::set<std::string> NewWarnings(const std::set<std::string>& before, const std::set<std::string>& after);

}  // namespace lumivo::test
