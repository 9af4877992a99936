// A photo holding a value of every metadata group in every place that group can be written, for
// tests that leave groups out of a restore or keep them, and what outside readers see of it.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "support/outside_readers.h"

namespace lumivo::test {

// Values the fixture writes, so that a test can look for them in any reader's view.
inline constexpr const char* FixtureBodySerial = "BODY-4711";
inline constexpr const char* FixtureLensSerial = "LENS-0815";
inline constexpr const char* FixtureOwner = "Olga Owner";
inline constexpr const char* FixtureArtist = "Arthur Artist";
inline constexpr const char* FixtureCopyright = "(c) Carla Copyright";
inline constexpr const char* FixtureByline = "Bert Byline";
inline constexpr const char* FixtureKeyword = "camera-keyword";
inline constexpr const char* FixtureCity = "Nantes";

// A copy of the corpus photo with GPS (DSCN0010.jpg: GPS directory, Nikon maker note, thumbnail)
// given serial numbers, owner names, an XMP packet that mirrors them and the location
// (exif:GPSLatitude, aux:SerialNumber, exifEX:BodySerialNumber, dc:creator, photoshop:City,
// Iptc4xmpCore:Location) and IPTC datasets (By-line, Copyright Notice, Keywords, City).
void WriteGroupsFixture(const std::filesystem::path& file);

// An editor's export of the source (its picture, no metadata) given keywords and a caption
// ("editor-keyword", "Editor caption") and an XMP packet (xmp:Label "editor-label") of its own.
void WriteEditorsExport(const std::filesystem::path& source, const std::filesystem::path& edit);

// exiv2's keys of the file's Exif, IPTC and XMP values.
std::vector<std::string> Exiv2Keys(const std::filesystem::path& file);
// Every value exiv2 and exiftool read in the file, as "KEY=VALUE" lines, for looking a value up
// in every reader's view at once.
std::string EveryReadersView(const std::filesystem::path& file);

}  // namespace lumivo::test
