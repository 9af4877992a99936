/*
 * Words Exif values for people. Tables map 16-bit codes and enumeration ordinals to words and are
 * exported as spans for property_values. Formatters handle fractions, APEX values, resolutions,
 * flash, altitude and GPS coordinates. Nearly every formatter returns an empty string for a
 * missing or invalid value, which callers read as "no wording". All numbers pass through Decimal,
 * which rounds to a number of places and trims trailing fractional zeros. Coordinate helpers split
 * a degree magnitude into whole degrees, minutes and hundredths of seconds, or sign it by the
 * direction letter.
 */
#include "cli/property_wording.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <vector>

namespace lumivo::cli {

namespace {

// CodeWording searches these pairs linearly, so gaps in a table need no filler. LightSources has
// no codes 5 to 8, so code 7 reads "Unknown (7)".
constexpr TCodeWord ExposurePrograms[] = {
    {0, "Not defined"},         {1, "Manual"},           {2, "Program AE"},
    {3, "Aperture priority"},   {4, "Shutter priority"}, {5, "Creative (slow speed)"},
    {6, "Action (high speed)"}, {7, "Portrait"},         {8, "Landscape"}};
constexpr TCodeWord MeteringModes[] = {{0, "Unknown"}, {1, "Average"},    {2, "Center-weighted average"},
                                       {3, "Spot"},    {4, "Multi-spot"}, {5, "Multi-segment"},
                                       {6, "Partial"}, {255, "Other"}};
constexpr TCodeWord LightSources[] = {{0, "Unknown"},
                                      {1, "Daylight"},
                                      {2, "Fluorescent"},
                                      {3, "Tungsten (incandescent)"},
                                      {4, "Flash"},
                                      {9, "Fine weather"},
                                      {10, "Cloudy"},
                                      {11, "Shade"},
                                      {12, "Daylight fluorescent"},
                                      {13, "Day white fluorescent"},
                                      {14, "Cool white fluorescent"},
                                      {15, "White fluorescent"},
                                      {16, "Warm white fluorescent"},
                                      {17, "Standard light A"},
                                      {18, "Standard light B"},
                                      {19, "Standard light C"},
                                      {20, "D55"},
                                      {21, "D65"},
                                      {22, "D75"},
                                      {23, "D50"},
                                      {24, "ISO studio tungsten"},
                                      {255, "Other"}};
constexpr TCodeWord ExposureModes[] = {{0, "Auto"}, {1, "Manual"}, {2, "Auto bracket"}};
constexpr TCodeWord SceneCaptureTypes[] = {
    {0, "Standard"}, {1, "Landscape"}, {2, "Portrait"}, {3, "Night scene"}};
constexpr TCodeWord Contrasts[] = {{0, "Normal"}, {1, "Low"}, {2, "High"}};
constexpr TCodeWord Sharpnesses[] = {{0, "Normal"}, {1, "Soft"}, {2, "Hard"}};
constexpr TCodeWord CustomRenderings[] = {{0, "Normal"}, {1, "Custom"}};
constexpr TCodeWord GainControls[] = {
    {0, "None"}, {1, "Low gain up"}, {2, "High gain up"}, {3, "Low gain down"}, {4, "High gain down"}};
// There is no entry for code 0, so a stored 0 reads "Unknown (0)".
constexpr TCodeWord SensingMethods[] = {{1, "Not defined"},
                                        {2, "One-chip color area"},
                                        {3, "Two-chip color area"},
                                        {4, "Three-chip color area"},
                                        {5, "Color sequential area"},
                                        {7, "Trilinear"},
                                        {8, "Color sequential linear"}};
constexpr TCodeWord SubjectDistanceRanges[] = {{0, "Unknown"}, {1, "Macro"}, {2, "Close"}, {3, "Distant"}};
constexpr TCodeWord GPSDifferentials[] = {{0, "No correction"}, {1, "Differential corrected"}};
// Code 0 has no entry here. property_values treats 0 as ColorSpace's missing value, so its wording
// is never shown.
constexpr TCodeWord ColorSpaces[] = {{1, "sRGB"},
                                     {2, "Adobe RGB"},
                                     {0xFFFD, "Wide gamut RGB"},
                                     {0xFFFE, "ICC profile"},
                                     {0xFFFF, "Uncalibrated"}};
constexpr TCodeWord AltitudeRefs[] = {{0, "Above sea level"}, {1, "Below sea level"}};

// Indexed by the enumeration ordinal. Entry 0 is empty because member 0 is the missing value,
// whose wording is dropped.
constexpr std::array<const char*, 9> Orientations = {"",
                                                     "Horizontal (normal)",
                                                     "Mirror horizontal",
                                                     "Rotate 180",
                                                     "Mirror vertical",
                                                     "Mirror horizontal and rotate 270 CW",
                                                     "Rotate 90 CW",
                                                     "Mirror horizontal and rotate 90 CW",
                                                     "Rotate 270 CW"};
constexpr std::array<const char*, 4> FileSources = {"", "Film scanner", "Reflection print scanner",
                                                    "Digital camera"};
constexpr std::array<const char*, 2> SceneTypes = {"", "Directly photographed"};
constexpr std::array<const char*, 6> StarRatings = {"", "1 star", "2 stars", "3 stars", "4 stars", "5 stars"};
constexpr std::array<const char*, 3> GPSStatuses = {"", "Measurement active", "Measurement void"};
constexpr std::array<const char*, 3> MeasureModes = {"", "2-dimensional measurement",
                                                     "3-dimensional measurement"};
constexpr std::array<const char*, 4> SpeedUnits = {"", "km/h", "mph", "knots"};
constexpr std::array<const char*, 3> DirectionRefs = {"", "True north", "Magnetic north"};
constexpr std::array<const char*, 4> DistanceRefs = {"", "Kilometres", "Miles", "Nautical miles"};

// 2^-v and 2^(v/2) of a file's APEX value v can leave every sensible range; such a value keeps
// its raw text.
bool Usable(long double value) {
    // Rejects infinities, NaN and magnitudes outside 1e-12 to 1e12, so a huge or negative APEX
    // value never becomes an absurd time or f-number.
    return std::isfinite(value) && value > 1e-12L && value < 1e12L;
}

std::string Seconds(long double seconds) {
    // From 0.3 s up, the time is shown as decimal seconds, for example 0.5 gives "0.5 s". Shorter
    // times are shown as a rounded reciprocal: 0.004 gives "1/250 s". Callers pass only positive
    // values.
    if (seconds >= 0.3L) return Decimal(seconds, 1) + " s";
    return "1/" + Decimal(std::round(1.0L / seconds), 0) + " s";
}

}  // namespace

// SaturationWords shares the Contrasts table: both use Normal, Low and High for 0, 1 and 2.
const std::span<const TCodeWord> ExposureProgramWords = ExposurePrograms, MeteringModeWords = MeteringModes,
                                 LightSourceWords = LightSources, ExposureModeWords = ExposureModes,
                                 SceneCaptureTypeWords = SceneCaptureTypes, ContrastWords = Contrasts,
                                 SaturationWords = Contrasts, SharpnessWords = Sharpnesses,
                                 CustomRenderedWords = CustomRenderings, GainControlWords = GainControls,
                                 SensingMethodWords = SensingMethods,
                                 SubjectDistanceRangeWords = SubjectDistanceRanges,
                                 GPSDifferentialWords = GPSDifferentials, ColorSpaceWords = ColorSpaces,
                                 GPSAltitudeRefWords = AltitudeRefs;

const std::span<const char*const> OrientationWords = Orientations, FileSourceWords = FileSources,
                                  SceneTypeWords = SceneTypes, StarRatingWords = StarRatings,
                                  GPSStatusWords = GPSStatuses, MeasureModeWords = MeasureModes,
                                  SpeedUnitWords = SpeedUnits, DirectionRefWords = DirectionRefs,
                                  DistanceRefWords = DistanceRefs;

std::string CodeWording(uint16_t code, std::span<const TCodeWord> words) {
    for (const TCodeWord& word : words) {
        if (word.Code == code) return word.Word;
    }
    // Reached when no pair matches, so an unknown code shows its number, for example "Unknown
    // (7)".
    return "Unknown (" + std::to_string(code) + ")";
}

std::string Decimal(long double value, int places) {
    // The first call with a null buffer only measures. The string gets one extra byte for the
    // terminator, which pop_back removes afterwards.
    int length = std::snprintf(nullptr, 0, "%.*Lf", places, value);
    if (length <= 0) return {};
    std::string result(static_cast<size_t>(length) + 1, '\0');
    std::snprintf(result.data(), result.size(), "%.*Lf", places, value);
    result.pop_back();
    // Trimming happens only when there is a decimal point. With 0 places the output "250" has
    // none, so integer zeros are kept.
    if (result.find('.') != std::string::npos) {
        result.erase(result.find_last_not_of('0') + 1);
        if (result.back() == '.') result.pop_back();
    }
    // Rounding a small negative number, for example -0.001 to 2 places, prints "-0.00". Trimming
    // turns that into "-0", which is replaced by "0".
    if (result == "-0") result = "0";
    return result;
}

std::string ExposureTimeWording(TTiffLongWordFraction time) {
    if (time.MissingOrInvalid()) return {};
    // Checked before Seconds, which would otherwise divide by zero.
    if (time.Numerator == 0) return "0 s";
    // The camera's own notation where it used one.
    if (time.Numerator == 1 && time.Denominator > 1) return "1/" + std::to_string(time.Denominator) + " s";
    // Other fractions go through their quotient: 10/1 gives "10 s" and 2/1000 gives "1/500 s".
    return Seconds(time.Quotient());
}

std::string ShutterSpeedWording(TTiffLongIntFraction apex) {
    if (apex.MissingOrInvalid()) return {};
    // APEX time value v means 2^-v seconds. For example, v = 8 gives 1/256 s, worded "1/256 s".
    long double seconds = std::exp2(-apex.Quotient());
    return Usable(seconds) ? Seconds(seconds) : std::string();
}

std::string FNumberWording(TTiffLongWordFraction number) {
    if (number.MissingOrInvalid()) return {};
    // One decimal place, trimmed: 28/10 gives "f/2.8" and 8/1 gives "f/8".
    return "f/" + Decimal(number.Quotient(), 1);
}

std::string ApertureWording(TTiffLongWordFraction apex) {
    if (apex.MissingOrInvalid()) return {};
    // APEX aperture value v means an f-number of 2^(v/2). For example, v = 5 gives about 5.657,
    // worded "f/5.7".
    long double number = std::exp2(apex.Quotient() / 2);
    return Usable(number) ? "f/" + Decimal(number, 1) : std::string();
}

std::string FocalLengthWording(TTiffLongWordFraction length) {
    return NumberWording(length.Quotient(), length.MissingOrInvalid(), 1, " mm");
}

std::string ExposureBiasWording(TTiffLongIntFraction bias) {
    if (bias.MissingOrInvalid()) return {};
    std::string number = Decimal(bias.Quotient(), 2);
    // A positive bias gets a "+" sign, while zero and negative values keep their own form. So 1/3
    // gives "+0.33 EV", -2/3 gives "-0.67 EV" and 0 gives "0 EV".
    return (number == "0" || number[0] == '-' ? "" : "+") + number + " EV";
}

std::string SubjectDistanceWording(TTiffLongWordFraction distance) {
    if (distance.MissingOrInvalid()) return {};
    // The all-ones numerator marks infinity. It is tested before the quotient would turn it into a
    // huge distance.
    if (distance.Numerator == 0xFFFFFFFF) return "Infinity";
    if (distance.Numerator == 0) return "Unknown";
    return Decimal(distance.Quotient(), 2) + " m";
}

std::string DigitalZoomWording(TTiffLongWordFraction ratio) {
    if (ratio.MissingOrInvalid()) return {};
    // A zero numerator marks digital zoom as unused. Otherwise the ratio gets two places and an
    // "x", for example 3/2 gives "1.5x".
    return ratio.Numerator == 0 ? "Not used" : Decimal(ratio.Quotient(), 2) + "x";
}

std::string NumberWording(long double value, bool missing, int places, const char* unit) {
    return missing ? std::string() : Decimal(value, places) + unit;
}

std::string ResolutionWording(const TCustomExifResolution& resolution) {
    if (resolution.MissingOrInvalid()) return {};
    // Unit code 2 is inches and 3 is centimetres. Any other code gives the bare numbers.
    const char* unit = resolution.ResolutionUnit() == 2   ? " dpi"
                       : resolution.ResolutionUnit() == 3 ? " dots per cm"
                                                          : "";
    return Decimal(resolution.X().Quotient(), 2) + " x " + Decimal(resolution.Y().Quotient(), 2) + unit;
}

std::string FlashWording(const TExifFlashInfo& flash, bool flashTag) {
    std::vector<std::string> parts;
    TWordBitSet bits = flash.BitSet();
    // Without a usable Flash tag, no mode or firing words are added, but the energy part below
    // still is.
    if (!flashTag) {
        // Only the energy is stored.
    } else if (bits > 0x7F) {
        // Bits the standard leaves reserved: not a camera's flash record.
        char text[32];
        // The raw bits are shown as four hex digits instead of being decoded.
        std::snprintf(text, sizeof text, "Unknown (0x%04X)", static_cast<unsigned>(bits));
        parts.emplace_back(text);
    } else {
        // Mode 0 adds no word. The firing word then becomes "no flash" instead of "did not fire".
        constexpr std::array<const char*, 4> modes = {nullptr, "On", "Off", "Auto"};
        const char* mode = modes[flash.Mode()];
        if (mode != nullptr) parts.emplace_back(mode);
        if (!flash.Present()) {
            parts.emplace_back("no flash function");
        } else if (mode != nullptr) {
            parts.emplace_back(flash.Fired() ? "fired" : "did not fire");
        } else {
            parts.emplace_back(flash.Fired() ? "fired" : "no flash");
        }
        if (flash.StrobeLight() == esUndetected) parts.emplace_back("return not detected");
        if (flash.StrobeLight() == esDetected) parts.emplace_back("return detected");
        if (flash.RedEyeReduction()) parts.emplace_back("red-eye reduction");
    }
    TTiffLongWordFraction energy = flash.StrobeEnergy();
    if (!energy.MissingOrInvalid()) parts.push_back("energy " + Decimal(energy.Quotient(), 2) + " BCPS");
    std::string text;
    for (const auto& part : parts) text += (text.empty() ? "" : ", ") + part;
    // Only the first letter of the joined text is capitalized, and only if it is ASCII lowercase:
    // "fired, red-eye reduction" becomes "Fired, red-eye reduction".
    if (!text.empty() && text[0] >= 'a' && text[0] <= 'z') text[0] = static_cast<char>(text[0] - 'a' + 'A');
    return text;
}

std::string AltitudeWording(TTiffLongWordFraction altitude, uint8_t altitudeRef) {
    if (altitude.MissingOrInvalid()) return {};
    // A reference other than 0 or 1, such as 255, gives the altitude with no side.
    const char* side = altitudeRef == 0 ? " above sea level" : altitudeRef == 1 ? " below sea level" : "";
    return Decimal(altitude.Quotient(), 1) + " m" + side;
}

namespace {

// Degrees, minutes and seconds as one magnitude; seconds may be missing.
std::optional<long double> Magnitude(const TGPSCoordinate& coordinate) {
    TTiffLongWordFraction degrees = coordinate.Degrees(), minutes = coordinate.Minutes(),
                          seconds = coordinate.Seconds();
    if (degrees.MissingOrInvalid() || minutes.MissingOrInvalid()) return std::nullopt;
    // For example, 48 degrees, 30 minutes and 36 seconds give 48 + 0.5 + 0.01 = 48.51.
    return degrees.Quotient() + minutes.Quotient() / 60 + seconds.Quotient() / 3600;
}

}  // namespace

std::optional<long double> CoordinateDegrees(const TGPSCoordinate& coordinate, char positive, char negative) {
    std::optional<long double> magnitude = Magnitude(coordinate);
    char letter = coordinate.DirectionChar();
    // The value is unsigned only when the letter is one of the property's two letters. The
    // negative one flips the sign: latitude 33.5 with 'S' gives -33.5.
    if (!magnitude || (letter != positive && letter != negative)) return std::nullopt;
    return letter == negative ? -*magnitude : *magnitude;
}

std::string CoordinateWording(const TGPSCoordinate& coordinate, char positive, char negative) {
    std::optional<long double> magnitude = Magnitude(coordinate);
    if (!magnitude) return {};
    // Whole hundredths of a second, so that 59.999" reads as the next minute.
    long double hundredths = std::round(*magnitude * 360000);
    long double degrees = std::floor(hundredths / 360000);
    hundredths -= degrees * 360000;
    long double minutes = std::floor(hundredths / 6000);
    hundredths -= minutes * 6000;
    char seconds[16];
    std::snprintf(seconds, sizeof seconds, "%.2Lf", hundredths / 100);
    std::string text = Decimal(degrees, 0) + "\u00B0 " + Decimal(minutes, 0) + "' " + seconds + "\"";
    char letter = coordinate.DirectionChar();
    // The direction letter is appended only when it is one of the two expected letters.
    if (letter == positive || letter == negative) text += std::string(" ") + letter;
    return text;
}

std::string PositionWording(std::optional<long double> latitude, std::optional<long double> longitude) {
    if (!latitude || !longitude) return {};
    // Six places, trimmed by Decimal, in signed latitude, longitude order. The wording is empty
    // unless both coordinates decoded.
    return Decimal(*latitude, 6) + ", " + Decimal(*longitude, 6);
}

}  // namespace lumivo::cli
