#include "cli/property_values.h"

#include <array>
#include <cstdio>
#include <span>

#include "exif/platform/date_time.h"

namespace lumivo::cli {

namespace {

struct TValue {
    json Value;
    std::string Text;
    bool Missing;
};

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

// A getter may answer an ordinal outside the list when EnsureEnumsInRange is off.
json MemberName(unsigned ordinal, std::span<const char* const> names) {
    if (ordinal < names.size()) return names[ordinal];
    return ordinal;
}

std::string MemberText(unsigned ordinal, std::span<const char* const> names) {
    return ordinal < names.size() ? names[ordinal] : std::to_string(ordinal);
}

// Member 0 of every property enumeration is its missing value.
TValue Member(unsigned ordinal, std::span<const char* const> names) {
    return {MemberName(ordinal, names), MemberText(ordinal, names), ordinal == 0};
}

TValue Text(const std::string& text) {
    return {text, text, text.empty()};
}

template <class T>
TValue Fraction(TTiffFraction<T> value) {
    std::string text = value.AsString();
    return {text, text, text.empty()};
}

template <class T>
TValue Number(TIntegerTagValue<T> value) {
    if (value.MissingOrInvalid()) return {nullptr, "", true};
    return {value.Value(), value.ToString(), false};
}

TValue DateTime(TDateTimeTagValue value) {
    if (value.MissingOrInvalid()) return {nullptr, "", true};
    TDateTimeParts p = DecodeDateTime(value.Value());
    char text[32];
    int length = std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d", p.Year, p.Month, p.Day,
                               p.Hour, p.Minute, p.Second);
    if (p.MilliSecond != 0)
        std::snprintf(text + length, sizeof text - static_cast<size_t>(length), ".%03d", p.MilliSecond);
    return {text, text, false};
}

// The 16-bit codes and GPSAltitudeRef keep the number their getter answers for a missing tag.
TValue Code(unsigned value, unsigned missing) {
    return {value, std::to_string(value), value == missing};
}

TValue Version(const TCustomExifVersion& version) {
    return Text(version.AsString());
}

TValue Resolution(const TCustomExifResolution& resolution) {
    return Text(resolution.ToString());
}

std::string Joined(const std::vector<std::string>& parts) {
    std::string text;
    for (size_t i = 0; i < parts.size(); ++i) text += (i == 0 ? "" : ", ") + parts[i];
    return text;
}

TValue ISOSpeeds(const TISOSpeedRatings& ratings) {
    json numbers = json::array();
    std::vector<std::string> texts;
    for (int i = 0; i < ratings.Count(); ++i) {
        numbers.push_back(ratings[i]);
        texts.push_back(std::to_string(ratings[i]));
    }
    return {std::move(numbers), Joined(texts), texts.empty()};
}

template <class TCoordinate>
TValue Coordinate(const TCoordinate& coordinate, std::span<const char* const> directionNames) {
    std::string text = coordinate.AsString();
    return {{{"degrees", coordinate.Degrees().AsString()},
             {"minutes", coordinate.Minutes().AsString()},
             {"seconds", coordinate.Seconds().AsString()},
             {"direction", MemberName(coordinate.Direction(), directionNames)},
             {"text", text}},
            text,
            text.empty()};
}

// Always the object scripts expect; without a usable Flash or FlashEnergy tag its fields are what
// the getters answer then, and the text form leaves the property out.
TValue Flash(const TExifFlashInfo& flash) {
    std::string energy = flash.StrobeEnergy().AsString();
    json value = {{"fired", flash.Fired()},
                  {"mode", MemberName(flash.Mode(), FlashModeNames)},
                  {"present", flash.Present()},
                  {"redEyeReduction", flash.RedEyeReduction()},
                  {"strobeLight", MemberName(flash.StrobeLight(), StrobeLightNames)},
                  {"strobeEnergy", energy}};
    std::vector<std::string> parts = {flash.Fired() ? "fired" : "not fired",
                                      "mode " + MemberText(flash.Mode(), FlashModeNames),
                                      "return " + MemberText(flash.StrobeLight(), StrobeLightNames)};
    if (!flash.Present()) parts.push_back("no flash function");
    if (flash.RedEyeReduction()) parts.push_back("red-eye reduction");
    if (!energy.empty()) parts.push_back("energy " + energy);
    if (flash.MissingOrInvalid()) return {std::move(value), "", true};
    return {std::move(value), Joined(parts), false};
}

TValue Point(TSmallPoint point) {
    return {json::array({point.X, point.Y}), std::to_string(point.X) + ", " + std::to_string(point.Y),
            point == TSmallPoint{-1, -1}};
}

TValue Keywords(const TCustomExifData& data) {
    std::vector<std::string> words = data.GetKeywords();
    return {words, Joined(words), data.Keywords().empty()};
}

struct TPropertyReader {
    const char* Name;
    TValue (*Read)(TCustomExifData&);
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
    {"Orientation", [](D& d) { return Member(d.Orientation(), OrientationNames); }},
    {"Resolution", [](D& d) { return Resolution(d.Resolution()); }},
    {"Author", [](D& d) { return Text(d.Author()); }},
    {"Comments", [](D& d) { return Text(d.Comments()); }},
    {"Title", [](D& d) { return Text(d.Title()); }},
    {"Keywords", [](D& d) { return Keywords(d); }},
    {"Subject", [](D& d) { return Text(d.Subject()); }},
    {"UserRating", [](D& d) { return Member(d.UserRating(), StarRatingNames); }},
    {"ApertureValue", [](D& d) { return Fraction(d.ApertureValue()); }},
    {"BrightnessValue", [](D& d) { return Fraction(d.BrightnessValue()); }},
    {"CompressedBitsPerPixel", [](D& d) { return Fraction(d.CompressedBitsPerPixel()); }},
    {"DateTimeOriginal", [](D& d) { return DateTime(d.DateTimeOriginal()); }},
    {"DateTimeDigitized", [](D& d) { return DateTime(d.DateTimeDigitized()); }},
    {"DigitalZoomRatio", [](D& d) { return Fraction(d.DigitalZoomRatio()); }},
    {"ExifVersion", [](D& d) { return Version(d.ExifVersion()); }},
    {"ExifImageWidth", [](D& d) { return Number(d.ExifImageWidth()); }},
    {"ExifImageHeight", [](D& d) { return Number(d.ExifImageHeight()); }},
    {"ExposureBiasValue", [](D& d) { return Fraction(d.ExposureBiasValue()); }},
    {"ExposureIndex", [](D& d) { return Fraction(d.ExposureIndex()); }},
    {"ExposureTime", [](D& d) { return Fraction(d.ExposureTime()); }},
    {"FileSource", [](D& d) { return Member(d.FileSource(), FileSourceNames); }},
    {"Flash", [](D& d) { return Flash(d.Flash()); }},
    {"FlashPixVersion", [](D& d) { return Version(d.FlashPixVersion()); }},
    {"FNumber", [](D& d) { return Fraction(d.FNumber()); }},
    {"FocalLength", [](D& d) { return Fraction(d.FocalLength()); }},
    {"FocalLengthIn35mmFilm", [](D& d) { return Number(d.FocalLengthIn35mmFilm()); }},
    {"FocalPlaneResolution", [](D& d) { return Resolution(d.FocalPlaneResolution()); }},
    {"ImageUniqueID", [](D& d) { return Text(d.ImageUniqueID()); }},
    {"ISOSpeedRatings", [](D& d) { return ISOSpeeds(d.ISOSpeedRatings()); }},
    {"LensMake", [](D& d) { return Text(d.LensMake()); }},
    {"LensModel", [](D& d) { return Text(d.LensModel()); }},
    {"LensSerialNumber", [](D& d) { return Text(d.LensSerialNumber()); }},
    {"BodySerialNumber", [](D& d) { return Text(d.BodySerialNumber()); }},
    {"CameraOwnerName", [](D& d) { return Text(d.CameraOwnerName()); }},
    {"MaxApertureValue", [](D& d) { return Fraction(d.MaxApertureValue()); }},
    {"OffsetSchema", [](D& d) { return Number(d.OffsetSchema()); }},
    {"RelatedSoundFile", [](D& d) { return Text(d.RelatedSoundFile()); }},
    {"SceneType", [](D& d) { return Member(d.SceneType(), SceneTypeNames); }},
    {"ShutterSpeedValue", [](D& d) { return Fraction(d.ShutterSpeedValue()); }},
    {"SpectralSensitivity", [](D& d) { return Text(d.SpectralSensitivity()); }},
    {"SubjectDistance", [](D& d) { return Fraction(d.SubjectDistance()); }},
    {"SubjectLocation", [](D& d) { return Point(d.SubjectLocation()); }},
    {"SubsecTime", [](D& d) { return Text(d.SubsecTime()); }},
    {"SubsecTimeOriginal", [](D& d) { return Text(d.SubsecTimeOriginal()); }},
    {"SubsecTimeDigitized", [](D& d) { return Text(d.SubsecTimeDigitized()); }},
    {"InteropTypeName", [](D& d) { return Text(d.InteropTypeName()); }},
    {"InteropVersion", [](D& d) { return Version(d.InteropVersion()); }},
    {"GPSVersion", [](D& d) { return Version(d.GPSVersion()); }},
    {"GPSLatitude", [](D& d) { return Coordinate(d.GPSLatitude(), LatitudeRefNames); }},
    {"GPSLongitude", [](D& d) { return Coordinate(d.GPSLongitude(), LongitudeRefNames); }},
    {"GPSAltitude", [](D& d) { return Fraction(d.GPSAltitude()); }},
    {"GPSSatellites", [](D& d) { return Text(d.GPSSatellites()); }},
    {"GPSStatus", [](D& d) { return Member(d.GPSStatus(), GPSStatusNames); }},
    {"GPSMeasureMode", [](D& d) { return Member(d.GPSMeasureMode(), MeasureModeNames); }},
    {"GPSDOP", [](D& d) { return Fraction(d.GPSDOP()); }},
    {"GPSSpeedRef", [](D& d) { return Member(d.GPSSpeedRef(), SpeedRefNames); }},
    {"GPSSpeed", [](D& d) { return Fraction(d.GPSSpeed()); }},
    {"GPSTrackRef", [](D& d) { return Member(d.GPSTrackRef(), DirectionRefNames); }},
    {"GPSTrack", [](D& d) { return Fraction(d.GPSTrack()); }},
    {"GPSImgDirectionRef", [](D& d) { return Member(d.GPSImgDirectionRef(), DirectionRefNames); }},
    {"GPSImgDirection", [](D& d) { return Fraction(d.GPSImgDirection()); }},
    {"GPSMapDatum", [](D& d) { return Text(d.GPSMapDatum()); }},
    {"GPSDestLatitude", [](D& d) { return Coordinate(d.GPSDestLatitude(), LatitudeRefNames); }},
    {"GPSDestLongitude", [](D& d) { return Coordinate(d.GPSDestLongitude(), LongitudeRefNames); }},
    {"GPSDestBearingRef", [](D& d) { return Member(d.GPSDestBearingRef(), DirectionRefNames); }},
    {"GPSDestBearing", [](D& d) { return Fraction(d.GPSDestBearing()); }},
    {"GPSDestDistanceRef", [](D& d) { return Member(d.GPSDestDistanceRef(), DistanceRefNames); }},
    {"GPSDestDistance", [](D& d) { return Fraction(d.GPSDestDistance()); }},
    {"GPSDateStamp", [](D& d) { return Text(d.GPSDateStamp()); }},
    {"GPSTimeStampHour", [](D& d) { return Fraction(d.GPSTimeStampHour()); }},
    {"GPSTimeStampMinute", [](D& d) { return Fraction(d.GPSTimeStampMinute()); }},
    {"GPSTimeStampSecond", [](D& d) { return Fraction(d.GPSTimeStampSecond()); }},
    {"GPSDateTimeUTC", [](D& d) { return DateTime(d.GPSDateTimeUTC()); }},
    {"ThumbnailOrientation", [](D& d) { return Member(d.ThumbnailOrientation(), OrientationNames); }},
    {"ThumbnailResolution", [](D& d) { return Resolution(d.ThumbnailResolution()); }},
    {"Contrast", [](D& d) { return Code(d.Contrast(), 0xFFFF); }},
    {"CustomRendered", [](D& d) { return Code(d.CustomRendered(), 0xFFFF); }},
    {"ExposureMode", [](D& d) { return Code(d.ExposureMode(), 0xFFFF); }},
    {"ExposureProgram", [](D& d) { return Code(d.ExposureProgram(), 0xFFFF); }},
    {"GainControl", [](D& d) { return Code(d.GainControl(), 0xFFFF); }},
    {"LightSource", [](D& d) { return Code(d.LightSource(), 0xFFFF); }},
    {"MeteringMode", [](D& d) { return Code(d.MeteringMode(), 0xFFFF); }},
    {"Saturation", [](D& d) { return Code(d.Saturation(), 0xFFFF); }},
    {"SceneCaptureType", [](D& d) { return Code(d.SceneCaptureType(), 0xFFFF); }},
    {"SensingMethod", [](D& d) { return Code(d.SensingMethod(), 0xFFFF); }},
    {"Sharpness", [](D& d) { return Code(d.Sharpness(), 0xFFFF); }},
    {"SubjectDistanceRange", [](D& d) { return Code(d.SubjectDistanceRange(), 0xFFFF); }},
    {"GPSDifferential", [](D& d) { return Code(d.GPSDifferential(), 0xFFFF); }},
    // 0xFFFF is a colour space of its own (uncalibrated); a missing one reads as 0.
    {"ColorSpace", [](D& d) { return Code(d.ColorSpace(), 0); }},
    {"GPSAltitudeRef", [](D& d) { return Code(d.GPSAltitudeRef(), 255); }},
};

}  // namespace

std::vector<TShownProperty> ShowProperties(TCustomExifData& data, std::string& error) {
    std::vector<TShownProperty> shown;
    for (const auto& reader : Readers) {
        // A broken XMP packet (read by UserRating) must not hide the other properties.
        try {
            TValue value = reader.Read(data);
            shown.push_back({reader.Name, std::move(value.Value), std::move(value.Text), value.Missing});
        } catch (const std::exception& e) {
            if (error.empty()) error = e.what();
            shown.push_back({reader.Name, nullptr, "", true});
        }
    }
    return shown;
}

}  // namespace lumivo::cli
