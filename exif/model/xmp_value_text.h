// Reading the texts XMP keeps Exif values in: rationals, whole numbers, dates and GPS coordinates,
// as the Exif schemas write them. Every reader answers nullopt for text that is not one.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "exif/platform/date_time.h"
#include "exif/tiff/tiff_fractions.h"

namespace lumivo {

// "n/d", a whole number, or a decimal ("2.8" gives 28/10); the denominator is never 0.
std::optional<TTiffLongWordFraction> ReadXMPRational(std::string_view text);
std::optional<TTiffLongIntFraction> ReadXMPSignedRational(std::string_view text);

// A whole number from min to max.
std::optional<int32_t> ReadXMPInteger(std::string_view text, int32_t min, int32_t max);

struct TXMPDate {
    TDateTimeParts Parts;
    // Minutes east of UTC; none when the text names no zone.
    std::optional<int> ZoneOffsetMinutes;

    // The clock time as written, the zone left aside: what Exif's local date-times hold.
    TDateTime Local() const;
    // The moment in UTC, for the time stamps Exif keeps in UTC; nullopt when it falls outside
    // the years TDateTime holds.
    std::optional<TDateTime> UTC() const;
};

// YYYY, YYYY-MM, YYYY-MM-DD, or a date with "Thh:mm", seconds and their fraction optional, then
// "Z" or "+hh:mm" / "-hh:mm" optional.
std::optional<TXMPDate> ReadXMPDate(std::string_view text);

struct TXMPCoordinate {
    TTiffLongWordFraction Degrees, Minutes;
    // Missing (0/0) in the "DDD,MM.mmk" form.
    TTiffLongWordFraction Seconds;
    // Upper case: N, S, E or W.
    char Direction = '\0';
};

// "DDD,MM,SSk" or "DDD,MM.mmk", k one of N, S, E, W (either case); each part a rational or a
// decimal, degrees at most 180, minutes and seconds below 60.
std::optional<TXMPCoordinate> ReadXMPCoordinate(std::string_view text);

}  // namespace lumivo
