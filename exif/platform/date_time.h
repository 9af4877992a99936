// TDateTime counts days since 1899-12-30; its fraction is the time of day. Before that day the
// integer part counts backwards and the fraction still counts forwards from midnight, so -1.25
// is 1899-12-29 06:00. Years run from 1 to 9999 in the proleptic Gregorian calendar.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "exif/platform/format_settings.h"

namespace lumivo {

using TDateTime = double;

// 0001-01-01 00:00, the earliest value a TDateTime expresses.
constexpr TDateTime MinDateTime = -693593.0;
// 9999-12-31 23:59:59.999.
constexpr TDateTime MaxDateTime = 2958465.99999999;

struct TDateTimeParts {
    int Year = 0, Month = 0, Day = 0;
    int Hour = 0, Minute = 0, Second = 0, MilliSecond = 0;
};

bool IsLeapYear(int year);
int DaysInMonth(int year, int month);
bool IsValidDate(int year, int month, int day);
bool IsValidTime(int hour, int minute, int second, int milliSecond);

bool TryEncodeDate(int year, int month, int day, TDateTime& value);
bool TryEncodeTime(int hour, int minute, int second, int milliSecond, TDateTime& value);
bool TryEncodeDateTime(const TDateTimeParts& parts, TDateTime& value);
// As above, raising EConvertError for an invalid date or time.
TDateTime EncodeDate(int year, int month, int day);
TDateTime EncodeTime(int hour, int minute, int second, int milliSecond);
TDateTime EncodeDateTime(const TDateTimeParts& parts);

// Splits a value, rounded to the millisecond; false outside MinDateTime .. MaxDateTime.
bool TryDecodeDateTime(TDateTime value, TDateTimeParts& parts);
// Raises EConvertError outside that range.
TDateTimeParts DecodeDateTime(TDateTime value);

// Formats with the letters of TFormatSettings.
std::string FormatDateTime(std::string_view format, TDateTime value,
                           const TFormatSettings& settings = FormatSettings());
// Short date, then long time; the time is left out at exactly midnight.
std::string DateTimeToStr(TDateTime value, const TFormatSettings& settings = FormatSettings());
// Reads a date in the order of ShortDateFormat, optionally followed by a blank and a time
// (hours, minutes and optionally seconds and milliseconds, with an optional AM or PM).
bool TryStrToDateTime(std::string_view text, TDateTime& value,
                      const TFormatSettings& settings = FormatSettings());

}  // namespace lumivo
