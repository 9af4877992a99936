// Every sample with Exif data restored into an edited copy, and both files read by exiv2, an
// independent reader: the destination must show the source's tags with the same values, its own
// pixel size and a thumbnail of its own picture.
#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "exif/graphics/thumbnail_maker.h"
#include "exif/model/exif_data.h"
#include "exif/model/exif_section.h"
#include "exif/restore/restore_engine.h"
#include "restore/picture_fixtures.h"
#include "support/maker_note_fixtures.h"
#include "support/shell.h"
#include "support/test_support.h"

namespace lumivo {
namespace {

namespace fs = std::filesystem;
using test::Bytes;

struct TExiv2Tag {
    unsigned id = 0;
    std::string type;
    std::string count;
    std::string value;
};

// Key ("Exif.Photo.FNumber") -> what exiv2 read.
using TExiv2Listing = std::map<std::string, TExiv2Tag>;

TExiv2Listing Exiv2Listing(const fs::path& file) {
    TExiv2Listing listing;
    std::istringstream lines(test::RunCommand("exiv2 -PExkycv " + test::ShellQuote(file.string())).out);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string id, key;
        TExiv2Tag tag;
        if (!(fields >> id >> key >> tag.type >> tag.count) || key.rfind("Exif.", 0) != 0) continue;
        tag.id = static_cast<unsigned>(std::stoul(id, nullptr, 16));
        std::getline(fields, tag.value);
        tag.value.erase(0, tag.value.find_first_not_of(' '));
        listing[key] = tag;
    }
    return listing;
}

std::string GroupOf(const std::string& key) {
    size_t start = key.find('.') + 1;
    return key.substr(start, key.find('.', start) - start);
}

const std::map<std::string, uint16_t> Exiv2TypeNumbers = {
    {"Byte", 1},      {"Ascii", 2},  {"Short", 3}, {"Long", 4},       {"Rational", 5}, {"SByte", 6},
    {"Undefined", 7}, {"SShort", 8}, {"SLong", 9}, {"SRational", 10}, {"Float", 11},   {"Double", 12}};

// The directories a restore copies; the others are the source file's structure (sub-images of a
// raw), the thumbnail (the destination's own) or the maker note's tags.
const std::set<std::string> CopiedGroups = {"Image", "Photo", "GPSInfo", "Iop"};
const std::set<std::string> PlaceTags = {"Exif.Image.ExifTag", "Exif.Image.GPSTag",
                                         "Exif.Photo.InteroperabilityTag", "Exif.Photo.OffsetSchema",
                                         "Exif.MakerNote.Offset"};
constexpr unsigned PaddingTag = 0xEA1C;

bool StructureGroup(const std::string& group) {
    return group.rfind("SubImage", 0) == 0 || group.rfind("SubThumb", 0) == 0 ||
           (group.rfind("Image", 0) == 0 && group != "Image") || group == "Thumbnail";
}

TEST(RestoreAgainstExiv2, DestinationsShowTheSourcesTags) {
    if (test::RunCommand("command -v exiv2").status != 0) GTEST_SKIP() << "exiv2 is not installed";
    int restored = 0, withExif = 0;
    for (const fs::path& source : test::RestoreSources()) {
        SCOPED_TRACE(source.filename().string());
        const TExiv2Listing theirs = Exiv2Listing(source);
        TExifData loaded;
        ASSERT_TRUE(loaded.LoadFromGraphic(source.string()));
        if (loaded.Empty()) {
            // Nothing to restore from; exiv2 must agree that there is no Exif data to lose.
            for (const auto& [key, tag] : theirs) EXPECT_FALSE(CopiedGroups.count(GroupOf(key))) << key;
            continue;
        }
        ++withExif;
        const bool tiffBased = source.extension() == ".tiff" || source.extension() == ".dng";

        test::TScratchDir dir;
        const fs::path destination = dir / "edited.jpg";
        // A JPEG's own picture as an editor saved it; the others' pictures libjpeg cannot read.
        const Bytes before = source.extension() == ".jpg" ? test::EditedCopy(source)
                                                          : test::EncodePicture(test::Ramps(300, 200));
        test::WriteFile(destination, before);
        TRestoreOptions options;
        options.Orientation = TOrientationPolicy::Keep;
        const std::vector<std::string> names = {destination.string()};
        TRestoreResult result = RestoreMetadata(source.string(), names, options).at(0);
        if (!result.Ok) {
            ADD_FAILURE() << result.Error;
            continue;
        }
        ++restored;
        const test::TPixels picture = test::DecodePicture(before);
        const TExiv2Listing ours = Exiv2Listing(destination);
        for (const auto& [key, tag] : theirs) {
            const std::string group = GroupOf(key);
            if (StructureGroup(group) || PlaceTags.count(key) || tag.id == PaddingTag) continue;
            if (key == "Exif.Photo.PixelXDimension" || key == "Exif.Photo.PixelYDimension") continue;
            SCOPED_TRACE(key);
            auto copied = ours.find(key);
            if (tiffBased && group == "Image" &&
                !IsMainDirectoryExifTag(static_cast<TTiffTagID>(tag.id), Exiv2TypeNumbers.at(tag.type))) {
                // The raw's picture structure stays behind.
                EXPECT_EQ(copied, ours.end());
                continue;
            }
            // The maker note's tags too, those whose values lie behind its declared count among
            // them: its bytes travel unchanged, so exiv2 must read them alike.
            ASSERT_NE(copied, ours.end());
            if (key == "Exif.Photo.MakerNote") {
                // With the bytes its entries reach behind its declared count, if there are any.
                EXPECT_EQ(copied->second.type, tag.type);
                EXPECT_GE(std::stoul(copied->second.count), std::stoul(tag.count));
                EXPECT_EQ(copied->second.value.substr(0, tag.value.size()), tag.value);
                continue;
            }
            EXPECT_EQ(copied->second.type, tag.type);
            EXPECT_EQ(copied->second.count, tag.count);
            EXPECT_EQ(copied->second.value, tag.value);
        }
        EXPECT_EQ(ours.at("Exif.Photo.PixelXDimension").value, std::to_string(picture.Width));
        EXPECT_EQ(ours.at("Exif.Photo.PixelYDimension").value, std::to_string(picture.Height));
        EXPECT_EQ(ours.at("Exif.Thumbnail.Compression").value, "6");

        // The thumbnail as exiv2 finds it: fitted into 160 x 120, made from the destination's picture.
        // exiv2 0.27 answers a nonzero status even when the extraction worked; the file tells.
        test::RunCommand("cd " + test::ShellQuote(dir.Path().string()) + " && exiv2 -f -et edited.jpg");
        ASSERT_TRUE(fs::exists(dir / "edited-thumb.jpg"));
        const Bytes thumbnailFile = test::ReadFile(dir / "edited-thumb.jpg");
        EXPECT_EQ(ours.at("Exif.Thumbnail.JPEGInterchangeFormatLength").value,
                  std::to_string(thumbnailFile.size()));
        const test::TPixels thumbnail = test::DecodePicture(thumbnailFile);
        const TThumbnailSize fitted = FitThumbnailSize(picture.Width, picture.Height, 160, 120);
        EXPECT_EQ(thumbnail.Width, fitted.Width);
        EXPECT_EQ(thumbnail.Height, fitted.Height);
        EXPECT_LT(test::CoarseDifference(thumbnail, picture), 8.0);

        EXPECT_EQ(test::CompressedData(test::ReadFile(destination)), test::CompressedData(before));
    }
    EXPECT_GT(withExif, 0);
    EXPECT_EQ(restored, withExif);
}

// The source restored into an edited picture; the destination's path, empty after a failure.
fs::path RestoredFrom(const fs::path& source, const test::TScratchDir& dir) {
    const fs::path destination = dir / "edited.jpg";
    test::WriteFile(destination, test::EncodePicture(test::Ramps(300, 200)));
    TRestoreOptions options;
    options.Orientation = TOrientationPolicy::Keep;
    const std::vector<std::string> names = {destination.string()};
    TRestoreResult result = RestoreMetadata(source.string(), names, options).at(0);
    if (!result.Ok) {
        ADD_FAILURE() << result.Error;
        return {};
    }
    return destination;
}

TEST(RestoreAgainstExiv2, AMakerNoteDeclaredShortKeepsTheValuesItsEntriesReach) {
    if (test::RunCommand("command -v exiv2").status != 0) GTEST_SKIP() << "exiv2 is not installed";
    // The count ends inside the last value, before the empty directory one entry points at; the
    // destination's directories would come next.
    constexpr uint32_t noteAt = 0x100;
    test::TNoteShape shape;
    shape.subDirectoryGap = 0;
    const Bytes note = test::CanonStyleNote(noteAt, shape).bytes;
    const auto declared = static_cast<uint32_t>(note.size() - 12);
    const Bytes block = test::ExifBlockWithNote(noteAt, note, declared, Bytes(64, 0x55));
    test::TScratchDir dir;
    const fs::path source = dir / "source.jpg";
    test::WriteFile(
        source,
        test::Concat(
            {{0xFF, 0xD8},
             test::Segment(0xE1, test::Concat({test::BytesOf(std::string_view("Exif\0\0", 6)), block})),
             test::EncodePicture(test::Ramps(30, 20))}));
    const TExiv2Listing theirs = Exiv2Listing(source);
    ASSERT_EQ(theirs.at("Exif.Canon.FirmwareVersion").value, shape.firmware);
    const fs::path destination = RestoredFrom(source, dir);
    ASSERT_FALSE(destination.empty());
    const TExiv2Listing ours = Exiv2Listing(destination);
    int compared = 0;
    for (const auto& [key, tag] : theirs) {
        if (GroupOf(key) != "Canon") continue;
        SCOPED_TRACE(key);
        ++compared;
        auto copied = ours.find(key);
        ASSERT_NE(copied, ours.end());
        EXPECT_EQ(copied->second.type, tag.type);
        EXPECT_EQ(copied->second.count, tag.count);
        EXPECT_EQ(copied->second.value, tag.value);
    }
    EXPECT_GE(compared, 2);
    // The count says all that travelled.
    EXPECT_EQ(ours.at("Exif.Photo.MakerNote").count, std::to_string(note.size()));
}

// What exiftool reads from the file's Canon maker note: tag name -> value. exiftool 12 does not
// apply an offset-schema tag by itself; it takes one as the base fix it is told.
std::map<std::string, std::string> ExiftoolCanonNote(const fs::path& file) {
    const std::string name = test::ShellQuote(file.string());
    std::string schema = test::RunCommand("exiftool -s -s -s -OffsetSchema " + name).out;
    schema.erase(schema.find_last_not_of("\n") + 1);
    const std::string fix = schema.empty() ? "" : "-F" + schema + " ";
    std::map<std::string, std::string> tags;
    std::istringstream lines(test::RunCommand("exiftool " + fix + "-s -s -Canon:all " + name).out);
    std::string line;
    while (std::getline(lines, line)) {
        size_t colon = line.find(": ");
        if (colon == std::string::npos) continue;
        tags[line.substr(0, colon)] = line.substr(colon + 2);
    }
    return tags;
}

struct TKeptNoteCase {
    const char* name;
    uint32_t originalOffset;
    bool bigEndian;
};

class RestoreFromDNG : public testing::TestWithParam<TKeptNoteCase> {};

// A raw converter's DNG keeps the camera's note in DNGPrivateData; the restored picture shows it
// as exiftool reads it from the DNG.
TEST_P(RestoreFromDNG, TheKeptMakerNoteReadsAsInTheDNG) {
    if (test::RunCommand("command -v exiftool").status != 0) GTEST_SKIP() << "exiftool is not installed";
    const TKeptNoteCase& c = GetParam();
    test::TScratchDir dir;
    const fs::path source = dir / "source.dng";
    test::WriteFile(source, test::DNGWithKeptNote(c.originalOffset, false, c.bigEndian));
    const auto theirs = ExiftoolCanonNote(source);
    ASSERT_EQ(theirs.count("CanonFirmwareVersion"), 1u) << "exiftool reads no note from the DNG";
    const fs::path destination = RestoredFrom(source, dir);
    ASSERT_FALSE(destination.empty());
    EXPECT_EQ(ExiftoolCanonNote(destination), theirs);
}

INSTANTIATE_TEST_SUITE_P(Cases, RestoreFromDNG,
                         testing::Values(TKeptNoteCase{"KeptWhereItLay", 0x2C0, false},
                                         TKeptNoteCase{"BigEndianOriginal", 0x2C0, true},
                                         // Too far in for a JPEG segment: it moves and says so.
                                         TKeptNoteCase{"MovedWithAnOffsetSchema", 0x30000, false}),
                         [](const testing::TestParamInfo<TKeptNoteCase>& c) {
                             return std::string(c.param.name);
                         });

}  // namespace
}  // namespace lumivo
