// Runs lumivo-cli show as a script would: the value shapes of every property family on files built
// here.
#include <gtest/gtest.h>

#include <map>
#include <nlohmann/json.hpp>
#include <sstream>

#include "cli/property_values.h"
#include "cli/show_json.h"
#include "exif/model/exif_data.h"
#include "support/cli_runner.h"
#include "support/test_support.h"
#include "support/tiff_builder.h"

namespace lumivo {
namespace {

using test::Coordinate;
using test::ExpectSameValue;
using test::ShowJson;
using test::TTiffEntry;
using Json = test::ShownJson;

// Every property in the order show lists them.
const std::vector<std::string> PropertyNames = {"CameraMake",
                                                "CameraModel",
                                                "ImageDescription",
                                                "Software",
                                                "Copyright",
                                                "DateTime",
                                                "Orientation",
                                                "Resolution",
                                                "Author",
                                                "Comments",
                                                "Title",
                                                "Keywords",
                                                "Subject",
                                                "UserRating",
                                                "ApertureValue",
                                                "BrightnessValue",
                                                "CompressedBitsPerPixel",
                                                "DateTimeOriginal",
                                                "DateTimeDigitized",
                                                "DigitalZoomRatio",
                                                "ExifVersion",
                                                "ExifImageWidth",
                                                "ExifImageHeight",
                                                "ExposureBiasValue",
                                                "ExposureIndex",
                                                "ExposureTime",
                                                "FileSource",
                                                "Flash",
                                                "FlashPixVersion",
                                                "FNumber",
                                                "FocalLength",
                                                "FocalLengthIn35mmFilm",
                                                "FocalPlaneResolution",
                                                "ImageUniqueID",
                                                "ISOSpeedRatings",
                                                "LensMake",
                                                "LensModel",
                                                "LensSerialNumber",
                                                "BodySerialNumber",
                                                "CameraOwnerName",
                                                "MaxApertureValue",
                                                "OffsetSchema",
                                                "RelatedSoundFile",
                                                "SceneType",
                                                "ShutterSpeedValue",
                                                "SpectralSensitivity",
                                                "SubjectDistance",
                                                "SubjectLocation",
                                                "SubsecTime",
                                                "SubsecTimeOriginal",
                                                "SubsecTimeDigitized",
                                                "InteropTypeName",
                                                "InteropVersion",
                                                "GPSVersion",
                                                "GPSLatitude",
                                                "GPSLongitude",
                                                "GPSAltitude",
                                                "GPSSatellites",
                                                "GPSStatus",
                                                "GPSMeasureMode",
                                                "GPSDOP",
                                                "GPSSpeedRef",
                                                "GPSSpeed",
                                                "GPSTrackRef",
                                                "GPSTrack",
                                                "GPSImgDirectionRef",
                                                "GPSImgDirection",
                                                "GPSMapDatum",
                                                "GPSDestLatitude",
                                                "GPSDestLongitude",
                                                "GPSDestBearingRef",
                                                "GPSDestBearing",
                                                "GPSDestDistanceRef",
                                                "GPSDestDistance",
                                                "GPSDateStamp",
                                                "GPSTimeStampHour",
                                                "GPSTimeStampMinute",
                                                "GPSTimeStampSecond",
                                                "GPSDateTimeUTC",
                                                "ThumbnailOrientation",
                                                "ThumbnailResolution",
                                                "Contrast",
                                                "CustomRendered",
                                                "ExposureMode",
                                                "ExposureProgram",
                                                "GainControl",
                                                "LightSource",
                                                "MeteringMode",
                                                "Saturation",
                                                "SceneCaptureType",
                                                "SensingMethod",
                                                "Sharpness",
                                                "SubjectDistanceRange",
                                                "GPSDifferential",
                                                "ColorSpace",
                                                "GPSAltitudeRef"};

// Writes each UTF-16 unit low byte first, then a two-byte zero terminator. "Grüße" has 5 units,
// giving 10 bytes plus 2; ü (0x00FC) becomes FC 00.
test::Bytes Utf16(std::u16string_view text) {
    test::Bytes out;
    for (char16_t unit : text) {
        out.push_back(static_cast<uint8_t>(unit & 0xFF));
        out.push_back(static_cast<uint8_t>(unit >> 8));
    }
    out.insert(out.end(), {0, 0});
    return out;
}

// The count is the size of whatever test::Ascii returns, so it matches the bytes stored.
TTiffEntry AsciiEntry(uint16_t id, std::string_view text) {
    test::Bytes bytes = test::Ascii(text);
    return {id, tdAscii, static_cast<int32_t>(bytes.size()), bytes};
}

// count is the byte count, which equals the element count only for one-byte types such as tdByte
// and tdUndefined.
TTiffEntry BytesEntry(uint16_t id, uint16_t type, const test::Bytes& bytes) {
    return {id, type, static_cast<int32_t>(bytes.size()), bytes};
}

// Conversion to unsigned is modular, so -3 becomes 0xFFFFFFFD, the same bits the signed types
// store. This lets negative values go through Rationals and Longs.
uint32_t Signed(int32_t value) {
    return static_cast<uint32_t>(value);
}

// Wraps a TIFF body in one APP1 segment after the six-byte Exif header. The string_view with
// explicit length keeps both NULs, which a plain literal would cut off.
test::Bytes ExifJpeg(const test::Bytes& tiff) {
    return test::Jpeg(
        {test::Segment(0xE1, test::Concat({test::BytesOf(std::string_view("Exif\0\0", 6)), tiff}))});
}

// A value of every family: IFD0, IFD1, the Exif, GPS and interop directories.
test::Bytes FullExifJpeg() {
    // Keywords are stored as UTF-16 bytes. Splitting on ';' gives "sea", "sky" and an empty last
    // word, as Shapes expects.
    TTiffEntry keywords = BytesEntry(40094, tdByte, Utf16(u"sea;sky;"));
    // Read back as the text "Grüße", so both the UTF-16 decoding and the non-ASCII characters are
    // checked.
    TTiffEntry title = BytesEntry(40091, tdByte, Utf16(u"Grüße"));
    // Entries with no bytes and a trailing number point to a later directory in this list by
    // index: 2 is the Exif directory and 3 the GPS one, and inside Exif, 4 is interop. Worked
    // values from Shapes: orientation 6 reads toRightTop in IFD0 and 3 reads toBottomRight in
    // IFD1. Latitude 48,51,30 N gives 48 + 51/60 + 30/3600 ≈ 48.8583. Longitude 2 and 703/20 W
    // gives -(2 + 35.15/60). Flash 0x5F reads fired, auto mode, return detected and red-eye.
    std::vector<test::TTiffDir> dirs = {
        {{AsciiEntry(270, "A test scene"),
          AsciiEntry(271, "Lumivo"),
          AsciiEntry(272, "Bench 1"),
          {274, tdShort, 1, test::Shorts({6})},
          {282, tdRational, 1, test::Rationals({{300, 1}})},
          {283, tdRational, 1, test::Rationals({{300, 1}})},
          {296, tdShort, 1, test::Shorts({3})},
          AsciiEntry(305, "lumivo-test"),
          AsciiEntry(306, "2013:05:17 08:09:10"),
          AsciiEntry(315, "Jane Roe"),
          {18246, tdShort, 1, test::Shorts({4})},
          AsciiEntry(33432, "(c) Jane"),
          {34665, tdLong, 1, {}, 2},
          {34853, tdLong, 1, {}, 3},
          title,
          keywords}},
        {{{274, tdShort, 1, test::Shorts({3})},
          {282, tdRational, 1, test::Rationals({{72, 1}})},
          {283, tdRational, 1, test::Rationals({{72, 1}})},
          {296, tdShort, 1, test::Shorts({2})}}},
        {{{33434, tdRational, 1, test::Rationals({{1, 200}})},
          {33437, tdRational, 1, test::Rationals({{28, 10}})},
          {34850, tdShort, 1, test::Shorts({2})},
          {34855, tdShort, 2, test::Shorts({100, 200})},
          BytesEntry(36864, tdUndefined, test::BytesOf("0230")),
          AsciiEntry(36867, "2013:05:17 08:09:10"),
          AsciiEntry(36868, "2013:05:17 08:09:11"),
          {37379, tdSRational, 1, test::Rationals({{Signed(-3), 2}})},
          {37383, tdShort, 1, test::Shorts({5})},
          {37385, tdShort, 1, test::Shorts({0x5F})},
          {37386, tdRational, 1, test::Rationals({{50, 1}})},
          BytesEntry(
              37510, tdUndefined,
              test::Concat({test::BytesOf(std::string_view("ASCII\0\0\0", 8)), test::BytesOf("Hello  ")})),
          AsciiEntry(37520, "00"),
          AsciiEntry(37521, "25"),
          BytesEntry(40960, tdUndefined, test::BytesOf("0100")),
          {40961, tdShort, 1, test::Shorts({0xFFFF})},
          {40962, tdShort, 1, test::Shorts({640})},
          {40963, tdLong, 1, test::Longs({480})},
          {40965, tdLong, 1, {}, 4},
          {41483, tdRational, 1, test::Rationals({{5, 2}})},
          {41486, tdRational, 1, test::Rationals({{1000, 1}})},
          {41487, tdRational, 1, test::Rationals({{1000, 1}})},
          {41492, tdShort, 2, test::Shorts({320, 240})},
          {41728, tdUndefined, 1, {3}},
          {41729, tdUndefined, 1, {1}},
          {41989, tdShort, 1, test::Shorts({75})},
          {41992, tdShort, 1, test::Shorts({1})},
          AsciiEntry(42036, "50mm f/1.8"),
          {59933, tdSLong, 1, test::Longs({Signed(-5)})}},
         false},
        {{{0, tdByte, 4, {2, 2, 0, 0}},
          AsciiEntry(1, "N"),
          {2, tdRational, 3, test::Rationals({{48, 1}, {51, 1}, {30, 1}})},
          AsciiEntry(3, "W"),
          {4, tdRational, 2, test::Rationals({{2, 1}, {703, 20}})},
          {5, tdByte, 1, {1}},
          {6, tdRational, 1, test::Rationals({{35, 1}})},
          {7, tdRational, 3, test::Rationals({{10, 1}, {30, 1}, {15, 1}})},
          AsciiEntry(9, "A"),
          AsciiEntry(12, "k"),
          AsciiEntry(16, "M"),
          AsciiEntry(18, "WGS-84"),
          AsciiEntry(25, "N"),
          AsciiEntry(29, "2013:05:17"),
          {30, tdShort, 1, test::Shorts({1})}},
         false},
        {{AsciiEntry(1, "R98"), BytesEntry(2, tdUndefined, test::BytesOf("0100"))}, false}};
    // The first argument picks byte order: false here, true in the big-endian test below.
    return ExifJpeg(test::BuildTiff(false, dirs));
}

// One row of expectations per property: its JSON value, its --raw text, and its value in a file
// without the tag.
struct TShape {
    const char* property;
    Json present;             // in FullExifJpeg
    std::string presentText;  // its text form
    Json missing;             // without the tag
};

// A named JSON null, so Shapes rows can say "missing is null" apart from "missing is empty text".
const Json Null = nullptr;

// Every property FullExifJpeg sets, one or more of each family.
const std::vector<TShape> Shapes = {
    {"CameraMake", "Lumivo", "Lumivo", ""},
    {"CameraModel", "Bench 1", "Bench 1", ""},
    {"ImageDescription", "A test scene", "A test scene", ""},
    {"Software", "lumivo-test", "lumivo-test", ""},
    {"Copyright", "(c) Jane", "(c) Jane", ""},
    {"Author", "Jane Roe", "Jane Roe", ""},
    {"Comments", "Hello", "Hello", ""},
    {"Title", "Grüße", "Grüße", ""},
    {"LensModel", "50mm f/1.8", "50mm f/1.8", ""},
    {"SubsecTime", "00", "00", ""},
    {"SubsecTimeOriginal", "25", "25", ""},
    {"InteropTypeName", "R98", "R98", ""},
    {"GPSMapDatum", "WGS-84", "WGS-84", ""},
    {"GPSDateStamp", "2013:05:17", "2013:05:17", ""},
    // A sub-second text of zeros adds nothing.
    {"DateTime", "2013-05-17T08:09:10", "2013-05-17T08:09:10", Null},
    {"DateTimeOriginal", "2013-05-17T08:09:10.250", "2013-05-17T08:09:10.250", Null},
    {"DateTimeDigitized", "2013-05-17T08:09:11", "2013-05-17T08:09:11", Null},
    {"GPSDateTimeUTC", "2013-05-17T10:30:15", "2013-05-17T10:30:15", Null},
    {"ExposureTime", "1/200", "1/200", ""},
    {"FNumber", "28/10", "28/10", ""},
    {"FocalLength", "50", "50", ""},
    {"BrightnessValue", "-3/2", "-3/2", ""},
    {"GPSAltitude", "35", "35", ""},
    {"GPSTimeStampHour", "10", "10", ""},
    {"GPSTimeStampMinute", "30", "30", ""},
    {"GPSTimeStampSecond", "15", "15", ""},
    {"ExifImageWidth", 640, "640", Null},
    {"ExifImageHeight", 480, "480", Null},
    {"FocalLengthIn35mmFilm", 75, "75", Null},
    {"OffsetSchema", -5, "-5", Null},
    {"Orientation", "toRightTop", "toRightTop", "toUndefined"},
    {"ThumbnailOrientation", "toBottomRight", "toBottomRight", "toUndefined"},
    {"UserRating", "urFourStars", "urFourStars", "urUndefined"},
    {"FileSource", "fsDigitalCamera", "fsDigitalCamera", "fsUnknown"},
    {"SceneType", "esDirectlyPhotographed", "esDirectlyPhotographed", "esUnknown"},
    {"GPSStatus", "stMeasurementActive", "stMeasurementActive", "stMissingOrInvalid"},
    {"GPSSpeedRef", "srKilometresPerHour", "srKilometresPerHour", "srMissingOrInvalid"},
    {"GPSImgDirectionRef", "drMagneticNorth", "drMagneticNorth", "drMissingOrInvalid"},
    {"GPSDestDistanceRef", "dsKnots", "dsKnots", "dsMissingOrInvalid"},
    {"ExposureProgram", 2, "2", 65535},
    {"MeteringMode", 5, "5", 65535},
    {"Contrast", 1, "1", 65535},
    {"GPSDifferential", 1, "1", 65535},
    // Uncalibrated is a colour space of its own; a missing one reads as 0.
    {"ColorSpace", 65535, "65535", 0},
    {"GPSAltitudeRef", 1, "1", 255},
    {"ExifVersion", "2.30", "2.30", ""},
    {"FlashPixVersion", "1.00", "1.00", ""},
    {"InteropVersion", "1.00", "1.00", ""},
    {"GPSVersion", "2.20", "2.20", ""},
    {"Resolution", "300cm x 300cm", "300cm x 300cm", ""},
    {"ThumbnailResolution", "72\" x 72\"", "72\" x 72\"", ""},
    {"FocalPlaneResolution", "1000 x 1000", "1000 x 1000", ""},
    {"ISOSpeedRatings", {100, 200}, "100, 200", Json::array()},
    {"GPSLatitude", Coordinate("48", "51", "30", "ltNorth", "48,51,30N", 48 + 51 / 60.0 + 30 / 3600.0),
     "48,51,30N", Coordinate("", "", "", "ltMissingOrInvalid", "")},
    // Without seconds the minutes are given as a decimal; west is negative.
    {"GPSLongitude", Coordinate("2", "703/20", "", "lnWest", "2,35.15W", -(2 + 35.15 / 60)), "2,35.15W",
     Coordinate("", "", "", "lnMissingOrInvalid", "")},
    {"Flash",
     {{"fired", true},
      {"mode", "efAuto"},
      {"present", true},
      {"redEyeReduction", true},
      {"strobeLight", "esDetected"},
      {"strobeEnergy", "5/2"}},
     "fired, mode efAuto, return esDetected, red-eye reduction, energy 5/2",
     {{"fired", false},
      {"mode", "efUnknown"},
      {"present", true},
      {"redEyeReduction", false},
      {"strobeLight", "esNoDetectionFunction"},
      {"strobeEnergy", ""}}},
    {"SubjectLocation", {320, 240}, "320, 240", {-1, -1}},
    // A trailing ';' leaves an empty last word.
    {"Keywords", {"sea", "sky", ""}, "sea, sky, ", {""}},
};


// Matching PropertyNames holds only if ShownJson keeps insertion order, as nlohmann::ordered_json
// does; a sorted object would give keys alphabetically.
std::vector<std::string> KeysOf(const Json& object) {
    std::vector<std::string> keys;
    for (const auto& [key, value] : object.items()) keys.push_back(key);
    return keys;
}

// "Name: text" lines as (name, text) in their order.
std::vector<std::pair<std::string, std::string>> TextLines(const std::string& out) {
    // Splits each line at its first colon only, so colons in values such as times stay in the
    // text. A line with no colon wraps npos + 1 to 0, so both name and text become the whole line.
    std::vector<std::pair<std::string, std::string>> lines;
    std::istringstream in(out);
    std::string line;
    while (std::getline(in, line)) {
        size_t colon = line.find(':');
        std::string text = line.substr(colon + 1);
        // An empty text (a line ending in ':') has no separator to strip; any other text must
        // follow exactly one space.
        if (!text.empty()) {
            EXPECT_EQ(text[0], ' ') << line;
            text.erase(0, 1);
        }
        lines.emplace_back(line.substr(0, colon), text);
    }
    return lines;
}

// A full file and one with no matching tags must both list every property in show order. Present
// values match Shapes. Missing ones take their family's default: "" for text and rationals, null
// for dates and integers, the Undefined, Unknown or MissingOrInvalid member for enumerations,
// 65535 for most codes and an empty array for ISO.
TEST(ShowCommand, GivesEachFamilyOfValuesItsShape) {
    test::TScratchDir dir;
    test::WriteFile(dir / "full.jpg", FullExifJpeg());
    // ExifPayload sets none of the properties in Shapes, since every one of them must show its
    // missing value.
    test::WriteFile(dir / "empty.jpg", test::Jpeg({test::Segment(0xE1, test::ExifPayload())}));
    Json full = ShowJson(dir / "full.jpg");
    Json empty = ShowJson(dir / "empty.jpg");
    EXPECT_EQ(full["file"], (dir / "full.jpg").string());
    EXPECT_TRUE(full["error"].is_null());
    EXPECT_TRUE(empty["error"].is_null());
    EXPECT_EQ(KeysOf(full["properties"]), PropertyNames);
    EXPECT_EQ(KeysOf(empty["properties"]), PropertyNames);
    for (const auto& shape : Shapes) {
        SCOPED_TRACE(shape.property);
        ExpectSameValue(full["properties"][shape.property], shape.present);
        // Missing values are compared exactly with EXPECT_EQ.
        EXPECT_EQ(empty["properties"][shape.property], shape.missing);
    }
    // FullExifJpeg sets no tag for these three, so even in the full file they show their missing
    // forms.
    EXPECT_EQ(full["properties"]["GPSDestLatitude"], Coordinate("", "", "", "ltMissingOrInvalid", ""));
    EXPECT_EQ(full["properties"]["ShutterSpeedValue"], "");
    EXPECT_EQ(full["properties"]["SubsecTimeDigitized"], "");
}

// --raw: the values as stored, as the text form gave them before it spoke to people.
TEST(ShowCommand, RawTextListsPresentPropertiesAndWithAllEveryOne) {
    // With --raw, only the properties the file holds are printed, in PropertyNames order, each
    // with its presentText from Shapes.
    test::TScratchDir dir;
    test::WriteFile(dir / "full.jpg", FullExifJpeg());
    test::WriteFile(dir / "empty.jpg", test::Jpeg({test::Segment(0xE1, test::ExifPayload())}));

    auto run = test::RunCli({"show", "--raw", (dir / "full.jpg").string()});
    ASSERT_EQ(run.status, 0);
    std::map<std::string, std::string> expectedText;
    // expectedText holds exactly the properties FullExifJpeg sets.
    for (const auto& shape : Shapes) expectedText[shape.property] = shape.presentText;
    std::vector<std::pair<std::string, std::string>> expected;
    // Walking PropertyNames rather than Shapes gives the print order and leaves out the properties
    // the full file lacks.
    for (const auto& name : PropertyNames) {
        if (expectedText.count(name)) expected.emplace_back(name, expectedText[name]);
    }
    EXPECT_EQ(TextLines(run.out), expected);

    auto none = test::RunCli({"show", "--raw", (dir / "empty.jpg").string()});
    EXPECT_EQ(none.status, 0);
    // With nothing present and no --all, not even a blank line is printed.
    EXPECT_EQ(none.out, "");

    // --all prints every property. Missing text, dates, integers and Flash print as empty text,
    // while enumerations, codes and SubjectLocation keep their default values.
    auto all = test::RunCli({"show", "--raw", "--all", (dir / "empty.jpg").string()});
    EXPECT_EQ(all.status, 0);
    auto lines = TextLines(all.out);
    std::vector<std::string> names;
    for (const auto& [name, text] : lines) names.push_back(name);
    EXPECT_EQ(names, PropertyNames);
    // Built from the ordered lines; names are unique, as the names check above has shown.
    std::map<std::string, std::string> missingText(lines.begin(), lines.end());
    EXPECT_EQ(missingText["CameraMake"], "");
    EXPECT_EQ(missingText["Flash"], "");
    EXPECT_EQ(missingText["ExifImageWidth"], "");
    EXPECT_EQ(missingText["Orientation"], "toUndefined");
    EXPECT_EQ(missingText["Contrast"], "65535");
    EXPECT_EQ(missingText["ColorSpace"], "0");
    EXPECT_EQ(missingText["GPSAltitudeRef"], "255");
    EXPECT_EQ(missingText["SubjectLocation"], "-1, -1");

    // --all changes nothing when everything present is listed anyway.
    auto fullAll = test::RunCli({"show", "--raw", "--all", (dir / "full.jpg").string()});
    // Only containment is checked, because --all also adds lines for the properties the full file
    // lacks.
    for (const auto& line : expected) {
        EXPECT_NE(fullAll.out.find(line.first + ": " + line.second + "\n"), std::string::npos) << line.first;
    }
}

// A big-endian TIFF read straight through, whose IFD0 points to an Exif directory at index 1.
// Orientation 8 reads toLeftBottom, worded "Rotate 270 CW". Sub-second "5" adds .500 to DateTime,
// as "25" adds .250. Exposure 1/1 prints "1". Flash 0x20 means no flash function, so present is
// false.
TEST(ShowCommand, ReadsTheFirstDirectoryOfABigEndianTiff) {
    test::TScratchDir dir;
    std::vector<test::TTiffDir> dirs = {{{{256, tdShort, 1, test::Shorts({1})},
                                          AsciiEntry(271, "Scanner Co"),
                                          {274, tdShort, 1, test::Shorts({8})},
                                          AsciiEntry(306, "1999:12:31 23:59:59"),
                                          {34665, tdLong, 1, {}, 1}}},
                                        {{{33434, tdRational, 1, test::Rationals({{1, 1}})},
                                          {37385, tdShort, 1, test::Shorts({0x20})},
                                          AsciiEntry(37520, "5")},
                                         false}};
    // true selects big-endian byte order, as false gave little-endian above.
    test::WriteFile(dir / "scan.tiff", test::BuildTiff(true, dirs));
    Json json = ShowJson(dir / "scan.tiff");
    const Json& p = json["properties"];
    EXPECT_EQ(p["CameraMake"], "Scanner Co");
    EXPECT_EQ(p["Orientation"], "toLeftBottom");
    EXPECT_EQ(p["DateTime"], "1999-12-31T23:59:59.500");
    EXPECT_EQ(p["ExposureTime"], "1");
    EXPECT_EQ(p["Flash"], Json({{"fired", false},
                                {"mode", "efUnknown"},
                                {"present", false},
                                {"redEyeReduction", false},
                                {"strobeLight", "esNoDetectionFunction"},
                                {"strobeEnergy", ""}}));
    // The --raw text spells out each flash field, ending with "no flash function" when present is
    // false.
    auto text = test::RunCli({"show", "--raw", (dir / "scan.tiff").string()});
    EXPECT_NE(text.out.find(
                  "\nFlash: not fired, mode efUnknown, return esNoDetectionFunction, no flash function\n"),
              std::string::npos)
        << text.out;
    // Without --raw, values are worded for people rather than given as enumeration names.
    auto worded = test::RunCli({"show", (dir / "scan.tiff").string()});
    EXPECT_NE(worded.out.find("\nFlash: No flash function\n"), std::string::npos) << worded.out;
    EXPECT_NE(worded.out.find("\nOrientation: Rotate 270 CW\n"), std::string::npos) << worded.out;
}

// Only reachable with EnsureEnumsInRange off, which the command never sets.
TEST(ShowCommand, NamesAnOrdinalOutsideItsEnumerationByNumber) {
    // Orientation 9 and file source 7 lie outside their enumerations.
    std::vector<test::TTiffDir> dirs = {{{{274, tdShort, 1, test::Shorts({9})}, {34665, tdLong, 1, {}, 1}}},
                                        {{{41728, tdUndefined, 1, {7}}}, false}};
    test::Bytes jpeg = ExifJpeg(test::BuildTiff(false, dirs));
    // Loads the library directly, since the command itself never turns range checks off.
    TExifData data;
    auto stream = test::StreamOf(jpeg);
    ASSERT_TRUE(data.LoadFromGraphic(*stream));
    // The lambda returns a copy of the property and throws when the name is absent, so a renamed
    // property fails the test with an exception.
    auto find = [](const std::vector<cli::TShownExifProperty>& shown, const std::string& name) {
        for (const auto& property : shown) {
            if (property.Name == name) return property;
        }
        throw std::runtime_error("no property " + name);
    };
    std::string error;
    // With range checks on, which is the default here, out-of-range ordinals read as the missing
    // members toUndefined and fsUnknown.
    auto inRange = cli::ShowProperties(data, error);
    EXPECT_EQ(find(inRange, "Orientation").Value, "toUndefined");
    EXPECT_EQ(find(inRange, "FileSource").Value, "fsUnknown");
    // With range checks off, the stored ordinal comes back as a number in both Value and Text, and
    // the property is not marked Missing.
    data.SetEnsureEnumsInRange(false);
    auto raw = cli::ShowProperties(data, error);
    // error stays empty, so an out-of-range value is not treated as a failure.
    EXPECT_EQ(error, "");
    EXPECT_EQ(find(raw, "Orientation").Value, 9);
    EXPECT_EQ(find(raw, "Orientation").Text, "9");
    EXPECT_FALSE(find(raw, "Orientation").Missing);
    EXPECT_EQ(find(raw, "FileSource").Value, 7);
}

// Each unreadable file exits 1 with JSON holding the file, an empty properties object and a string
// error. Text mode prints nothing at all, even with --all.
TEST(ShowCommand, FilesThatCannotBeReadFailWithTheErrorJson) {
    test::TScratchDir dir;
    test::WriteFile(dir / "notes.txt", test::BytesOf("hello"));
    // Only the little-endian TIFF signature, with no directory offset after it, so reading fails
    // past the format check.
    test::WriteFile(dir / "header.tiff", {'I', 'I', 0x2A, 0});
    struct TCase {
        const char* file;
        const char* error;  // empty: any message
    };
    for (const TCase& c : std::vector<TCase>{
             {"notes.txt", "Unsupported graphic format"}, {"header.tiff", ""}, {"missing.jpg", ""}}) {
        SCOPED_TRACE(c.file);
        std::string file = (dir / c.file).string();
        auto run = test::RunCli({"show", "--json", file});
        EXPECT_EQ(run.status, 1);
        Json json = Json::parse(run.out);
        EXPECT_EQ(json["file"], file);
        EXPECT_EQ(json["properties"], Json::object());
        ASSERT_TRUE(json["error"].is_string());
        // An empty expected error accepts any message, as long as it is not empty.
        if (*c.error != '\0') {
            EXPECT_EQ(json["error"], c.error);
        } else {
            EXPECT_FALSE(json["error"].get<std::string>().empty());
        }
        auto text = test::RunCli({"show", "--all", file});
        EXPECT_EQ(text.status, 1);
        EXPECT_EQ(text.out, "");
    }
}

// Wrong usage exits 2: no file, an unknown option, or more than one file.
TEST(ShowCommand, WrongUsageExitsWithTwo) {
    auto file = (test::CorpusDir() / "jpeg" / "Canon_40D.jpg").string();
    EXPECT_EQ(test::RunCli({"show"}).status, 2);
    EXPECT_EQ(test::RunCli({"show", "--bogus", file}).status, 2);
    EXPECT_EQ(test::RunCli({"show", file, file}).status, 2);
}

}  // namespace
}  // namespace lumivo
