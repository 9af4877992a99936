// Moving the date-times metadata holds by a number of seconds, in each of the text forms they are
// kept in, with calendar arithmetic on whole numbers: a date-time as a day count would round.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "exif/platform/date_time.h"

namespace lumivo {

constexpr int64_t SecondsPerDay = 24 * 60 * 60;

// Moves the date and time of day (milliseconds kept); false, parts untouched, when the result falls
// outside the years 1 to 9999 or the parts are no valid date-time.
[[nodiscard]] bool TryShiftDateTime(TDateTimeParts& parts, int64_t seconds);

// As above; raises EConvertError, naming the date-time and the shift, for a result outside the
// years 1 to 9999.
void ShiftDateTime(TDateTimeParts& parts, int64_t seconds);

// "YYYY:MM:DD HH:MM:SS"; unlike a TDateTime's text, 1899-12-30 00:00:00 is no blank.
std::string ExifDateTimeText(const TDateTimeParts& parts);

// The whole days of a shift, toward zero: what moves a date that has no time of day.
constexpr int64_t WholeDays(int64_t seconds) { return seconds / SecondsPerDay; }

// "+02:00", "-05:30".
std::string ZoneText(int minutes);

// The text shifts below answer nullopt for a text they leave alone (blank, zeros, no date) and
// raise EConvertError for a result outside the years 1 to 9999.

// "YYYY:MM:DD HH:MM:SS".
std::optional<std::string> ShiftExifDateTime(std::string_view text, int64_t seconds);
// "YYYY:MM:DD", the GPS date stamp.
std::optional<std::string> ShiftExifDate(std::string_view text, int64_t days);

// An XMP date keeps its precision, the digits of its fraction of a second and its zone designator
// as written; a date without a time of day moves by whole days only, a year or a month stays.
std::optional<std::string> ShiftXMPDate(std::string_view text, int64_t seconds);
// The zone designator of an XMP date with a time of day, the clock time as it is; nullopt for
// other values.
std::optional<std::string> ZonedXMPDate(std::string_view text, int zoneMinutes);

}  // namespace lumivo
