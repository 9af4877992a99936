/*
 * Test helpers that write raw tags into an Exif section and read a tag's stored type, count and
 * bytes back as one comparable value. They also read XMP property text and build or print
 * date-times. Every Put variant funnels through Put into AddOrUpdate, with Ascii, Shorts and
 * Rationals producing the payload bytes.
 */
#include "support/exif_fixtures.h"

#include <cstdio>

#include "exif/platform/date_time.h"
#include "support/tiff_builder.h"

namespace lumivo::test {

void PrintTo(const TTagState& s, std::ostream* os) {
    *os << "{type " << s.type << ", count " << s.count << ", bytes";
    // Bytes are printed as numbers, since a uint8_t would otherwise stream as a character.
    for (uint8_t b : s.data) *os << ' ' << static_cast<int>(b);
    *os << '}';
}

std::optional<TTagState> StateOf(TCustomExifData& data, TExifSectionKind kind, TTiffTagID id) {
    TExifTag* tag = data.GetSection(kind).Find(id);
    // An absent tag gives nullopt, so a test can assert that a tag was removed.
    if (tag == nullptr) return std::nullopt;
    return TTagState{tag->DataType(), tag->ElementCount(),
                     Bytes(tag->DataBytes(), tag->DataBytes() + tag->DataSize())};
}

void Put(TExifData& data, TExifSectionKind kind, TTiffTagID id, TTiffDataType type, int32_t count,
         const Bytes& bytes) {
    // An empty payload passes a null pointer instead of the data pointer of an empty vector.
    data.GetSection(kind).AddOrUpdate(id, type, count, bytes.empty() ? nullptr : bytes.data());
}

void PutAscii(TExifData& data, TExifSectionKind kind, TTiffTagID id, const std::string& text) {
    Bytes bytes = Ascii(text);
    // The element count is the byte size of what Ascii produces, so it is one element per byte.
    Put(data, kind, id, tdAscii, static_cast<int32_t>(bytes.size()), bytes);
}

void PutShort(TExifData& data, TExifSectionKind kind, TTiffTagID id, uint16_t value) {
    Put(data, kind, id, tdShort, 1, Shorts({value}));
}

void PutRationals(TExifData& data, TExifSectionKind kind, TTiffTagID id,
                  std::initializer_list<std::pair<uint32_t, uint32_t>> values) {
    // The count is the number of pairs; for example, {{1, 2}, {3, 4}} gives count 2.
    Put(data, kind, id, tdRational, static_cast<int32_t>(values.size()), Rationals(values));
}

TXMPProperty* XmpProperty(TCustomExifData& data, TXMPNamespace ns, const std::string& name) {
    TXMPSchema* schema = data.XMPPacket().FindSchema(ns);
    // A missing schema and a missing property both give null.
    return schema == nullptr ? nullptr : schema->FindProperty(name);
}

std::optional<std::string> Xmp(TCustomExifData& data, TXMPNamespace ns, const std::string& name) {
    TXMPProperty* prop = XmpProperty(data, ns, name);
    if (prop == nullptr) return std::nullopt;
    switch (prop->Kind()) {
        case xpSimple:
            return prop->ReadValue(std::string());
        case xpAltArray: {
            // A missing x-default item shows as a marker string rather than nullopt, so the test
            // still sees that the property exists.
            TXMPProperty* item = prop->FindSubProperty("x-default");
            return item == nullptr ? std::string("<no x-default>") : item->ReadValue(std::string());
        }
        case xpStructure:
            return std::string("<structure>");
        // Any other kind joins its item values with '|'; for example, items "a" and "b" give
        // "a|b", and an empty array gives an empty string.
        default: {
            std::string joined;
            for (int i = 0; i < prop->SubPropertyCount(); ++i) {
                if (i > 0) joined += '|';
                joined += prop->GetSubProperty(i)->ReadValue(std::string());
            }
            return joined;
        }
    }
}

TDateTime At(int y, int mo, int d, int h, int mi, int s, int ms) {
    TDateTimeParts parts;
    parts.Year = y;
    parts.Month = mo;
    parts.Day = d;
    parts.Hour = h;
    parts.Minute = mi;
    parts.Second = s;
    parts.MilliSecond = ms;
    return EncodeDateTime(parts);
}

std::string Show(TDateTimeTagValue value) {
    if (value.MissingOrInvalid()) return "missing";
    TDateTimeParts p = DecodeDateTime(value.Value());
    char text[40];
    // The precision pads the year to four digits, the other fields to two and the milliseconds to
    // three; for example, 2013-05-01 14:03:27.005.
    std::snprintf(text, sizeof text, "%.4d-%.2d-%.2d %.2d:%.2d:%.2d.%.3d", p.Year, p.Month, p.Day, p.Hour,
                  p.Minute, p.Second, p.MilliSecond);
    return text;
}

}  // namespace lumivo::test
