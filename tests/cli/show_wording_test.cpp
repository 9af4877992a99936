// lumivo-cli show words values for people: units, names and the notations photographers use,
// checked on files built here for each family of value, and against exiftool's wording on the
// sample pictures.
#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>

#include "cli/property_values.h"
#include "exif/model/exif_data.h"
#include "support/cli_runner.h"
#include "support/test_support.h"
#include "support/tiff_builder.h"

namespace lumivo {
namespace {

using test::TTiffEntry;
using Json = nlohmann::ordered_json;

// Builds an ASCII entry whose count is the byte length test::Ascii produced, so anything that
// helper appends to the text is counted as well.
TTiffEntry Ascii(uint16_t id, std::string_view text) {
    test::Bytes bytes = test::Ascii(text);
    return {id, tdAscii, static_cast<int32_t>(bytes.size()), bytes};
}

// One SHORT value, the form the enumerated tags in the cases below (Flash, ExposureProgram,
// Orientation and so on) are written in.
TTiffEntry Short(uint16_t id, uint16_t value) {
    return {id, tdShort, 1, test::Shorts({value})};
}

// One unsigned rational; the cases write the same value in different terms, such as 10/2000 for
// 1/200, to check that the wording depends on the quotient and not on the stored parts.
TTiffEntry Rational(uint16_t id, uint32_t numerator, uint32_t denominator) {
    return {id, tdRational, 1, test::Rationals({{numerator, denominator}})};
}

// The signed parts are cast to their uint32_t bit patterns because test::Rationals takes unsigned
// pairs; -5 is stored as 0xFFFFFFFB, which a reader of a signed rational reads back as -5.
TTiffEntry SRational(uint16_t id, int32_t numerator, int32_t denominator) {
    return {id, tdSRational, 1,
            test::Rationals({{static_cast<uint32_t>(numerator), static_cast<uint32_t>(denominator)}})};
}

// Three rationals in the GPS order of degrees, minutes and seconds; for example {43,1}, {28,1},
// {281,100} is 43 degrees, 28 minutes and 2.81 seconds.
TTiffEntry Degrees(uint16_t id, std::pair<uint32_t, uint32_t> degrees, std::pair<uint32_t, uint32_t> minutes,
                   std::pair<uint32_t, uint32_t> seconds) {
    return {id, tdRational, 3, test::Rationals({degrees, minutes, seconds})};
}

// Entries for the main directory, the Exif directory and the GPS directory; each defaults to
// empty, so a case fills only the one it needs through a designated initializer.
struct TTags {
    std::vector<TTiffEntry> main = {};
    std::vector<TTiffEntry> exif = {};
    std::vector<TTiffEntry> gps = {};
};

// Builds a JPEG whose APP1 segment holds the tags, loads it and returns what cli::ShowProperties
// words for it; each call starts from a fresh TExifData.
std::vector<cli::TShownExifProperty> Shown(const TTags& tags) {
    std::vector<TTiffEntry> main = tags.main;
    // 34665 and 34853 are the TIFF pointers to the Exif and GPS directories; they carry no bytes
    // of their own, and their trailing 1 and 2 match the positions of those directories in dirs
    // below.
    main.push_back({34665, tdLong, 1, {}, 1});
    main.push_back({34853, tdLong, 1, {}, 2});
    // The order here must stay main, Exif, GPS, or the two pointers above would lead to the wrong
    // directory.
    std::vector<test::TTiffDir> dirs = {{main}, {tags.exif, false}, {tags.gps, false}};
    test::Bytes tiff = test::BuildTiff(false, dirs);
    // 0xE1 is the JPEG APP1 marker. The string_view is given an explicit length of 6 so that the
    // two NUL bytes of the Exif header are kept, where a plain literal would end at the first NUL.
    test::Bytes jpeg = test::Jpeg(
        {test::Segment(0xE1, test::Concat({test::BytesOf(std::string_view("Exif\0\0", 6)), tiff}))});
    TExifData data;
    auto stream = test::StreamOf(jpeg);
    // EXPECT rather than ASSERT because the ASSERT macros return void and cannot be used in a
    // function that returns a vector; a failed load is recorded and the wording is still returned
    // for the checks that follow.
    EXPECT_TRUE(data.LoadFromGraphic(*stream));
    std::string error;
    // ShowProperties reports trouble through the out-parameter, so an empty string is the success
    // condition here.
    auto shown = cli::ShowProperties(data, error);
    EXPECT_EQ(error, "");
    return shown;
}

// Linear search by property name. When the name is absent it throws, and gtest records the
// exception as a failure of the running test, which ends that test at the current case.
const cli::TShownExifProperty& Find(const std::vector<cli::TShownExifProperty>& shown,
                                    const std::string& name) {
    for (const auto& property : shown) {
        if (property.Name == name) return property;
    }
    throw std::runtime_error("no property " + name);
}

// One table row: name is the trace label, tags is the file content, property is the shown name to
// look up, and wording is the exact text expected.
struct TWordingCase {
    const char* name;
    TTags tags;
    const char* property;
    const char* wording;
};

// Worked APEX examples: 483328/65536 is 7.375 and 2^-7.375 s is about 1/166 s; -5 gives 2^5 = 32
// s; aperture 368640/65536 is 5.625 and sqrt(2)^5.625 is about 7.03, so f/7; max aperture 3 gives
// 2^1.5, about 2.83, so f/2.8. The resolution case stores Y as 236/2 so that both axes read 118.
const std::vector<TWordingCase> WordingCases = {
    {"exposure time as the camera wrote it", {.exif = {Rational(33434, 1, 200)}}, "ExposureTime", "1/200 s"},
    {"exposure time in other terms", {.exif = {Rational(33434, 10, 2000)}}, "ExposureTime", "1/200 s"},
    {"long exposure time", {.exif = {Rational(33434, 8, 10)}}, "ExposureTime", "0.8 s"},
    {"exposure of seconds", {.exif = {Rational(33434, 30, 1)}}, "ExposureTime", "30 s"},
    {"shutter speed from its APEX value",
     {.exif = {SRational(37377, 483328, 65536)}},
     "ShutterSpeedValue",
     "1/166 s"},
    {"slow shutter speed", {.exif = {SRational(37377, -5, 1)}}, "ShutterSpeedValue", "32 s"},
    {"shutter speed beyond any camera keeps its raw text",
     {.exif = {SRational(37377, 2147483647, 1)}},
     "ShutterSpeedValue",
     "2147483647"},
    {"f-number", {.exif = {Rational(33437, 71, 10)}}, "FNumber", "f/7.1"},
    {"whole f-number", {.exif = {Rational(33437, 4, 1)}}, "FNumber", "f/4"},
    {"aperture from its APEX value", {.exif = {Rational(37378, 368640, 65536)}}, "ApertureValue", "f/7"},
    {"largest aperture", {.exif = {Rational(37381, 3, 1)}}, "MaxApertureValue", "f/2.8"},
    {"focal length", {.exif = {Rational(37386, 1350, 10)}}, "FocalLength", "135 mm"},
    {"short focal length", {.exif = {Rational(37386, 79, 10)}}, "FocalLength", "7.9 mm"},
    {"focal length on 35 mm film", {.exif = {Short(41989, 112)}}, "FocalLengthIn35mmFilm", "112 mm"},
    {"no exposure bias", {.exif = {SRational(37380, 0, 1)}}, "ExposureBiasValue", "0 EV"},
    {"exposure bias up", {.exif = {SRational(37380, 1, 3)}}, "ExposureBiasValue", "+0.33 EV"},
    {"exposure bias down", {.exif = {SRational(37380, -3, 2)}}, "ExposureBiasValue", "-1.5 EV"},
    {"subject distance", {.exif = {Rational(37382, 35, 10)}}, "SubjectDistance", "3.5 m"},
    {"subject at infinity", {.exif = {Rational(37382, 0xFFFFFFFF, 1)}}, "SubjectDistance", "Infinity"},
    {"subject distance unknown", {.exif = {Rational(37382, 0, 1)}}, "SubjectDistance", "Unknown"},
    {"digital zoom", {.exif = {Rational(41988, 2, 1)}}, "DigitalZoomRatio", "2x"},
    {"digital zoom not used", {.exif = {Rational(41988, 0, 1)}}, "DigitalZoomRatio", "Not used"},
    {"no flash", {.exif = {Short(37385, 0x00)}}, "Flash", "No flash"},
    {"flash fired", {.exif = {Short(37385, 0x01)}}, "Flash", "Fired"},
    {"flash switched off", {.exif = {Short(37385, 0x10)}}, "Flash", "Off, did not fire"},
    {"automatic flash not fired", {.exif = {Short(37385, 0x18)}}, "Flash", "Auto, did not fire"},
    {"flash on, return seen", {.exif = {Short(37385, 0x0F)}}, "Flash", "On, fired, return detected"},
    {"flash on, no return seen", {.exif = {Short(37385, 0x0D)}}, "Flash", "On, fired, return not detected"},
    {"camera without flash", {.exif = {Short(37385, 0x20)}}, "Flash", "No flash function"},
    {"flash off, camera without flash", {.exif = {Short(37385, 0x30)}}, "Flash", "Off, no flash function"},
    {"red-eye reduction", {.exif = {Short(37385, 0x41)}}, "Flash", "Fired, red-eye reduction"},
    {"flash bits the standard reserves", {.exif = {Short(37385, 0x26F1)}}, "Flash", "Unknown (0x26F1)"},
    {"flash energy alone", {.exif = {Rational(41483, 5, 2)}}, "Flash", "Energy 2.5 BCPS"},
    {"manual exposure", {.exif = {Short(34850, 1)}}, "ExposureProgram", "Manual"},
    {"aperture priority", {.exif = {Short(34850, 3)}}, "ExposureProgram", "Aperture priority"},
    {"centre-weighted metering", {.exif = {Short(37383, 2)}}, "MeteringMode", "Center-weighted average"},
    {"light source", {.exif = {Short(37384, 21)}}, "LightSource", "D65"},
    {"light source without a name", {.exif = {Short(37384, 7)}}, "LightSource", "Unknown (7)"},
    {"exposure mode", {.exif = {Short(41986, 2)}}, "ExposureMode", "Auto bracket"},
    {"scene capture", {.exif = {Short(41990, 3)}}, "SceneCaptureType", "Night scene"},
    {"saturation", {.exif = {Short(41993, 2)}}, "Saturation", "High"},
    {"sharpness", {.exif = {Short(41994, 1)}}, "Sharpness", "Soft"},
    {"gain control", {.exif = {Short(41991, 2)}}, "GainControl", "High gain up"},
    {"subject distance range", {.exif = {Short(41996, 1)}}, "SubjectDistanceRange", "Macro"},
    {"sensing method", {.exif = {Short(41495, 2)}}, "SensingMethod", "One-chip color area"},
    {"custom rendering", {.exif = {Short(41985, 1)}}, "CustomRendered", "Custom"},
    {"colour space", {.exif = {Short(40961, 1)}}, "ColorSpace", "sRGB"},
    {"scene type", {.exif = {{41729, tdUndefined, 1, {1}}}}, "SceneType", "Directly photographed"},
    {"file source", {.exif = {{41728, tdUndefined, 1, {1}}}}, "FileSource", "Film scanner"},
    {"upright orientation", {.main = {Short(274, 1)}}, "Orientation", "Horizontal (normal)"},
    {"turned orientation", {.main = {Short(274, 8)}}, "Orientation", "Rotate 270 CW"},
    {"mirrored orientation", {.main = {Short(274, 5)}}, "Orientation", "Mirror horizontal and rotate 270 CW"},
    {"resolution per inch",
     {.main = {Rational(282, 72, 1), Rational(283, 72, 1), Short(296, 2)}},
     "Resolution",
     "72 x 72 dpi"},
    {"resolution per centimetre",
     {.main = {Rational(282, 118, 1), Rational(283, 236, 2), Short(296, 3)}},
     "Resolution",
     "118 x 118 dots per cm"},
    {"resolution without unit",
     {.main = {Rational(282, 300, 1), Rational(283, 150, 1)}},
     "Resolution",
     "300 x 150"},
    {"latitude",
     {.gps = {Ascii(1, "N"), Degrees(2, {43, 1}, {28, 1}, {281400000, 100000000})}},
     "GPSLatitude",
     "43\u00B0 28' 2.81\" N"},
    {"southern latitude",
     {.gps = {Ascii(1, "S"), Degrees(2, {0, 1}, {22, 1}, {1668, 100})}},
     "GPSLatitude",
     "0\u00B0 22' 16.68\" S"},
    {"latitude given in decimal minutes",
     {.gps = {Ascii(1, "N"), {2, tdRational, 2, test::Rationals({{48, 1}, {5150, 100}})}}},
     "GPSLatitude",
     "48\u00B0 51' 30.00\" N"},
    {"seconds that round up to the next degree",
     {.gps = {Ascii(1, "N"), Degrees(2, {10, 1}, {59, 1}, {59999, 1000})}},
     "GPSLatitude",
     "11\u00B0 0' 0.00\" N"},
    {"latitude without its hemisphere",
     {.gps = {Degrees(2, {43, 1}, {28, 1}, {281, 100})}},
     "GPSLatitude",
     "43\u00B0 28' 2.81\""},
    {"western longitude",
     {.gps = {Ascii(3, "W"), Degrees(4, {84, 1}, {40, 1}, {5421, 100})}},
     "GPSLongitude",
     "84\u00B0 40' 54.21\" W"},
    {"position in decimal degrees",
     {.gps = {Ascii(1, "S"), Degrees(2, {0, 1}, {22, 1}, {1668, 100}), Ascii(3, "W"),
              Degrees(4, {84, 1}, {40, 1}, {5421, 100})}},
     "GPSPosition",
     "-0.3713, -84.681725"},
    {"altitude above sea level",
     {.gps = {{5, tdByte, 1, {0}}, Rational(6, 2610165326, 10000000)}},
     "GPSAltitude",
     "261 m above sea level"},
    {"altitude below sea level",
     {.gps = {{5, tdByte, 1, {1}}, Rational(6, 35, 1)}},
     "GPSAltitude",
     "35 m below sea level"},
    {"altitude without its reference", {.gps = {Rational(6, 355, 10)}}, "GPSAltitude", "35.5 m"},
    {"altitude reference", {.gps = {{5, tdByte, 1, {0}}}}, "GPSAltitudeRef", "Above sea level"},
    {"speed in its unit", {.gps = {Ascii(12, "M"), Rational(13, 50, 1)}}, "GPSSpeed", "50 mph"},
    {"speed unit", {.gps = {Ascii(12, "N")}}, "GPSSpeedRef", "knots"},
    {"track", {.gps = {Ascii(14, "T"), Rational(15, 1275, 10)}}, "GPSTrack", "127.5\u00B0"},
    {"track reference", {.gps = {Ascii(14, "T")}}, "GPSTrackRef", "True north"},
    {"distance in its unit", {.gps = {Ascii(25, "K"), Rational(26, 12, 1)}}, "GPSDestDistance", "12 km"},
    {"measure mode", {.gps = {Ascii(10, "3")}}, "GPSMeasureMode", "3-dimensional measurement"},
    {"receiver status", {.gps = {Ascii(9, "V")}}, "GPSStatus", "Measurement void"},
    {"differential correction", {.gps = {Short(30, 0)}}, "GPSDifferential", "No correction"},
    {"time stamp part",
     {.gps = {{7, tdRational, 3, test::Rationals({{14, 1}, {27, 1}, {724, 100}})}}},
     "GPSTimeStampSecond",
     "7.24"},
};

// Every case runs in one test; SCOPED_TRACE adds the case name to each failure, so a bad row can
// be found among the rest. Flash bits: 0x18 sets mode bits 3-4 to auto with bit 0 (fired) clear;
// 0x0F and 0x0D are mode on and fired with return bits 11 (detected) and 10 (not detected); 0x20
// is bit 5, no flash function; 0x41 adds bit 6, red-eye.
TEST(ShowWording, WordsEachFamilyAsPhotographersReadIt) {
    for (const auto& c : WordingCases) {
        SCOPED_TRACE(c.name);
        // Worked GPS numbers: 51.50 decimal minutes is 51' 30"; 59.999 s rounds to 60.00, which
        // carries to 11 degrees 0' 0.00"; position 0 + 22/60 + 16.68/3600 = 0.3713 and 84 + 40/60
        // + 54.21/3600 = 84.681725, both negated for S and W; altitude 2610165326/10000000 is
        // about 261.0.
        auto shown = Shown(c.tags);
        const cli::TShownExifProperty& property = Find(shown, c.property);
        // A present property must not be flagged Missing, or its wording would be ignored by the
        // output forms.
        EXPECT_FALSE(property.Missing);
        EXPECT_EQ(property.Wording, c.wording);
    }
}

// Checks that a property flagged Missing has an empty wording, both where a part needed for a
// derived value is absent and across a file with no values at all.
TEST(ShowWording, MissingValuesHaveNoWording) {
    // A position needs both halves, each with its hemisphere.
    const std::vector<TTags> halves = {
        {.gps = {Ascii(1, "N"), Degrees(2, {43, 1}, {28, 1}, {281, 100})}},
        {.gps = {Degrees(2, {43, 1}, {28, 1}, {281, 100}), Degrees(4, {11, 1}, {53, 1}, {646, 100}),
                 Ascii(3, "E")}},
    };
    // The first tag set has no longitude, and the second has a longitude with its hemisphere but a
    // latitude without one, so GPSPosition cannot be formed in either.
    for (const TTags& tags : halves) {
        auto shown = Shown(tags);
        const cli::TShownExifProperty& position = Find(shown, "GPSPosition");
        EXPECT_TRUE(position.Missing);
        EXPECT_EQ(position.Wording, "");
    }
    // Shown({}) still writes the two directory pointers, so this walks every property of an
    // otherwise empty file; only the Missing ones are checked, because some properties may be
    // computed even here.
    for (const auto& property : Shown({})) {
        SCOPED_TRACE(property.Name);
        if (property.Missing) {
            EXPECT_EQ(property.Wording, "");
        }
    }
}

// The text form by default, on a file with a value of every family.
TEST(ShowWording, TextSpeaksToPeopleAndRawKeepsTheStoredForm) {
    // Writes the same structure that Shown builds, but as a real file, because this test goes
    // through the command line.
    test::TScratchDir dir;
    // Orientation 6 is worded Rotate 90 CW and Flash 0x10 Off, did not fire. Longitude seconds
    // 645599999/100000000 is 6.45599999, which rounds to 6.46 at two decimals.
    TTags tags = {.main = {Ascii(271, "Lumivo"), Short(274, 6)},
                  .exif = {Rational(33434, 1, 160), Rational(33437, 71, 10), Short(34850, 1),
                           Short(37385, 0x10), Rational(37386, 135, 1)},
                  .gps = {Ascii(1, "N"), Degrees(2, {43, 1}, {28, 1}, {281400000, 100000000}), Ascii(3, "E"),
                          Degrees(4, {11, 1}, {53, 1}, {645599999, 100000000})}};
    std::vector<TTiffEntry> main = tags.main;
    main.push_back({34665, tdLong, 1, {}, 1});
    main.push_back({34853, tdLong, 1, {}, 2});
    test::Bytes tiff = test::BuildTiff(false, {{main}, {tags.exif, false}, {tags.gps, false}});
    test::WriteFile(dir / "a.jpg",
                    test::Jpeg({test::Segment(
                        0xE1, test::Concat({test::BytesOf(std::string_view("Exif\0\0", 6)), tiff}))}));
    // The whole output is compared as one string, so both the lines and their order are fixed; the
    // order differs from the order in which the tags were added. GPSPosition is 43 + 28/60 +
    // 2.814/3600 = 43.467448 and 11 + 53/60 + 6.456/3600 = 11.885127.
    auto worded = test::RunCli({"show", (dir / "a.jpg").string()});
    EXPECT_EQ(worded.status, 0);
    EXPECT_EQ(worded.out,
              "CameraMake: Lumivo\n"
              "Orientation: Rotate 90 CW\n"
              "ExposureTime: 1/160 s\n"
              "Flash: Off, did not fire\n"
              "FNumber: f/7.1\n"
              "FocalLength: 135 mm\n"
              "GPSLatitude: 43\u00B0 28' 2.81\" N\n"
              "GPSLongitude: 11\u00B0 53' 6.46\" E\n"
              "GPSPosition: 43.467448, 11.885127\n"
              "ExposureProgram: Manual\n");
    // Raw output shows stored forms: unreduced rationals, enum member names, and the GPS parts
    // joined with their reference letter. It has no GPSPosition line, because that property exists
    // only as a wording for people.
    auto raw = test::RunCli({"show", "--raw", (dir / "a.jpg").string()});
    EXPECT_EQ(raw.status, 0);
    EXPECT_EQ(raw.out,
              "CameraMake: Lumivo\n"
              "Orientation: toRightTop\n"
              "ExposureTime: 1/160\n"
              "Flash: not fired, mode efCompulsorySuppression, return esNoDetectionFunction\n"
              "FNumber: 71/10\n"
              "FocalLength: 135\n"
              "GPSLatitude: 43,28,281400000/100000000N\n"
              "GPSLongitude: 11,53,645599999/100000000E\n"
              "ExposureProgram: 1\n");
    // Missing values are listed empty, not by their missing member or code.
    auto all = test::RunCli({"show", "--all", (dir / "a.jpg").string()});
    // The search pattern has a newline on both sides, so it matches only a whole line whose value
    // is empty, and never a line that merely starts with the name.
    EXPECT_NE(all.out.find("\nThumbnailOrientation:\n"), std::string::npos) << all.out;
    EXPECT_NE(all.out.find("\nContrast:\n"), std::string::npos) << all.out;
    EXPECT_NE(all.out.find("\nGPSAltitudeRef:\n"), std::string::npos) << all.out;
    // The JSON form has no property for people alone.
    Json json = Json::parse(test::RunCli({"show", "--json", (dir / "a.jpg").string()}).out);
    // GPSPosition is absent from the JSON; the coordinates come as decimals instead, checked to
    // 1e-9 against 43 + 28/60 + 2.814/3600.
    EXPECT_FALSE(json["properties"].contains("GPSPosition"));
    EXPECT_NEAR(json["properties"]["GPSLatitude"]["decimal"].get<double>(), 43.4674483333, 1e-9);
    EXPECT_NEAR(json["properties"]["GPSLongitude"]["decimal"].get<double>(), 11.8851266667, 1e-9);
}

// exiftool's values (-s -s: "Name: value"), each tag asked for by group.
std::map<std::string, std::string> ExiftoolWords(const std::filesystem::path& file) {
    // Each tag is tied to a group so that exiftool reads it from the same directory the library
    // uses. The coordinates come from the Composite group, which joins each value with its
    // hemisphere reference.
    static const char* const Tags[] = {"-IFD0:Orientation",
                                       "-IFD0:XResolution",
                                       "-IFD0:YResolution",
                                       "-IFD0:ResolutionUnit",
                                       "-ExifIFD:ExposureTime",
                                       "-ExifIFD:FNumber",
                                       "-ExifIFD:FocalLength",
                                       "-ExifIFD:ExposureProgram",
                                       "-ExifIFD:Flash",
                                       "-ExifIFD:MeteringMode",
                                       "-ExifIFD:ExposureMode",
                                       "-ExifIFD:SceneCaptureType",
                                       "-ExifIFD:LightSource",
                                       "-ExifIFD:Contrast",
                                       "-ExifIFD:Saturation",
                                       "-ExifIFD:Sharpness",
                                       "-ExifIFD:SensingMethod",
                                       "-ExifIFD:CustomRendered",
                                       "-ExifIFD:GainControl",
                                       "-ExifIFD:SubjectDistanceRange",
                                       "-ExifIFD:ColorSpace",
                                       "-ExifIFD:FileSource",
                                       "-ExifIFD:SceneType",
                                       "-ExifIFD:ShutterSpeedValue",
                                       "-ExifIFD:ApertureValue",
                                       "-ExifIFD:MaxApertureValue",
                                       "-ExifIFD:FocalLengthIn35mmFormat",
                                       "-ExifIFD:ExposureCompensation",
                                       "-GPS:GPSAltitudeRef",
                                       "-Composite:GPSLatitude",
                                       "-Composite:GPSLongitude"};
    std::string command = "exiftool -s -s";
    for (const char* tag : Tags) command += std::string(" ") + tag;
    // The path is shell-quoted because the command goes through a shell.
    std::istringstream lines(test::RunCommand(command + " " + test::ShellQuote(file.string())).out);
    std::map<std::string, std::string> words;
    std::string line;
    while (std::getline(lines, line)) {
        size_t colon = line.find(": ");
        if (colon != std::string::npos) words[line.substr(0, colon)] = line.substr(colon + 2);
    }
    return words;
}

// Each char is cast to unsigned char before std::tolower, because passing a negative char value
// other than EOF is undefined.
std::string Lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Lowercases, splits on commas and drops leading spaces, so "Fired, Return detected" gives "fired"
// and "return detected".
std::vector<std::string> Parts(const std::string& text) {
    std::vector<std::string> parts;
    std::istringstream in(Lower(text));
    std::string part;
    while (std::getline(in, part, ',')) parts.push_back(part.substr(part.find_first_not_of(' ')));
    return parts;
}

// Reads "1/200" as 0.005 and anything without a slash through std::stod alone; text that does not
// start with a number makes std::stod throw std::invalid_argument.
double Number(const std::string& text) {
    size_t slash = text.find('/');
    if (slash == std::string::npos) return std::stod(text);
    return std::stod(text.substr(0, slash)) / std::stod(text.substr(slash + 1));
}

// How our wording of a property relates to exiftool's.
enum TAgreement {
    // Suits names and words that differ from exiftool's only in letter case.
    agSameWords,   // the same words, letter case aside
    // Suits values where exiftool rounds or writes a different form of the same number.
    agSameNumber,  // the same number (to the decimals shown), our prefix and unit around it
    // Only inclusion is required; our Flash wording may name more parts than exiftool does.
    agFlashParts,  // every part exiftool names is among ours
};

// One comparison rule: our shown property name, exiftool's tag name, how the two must agree, and
// the prefix and unit we put around exiftool's value.
struct TOutsideWording {
    const char* property;
    const char* exiftoolTag;
    TAgreement agreement;
    const char* prefix = "";
    const char* unit = "";
    // The library computes the property when its tag is absent.
    bool computedWithoutTag = false;
};

// FocalLengthIn35mmFilm is the only row marked computedWithoutTag, so only its wording may be
// present when exiftool reports nothing for the tag.
const std::vector<TOutsideWording> OutsideWordings = {
    {"Orientation", "Orientation", agSameWords},
    {"ExposureTime", "ExposureTime", agSameWords, "", " s"},
    {"ShutterSpeedValue", "ShutterSpeedValue", agSameWords, "", " s"},
    {"FNumber", "FNumber", agSameNumber, "f/"},
    {"ApertureValue", "ApertureValue", agSameNumber, "f/"},
    {"MaxApertureValue", "MaxApertureValue", agSameNumber, "f/"},
    {"FocalLength", "FocalLength", agSameNumber, "", " mm"},
    {"FocalLengthIn35mmFilm", "FocalLengthIn35mmFormat", agSameWords, "", "", true},
    {"ExposureBiasValue", "ExposureCompensation", agSameNumber, "", " EV"},
    {"ExposureProgram", "ExposureProgram", agSameWords},
    {"Flash", "Flash", agFlashParts},
    {"MeteringMode", "MeteringMode", agSameWords},
    {"ExposureMode", "ExposureMode", agSameWords},
    {"SceneCaptureType", "SceneCaptureType", agSameWords},
    {"LightSource", "LightSource", agSameWords},
    {"Contrast", "Contrast", agSameWords},
    {"Saturation", "Saturation", agSameWords},
    {"Sharpness", "Sharpness", agSameWords},
    {"SensingMethod", "SensingMethod", agSameWords},
    {"CustomRendered", "CustomRendered", agSameWords},
    {"GainControl", "GainControl", agSameWords},
    {"SubjectDistanceRange", "SubjectDistanceRange", agSameWords},
    {"ColorSpace", "ColorSpace", agSameWords},
    {"FileSource", "FileSource", agSameWords},
    {"SceneType", "SceneType", agSameWords},
    {"GPSAltitudeRef", "GPSAltitudeRef", agSameWords},
};

// Compares our wording with exiftool's under the rule the row names; each branch reports its own
// failures.
void ExpectAgreement(const TOutsideWording& check, const std::string& ours, const std::string& theirs) {
    switch (check.agreement) {
        case agSameWords:
            // exiftool's text is wrapped in our prefix and unit before the comparison, so "1/200"
            // from exiftool must match our "1/200 s".
            EXPECT_EQ(Lower(ours), Lower(check.prefix + theirs + check.unit));
            break;
        case agSameNumber: {
            std::string prefix = check.prefix, unit = check.unit;
            // ASSERT leaves this void function early, so the substr calls below never get
            // positions past the end of a wording shorter than its prefix and unit.
            ASSERT_GE(ours.size(), prefix.size() + unit.size()) << ours;
            EXPECT_EQ(ours.substr(0, prefix.size()), prefix) << ours;
            EXPECT_EQ(ours.substr(ours.size() - unit.size()), unit) << ours;
            std::string number = ours.substr(prefix.size(), ours.size() - prefix.size() - unit.size());
            // exiftool writes 135.0 mm and 4.0; we leave out a zero decimal.
            std::string theirNumber = theirs.substr(0, theirs.find(' '));
            // 0.051 allows for rounding at one decimal. A fraction such as +1/3 goes through
            // Number's division to 0.333, within range of our 0.33.
            EXPECT_NEAR(Number(number), Number(theirNumber), 0.051) << ours << " / " << theirs;
            break;
        }
        case agFlashParts: {
            std::vector<std::string> ourParts = Parts(ours);
            for (const auto& part : Parts(theirs)) {
                // Each of exiftool's parts must appear among ours; our own extra parts are not
                // checked.
                EXPECT_NE(std::find(ourParts.begin(), ourParts.end(), part), ourParts.end())
                    << part << " in " << ours;
            }
            break;
        }
    }
}

// Compares our --all output with exiftool's wording on the corpus JPEGs plus one DNG and one PSD.
TEST(ShowWording, AgreesWithExiftoolOnTheSamplePictures) {
    // Skipped when exiftool is not found on the PATH.
    if (test::RunCommand("command -v exiftool").status != 0)
        GTEST_SKIP() << "exiftool is the outside checker";
    std::vector<std::filesystem::path> files = test::CorpusJpegs();
    files.push_back(test::CorpusDir() / "raw" / "IMG_1361.dng");
    files.push_back(test::CorpusDir() / "psd" / "exiv2-photoshop.psd");
    int compared = 0;
    for (const auto& file : files) {
        SCOPED_TRACE(file.filename().string());
        std::map<std::string, std::string> theirs = ExiftoolWords(file);
        auto run = test::RunCli({"show", "--all", file.string()});
        EXPECT_EQ(run.status, 0);
        std::map<std::string, std::string> ours;
        std::istringstream lines(run.out);
        std::string line;
        while (std::getline(lines, line)) {
            // Splits at the first ':'. The value starts two characters later, and a line that ends
            // right after the colon, as empty values are listed, maps to "".
            size_t colon = line.find(':');
            ours[line.substr(0, colon)] = colon + 2 <= line.size() ? line.substr(colon + 2) : "";
        }
        for (const auto& check : OutsideWordings) {
            SCOPED_TRACE(check.property);
            auto found = theirs.find(check.exiftoolTag);
            // When exiftool has no value for the tag, our wording must be empty too. operator[]
            // inserts "" for a property we did not list, so an absent property also counts as
            // empty.
            if (found == theirs.end()) {
                if (!check.computedWithoutTag) {
                    EXPECT_EQ(ours[check.property], "");
                }
                continue;
            }
            ExpectAgreement(check, ours[check.property], found->second);
            ++compared;
        }
        // The composite position: "43 deg 28' 2.81\" N".
        for (const char* coordinate : {"GPSLatitude", "GPSLongitude"}) {
            auto found = theirs.find(coordinate);
            if (found == theirs.end()) continue;
            std::string expected = found->second;
            // exiftool writes "43 deg 28' 2.81\" N"; putting the degree sign in place of " deg"
            // gives our form.
            expected.replace(expected.find(" deg"), 4, "\u00B0");
            EXPECT_EQ(ours[coordinate], expected);
            ++compared;
        }
        // Resolution: "72 x 72 dpi" from X, Y and the unit.
        if (theirs.count("XResolution") && theirs.count("YResolution")) {
            // Only the units "inches" and "cm" map to a suffix; any other unit gives a bare "X x
            // Y".
            std::string unit = theirs["ResolutionUnit"] == "inches" ? " dpi"
                               : theirs["ResolutionUnit"] == "cm"   ? " dots per cm"
                                                                    : "";
            EXPECT_EQ(ours["Resolution"], theirs["XResolution"] + " x " + theirs["YResolution"] + unit);
            ++compared;
        }
    }
    // The count runs over all files, so this fails when the comparisons were mostly skipped, for
    // instance if exiftool's output could no longer be parsed.
    EXPECT_GT(compared, 200);
}

}  // namespace
}  // namespace lumivo
