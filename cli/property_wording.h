// The typed properties worded as photographers read them (`1/200 s`, `f/2.8`, `Manual`), for the
// text that `lumivo-cli show` prints by default. Each answers an empty text when it has no better
// wording than the raw one.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "exif/model/exif_resolution.h"
#include "exif/model/flash_info.h"
#include "exif/model/gps_coordinate.h"
#include "exif/tiff/tiff_fractions.h"

namespace lumivo::cli {

struct TCodeWord {
    uint16_t Code;
    const char* Word;
};

// The words of the coded properties, by code.
extern const std::span<const TCodeWord> ExposureProgramWords, MeteringModeWords, LightSourceWords,
    ExposureModeWords, SceneCaptureTypeWords, ContrastWords, SaturationWords, SharpnessWords,
    CustomRenderedWords, GainControlWords, SensingMethodWords, SubjectDistanceRangeWords,
    GPSDifferentialWords, ColorSpaceWords, GPSAltitudeRefWords;
// "Unknown (N)" for a code without a word.
std::string CodeWording(uint16_t code, std::span<const TCodeWord> words);

// The words of the enumerations, by ordinal; member 0 (missing) has none.
extern const std::span<const char*const> OrientationWords, FileSourceWords, SceneTypeWords, StarRatingWords,
    GPSStatusWords, MeasureModeWords, SpeedUnitWords, DirectionRefWords, DistanceRefWords;

// At most places decimals, without trailing zeros: 7.1, 135, -1.5.
std::string Decimal(long double value, int places);

// The stored fraction: 1/200 s as the camera gave it, 0.8 s, 30 s.
std::string ExposureTimeWording(TTiffLongWordFraction time);
// From the APEX value: 2^-value seconds.
std::string ShutterSpeedWording(TTiffLongIntFraction apex);
std::string FNumberWording(TTiffLongWordFraction number);
// From the APEX value: f/2^(value/2).
std::string ApertureWording(TTiffLongWordFraction apex);
std::string FocalLengthWording(TTiffLongWordFraction length);
std::string ExposureBiasWording(TTiffLongIntFraction bias);
std::string SubjectDistanceWording(TTiffLongWordFraction distance);
std::string DigitalZoomWording(TTiffLongWordFraction ratio);
// A plain number, unit appended when given.
std::string NumberWording(long double value, bool missing, int places, const char* unit = "");
std::string ResolutionWording(const TCustomExifResolution& resolution);
// flashTag: a Flash tag is stored (its bits alone cannot tell "no flash" from "no tag").
std::string FlashWording(const TExifFlashInfo& flash, bool flashTag);
// altitudeRef: 0 above, 1 below sea level, else unknown.
std::string AltitudeWording(TTiffLongWordFraction altitude, uint8_t altitudeRef);

// Signed decimal degrees, negative towards negative; none without degrees, minutes or a reference
// letter that is one of the two.
std::optional<long double> CoordinateDegrees(const TGPSCoordinate& coordinate, char positive, char negative);
// 43° 28' 2.81" N.
std::string CoordinateWording(const TGPSCoordinate& coordinate, char positive, char negative);
// "43.467448, 11.885127"; empty unless both are known.
std::string PositionWording(std::optional<long double> latitude, std::optional<long double> longitude);

}  // namespace lumivo::cli
