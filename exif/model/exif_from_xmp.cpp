// The typed properties' XMP mirror, read the other way. Each row names a typed property's setter and
// how its XMP text reads; the XMP property a row reads is learned from the setter itself, by
// letting it mirror a sample value into an empty packet, so the two directions cannot drift apart.
// Only the properties without a mirror of their own name the place other writers keep them.
#include "exif/model/exif_from_xmp.h"

#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <utility>

#include "exif/model/exif_data.h"
#include "exif/model/xmp_value_text.h"
#include "exif/tiff/tag_ids.h"
#include "exif/xmp/xmp_merge.h"
#include "exif/xmp/xmp_packet.h"

namespace lumivo {

namespace {

// Sets the property from the text; false when the text is not a value of its kind.
using TReadBack = bool (*)(TCustomExifData& data, std::string_view text);
// The property's value as XMP text; empty when it has none.
using TWriteOut = std::string (*)(const TCustomExifData& data);
// The mirrored text in the form other readers take.
using TStandardForm = std::string (*)(std::string_view text);

struct TReversedMirror {
    TReadBack Read;
    // A text Read takes, for finding the property the setter mirrors into.
    const char* Sample;
    // For a property the setter does not mirror: the property other writers keep it in.
    TXMPNamespace Schema = xsUnknown;
    const char* Name = nullptr;
    TWriteOut Write = nullptr;
    TStandardForm Standard = nullptr;
};

// A coordinate as XMP writes one: "DDD,MM,SSk" in whole numbers, else "DDD,MM.mmk". The typed
// property mirrors the tag's fractions as they are ("48,51,3015/100N"), which exiv2 and exiftool
// do not read.
std::string StandardCoordinate(std::string_view text) {
    std::optional<TXMPCoordinate> read = ReadXMPCoordinate(text);
    if (!read) return std::string(text);
    auto whole = [](TTiffLongWordFraction part) { return part.Denominator != 0 && part.Numerator % part.Denominator == 0; };
    const std::string direction(1, read->Direction);
    if (whole(read->Degrees) && whole(read->Minutes) && (read->Seconds.MissingOrInvalid() || whole(read->Seconds))) {
        std::string standard = std::to_string(read->Degrees.Numerator / read->Degrees.Denominator) + "," +
                               std::to_string(read->Minutes.Numerator / read->Minutes.Denominator);
        if (!read->Seconds.MissingOrInvalid())
            standard += "," + std::to_string(read->Seconds.Numerator / read->Seconds.Denominator);
        return standard + direction;
    }
    long double minutes = read->Degrees.Quotient() * 60 + read->Minutes.Quotient() +
                          (read->Seconds.MissingOrInvalid() ? 0 : read->Seconds.Quotient() / 60);
    const auto degrees = static_cast<uint32_t>(minutes / 60);
    minutes -= static_cast<long double>(degrees) * 60;
    // Eight decimals of a minute: about a millimetre, finer than any receiver.
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%u,%.8Lf", degrees, minutes);
    std::string standard = buffer;
    while (standard.back() == '0') standard.pop_back();
    if (standard.back() == '.') standard.pop_back();
    return standard + direction;
}

// A rational as XMP writes one, "n/d"; the typed properties mirror a whole one as "72".
std::string StandardRational(std::string_view text) {
    if (text.empty() || text.find('/') != std::string_view::npos ||
        text.find_first_not_of("-0123456789") != std::string_view::npos)
        return std::string(text);
    return std::string(text) + "/1";
}

template <std::string (TCustomExifData::*Get)() const>
std::string TextOf(const TCustomExifData& data) {
    return (data.*Get)();
}

template <TTiffLongWordFraction (TCustomExifData::*Get)() const>
std::string RationalOf(const TCustomExifData& data) {
    const TTiffLongWordFraction value = (data.*Get)();
    return value.MissingOrInvalid() ? std::string() : value.AsString();
}

template <void (TCustomExifData::*Set)(const std::string&)>
bool Text(TCustomExifData& data, std::string_view text) {
    if (text.empty()) return false;
    (data.*Set)(std::string(text));
    return true;
}

template <void (TCustomExifData::*Set)(TTiffLongWordFraction)>
bool Rational(TCustomExifData& data, std::string_view text) {
    std::optional<TTiffLongWordFraction> value = ReadXMPRational(text);
    if (value) (data.*Set)(*value);
    return value.has_value();
}

template <void (TCustomExifData::*Set)(TTiffLongIntFraction)>
bool SignedRational(TCustomExifData& data, std::string_view text) {
    std::optional<TTiffLongIntFraction> value = ReadXMPSignedRational(text);
    if (value) (data.*Set)(*value);
    return value.has_value();
}

// A 16-bit code; 0xFFFF is a code of its own ("other") for some tags.
template <void (TCustomExifData::*Set)(uint16_t)>
bool Code(TCustomExifData& data, std::string_view text) {
    std::optional<int32_t> value = ReadXMPInteger(text, 0, 0xFFFF);
    if (value) (data.*Set)(static_cast<uint16_t>(*value));
    return value.has_value();
}

bool Orientation(TCustomExifData& data, std::string_view text) {
    std::optional<int32_t> value = ReadXMPInteger(text, toTopLeft, toLeftBottom);
    if (value) data.SetOrientation(static_cast<TTiffOrientation>(*value));
    return value.has_value();
}

template <void (TCustomExifResolution::*Set)(TTiffLongWordFraction)>
bool ImageResolution(TCustomExifData& data, std::string_view text) {
    std::optional<TTiffLongWordFraction> value = ReadXMPRational(text);
    if (value) (data.Resolution().*Set)(*value);
    return value.has_value();
}

// 1 none, 2 inch, 3 centimetre.
bool ResolutionUnit(TCustomExifData& data, std::string_view text) {
    std::optional<int32_t> value = ReadXMPInteger(text, 1, 3);
    if (value) data.Resolution().SetResolutionUnit(static_cast<uint16_t>(*value));
    return value.has_value();
}

bool FocalLengthIn35mmFilm(TCustomExifData& data, std::string_view text) {
    std::optional<int32_t> value = ReadXMPInteger(text, 0, 0xFFFF);
    if (value) data.SetFocalLengthIn35mmFilm(TWordTagValue(static_cast<uint16_t>(*value)));
    return value.has_value();
}

bool ISOSpeedRatings(TCustomExifData& data, std::string_view text) {
    if (text.empty()) return false;
    data.ISOSpeedRatings().SetAsString(text);
    return true;
}

// Exif keeps the local clock time; a zone the text names has no place there.
template <void (TCustomExifData::*Set)(TDateTimeTagValue)>
bool LocalDateTime(TCustomExifData& data, std::string_view text) {
    std::optional<TXMPDate> date = ReadXMPDate(text);
    if (date) (data.*Set)(TDateTimeTagValue(date->Local()));
    return date.has_value();
}

// The GPS time stamp is in UTC; text without a zone is taken as UTC already.
bool GPSDateTimeUTC(TCustomExifData& data, std::string_view text) {
    std::optional<TXMPDate> date = ReadXMPDate(text);
    std::optional<TDateTime> utc = date ? date->UTC() : std::nullopt;
    if (utc) data.SetGPSDateTimeUTC(TDateTimeTagValue(*utc));
    return utc.has_value();
}

bool GPSAltitudeRef(TCustomExifData& data, std::string_view text) {
    std::optional<int32_t> value = ReadXMPInteger(text, 0, 1);
    if (value) data.SetGPSAltitudeRef(static_cast<uint8_t>(*value));
    return value.has_value();
}

// A position whose direction is one of the two letters the coordinate takes.
template <auto Coordinate, char First, char Second>
bool GPSPosition(TCustomExifData& data, std::string_view text) {
    std::optional<TXMPCoordinate> read = ReadXMPCoordinate(text);
    if (!read || (read->Direction != First && read->Direction != Second)) return false;
    auto& coordinate = (data.*Coordinate)();
    using TRef = decltype(coordinate.Direction());
    coordinate.Assign(read->Degrees, read->Minutes, read->Seconds, TRef(read->Direction == First ? 1 : 2));
    return true;
}

// A GPS reference letter: the letters are the enumeration's members from 1 on.
template <class TRef, void (TCustomExifData::*Set)(TRef), char... Letters>
bool GPSReference(TCustomExifData& data, std::string_view text) {
    if (text.size() != 1) return false;
    char letter = text.front();
    if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
    uint8_t member = 1;
    for (char known : {Letters...}) {
        if (letter == known) {
            (data.*Set)(static_cast<TRef>(member));
            return true;
        }
        ++member;
    }
    return false;
}

using D = TCustomExifData;
constexpr const char* AnyText = "x";
constexpr const char* AnyNumber = "1";
constexpr const char* AnyDate = "2001-02-03T04:05:06";

const TReversedMirror Mirrors[] = {
    // Camera, orientation and resolution.
    {Text<&D::SetCameraMake>, AnyText},
    {Text<&D::SetCameraModel>, AnyText},
    {Orientation, AnyNumber},
    {ImageResolution<&TCustomExifResolution::SetX>, AnyNumber, xsUnknown, nullptr, nullptr, StandardRational},
    {ImageResolution<&TCustomExifResolution::SetY>, AnyNumber, xsUnknown, nullptr, nullptr, StandardRational},
    {ResolutionUnit, "2"},
    // Dates.
    {LocalDateTime<&D::SetDateTime>, AnyDate},
    {LocalDateTime<&D::SetDateTimeOriginal>, AnyDate},
    {LocalDateTime<&D::SetDateTimeDigitized>, AnyDate},
    // Exposure.
    {Rational<&D::SetExposureTime>, AnyNumber, xsUnknown, nullptr, nullptr, StandardRational},
    {Rational<&D::SetFNumber>, AnyNumber, xsUnknown, nullptr, nullptr, StandardRational},
    {Code<&D::SetExposureProgram>, AnyNumber},
    {ISOSpeedRatings, "100"},
    {SignedRational<&D::SetShutterSpeedValue>, AnyNumber, xsUnknown, nullptr, nullptr, StandardRational},
    {Rational<&D::SetApertureValue>, AnyNumber, xsUnknown, nullptr, nullptr, StandardRational},
    {SignedRational<&D::SetBrightnessValue>, AnyNumber, xsUnknown, nullptr, nullptr, StandardRational},
    {SignedRational<&D::SetExposureBiasValue>, AnyNumber, xsUnknown, nullptr, nullptr, StandardRational},
    {Rational<&D::SetMaxApertureValue>, AnyNumber, xsUnknown, nullptr, nullptr, StandardRational},
    {Rational<&D::SetSubjectDistance>, AnyNumber, xsUnknown, nullptr, nullptr, StandardRational},
    {Code<&D::SetMeteringMode>, AnyNumber},
    {Code<&D::SetLightSource>, AnyNumber},
    {Code<&D::SetExposureMode>, AnyNumber},
    {Code<&D::SetColorSpace>, AnyNumber},
    {Rational<&D::SetExposureIndex>, AnyNumber, xsExif, "ExposureIndex", RationalOf<&D::ExposureIndex>, StandardRational},
    // Lens.
    {Rational<&D::SetFocalLength>, AnyNumber, xsExif, "FocalLength", RationalOf<&D::FocalLength>, StandardRational},
    {FocalLengthIn35mmFilm, AnyNumber},
    {Text<&D::SetLensModel>, AnyText, xsExifAux, "Lens", TextOf<&D::LensModel>},
    {Text<&D::SetLensSerialNumber>, AnyText, xsExifAux, "LensSerialNumber", TextOf<&D::LensSerialNumber>},
    {Text<&D::SetBodySerialNumber>, AnyText, xsExifAux, "SerialNumber", TextOf<&D::BodySerialNumber>},
    // GPS.
    {GPSPosition<&D::GPSLatitude, 'N', 'S'>, "1,2N", xsUnknown, nullptr, nullptr, StandardCoordinate},
    {GPSPosition<&D::GPSLongitude, 'W', 'E'>, "1,2E", xsUnknown, nullptr, nullptr, StandardCoordinate},
    {GPSAltitudeRef, "0"},
    {Rational<&D::SetGPSAltitude>, AnyNumber, xsUnknown, nullptr, nullptr, StandardRational},
    {GPSDateTimeUTC, AnyDate},
    {Text<&D::SetGPSSatellites>, AnyText},
    {GPSReference<TGPSStatus, &D::SetGPSStatus, 'A', 'V'>, "A"},
    {GPSReference<TGPSMeasureMode, &D::SetGPSMeasureMode, '2', '3'>, "2"},
    {Rational<&D::SetGPSDOP>, AnyNumber, xsUnknown, nullptr, nullptr, StandardRational},
    {GPSReference<TGPSSpeedRef, &D::SetGPSSpeedRef, 'K', 'M', 'N'>, "K"},
    {Rational<&D::SetGPSSpeed>, AnyNumber, xsUnknown, nullptr, nullptr, StandardRational},
    {GPSReference<TGPSDirectionRef, &D::SetGPSTrackRef, 'T', 'M'>, "T"},
    {Rational<&D::SetGPSTrack>, AnyNumber, xsUnknown, nullptr, nullptr, StandardRational},
    {GPSReference<TGPSDirectionRef, &D::SetGPSImgDirectionRef, 'T', 'M'>, "T"},
    {Rational<&D::SetGPSImgDirection>, AnyNumber, xsUnknown, nullptr, nullptr, StandardRational},
    {Text<&D::SetGPSMapDatum>, AnyText},
    {GPSPosition<&D::GPSDestLatitude, 'N', 'S'>, "1,2N", xsUnknown, nullptr, nullptr, StandardCoordinate},
    {GPSPosition<&D::GPSDestLongitude, 'W', 'E'>, "1,2E", xsUnknown, nullptr, nullptr, StandardCoordinate},
    {GPSReference<TGPSDirectionRef, &D::SetGPSDestBearingRef, 'T', 'M'>, "T"},
    {Rational<&D::SetGPSDestBearing>, AnyNumber, xsUnknown, nullptr, nullptr, StandardRational},
    {GPSReference<TGPSDistanceRef, &D::SetGPSDestDistanceRef, 'K', 'M', 'N'>, "K"},
    {Rational<&D::SetGPSDestDistance>, AnyNumber, xsUnknown, nullptr, nullptr, StandardRational},
};

using TReadBackTable = std::map<TXMPPropertyName, const TReversedMirror*>;

// What each setter mirrors its sample into, in the schemas read; the first row to claim a
// property keeps it.
TReadBackTable BuildReadBackTable() {
    TReadBackTable table;
    for (const TReversedMirror& row : Mirrors) {
        if (row.Name != nullptr) {
            table.emplace(TXMPPropertyName{row.Schema, row.Name}, &row);
            continue;
        }
        TExifData probe;
        probe.SetXMPWritePolicy(xwAlwaysUpdate);
        row.Read(probe, row.Sample);
        TXMPPacket& mirrored = probe.XMPPacket();
        for (int s = 0; s < mirrored.SchemaCount(); ++s) {
            TXMPSchema* schema = mirrored.GetSchema(s);
            const TXMPNamespace kind = schema->NamespaceInfo().Kind();
            if (!IsExifMirrorSchema(kind)) continue;
            for (int i = 0; i < schema->PropertyCount(); ++i)
                table.emplace(TXMPPropertyName{kind, schema->GetProperty(i)->Name()}, &row);
        }
    }
    return table;
}

const TReadBackTable& ReadBackTable() {
    static const TReadBackTable table = BuildReadBackTable();
    return table;
}

// A simple property's value, or an array's items joined by commas (the ISO speeds).
std::optional<std::string> ValueText(TXMPProperty& property) {
    switch (property.Kind()) {
        case xpSimple:
            return property.ReadValue(std::string());
        case xpSeqArray:
        case xpBagArray: {
            std::string joined;
            for (int i = 0; i < property.SubPropertyCount(); ++i) {
                TXMPProperty* item = property.GetSubProperty(i);
                if (item->Kind() != xpSimple) return std::nullopt;
                if (i > 0) joined += ',';
                joined += item->ReadValue(std::string());
            }
            return joined;
        }
        default:
            return std::nullopt;
    }
}

using TFoundValues = std::vector<std::pair<const TReversedMirror*, std::string>>;

TFoundValues FindValues(TXMPPacket& packet) {
    const TReadBackTable& table = ReadBackTable();
    TFoundValues found;
    for (int s = 0; s < packet.SchemaCount(); ++s) {
        TXMPSchema* schema = packet.GetSchema(s);
        const TXMPNamespace kind = schema->NamespaceInfo().Kind();
        if (!IsExifMirrorSchema(kind)) continue;
        for (int i = 0; i < schema->PropertyCount(); ++i) {
            TXMPProperty& property = *schema->GetProperty(i);
            auto row = table.find(TXMPPropertyName{kind, property.Name()});
            if (row == table.end()) continue;
            if (std::optional<std::string> text = ValueText(property)) found.emplace_back(row->second, std::move(*text));
        }
    }
    return found;
}

// While the values are set, the packet they came from is out of the setters' reach, so that it
// travels as it was stored; afterwards the packet, its extension parts and the write policy are
// back as they were.
class TPacketSetAside {
public:
    explicit TPacketSetAside(TXMPPacket& packet)
        : FPacket(packet),
          FWaiting(packet.DataToLazyLoad()),
          FExtensionParts(packet.ExtensionParts()),
          FPolicy(packet.UpdatePolicy()) {
        if (FWaiting) FPacket.SetDataToLazyLoad(nullptr);
        // A packet already parsed keeps its properties; the setters only bring them in line.
        FPacket.SetUpdatePolicy(xwUpdateIfExists);
    }
    ~TPacketSetAside() {
        FPacket.SetUpdatePolicy(FPolicy);
        if (FWaiting) {
            FPacket.SetDataToLazyLoad(FWaiting);
            FPacket.SetExtensionParts(std::move(FExtensionParts));
        }
    }
    TPacketSetAside(const TPacketSetAside&) = delete;
    TPacketSetAside& operator=(const TPacketSetAside&) = delete;

private:
    TXMPPacket& FPacket;
    std::shared_ptr<IMetadataBlock> FWaiting;
    std::vector<std::shared_ptr<IMetadataBlock>> FExtensionParts;
    TXMPWritePolicy FPolicy;
};

}  // namespace

bool IsExifMirrorSchema(TXMPNamespace schema) {
    return schema == xsExif || schema == xsTIFF || schema == xsExifAux;
}

void MirrorExifIntoXMP(TExifData& data, TXMPPacket& into) {
    // The setters mirror as they store, so storing every value again in a copy with an empty
    // packet gives the mirror without touching the container or its packet.
    TExifData copy;
    copy.SetEnforceASCII(false);
    copy.Assign(&data);
    copy.SetXMPWritePolicy(xwAlwaysUpdate);
    // The 35 mm focal length's getter works one out from the pixel size when the tag is missing,
    // which for a scaled copy is no focal length at all: only a tag the camera wrote is mirrored.
    const bool focalLength35mm = copy.GetSection(esDetails).Find(ttFocalLengthIn35mmFilm) != nullptr;
    copy.Rewrite();
    if (!focalLength35mm) copy.SetFocalLengthIn35mmFilm(TWordTagValue());
    // Rewrite leaves the ISO speeds as they are; stored again, they mirror too.
    if (copy.ISOSpeedRatings().Count() > 0) copy.ISOSpeedRatings().SetAsString(copy.ISOSpeedRatings().AsString());
    TXMPPacket& mirrored = copy.XMPPacket();
    for (const TReversedMirror& row : Mirrors) {
        if (row.Write == nullptr) continue;
        const std::string text = row.Write(copy);
        if (!text.empty()) mirrored.UpdateProperty(row.Schema, row.Name, text);
    }
    const TReadBackTable& table = ReadBackTable();
    for (int s = 0; s < mirrored.SchemaCount(); ++s) {
        TXMPSchema& schema = *mirrored.GetSchema(s);
        const TXMPNamespace kind = schema.NamespaceInfo().Kind();
        if (!IsExifMirrorSchema(kind)) continue;
        for (int i = 0; i < schema.PropertyCount(); ++i) {
            TXMPProperty& property = *schema.GetProperty(i);
            auto row = table.find(TXMPPropertyName{kind, property.Name()});
            if (row != table.end() && row->second->Standard != nullptr && property.Kind() == xpSimple)
                property.WriteValue(row->second->Standard(property.ReadValue(std::string())));
            ReplaceProperty(into, schema, property);
        }
    }
}

int LoadExifFromXMP(TCustomExifData& data) {
    TXMPPacket& packet = data.XMPPacket();
    TFoundValues found;
    try {
        if (std::shared_ptr<IMetadataBlock> waiting = packet.DataToLazyLoad()) {
            // Parsed in a packet of its own: the data's packet stays unparsed.
            TXMPPacket reading;
            reading.SetDataToLazyLoad(std::move(waiting));
            found = FindValues(reading);
        } else {
            found = FindValues(packet);
        }
    } catch (const Exception&) {
        return 0;
    }
    int taken = 0;
    TUpdateBracket bracket(&data);
    TPacketSetAside aside(packet);
    for (const auto& [row, text] : found) {
        try {
            if (row->Read(data, text)) ++taken;
        } catch (const Exception&) {
            // Text the property refuses (not ASCII, out of range) is skipped like unreadable text.
        }
    }
    return taken;
}

std::vector<TXMPPropertyName> ExifPropertiesFromXMP() {
    std::vector<TXMPPropertyName> names;
    for (const auto& entry : ReadBackTable()) names.push_back(entry.first);
    return names;
}

}  // namespace lumivo
