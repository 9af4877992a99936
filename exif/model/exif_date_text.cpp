/*
 * Converts between a TDateTime and its 19-character Exif text, and gives the milliseconds as three
 * digits. Parsing checks the length and the two date colons, reads six fixed-position fields
 * through Number, then leaves range checks to TryEncodeDateTime.
 */
#include "exif/model/exif_date_text.h"

#include <cstdio>

#include "exif/platform/number_text.h"

namespace lumivo {

namespace {

// Reads `length` characters from `at`. On failure, value is left as it was.
bool Number(std::string_view text, size_t at, size_t length, int& value) {
    int32_t parsed;
    if (!TryStrToInt(text.substr(at, length), parsed)) return false;
    value = parsed;
    return true;
}

}  // namespace

std::string DateTimeToExifText(TDateTime value) {
    if (value == 0) return std::string(19, ' ');
    TDateTimeParts p = DecodeDateTime(value);
    char text[32];
    // For example, 2001-02-03 04:05:06 gives "2001:02:03 04:05:06".
    std::snprintf(text, sizeof text, "%.4d:%.2d:%.2d %.2d:%.2d:%.2d", p.Year, p.Month, p.Day, p.Hour,
                  p.Minute, p.Second);
    return text;
}

bool TryExifTextToDateTime(std::string_view text, TDateTime& value) {
    if (text.size() != 19 || text[4] != ':' || text[7] != ':') return false;
    TDateTimeParts p;
    if (!Number(text, 0, 4, p.Year) || !Number(text, 5, 2, p.Month) || !Number(text, 8, 2, p.Day) ||
        !Number(text, 11, 2, p.Hour) || !Number(text, 14, 2, p.Minute) || !Number(text, 17, 2, p.Second)) {
        return false;
    }
    // Field ranges are checked only here, so its answer is the result.
    return TryEncodeDateTime(p, value);
}

std::string SubSecText(TDateTime value) {
    char text[8];
    std::snprintf(text, sizeof text, "%.3d", DecodeDateTime(value).MilliSecond);
    return text;
}

}  // namespace lumivo
