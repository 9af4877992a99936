/*
 * Parses tag values from text, turning a failed parse or an out-of-range number into a missing
 * value, and formats dates. The three integer records are instantiated here, so the header's
 * templates are not compiled in each user.
 */
#include "exif/base/tag_values.h"

#include <limits>

#include "exif/platform/number_text.h"

namespace lumivo {

TDateTimeTagValue TDateTimeTagValue::CreateFromString(std::string_view text,
                                                      const TFormatSettings& settings) {
    TDateTime value;
    return TryStrToDateTime(text, value, settings) ? TDateTimeTagValue(value) : TDateTimeTagValue();
}

std::string TDateTimeTagValue::ToString(const TFormatSettings& settings) const {
    return MissingOrInvalid() ? std::string() : DateTimeToStr(FValue, settings);
}

template <class T>
TIntegerTagValue<T> TIntegerTagValue<T>::CreateFromString(std::string_view text) {
    // A uint32_t is parsed as int64_t because its upper half does not fit int32_t. Example:
    // "4294967295" is accepted, while "-1" and "4294967296" give missing.
    if constexpr (std::same_as<T, uint32_t>) {
        int64_t value;
        if (TryStrToInt64(text, value) && value >= 0 && value <= std::numeric_limits<uint32_t>::max()) {
            return TIntegerTagValue(static_cast<uint32_t>(value));
        }
    } else {
        int32_t value;
        // Example for uint16_t: "70000" parses but exceeds 65535 and gives missing, and so does
        // "-1".
        if (TryStrToInt(text, value) && value >= std::numeric_limits<T>::min() &&
            value <= std::numeric_limits<T>::max()) {
            return TIntegerTagValue(static_cast<T>(value));
        }
    }
    return TIntegerTagValue();
}

template class TIntegerTagValue<int32_t>;
template class TIntegerTagValue<uint32_t>;
template class TIntegerTagValue<uint16_t>;

}  // namespace lumivo
