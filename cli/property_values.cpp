/*
 * Reads every typed property of a TCustomExifData into four forms: a JSON value, a one-line raw
 * text, a missing flag and a wording for people. Readers is a fixed table, and each of its lambdas
 * calls one getter and hands the result to a helper chosen by the value's kind: text, fraction,
 * integer, date-time, enumeration ordinal, 16-bit code, GPS coordinate, point or flash. The
 * helpers build a TValue, taking JSON names of enumeration members from the local name arrays and
 * the wording from property_wording. ShowProperties walks the table in order and catches each
 * reader's exception separately, so one failing getter yields one null entry and the other
 * properties still appear.
 */
#include "cli/property_values.h"

#include <array>
#include <cstdio>
#include <optional>
#include <span>

#include "cli/failure_text.h"
#include "cli/property_wording.h"
#include "exif/model/exif_section.h"
#include "exif/platform/date_time.h"
#include "exif/tiff/tag_ids.h"

namespace lumivo::cli {

namespace {

// Missing decides whether any wording survives: ShowProperties drops the wording of a missing
// value.
struct TValue {
    json Value;
    std::string Text;
    bool Missing;
    // Empty: the raw text serves people too.
    std::string Wording = {};
};

// Takes the value by copy, so it can wrap a helper's result directly and return it with only the
// wording replaced.
TValue Worded(TValue value, std::string wording) {
    value.Wording = std::move(wording);
    return value;
}

// Indexed by the ordinal a getter answers, so element i is the JSON name of member i. The Words
// spans from property_wording supply the matching wording.
constexpr std::array OrientationNames = {"toUndefined",   "toTopLeft",     "toTopRight",
                                         "toBottomRight", "toBottomLeft",  "toLeftTop",
                                         "toRightTop",    "toRightBottom", "toLeftBottom"};
constexpr std::array FileSourceNames = {"fsUnknown", "fsFilmScanner", "fsReflectionPrintScanner",
                                        "fsDigitalCamera"};
constexpr std::array SceneTypeNames = {"esUnknown", "esDirectlyPhotographed"};
constexpr std::array StarRatingNames = {"urUndefined",  "urOneStar",   "urTwoStars",
                                        "urThreeStars", "urFourStars", "urFiveStars"};
constexpr std::array GPSStatusNames = {"stMissingOrInvalid", "stMeasurementActive", "stMeasurementVoid"};
constexpr std::array MeasureModeNames = {"mmUnknown", "mm2D", "mm3D"};
constexpr std::array SpeedRefNames = {"srMissingOrInvalid", "srKilometresPerHour", "srMilesPerHour",
                                      "srKnots"};
constexpr std::array DirectionRefNames = {"drMissingOrInvalid", "drTrueNorth", "drMagneticNorth"};
constexpr std::array DistanceRefNames = {"dsMissingOrInvalid", "dsKilometres", "dsMiles", "dsKnots"};
constexpr std::array LatitudeRefNames = {"ltMissingOrInvalid", "ltNorth", "ltSouth"};
constexpr std::array LongitudeRefNames = {"lnMissingOrInvalid", "lnWest", "lnEast"};
constexpr std::array StrobeLightNames = {"esNoDetectionFunction", "esUndetected", "esDetected"};
constexpr std::array FlashModeNames = {"efUnknown", "efCompulsoryFire", "efCompulsorySuppression", "efAuto"};

// Units after a number, by the member of its reference property.
constexpr std::array SpeedUnits = {"", " km/h", " mph", " knots"};
// Element 0 is empty, so a missing or invalid reference property leaves the number without a unit.
constexpr std::array DistanceUnits = {"", " km", " miles", " nautical miles"};
constexpr const char* Degree = "\u00B0";

// An ordinal past the table gives no unit rather than an out-of-range read.
const char* UnitAfter(unsigned ordinal, std::span<const char* const> units) {
    return ordinal < units.size() ? units[ordinal] : "";
}

// A getter may answer an ordinal outside the list when EnsureEnumsInRange is off.
json MemberName(unsigned ordinal, std::span<const char* const> names) {
    // An out-of-range ordinal such as 12 appears in the JSON as the number 12, not as a name.
    if (ordinal < names.size()) return names[ordinal];
    return ordinal;
}

std::string MemberText(unsigned ordinal, std::span<const char* const> names) {
    // The text counterpart of MemberName: the same ordinal 12 gives "12".
    return ordinal < names.size() ? names[ordinal] : std::to_string(ordinal);
}

// Member 0 of every property enumeration is its missing value.
TValue Member(unsigned ordinal, std::span<const char* const> names, std::span<const char* const> words) {
    // The wording also goes through MemberText, so an out-of-range ordinal is worded as its
    // number. Member 0's empty wording never shows, because Missing is true for it.
    return {MemberName(ordinal, names), MemberText(ordinal, names), ordinal == 0, MemberText(ordinal, words)};
}

TValue Text(const std::string& text) {
    // An empty string is the only sign of absence here, so an empty stored text counts as missing.
    return {text, text, text.empty()};
}

template <class T>
TValue Fraction(TTiffFraction<T> value) {
    // The JSON value is the fraction's text form, not a number, which keeps the stored numerator
    // and denominator visible to scripts.
    std::string text = value.AsString();
    return {text, text, text.empty()};
}

template <class T>
TValue Number(TIntegerTagValue<T> value) {
    // A missing or invalid integer is JSON null with empty text, rather than the getter's
    // placeholder number.
    if (value.MissingOrInvalid()) return {nullptr, "", true};
    return {value.Value(), value.ToString(), false};
}

TValue DateTime(TDateTimeTagValue value) {
    if (value.MissingOrInvalid()) return {nullptr, "", true};
    // The date-time is written in ISO 8601 form into a fixed 32-byte buffer.
    TDateTimeParts p = DecodeDateTime(value.Value());
    char text[32];
    int length = std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d", p.Year, p.Month, p.Day,
                               p.Hour, p.Minute, p.Second);
    // Milliseconds are appended at the end of the first write only when non-zero, for example
    // ".045" after the seconds, so whole-second times stay short.
    if (p.MilliSecond != 0)
        std::snprintf(text + length, sizeof text - static_cast<size_t>(length), ".%03d", p.MilliSecond);
    return {text, text, false};
}

// The 16-bit codes and GPSAltitudeRef keep the number their getter answers for a missing tag.
TValue Code(uint16_t value, uint16_t missing, std::span<const TCodeWord> words) {
    // The missing sentinel is passed in per property because it differs between them (0xFFFF for
    // most, 0 for ColorSpace, 255 for GPSAltitudeRef). A code absent from the word table is worded
    // "Unknown (n)".
    return {value, std::to_string(value), value == missing, CodeWording(value, words)};
}

template <class T>
TValue Number(TTiffFraction<T> value, int places, const char* unit = "") {
    // The JSON and raw text stay the fraction's text, and only the wording is the rounded
    // quotient. For example, places 2 and unit " km/h" turn a quotient of 3.14159 into "3.14
    // km/h".
    return Worded(Fraction(value), NumberWording(value.Quotient(), value.MissingOrInvalid(), places, unit));
}

TValue Version(const TCustomExifVersion& version) {
    return Text(version.AsString());
}

TValue Resolution(const TCustomExifResolution& resolution) {
    // The raw text is the resolution's own string, and the wording adds rounded numbers and the
    // unit.
    return Worded(Text(resolution.ToString()), ResolutionWording(resolution));
}

std::string Joined(const std::vector<std::string>& parts) {
    std::string text;
    // A separator goes before every part but the first: {"a", "b"} gives "a, b", and an empty list
    // gives "".
    for (size_t i = 0; i < parts.size(); ++i) text += (i == 0 ? "" : ", ") + parts[i];
    return text;
}

// The JSON value is an array of numbers and the text joins them with commas. The property is
// missing only when the list has no ratings.
TValue ISOSpeeds(const TISOSpeedRatings& ratings) {
    json numbers = json::array();
    std::vector<std::string> texts;
    for (int i = 0; i < ratings.Count(); ++i) {
        numbers.push_back(ratings[i]);
        texts.push_back(std::to_string(ratings[i]));
    }
    return {std::move(numbers), Joined(texts), texts.empty()};
}

// positive and negative: the reference letters of the two hemispheres.
template <class TCoordinate>
TValue Coordinate(const TCoordinate& coordinate, std::span<const char* const> directionNames, char positive,
                  char negative) {
    // The JSON object carries each part as text plus a signed decimal, which is null when the
    // magnitude or the direction letter cannot be decoded. Missing depends only on the text form
    // being empty.
    std::string text = coordinate.AsString();
    std::optional<long double> degrees = CoordinateDegrees(coordinate, positive, negative);
    return {{{"degrees", coordinate.Degrees().AsString()},
             {"minutes", coordinate.Minutes().AsString()},
             {"seconds", coordinate.Seconds().AsString()},
             {"direction", MemberName(coordinate.Direction(), directionNames)},
             {"text", text},
             {"decimal", degrees ? json(static_cast<double>(*degrees)) : json(nullptr)}},
            text,
            text.empty(),
            CoordinateWording(coordinate, positive, negative)};
}

// Derived from both coordinates for people only: there is no JSON value or raw text. It counts as
// missing unless both latitude and longitude decode to signed degrees.
TValue Position(TCustomExifData& data) {
    std::string wording = PositionWording(CoordinateDegrees(data.GPSLatitude(), 'N', 'S'),
                                          CoordinateDegrees(data.GPSLongitude(), 'E', 'W'));
    return {nullptr, "", wording.empty(), wording};
}

// Always the object scripts expect; without a usable Flash or FlashEnergy tag its fields are what
// the getters answer then, and the text form leaves the property out.
TValue Flash(TCustomExifData& data) {
    const TExifFlashInfo& flash = data.Flash();
    std::string energy = flash.StrobeEnergy().AsString();
    // The JSON object is built before the missing check, so even a missing flash gives scripts the
    // full object.
    json value = {{"fired", flash.Fired()},
                  {"mode", MemberName(flash.Mode(), FlashModeNames)},
                  {"present", flash.Present()},
                  {"redEyeReduction", flash.RedEyeReduction()},
                  {"strobeLight", MemberName(flash.StrobeLight(), StrobeLightNames)},
                  {"strobeEnergy", energy}};
    // The raw text uses the enumeration member names, unlike the wording, which FlashWording
    // builds from plain words.
    std::vector<std::string> parts = {flash.Fired() ? "fired" : "not fired",
                                      "mode " + MemberText(flash.Mode(), FlashModeNames),
                                      "return " + MemberText(flash.StrobeLight(), StrobeLightNames)};
    if (!flash.Present()) parts.push_back("no flash function");
    if (flash.RedEyeReduction()) parts.push_back("red-eye reduction");
    if (!energy.empty()) parts.push_back("energy " + energy);
    // Empty text and no wording when missing; ShowProperties then drops any wording anyway.
    if (flash.MissingOrInvalid()) return {std::move(value), "", true};
    // Tells FlashWording whether a Flash tag is stored with a SHORT or SSHORT type in the details
    // section. Without one, the wording gives only the strobe energy.
    bool flashTag = data.GetSection(esDetails).TagExists(ttFlash, {tdShort, tdSShort});
    return {std::move(value), Joined(parts), false, FlashWording(flash, flashTag)};
}

TValue Point(TSmallPoint point) {
    // The point (-1, -1) is the getter's absent value and counts as missing; the JSON is the [X,
    // Y] pair.
    return {json::array({point.X, point.Y}), std::to_string(point.X) + ", " + std::to_string(point.Y),
            point == TSmallPoint{-1, -1}};
}

TValue Keywords(const TCustomExifData& data) {
    std::vector<std::string> words = data.GetKeywords();
    // Missingness is tested on the raw Keywords() value, while the JSON array and text come from
    // the split GetKeywords() list.
    return {words, Joined(words), data.Keywords().empty()};
}

// ForPeopleOnly is copied unchanged into each TShownExifProperty; only GPSPosition sets it.
struct TPropertyReader {
    const char* Name;
    TValue (*Read)(TCustomExifData&);
    bool ForPeopleOnly = false;
};

using D = TCustomExifData;

// The property table's order, then the coded properties.
const TPropertyReader Readers[] = {
    {"CameraMake", [](D& d) { return Text(d.CameraMake()); }},
    {"CameraModel", [](D& d) { return Text(d.CameraModel()); }},
    {"ImageDescription", [](D& d) { return Text(d.ImageDescription()); }},
    {"Software", [](D& d) { return Text(d.Software()); }},
    {"Copyright", [](D& d) { return Text(d.Copyright()); }},
    {"DateTime", [](D& d) { return DateTime(d.DateTime()); }},
    {"Orientation", [](D& d) { return Member(d.Orientation(), OrientationNames, OrientationWords); }},
    {"Resolution", [](D& d) { return Resolution(d.Resolution()); }},
    {"Author", [](D& d) { return Text(d.Author()); }},
    {"Comments", [](D& d) { return Text(d.Comments()); }},
    {"Title", [](D& d) { return Text(d.Title()); }},
    {"Keywords", [](D& d) { return Keywords(d); }},
    {"Subject", [](D& d) { return Text(d.Subject()); }},
    {"UserRating", [](D& d) { return Member(d.UserRating(), StarRatingNames, StarRatingWords); }},
    {"ApertureValue",
     [](D& d) { return Worded(Fraction(d.ApertureValue()), ApertureWording(d.ApertureValue())); }},
    {"BrightnessValue", [](D& d) { return Number(d.BrightnessValue(), 2); }},
    {"CompressedBitsPerPixel", [](D& d) { return Number(d.CompressedBitsPerPixel(), 2, " bits per pixel"); }},
    {"DateTimeOriginal", [](D& d) { return DateTime(d.DateTimeOriginal()); }},
    {"DateTimeDigitized", [](D& d) { return DateTime(d.DateTimeDigitized()); }},
    {"DigitalZoomRatio",
     [](D& d) { return Worded(Fraction(d.DigitalZoomRatio()), DigitalZoomWording(d.DigitalZoomRatio())); }},
    {"ExifVersion", [](D& d) { return Version(d.ExifVersion()); }},
    {"ExifImageWidth", [](D& d) { return Number(d.ExifImageWidth()); }},
    {"ExifImageHeight", [](D& d) { return Number(d.ExifImageHeight()); }},
    {"ExposureBiasValue",
     [](D& d) {
         // The wording signs the bias and adds EV; the JSON keeps the stored fraction text.
         return Worded(Fraction(d.ExposureBiasValue()), ExposureBiasWording(d.ExposureBiasValue()));
     }},
    {"ExposureIndex", [](D& d) { return Number(d.ExposureIndex(), 2); }},
    {"ExposureTime",
     [](D& d) { return Worded(Fraction(d.ExposureTime()), ExposureTimeWording(d.ExposureTime())); }},
    {"FileSource", [](D& d) { return Member(d.FileSource(), FileSourceNames, FileSourceWords); }},
    {"Flash", [](D& d) { return Flash(d); }},
    {"FlashPixVersion", [](D& d) { return Version(d.FlashPixVersion()); }},
    {"FNumber", [](D& d) { return Worded(Fraction(d.FNumber()), FNumberWording(d.FNumber())); }},
    {"FocalLength",
     [](D& d) { return Worded(Fraction(d.FocalLength()), FocalLengthWording(d.FocalLength())); }},
    {"FocalLengthIn35mmFilm",
     [](D& d) {
         // The wording is the integer with " mm" appended, for example 50 gives "50 mm". A missing
         // value keeps no wording.
         TValue value = Number(d.FocalLengthIn35mmFilm());
         return value.Missing ? value : Worded(value, value.Text + " mm");
     }},
    {"FocalPlaneResolution", [](D& d) { return Resolution(d.FocalPlaneResolution()); }},
    {"ImageUniqueID", [](D& d) { return Text(d.ImageUniqueID()); }},
    {"ISOSpeedRatings", [](D& d) { return ISOSpeeds(d.ISOSpeedRatings()); }},
    {"LensMake", [](D& d) { return Text(d.LensMake()); }},
    {"LensModel", [](D& d) { return Text(d.LensModel()); }},
    {"LensSerialNumber", [](D& d) { return Text(d.LensSerialNumber()); }},
    {"BodySerialNumber", [](D& d) { return Text(d.BodySerialNumber()); }},
    {"CameraOwnerName", [](D& d) { return Text(d.CameraOwnerName()); }},
    {"MaxApertureValue",
     [](D& d) { return Worded(Fraction(d.MaxApertureValue()), ApertureWording(d.MaxApertureValue())); }},
    {"OffsetSchema", [](D& d) { return Number(d.OffsetSchema()); }},
    {"RelatedSoundFile", [](D& d) { return Text(d.RelatedSoundFile()); }},
    {"SceneType", [](D& d) { return Member(d.SceneType(), SceneTypeNames, SceneTypeWords); }},
    {"ShutterSpeedValue",
     [](D& d) {
         // The wording converts the APEX value into an exposure time, and stays empty when the
         // conversion leaves a usable range.
         return Worded(Fraction(d.ShutterSpeedValue()), ShutterSpeedWording(d.ShutterSpeedValue()));
     }},
    {"SpectralSensitivity", [](D& d) { return Text(d.SpectralSensitivity()); }},
    {"SubjectDistance",
     [](D& d) { return Worded(Fraction(d.SubjectDistance()), SubjectDistanceWording(d.SubjectDistance())); }},
    {"SubjectLocation", [](D& d) { return Point(d.SubjectLocation()); }},
    {"SubsecTime", [](D& d) { return Text(d.SubsecTime()); }},
    {"SubsecTimeOriginal", [](D& d) { return Text(d.SubsecTimeOriginal()); }},
    {"SubsecTimeDigitized", [](D& d) { return Text(d.SubsecTimeDigitized()); }},
    {"InteropTypeName", [](D& d) { return Text(d.InteropTypeName()); }},
    {"InteropVersion", [](D& d) { return Version(d.InteropVersion()); }},
    {"GPSVersion", [](D& d) { return Version(d.GPSVersion()); }},
    {"GPSLatitude", [](D& d) { return Coordinate(d.GPSLatitude(), LatitudeRefNames, 'N', 'S'); }},
    {"GPSLongitude", [](D& d) { return Coordinate(d.GPSLongitude(), LongitudeRefNames, 'E', 'W'); }},
    {"GPSPosition", Position, true},
    {"GPSAltitude",
     [](D& d) {
         // The altitude reference decides the side of sea level. A reference of 255, the getter's
         // missing value, gives no side.
         return Worded(Fraction(d.GPSAltitude()), AltitudeWording(d.GPSAltitude(), d.GPSAltitudeRef()));
     }},
    {"GPSSatellites", [](D& d) { return Text(d.GPSSatellites()); }},
    {"GPSStatus", [](D& d) { return Member(d.GPSStatus(), GPSStatusNames, GPSStatusWords); }},
    {"GPSMeasureMode", [](D& d) { return Member(d.GPSMeasureMode(), MeasureModeNames, MeasureModeWords); }},
    {"GPSDOP", [](D& d) { return Number(d.GPSDOP(), 2); }},
    {"GPSSpeedRef", [](D& d) { return Member(d.GPSSpeedRef(), SpeedRefNames, SpeedUnitWords); }},
    {"GPSSpeed", [](D& d) { return Number(d.GPSSpeed(), 2, UnitAfter(d.GPSSpeedRef(), SpeedUnits)); }},
    {"GPSTrackRef", [](D& d) { return Member(d.GPSTrackRef(), DirectionRefNames, DirectionRefWords); }},
    {"GPSTrack", [](D& d) { return Number(d.GPSTrack(), 2, Degree); }},
    {"GPSImgDirectionRef",
     [](D& d) { return Member(d.GPSImgDirectionRef(), DirectionRefNames, DirectionRefWords); }},
    {"GPSImgDirection", [](D& d) { return Number(d.GPSImgDirection(), 2, Degree); }},
    {"GPSMapDatum", [](D& d) { return Text(d.GPSMapDatum()); }},
    {"GPSDestLatitude", [](D& d) { return Coordinate(d.GPSDestLatitude(), LatitudeRefNames, 'N', 'S'); }},
    {"GPSDestLongitude", [](D& d) { return Coordinate(d.GPSDestLongitude(), LongitudeRefNames, 'E', 'W'); }},
    {"GPSDestBearingRef",
     [](D& d) { return Member(d.GPSDestBearingRef(), DirectionRefNames, DirectionRefWords); }},
    {"GPSDestBearing", [](D& d) { return Number(d.GPSDestBearing(), 2, Degree); }},
    {"GPSDestDistanceRef",
     [](D& d) { return Member(d.GPSDestDistanceRef(), DistanceRefNames, DistanceRefWords); }},
    {"GPSDestDistance",
     [](D& d) { return Number(d.GPSDestDistance(), 2, UnitAfter(d.GPSDestDistanceRef(), DistanceUnits)); }},
    {"GPSDateStamp", [](D& d) { return Text(d.GPSDateStamp()); }},
    {"GPSTimeStampHour", [](D& d) { return Number(d.GPSTimeStampHour(), 2); }},
    {"GPSTimeStampMinute", [](D& d) { return Number(d.GPSTimeStampMinute(), 2); }},
    {"GPSTimeStampSecond", [](D& d) { return Number(d.GPSTimeStampSecond(), 2); }},
    {"GPSDateTimeUTC", [](D& d) { return DateTime(d.GPSDateTimeUTC()); }},
    {"ThumbnailOrientation",
     [](D& d) { return Member(d.ThumbnailOrientation(), OrientationNames, OrientationWords); }},
    {"ThumbnailResolution", [](D& d) { return Resolution(d.ThumbnailResolution()); }},
    {"Contrast", [](D& d) { return Code(d.Contrast(), 0xFFFF, ContrastWords); }},
    {"CustomRendered", [](D& d) { return Code(d.CustomRendered(), 0xFFFF, CustomRenderedWords); }},
    {"ExposureMode", [](D& d) { return Code(d.ExposureMode(), 0xFFFF, ExposureModeWords); }},
    {"ExposureProgram", [](D& d) { return Code(d.ExposureProgram(), 0xFFFF, ExposureProgramWords); }},
    {"GainControl", [](D& d) { return Code(d.GainControl(), 0xFFFF, GainControlWords); }},
    {"LightSource", [](D& d) { return Code(d.LightSource(), 0xFFFF, LightSourceWords); }},
    {"MeteringMode", [](D& d) { return Code(d.MeteringMode(), 0xFFFF, MeteringModeWords); }},
    {"Saturation", [](D& d) { return Code(d.Saturation(), 0xFFFF, SaturationWords); }},
    {"SceneCaptureType", [](D& d) { return Code(d.SceneCaptureType(), 0xFFFF, SceneCaptureTypeWords); }},
    {"SensingMethod", [](D& d) { return Code(d.SensingMethod(), 0xFFFF, SensingMethodWords); }},
    {"Sharpness", [](D& d) { return Code(d.Sharpness(), 0xFFFF, SharpnessWords); }},
    {"SubjectDistanceRange",
     [](D& d) { return Code(d.SubjectDistanceRange(), 0xFFFF, SubjectDistanceRangeWords); }},
    {"GPSDifferential", [](D& d) { return Code(d.GPSDifferential(), 0xFFFF, GPSDifferentialWords); }},
    // 0xFFFF is a colour space of its own (uncalibrated); a missing one reads as 0.
    {"ColorSpace", [](D& d) { return Code(d.ColorSpace(), 0, ColorSpaceWords); }},
    {"GPSAltitudeRef", [](D& d) { return Code(d.GPSAltitudeRef(), 255, GPSAltitudeRefWords); }},
};

}  // namespace

std::vector<TShownExifProperty> ShowProperties(TCustomExifData& data, std::string& error) {
    // Every reader adds exactly one entry, so the result has as many entries as Readers, in the
    // same order.
    std::vector<TShownExifProperty> shown;
    for (const auto& reader : Readers) {
        // A broken XMP packet (read by UserRating) must not hide the other properties.
        try {
            TValue value = reader.Read(data);
            // Missing gives empty wording; no dedicated wording falls back to the raw text;
            // otherwise the dedicated wording is used.
            std::string wording = value.Missing            ? std::string()
                                  : value.Wording.empty() ? value.Text
                                                          : std::move(value.Wording);
            shown.push_back({{reader.Name, std::move(value.Value), std::move(value.Text), value.Missing},
                             std::move(wording),
                             reader.ForPeopleOnly});
        } catch (const std::exception& e) {
            // Only the first failure's message is kept, so error names the earliest failing
            // property in table order.
            if (error.empty()) error = FailureText(e);
            // A placeholder entry keeps the property's place and its ForPeopleOnly flag, shown as
            // missing.
            shown.push_back({{reader.Name, nullptr, "", true}, "", reader.ForPeopleOnly});
        }
    }
    return shown;
}

}  // namespace lumivo::cli
