/*
 * Integer parsing strips an optional sign and a "$" or "0x" prefix, then reads the remaining
 * digits into the unsigned type with from_chars, so any stray character fails. A negative result
 * is formed by negating the magnitude in unsigned arithmetic. Float parsing maps the settings'
 * decimal separator to '.', rejects every other character except digits, signs and exponent
 * letters, and hands the text to from_chars. FloatToStr goes the other way through snprintf with
 * "%.15LG", then shortens the exponent and puts in the decimal separator.
 */
#include "exif/platform/number_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

#include "exif/platform/exceptions.h"

namespace lumivo {

namespace {

// Parses into an unsigned magnitude; hexadecimal text may use the whole unsigned range of the
// target and is then taken as its two's complement bit pattern, as the platform does.
template <class T>
bool TryParse(std::string_view text, T& value) {
    using U = std::make_unsigned_t<T>;
    bool negative = false;
    if (!text.empty() && (text[0] == '-' || text[0] == '+')) {
        negative = text[0] == '-';
        text.remove_prefix(1);
    }
    int base = 10;
    if (!text.empty() && text[0] == '$') {
        base = 16;
        text.remove_prefix(1);
    } else if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    if (text.empty()) return false;
    U magnitude{};
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), magnitude, base);
    // A value beyond the unsigned range makes from_chars fail with out of range; an unparsed tail
    // leaves end short.
    if (error != std::errc() || end != text.data() + text.size()) return false;
    if (base == 10) {
        // Only decimal text is limited: for int32_t, 2147483647 positive or 2147483648 negative.
        // Hexadecimal may use every bit, so "$FFFFFFFF" gives -1.
        U limit = static_cast<U>(std::numeric_limits<T>::max()) + (negative ? 1u : 0u);
        if (magnitude > limit) return false;
    }
    // Negation wraps in unsigned arithmetic: "-2147483648" has the magnitude 0x80000000, which
    // stays 0x80000000 and becomes INT32_MIN.
    value = static_cast<T>(negative ? static_cast<U>(U{0} - magnitude) : magnitude);
    return true;
}

}  // namespace

bool TryStrToInt(std::string_view text, int32_t& value) {
    return TryParse(text, value);
}

bool TryStrToInt64(std::string_view text, int64_t& value) {
    return TryParse(text, value);
}

int32_t StrToInt(std::string_view text) {
    int32_t value;
    if (!TryStrToInt(text, value)) throw EConvertError(InvalidIntegerMessage(std::string(text)));
    return value;
}

int64_t StrToInt64(std::string_view text) {
    int64_t value;
    if (!TryStrToInt64(text, value)) throw EConvertError(InvalidIntegerMessage(std::string(text)));
    return value;
}

bool TryStrToFloat(std::string_view text, double& value, const TFormatSettings& settings) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    if (text.empty()) return false;
    std::string normal;
    normal.reserve(text.size());
    for (char c : text) {
        if (c == settings.DecimalSeparator) {
            normal += '.';
        } else if (c == '.' || (c != '+' && c != '-' && c != 'e' && c != 'E' && (c < '0' || c > '9'))) {
            return false;
        } else {
            normal += c;
        }
    }
    const char* first = normal.data();
    // from_chars does not accept a leading '+', so one is skipped here.
    if (*first == '+') ++first;
    double parsed;
    auto [end, error] = std::from_chars(first, normal.data() + normal.size(), parsed);
    if (error != std::errc() || end != normal.data() + normal.size() || !std::isfinite(parsed)) return false;
    value = parsed;
    return true;
}

double StrToFloat(std::string_view text, const TFormatSettings& settings) {
    double value;
    if (!TryStrToFloat(text, value, settings)) throw EConvertError(InvalidFloatMessage(std::string(text)));
    return value;
}

std::string FloatToStr(long double value, const TFormatSettings& settings) {
    char buffer[64];
    // With 15 significant digits, %G switches to an exponent below 1E-4 or from 1E15 upward, and
    // drops trailing zeros.
    std::snprintf(buffer, sizeof buffer, "%.15LG", value);
    std::string text = buffer;
    size_t e = text.find('E');
    if (e != std::string::npos) {
        std::string exponent = text.substr(e + 1);
        bool negative = !exponent.empty() && exponent[0] == '-';
        // The exponent keeps its minus and loses its '+' and leading zeros: "1E+20" becomes "1E20"
        // and "1E-05" becomes "1E-5". An exponent of zeros alone becomes "0".
        size_t digits = exponent.find_first_not_of("+-0");
        text = text.substr(0, e + 1) + (negative ? "-" : "") +
               (digits == std::string::npos ? "0" : exponent.substr(digits));
    }
    // The decimal point is swapped only after the exponent work, which looks for 'E' and never for
    // the point.
    std::replace(text.begin(), text.end(), '.', settings.DecimalSeparator);
    return text;
}

}  // namespace lumivo
