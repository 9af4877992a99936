/*
 * Parses the text forms XMP uses for Exif values into rationals, integers, dates and GPS
 * coordinates. Each public reader first trims spaces, tabs, CR and LF, then hands the text to
 * strict helpers that reject any character out of place. Digits are accumulated through
 * CheckedMultiply and CheckedAdd, so too many digits give nullopt instead of a wrapped number.
 * Rationals and each part of a coordinate share ReadUnsignedRational. Dates fill TDateTimeParts
 * and are range-checked by TryEncodeDateTime before being returned.
 */
#include "exif/model/xmp_value_text.h"

#include <cmath>

#include "exif/platform/checked_math.h"
#include "exif/platform/number_text.h"

namespace lumivo {

namespace {

// Each decimal digit multiplies the denominator by 10. Nine digits give 10^9, which fits in
// uint32_t, while ten would give 10^10 and exceed its 4,294,967,295 maximum.
constexpr int MaxDecimals = 9;
constexpr uint32_t MaxDegrees = 180, MinutesPerDegree = 60;
// Converts a zone offset in minutes into the day fraction TDateTime counts in. For example, 120
// minutes is 120/1440 = 1/12 day.
constexpr int MinutesPerDay = 24 * 60;

std::string_view Trimmed(std::string_view text) {
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return text;
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Digits only, into an unsigned number that must not overflow.
bool ReadDigits(std::string_view digits, uint32_t& value) {
    value = 0;
    // An empty part fails, so "/5", "5/" and "" are rejected. A sign, blank or point anywhere
    // fails too. For example, "4294967296" overflows on its last addition and returns false.
    if (digits.empty()) return false;
    for (char c : digits) {
        if (!IsDigit(c) || !CheckedMultiply(value, 10u, value) || !CheckedAdd(value, static_cast<uint32_t>(c - '0'), value))
            return false;
    }
    return true;
}

// "n/d", "n" or "i.f", unsigned.
std::optional<TTiffLongWordFraction> ReadUnsignedRational(std::string_view text) {
    // The denominator starts at 1 so a plain whole number such as "7" comes out as 7/1.
    uint32_t numerator, denominator = 1;
    if (size_t slash = text.find('/'); slash != std::string_view::npos) {
        // Both sides of the slash must be bare digits, so "1.5/2" fails. A zero denominator is
        // refused here, which keeps the header's promise of a nonzero denominator.
        if (!ReadDigits(text.substr(0, slash), numerator) || !ReadDigits(text.substr(slash + 1), denominator) ||
            denominator == 0)
            return std::nullopt;
        return TTiffLongWordFraction::Create(numerator, denominator);
    }
    // Decimal form, traced for "2.8". whole is "2" and decimals is "8". The numerator goes 2 then
    // 28 and the denominator goes 1 then 10, giving 28/10. For ".5", whole becomes "0" and the
    // result is 5/10. "5." has empty decimals and fails.
    const size_t point = text.find('.');
    std::string_view whole = text.substr(0, point), decimals;
    if (point != std::string_view::npos) {
        decimals = text.substr(point + 1);
        if (decimals.empty() || decimals.size() > MaxDecimals) return std::nullopt;
        if (whole.empty()) whole = "0";
    }
    // Without a point, whole is the entire text, so "" or "abc" fails here.
    if (!ReadDigits(whole, numerator)) return std::nullopt;
    for (char c : decimals) {
        if (!IsDigit(c) || !CheckedMultiply(numerator, 10u, numerator) ||
            !CheckedAdd(numerator, static_cast<uint32_t>(c - '0'), numerator))
            return std::nullopt;
        // This product is left unchecked because the MaxDecimals limit above caps it at 10^9.
        denominator *= 10;
    }
    return TTiffLongWordFraction::Create(numerator, denominator);
}

// Exactly count digits at text[at].
bool ReadFixedDigits(std::string_view text, size_t at, size_t count, int& value) {
    uint32_t number;
    // The at > size test comes first so the unsigned subtraction cannot wrap. Exactly count digits
    // are required. For example, "2024-1" fails the month read, because only one character follows
    // the dash.
    if (at > text.size() || text.size() - at < count || !ReadDigits(text.substr(at, count), number)) return false;
    value = static_cast<int>(number);
    return true;
}

}  // namespace

std::optional<TTiffLongWordFraction> ReadXMPRational(std::string_view text) {
    return ReadUnsignedRational(Trimmed(text));
}

std::optional<TTiffLongIntFraction> ReadXMPSignedRational(std::string_view text) {
    text = Trimmed(text);
    // One leading '-' or '+' is allowed. A second sign, as in "--1", reaches the unsigned reader
    // and fails there.
    const bool negative = !text.empty() && text.front() == '-';
    if (negative || (!text.empty() && text.front() == '+')) text.remove_prefix(1);
    std::optional<TTiffLongWordFraction> magnitude = ReadUnsignedRational(text);
    // Both parts are limited to 0x7FFFFFFF so they fit int32_t and the negation cannot overflow.
    // "-0" simply gives 0 over the denominator.
    if (!magnitude || magnitude->Numerator > 0x7FFFFFFFu || magnitude->Denominator > 0x7FFFFFFFu)
        return std::nullopt;
    const auto numerator = static_cast<int32_t>(magnitude->Numerator);
    return TTiffLongIntFraction::Create(negative ? -numerator : numerator,
                                        static_cast<int32_t>(magnitude->Denominator));
}

std::optional<int32_t> ReadXMPInteger(std::string_view text, int32_t min, int32_t max) {
    int32_t value;
    // The bounds are inclusive, so min and max themselves are accepted.
    if (!TryStrToInt(Trimmed(text), value) || value < min || value > max) return std::nullopt;
    return value;
}

TDateTime TXMPDate::Local() const {
    // EncodeDateTime throws EConvertError on invalid parts. Parts from ReadXMPDate have already
    // passed TryEncodeDateTime.
    return EncodeDateTime(Parts);
}

std::optional<TDateTime> TXMPDate::UTC() const {
    const TDateTime local = Local();
    // A date written without a zone is treated as already in UTC, that is, with offset 0.
    const int offset = ZoneOffsetMinutes.value_or(0);
    // Before 1899-12-30 the day count runs backwards while the time runs forwards, so shifting
    // by a fraction of a day is only plain arithmetic on later days.
    if (local < 1) return std::nullopt;
    // The offset counts minutes east, so it is subtracted. For example, 10:00+02:00 loses 1/12 day
    // and becomes 08:00 UTC.
    const TDateTime utc = local - static_cast<TDateTime>(offset) / MinutesPerDay;
    // Results before day 1 or after MaxDateTime are refused, so the returned value always lies in
    // the positive range where this subtraction is exact.
    if (utc < 1 || utc > MaxDateTime) return std::nullopt;
    return utc;
}

std::optional<TXMPDate> ReadXMPDate(std::string_view text) {
    text = Trimmed(text);
    TXMPDate date;
    TDateTimeParts& p = date.Parts;
    // Month and day default to 1, so "2024" means the first of January and "2024-05" the first of
    // May.
    p.Month = p.Day = 1;
    // The year must be exactly four digits, and anything shorter fails.
    if (!ReadFixedDigits(text, 0, 4, p.Year)) return std::nullopt;
    size_t at = 4;
    // Each later part is read only if text remains. Whatever remains must then start that part
    // exactly, or the whole date is refused.
    if (at < text.size()) {
        if (text[at] != '-' || !ReadFixedDigits(text, at + 1, 2, p.Month)) return std::nullopt;
        at += 3;
    }
    if (at < text.size()) {
        if (text[at] != '-' || !ReadFixedDigits(text, at + 1, 2, p.Day)) return std::nullopt;
        at += 3;
    }
    if (at < text.size()) {
        // Hours and minutes come together as "Thh:mm". The size check makes text[at + 3] safe to
        // read before the colon is compared.
        if (text[at] != 'T' || !ReadFixedDigits(text, at + 1, 2, p.Hour) || text.size() < at + 6 ||
            text[at + 3] != ':' || !ReadFixedDigits(text, at + 4, 2, p.Minute))
            return std::nullopt;
        at += 6;
        if (at < text.size() && text[at] == ':') {
            if (!ReadFixedDigits(text, at + 1, 2, p.Second)) return std::nullopt;
            at += 3;
            if (at < text.size() && text[at] == '.') {
                // The fraction needs at least one digit but may have any number. Digits beyond the
                // third are skipped by setting at past them.
                size_t digits = at + 1;
                while (digits < text.size() && IsDigit(text[digits])) ++digits;
                if (digits == at + 1) return std::nullopt;
                // Milliseconds are what TDateTime keeps; further digits are dropped.
                std::string_view fraction = text.substr(at + 1, std::min<size_t>(digits - at - 1, 3));
                int milliseconds = 0;
                // Pads or cuts to three places. ".5" becomes 500 ms and ".12345" becomes 123 ms.
                for (size_t i = 0; i < 3; ++i)
                    milliseconds = milliseconds * 10 + (i < fraction.size() ? fraction[i] - '0' : 0);
                p.MilliSecond = milliseconds;
                at = digits;
            }
        }
        if (at < text.size()) {
            // 'Z' must be the last character, so "Zx" falls to the final else and fails.
            if (text[at] == 'Z' && at + 1 == text.size()) {
                date.ZoneOffsetMinutes = 0;
            } else if ((text[at] == '+' || text[at] == '-') && text.size() == at + 6 && text[at + 3] == ':') {
                int hours, minutes;
                if (!ReadFixedDigits(text, at + 1, 2, hours) || !ReadFixedDigits(text, at + 4, 2, minutes) ||
                    hours > 23 || minutes > 59)
                    return std::nullopt;
                date.ZoneOffsetMinutes = (text[at] == '-' ? -1 : 1) * (hours * 60 + minutes);
            } else {
                return std::nullopt;
            }
        }
    }
    TDateTime check;
    // This is the only range check on the parts: month 13, 30 February or hour 24 fail here. The
    // encoded value itself is discarded.
    if (!TryEncodeDateTime(p, check)) return std::nullopt;
    return date;
}

std::optional<TXMPCoordinate> ReadXMPCoordinate(std::string_view text) {
    text = Trimmed(text);
    // At least one character besides the direction letter must remain.
    if (text.size() < 2) return std::nullopt;
    TXMPCoordinate coordinate;
    char letter = text.back();
    // Only an ASCII lower-case letter is raised, which is how "48,51n" is accepted.
    if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
    if (letter != 'N' && letter != 'S' && letter != 'E' && letter != 'W') return std::nullopt;
    coordinate.Direction = letter;
    text.remove_suffix(1);
    const size_t first = text.find(',');
    // There must be one or two commas, because degrees and minutes are required. A third comma is
    // refused below.
    if (first == std::string_view::npos) return std::nullopt;
    const size_t second = text.find(',', first + 1);
    if (second != std::string_view::npos && text.find(',', second + 1) != std::string_view::npos)
        return std::nullopt;
    auto degrees = ReadUnsignedRational(text.substr(0, first));
    auto minutes = ReadUnsignedRational(
        text.substr(first + 1, second == std::string_view::npos ? std::string_view::npos : second - first - 1));
    // Each part's Quotient is compared with the limits. This applies to whatever rational or
    // decimal form the part was written in.
    if (!degrees || !minutes || degrees->Quotient() > MaxDegrees || minutes->Quotient() >= MinutesPerDegree)
        return std::nullopt;
    coordinate.Degrees = *degrees;
    coordinate.Minutes = *minutes;
    // Seconds are set only in the three-part form. Otherwise the field keeps its default value.
    if (second != std::string_view::npos) {
        auto seconds = ReadUnsignedRational(text.substr(second + 1));
        if (!seconds || seconds->Quotient() >= MinutesPerDegree) return std::nullopt;
        coordinate.Seconds = *seconds;
    }
    return coordinate;
}

}  // namespace lumivo
