// Restored files checked by exiftool's validation, an independent reader of the structure: a
// restore may not add a warning its source did not have (odd offsets, a thumbnail directory that
// describes a thumbnail it does not hold, required tags missing).
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "exif/model/exif_data.h"
#include "exif/restore/restore_engine.h"
#include "exif/tiff/tag_ids.h"
#include "restore/picture_fixtures.h"
#include "support/exiftool_check.h"
#include "support/shell.h"
#include "support/test_support.h"
#include "support/tiff_builder.h"

namespace lumivo {
namespace {

namespace fs = std::filesystem;
using test::Bytes;
using test::TTiffDir;
using test::TTiffEntry;

using TWarnings = std::set<std::string>;

// Restores source into a fresh edited picture in dir and answers the picture's path.
fs::path RestoredCopy(const fs::path& source, const test::TScratchDir& dir) {
    const fs::path destination = dir / "edited.jpg";
    // A JPEG's own picture as an editor saved it; the others' pictures libjpeg cannot read.
    test::WriteFile(destination, source.extension() == ".jpg" ? test::EditedCopy(source)
                                                              : test::EncodePicture(test::Ramps(300, 200)));
    TRestoreOptions options;
    options.Orientation = TOrientationPolicy::Keep;
    const std::vector<std::string> names = {destination.string()};
    TRestoreResult result = RestoreMetadata(source.string(), names, options).at(0);
    EXPECT_TRUE(result.Ok) << result.Error;
    return destination;
}

// A TIFF, PSD or DNG source is validated against what its own format asks; what a JPEG file asks of
// the content of its main, Exif and GPS directories (tags required there, or not allowed) is the
// source's content, not the restore's doing. The thumbnail directory is the restore's own.
bool AsksOfTheSourcesContent(const std::string& warning) {
    const bool jpegRule = warning.find("Missing required ") != std::string::npos ||
                          warning.find("is not allowed in JPEG") != std::string::npos;
    return jpegRule && warning.find("IFD1") == std::string::npos;
}

// Warnings of the maker notes whose entries reach beyond the note's declared count: the bytes
// there are not the note's, and a reader of the destination finds other bytes in their place.
// Known by name, so that a new one fails instead of passing unseen.
const std::set<std::pair<std::string, std::string>> BeyondTheNote = {
    {"DSCN0010.jpg", "[minor] Bad format (0) for NikonScanIFD entry 0"},
};

TEST(RestoreAgainstExiftool, RestoredSamplesGetNoWarningTheirSourceDidNotHave) {
    if (!test::HaveExiftool()) GTEST_SKIP() << "exiftool is not installed";
    int restored = 0;
    for (const fs::path& source : test::RestoreSources()) {
        SCOPED_TRACE(source.filename().string());
        TExifData loaded;
        ASSERT_TRUE(loaded.LoadFromGraphic(source.string()));
        if (loaded.Empty()) continue;
        test::TScratchDir dir;
        const fs::path destination = RestoredCopy(source, dir);
        ++restored;
        TWarnings added =
            test::NewWarnings(test::ValidationWarnings(source), test::ValidationWarnings(destination));
        std::erase_if(added, [&](const std::string& warning) {
            return (source.extension() != ".jpg" && AsksOfTheSourcesContent(warning)) ||
                   BeyondTheNote.count({source.filename().string(), warning}) > 0;
        });
        EXPECT_EQ(added, TWarnings{});
    }
    EXPECT_GT(restored, 0);
}

// A JPEG whose thumbnail is uncompressed, in one strip of IFD1, as some older cameras write it.
Bytes StripThumbnailSource() {
    Bytes strip(4 * 2 * 3);
    for (size_t i = 0; i < strip.size(); ++i) strip[i] = static_cast<uint8_t>(i * 10);
    auto build = [&](uint32_t stripAt) {
        const std::vector<TTiffEntry> ifd0 = {
            {ttMake, tdAscii, 6, test::Ascii("Canon")},
            {ttXResolution, tdRational, 1, test::Rationals({{72, 1}})},
            {ttYResolution, tdRational, 1, test::Rationals({{72, 1}})},
            {ttResolutionUnit, tdShort, 1, test::Shorts({2})},
            {ttExifOffset, tdLong, 1, {}, 2},
        };
        const std::vector<TTiffEntry> ifd1 = {
            {ttImageWidth, tdShort, 1, test::Shorts({4})},
            {ttImageLength, tdShort, 1, test::Shorts({2})},
            {ttBitsPerSample, tdShort, 3, test::Shorts({8, 8, 8})},
            {ttCompression, tdShort, 1, test::Shorts({1})},
            {ttPhotometricInterpretation, tdShort, 1, test::Shorts({2})},
            {ttStripOffsets, tdLong, 1, {}, -1, stripAt},
            {ttSamplesPerPixel, tdShort, 1, test::Shorts({3})},
            {ttRowsPerStrip, tdShort, 1, test::Shorts({2})},
            {ttStripByteCounts, tdLong, 1, test::Longs({static_cast<uint32_t>(strip.size())})},
            {ttXResolution, tdRational, 1, test::Rationals({{72, 1}})},
            {ttYResolution, tdRational, 1, test::Rationals({{72, 1}})},
            {ttPlanarConfiguration, tdShort, 1, test::Shorts({1})},
            {ttResolutionUnit, tdShort, 1, test::Shorts({2})},
        };
        const std::vector<TTiffEntry> exif = {{ttExposureTime, tdRational, 1, test::Rationals({{1, 60}})}};
        return test::BuildTiff(false, {TTiffDir{ifd0}, TTiffDir{ifd1}, TTiffDir{exif, false}});
    };
    Bytes tiff = build(0);
    tiff = build(static_cast<uint32_t>(tiff.size()));
    tiff.insert(tiff.end(), strip.begin(), strip.end());
    const Bytes picture = test::EncodePicture(test::Ramps(64, 48));
    const Bytes app1 =
        test::Segment(0xE1, test::Concat({test::BytesOf(std::string_view("Exif\0\0", 6)), tiff}));
    return test::Concat(
        {Bytes(picture.begin(), picture.begin() + 2), app1, Bytes(picture.begin() + 2, picture.end())});
}

TEST(RestoreAgainstExiftool, AnUncompressedThumbnailsTagsGiveWayToTheNewJPEGThumbnail) {
    if (test::RunCommand("command -v exiv2").status != 0) GTEST_SKIP() << "exiv2 is not installed";
    test::TScratchDir sourceDir, dir;
    const fs::path source = sourceDir / "strip-thumbnail.jpg";
    test::WriteFile(source, StripThumbnailSource());
    // The fixture is what it claims to be: exiv2 reads its strip tags.
    ASSERT_NE(test::RunCommand("exiv2 -pa " + test::ShellQuote(source.string()))
                  .out.find("Exif.Thumbnail.StripOffsets"),
              std::string::npos);
    const fs::path destination = RestoredCopy(source, dir);

    // exiv2 -pa, with what it says on standard error.
    const std::string listing =
        test::RunCommand("exiv2 -pa " + test::ShellQuote(destination.string()) + " 2>&1").out;
    EXPECT_EQ(listing.find("Data area exceeds data buffer"), std::string::npos) << listing;
    for (const char* tag : {"StripOffsets", "StripByteCounts", "RowsPerStrip", "BitsPerSample",
                            "SamplesPerPixel", "PhotometricInterpretation", "PlanarConfiguration"})
        EXPECT_EQ(listing.find(std::string("Exif.Thumbnail.") + tag), std::string::npos) << tag;
    EXPECT_NE(listing.find("Exif.Thumbnail.JPEGInterchangeFormat "), std::string::npos) << listing;
    EXPECT_NE(listing.find("Exif.Thumbnail.XResolution"), std::string::npos) << listing;

    if (!test::HaveExiftool()) return;
    const TWarnings added =
        test::NewWarnings(test::ValidationWarnings(source), test::ValidationWarnings(destination));
    EXPECT_EQ(added, TWarnings{});
    for (const std::string& warning : test::ValidationWarnings(destination)) {
        if (warning.find("IFD1") != std::string::npos) {
            EXPECT_EQ(warning.find("Missing required"), std::string::npos) << warning;
        }
    }
}

}  // namespace
}  // namespace lumivo
