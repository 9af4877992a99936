/*
 * Moves date-times held as text in the Exif, GPS date and XMP forms by a number of seconds,
 * counting whole days and clock seconds. Each text shift reads its form, moves the parts through
 * ShiftDateTime and writes them back in the same form. TryShiftDateTime turns the date into days
 * since 1970 with DaysFromCivil, adds the clock and the shift, splits the sum with FloorDiv and
 * turns the days back with CivilFromDays. A result outside the years 1 to 9999 raises
 * EConvertError, whose message RefuseYear and ShiftText build. ZonedXMPDate only replaces the zone
 * designator of an XMP date.
 */
#include "exif/restore/time_arithmetic.h"

#include <cstdint>
#include <cstdio>

#include "exif/model/exif_date_text.h"
#include "exif/model/xmp_value_text.h"
#include "exif/platform/checked_math.h"
#include "exif/platform/exceptions.h"

namespace lumivo {

namespace {

// Days since 1970-01-01 of a proleptic Gregorian date, counted in 400-year eras of 146097 days
// with the year starting in March, so that the leap day ends it.
int64_t DaysFromCivil(int64_t year, int month, int day) {
    // January and February count as the last months of the previous year, so 2024-02-29 is
    // reckoned in year 2023.
    year -= month <= 2 ? 1 : 0;
    // Floors the division for negative years, so year -1 falls in era -1, not era 0.
    const int64_t era = (year >= 0 ? year : year - 399) / 400;
    const int64_t yearOfEra = year - era * 400;
    // (153*m+2)/5 gives the days before month m counted from March, e.g. 31 for April (m = 1).
    const int64_t dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // 719468 days lie between 0000-03-01 and 1970-01-01; e.g. 1970-03-01 gives era 4, yearOfEra
    // 370, dayOfEra 135139, and 584388 + 135139 - 719468 = 59.
    return era * 146097 + dayOfEra - 719468;
}

void CivilFromDays(int64_t days, int64_t& year, int& month, int& day) {
    days += 719468;
    // The same flooring, for days before 0000-03-01.
    const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const int64_t dayOfEra = days - era * 146097;
    // The terms remove the era's leap days so that dividing by 365 gives the year; the last term
    // keeps the era's final day, 146096, in year 399.
    const int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const int64_t monthFromMarch = (5 * dayOfYear + 2) / 153;
    day = static_cast<int>(dayOfYear - (153 * monthFromMarch + 2) / 5 + 1);
    month = static_cast<int>(monthFromMarch < 10 ? monthFromMarch + 3 : monthFromMarch - 9);
    // Undoes the move of January and February into the previous year made by DaysFromCivil.
    year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
}

int64_t FloorDiv(int64_t a, int64_t b) {
    // Rounds toward negative infinity: FloorDiv(-1, 86400) is -1, so a moment one second before
    // 1970 falls on day -1 with 86399 seconds left.
    return a / b - (a % b != 0 && (a < 0) != (b < 0) ? 1 : 0);
}

std::string ShiftText(int64_t seconds) {
    // Negating in unsigned arithmetic gives INT64_MIN, passed for an overflowed day count, its
    // magnitude 2^63.
    const uint64_t magnitude = seconds < 0 ? 0 - static_cast<uint64_t>(seconds) : static_cast<uint64_t>(seconds);
    const auto perDay = static_cast<uint64_t>(SecondsPerDay);
    char text[64];
    // E.g. -90061 seconds prints as "-1 01:01:01".
    std::snprintf(text, sizeof text, "%c%llu %.2llu:%.2llu:%.2llu", seconds < 0 ? '-' : '+',
                  static_cast<unsigned long long>(magnitude / perDay),
                  static_cast<unsigned long long>(magnitude % perDay / 3600),
                  static_cast<unsigned long long>(magnitude % 3600 / 60),
                  static_cast<unsigned long long>(magnitude % 60));
    return text;
}

[[noreturn]] void RefuseYear(std::string_view text, int64_t seconds) {
    throw EConvertError("\"" + std::string(text) + "\" moved by " + ShiftText(seconds) +
                        " falls outside the years 1 to 9999");
}


// "YYYY-MM-DDThh:mm:ss" cut to the length of the part written.
std::string XMPClockText(const TDateTimeParts& p, size_t length) {
    char text[48];
    std::snprintf(text, sizeof text, "%.4d-%.2d-%.2dT%.2d:%.2d:%.2d", p.Year, p.Month, p.Day, p.Hour, p.Minute,
                  p.Second);
    // The length comes from XMPFixedLength, so the date keeps the precision it was written with.
    return std::string(text).substr(0, length);
}

constexpr size_t XMPDayLength = 10, XMPMinuteLength = 16;

// The length of the fixed-width part of a date ReadXMPDate accepted: 4 (a year), 7, 10 (a day), 16
// (minutes) or 19 (seconds); a fraction and a zone designator may follow.
size_t XMPFixedLength(std::string_view text) {
    // Starting at the day's end keeps the date's own hyphens from being taken for a zone sign.
    // "2021-06-01T08:30:00+02:00" gives 19, and "2021-06" gives its size, 7.
    size_t at = text.size() < XMPDayLength ? text.size() : XMPDayLength;
    while (at < text.size() && text[at] != '.' && text[at] != 'Z' && text[at] != '+' && text[at] != '-') ++at;
    return at;
}

// Strips spaces and control bytes, values up to 32, at both ends.
std::string_view TrimmedText(std::string_view text) {
    while (!text.empty() && static_cast<unsigned char>(text.front()) <= 32) text.remove_prefix(1);
    while (!text.empty() && static_cast<unsigned char>(text.back()) <= 32) text.remove_suffix(1);
    return text;
}

}  // namespace

bool TryShiftDateTime(TDateTimeParts& parts, int64_t seconds) {
    // Invalid parts fail here rather than produce a wrong day count.
    if (!IsValidDate(parts.Year, parts.Month, parts.Day) ||
        !IsValidTime(parts.Hour, parts.Minute, parts.Second, parts.MilliSecond))
        return false;
    const int64_t clock = (parts.Hour * int64_t{60} + parts.Minute) * 60 + parts.Second;
    int64_t moment;
    if (!CheckedAdd(DaysFromCivil(parts.Year, parts.Month, parts.Day) * SecondsPerDay, clock, moment) ||
        !CheckedAdd(moment, seconds, moment))
        return false;
    // rest stays in 0..86399 even for moments before 1970.
    const int64_t days = FloorDiv(moment, SecondsPerDay);
    const int64_t rest = moment - days * SecondsPerDay;
    int64_t year;
    int month, day;
    CivilFromDays(days, year, month, day);
    // Checked before any field is written, so a failed shift leaves parts as they were.
    // Milliseconds are never touched.
    if (year < 1 || year > 9999) return false;
    parts.Year = static_cast<int>(year);
    parts.Month = month;
    parts.Day = day;
    // E.g. 2020-12-31 23:00:00 moved by +3600 gives day 18628 and rest 0, that is 2021-01-01
    // 00:00:00.
    parts.Hour = static_cast<int>(rest / 3600);
    parts.Minute = static_cast<int>(rest % 3600 / 60);
    parts.Second = static_cast<int>(rest % 60);
    return true;
}

void ShiftDateTime(TDateTimeParts& parts, int64_t seconds) {
    // The message names the unshifted date-time, since a failed TryShiftDateTime leaves parts
    // unchanged.
    if (!TryShiftDateTime(parts, seconds)) RefuseYear(ExifDateTimeText(parts), seconds);
}

std::string ExifDateTimeText(const TDateTimeParts& p) {
    char text[64];
    std::snprintf(text, sizeof text, "%.4d:%.2d:%.2d %.2d:%.2d:%.2d", p.Year, p.Month, p.Day, p.Hour, p.Minute,
                  p.Second);
    return text;
}

std::string ZoneText(int minutes) {
    const int magnitude = minutes < 0 ? -minutes : minutes;
    char text[16];
    // % 100 keeps the hours to two digits; -330 gives "-05:30".
    std::snprintf(text, sizeof text, "%c%.2d:%.2d", minutes < 0 ? '-' : '+', magnitude / 60 % 100, magnitude % 60);
    return text;
}

std::optional<std::string> ShiftExifDateTime(std::string_view text, int64_t seconds) {
    TDateTime value;
    TDateTimeParts parts;
    // Blank and zero dates say the camera did not know; they stay as they are.
    if (seconds == 0 || !TryExifTextToDateTime(text, value) || !TryDecodeDateTime(value, parts)) return std::nullopt;
    parts.MilliSecond = 0;
    ShiftDateTime(parts, seconds);
    return ExifDateTimeText(parts);
}

std::optional<std::string> ShiftExifDate(std::string_view text, int64_t days) {
    TDateTime value;
    TDateTimeParts parts;
    // Only an exact "YYYY:MM:DD" is taken; midnight is appended so that the date-time parser can
    // read it.
    if (days == 0 || text.size() != 10 || !TryExifTextToDateTime(std::string(text) + " 00:00:00", value) ||
        !TryDecodeDateTime(value, parts))
        return std::nullopt;
    int64_t seconds;
    // A day count whose seconds overflow is reported as the largest shift of its sign.
    if (!CheckedMultiply(days, SecondsPerDay, seconds)) RefuseYear(text, days < 0 ? INT64_MIN : INT64_MAX);
    ShiftDateTime(parts, seconds);
    return ExifDateTimeText(parts).substr(0, 10);
}

std::optional<std::string> ShiftXMPDate(std::string_view text, int64_t seconds) {
    text = TrimmedText(text);
    std::optional<TXMPDate> date = ReadXMPDate(text);
    if (!date) return std::nullopt;
    const size_t fixed = XMPFixedLength(text);
    // A year or a year and month alone has no day to move.
    if (fixed < XMPDayLength) return std::nullopt;
    // A day-only date moves by whole days toward zero. -90000 seconds moves it back one day, while
    // 3600 seconds gives 0 and the check below returns nullopt.
    const int64_t by = fixed == XMPDayLength ? WholeDays(seconds) * SecondsPerDay : seconds;
    if (by == 0) return std::nullopt;
    TDateTimeParts parts = date->Parts;
    parts.MilliSecond = 0;
    ShiftDateTime(parts, by);
    // The fraction and zone after the fixed part are copied as written.
    return XMPClockText(parts, fixed) + std::string(text.substr(fixed));
}

std::optional<std::string> ZonedXMPDate(std::string_view text, int zoneMinutes) {
    text = TrimmedText(text);
    if (!ReadXMPDate(text)) return std::nullopt;
    const size_t fixed = XMPFixedLength(text);
    // Needs at least hours and minutes.
    if (fixed < XMPMinuteLength) return std::nullopt;
    size_t zoneAt = fixed;
    // A fraction of a second stays; whatever follows it, the old zone, is replaced.
    if (zoneAt < text.size() && text[zoneAt] == '.') {
        ++zoneAt;
        while (zoneAt < text.size() && text[zoneAt] >= '0' && text[zoneAt] <= '9') ++zoneAt;
    }
    std::string zoned = std::string(text.substr(0, zoneAt)) + ZoneText(zoneMinutes);
    // The same zone is already written, so there is nothing to change.
    if (zoned == text) return std::nullopt;
    return zoned;
}

}  // namespace lumivo
