// The coded values of the typed Exif properties. Members take their ordinals in the order given,
// from 0; a getter may answer an ordinal outside the list when EnsureEnumsInRange is off.
#pragma once

#include <cstdint>

namespace lumivo {

enum TTiffOrientation : uint8_t {
    toUndefined,
    toTopLeft,
    toTopRight,
    toBottomRight,
    toBottomLeft,
    toLeftTop,
    toRightTop,
    toRightBottom,
    toLeftBottom
};
enum TExifFileSource : uint8_t { fsUnknown, fsFilmScanner, fsReflectionPrintScanner, fsDigitalCamera };
enum TExifSceneType : uint8_t { esUnknown, esDirectlyPhotographed };
enum TWindowsStarRating : uint8_t {
    urUndefined,
    urOneStar,
    urTwoStars,
    urThreeStars,
    urFourStars,
    urFiveStars
};
enum TGPSStatus : uint8_t { stMissingOrInvalid, stMeasurementActive, stMeasurementVoid };
enum TGPSMeasureMode : uint8_t { mmUnknown, mm2D, mm3D };
enum TGPSSpeedRef : uint8_t { srMissingOrInvalid, srKilometresPerHour, srMilesPerHour, srKnots };
enum TGPSDirectionRef : uint8_t { drMissingOrInvalid, drTrueNorth, drMagneticNorth };
enum TGPSDistanceRef : uint8_t { dsMissingOrInvalid, dsKilometres, dsMiles, dsKnots };
enum TGPSLatitudeRef : uint8_t { ltMissingOrInvalid, ltNorth, ltSouth };
enum TGPSLongitudeRef : uint8_t { lnMissingOrInvalid, lnWest, lnEast };

// The flash's return-light detection (bits 1 and 2 of the Flash tag) and firing mode (bits 3 and 4).
enum TExifStrobeLight : uint8_t { esNoDetectionFunction, esUndetected, esDetected };
enum TExifFlashMode : uint8_t { efUnknown, efCompulsoryFire, efCompulsorySuppression, efAuto };

// Bit n set means element n of the set is present: bits 0 to 15 of a 16-bit tag value.
using TWordBitSet = uint16_t;

// A version number element, 0 to 9.
using TExifVersionElement = uint8_t;

struct TSmallPoint {
    int16_t X = 0;
    int16_t Y = 0;
    bool operator==(const TSmallPoint&) const = default;
};

}  // namespace lumivo
