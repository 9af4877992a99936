// Numbers from text, as the platform reads them: an optional sign, then decimal digits, or
// hexadecimal digits after "$" or "0x". Nothing else, not even blanks, is accepted.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "exif/platform/format_settings.h"

namespace lumivo {

bool TryStrToInt(std::string_view text, int32_t& value);
bool TryStrToInt64(std::string_view text, int64_t& value);
// As above, raising EConvertError on failure.
int32_t StrToInt(std::string_view text);
int64_t StrToInt64(std::string_view text);

// A floating-point number with the settings' decimal separator and an optional exponent; blanks
// around it are ignored.
bool TryStrToFloat(std::string_view text, double& value, const TFormatSettings& settings = FormatSettings());
double StrToFloat(std::string_view text, const TFormatSettings& settings = FormatSettings());

// General format with 15 significant digits and the settings' decimal separator: trailing zeros
// dropped, an exponent (without "+" or leading zeros) only for very large or small magnitudes.
std::string FloatToStr(long double value, const TFormatSettings& settings = FormatSettings());

}  // namespace lumivo
