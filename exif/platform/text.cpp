/*
 * Converts between UTF-8, UTF-16 and Windows-1252 without ever failing. NextCodePoint decodes one
 * UTF-8 code point, turning each bad byte into U+FFFD, and AppendUtf8 encodes one back. The public
 * functions are loops feeding one into the other, adding surrogate pairing for UTF-16 and the
 * Cp1252High table for bytes 80 to 9F.
 */
#include "exif/platform/text.h"

#include <array>
#include <cstdint>

namespace lumivo {

namespace {

constexpr char32_t Replacement = 0xFFFD;

// Decodes one code point at text[i] and advances i; a malformed sequence yields U+FFFD and
// consumes a single byte.
char32_t NextCodePoint(std::string_view text, size_t& i) {
    auto byte = [&](size_t k) { return static_cast<uint8_t>(text[k]); };
    uint8_t lead = byte(i);
    if (lead < 0x80) {
        ++i;
        return lead;
    }
    size_t length;
    char32_t cp;
    char32_t minimum;
    // Example: for bytes C3 A9 the lead matches 110xxxxx, giving length 2 and cp 3; A9 adds its
    // low bits 0x29, so cp = (3 << 6) | 0x29 = 0xE9 and i advances by 2.
    if ((lead & 0xE0) == 0xC0) {
        length = 2, cp = lead & 0x1Fu, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, cp = lead & 0x0Fu, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, cp = lead & 0x07u, minimum = 0x10000;
    } else {
        ++i;
        return Replacement;
    }
    // A sequence cut off by the end of the text.
    if (text.size() - i < length) {
        ++i;
        return Replacement;
    }
    for (size_t k = 1; k < length; ++k) {
        uint8_t next = byte(i + k);
        // Only one byte is consumed on failure, so the byte that broke the sequence is decoded
        // afresh as the next lead.
        if ((next & 0xC0) != 0x80) {
            ++i;
            return Replacement;
        }
        cp = (cp << 6) | (next & 0x3Fu);
    }
    // Rejects overlong forms, values past U+10FFFF and surrogates: C0 80 decodes to 0, below the
    // minimum 0x80, giving U+FFFD for C0 and another for the lone 80.
    if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++i;
        return Replacement;
    }
    i += length;
    return cp;
}

// Expects cp at most 0x10FFFF, which every caller here supplies.
void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Windows-1252 bytes 80 to 9F; the five bytes the code page leaves undefined map to the C1
// control of the same value, as Windows itself converts them.
constexpr std::array<char16_t, 32> Cp1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

char AnsiFor(char32_t cp) {
    // Code points below 80 and from A0 to FF keep their value; one at index k of Cp1252High
    // becomes byte 0x80 + k, and any other, such as U+4E2D, becomes '?'.
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<char>(cp);
    for (size_t k = 0; k < Cp1252High.size(); ++k) {
        if (Cp1252High[k] == cp) return static_cast<char>(0x80 + k);
    }
    return '?';
}

}  // namespace

std::u16string Utf8ToUtf16(std::string_view text) {
    std::u16string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        char32_t cp = NextCodePoint(text, i);
        // Example: U+1F600 less 0x10000 is 0xF600; its top ten bits 0x3D give D83D and its low ten
        // 0x200 give DE00.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (cp >> 10));
            out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
        } else {
            out += static_cast<char16_t>(cp);
        }
    }
    return out;
}

std::string Utf16ToUtf8(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t unit = text[i];
        // A high surrogate followed by a low one is joined into one code point, and both units are
        // consumed.
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            AppendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (text[++i] - 0xDC00u));
        } else if (unit >= 0xD800 && unit <= 0xDFFF) {
            AppendUtf8(out, Replacement);
        } else {
            AppendUtf8(out, unit);
        }
    }
    return out;
}

std::string SanitizeUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    // Valid text comes back byte for byte, and each bad byte becomes the three bytes of U+FFFD.
    for (size_t i = 0; i < bytes.size();) AppendUtf8(out, NextCodePoint(bytes, i));
    return out;
}

std::string AnsiToUtf8(std::string_view ansi) {
    std::string out;
    out.reserve(ansi.size());
    for (char c : ansi) {
        auto b = static_cast<uint8_t>(c);
        // Each byte maps to one code point, and Utf8ToAnsi maps each of these back to the same
        // byte.
        AppendUtf8(out, b >= 0x80 && b < 0xA0 ? Cp1252High[b - 0x80u] : char32_t{b});
    }
    return out;
}

std::string Utf8ToAnsi(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) out += AnsiFor(NextCodePoint(text, i));
    return out;
}

}  // namespace lumivo
