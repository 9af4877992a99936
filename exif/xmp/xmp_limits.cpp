#include "exif/xmp/xmp_limits.h"

#include <algorithm>
#include <array>

#include "exif/xmp/xmp_namespaces.h"

namespace lumivo {

namespace {

bool StartsWith(std::string_view text, std::string_view start) {
    return text.substr(0, start.size()) == start;
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

std::string_view SkipBlanks(std::string_view text) {
    size_t at = 0;
    while (at < text.size() && IsBlank(text[at])) ++at;
    return text.substr(at);
}

// The "=" outside quotes from just after a "<" to the tag's ">" or the end of the span.
size_t AttributesInTag(std::string_view span) {
    size_t count = 0;
    for (size_t at = 0; at < span.size(); ++at) {
        char c = span[at];
        if (c == '"' || c == '\'') {
            // Values are most of a tag: jump to the closing quote.
            size_t close = span.find(c, at + 1);
            if (close == std::string_view::npos) break;
            at = close;
        } else if (c == '=') {
            ++count;
        } else if (c == '>') {
            break;
        }
    }
    return count;
}

// The value of the encoding pseudo-attribute of an XML declaration; false when there is one that
// cannot be read.
bool DeclaredEncoding(std::string_view declaration, std::string_view& encoding) {
    constexpr std::string_view Name = "encoding";
    size_t at = declaration.find(Name);
    encoding = {};
    if (at == std::string_view::npos) return true;
    std::string_view rest = SkipBlanks(declaration.substr(at + Name.size()));
    if (rest.empty() || rest[0] != '=') return false;
    rest = SkipBlanks(rest.substr(1));
    if (rest.empty() || (rest[0] != '"' && rest[0] != '\'')) return false;
    size_t end = rest.find(rest[0], 1);
    if (end == std::string_view::npos) return false;
    encoding = rest.substr(1, end - 1);
    return true;
}

}  // namespace

TXMPAttributeLoad MeasureXMPAttributes(std::string_view text) {
    TXMPAttributeLoad load;
    size_t at = text.find('<');
    while (at != std::string_view::npos) {
        size_t next = text.find('<', at + 1);
        std::string_view span =
            text.substr(at + 1, (next == std::string_view::npos ? text.size() : next) - at - 1);
        // End tags, comments, CDATA and processing instructions hold no attributes.
        if (!span.empty() && span[0] != '/' && span[0] != '!' && span[0] != '?') {
            uint64_t count = AttributesInTag(span);
            load.MostOnOneElement = std::max(load.MostOnOneElement, static_cast<size_t>(count));
            load.Work += count * count;
        }
        at = next;
    }
    return load;
}

bool XMPTextIsASCIIBased(std::string_view text) {
    // libxml2 switches to EBCDIC or UTF-16 on these first bytes.
    if (StartsWith(text, "\x4C\x6F\xA7\x94") || StartsWith(text, "\xFE\xFF") || StartsWith(text, "\xFF\xFE"))
        return false;
    if (StartsWith(text, "\xEF\xBB\xBF")) text.remove_prefix(3);
    if (!StartsWith(text, "<?xml") || text.size() < 6 || !IsBlank(text[5])) return true;
    std::string_view encoding;
    if (!DeclaredEncoding(text.substr(0, text.find("?>")), encoding)) return false;
    if (encoding.empty()) return true;
    constexpr std::array<std::string_view, 4> ASCIIBased = {"UTF-8", "UTF8", "US-ASCII", "ASCII"};
    // The single-byte families that keep ASCII in their lower half.
    constexpr std::array<std::string_view, 7> ASCIIBasedFamilies = {
        "ISO-8859-", "ISO_8859-", "ISO8859-", "LATIN", "WINDOWS-125", "CP125", "KOI8-"};
    return std::any_of(ASCIIBased.begin(), ASCIIBased.end(),
                       [&](std::string_view name) { return CompareTextNoCase(name, encoding) == 0; }) ||
           std::any_of(ASCIIBasedFamilies.begin(), ASCIIBasedFamilies.end(), [&](std::string_view family) {
               return encoding.size() > family.size() &&
                      CompareTextNoCase(family, encoding.substr(0, family.size())) == 0;
           });
}

bool XMPTextWithinLimits(std::string_view text) {
    if (text.size() > static_cast<uint64_t>(MaxXMPPacketSize) || !XMPTextIsASCIIBased(text)) return false;
    TXMPAttributeLoad load = MeasureXMPAttributes(text);
    return load.MostOnOneElement <= MaxXMPAttributesPerElement && load.Work <= MaxXMPAttributeWork;
}

}  // namespace lumivo
