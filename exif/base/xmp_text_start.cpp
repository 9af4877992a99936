/*
 * Tells whether bytes begin as an XMP packet, and in which Unicode encoding. FormOf picks the
 * encoding from a byte-order mark or, when there is none, from where the zero bytes lie.
 * XMPPacketEncoding then reads whole code units through UnitAt, skips XML white space and compares
 * the units that follow with each packet start. XMPBlockEncoding first drops the JPEG segment
 * signature, so one test serves every kind of block.
 */
#include "exif/base/xmp_text_start.h"

#include <algorithm>
#include <array>

#include "exif/base/signatures.h"

namespace lumivo {

namespace {

// An encoding, and how many mark bytes to skip before the text starts.
struct TTextForm {
    TXMPTextEncoding Encoding;
    size_t MarkSize;  // the byte-order mark's bytes, 0 without one
};

bool StartsWith(std::span<const uint8_t> text, std::string_view bytes) {
    return text.size() >= bytes.size() && std::equal(bytes.begin(), bytes.end(), text.begin(),
                                                     [](char a, uint8_t b) { return static_cast<uint8_t>(a) == b; });
}

TTextForm FormOf(std::span<const uint8_t> text) {
    using namespace std::string_view_literals;
    // The four-byte marks first: the UTF-32LE mark begins as the UTF-16LE one does.
    if (StartsWith(text, "\xEF\xBB\xBF"sv)) return {TXMPTextEncoding::UTF8, 3};
    if (StartsWith(text, "\0\0\xFE\xFF"sv)) return {TXMPTextEncoding::UTF32BE, 4};
    if (StartsWith(text, "\xFF\xFE\0\0"sv)) return {TXMPTextEncoding::UTF32LE, 4};
    if (StartsWith(text, "\xFE\xFF"sv)) return {TXMPTextEncoding::UTF16BE, 2};
    if (StartsWith(text, "\xFF\xFE"sv)) return {TXMPTextEncoding::UTF16LE, 2};
    // With no mark, the first character '<' decides: 00 00 00 3C is UTF-32BE and 3C 00 00 00 is
    // UTF-32LE. UTF-32LE is tested before UTF-16LE because it also starts with 3C 00.
    if (text.size() >= 4 && text[0] == 0 && text[1] == 0 && text[2] == 0 && text[3] != 0)
        return {TXMPTextEncoding::UTF32BE, 0};
    if (text.size() >= 4 && text[0] != 0 && text[1] == 0 && text[2] == 0 && text[3] == 0)
        return {TXMPTextEncoding::UTF32LE, 0};
    // 00 3C means UTF-16BE and 3C 00 means UTF-16LE.
    if (text.size() >= 2 && text[0] == 0 && text[1] != 0) return {TXMPTextEncoding::UTF16BE, 0};
    if (text.size() >= 2 && text[0] != 0 && text[1] == 0) return {TXMPTextEncoding::UTF16LE, 0};
    // Anything else is read as UTF-8, including text too short for the tests above.
    return {TXMPTextEncoding::UTF8, 0};
}

// Bytes per code unit; UTF-8 is read one byte at a time.
size_t UnitSize(TXMPTextEncoding encoding) {
    switch (encoding) {
        case TXMPTextEncoding::UTF16BE:
        case TXMPTextEncoding::UTF16LE:
            return 2;
        case TXMPTextEncoding::UTF32BE:
        case TXMPTextEncoding::UTF32LE:
            return 4;
        default:
            return 1;
    }
}

// The code unit at the start of the bytes, which hold at least one.
uint32_t UnitAt(const uint8_t* p, TXMPTextEncoding encoding) {
    switch (encoding) {
        case TXMPTextEncoding::UTF16BE:
            return uint32_t{p[0]} << 8 | p[1];
        case TXMPTextEncoding::UTF16LE:
            return uint32_t{p[1]} << 8 | p[0];
        case TXMPTextEncoding::UTF32BE:
            return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
        case TXMPTextEncoding::UTF32LE:
            return uint32_t{p[3]} << 24 | uint32_t{p[2]} << 16 | uint32_t{p[1]} << 8 | p[0];
        default:
            return p[0];
    }
}

// The four characters XML counts as white space.
bool IsXMLBlank(uint32_t unit) {
    return unit == ' ' || unit == '\t' || unit == '\r' || unit == '\n';
}

constexpr std::array<std::string_view, 4> PacketStarts = {"<?xpacket ", "<x:xmpmeta", "<x:xapmeta",
                                                          "<rdf:RDF"};

}  // namespace

std::optional<TXMPTextEncoding> XMPPacketEncoding(std::span<const uint8_t> text) {
    const TTextForm form = FormOf(text);
    const size_t unit = UnitSize(form.Encoding);
    // Whole code units only; a trailing part of one is never looked at.
    const size_t units = (text.size() - form.MarkSize) / unit;
    const uint8_t* p = text.data() + form.MarkSize;
    size_t at = 0;
    while (at < units && IsXMLBlank(UnitAt(p + at * unit, form.Encoding))) ++at;
    for (std::string_view start : PacketStarts) {
        // Too few units are left for this start, and the comparison below would read past them.
        if (units - at < start.size()) continue;
        size_t i = 0;
        // Each unit is compared with the ASCII byte of the start, so a wide unit matches only when
        // its value is that character. For example, in UTF-16BE the unit 00 3C equals '<'.
        while (i < start.size() && UnitAt(p + (at + i) * unit, form.Encoding) == static_cast<uint8_t>(start[i]))
            ++i;
        if (i == start.size()) return form.Encoding;
    }
    // Nothing is answered when no start matches, even if a byte-order mark named an encoding.
    return std::nullopt;
}

std::optional<TXMPTextEncoding> XMPBlockEncoding(IMetadataBlock& block) {
    TCustomMemoryStream& data = block.Data();
    std::span<const uint8_t> bytes(data.Memory(), static_cast<size_t>(data.Size()));
    // Data without the signature is tested as it stands.
    if (StartsWith(bytes, XMPSignature)) bytes = bytes.subspan(XMPSignature.size());
    return XMPPacketEncoding(bytes);
}

std::string_view XMPTextEncodingName(TXMPTextEncoding encoding) {
    switch (encoding) {
        case TXMPTextEncoding::UTF16BE:
            return "UTF-16BE";
        case TXMPTextEncoding::UTF16LE:
            return "UTF-16LE";
        case TXMPTextEncoding::UTF32BE:
            return "UTF-32BE";
        case TXMPTextEncoding::UTF32LE:
            return "UTF-32LE";
        default:
            return "UTF-8";
    }
}

}  // namespace lumivo
