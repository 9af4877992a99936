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

// Maker-note entries of the samples whose values lie beyond the MakerNote tag's own bytes (in
// bytes the file gives to other tags): they never were part of the note and cannot travel with it.
// Known by name, so that a new one fails instead of passing unseen.
const std::set<std::pair<std::string, std::string>> ValuesOutsideTheNote = {
    {"Konica_Minolta_DiMAGE_Z3.jpg", "Exif.Minolta.WBInfoA100"},
    {"Konica_Minolta_DiMAGE_Z3.jpg", "Exif.Minolta.FlashExposureComp"},
};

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
        // Maker-note entries whose values lie beyond the MakerNote tag's own bytes (our reader
        // of the note finds them empty): they never were part of the note and cannot travel with it.
        std::set<unsigned> outsideTheNote;
        if (loaded.HasMakerNote()) {
            for (TExifTag* tag : loaded.GetSection(esMakerNote).Tags())
                if (tag->ElementCount() == 0) outsideTheNote.insert(tag->ID());
        }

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
            if (!CopiedGroups.count(group) && group != "MakerNote" && outsideTheNote.count(tag.id) &&
                tag.count != "0") {
                EXPECT_TRUE(ValuesOutsideTheNote.count({source.filename().string(), key}))
                    << key << " lies outside the maker note's bytes";
                continue;
            }
            // The maker note's tags too: its bytes travel unchanged, so exiv2 must read them alike.
            ASSERT_NE(copied, ours.end());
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

}  // namespace
}  // namespace lumivo
