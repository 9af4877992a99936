// Writing values into the packet, and removing them, under its write policy.
#include <cstdio>
#include <ctime>

#include "exif/xmp/xmp_packet.h"

namespace lumivo {

namespace {

// Without trailing characters of code 32 or less.
std::string TrimmedRight(const std::string& text) {
    // Characters of code 32 or less count as blanks here, control characters included: "abc
    // \t\r\n" gives "abc", and a text of blanks only gives an empty string.
    size_t end = text.size();
    while (end > 0 && static_cast<unsigned char>(text[end - 1]) <= 32) --end;
    return text.substr(0, end);
}

// Only the ASCII letters A to Z change, so the bytes of a UTF-8 name pass through as they are:
// "ImageWidth" gives "imagewidth".
std::string LowerAscii(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

// The local zone's offset from UTC, in minutes, for a local date and time.
long LocalOffsetMinutes(const TDateTimeParts& p) {
    std::tm local{};
    local.tm_year = p.Year - 1900;
    local.tm_mon = p.Month - 1;
    local.tm_mday = p.Day;
    local.tm_hour = p.Hour;
    local.tm_min = p.Minute;
    local.tm_sec = p.Second;
    // A negative tm_isdst lets mktime decide whether daylight saving applies on that date, so the
    // offset is the one in force then, not the one in force now.
    local.tm_isdst = -1;
    std::time_t when = std::mktime(&local);
    std::tm resolved{};
    // When mktime cannot place the time, or localtime_r fails, the offset is 0, which prints as
    // "+00:00".
    if (when == static_cast<std::time_t>(-1) || ::localtime_r(&when, &resolved) == nullptr) return 0;
    // tm_gmtoff holds seconds east of UTC, so 19800 seconds gives 330 minutes.
    return resolved.tm_gmtoff / 60;
}

}  // namespace

std::string FormatXMPDateTime(TDateTime value, bool applyLocalBias) {
    TDateTimeParts p = DecodeDateTime(value);
    char text[48];
    // The precisions pad with zeros, so hour 9, minute 5, second 7 and 42 ms print as
    // "09:05:07.042", and the year always has at least four digits.
    std::snprintf(text, sizeof text, "%.4d-%.2d-%.2dT%.2d:%.2d:%.2d.%.3d", p.Year, p.Month, p.Day, p.Hour,
                  p.Minute, p.Second, p.MilliSecond);
    std::string result = text;
    if (applyLocalBias) {
        long offset = LocalOffsetMinutes(p);
        // The sign is printed on its own, so the hours and minutes are divided from a non-negative
        // number: an offset of -330 gives 330, then "-05:30".
        long magnitude = offset < 0 ? -offset : offset;
        std::snprintf(text, sizeof text, "%c%.2ld:%.2ld", offset < 0 ? '-' : '+', magnitude / 60,
                      magnitude % 60);
        result += text;
    }
    return result;
}

void TXMPProperty::UpdateSubProperty(const std::string& subPropName, TXMPPropertyKind subPropKind,
                                     const std::string& newValue) {
    // A property with no schema, or a schema with no owning packet, falls back to xwAlwaysUpdate.
    TXMPWritePolicy policy =
        FSchema != nullptr && FSchema->Owner() != nullptr ? FSchema->Owner()->UpdatePolicy() : xwAlwaysUpdate;
    // An empty value removes the field under every policy. Unlike the packet's own updates, the
    // value written below is not trimmed.
    if (policy == xwRemove || newValue.empty()) {
        RemoveSubProperty(subPropName);
        return;
    }
    TXMPProperty* sub = FindSubProperty(subPropName);
    if (sub == nullptr) {
        if (policy == xwUpdateIfExists) return;
        // A field can only hang under a property that holds named fields, so a simple value or an
        // array is first turned into a structure.
        if (!HasNamedSubProperties()) SetKind(xpStructure);
        sub = AddSubProperty(subPropName);
    }
    sub->SetKind(subPropKind);
    sub->WriteValue(newValue);
}

void TXMPProperty::UpdateSubProperty(const std::string& subPropName, const std::string& newValue) {
    UpdateSubProperty(subPropName, xpSimple, newValue);
}

void TXMPProperty::UpdateSubProperty(const std::string& subPropName, const char* newValue) {
    UpdateSubProperty(subPropName, xpSimple, std::string(newValue));
}

void TXMPProperty::UpdateSubProperty(const std::string& subPropName, int32_t newValue) {
    UpdateSubProperty(subPropName, xpSimple, std::to_string(newValue));
}

void TXMPProperty::UpdateSubProperty(const std::string& subPropName, bool newValue) {
    // Booleans are written as the words "True" and "False".
    UpdateSubProperty(subPropName, xpSimple, std::string(newValue ? "True" : "False"));
}

void TXMPPacket::RemoveProperty(TXMPKnownNamespace schemaKind, const std::string& propName) {
    if (TXMPSchema* schema = FindSchema(schemaKind)) schema->RemoveProperty(propName);
}

void TXMPPacket::RemoveProperties(TXMPKnownNamespace schemaKind, const std::vector<std::string>& propNames) {
    if (TXMPSchema* schema = FindSchema(schemaKind)) schema->RemoveProperties(propNames);
}

TXMPProperty* TXMPPacket::PropertyToUpdate(TXMPWritePolicy policy, TXMPKnownNamespace schemaKind,
                                           const std::string& propName) {
    // Under xwUpdateIfExists no schema is created, so a missing schema makes the whole update do
    // nothing.
    TXMPSchema* schema = policy == xwAlwaysUpdate ? FindOrAddSchema(schemaKind) : FindSchema(schemaKind);
    if (schema == nullptr) return nullptr;
    TXMPProperty* property = schema->FindProperty(propName);
    if (property == nullptr && policy == xwAlwaysUpdate) property = schema->AddProperty(propName);
    return property;
}

void TXMPPacket::ApplyUpdate(TXMPWritePolicy policy, TXMPKnownNamespace schemaKind,
                             const std::string& propName, TXMPPropertyKind propKind,
                             const std::string& newValue) {
    // An empty value removes the property under every policy, xwUpdateIfExists included.
    if (policy == xwRemove || newValue.empty()) {
        RemoveProperty(schemaKind, propName);
        return;
    }
    TXMPProperty* property = PropertyToUpdate(policy, schemaKind, propName);
    if (property == nullptr) return;
    property->SetKind(propKind);
    property->WriteValue(TrimmedRight(newValue));
}

void TXMPPacket::UpdateProperty(TXMPKnownNamespace schemaKind, const std::string& propName,
                                TXMPPropertyKind propKind, const std::string& newValue) {
    ApplyUpdate(FUpdatePolicy, schemaKind, propName, propKind, newValue);
    // TIFF property names in lower case are kept in step with their standard form, never created.
    if (schemaKind == xsTIFF && propKind == xpSimple && !propName.empty() &&
        !(propName[0] >= 'a' && propName[0] <= 'z')) {
        TXMPWritePolicy policy = FUpdatePolicy == xwAlwaysUpdate ? xwUpdateIfExists : FUpdatePolicy;
        ApplyUpdate(policy, schemaKind, LowerAscii(propName), propKind, newValue);
    }
}

void TXMPPacket::UpdateProperty(TXMPKnownNamespace schemaKind, const std::string& propName,
                                const std::string& newValue) {
    UpdateProperty(schemaKind, propName, xpSimple, newValue);
}

void TXMPPacket::UpdateProperty(TXMPKnownNamespace schemaKind, const std::string& propName,
                                const char* newValue) {
    UpdateProperty(schemaKind, propName, xpSimple, std::string(newValue));
}

void TXMPPacket::UpdateProperty(TXMPKnownNamespace schemaKind, const std::string& propName,
                                int32_t newValue) {
    UpdateProperty(schemaKind, propName, xpSimple, std::to_string(newValue));
}

void TXMPPacket::ApplyArrayUpdate(TXMPKnownNamespace schemaKind, const std::string& propName,
                                  const std::vector<std::string>& values, TXMPPropertyKind arrayKind) {
    // An empty list removes the property, as an empty string does in ApplyUpdate.
    if (FUpdatePolicy == xwRemove || values.empty()) {
        RemoveProperty(schemaKind, propName);
        return;
    }
    TXMPProperty* property = PropertyToUpdate(FUpdatePolicy, schemaKind, propName);
    if (property == nullptr) return;
    // A structure or language alternative is dropped and created anew, so none of its old fields
    // or language entries survive under the new array kind. Simple values, bags and sequences are
    // reused in place.
    if (property->Kind() == xpStructure || property->Kind() == xpAltArray) {
        TXMPSchema* schema = property->Schema();
        schema->RemoveProperty(propName);
        property = schema->AddProperty(propName);
    }
    property->SetKind(arrayKind);
    // After resizing, entry i takes values[i] as given, without the trimming that single values
    // get.
    property->SetSubPropertyCount(static_cast<int>(values.size()));
    for (size_t i = 0; i < values.size(); ++i)
        property->GetSubProperty(static_cast<int>(i))->WriteValue(values[i]);
}

void TXMPPacket::UpdateBagProperty(TXMPKnownNamespace schemaKind, const std::string& propName,
                                   const std::string& newValueList) {
    // The whole list goes to WriteValue as one value of bag kind. It is trimmed on the right, and
    // because the kind is not simple, it is never mirrored to a lower-case TIFF name.
    UpdateProperty(schemaKind, propName, xpBagArray, newValueList);
}

void TXMPPacket::UpdateBagProperty(TXMPKnownNamespace schemaKind, const std::string& propName,
                                   const std::vector<std::string>& newValues) {
    ApplyArrayUpdate(schemaKind, propName, newValues, xpBagArray);
}

void TXMPPacket::UpdateSeqProperty(TXMPKnownNamespace schemaKind, const std::string& propName,
                                   const std::string& newValueList) {
    UpdateProperty(schemaKind, propName, xpSeqArray, newValueList);
}

void TXMPPacket::UpdateSeqProperty(TXMPKnownNamespace schemaKind, const std::string& propName,
                                   const std::vector<std::string>& newValues) {
    ApplyArrayUpdate(schemaKind, propName, newValues, xpSeqArray);
}

void TXMPPacket::UpdateDateTimeProperty(TXMPKnownNamespace schemaKind, const std::string& propName,
                                        TDateTimeTagValue newValue, bool applyLocalBias) {
    // A missing or invalid date removes the property whatever the write policy is.
    if (newValue.MissingOrInvalid()) {
        RemoveProperty(schemaKind, propName);
    } else {
        // The date goes through UpdateProperty as a simple value, so for xsTIFF it is mirrored to
        // the lower-case name as well.
        UpdateProperty(schemaKind, propName, xpSimple, FormatXMPDateTime(newValue.Value(), applyLocalBias));
    }
}

}  // namespace lumivo
