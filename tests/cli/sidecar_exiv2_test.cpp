// Sidecars written from the sample pictures, read by exiv2 and exiftool: exiv2 turns the sidecar's
// exif:, tiff: and aux: properties back into Exif values, which must be the source's for every
// value the mirror covers; and the source's own XMP values come through unchanged.
#include <gtest/gtest.h>

#include <filesystem>
#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <sstream>
#include <set>
#include <string>
#include <vector>

#include "exif/model/exif_from_xmp.h"
#include "support/cli_runner.h"
#include "support/outside_readers.h"
#include "support/test_support.h"

namespace lumivo {
namespace {

namespace fs = std::filesystem;

// exiv2's values by key, the type left out: a value converted from XMP may take another type
// than the camera wrote (Short for Long) and still be the same value.
std::multimap<std::string, std::string> Exiv2ValuesByKey(const fs::path& file) {
    std::multimap<std::string, std::string> values;
    for (const test::TReadValue& read : test::Exiv2Values(file)) {
        const size_t blank = read.value.find(' ');
        values.emplace(read.key, blank == std::string::npos ? std::string() : read.value.substr(blank + 1));
    }
    return values;
}

// Exif's text values may be padded with blanks, which the typed properties read without.
std::string Trimmed(std::string text) {
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

// "YYYY:MM:DD hh:mm:ss", as Exif keeps a date.
bool IsExifDate(const std::string& text) {
    return text.size() == 19 && text[4] == ':' && text[7] == ':' && text[10] == ' ';
}

// The Exif date and an XMP date ("YYYY-MM-DDThh:mm:ss", fractions and zone optional) name the
// same second.
bool SameDate(const std::string& exif, const std::string& xmp) {
    std::string expected = exif;
    expected[4] = expected[7] = '-';
    expected[10] = 'T';
    return xmp.starts_with(expected);
}

// Three rationals "a/b c/d e/f" (degrees or hours, minutes, seconds) in seconds; none for other text.
std::optional<long double> Sexagesimal(const std::string& text) {
    std::istringstream in(text);
    long double total = 0;
    int parts = 0;
    for (std::string part; in >> part; ++parts) {
        const size_t slash = part.find('/');
        if (slash == std::string::npos || parts == 3) return std::nullopt;
        const long double denominator = std::stold(part.substr(slash + 1));
        if (denominator == 0) return std::nullopt;
        total = total * 60 + std::stold(part.substr(0, slash)) / denominator;
    }
    if (parts != 3) return std::nullopt;
    return total;
}

// Within the given seconds (of arc or of time).
bool SameSexagesimal(const std::string& a, const std::string& b, long double within) {
    std::optional<long double> x = Sexagesimal(a), y = Sexagesimal(b);
    return x && y && std::fabs(*x - *y) < within;
}

// The mirror's property for an Exif key of the main, Exif or GPS directory, or nothing.
std::string MirroredName(const std::string& key) {
    for (const char* group : {"Exif.Image.", "Exif.Photo.", "Exif.GPSInfo."}) {
        if (!key.starts_with(group)) continue;
        std::string name = key.substr(std::string(group).size());
        // GPS references and the date stamp travel inside their values' XMP texts.
        if (key.starts_with("Exif.GPSInfo.")) {
            if (name == "GPSDateStamp") return "GPSTimeStamp";
            if (name.ends_with("Ref") && name != "GPSAltitudeRef") name.resize(name.size() - 3);
        }
        return name;
    }
    return {};
}

std::set<std::string> MirrorNames() {
    std::set<std::string> names;
    for (const TXMPPropertyName& property : ExifPropertiesFromXMP()) names.insert(property.Name);
    return names;
}

std::vector<fs::path> Sources() {
    std::vector<fs::path> sources = test::CorpusJpegs();
    sources.push_back(test::Corpus("raw/IMG_1361.dng"));
    return sources;
}

TEST(SidecarThroughExiv2, CarriesTheSourcesMirroredExifValuesAndItsOwnXMP) {
    if (!test::OutsideReadersInstalled()) GTEST_SKIP() << "exiv2 or exiftool is not installed";
    const std::set<std::string> mirrored = MirrorNames();
    size_t comparedExif = 0, comparedXMP = 0;
    for (const fs::path& source : Sources()) {
        SCOPED_TRACE(source.filename().string());
        test::TScratchDir dir;
        const fs::path sidecar = dir / "out.xmp";
        const test::TRunWithErrors written =
            test::RunCliWithErrors(dir.Path(), {"write", source.string(), sidecar.string()});
        // A source without Exif data is refused for every destination, a sidecar as any other.
        if (written.err.find("no Exif data in") != std::string::npos) continue;
        EXPECT_EQ(written.status, 0) << written.err;
        if (written.status != 0) continue;
        const auto before = Exiv2ValuesByKey(source), after = Exiv2ValuesByKey(sidecar);
        // What the readers say of the source's own XMP values, carried as they are, they say of
        // the sidecar too; nothing else.
        for (const std::string& complaint : test::Exiv2Complaints(sidecar)) {
            const size_t start = complaint.find("Xmp."), end = complaint.find(' ', start);
            const std::string key = start == std::string::npos ? "" : complaint.substr(start, end - start);
            EXPECT_TRUE(!key.empty() && before.contains(key)) << complaint;
        }
        const std::vector<std::string> sourceWarnings = test::ExiftoolWarnings(source);
        for (const std::string& warning : test::ExiftoolWarnings(sidecar))
            EXPECT_TRUE(std::find(sourceWarnings.begin(), sourceWarnings.end(), warning) != sourceWarnings.end())
                << warning;
        for (const auto& [key, value] : before) {
            const std::string name = MirroredName(key);
            const bool isXMP = key.starts_with("Xmp.");
            if (!isXMP && !mirrored.contains(name)) continue;
            // Nothing to carry; and where the source's own packet has the property, its value wins
            // (it may say more than the tag), which the XMP comparison covers.
            if (Trimmed(value).empty()) continue;
            if (!isXMP && (before.contains("Xmp.exif." + name) || before.contains("Xmp.tiff." + name))) continue;
            ++(isXMP ? comparedXMP : comparedExif);
            bool found = false;
            for (auto [at, end] = after.equal_range(key); at != end && !found; ++at)
                found = Trimmed(at->second) == Trimmed(value);
            // exiv2 turns the Exif dates into other schemas' dates (photoshop:, xmp:) and reads
            // exif:DateTimeOriginal and tiff:DateTime back into none: those are compared as the
            // XMP dates they are.
            // Positions and times as the same seconds, however their parts are written. The GPS
            // time stamp's mirror goes through the whole seconds its typed property keeps: a
            // known loss of the fraction of a second, and no more.
            const long double within = key == "Exif.GPSInfo.GPSTimeStamp" ? 1.0L : 0.01L;
            for (auto [at, end] = after.equal_range(key); at != end && !found && !isXMP; ++at)
                found = SameSexagesimal(value, at->second, within);
            if (!found && !isXMP) {
                for (const char* schema : {"Xmp.exif.", "Xmp.tiff."}) {
                    auto date = after.find(schema + name);
                    if (date != after.end() && IsExifDate(value)) found = SameDate(value, date->second);
                }
            }
            EXPECT_TRUE(found) << key << " was \"" << value << "\", the sidecar gives \""
                               << (after.contains(key) ? after.find(key)->second : "nothing") << "\"";
        }
    }
    // The samples carry both kinds, so a run that compared none would prove nothing.
    EXPECT_GT(comparedExif, 100u);
    EXPECT_GT(comparedXMP, 10u);
}

TEST(SidecarThroughExiv2, ExiftoolReadsTheMirroredValues) {
    if (!test::OutsideReadersInstalled()) GTEST_SKIP() << "exiv2 or exiftool is not installed";
    test::TScratchDir dir;
    const fs::path sidecar = dir / "IMG_1.xmp";
    ASSERT_EQ(test::RunCli({"write", test::Corpus("jpeg/DSCN0010.jpg").string(), sidecar.string()}).status, 0);
    std::map<std::string, std::string> values;
    for (const test::TReadValue& read : test::ExiftoolValues(sidecar)) values.emplace(read.key, read.value);
    EXPECT_EQ(values["XMP:XMP-tiff:Model"], "COOLPIX P6000");
    EXPECT_EQ(values["XMP:XMP-exif:FNumber"], "5.9");
    EXPECT_EQ(values["XMP:XMP-exif:GPSLatitude"].substr(0, 7), "43.4674");
}

}  // namespace
}  // namespace lumivo
