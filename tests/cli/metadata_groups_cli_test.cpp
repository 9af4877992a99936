// --exclude, --only and --keep of restore (one source, and --pair) and write, read back by exiv2
// and exiftool.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "restore/group_fixtures.h"
#include "restore/picture_fixtures.h"
#include "support/cli_runner.h"
#include "support/outside_readers.h"
#include "support/test_support.h"

namespace lumivo {
namespace {

namespace fs = std::filesystem;

// Fails once for each listed string found anywhere in the combined reader output, naming the
// context and the string. Matching is by plain substring, so a key prefix such as "Xmp." or
// "Iptc." rules out a whole family of keys.
void ExpectNowhere(const std::string& view, const std::vector<std::string>& gone, const std::string& what) {
    for (const std::string& value : gone) EXPECT_EQ(view.find(value), std::string::npos) << what << ": " << value;
}
// Counterpart of ExpectNowhere: each listed string must occur somewhere in the view, again by
// substring.
void ExpectSeen(const std::string& view, const std::vector<std::string>& seen, const std::string& what) {
    for (const std::string& value : seen) EXPECT_NE(view.find(value), std::string::npos) << what << ": " << value;
}

// Skips every test when exiv2 or exiftool is missing, and gives each test its own scratch
// directory.
class MetadataGroupOptions : public ::testing::Test {
protected:
    void SetUp() override {
        if (!test::OutsideReadersInstalled()) GTEST_SKIP() << "exiv2 or exiftool is not installed";
    }
    test::TScratchDir dir;
};

// A camera's HEIF photo with a location and the camera's serial number in its XMP packet.
TEST_F(MetadataGroupOptions, RestoreWithoutGPSAndSerialsPublishesACameraPhotoWithNeither) {
    // Both the serial value and the SerialNumber key are checked in the original first. Their
    // absence later can then only come from the option.
    const fs::path source = test::Corpus("heif/Stonehenge.heic");
    const std::vector<std::string> gone = {"GPSLatitude", "GPSLongitude", "GPSAltitude", "2567806", "SerialNumber"};
    ExpectSeen(test::EveryReadersView(source), gone, "the original");
    const fs::path edit = dir / "stonehenge.jpg", plain = dir / "plain.jpg";
    // Two identical generated 96 by 64 pictures. plain gets a restore without options as a
    // control; edit gets the restore with --exclude.
    test::WriteFile(edit, test::EncodePicture(test::Ramps(96, 64)));
    fs::copy_file(edit, plain);
    ASSERT_EQ(test::RunCli({"restore", source.string(), plain.string()}).status, 0);
    // The control shows that a plain restore does carry the location and the serial, so their
    // absence below is the work of --exclude.
    ExpectSeen(test::EveryReadersView(plain), {"GPSLatitude", "2567806"}, "a plain restore");

    const test::TRun run = test::RunCli({"restore", "--exclude", "gps,serial", source.string(), edit.string()});
    ASSERT_EQ(run.status, 0) << run.out;
    const std::string view = test::EveryReadersView(edit);
    ExpectNowhere(view, gone, "--exclude gps,serial");
    // Make, capture time and lens must survive, so only the named groups are removed.
    ExpectSeen(view, {"Exif.Image.Make", "Exif.Photo.DateTimeOriginal", "Xmp.aux.Lens"}, "--exclude gps,serial");
}

TEST_F(MetadataGroupOptions, PairedRestoreAndWriteLeaveTheGroupsOutOfEveryFile) {
    const fs::path originals = dir / "originals", edits = dir / "edits";
    fs::create_directories(originals);
    fs::create_directories(edits);
    test::WriteGroupsFixture(originals / "IMG_0001.jpg");
    test::WriteFile(edits / "IMG_0001-edit.jpg", test::EditedCopy(originals / "IMG_0001.jpg"));
    const fs::path target = dir / "target.jpg";
    test::WriteFile(target, test::EditedCopy(originals / "IMG_0001.jpg"));

    // With owner excluded, the artist and byline values must be gone as well as the owner value.
    const std::vector<std::string> gone = {"GPSLatitude", test::FixtureBodySerial, test::FixtureLensSerial,
                                           test::FixtureOwner, test::FixtureArtist, test::FixtureByline};
    // --pair takes a folder of originals and a folder of edits. The loop below expects
    // IMG_0001-edit.jpg to have been restored from IMG_0001.jpg.
    const test::TRun paired = test::RunCli({"restore", "--pair", "--exclude", "gps,serial,owner", originals.string(),
                                            edits.string()});
    ASSERT_EQ(paired.status, 0) << paired.out;
    const test::TRun written =
        test::RunCli({"write", "--exclude", "gps,serial,owner", (originals / "IMG_0001.jpg").string(), target.string()});
    ASSERT_EQ(written.status, 0) << written.out;
    for (const fs::path& file : {edits / "IMG_0001-edit.jpg", target}) {
        const std::string view = test::EveryReadersView(file);
        ExpectNowhere(view, gone, file.filename().string());
        // The Nikon maker note prefix must still appear, so excluding serial does not drop the
        // whole note.
        ExpectSeen(view, {"Exif.Image.Make", test::FixtureKeyword, "Exif.Nikon3."}, file.filename().string());
    }
}

TEST_F(MetadataGroupOptions, OnlyLeavesOutEveryOtherGroup) {
    const fs::path source = dir / "source.jpg";
    test::WriteGroupsFixture(source);
    // Groups is the comma-separated --only value. Every Seen string must appear in the result and
    // no Gone string may.
    struct TOnlyCase {
        const char* Groups;
        std::vector<std::string> Seen, Gone;
    };
    // For example, "gps" keeps the GPS Exif but loses the make, XMP, IPTC, thumbnail, maker note
    // and body serial. "xmp,gps" keeps GPS in both Exif and XMP but drops the XMP serial and
    // FNumber.
    const std::vector<TOnlyCase> cases = {
        {"gps", {"Exif.GPSInfo.GPSLatitude"}, {"Exif.Image.Make", "Xmp.", "Iptc.", "Exif.Thumbnail.", "Exif.Nikon3.", test::FixtureBodySerial}},
        {"iptc", {test::FixtureKeyword, "Iptc.Application2.City"}, {"Exif.Image.Make", "Xmp.", "GPSLatitude", test::FixtureByline}},
        {"xmp,gps",
         {"Xmp.exif.GPSLatitude", "Exif.GPSInfo.GPSLatitude", "Xmp.xmp.Rating"},
         {"Xmp.aux.SerialNumber", "Xmp.exif.FNumber", "Exif.Image.Make", "Iptc."}},
        // Readers tell the note's layout by the camera's make, which stays with it.
        {"makernote", {"Exif.Nikon3.", "Exif.Image.Make", "Exif.Image.Model"}, {"Exif.Photo.FNumber", "GPSLatitude", "Xmp.", "Iptc."}},
        {"exif,thumbnail",
         {"Exif.Image.Make", "Exif.Photo.FNumber", "Exif.Thumbnail."},
         {"GPSLatitude", "Xmp.", "Iptc.", test::FixtureBodySerial, test::FixtureArtist, "Exif.Nikon3."}},
    };
    for (const TOnlyCase& c : cases) {
        // Each case restores into a fresh copy named after its groups, such as only-xmp,gps.jpg,
        // so no case sees another case's result.
        const fs::path edit = dir / (std::string("only-") + c.Groups + ".jpg");
        test::WriteFile(edit, test::EditedCopy(source));
        const test::TRun run = test::RunCli({"restore", "--only", c.Groups, source.string(), edit.string()});
        ASSERT_EQ(run.status, 0) << run.out;
        const std::string view = test::EveryReadersView(edit);
        ExpectSeen(view, c.Seen, c.Groups);
        ExpectNowhere(view, c.Gone, c.Groups);
    }
}

TEST_F(MetadataGroupOptions, KeepTakesTheEditorsOwnKeywordsCaptionOrPacketWhileTheCameraDataIsRestored) {
    const fs::path source = dir / "source.jpg";
    test::WriteGroupsFixture(source);
    struct TKeepCase {
        const char* Groups;
        std::vector<std::string> Seen, Gone;
    };
    // For "xmp" the editor's label stays while the source's Xmp.aux.SerialNumber and XMP GPS do
    // not arrive. The Exif body serial and the fixture keyword are still restored.
    const std::vector<TKeepCase> cases = {
        {"iptc",
         {"editor-keyword", "Editor caption", "Exif.Image.Make", "Exif.GPSInfo.GPSLatitude", "Exif.Nikon3."},
         {test::FixtureKeyword, "Iptc.Application2.Byline"}},
        {"xmp",
         {"editor-label", "Exif.Image.Make", "Exif.Photo.BodySerialNumber", test::FixtureKeyword},
         {"Xmp.aux.SerialNumber", "Xmp.exif.GPSLatitude"}},
        {"iptc,xmp", {"editor-keyword", "editor-label", "Exif.Image.Make"}, {test::FixtureKeyword, "Xmp.aux.SerialNumber"}},
    };
    for (const TKeepCase& c : cases) {
        const fs::path edit = dir / (std::string("keep-") + c.Groups + ".jpg");
        // Each case starts from a fresh editor's export of the source, which carries the
        // editor-keyword, Editor caption and editor-label values.
        test::WriteEditorsExport(source, edit);
        const test::TRun run = test::RunCli({"restore", "--keep", c.Groups, source.string(), edit.string()});
        ASSERT_EQ(run.status, 0) << run.out;
        const std::string view = test::EveryReadersView(edit);
        ExpectSeen(view, c.Seen, c.Groups);
        ExpectNowhere(view, c.Gone, c.Groups);
    }
}

// --dry-run with --exclude must name the GPS tag and XMP in its output and leave the target's
// bytes unchanged.
TEST_F(MetadataGroupOptions, DryRunListsWhatALeftOutGroupTakesAway) {
    const fs::path source = dir / "source.jpg", target = dir / "target.jpg";
    test::WriteGroupsFixture(source);
    fs::copy_file(source, target);
    const test::Bytes before = test::ReadFile(target);
    const test::TRun run = test::RunCli({"write", "--dry-run", "--exclude", "gps,xmp", source.string(), target.string()});
    ASSERT_EQ(run.status, 0) << run.out;
    EXPECT_NE(run.out.find("GPSLatitude"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("XMP"), std::string::npos) << run.out;
    EXPECT_EQ(test::ReadFile(target), before);
}

TEST_F(MetadataGroupOptions, GroupWordsThatNameNothingOrContradictEachOtherEndWithStatusTwo) {
    const fs::path source = dir / "source.jpg", edit = dir / "edit.jpg";
    fs::copy_file(test::Corpus("jpeg/DSCN0010.jpg"), source);
    test::WriteFile(edit, test::EditedCopy(source));
    const test::Bytes before = test::ReadFile(edit);
    struct TRefusedCase {
        std::vector<std::string> Args;
        std::string Message;
    };
    // Cases cover an unknown word, an empty item between commas, a plural form, and the same group
    // both left out and kept. In the last case, --only exif leaves xmp out, so keeping xmp
    // contradicts it.
    const std::vector<TRefusedCase> cases = {
        {{"restore", "--exclude", "gsp"}, "unknown group \"gsp\" (groups: gps, makernote, xmp, iptc, thumbnail, exif, serial, owner)"},
        {{"write", "--only", "gps,,xmp"}, "a group is missing in \"gps,,xmp\""},
        {{"restore", "--keep", "owners"}, "unknown group \"owners\""},
        {{"restore", "--exclude", "gps,iptc", "--keep", "iptc"}, "a group cannot be both left out and kept: iptc"},
        {{"write", "--only", "exif", "--keep", "xmp"}, "a group cannot be both left out and kept: xmp"},
    };
    for (const TRefusedCase& c : cases) {
        std::vector<std::string> args = c.Args;
        args.push_back(source.string());
        args.push_back(edit.string());
        // The message is looked for as a substring of standard error, not of standard output.
        const test::TRunWithErrors run = test::RunCliWithErrors(dir.Path(), args);
        EXPECT_EQ(run.status, 2) << c.Message;
        EXPECT_NE(run.err.find(c.Message), std::string::npos) << run.err;
    }
    // Checked once after all the cases: none of the refused runs may have changed the edit.
    EXPECT_EQ(test::ReadFile(edit), before);
}

}  // namespace
}  // namespace lumivo
