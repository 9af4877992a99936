/*
 * Keeps date-times as a double: the whole part counts days from 1899-12-30 (day 0) and the
 * fraction is the time of day. Encoding turns year, month and day into a day number counted from
 * 0001-01-01, then subtracts DateDelta. Decoding rounds to milliseconds and walks back through
 * DateFromDayNumber. Each Try function returns false on invalid input, and its plain counterpart
 * throws EConvertError instead. Formatting and parsing follow the short date format, the long time
 * format and the separators in TFormatSettings.
 */
#include "exif/platform/date_time.h"

#include <charconv>
#include <cmath>
#include <ctime>

#include "exif/platform/exceptions.h"

namespace lumivo {

namespace {

// The number of milliseconds in a day. Day fractions are converted to and from this count when
// encoding and decoding times.
constexpr int64_t MSecsPerDay = 86'400'000;
// Days from 0001-01-01 to 1899-12-30.
constexpr int64_t DateDelta = 693'594;

// Days since 0001-01-01 (day 1) for a valid date.
int64_t DayNumber(int year, int month, int day) {
    // Days before each month in a common year; the leap day is added separately below. Example:
    // 0001-01-01 gives y = 0 and days = 0 + 0 + 1 = 1.
    static constexpr int before[] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
    int64_t y = year - 1;
    int64_t days = y * 365 + y / 4 - y / 100 + y / 400 + before[month - 1] + day;
    if (month > 2 && IsLeapYear(year)) ++days;
    return days;
}

// Precondition: dayNumber is at least 1. Smaller values would make the divisions truncate towards
// zero and give wrong fields. The day count is split into 400-year cycles (146097 days), centuries
// (36524), 4-year blocks (1461) and years (365).
void DateFromDayNumber(int64_t dayNumber, int& year, int& month, int& day) {
    int64_t d = dayNumber - 1;  // days since 0001-01-01
    int64_t y400 = d / 146097;
    d %= 146097;
    // Clamping to 3 handles the final day of a 400-year cycle. There d is 146096, and d / 36524
    // would give 4; clamped, it lands on 31 December of the leap fourth century. The y1 clamp
    // below does the same for day 1460 of a 4-year block.
    int64_t y100 = std::min<int64_t>(d / 36524, 3);
    d -= y100 * 36524;
    int64_t y4 = d / 1461;
    d %= 1461;
    int64_t y1 = std::min<int64_t>(d / 365, 3);
    d -= y1 * 365;
    year = static_cast<int>(y400 * 400 + y100 * 100 + y4 * 4 + y1 + 1);
    month = 1;
    // d is now the day within the year. Whole months are subtracted until d falls inside one.
    while (d >= DaysInMonth(year, month)) {
        d -= DaysInMonth(year, month);
        ++month;
    }
    day = static_cast<int>(d + 1);
}

void AppendNumber(std::string& out, int value, int digits) {
    std::string text = std::to_string(value);
    // Pads with leading zeros up to digits. Longer numbers are written in full, never cut.
    if (static_cast<int>(text.size()) < digits) out.append(static_cast<size_t>(digits) - text.size(), '0');
    out += text;
}

bool StartsWithNoCase(std::string_view text, size_t at, std::string_view word) {
    // Precondition: at is at most text.size(); otherwise the unsigned subtraction wraps. word must
    // be lower case, because only the text side is folded.
    if (text.size() - at < word.size()) return false;
    for (size_t k = 0; k < word.size(); ++k) {
        char c = text[at + k];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != word[k]) return false;
    }
    return true;
}

bool ReadNumber(std::string_view text, size_t& at, int& value, size_t& digits) {
    size_t start = at;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9' && at - start < 9) ++at;
    digits = at - start;
    if (digits == 0) return false;
    // The range holds only digits and is not empty, so from_chars fills value and its result is
    // not checked.
    std::from_chars(text.data() + start, text.data() + at, value);
    return true;
}

void SkipBlanks(std::string_view text, size_t& at) {
    while (at < text.size() && text[at] == ' ') ++at;
}

}  // namespace

bool IsLeapYear(int year) {
    // Gregorian rule: 1900 is not a leap year, 2000 is.
    return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

int DaysInMonth(int year, int month) {
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Precondition: month is 1 to 12, because it indexes the table directly.
    return month == 2 && IsLeapYear(year) ? 29 : days[month - 1];
}

bool IsValidDate(int year, int month, int day) {
    return year >= 1 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 &&
           day <= DaysInMonth(year, month);
}

bool IsValidTime(int hour, int minute, int second, int milliSecond) {
    return hour >= 0 && hour < 24 && minute >= 0 && minute < 60 && second >= 0 && second < 60 &&
           milliSecond >= 0 && milliSecond < 1000;
}

bool TryEncodeDate(int year, int month, int day, TDateTime& value) {
    if (!IsValidDate(year, month, day)) return false;
    // Subtracting DateDelta puts 1899-12-30 at 0; 1900-01-01 encodes as 2.
    value = static_cast<double>(DayNumber(year, month, day) - DateDelta);
    return true;
}

bool TryEncodeTime(int hour, int minute, int second, int milliSecond, TDateTime& value) {
    if (!IsValidTime(hour, minute, second, milliSecond)) return false;
    // 12:00:00.000 is 43,200,000 ms, giving 0.5. The largest sum, 86,399,999, still fits in int.
    value = static_cast<double>(((hour * 60 + minute) * 60 + second) * 1000 + milliSecond) / MSecsPerDay;
    return true;
}

bool TryEncodeDateTime(const TDateTimeParts& parts, TDateTime& value) {
    TDateTime date, time;
    if (!TryEncodeDate(parts.Year, parts.Month, parts.Day, date) ||
        !TryEncodeTime(parts.Hour, parts.Minute, parts.Second, parts.MilliSecond, time)) {
        return false;
    }
    // Before 1899-12-30 the time of day still counts forwards, so it moves the value towards 0.
    value = date < 0 ? date - time : date + time;
    return true;
}

TDateTime EncodeDate(int year, int month, int day) {
    TDateTime value;
    if (!TryEncodeDate(year, month, day, value))
        throw EConvertError("Ungültiges Argument zum Codieren des Datums");
    return value;
}

TDateTime EncodeTime(int hour, int minute, int second, int milliSecond) {
    TDateTime value;
    if (!TryEncodeTime(hour, minute, second, milliSecond, value)) {
        throw EConvertError("Ungültiges Argument zum Codieren der Uhrzeit");
    }
    return value;
}

TDateTime EncodeDateTime(const TDateTimeParts& parts) {
    TDateTime value;
    if (!TryEncodeDateTime(parts, value)) throw EConvertError("Ungültiges Argument zum Codieren des Datums");
    return value;
}

bool TryDecodeDateTime(TDateTime value, TDateTimeParts& parts) {
    // Written as a negation so that NaN, for which every comparison is false, is rejected too.
    if (!(value >= MinDateTime - 0.5 && value < MaxDateTime + 0.5)) return false;
    auto total = std::llround(value * MSecsPerDay);
    // Continuing the example, -1.5 rounds to -129,600,000 ms. days is -1 and msecs is 43,200,000,
    // which decodes back to 1899-12-29 12:00.
    int64_t days = total / MSecsPerDay;  // rounds towards zero, as the format counts
    int64_t msecs = std::llabs(total % MSecsPerDay);
    int64_t dayNumber = days + DateDelta;
    // Refuses results past 9999-12-31 or before 0001-01-01, keeping DateFromDayNumber's
    // precondition.
    if (dayNumber < 1 || dayNumber > DayNumber(9999, 12, 31)) return false;
    DateFromDayNumber(dayNumber, parts.Year, parts.Month, parts.Day);
    parts.MilliSecond = static_cast<int>(msecs % 1000);
    parts.Second = static_cast<int>(msecs / 1000 % 60);
    parts.Minute = static_cast<int>(msecs / 60000 % 60);
    parts.Hour = static_cast<int>(msecs / 3600000);
    return true;
}

TDateTimeParts DecodeDateTime(TDateTime value) {
    TDateTimeParts parts;
    if (!TryDecodeDateTime(value, parts)) throw EConvertError("Ungültiger Datums- oder Zeitwert");
    return parts;
}

std::string FormatDateTime(std::string_view format, TDateTime value, const TFormatSettings& settings) {
    // Throws EConvertError through DecodeDateTime when value is outside the supported range.
    TDateTimeParts p = DecodeDateTime(value);
    // The "ampm" marker anywhere in the format switches every h field to 12-hour form.
    bool twelveHours = format.find("ampm") != std::string_view::npos;
    std::string out;
    for (size_t i = 0; i < format.size();) {
        char c = format[i];
        char lower = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
        size_t run = 1;
        while (i + run < format.size() && (format[i + run] == c)) ++run;
        // Matched in any case, and it always writes upper-case "AM" or "PM".
        if (StartsWithNoCase(format, i, "ampm")) {
            out += p.Hour < 12 ? "AM" : "PM";
            i += 4;
            continue;
        }
        switch (lower) {
            case 'd':
                AppendNumber(out, p.Day, run >= 2 ? 2 : 1);
                break;
            case 'm':
                // 'm' always means the month; minutes are 'n'. Example: "dd/mm/yyyy" with '.' as
                // DateSeparator formats the fifth of March as "05.03.2024".
                AppendNumber(out, p.Month, run >= 2 ? 2 : 1);
                break;
            case 'y':
                // Three or more y letters give four digits; one or two give the last two digits of
                // the year.
                if (run >= 3) {
                    AppendNumber(out, p.Year, 4);
                } else {
                    AppendNumber(out, p.Year % 100, 2);
                }
                break;
            case 'h': {
                // In 12-hour form hour 0 prints as 12 and hour 13 as 1.
                int hour = twelveHours ? (p.Hour % 12 == 0 ? 12 : p.Hour % 12) : p.Hour;
                AppendNumber(out, hour, run >= 2 ? 2 : 1);
                break;
            }
            case 'n':
                AppendNumber(out, p.Minute, run >= 2 ? 2 : 1);
                break;
            case 's':
                AppendNumber(out, p.Second, run >= 2 ? 2 : 1);
                break;
            case '/':
                out.append(run, settings.DateSeparator);
                break;
            case ':':
                out.append(run, settings.TimeSeparator);
                break;
            default:
                // Any other character, including letters the format does not know, is copied as it
                // stands.
                out.append(run, c);
        }
        i += run;
    }
    return out;
}

std::string DateTimeToStr(TDateTime value, const TFormatSettings& settings) {
    std::string text = FormatDateTime(settings.ShortDateFormat, value, settings);
    TDateTimeParts p = DecodeDateTime(value);
    // The time part is added only when the value is not exactly midnight.
    if (p.Hour != 0 || p.Minute != 0 || p.Second != 0 || p.MilliSecond != 0) {
        text += ' ';
        text += FormatDateTime(settings.LongTimeFormat, value, settings);
    }
    return text;
}

bool TryStrToDateTime(std::string_view text, TDateTime& value, const TFormatSettings& settings) {
    // The order of day, month and year follows the first letter of each in the short format.
    char order[3];
    int found = 0;
    // Only the first d, first m and first y matter. "dd/mm/yyyy" gives d, m, y and "yyyy-mm-dd"
    // gives y, m, d. A format without all three makes every parse fail.
    for (char c : settings.ShortDateFormat) {
        char lower = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
        if ((lower == 'd' || lower == 'm' || lower == 'y') && found < 3 &&
            std::string_view(order, static_cast<size_t>(found)).find(lower) == std::string_view::npos) {
            order[found++] = lower;
        }
    }
    if (found != 3) return false;

    size_t at = 0;
    SkipBlanks(text, at);
    TDateTimeParts parts;
    for (int k = 0; k < 3; ++k) {
        if (k > 0) {
            // The separator must follow the number at once, with no blanks around it.
            if (at >= text.size() || text[at] != settings.DateSeparator) return false;
            ++at;
        }
        int number;
        size_t digits;
        if (!ReadNumber(text, at, number, digits)) return false;
        if (order[k] == 'd') parts.Day = number;
        if (order[k] == 'm') parts.Month = number;
        if (order[k] == 'y') {
            // Years of one or two digits are placed in the hundred years starting 50 years ago.
            // With a pivot of 1974, "80" becomes 1980, while "30" becomes 1930, which is below the
            // pivot and so turns into 2030. Three or more digits are taken as written, so "024" is
            // year 24.
            if (digits <= 2) {
                // Two-digit years fall into the hundred years around today.
                std::time_t now = std::time(nullptr);
                std::tm local{};
                ::localtime_r(&now, &local);
                int pivot = local.tm_year + 1900 - 50;
                number += pivot / 100 * 100;
                if (number < pivot) number += 100;
            }
            parts.Year = number;
        }
    }
    SkipBlanks(text, at);
    // The time is optional, but once present it needs at least hours and minutes. The seconds are
    // optional.
    if (at < text.size()) {
        int* fields[] = {&parts.Hour, &parts.Minute, &parts.Second};
        int count = 0;
        for (; count < 3; ++count) {
            if (count > 0) {
                if (at >= text.size() || text[at] != settings.TimeSeparator) break;
                ++at;
            }
            size_t digits;
            if (!ReadNumber(text, at, *fields[count], digits)) return false;
        }
        if (count < 2) return false;
        // A fraction is read only after seconds, after '.' or the decimal separator, with at most
        // three digits. "5" pads to 500 ms.
        if (count == 3 && at < text.size() && (text[at] == '.' || text[at] == settings.DecimalSeparator)) {
            ++at;
            size_t digits;
            if (!ReadNumber(text, at, parts.MilliSecond, digits) || digits > 3) return false;
            for (; digits < 3; ++digits) parts.MilliSecond *= 10;
        }
        SkipBlanks(text, at);
        // Hours 1 to 12 only. 12 am becomes 0, 12 pm stays 12 and 1 pm becomes 13. text[at] is
        // safe to read because a two-letter match was found there.
        if (StartsWithNoCase(text, at, "am") || StartsWithNoCase(text, at, "pm")) {
            if (parts.Hour < 1 || parts.Hour > 12) return false;
            bool pm = text[at] == 'p' || text[at] == 'P';
            parts.Hour = parts.Hour % 12 + (pm ? 12 : 0);
            at += 2;
            SkipBlanks(text, at);
        }
        // Trailing blanks are accepted, but any other trailing text fails the parse.
        if (at != text.size()) return false;
    }
    // The only range check. Day 31 in April, month 13 or a converted hour past 23 fail here.
    return TryEncodeDateTime(parts, value);
}

}  // namespace lumivo
