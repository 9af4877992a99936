/*
 * Builds TIFF fractions from decimals and from text, and prints them, for both the unsigned and
 * the signed 32-bit record. A decimal becomes its raw value over 10000, reduced by the two
 * numbers' greatest common divisor. Text is parsed one part at a time, and each part is checked
 * against the record's range.
 */
#include "exif/tiff/tiff_fractions.h"

#include <limits>

#include "exif/platform/exceptions.h"
#include "exif/platform/number_text.h"

namespace lumivo {

namespace {

template <class T>
bool TryParsePart(std::string_view text, T& value) {
    if constexpr (std::is_signed_v<T>) {
        return TryStrToInt(text, value);
    } else {
        // Parsing into 64 bits lets negative text, and values above 4294967295, be refused instead
        // of wrapping into the unsigned field.
        int64_t wide;
        if (!TryStrToInt64(text, wide) || wide < 0 || wide > std::numeric_limits<uint32_t>::max())
            return false;
        value = static_cast<T>(wide);
        return true;
    }
}

}  // namespace

template <class T>
TTiffFraction<T> TTiffFraction<T>::Create(TCurrency quotient) {
    // Euclid's algorithm on raw and 10000: a raw value of 5000 ends with g = 5000 and gives 1/2,
    // while a raw value of 0 ends with g = 10000 and gives 0/1.
    int64_t n = quotient.Raw, d = 10000;
    int64_t a = n, b = d;
    while (b != 0) {
        int64_t r = a % b;
        a = b;
        b = r;
    }
    // With a negative raw value the loop can end on a negative divisor: -5000 ends with a = -5000.
    // Taking the absolute value keeps the denominator positive, so the result is -1/2.
    int64_t g = a < 0 ? -a : a;
    n /= g;
    d /= g;
    if constexpr (std::is_signed_v<T>) {
        if (n < std::numeric_limits<int32_t>::min() || n > std::numeric_limits<int32_t>::max())
            throw ERangeError();
    }
    return {static_cast<T>(n), static_cast<T>(d)};
}

template <class T>
TTiffFraction<T> TTiffFraction<T>::CreateFromString(std::string_view text) {
    TTiffFraction result;
    size_t slash = text.find('/');
    if (slash == std::string_view::npos) {
        if (TryParsePart(text, result.Numerator)) {
            result.Denominator = 1;
            return result;
        }
    } else if (TryParsePart(text.substr(0, slash), result.Numerator) &&
               TryParsePart(text.substr(slash + 1), result.Denominator)) {
        return result;
    }
    // A part that fails to parse drops whatever was already parsed, and the missing value 0/0 is
    // returned.
    return {};
}

template <class T>
std::string TTiffFraction<T>::AsString() const {
    if (MissingOrInvalid()) return {};
    if (Denominator == 1) return std::to_string(Numerator);
    return std::to_string(Numerator) + "/" + std::to_string(Denominator);
}

template struct TTiffFraction<uint32_t>;
template struct TTiffFraction<int32_t>;

}  // namespace lumivo
