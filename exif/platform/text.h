// Text conversions. The API holds text as UTF-8; files hold UTF-16 and Windows-1252 (the "ANSI"
// code page) as well. Malformed input never fails: it becomes U+FFFD, or '?' where Windows-1252
// has no character.
#pragma once

#include <string>
#include <string_view>

namespace lumivo {

std::u16string Utf8ToUtf16(std::string_view text);
std::string Utf16ToUtf8(std::u16string_view text);
// Re-encodes bytes that should be UTF-8 so that the result is valid UTF-8.
std::string SanitizeUtf8(std::string_view bytes);
std::string AnsiToUtf8(std::string_view ansi);
std::string Utf8ToAnsi(std::string_view text);

}  // namespace lumivo
