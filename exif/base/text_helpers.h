// Small conversions of raw bytes to text.
#pragma once

#include <cstdint>
#include <string>

namespace lumivo {

// The bytes decoded as UTF-8; malformed sequences become U+FFFD, so the result is valid UTF-8.
std::string UTF8BytesToString(const void* bytes, int64_t count);
// Two upper-case hexadecimal digits per byte, no separators.
std::string BytesToHexText(const void* bytes, int64_t count);

}  // namespace lumivo
