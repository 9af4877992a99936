// How numbers and dates are written and read: the decimal separator and the short date and long
// time formats. The process-wide settings come once from the user's locale (LC_NUMERIC, LC_TIME);
// tests assign them explicitly.
//
// Date and time formats use these letters: d and dd (day), m and mm (month), yy and yyyy (year),
// h and hh (hour), n and nn (minute), s and ss (second), ampm (AM or PM, making the hour a 12-hour
// one), "/" for DateSeparator and ":" for TimeSeparator; any other character stands for itself.
#pragma once

#include <string>

namespace lumivo {

struct TFormatSettings {
    char DecimalSeparator = '.';
    char DateSeparator = '/';
    char TimeSeparator = ':';
    std::string ShortDateFormat = "mm/dd/yyyy";
    std::string LongTimeFormat = "hh:nn:ss";

    // The settings of a locale name as setlocale takes it; "" means the user's environment. An
    // unknown locale gives the settings of the C locale.
    static TFormatSettings FromLocale(const char* localeName);
};

// The process-wide settings, read from the user's locale on first use.
TFormatSettings& FormatSettings();

}  // namespace lumivo
