// Sidecars written from the sample pictures, read by exiv2 and exiftool: exiv2 turns the sidecar's
// exif:, tiff: and aux: properties back into Exif values, which must be the source's for every
// value the mirror covers; and the source's own XMP values come through unchanged.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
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
        ASSERT_EQ(test::RunCli({"write", source.string(), sidecar.string()}).status, 0);
        const auto before = Exiv2ValuesByKey(source), after = Exiv2ValuesByKey(sidecar);
        EXPECT_EQ(test::Exiv2Complaints(sidecar), std::vector<std::string>{});
        EXPECT_EQ(test::ExiftoolWarnings(sidecar), std::vector<std::string>{});
        for (const auto& [key, value] : before) {
            const std::string name = MirroredName(key);
            const bool isXMP = key.starts_with("Xmp.");
            if (!isXMP && !mirrored.contains(name)) continue;
            ++(isXMP ? comparedXMP : comparedExif);
            bool found = false;
            for (auto [at, end] = after.equal_range(key); at != end && !found; ++at) found = at->second == value;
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
