/*
 * Converts each typed IPTC property into a TShownProperty holding a name, a JSON value, a text
 * form and a Missing flag. One helper per value kind decides what counts as missing (empty text,
 * empty list, missing or invalid word or date, ordinal 0) and builds both forms from the same
 * value. ShowIPTCProperties calls them in a fixed order, which sets the order of the JSON keys and
 * of the text lines.
 */
#include "cli/iptc_property_values.h"

#include <array>
#include <cstdio>
#include <functional>
#include <span>
#include <string>

#include "exif/platform/date_time.h"

namespace lumivo::cli {

namespace {

// Indexed by ordinal, so index 0 is the missing value, which Member never prints; ordinal 4 gives
// "ipNormal". Urgency reuses these names.
constexpr std::array PriorityNames = {"ipTagMissing", "ipLowest",      "ipVeryLow", "ipLow",
                                      "ipNormal",     "ipNormalHigh",  "ipHigh",    "ipVeryHigh",
                                      "ipHighest",    "ipUserDefined", "ipReserved"};
constexpr std::array ActionNames = {"iaTagMissing", "iaObjectKill", "iaObjectReplace", "iaObjectAppend",
                                    "iaObjectReference"};

// A missing property has a null JSON value and empty text; the text output skips it by its flag.
TShownProperty Missing(const char* name) {
    return {name, nullptr, "", true};
}

// An empty string counts as missing, so an empty dataset and an absent one show alike.
TShownProperty Text(const char* name, const std::string& value) {
    if (value.empty()) return Missing(name);
    return {name, value, value, false};
}

TShownProperty Word(const char* name, TWordTagValue value) {
    if (value.MissingOrInvalid()) return Missing(name);
    // The word appears as a number in JSON and as its decimal digits in text.
    return {name, value.Value(), std::to_string(value.Value()), false};
}

TShownProperty List(const char* name, const TIPTCStringArray& values) {
    if (values.empty()) return Missing(name);
    std::string text;
    // Items are joined with "; ", so {"a", "b"} gives "a; b".
    for (const auto& value : values) text += (text.empty() ? "" : "; ") + value;
    return {name, values, text, false};
}

TShownProperty Pairs(const char* name, const TIPTCRepeatablePairs& pairs) {
    if (pairs.empty()) return Missing(name);
    json values = json::array();
    std::string text;
    for (const auto& pair : pairs) {
        // Each pair becomes a two-element JSON array [key, value] and the text "key=value", joined
        // by "; ".
        values.push_back({pair.Key, pair.Value});
        text += (text.empty() ? "" : "; ") + pair.Key + "=" + pair.Value;
    }
    return {name, std::move(values), text, false};
}

// Dates as "YYYY-MM-DD", date-times as show prints them.
TShownProperty Date(const char* name, TDateTimeTagValue value, bool withTime) {
    if (value.MissingOrInvalid()) return Missing(name);
    TDateTimeParts p = DecodeDateTime(value.Value());
    // The 19-character date-time plus its terminator fits in 32 bytes, and snprintf truncates
    // rather than overflowing; 2021, 3, 4, 5, 6, 7 gives "2021-03-04T05:06:07".
    char text[32];
    if (withTime) {
        std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d", p.Year, p.Month, p.Day, p.Hour,
                      p.Minute, p.Second);
    } else {
        std::snprintf(text, sizeof text, "%04d-%02d-%02d", p.Year, p.Month, p.Day);
    }
    return {name, text, text, false};
}

// Member 0 is the missing value; an ordinal without a name stays a number.
TShownProperty Member(const char* name, unsigned ordinal, std::span<const char* const> names) {
    if (ordinal == 0) return Missing(name);
    // An ordinal past the table, such as 11 for a priority, falls through to the number: 11 in
    // JSON and "11" in text.
    if (ordinal < names.size()) return {name, names[ordinal], names[ordinal], false};
    return {name, ordinal, std::to_string(ordinal), false};
}

}  // namespace

// Every property is returned, missing ones included with the flag set, so JSON always lists the
// same keys.
std::vector<TShownProperty> ShowIPTCProperties(TIPTCData& d) {
    return {
        Word("ModelVersion", d.ModelVersion()),
        Text("Destination", d.Destination()),
        Word("FileFormat", d.FileFormat()),
        Word("FileFormatVersion", d.FileFormatVersion()),
        Text("ServiceIdentifier", d.ServiceIdentifier()),
        Text("EnvelopeNumberString", d.EnvelopeNumberString()),
        Text("ProductID", d.ProductID()),
        Member("EnvelopePriority", d.EnvelopePriority(), PriorityNames),
        Date("DateSent", d.DateSent(), false),
        Text("TimeSent", d.TimeSent()),
        Date("DateTimeSent", d.DateTimeSent(), true),
        Text("UNOCode", d.UNOCode()),
        Word("ARMIdentifier", d.ARMIdentifier()),
        Word("ARMVersion", d.ARMVersion()),
        Word("RecordVersion", d.RecordVersion()),
        Text("ObjectTypeRef", d.ObjectTypeRef()),
        Text("ObjectAttributeRef", d.ObjectAttributeRef()),
        Text("ObjectName", d.ObjectName()),
        Text("EditStatus", d.EditStatus()),
        Member("Urgency", d.Urgency(), PriorityNames),
        List("SubjectRefs", d.SubjectRefs()),
        Text("CategoryCode", d.CategoryCode()),
        List("SupplementaryCategories", d.SupplementaryCategories()),
        Text("FixtureIdentifier", d.FixtureIdentifier()),
        List("Keywords", d.Keywords()),
        List("ContentLocationCodes", d.ContentLocationCodes()),
        List("ContentLocationNames", d.ContentLocationNames()),
        Pairs("ContentLocations", d.ContentLocations()),
        Date("ReleaseDate", d.ReleaseDate(), false),
        Date("ExpirationDate", d.ExpirationDate(), false),
        Text("SpecialInstructions", d.SpecialInstructions()),
        Member("ActionAdvised", d.ActionAdvised(), ActionNames),
        Date("DateCreated", d.DateCreated(), false),
        Date("DateTimeCreated", d.DateTimeCreated(), true),
        Date("DigitalCreationDate", d.DigitalCreationDate(), false),
        Text("OriginatingProgram", d.OriginatingProgram()),
        Text("ProgramVersion", d.ProgramVersion()),
        Text("ObjectCycleCode", d.ObjectCycleCode()),
        List("Bylines", d.Bylines()),
        List("BylineTitles", d.BylineTitles()),
        Pairs("BylineDetails", d.BylineDetails()),
        Text("City", d.City()),
        Text("SubLocation", d.SubLocation()),
        Text("ProvinceOrState", d.ProvinceOrState()),
        Text("CountryCode", d.CountryCode()),
        Text("CountryName", d.CountryName()),
        Text("OriginalTransmissionRef", d.OriginalTransmissionRef()),
        Text("Headline", d.Headline()),
        Text("Credit", d.Credit()),
        Text("Source", d.Source()),
        Text("CopyrightNotice", d.CopyrightNotice()),
        List("Contacts", d.Contacts()),
        Text("CaptionOrAbstract", d.CaptionOrAbstract()),
        List("WritersOrEditors", d.WritersOrEditors()),
        Text("ImageTypeCode", d.ImageTypeCode()),
        Text("LanguageIdentifier", d.LanguageIdentifier()),
        Text("AudioTypeCode", d.AudioTypeCode()),
        Text("PSDocumentTitle", d.PSDocumentTitle()),
        Text("PSCreator", d.PSCreator()),
        Text("PSCreatorJobTitle", d.PSCreatorJobTitle()),
        Text("PSCopyrightNotice", d.PSCopyrightNotice()),
        Text("PSDescription", d.PSDescription()),
    };
}

}  // namespace lumivo::cli
