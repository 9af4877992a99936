// Corrections of the date-times a restore or a write puts into its destinations, for a camera
// whose clock was wrong or set to another time zone.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "exif/model/exif_data.h"

namespace lumivo {

struct TTimeCorrection {
    // Added to every local date-time: DateTime, DateTimeOriginal, DateTimeDigitized, the XMP
    // dates, the IPTC dates and times.
    int64_t ShiftSeconds = 0;
    // The GPS date and time are UTC, whatever the camera's clock said: moved only when set.
    bool ShiftGPS = false;
    // Minutes east of UTC written as OffsetTime, OffsetTimeOriginal, OffsetTimeDigitized and as
    // the XMP dates' zone, the times themselves left as they are.
    std::optional<int> ZoneMinutes;

    bool Empty() const { return ShiftSeconds == 0 && !ZoneMinutes; }
};

// "[+-]HH:MM[:SS]", optionally after days ("+1 02:00"), in seconds. Raises EConvertError.
int64_t ParseTimeShift(std::string_view text);
// "+HH:MM" or "-HH:MM" (and "Z"), in minutes east of UTC. Raises EConvertError.
int ParseTimeZone(std::string_view text);

// Applies the correction to the container loaded from the source (Exif tags and XMP packet) and to
// the IPTC datasets (IIM) that go with it.
void CorrectTimes(TExifData& data, std::optional<std::vector<uint8_t>>& iptc, const TTimeCorrection& correction);

}  // namespace lumivo
