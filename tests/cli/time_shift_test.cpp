// lumivo-cli restore and write correcting a camera's clock (--shift-time, --shift-gps-time) and
// zone (--time-zone), read back by exiv2 and exiftool: Exif, XMP and IPTC dates agree afterwards.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "exif/iptc/iptc_data.h"
#include "exif/model/exif_data.h"
#include "exif/tiff/tag_ids.h"
#include "restore/picture_fixtures.h"
#include "support/cli_runner.h"
#include "support/exif_fixtures.h"
#include "support/exiftool_check.h"
#include "support/shell.h"
#include "support/test_support.h"

namespace lumivo {
namespace {

namespace fs = std::filesystem;
using test::Bytes;
using test::Corpus;
using test::TScratchDir;

// Each reader is looked up with the shell's `command -v`, which exits with a nonzero status when
// the program is not on the PATH; the message explains the fatal failure.
void RequireCheckers() {
    ASSERT_EQ(test::RunCommand("command -v exiv2").status, 0) << "exiv2 is needed as the outside checker";
    ASSERT_EQ(test::RunCommand("command -v exiftool").status, 0) << "exiftool is needed as the outside checker";
}

// "key value" lines of a reader, as key to value; a key read twice keeps its last value.
std::map<std::string, std::string> Lines(const std::string& out, char separator) {
    // Only the first separator splits a line, and spaces after it are skipped. With ' ',
    // "Exif.Photo.DateTimeOriginal      2024:02:28 23:30:00" gives that key and "2024:02:28
    // 23:30:00", since the value itself may hold spaces. Lines without the separator are dropped.
    std::map<std::string, std::string> values;
    std::istringstream text(out);
    for (std::string line; std::getline(text, line);) {
        const size_t split = line.find(separator);
        if (split == std::string::npos) continue;
        // When nothing but spaces follows the separator, or it ends the line, find_first_not_of
        // gives npos and the key is stored with an empty value.
        const size_t value = line.find_first_not_of(' ', split + 1);
        values[line.substr(0, split)] = value == std::string::npos ? "" : line.substr(value);
    }
    return values;
}

// What exiv2 reads as the Exif, XMP and IPTC values, by key ("Exif.Photo.DateTimeOriginal").
std::map<std::string, std::string> Exiv2(const fs::path& file) {
    return Lines(test::RunCommand("exiv2 -PEXIkv " + test::ShellQuote(file.string())).out, ' ');
}

// What exiftool reads as the picture's times, by group and name ("[ExifIFD] DateTimeOriginal").
std::map<std::string, std::string> Exiftool(const fs::path& file) {
    // "[Group] Name: value": the first colon ends the name.
    return Lines(
        test::RunCommand("exiftool -s -s -G1 -a -time:all -gps:all " + test::ShellQuote(file.string())).out, ':');
}

// Canon_40D.jpg with dates just before a leap day, a month end and a year end, in its Exif data,
// an XMP packet and IPTC datasets, as a camera and a cataloguing program leave them.
fs::path Source(const TScratchDir& dir, const std::string& original = "2024:02:28 23:30:00") {
    // std::filesystem::copy_file throws if the target already exists, so a scratch directory can
    // hold only one source.
    const fs::path source = dir / "source.jpg";
    fs::copy_file(Corpus("jpeg/Canon_40D.jpg"), source);
    TExifData data;
    // EXPECT rather than ASSERT, because a fatal assertion cannot return from a function that
    // yields a path; a failed load is recorded and the test goes on.
    EXPECT_TRUE(data.LoadFromGraphic(source.string()));
    // Each date sits just before a boundary that a one-hour shift crosses. 2024:02:29 23:30
    // becomes 2024:03:01 00:30, 02-28 23:30 becomes the leap day 02-29 00:30, and 2023:12:31 23:45
    // becomes 2024:01:01 00:45.
    data.GetSection(esGeneral).SetStringValue(ttDateTime, "2024:02:29 23:30:00");
    data.GetSection(esDetails).SetStringValue(ttDateTimeOriginal, original);
    data.GetSection(esDetails).SetStringValue(ttDateTimeDigitized, "2023:12:31 23:45:00");
    // FindOrAddSchema and FindOrAddProperty reuse an existing entry, so setting the same name
    // twice overwrites the value instead of adding a duplicate.
    auto set = [&](TXMPKnownNamespace schema, const char* name, const char* value) {
        data.XMPPacket().FindOrAddSchema(schema)->FindOrAddProperty(name)->WriteValue(value);
    };
    set(xsXMPBasic, "CreateDate", "2024-02-28T23:30:00.00");
    set(xsXMPBasic, "ModifyDate", "2024-02-29T23:30:00-07:00");
    set(xsExif, "DateTimeOriginal", "2024-02-28T23:30:00");
    set(xsPhotoshop, "DateCreated", "2024-02-28");
    // The Exif and XMP changes are saved first. The IPTC data is saved into the same file
    // afterwards by its own object, so both saves must target source, in this order.
    data.SaveToGraphic(source.string());
    TIPTCData iptc;
    iptc.ApplicationSection().SetStringValue(5, "Titel");
    // The IPTC date and time are stored apart, as "20240228" and "233000+0100"; exiv2 shows the
    // time as "23:30:00+01:00", which the test asserts before the run.
    iptc.ApplicationSection().SetStringValue(itDateCreated, "20240228");
    iptc.ApplicationSection().SetStringValue(itTimeCreated, "233000+0100");
    iptc.SaveToGraphic(source.string());
    return source;
}

// The destination is an edited copy of a corpus photo written next to the source, so restore and
// write have a picture whose metadata differs from the source's.
fs::path Edit(const TScratchDir& dir, const std::string& photo = "jpeg/Canon_40D.jpg") {
    const fs::path edit = dir / "edit.jpg";
    test::WriteFile(edit, test::EditedCopy(Corpus(photo)));
    return edit;
}

TEST(ShiftTime, RestoreMovesEveryDateAndSetsTheZoneAsExiv2AndExiftoolRead) {
    RequireCheckers();
    TScratchDir dir;
    const fs::path source = Source(dir), edit = Edit(dir);
    const auto before = Exiv2(source);
    // Both readings are checked before the run, so a later mismatch comes from the command and not
    // from the fixture.
    ASSERT_EQ(before.at("Exif.Photo.DateTimeOriginal"), "2024:02:28 23:30:00");
    ASSERT_EQ(before.at("Iptc.Application2.TimeCreated"), "23:30:00+01:00");

    // The clock moves forward one hour and every date gets the zone +02:00.
    test::TRun run = test::RunCli({"restore", "--shift-time", "+01:00", "--time-zone", "+02:00", source.string(),
                                   edit.string()});
    ASSERT_EQ(run.status, 0) << run.out;

    const auto exiv2 = Exiv2(edit);
    // The zone is set, not converted. ModifyDate carried -07:00 and becomes
    // 2024-03-01T00:30:00+02:00 after only the one-hour shift, and the IPTC time goes from +01:00
    // to +02:00 the same way. The date-only Xmp.photoshop.DateCreated stays 2024-02-28, while the
    // IPTC date moves to 02-29 along with its time.
    const std::map<std::string, std::string> expected = {
        {"Exif.Image.DateTime", "2024:03:01 00:30:00"},
        {"Exif.Photo.DateTimeOriginal", "2024:02:29 00:30:00"},
        {"Exif.Photo.DateTimeDigitized", "2024:01:01 00:45:00"},
        {"Exif.Photo.SubSecTimeOriginal", "00"},
        {"Exif.Photo.OffsetTime", "+02:00"},
        {"Exif.Photo.OffsetTimeOriginal", "+02:00"},
        {"Exif.Photo.OffsetTimeDigitized", "+02:00"},
        {"Xmp.xmp.CreateDate", "2024-02-29T00:30:00.00+02:00"},
        {"Xmp.xmp.ModifyDate", "2024-03-01T00:30:00+02:00"},
        {"Xmp.exif.DateTimeOriginal", "2024-02-29T00:30:00+02:00"},
        {"Xmp.photoshop.DateCreated", "2024-02-28"},
        {"Iptc.Application2.DateCreated", "2024-02-29"},
        {"Iptc.Application2.TimeCreated", "00:30:00+02:00"},
    };
    // SCOPED_TRACE names the key in any failure, and the ASSERT on contains keeps at() from
    // throwing for a missing key.
    for (const auto& [key, value] : expected) {
        SCOPED_TRACE(key);
        ASSERT_TRUE(exiv2.contains(key));
        EXPECT_EQ(exiv2.at(key), value);
    }

    // exiftool prints XMP dates with colons between the date parts as well, so its values differ
    // in form from exiv2's for the same tags.
    const auto exiftool = Exiftool(edit);
    EXPECT_EQ(exiftool.at("[ExifIFD] DateTimeOriginal"), "2024:02:29 00:30:00");
    EXPECT_EQ(exiftool.at("[ExifIFD] OffsetTimeOriginal"), "+02:00");
    EXPECT_EQ(exiftool.at("[XMP-exif] DateTimeOriginal"), "2024:02:29 00:30:00+02:00");
    EXPECT_EQ(exiftool.at("[XMP-xmp] CreateDate"), "2024:02:29 00:30:00.00+02:00");
    EXPECT_EQ(exiftool.at("[IPTC] TimeCreated"), "00:30:00+02:00");
    // exiftool joins the Exif date, sub-seconds and offset into one moment.
    EXPECT_EQ(exiftool.at("[Composite] SubSecDateTimeOriginal"), "2024:02:29 00:30:00.00+02:00");
    // The offset tags need Exif 2.31, which the camera's 2.21 is raised to.
    EXPECT_EQ(exiv2.at("Exif.Photo.ExifVersion"), "48 50 51 49");
    // Only warnings found in the edit and absent from the source count. An empty set means the
    // shift and the zone tags added no validation warning of their own.
    EXPECT_EQ(test::NewWarnings(test::ValidationWarnings(source), test::ValidationWarnings(edit)),
              std::set<std::string>{});
}

// The form with = keeps "-1 02:00" in a single argument: one day and two hours back, 26 hours in
// all.
TEST(ShiftTime, WriteMovesBackByDaysAndTheXMPMirrorAgrees) {
    RequireCheckers();
    TScratchDir dir;
    const fs::path source = Source(dir), target = Edit(dir);
    // 2024:02:28 23:30 less 26 hours is 02-27 21:30, and 2023:12:31 23:45 is 12-30 21:45. Existing
    // offsets such as ModifyDate's -07:00 and the IPTC +01:00 stay, because no --time-zone is
    // given.
    test::TRun run = test::RunCli({"write", "--shift-time=-1 02:00", source.string(), target.string()});
    ASSERT_EQ(run.status, 0) << run.out;

    const auto exiv2 = Exiv2(target);
    EXPECT_EQ(exiv2.at("Exif.Photo.DateTimeOriginal"), "2024:02:27 21:30:00");
    EXPECT_EQ(exiv2.at("Xmp.exif.DateTimeOriginal"), "2024-02-27T21:30:00");
    EXPECT_EQ(exiv2.at("Exif.Image.DateTime"), "2024:02:28 21:30:00");
    EXPECT_EQ(exiv2.at("Xmp.xmp.ModifyDate"), "2024-02-28T21:30:00-07:00");
    EXPECT_EQ(exiv2.at("Exif.Photo.DateTimeDigitized"), "2023:12:30 21:45:00");
    // With a whole day in the shift, the date-only XMP value moves too: 2024-02-28 becomes
    // 2024-02-27.
    EXPECT_EQ(exiv2.at("Xmp.photoshop.DateCreated"), "2024-02-27");
    EXPECT_EQ(exiv2.at("Iptc.Application2.DateCreated"), "2024-02-27");
    EXPECT_EQ(exiv2.at("Iptc.Application2.TimeCreated"), "21:30:00+01:00");
    EXPECT_FALSE(exiv2.contains("Exif.Photo.OffsetTimeOriginal")) << "no zone was asked for";
    const auto exiftool = Exiftool(target);
    EXPECT_EQ(exiftool.at("[ExifIFD] DateTimeOriginal"), "2024:02:27 21:30:00");
    EXPECT_EQ(exiftool.at("[XMP-exif] DateTimeOriginal"), "2024:02:27 21:30:00");
}

// A destination ending in .xmp is a sidecar, which exiv2 reads directly as an XMP packet.
TEST(ShiftTime, ASidecarGetsTheMovedDatesAndMirrors) {
    RequireCheckers();
    TScratchDir dir;
    const fs::path source = Source(dir), sidecar = dir / "edit.xmp";
    test::TRun run = test::RunCli({"restore", "--shift-time", "+01:00", source.string(), sidecar.string()});
    ASSERT_EQ(run.status, 0) << run.out;
    const auto exiv2 = Exiv2(sidecar);
    EXPECT_EQ(exiv2.at("Xmp.exif.DateTimeOriginal"), "2024-02-29T00:30:00");
    // Without --time-zone the moved XMP values get no offset. CreateDate keeps its ".00" fraction.
    EXPECT_EQ(exiv2.at("Xmp.xmp.CreateDate"), "2024-02-29T00:30:00.00");
    // Mirrored from the moved Exif tags, which the packet did not hold.
    EXPECT_EQ(exiv2.at("Xmp.exif.DateTimeDigitized").substr(0, 19), "2024-01-01T00:45:00");
    EXPECT_EQ(exiv2.at("Xmp.tiff.DateTime").substr(0, 19), "2024-03-01T00:30:00");
}

// The ways a shell passes a negative shift; the option's value begins with a minus.
class NegativeShift : public testing::TestWithParam<std::vector<std::string>> {};

// Each form moves DateTimeOriginal from 2024:02:28 23:30:00 back one hour to 22:30:00, which shows
// the leading minus was read as the value and not as an option.
TEST_P(NegativeShift, IsTakenAsTheValue) {
    RequireCheckers();
    TScratchDir dir;
    const fs::path source = Source(dir), edit = Edit(dir);
    // The arguments are assembled as restore, then the parameter's option words, then source and
    // destination; stderr is captured as well and printed with stdout on failure.
    std::vector<std::string> args = {"restore"};
    args.insert(args.end(), GetParam().begin(), GetParam().end());
    args.insert(args.end(), {source.string(), edit.string()});
    test::TRunWithErrors run = test::RunCliWithErrors(dir.Path(), args);
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_EQ(Exiv2(edit).at("Exif.Photo.DateTimeOriginal"), "2024:02:28 22:30:00");
}

// The three cases are the value joined with =, given as the next argument, and given as the next
// argument with a zero day count, where the minus still applies to the whole shift.
INSTANTIATE_TEST_SUITE_P(Forms, NegativeShift,
                         testing::Values(std::vector<std::string>{"--shift-time=-01:00"},
                                         std::vector<std::string>{"--shift-time", "-01:00"},
                                         std::vector<std::string>{"--shift-time", "-0 01:00"}));

TEST(ShiftTime, GPSTimeMovesOnlyWithShiftGPSTime) {
    RequireCheckers();
    TScratchDir dir;
    const fs::path source = dir / "source.jpg";
    fs::copy_file(Corpus("jpeg/DSCN0010.jpg"), source);
    // The GPS time is stored as three rationals for hours, minutes and seconds: 14/1 27/1 724/100
    // is 14:27:07.24.
    ASSERT_EQ(Exiv2(source).at("Exif.GPSInfo.GPSTimeStamp"), "14/1 27/1 724/100");

    const fs::path still = dir / "still.jpg", moved = dir / "moved.jpg";
    test::WriteFile(still, test::EditedCopy(source));
    test::WriteFile(moved, test::EditedCopy(source));
    // Both runs use the same source and shift; only the second asks for the GPS time to move as
    // well.
    ASSERT_EQ(test::RunCli({"restore", "--shift-time", "+10:00", source.string(), still.string()}).status, 0);
    ASSERT_EQ(test::RunCli({"restore", "--shift-time", "+10:00", "--shift-gps-time", source.string(),
                            moved.string()})
                  .status,
              0);

    // The Exif date reads the same in both destinations, so --shift-gps-time changes only the GPS
    // tags.
    const auto kept = Exiv2(still);
    EXPECT_EQ(kept.at("Exif.Photo.DateTimeOriginal"), "2008:10:23 02:28:39");
    EXPECT_EQ(kept.at("Exif.GPSInfo.GPSTimeStamp"), "14/1 27/1 724/100");
    EXPECT_EQ(kept.at("Exif.GPSInfo.GPSDateStamp"), "2008:10:23");

    const auto shifted = Exiv2(moved);
    EXPECT_EQ(shifted.at("Exif.Photo.DateTimeOriginal"), "2008:10:23 02:28:39");
    // 14:27:07.24 plus ten hours passes midnight. The hour becomes 0/1, the date stamp moves from
    // 2008:10:23 to 2008:10:24, and the minutes and seconds keep their rationals.
    EXPECT_EQ(shifted.at("Exif.GPSInfo.GPSTimeStamp"), "0/1 27/1 724/100");
    EXPECT_EQ(shifted.at("Exif.GPSInfo.GPSDateStamp"), "2008:10:24");
    // exiftool combines the GPS date and time stamps into one UTC moment, written with Z.
    EXPECT_EQ(Exiftool(moved).at("[Composite] GPSDateTime"), "2008:10:24 00:27:07.24Z");
}

// No outside reader is needed here, so RequireCheckers is not called.
TEST(ShiftTime, ADateBeyondTheYear9999FailsTheDestinationUntouched) {
    TScratchDir dir;
    // 9999:12:31 23:30:00 plus one hour would fall in the year 10000.
    const fs::path source = Source(dir, "9999:12:31 23:30:00"), edit = Edit(dir);
    const Bytes before = test::ReadFile(edit);
    test::TRunWithErrors run =
        test::RunCliWithErrors(dir.Path(), {"restore", "--shift-time", "+01:00", source.string(), edit.string()});
    // Status 1 is a failed correction, as against 2 for wrong usage. The message shows the shift
    // in full form, "+0 01:00:00", for an input of "+01:00".
    EXPECT_EQ(run.status, 1) << run.out << run.err;
    EXPECT_NE(run.out.find("failed: cannot correct DateTimeOriginal: \"9999:12:31 23:30:00\" moved by +0 01:00:00 "
                           "falls outside the years 1 to 9999"),
              std::string::npos)
        << run.out;
    // The byte comparison shows that a failed correction leaves the destination exactly as it was.
    EXPECT_EQ(test::ReadFile(edit), before);
}

// A refused option set: the words inserted between restore and the files, and a text that must
// appear on stderr.
struct TRefusalCase {
    const char* name;
    std::vector<std::string> options;
    const char* message;
};

class RefusedCorrection : public testing::TestWithParam<TRefusalCase> {};

// Status 2 means wrong usage, found before any file is written, so the destination bytes must
// match those read before the run.
TEST_P(RefusedCorrection, IsWrongUsageWithTheReason) {
    TScratchDir dir;
    const fs::path source = Source(dir), edit = Edit(dir);
    const Bytes before = test::ReadFile(edit);
    std::vector<std::string> args = {"restore"};
    args.insert(args.end(), GetParam().options.begin(), GetParam().options.end());
    args.insert(args.end(), {source.string(), edit.string()});
    test::TRunWithErrors run = test::RunCliWithErrors(dir.Path(), args);
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find(GetParam().message), std::string::npos) << run.err;
    EXPECT_EQ(test::ReadFile(edit), before);
}

// The cases are a minute value of 60, a shift with no HH:MM part, a zone past +14:00, a zone
// without a sign, and --shift-gps-time given without a --shift-time to go with it.
INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedCorrection,
    testing::Values(TRefusalCase{"Minutes60", {"--shift-time", "+01:60"}, "minutes must be below 60"},
                    TRefusalCase{"NoTime", {"--shift-time", "+2"}, "expected [+-][DAYS ]HH:MM[:SS]"},
                    TRefusalCase{"ZoneTooFarEast", {"--time-zone", "+15:00"}, "zones run from -12:00 to +14:00"},
                    TRefusalCase{"ZoneWithoutSign", {"--time-zone", "02:00"}, "expected +HH:MM or -HH:MM"},
                    TRefusalCase{"GPSWithoutShift", {"--shift-gps-time"}, "--shift-time"}),
    test::TNameOf());

}  // namespace
}  // namespace lumivo
