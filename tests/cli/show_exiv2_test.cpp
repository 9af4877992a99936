// lumivo-cli show --json on the sample pictures against exiv2, an independent reader.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "cli/show_json.h"
#include "support/shell.h"
#include "support/test_support.h"

namespace lumivo {
namespace {

using Json = test::ShownJson;
using test::Coordinate;
using test::ExpectSameValue;
using test::RunCommand;
using test::ShowJson;

// What exiv2 prints with -PEkyv: key -> (type, value).
using TExiv2Values = std::map<std::string, std::pair<std::string, std::string>>;

// Runs exiv2 with -PEkyv, which prints one tag per line as key, type and value, and splits each
// line into those fields. The value keeps its inner spaces because it is read with getline, so
// multi-valued tags such as "51/1 30/1 0/1" stay whole.
TExiv2Values Exiv2Values(const std::filesystem::path& file) {
    TExiv2Values values;
    std::istringstream lines(RunCommand("exiv2 -q -PEkyv " + test::ShellQuote(file.string())).out);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string key, type, value;
        // Lines that lack both a key and a type word are skipped rather than stored with empty
        // fields.
        if (!(fields >> key >> type)) continue;
        std::getline(fields, value);
        // A value that is empty or all spaces makes find_first_not_of return npos, and erase(0,
        // npos) then leaves it empty.
        value.erase(0, value.find_first_not_of(' '));
        // emplace keeps the first line for a key, so a later repeat of the same key is ignored.
        values.emplace(key, std::make_pair(type, value));
    }
    return values;
}

// Returns a pointer to the value only when the key exists and its exiv2 type is one of the listed
// types. A tag of any other type counts as missing. The pointer points into the map and is valid
// only while that map lives.
const std::string* Find(const TExiv2Values& values, const std::string& key,
                        std::initializer_list<const char*> types) {
    auto found = values.find(key);
    if (found == values.end()) return nullptr;
    for (const char* type : types) {
        if (found->second.first == type) return &found->second.second;
    }
    return nullptr;
}

// Splits a multi-valued exiv2 field on whitespace, so "1/1 30/1 0/1" gives three elements.
std::vector<std::string> Elements(const std::string& value) {
    std::vector<std::string> elements;
    std::istringstream in(value);
    std::string element;
    while (in >> element) elements.push_back(element);
    return elements;
}

// exiv2 prints n/d always; we leave out a denominator of 1 and give nothing for 0.
std::string OurFraction(const std::string& rational) {
    // For example, "72/1" becomes "72", "1/250" stays "1/250", and "5/0" becomes the empty string.
    size_t slash = rational.find('/');
    std::string denominator = rational.substr(slash + 1);
    if (denominator == "0") return "";
    return denominator == "1" ? rational.substr(0, slash) : rational;
}

// Divides numerator by denominator as doubles, so "1/250" gives 0.004. stod throws if either side
// is not a number.
double Quotient(const std::string& rational) {
    size_t slash = rational.find('/');
    return std::stod(rational.substr(0, slash)) / std::stod(rational.substr(slash + 1));
}

// The getters read only rationals.
Json FirstFraction(const TExiv2Values& values, const std::string& key) {
    // Only the first rational of a multi-valued tag is used. A missing tag gives "" here, not
    // null.
    const std::string* value = Find(values, key, {"Rational", "SRational"});
    return value == nullptr ? "" : OurFraction(Elements(*value).at(0));
}

// Sub-seconds add the milliseconds of their first three digits.
Json DateTimeOf(const TExiv2Values& values, const std::string& key, const std::string& subSecKey) {
    // Accepts only the 19-character "YYYY:MM:DD HH:MM:SS" form and gives null for anything else.
    // For example, "2021:03:04 12:34:56" becomes "2021-03-04T12:34:56".
    const std::string* text = Find(values, key, {"Ascii"});
    if (text == nullptr || text->size() != 19 || (*text)[4] != ':' || (*text)[7] != ':') return nullptr;
    std::string iso =
        text->substr(0, 4) + "-" + text->substr(5, 2) + "-" + text->substr(8, 2) + "T" + text->substr(11, 8);
    if (const std::string* subSec = Find(values, subSecKey, {"Ascii"})) {
        // Takes at most three characters and right-pads them with zeros, so "5" gives "500" and
        // "12345" gives "123". The fraction is appended only if the result is all digits and not
        // "000".
        std::string digits = subSec->substr(0, 3);
        digits.resize(3, '0');
        if (digits.find_first_not_of("0123456789") == std::string::npos && digits != "000")
            iso += "." + digits;
    }
    return iso;
}

// An ordinal past the end of the list falls back to the first name, which is the unknown or
// undefined entry.
Json Member(const std::vector<const char*>& names, size_t ordinal) {
    return ordinal < names.size() ? names[ordinal] : names[0];
}

Json FlashOf(const TExiv2Values& values) {
    const std::string* bits = Find(values, "Exif.Photo.Flash", {"Short", "SShort"});
    Json energy = FirstFraction(values, "Exif.Photo.FlashEnergy");
    // A missing Flash tag counts as 0, so the flash is not fired, the mode is efUnknown, present
    // is true and the strobe is esNoDetectionFunction. For example, b=25 gives fired, and
    // (25>>3)&3=3 picks efAuto.
    unsigned b = bits == nullptr ? 0 : static_cast<unsigned>(std::stoul(Elements(*bits).at(0)));
    // Bit 2 clear gives 0. Bit 2 set with bit 1 clear gives 1. Both bits set gives 2, so b=7
    // yields esDetected.
    unsigned strobe = (b & 4) == 0 ? 0 : (b & 2) == 0 ? 1 : 2;
    return {{"fired", (b & 1) != 0},
            {"mode",
             Member({"efUnknown", "efCompulsoryFire", "efCompulsorySuppression", "efAuto"}, (b >> 3) & 3)},
            {"present", (b & 32) == 0},
            {"redEyeReduction", (b & 64) != 0},
            {"strobeLight", Member({"esNoDetectionFunction", "esUndetected", "esDetected"}, strobe)},
            {"strobeEnergy", energy}};
}

// first and second name the reference letters of members 1 and 2; negative is the one of them
// that counts below zero.
Json CoordinateOf(const TExiv2Values& values, const std::string& key, char first, char second, char negative,
                  const std::vector<const char*>& directions) {
    const std::string* parts = Find(values, "Exif.GPSInfo." + key, {"Rational", "SRational"});
    const std::string* ref = Find(values, "Exif.GPSInfo." + key + "Ref", {"Ascii"});
    std::vector<std::string> elements = parts == nullptr ? std::vector<std::string>{} : Elements(*parts);
    // Element i is shown as a fraction. A missing element or one with a zero denominator gives "".
    auto part = [&](size_t i) { return i < elements.size() ? OurFraction(elements[i]) : std::string(); };
    std::string letters = ref == nullptr ? "" : *ref;
    char letter =
        letters.empty() ? '\0' : static_cast<char>(std::toupper(static_cast<unsigned char>(letters[0])));
    // The reference letter is upper-cased before matching. A letter that matches neither first nor
    // second picks index 0, the missing-or-invalid direction.
    size_t direction = letter == first ? 1 : letter == second ? 2 : 0;
    std::string text;
    // Text needs both degrees and minutes. With seconds it reads "51,30,36N". Without seconds the
    // minutes are printed as a %g quotient, so "3057/100" gives "51,30.57N". The reference is
    // appended exactly as exiv2 gave it.
    if (!part(0).empty() && !part(1).empty()) {
        if (!part(2).empty()) {
            text = part(0) + "," + part(1) + "," + part(2) + letters;
        } else {
            char minutes[32];
            std::snprintf(minutes, sizeof minutes, "%g", Quotient(elements[1]));
            text = part(0) + "," + minutes + letters;
        }
    }
    Json decimal = nullptr;
    // For example, 51/1, 30/1 and 36/1 give 51 + 0.5 + 0.01 = 51.51, negated when the letter
    // equals the negative one. No decimal is given without a known direction.
    if (!part(0).empty() && !part(1).empty() && direction != 0) {
        double degrees = Quotient(elements[0]) + Quotient(elements[1]) / 60 +
                         (part(2).empty() ? 0 : Quotient(elements[2]) / 3600);
        decimal = letter == negative ? -degrees : degrees;
    }
    return Coordinate(part(0), part(1), part(2), directions[direction], text, decimal);
}

// Pairs a property name in the show --json properties with a function that derives the expected
// value from exiv2's output.
struct TOutsideCheck {
    const char* property;
    Json (*expected)(const TExiv2Values&);
};

// A missing Ascii tag gives "", matching what the show command is expected to print.
Json Text(const TExiv2Values& values, const char* key) {
    const std::string* text = Find(values, key, {"Ascii"});
    return text == nullptr ? "" : *text;
}

// A missing tag gives JSON null. Otherwise the first element is parsed as an integer.
Json FirstNumber(const TExiv2Values& values, const char* key, std::initializer_list<const char*> types) {
    const std::string* number = Find(values, key, types);
    return number == nullptr ? Json(nullptr) : Json(std::stoll(Elements(*number).at(0)));
}

// Each check runs on every sample file. The expected value comes only from exiv2's tags, never
// from our own output.
const std::vector<TOutsideCheck> OutsideChecks = {
    {"CameraMake", [](const TExiv2Values& v) { return Text(v, "Exif.Image.Make"); }},
    {"CameraModel", [](const TExiv2Values& v) { return Text(v, "Exif.Image.Model"); }},
    {"DateTime",
     [](const TExiv2Values& v) { return DateTimeOf(v, "Exif.Image.DateTime", "Exif.Photo.SubSecTime"); }},
    {"DateTimeOriginal",
     [](const TExiv2Values& v) {
         return DateTimeOf(v, "Exif.Photo.DateTimeOriginal", "Exif.Photo.SubSecTimeOriginal");
     }},
    {"DateTimeDigitized",
     [](const TExiv2Values& v) {
         return DateTimeOf(v, "Exif.Photo.DateTimeDigitized", "Exif.Photo.SubSecTimeDigitized");
     }},
    {"ExposureTime", [](const TExiv2Values& v) { return FirstFraction(v, "Exif.Photo.ExposureTime"); }},
    {"FNumber", [](const TExiv2Values& v) { return FirstFraction(v, "Exif.Photo.FNumber"); }},
    {"FocalLength", [](const TExiv2Values& v) { return FirstFraction(v, "Exif.Photo.FocalLength"); }},
    {"ISOSpeedRatings",
     [](const TExiv2Values& v) {
         Json numbers = Json::array();
         if (const std::string* iso = Find(v, "Exif.Photo.ISOSpeedRatings", {"Short", "SShort"})) {
             for (const auto& element : Elements(*iso)) numbers.push_back(std::stoi(element));
         }
         return numbers;
     }},
    {"Flash", FlashOf},
    {"Orientation",
     [](const TExiv2Values& v) {
         Json number = FirstNumber(v, "Exif.Image.Orientation", {"Short", "SShort", "Byte", "Long"});
         std::vector<const char*> names = {"toUndefined",   "toTopLeft",     "toTopRight",
                                           "toBottomRight", "toBottomLeft",  "toLeftTop",
                                           "toRightTop",    "toRightBottom", "toLeftBottom"};
         // A missing tag gives toUndefined. Values above 8 fall back to toUndefined through
         // Member.
         return number.is_null() ? Json("toUndefined") : Member(names, number.get<size_t>());
     }},
    {"ExifImageWidth",
     [](const TExiv2Values& v) {
         return FirstNumber(v, "Exif.Photo.PixelXDimension", {"Short", "Long"});
     }},
    {"ExifImageHeight",
     [](const TExiv2Values& v) {
         return FirstNumber(v, "Exif.Photo.PixelYDimension", {"Short", "Long"});
     }},
    {"ColorSpace",
     [](const TExiv2Values& v) {
         Json number = FirstNumber(v, "Exif.Photo.ColorSpace", {"Short"});
         for (int known : {1, 2, 0xFFFD, 0xFFFE, 0xFFFF}) {
             // Any value outside the listed set, and a missing tag (null never equals a number),
             // is expected as 0.
             if (number == known) return number;
         }
         return Json(0);
     }},
    {"GPSLatitude",
     [](const TExiv2Values& v) {
         // Latitude uses N for index 1 and S for index 2, and S counts negative.
         return CoordinateOf(v, "GPSLatitude", 'N', 'S', 'S', {"ltMissingOrInvalid", "ltNorth", "ltSouth"});
     }},
    {"GPSLongitude",
     [](const TExiv2Values& v) {
         // Longitude uses W for index 1 and E for index 2, and W counts negative.
         return CoordinateOf(v, "GPSLongitude", 'W', 'E', 'W', {"lnMissingOrInvalid", "lnWest", "lnEast"});
     }},
};

// Our resolution text is "X<unit> x Y<unit>" with %g numbers; exiv2 gives the rationals and the unit.
void ExpectResolutionAsExiv2Has(const Json& ours, const TExiv2Values& values) {
    const std::string* x = Find(values, "Exif.Image.XResolution", {"Rational"});
    const std::string* y = Find(values, "Exif.Image.YResolution", {"Rational"});
    // Both rationals are needed. Without them the expected resolution text is empty.
    if (x == nullptr || y == nullptr) {
        EXPECT_EQ(ours, "");
        return;
    }
    Json unit = FirstNumber(values, "Exif.Image.ResolutionUnit", {"Short"});
    // Unit 2 gives an inch mark and unit 3 gives "cm". Any other unit, or a missing unit, gives no
    // suffix.
    std::string suffix = unit == 2 ? "\"" : unit == 3 ? "cm" : "";
    std::string text = ours.get<std::string>();
    size_t separator = text.find(" x ");
    // ASSERT stops this function here, so the text is never cut at npos.
    ASSERT_NE(separator, std::string::npos) << text;
    std::string first = text.substr(0, separator), second = text.substr(separator + 3);
    // Each half must end with the suffix, and its number must match the rational's quotient within
    // a relative 1e-5. For example, "72\"" checks against 72/1.
    for (auto [part, rational] : {std::pair{first, *x}, std::pair{second, *y}}) {
        ASSERT_GE(part.size(), suffix.size());
        EXPECT_EQ(part.substr(part.size() - suffix.size()), suffix) << text;
        double expected = Quotient(Elements(rational).at(0));
        EXPECT_NEAR(std::stod(part.substr(0, part.size() - suffix.size())), expected, expected * 1e-5)
            << text;
    }
}

std::vector<std::filesystem::path> SamplePictures() {
    std::vector<std::filesystem::path> files = test::CorpusJpegs();
    // The extension comparison is exact, so files named .tif or .DNG would not be picked up.
    for (auto [folder, extension] : {std::pair{"psd", ".psd"}, {"tiff", ".tiff"}, {"raw", ".dng"}}) {
        for (const auto& entry : std::filesystem::directory_iterator(test::CorpusDir() / folder)) {
            if (entry.path().extension() == extension) files.push_back(entry.path());
        }
    }
    return files;
}

TEST(ShowCommand, GivesTheValuesAnIndependentReaderFinds) {
    // Skips the test when exiv2 is not on the PATH, since exiv2 is the only source of expected
    // values.
    if (RunCommand("command -v exiv2").status != 0) GTEST_SKIP() << "exiv2 is the outside checker";
    for (const auto& file : SamplePictures()) {
        SCOPED_TRACE(file.filename().string());
        Json json = ShowJson(file);
        // Every sample file must be shown without an error.
        EXPECT_TRUE(json["error"].is_null());
        const Json& ours = json["properties"];
        TExiv2Values theirs = Exiv2Values(file);
        for (const auto& check : OutsideChecks) {
            SCOPED_TRACE(check.property);
            // ExpectSameValue allows small differences in decimal degrees, since both sides
            // compute them.
            ExpectSameValue(ours[check.property], check.expected(theirs));
        }
        ExpectResolutionAsExiv2Has(ours["Resolution"], theirs);
    }
}

}  // namespace
}  // namespace lumivo
