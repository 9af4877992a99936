// Values that may be missing or invalid: a tag that is absent or unreadable gives a missing value
// instead of an error. A missing value has empty text, equals only another missing value and is
// never less or greater than anything.
#pragma once

#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

#include "exif/platform/date_time.h"

namespace lumivo {

class TDateTimeTagValue {
public:
    // Below this (0001-01-01 00:00) a value is missing.
    static constexpr double MinimumPresent = MinDateTime;
    static constexpr double MissingValue = -700000.0;

    TDateTimeTagValue() = default;
    TDateTimeTagValue(TDateTime value) : FValue(value) {}

    static TDateTimeTagValue CreateMissingOrInvalid() { return TDateTimeTagValue(); }
    static TDateTimeTagValue CreateFromString(std::string_view text,
                                              const TFormatSettings& settings = FormatSettings());

    bool MissingOrInvalid() const { return FValue < MinimumPresent; }
    TDateTime Value() const { return FValue; }
    explicit operator TDateTime() const { return FValue; }
    // Short date then long time, the time left out at midnight; empty when missing.
    std::string ToString(const TFormatSettings& settings = FormatSettings()) const;

    friend bool operator==(const TDateTimeTagValue& a, const TDateTimeTagValue& b) {
        return a.MissingOrInvalid() ? b.MissingOrInvalid() : !b.MissingOrInvalid() && a.FValue == b.FValue;
    }
    friend bool operator<(const TDateTimeTagValue& a, const TDateTimeTagValue& b) {
        return a.BothPresent(b) && a.FValue < b.FValue;
    }
    friend bool operator>(const TDateTimeTagValue& a, const TDateTimeTagValue& b) { return b < a; }
    friend bool operator<=(const TDateTimeTagValue& a, const TDateTimeTagValue& b) {
        return (a.MissingOrInvalid() && b.MissingOrInvalid()) || (a.BothPresent(b) && a.FValue <= b.FValue);
    }
    friend bool operator>=(const TDateTimeTagValue& a, const TDateTimeTagValue& b) { return b <= a; }

private:
    bool BothPresent(const TDateTimeTagValue& b) const {
        return !MissingOrInvalid() && !b.MissingOrInvalid();
    }
    double FValue = MissingValue;
};

// The three integer records; a missing one holds 0.
template <class T>
class TIntegerTagValue {
public:
    TIntegerTagValue() = default;
    TIntegerTagValue(T value) : FValue(value), FMissingOrInvalid(false) {}

    static TIntegerTagValue CreateMissingOrInvalid() { return TIntegerTagValue(); }
    // TLongIntTagValue takes a signed 32-bit integer, TLongWordTagValue 0 to 4294967295 and
    // TWordTagValue 0 to 65535; anything else is missing.
    static TIntegerTagValue CreateFromString(std::string_view text);

    bool MissingOrInvalid() const { return FMissingOrInvalid; }
    T Value() const { return FValue; }
    explicit operator T() const { return FValue; }
    // The widenings that keep every value: to int64_t, to uint64_t from unsigned records, and a
    // word to int32_t. One template, since separate constrained operators of one signature are
    // mangled alike by some compilers.
    template <class U>
    requires((std::same_as<U, int64_t> && !std::same_as<T, int64_t>) ||
             (std::same_as<U, uint64_t> && std::is_unsigned_v<T>) ||
             (std::same_as<U, int32_t> && std::same_as<T, uint16_t>))
    explicit operator U() const { return static_cast<U>(FValue); }
    // A word widens into either 32-bit record; missing stays missing.
    template <class U>
    requires(std::same_as<T, uint16_t> && (std::same_as<U, int32_t> || std::same_as<U, uint32_t>))
    operator TIntegerTagValue<U>() const {
        return FMissingOrInvalid ? TIntegerTagValue<U>() : TIntegerTagValue<U>(static_cast<U>(FValue));
    }
    // Negation in 32-bit two's complement: -2147483648 stays as it is.
    TIntegerTagValue operator-() const requires(std::same_as<T, int32_t>) {
        if (FMissingOrInvalid) return *this;
        return TIntegerTagValue(static_cast<int32_t>(0u - static_cast<uint32_t>(FValue)));
    }

    // Decimal, with a minus sign for negatives; empty when missing.
    std::string ToString() const { return FMissingOrInvalid ? std::string() : std::to_string(FValue); }

    friend bool operator==(const TIntegerTagValue& a, const TIntegerTagValue& b) {
        return a.FMissingOrInvalid == b.FMissingOrInvalid && a.FValue == b.FValue;
    }
    friend bool operator<(const TIntegerTagValue& a, const TIntegerTagValue& b) {
        return a.BothPresent(b) && a.FValue < b.FValue;
    }
    friend bool operator>(const TIntegerTagValue& a, const TIntegerTagValue& b) { return b < a; }
    friend bool operator<=(const TIntegerTagValue& a, const TIntegerTagValue& b) {
        return (a.FMissingOrInvalid && b.FMissingOrInvalid) || (a.BothPresent(b) && a.FValue <= b.FValue);
    }
    friend bool operator>=(const TIntegerTagValue& a, const TIntegerTagValue& b) { return b <= a; }

private:
    bool BothPresent(const TIntegerTagValue& b) const { return !FMissingOrInvalid && !b.FMissingOrInvalid; }
    T FValue = 0;
    bool FMissingOrInvalid = true;
};

using TLongIntTagValue = TIntegerTagValue<int32_t>;
using TLongWordTagValue = TIntegerTagValue<uint32_t>;
using TWordTagValue = TIntegerTagValue<uint16_t>;

extern template class TIntegerTagValue<int32_t>;
extern template class TIntegerTagValue<uint32_t>;
extern template class TIntegerTagValue<uint16_t>;

}  // namespace lumivo
