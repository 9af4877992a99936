// A dry run of restore and write: every file stays byte for byte as it was, nothing is added to its
// folder, and what it reports is what the real run then changes.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "exif/iptc/iptc_data.h"
#include "exif/model/exif_data.h"
#include "exif/platform/file_stream.h"
#include "exif/restore/metadata_changes.h"
#include "exif/restore/restore_engine.h"
#include "restore/picture_fixtures.h"
#include "support/test_support.h"

namespace lumivo {
namespace {

namespace fs = std::filesystem;
using test::TScratchDir;

using ::lumivo::test::Corpus;

// Returns a file's raw IPTC bytes, so the real run's IPTC change can be found by comparing before
// with after.
std::vector<uint8_t> IPTCOf(const fs::path& file) {
    TFileStream stream(file.string(), fmOpenRead);
    return ReadIPTCBytes(stream);
}

// What the real run changed, found by reading the file before and after.
struct TBefore {
    // Stays empty when the destination holds no Exif data.
    TExifData Data;
    std::vector<uint8_t> IPTC;
};

// Compares one field at a time, so a failure names the part of the report that differs.
void ExpectSameChanges(const TMetadataChanges& a, const TMetadataChanges& b) {
    EXPECT_EQ(a.Added, b.Added);
    EXPECT_EQ(a.Replaced, b.Replaced);
    EXPECT_EQ(a.Removed, b.Removed);
    EXPECT_EQ(a.MakerNote, b.MakerNote);
    EXPECT_EQ(a.XMP, b.XMP);
    EXPECT_EQ(a.IPTC, b.IPTC);
    EXPECT_EQ(a.Thumbnail, b.Thumbnail);
    EXPECT_EQ(a.OrientationBefore, b.OrientationBefore);
    EXPECT_EQ(a.OrientationAfter, b.OrientationAfter);
}

// True if name appears among the reported tag names, such as "general.Make".
bool Contains(const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// A camera photo with IPTC data of its own.
fs::path SourceWithIPTC(const fs::path& file) {
    // copy_file without options fails if the file exists, so the file must not be there yet.
    fs::copy_file(Corpus("jpeg/Canon_DIGITAL_IXUS_400.jpg"), file);
    TIPTCData data;
    // Appends one record, number 25, so the source carries IPTC data of its own to pass on.
    data.ApplicationSection().Append(25)->WriteString("Berg");
    data.SaveToGraphic(file.string());
    return file;
}

struct TDryRunCase {
    const char* name;
    bool write;  // WriteMetadata instead of RestoreMetadata
    // Each builder creates its file in the scratch directory and returns the path. check inspects
    // the dry run's report.
    std::function<fs::path(const TScratchDir&)> source;
    std::function<fs::path(const TScratchDir&)> destination;
    std::function<void(const TMetadataChanges&)> check;
};

// Makes gtest print a case by its name.
void PrintTo(const TDryRunCase& c, std::ostream* os) {
    *os << c.name;
}

class DryRun : public testing::TestWithParam<TDryRunCase> {};

TEST_P(DryRun, WritesNothingAndTellsWhatTheRealRunChanges) {
    const TDryRunCase& c = GetParam();
    TScratchDir dir;
    const fs::path source = c.source(dir);
    const fs::path destination = c.destination(dir);
    // Snapshots of both files, the folder listing and the destination's modification time are
    // taken before the dry run, so the test can show the run changed none of them.
    const test::Bytes sourceBytes = test::ReadFile(source), before = test::ReadFile(destination);
    const std::vector<std::string> names = dir.FileNames();
    const auto modified = fs::last_write_time(destination);

    TRestoreOptions options;
    options.Orientation = TOrientationPolicy::Auto;
    options.CarryIPTC = true;
    // Backup and PreserveTime are on so that a dry run which wrote a backup or touched the
    // timestamp would be caught below.
    options.Backup = true;
    options.PreserveTime = true;
    options.DryRun = true;
    const std::vector<std::string> destinations{destination.string()};
    auto run = [&] {
        return c.write ? WriteMetadata(source.string(), destinations, options)
                       : RestoreMetadata(source.string(), destinations, options);
    };
    // There is one result per destination, and index 0 is the only one here.
    std::vector<TRestoreResult> dry = run();

    ASSERT_TRUE(dry[0].Ok) << dry[0].Error;
    // The dry run must report its changes, whereas the real run below must not.
    ASSERT_TRUE(dry[0].Changes);
    EXPECT_EQ(test::ReadFile(destination), before);
    EXPECT_EQ(test::ReadFile(source), sourceBytes);
    EXPECT_EQ(dir.FileNames(), names) << "no backup, no temporary file";
    EXPECT_EQ(fs::last_write_time(destination), modified);
    c.check(*dry[0].Changes);

    // The real run changes what the dry run said.
    TBefore old;
    // A destination without Exif data may fail to load, as long as the data stays empty.
    ASSERT_TRUE(old.Data.LoadFromGraphic(destination.string()) || old.Data.Empty());
    old.IPTC = IPTCOf(destination);
    options.DryRun = false;
    // With backup off, the real run adds no file that could differ from the dry run's listing.
    options.Backup = false;
    std::vector<TRestoreResult> real = run();
    ASSERT_TRUE(real[0].Ok) << real[0].Error;
    EXPECT_FALSE(real[0].Changes);
    // The real run must reach the same orientation and width as the dry run predicted.
    EXPECT_EQ(real[0].Orientation, dry[0].Orientation);
    EXPECT_EQ(real[0].Width, dry[0].Width);
    TExifData now;
    ASSERT_TRUE(now.LoadFromGraphic(destination.string()));
    // The dry run's report must equal what CompareMetadata finds between the destination's
    // metadata before and after the real run.
    ExpectSameChanges(*dry[0].Changes, CompareMetadata(old.Data, now, old.IPTC, IPTCOf(destination)));

    // Once restored, a second dry run finds the pixel-size and thumbnail work done already.
    options.DryRun = true;
    std::vector<TRestoreResult> again = run();
    ASSERT_TRUE(again[0].Ok) << again[0].Error;
    // Only added and removed tags, the maker note and IPTC are required to be unchanged the second
    // time.
    EXPECT_TRUE(again[0].Changes->Added.empty());
    EXPECT_TRUE(again[0].Changes->Removed.empty());
    EXPECT_EQ(again[0].Changes->MakerNote, TPartChange::None);
    EXPECT_EQ(again[0].Changes->IPTC, TPartChange::None);
}

// Copies a corpus sample into the scratch directory under a new name and returns its path.
fs::path Copy(const TScratchDir& dir, const std::string& sample, const std::string& name) {
    fs::copy_file(Corpus(sample), dir / name);
    return dir / name;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DryRun,
    testing::Values(
        TDryRunCase{"RestoreIntoABareExport", false,
                    [](const TScratchDir& dir) { return SourceWithIPTC(dir / "IMG_1.jpg"); },
                    [](const TScratchDir& dir) {
                        // The destination is an edited copy of the same photo. The check expects
                        // Make, the pixel dimensions, the maker note, XMP, IPTC and the thumbnail
                        // all reported as added, and nothing replaced or removed.
                        test::WriteFile(dir / "IMG_1-edit.jpg",
                                        test::EditedCopy(Corpus("jpeg/Canon_DIGITAL_IXUS_400.jpg")));
                        return dir / "IMG_1-edit.jpg";
                    },
                    [](const TMetadataChanges& changes) {
                        EXPECT_TRUE(Contains(changes.Added, "general.Make"));
                        EXPECT_TRUE(Contains(changes.Added, "details.PixelXDimension"));
                        EXPECT_TRUE(changes.Replaced.empty());
                        EXPECT_TRUE(changes.Removed.empty());
                        EXPECT_EQ(changes.MakerNote, TPartChange::Added);
                        EXPECT_EQ(changes.XMP, TPartChange::Added);
                        EXPECT_EQ(changes.IPTC, TPartChange::Added);
                        EXPECT_EQ(changes.Thumbnail, TPartChange::Added);
                    }},
        TDryRunCase{"RestoreTurnsAnUprightExport", false,
                    [](const TScratchDir& dir) { return Copy(dir, "jpeg/landscape_6.jpg", "source.jpg"); },
                    [](const TScratchDir& dir) {
                        // EditedCopy's second argument is set for this copy.
                        test::WriteFile(dir / "upright.jpg",
                                        test::EditedCopy(Corpus("jpeg/landscape_6.jpg"), true));
                        return dir / "upright.jpg";
                    },
                    [](const TMetadataChanges& changes) {
                        // The orientation change shows only in OrientationBefore (none) and
                        // OrientationAfter (1), not as an added tag name.
                        EXPECT_EQ(changes.OrientationBefore, std::nullopt);
                        EXPECT_EQ(changes.OrientationAfter, 1);
                        EXPECT_FALSE(Contains(changes.Added, "general.Orientation"));
                    }},
        TDryRunCase{"RestoreOverOtherMetadata", false,
                    [](const TScratchDir& dir) { return Copy(dir, "jpeg/Canon_40D.jpg", "source.jpg"); },
                    [](const TScratchDir& dir) { return Copy(dir, "jpeg/Canon_40D.jpg", "copy.jpg"); },
                    [](const TMetadataChanges& changes) {
                        // The same photo's metadata: only the pixel size and thumbnail are the copy's own.
                        EXPECT_TRUE(changes.Added.empty());
                        EXPECT_TRUE(changes.Removed.empty());
                        EXPECT_EQ(changes.MakerNote, TPartChange::None);
                        // The copy's thumbnail counts as replaced, not added.
                        EXPECT_EQ(changes.Thumbnail, TPartChange::Replaced);
                    }},
        TDryRunCase{"WriteIntoATiff", true,
                    [](const TScratchDir& dir) { return Copy(dir, "jpeg/Canon_40D.jpg", "source.jpg"); },
                    [](const TScratchDir& dir) { return Copy(dir, "tiff/Picoawards.tiff", "scan.tiff"); },
                    [](const TMetadataChanges& changes) {
                        // Writing into a TIFF file adds camera tags such as FNumber.
                        EXPECT_TRUE(Contains(changes.Added, "details.FNumber"));
                        EXPECT_EQ(changes.Thumbnail, TPartChange::None) << "no thumbnail in a TIFF file";
                    }}),
    [](const testing::TestParamInfo<TDryRunCase>& tested) { return std::string(tested.param.name); });

TEST(DryRun, ARefusedDestinationFailsAsInTheRealRun) {
    TScratchDir dir;
    const fs::path original = Copy(dir, "jpeg/Canon_DIGITAL_IXUS_400.jpg", "IMG_1.jpg");
    test::WriteFile(dir / "edit.jpg", test::EditedCopy(original));
    TRestoreOptions options;
    options.DryRun = true;
    // A source without Exif data is refused before any destination, dry or not.
    EXPECT_THROW(RestoreMetadata((dir / "edit.jpg").string(), std::vector<std::string>{original.string()}, options),
                 ERestoreSourceError);
    // A destination that is not a picture raises nothing. Its result has Ok false, no Changes, and
    // the error text naming the accepted formats.
    const fs::path text = dir / "notes.jpg";
    test::WriteFile(text, test::BytesOf("not a picture"));
    std::vector<TRestoreResult> results =
        RestoreMetadata(original.string(), std::vector<std::string>{text.string()}, options);
    EXPECT_FALSE(results[0].Ok);
    EXPECT_FALSE(results[0].Changes);
    EXPECT_EQ(results[0].Error, "not a JPEG, PNG, WebP, TIFF, HEIF or AVIF file");
}

}  // namespace
}  // namespace lumivo
