// TIFF rationals as plain values. A denominator of 0 means missing or invalid; 0/0 is the
// canonical missing value, which every getter answers for an absent tag.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

#include "exif/platform/currency.h"

namespace lumivo {

template <class T>
struct TTiffFraction {
    T Numerator = 0;
    T Denominator = 0;

    static constexpr TTiffFraction Create(T numerator, T denominator) { return {numerator, denominator}; }
    // The decimal as a fraction in lowest terms: 0.5 gives 1/2, 0 gives 0/1. The signed record
    // raises ERangeError when a part leaves the 32-bit range; the unsigned one keeps the low bits.
    static TTiffFraction Create(TCurrency quotient);
    // A numerator alone (denominator 1) or numerator "/" denominator; 0/0 when the text is not one.
    static TTiffFraction CreateFromString(std::string_view text);

    // Both fields as one number, the numerator in the low half.
    int64_t PackedValue() const {
        return static_cast<int64_t>(static_cast<uint64_t>(static_cast<uint32_t>(Denominator)) << 32 |
                                    static_cast<uint32_t>(Numerator));
    }
    void SetPackedValue(int64_t value) {
        Numerator = static_cast<T>(static_cast<uint32_t>(value));
        Denominator = static_cast<T>(static_cast<uint32_t>(static_cast<uint64_t>(value) >> 32));
    }

    bool MissingOrInvalid() const { return Denominator == 0; }
    // Empty when missing; the numerator alone when the denominator is 1.
    std::string AsString() const;
    long double Quotient() const {
        return MissingOrInvalid()
                   ? 0.0L
                   : static_cast<long double>(Numerator) / static_cast<long double>(Denominator);
    }

    bool operator==(const TTiffFraction&) const = default;
};

using TTiffLongWordFraction = TTiffFraction<uint32_t>;
using TTiffLongIntFraction = TTiffFraction<int32_t>;

extern template struct TTiffFraction<uint32_t>;
extern template struct TTiffFraction<int32_t>;

}  // namespace lumivo
