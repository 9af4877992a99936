/*
 * Builds TFormatSettings from a POSIX locale. newlocale opens the numeric and time categories of
 * the named locale, falling back to the C locale, and nl_langinfo_l reads the radix character and
 * the D_FMT and T_FMT strftime formats. Those formats are rewritten into the library's letters,
 * and the separator each uses is recorded. Any part that cannot be read or comes out empty keeps
 * the struct's default. FormatSettings keeps the result for the user's environment in a
 * function-local static, so the locale is read once per process.
 */
#include "exif/platform/format_settings.h"

#include <langinfo.h>
#include <locale.h>

#include <string_view>

namespace lumivo {

namespace {

// Converts a strftime date or time format into the letters this library formats with; a
// separator becomes the "/" or ":" placeholder and is remembered in separator.
std::string FromStrftime(std::string_view format, char placeholder, char& separator) {
    std::string out;
    for (size_t i = 0; i < format.size(); ++i) {
        char c = format[i];
        if (c != '%') {
            // Only these four characters count as separators, and the last one seen wins. For
            // example "%d.%m.%Y" becomes "dd/mm/yyyy" with the separator '.'.
            if (c == '.' || c == '/' || c == '-' || c == ':') {
                separator = c;
                out += placeholder;
            } else {
                out += c;
            }
            continue;
        }
        // A "%" at the very end is dropped, along with whatever would have followed it.
        if (++i == format.size()) break;
        char directive = format[i];
        // The E and O modifiers and the '-' flag are stepped over, so "%Ey" is read as "%y" and
        // "%-d" as "%d".
        if (directive == 'E' || directive == 'O' || directive == '-') {
            if (++i == format.size()) break;
            directive = format[i];
        }
        switch (directive) {
            case 'd':
                out += "dd";
                break;
            case 'e':
                out += "d";
                break;
            case 'm':
                out += "mm";
                break;
            case 'Y':
                out += "yyyy";
                break;
            case 'y':
                out += "yy";
                break;
            case 'H':
            case 'I':
                out += "hh";
                break;
            case 'M':
                out += "nn";
                break;
            case 'S':
                out += "ss";
                break;
            case 'p':
                out += "ampm";
                break;
            case 'D':
                separator = '/';
                out += "mm/dd/yy";
                break;
            case 'F':
                // The hyphen is remembered as the separator, while the text uses the "/"
                // placeholder, so the date is still written with hyphens.
                separator = '-';
                out += "yyyy/mm/dd";
                break;
            case 'T':
                separator = ':';
                out += "hh:nn:ss";
                break;
            case 'r':
                separator = ':';
                out += "hh:nn:ss ampm";
                break;
            case 'R':
                separator = ':';
                out += "hh:nn";
                break;
            // Directives with no letter here, such as a weekday name, are left out of the result.
            default:
                break;
        }
    }
    return out;
}

}  // namespace

TFormatSettings TFormatSettings::FromLocale(const char* localeName) {
    TFormatSettings settings;
    locale_t locale = ::newlocale(LC_NUMERIC_MASK | LC_TIME_MASK, localeName, static_cast<locale_t>(nullptr));
    if (locale == static_cast<locale_t>(nullptr)) {
        locale = ::newlocale(LC_NUMERIC_MASK | LC_TIME_MASK, "C", static_cast<locale_t>(nullptr));
    }
    // If even the C locale cannot be opened, the defaults are returned unchanged.
    if (locale == static_cast<locale_t>(nullptr)) return settings;
    std::string_view radix = ::nl_langinfo_l(RADIXCHAR, locale);
    // A radix longer than one byte cannot fit in a char, so the default '.' stays.
    if (radix.size() == 1) settings.DecimalSeparator = radix[0];
    std::string date = FromStrftime(::nl_langinfo_l(D_FMT, locale), '/', settings.DateSeparator);
    std::string time = FromStrftime(::nl_langinfo_l(T_FMT, locale), ':', settings.TimeSeparator);
    if (!date.empty()) settings.ShortDateFormat = date;
    if (!time.empty()) settings.LongTimeFormat = time;
    ::freelocale(locale);
    return settings;
}

TFormatSettings& FormatSettings() {
    // An empty locale name takes the settings from the environment (LANG, LC_ALL and so on). C++
    // runs this initialisation once, even when several threads call it first.
    static TFormatSettings settings = TFormatSettings::FromLocale("");
    return settings;
}

}  // namespace lumivo
