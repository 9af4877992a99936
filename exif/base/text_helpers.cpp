/*
 * Turns a raw byte range into text, either passed through SanitizeUtf8 or as hexadecimal pairs; a
 * count of zero or less gives an empty string.
 */
#include "exif/base/text_helpers.h"

#include <string_view>

#include "exif/platform/text.h"

namespace lumivo {

std::string UTF8BytesToString(const void* bytes, int64_t count) {
    if (count <= 0) return {};
    return SanitizeUtf8(std::string_view(static_cast<const char*>(bytes), static_cast<size_t>(count)));
}

std::string BytesToHexText(const void* bytes, int64_t count) {
    static constexpr char Digits[] = "0123456789ABCDEF";
    std::string text;
    if (count <= 0) return text;
    // Each byte yields exactly two characters.
    text.reserve(static_cast<size_t>(count) * 2);
    const auto* p = static_cast<const uint8_t*>(bytes);
    for (int64_t i = 0; i < count; ++i) {
        // High nibble first, so byte 0x3A becomes "3A".
        text += Digits[p[i] >> 4];
        text += Digits[p[i] & 0x0F];
    }
    return text;
}

}  // namespace lumivo
