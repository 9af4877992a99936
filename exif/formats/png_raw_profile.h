// The "raw profiles" ImageMagick and exiv2 keep in PNG text chunks under keywords such as
// "Raw profile type exif": the profile's bytes as hex text, "\n<name>\n<length>\n" and then lines
// of hex digits.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace lumivo {

// The keywords' common start; what follows names the profile ("exif", "APP1", "iptc", "xmp").
inline constexpr std::string_view PNGRawProfilePrefix = "Raw profile type ";

// The profile's bytes. Raises EInvalidContainer for PNG, naming the keyword, when the header is
// not there, a character is no hex digit, or fewer bytes follow than the header declares.
std::vector<uint8_t> DecodePNGRawProfile(std::span<const uint8_t> text, const std::string& keyword);

// The profile's text as ImageMagick and exiv2 write it: "\n<name>\n", the length right-aligned in
// eight places and "\n", then the bytes as lower-case hex in lines of 72 digits, each line ended.
std::vector<uint8_t> EncodePNGRawProfile(std::string_view name, std::span<const uint8_t> bytes);

}  // namespace lumivo
