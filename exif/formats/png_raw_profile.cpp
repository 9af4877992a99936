/*
 * Converts between a profile's bytes and the hex text of a raw profile. EncodePNGRawProfile writes
 * the header and lower-case digits in the layout that DecodePNGRawProfile reads back. The decoder
 * skips the name line, reads the decimal length, then collects hex digits two at a time until that
 * many bytes are made, skipping blanks wherever they fall. Each piece of damage is raised through
 * RaisePNGDamage, with the keyword in its text.
 */
#include "exif/formats/png_raw_profile.h"

#include <cstdio>

#include "exif/formats/png_chunks.h"
#include "exif/platform/checked_math.h"

namespace lumivo {

namespace {

// Blanks may surround the header lines and fall between hex digits, even inside one byte's pair.
bool IsBlank(uint8_t c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

int HexValue(uint8_t c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Thirty-six bytes give the 72 digits of each full line.
constexpr size_t BytesPerLine = 36;

}  // namespace

std::vector<uint8_t> EncodePNGRawProfile(std::string_view name, std::span<const uint8_t> bytes) {
    char length[24];
    const int written = std::snprintf(length, sizeof length, "%8zu", bytes.size());
    std::vector<uint8_t> text;
    // Two digits a byte and a line end every 36 bytes, after the header.
    text.reserve(name.size() + static_cast<size_t>(written) + 3 + bytes.size() * 2 + bytes.size() / BytesPerLine + 1);
    text.push_back('\n');
    text.insert(text.end(), name.begin(), name.end());
    text.push_back('\n');
    text.insert(text.end(), length, length + written);
    text.push_back('\n');
    constexpr char Digits[] = "0123456789abcdef";
    for (size_t i = 0; i < bytes.size(); ++i) {
        text.push_back(static_cast<uint8_t>(Digits[bytes[i] >> 4]));
        text.push_back(static_cast<uint8_t>(Digits[bytes[i] & 0x0F]));
        // A line ends after every 36th byte and after the last one, so 40 bytes give lines of 72
        // and 8 digits. With no bytes at all, the text ends with the length's line.
        if (i % BytesPerLine == BytesPerLine - 1 || i + 1 == bytes.size()) text.push_back('\n');
    }
    return text;
}

std::vector<uint8_t> DecodePNGRawProfile(std::span<const uint8_t> text, const std::string& keyword) {
    auto damaged = [&](const std::string& what) { RaisePNGDamage("the raw profile \"" + keyword + "\" " + what); };
    size_t at = 0;
    while (at < text.size() && IsBlank(text[at])) ++at;
    // The profile's name, on a line of its own.
    while (at < text.size() && text[at] != '\n') ++at;
    while (at < text.size() && IsBlank(text[at])) ++at;
    // The length is built with checked math, so an overlong run of digits raises instead of
    // wrapping round.
    size_t length = 0;
    const size_t digitsFrom = at;
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
        if (!CheckedMultiply(length, size_t{10}, length) || !CheckedAdd(length, static_cast<size_t>(text[at] - '0'), length))
            damaged("declares a length too large to be true");
    }
    if (at == digitsFrom) damaged("has no length in its header");
    // Two hex digits a byte: a length the text cannot hold is refused before anything is made.
    if (length > (text.size() - at) / 2) damaged("declares " + std::to_string(length) + " bytes but holds fewer");
    std::vector<uint8_t> bytes;
    bytes.reserve(length);
    // high holds the first digit of a pair until its second arrives; blanks between them are
    // skipped, so "0 a" still gives 0x0a.
    int high = -1;
    // Digits after the declared length are ignored. For "\nexif\n4\n0a1b2c3d\n", the length is 4,
    // the 10 remaining characters pass the check, and the loop makes 0x0a, 0x1b, 0x2c and 0x3d.
    for (; at < text.size() && bytes.size() < length; ++at) {
        if (IsBlank(text[at])) continue;
        const int value = HexValue(text[at]);
        if (value < 0) damaged("holds a character that is no hex digit at text offset " + std::to_string(at));
        if (high < 0) {
            high = value;
        } else {
            bytes.push_back(static_cast<uint8_t>(high << 4 | value));
            high = -1;
        }
    }
    // This is reached when blanks take up part of the room the earlier check counted, leaving too
    // few digits.
    if (bytes.size() < length) damaged("declares " + std::to_string(length) + " bytes but holds fewer");
    return bytes;
}

}  // namespace lumivo
