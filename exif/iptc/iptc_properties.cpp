// The standard datasets of the envelope and application records as named properties.
#include "exif/iptc/iptc_data.h"

#include <cstdio>

#include "exif/platform/number_text.h"
#include "exif/tiff/tag_ids.h"

namespace lumivo {

namespace {

namespace envelope {
// Dataset numbers within record 1. Each envelope property below passes one of these to
// EnvelopeSection, so changing a number here changes which stored dataset that property reads and
// writes.
constexpr TIPTCTagID ModelVersion = 0;
constexpr TIPTCTagID Destination = 5;
constexpr TIPTCTagID FileFormat = 20;
constexpr TIPTCTagID FileFormatVersion = 22;
constexpr TIPTCTagID ServiceIdentifier = 30;
constexpr TIPTCTagID EnvelopeNumber = 40;
constexpr TIPTCTagID ProductID = 50;
constexpr TIPTCTagID EnvelopePriority = 60;
constexpr TIPTCTagID DateSent = 70;
constexpr TIPTCTagID TimeSent = 80;
constexpr TIPTCTagID UNOCode = 100;
constexpr TIPTCTagID ARMIdentifier = 120;
constexpr TIPTCTagID ARMVersion = 122;
}  // namespace envelope

namespace application {
// Dataset numbers within record 2. DateCreated, TimeCreated and DigitalCreationDate take their
// numbers from the it* constants instead of literals, so any other code using those constants
// addresses the same datasets.
constexpr TIPTCTagID RecordVersion = 0;
constexpr TIPTCTagID ObjectTypeRef = 3;
constexpr TIPTCTagID ObjectAttributeRef = 4;
// ObjectName is also read and written by PSDocumentTitle, so both properties share one dataset.
constexpr TIPTCTagID ObjectName = 5;
constexpr TIPTCTagID EditStatus = 7;
constexpr TIPTCTagID Urgency = 10;
constexpr TIPTCTagID SubjectRef = 12;
constexpr TIPTCTagID Category = 15;
constexpr TIPTCTagID SupplementaryCategory = 20;
constexpr TIPTCTagID FixtureIdentifier = 22;
constexpr TIPTCTagID Keyword = 25;
// The nth ContentLocationCode and the nth ContentLocationName are read and written together as one
// pair by ContentLocations.
constexpr TIPTCTagID ContentLocationCode = 26;
constexpr TIPTCTagID ContentLocationName = 27;
constexpr TIPTCTagID ReleaseDate = 30;
constexpr TIPTCTagID ExpirationDate = 37;
constexpr TIPTCTagID SpecialInstructions = 40;
// ActionAdvised is kept as digit text, not as a binary number; ActionAdvised() parses it and
// SetActionAdvised formats it.
constexpr TIPTCTagID ActionAdvised = 42;
constexpr TIPTCTagID DateCreated = itDateCreated;
constexpr TIPTCTagID TimeCreated = itTimeCreated;
constexpr TIPTCTagID DigitalCreationDate = itDigitalCreationDate;
constexpr TIPTCTagID OriginatingProgram = 65;
constexpr TIPTCTagID ProgramVersion = 70;
constexpr TIPTCTagID ObjectCycle = 75;
// Byline and BylineTitle form pairs in BylineDetails, and PSCreator and PSCreatorJobTitle use the
// same two datasets as single text values.
constexpr TIPTCTagID Byline = 80;
constexpr TIPTCTagID BylineTitle = 85;
constexpr TIPTCTagID City = 90;
constexpr TIPTCTagID SubLocation = 92;
constexpr TIPTCTagID ProvinceOrState = 95;
constexpr TIPTCTagID CountryCode = 100;
constexpr TIPTCTagID CountryName = 101;
constexpr TIPTCTagID OriginalTransmissionRef = 103;
constexpr TIPTCTagID Headline = 105;
constexpr TIPTCTagID Credit = 110;
constexpr TIPTCTagID Source = 115;
constexpr TIPTCTagID CopyrightNotice = 116;
constexpr TIPTCTagID Contact = 118;
constexpr TIPTCTagID Caption = 120;
constexpr TIPTCTagID WriterOrEditor = 122;
constexpr TIPTCTagID ImageType = 130;
constexpr TIPTCTagID LanguageIdentifier = 135;
constexpr TIPTCTagID AudioType = 150;
}  // namespace application

// Any number a sender wrote that fits two digits; the names cover only 1 to 4.
constexpr int32_t MaxActionAdvised = 99;

}  // namespace

// The Section accessors read a waiting block first, so every property below does.

// Record 1.
TWordTagValue TIPTCData::ModelVersion() {
    // Returns the missing value when the dataset is absent or is not exactly two bytes. Otherwise
    // the two bytes are read high byte first, so bytes 0x00 0x04 give 4.
    return EnvelopeSection().GetWordValue(envelope::ModelVersion);
}
void TIPTCData::SetModelVersion(TWordTagValue value) {
    // A missing-or-invalid value deletes the dataset rather than storing anything. Any other value
    // is stored as two bytes, high byte first.
    EnvelopeSection().SetWordValue(envelope::ModelVersion, value);
}

std::string TIPTCData::Destination() {
    // An absent dataset reads as an empty string, so an absent Destination looks the same as an
    // empty one.
    return EnvelopeSection().GetStringValue(envelope::Destination);
}
void TIPTCData::SetDestination(const std::string& value) {
    // An empty string removes the dataset. Other text overwrites the dataset Find returns for this
    // number, or adds one when there is none.
    EnvelopeSection().SetStringValue(envelope::Destination, value);
}

TWordTagValue TIPTCData::FileFormat() {
    // Read as a two-byte word like ModelVersion, so a dataset of any other length gives the
    // missing value.
    return EnvelopeSection().GetWordValue(envelope::FileFormat);
}
void TIPTCData::SetFileFormat(TWordTagValue value) {
    EnvelopeSection().SetWordValue(envelope::FileFormat, value);
}

TWordTagValue TIPTCData::FileFormatVersion() {
    return EnvelopeSection().GetWordValue(envelope::FileFormatVersion);
}
void TIPTCData::SetFileFormatVersion(TWordTagValue value) {
    EnvelopeSection().SetWordValue(envelope::FileFormatVersion, value);
}

std::string TIPTCData::ServiceIdentifier() {
    return EnvelopeSection().GetStringValue(envelope::ServiceIdentifier);
}
void TIPTCData::SetServiceIdentifier(const std::string& value) {
    EnvelopeSection().SetStringValue(envelope::ServiceIdentifier, value);
}

// Kept and returned as text; no digits or length are checked here.
std::string TIPTCData::EnvelopeNumberString() {
    return EnvelopeSection().GetStringValue(envelope::EnvelopeNumber);
}
void TIPTCData::SetEnvelopeNumberString(const std::string& value) {
    EnvelopeSection().SetStringValue(envelope::EnvelopeNumber, value);
}

std::string TIPTCData::ProductID() {
    return EnvelopeSection().GetStringValue(envelope::ProductID);
}
void TIPTCData::SetProductID(const std::string& value) {
    EnvelopeSection().SetStringValue(envelope::ProductID, value);
}

// Reads a single byte and looks it up in the priority character table from index 1 upward. A byte
// not in the table, or a dataset longer or shorter than one byte, gives ipTagMissing.
TIPTCPriority TIPTCData::EnvelopePriority() {
    return EnvelopeSection().GetPriorityValue(envelope::EnvelopePriority);
}
void TIPTCData::SetEnvelopePriority(TIPTCPriority value) {
    // ipTagMissing, or a value beyond the end of the priority table, removes the dataset instead
    // of writing it.
    EnvelopeSection().SetPriorityValue(envelope::EnvelopePriority, value);
}

TDateTimeTagValue TIPTCData::DateSent() {
    // Parses the first eight characters as yyyymmdd. Text that is too short, not numeric, or a
    // date IsValidDate rejects gives the missing value.
    return EnvelopeSection().GetDateValue(envelope::DateSent);
}
void TIPTCData::SetDateSent(TDateTimeTagValue value) {
    // Writes only year, month and day as yyyymmdd. The time of value is dropped, and TimeSent is
    // left untouched.
    EnvelopeSection().SetDateValue(envelope::DateSent, value);
}

std::string TIPTCData::TimeSent() {
    // Raw text of the time dataset; DateTimeSent is the parsed form that combines it with
    // DateSent.
    return EnvelopeSection().GetStringValue(envelope::TimeSent);
}
void TIPTCData::SetTimeSent(const std::string& value) {
    // No format check is made here. DateTimeSent uses this text as a time only when it has the
    // 11-character form of six digits, a sign and four digits.
    EnvelopeSection().SetStringValue(envelope::TimeSent, value);
}

std::string TIPTCData::UNOCode() {
    return EnvelopeSection().GetStringValue(envelope::UNOCode);
}
void TIPTCData::SetUNOCode(const std::string& value) {
    EnvelopeSection().SetStringValue(envelope::UNOCode, value);
}

// Two-byte word; a missing-or-invalid value passed to the setter removes the dataset.
TWordTagValue TIPTCData::ARMIdentifier() {
    return EnvelopeSection().GetWordValue(envelope::ARMIdentifier);
}
void TIPTCData::SetARMIdentifier(TWordTagValue value) {
    EnvelopeSection().SetWordValue(envelope::ARMIdentifier, value);
}

TWordTagValue TIPTCData::ARMVersion() {
    return EnvelopeSection().GetWordValue(envelope::ARMVersion);
}
void TIPTCData::SetARMVersion(TWordTagValue value) {
    EnvelopeSection().SetWordValue(envelope::ARMVersion, value);
}

// Record 2.
TWordTagValue TIPTCData::RecordVersion() {
    // Record 2 counterpart of ModelVersion, read and written as a two-byte high-byte-first word.
    return ApplicationSection().GetWordValue(application::RecordVersion);
}
void TIPTCData::SetRecordVersion(TWordTagValue value) {
    ApplicationSection().SetWordValue(application::RecordVersion, value);
}

std::string TIPTCData::ObjectTypeRef() {
    return ApplicationSection().GetStringValue(application::ObjectTypeRef);
}
void TIPTCData::SetObjectTypeRef(const std::string& value) {
    ApplicationSection().SetStringValue(application::ObjectTypeRef, value);
}

std::string TIPTCData::ObjectAttributeRef() {
    return ApplicationSection().GetStringValue(application::ObjectAttributeRef);
}
void TIPTCData::SetObjectAttributeRef(const std::string& value) {
    ApplicationSection().SetStringValue(application::ObjectAttributeRef, value);
}

std::string TIPTCData::ObjectName() {
    return ApplicationSection().GetStringValue(application::ObjectName);
}
void TIPTCData::SetObjectName(const std::string& value) {
    ApplicationSection().SetStringValue(application::ObjectName, value);
}

std::string TIPTCData::EditStatus() {
    return ApplicationSection().GetStringValue(application::EditStatus);
}
void TIPTCData::SetEditStatus(const std::string& value) {
    ApplicationSection().SetStringValue(application::EditStatus, value);
}

TIPTCPriority TIPTCData::Urgency() {
    // Uses the same one-character priority coding as EnvelopePriority.
    return ApplicationSection().GetPriorityValue(application::Urgency);
}
void TIPTCData::SetUrgency(TIPTCPriority value) {
    ApplicationSection().SetPriorityValue(application::Urgency, value);
}

TIPTCStringArray TIPTCData::SubjectRefs() {
    // Every SubjectRef dataset in record order; the array is empty when there are none.
    return ApplicationSection().GetRepeatableValue(application::SubjectRef);
}
void TIPTCData::SetSubjectRefs(const TIPTCStringArray& value) {
    // Removes every existing SubjectRef and inserts the new list as one block. The block goes
    // where Remove reports the old datasets were, or after the last lower-numbered dataset when
    // there were none. An empty array only removes.
    ApplicationSection().SetRepeatableValue(application::SubjectRef, value);
}

std::string TIPTCData::CategoryCode() {
    return ApplicationSection().GetStringValue(application::Category);
}
void TIPTCData::SetCategoryCode(const std::string& value) {
    ApplicationSection().SetStringValue(application::Category, value);
}

TIPTCStringArray TIPTCData::SupplementaryCategories() {
    // Repeatable like SubjectRefs, so all SupplementaryCategory datasets come back in record
    // order.
    return ApplicationSection().GetRepeatableValue(application::SupplementaryCategory);
}
void TIPTCData::SetSupplementaryCategories(const TIPTCStringArray& value) {
    ApplicationSection().SetRepeatableValue(application::SupplementaryCategory, value);
}

std::string TIPTCData::FixtureIdentifier() {
    return ApplicationSection().GetStringValue(application::FixtureIdentifier);
}
void TIPTCData::SetFixtureIdentifier(const std::string& value) {
    ApplicationSection().SetStringValue(application::FixtureIdentifier, value);
}

TIPTCStringArray TIPTCData::Keywords() {
    // Every Keyword dataset in record order. GetKeywords appends the same list into an existing
    // array instead.
    return ApplicationSection().GetRepeatableValue(application::Keyword);
}
void TIPTCData::SetKeywords(const TIPTCStringArray& value) {
    ApplicationSection().SetRepeatableValue(application::Keyword, value);
}

TIPTCStringArray TIPTCData::ContentLocationCodes() {
    // Setting codes alone leaves the names as they are, so the two lists can hold different
    // counts. ContentLocations then pads the shorter list.
    return ApplicationSection().GetRepeatableValue(application::ContentLocationCode);
}
void TIPTCData::SetContentLocationCodes(const TIPTCStringArray& value) {
    ApplicationSection().SetRepeatableValue(application::ContentLocationCode, value);
}

TIPTCStringArray TIPTCData::ContentLocationNames() {
    return ApplicationSection().GetRepeatableValue(application::ContentLocationName);
}
void TIPTCData::SetContentLocationNames(const TIPTCStringArray& value) {
    ApplicationSection().SetRepeatableValue(application::ContentLocationName, value);
}

TIPTCRepeatablePairs TIPTCData::ContentLocations() {
    // Pairs the nth code with the nth name. When the counts differ, the shorter list is padded
    // with empty strings, so 3 codes and 1 name give 3 pairs, the last two with empty names.
    return ApplicationSection().GetRepeatablePairs(application::ContentLocationCode,
                                                   application::ContentLocationName);
}
void TIPTCData::SetContentLocations(const TIPTCRepeatablePairs& value) {
    // Removes all codes and names, then writes each pair as a code dataset directly followed by
    // its name dataset. A pair with both parts empty is skipped, but a pair with one empty part
    // still inserts a dataset for that part.
    ApplicationSection().SetRepeatablePairs(application::ContentLocationCode,
                                            application::ContentLocationName, value);
}

TDateTimeTagValue TIPTCData::ReleaseDate() {
    // Date only, parsed from yyyymmdd text; an unreadable date gives the missing value.
    return ApplicationSection().GetDateValue(application::ReleaseDate);
}
void TIPTCData::SetReleaseDate(TDateTimeTagValue value) {
    ApplicationSection().SetDateValue(application::ReleaseDate, value);
}

TDateTimeTagValue TIPTCData::ExpirationDate() {
    return ApplicationSection().GetDateValue(application::ExpirationDate);
}
void TIPTCData::SetExpirationDate(TDateTimeTagValue value) {
    ApplicationSection().SetDateValue(application::ExpirationDate, value);
}

std::string TIPTCData::SpecialInstructions() {
    return ApplicationSection().GetStringValue(application::SpecialInstructions);
}
void TIPTCData::SetSpecialInstructions(const std::string& value) {
    ApplicationSection().SetStringValue(application::SpecialInstructions, value);
}

TDateTimeTagValue TIPTCData::DateCreated() {
    // Date part only; TimeCreated is read here only through DateTimeCreated.
    return ApplicationSection().GetDateValue(application::DateCreated);
}
void TIPTCData::SetDateCreated(TDateTimeTagValue value) {
    ApplicationSection().SetDateValue(application::DateCreated, value);
}

TDateTimeTagValue TIPTCData::DigitalCreationDate() {
    return ApplicationSection().GetDateValue(application::DigitalCreationDate);
}
void TIPTCData::SetDigitalCreationDate(TDateTimeTagValue value) {
    ApplicationSection().SetDateValue(application::DigitalCreationDate, value);
}

std::string TIPTCData::OriginatingProgram() {
    return ApplicationSection().GetStringValue(application::OriginatingProgram);
}
void TIPTCData::SetOriginatingProgram(const std::string& value) {
    ApplicationSection().SetStringValue(application::OriginatingProgram, value);
}

std::string TIPTCData::ProgramVersion() {
    return ApplicationSection().GetStringValue(application::ProgramVersion);
}
void TIPTCData::SetProgramVersion(const std::string& value) {
    ApplicationSection().SetStringValue(application::ProgramVersion, value);
}

std::string TIPTCData::ObjectCycleCode() {
    return ApplicationSection().GetStringValue(application::ObjectCycle);
}
void TIPTCData::SetObjectCycleCode(const std::string& value) {
    ApplicationSection().SetStringValue(application::ObjectCycle, value);
}

// Every Byline dataset in record order, independent of how many BylineTitle datasets exist.
TIPTCStringArray TIPTCData::Bylines() {
    return ApplicationSection().GetRepeatableValue(application::Byline);
}
void TIPTCData::SetBylines(const TIPTCStringArray& value) {
    ApplicationSection().SetRepeatableValue(application::Byline, value);
}

TIPTCStringArray TIPTCData::BylineTitles() {
    return ApplicationSection().GetRepeatableValue(application::BylineTitle);
}
void TIPTCData::SetBylineTitles(const TIPTCStringArray& value) {
    ApplicationSection().SetRepeatableValue(application::BylineTitle, value);
}

TIPTCRepeatablePairs TIPTCData::BylineDetails() {
    // Pairs each Byline with the BylineTitle at the same position, padding the shorter list with
    // empty strings as ContentLocations does.
    return ApplicationSection().GetRepeatablePairs(application::Byline, application::BylineTitle);
}
void TIPTCData::SetBylineDetails(const TIPTCRepeatablePairs& value) {
    ApplicationSection().SetRepeatablePairs(application::Byline, application::BylineTitle, value);
}

std::string TIPTCData::City() {
    return ApplicationSection().GetStringValue(application::City);
}
void TIPTCData::SetCity(const std::string& value) {
    ApplicationSection().SetStringValue(application::City, value);
}

std::string TIPTCData::SubLocation() {
    return ApplicationSection().GetStringValue(application::SubLocation);
}
void TIPTCData::SetSubLocation(const std::string& value) {
    ApplicationSection().SetStringValue(application::SubLocation, value);
}

std::string TIPTCData::ProvinceOrState() {
    return ApplicationSection().GetStringValue(application::ProvinceOrState);
}
void TIPTCData::SetProvinceOrState(const std::string& value) {
    ApplicationSection().SetStringValue(application::ProvinceOrState, value);
}

std::string TIPTCData::CountryCode() {
    return ApplicationSection().GetStringValue(application::CountryCode);
}
void TIPTCData::SetCountryCode(const std::string& value) {
    ApplicationSection().SetStringValue(application::CountryCode, value);
}

std::string TIPTCData::CountryName() {
    return ApplicationSection().GetStringValue(application::CountryName);
}
void TIPTCData::SetCountryName(const std::string& value) {
    ApplicationSection().SetStringValue(application::CountryName, value);
}

std::string TIPTCData::OriginalTransmissionRef() {
    return ApplicationSection().GetStringValue(application::OriginalTransmissionRef);
}
void TIPTCData::SetOriginalTransmissionRef(const std::string& value) {
    ApplicationSection().SetStringValue(application::OriginalTransmissionRef, value);
}

std::string TIPTCData::Headline() {
    return ApplicationSection().GetStringValue(application::Headline);
}
void TIPTCData::SetHeadline(const std::string& value) {
    ApplicationSection().SetStringValue(application::Headline, value);
}

std::string TIPTCData::Credit() {
    return ApplicationSection().GetStringValue(application::Credit);
}
void TIPTCData::SetCredit(const std::string& value) {
    ApplicationSection().SetStringValue(application::Credit, value);
}

std::string TIPTCData::Source() {
    return ApplicationSection().GetStringValue(application::Source);
}
void TIPTCData::SetSource(const std::string& value) {
    ApplicationSection().SetStringValue(application::Source, value);
}

std::string TIPTCData::CopyrightNotice() {
    return ApplicationSection().GetStringValue(application::CopyrightNotice);
}
void TIPTCData::SetCopyrightNotice(const std::string& value) {
    ApplicationSection().SetStringValue(application::CopyrightNotice, value);
}

TIPTCStringArray TIPTCData::Contacts() {
    return ApplicationSection().GetRepeatableValue(application::Contact);
}
void TIPTCData::SetContacts(const TIPTCStringArray& value) {
    ApplicationSection().SetRepeatableValue(application::Contact, value);
}

std::string TIPTCData::CaptionOrAbstract() {
    return ApplicationSection().GetStringValue(application::Caption);
}
void TIPTCData::SetCaptionOrAbstract(const std::string& value) {
    ApplicationSection().SetStringValue(application::Caption, value);
}

TIPTCStringArray TIPTCData::WritersOrEditors() {
    return ApplicationSection().GetRepeatableValue(application::WriterOrEditor);
}
void TIPTCData::SetWritersOrEditors(const TIPTCStringArray& value) {
    ApplicationSection().SetRepeatableValue(application::WriterOrEditor, value);
}

std::string TIPTCData::ImageTypeCode() {
    return ApplicationSection().GetStringValue(application::ImageType);
}
void TIPTCData::SetImageTypeCode(const std::string& value) {
    ApplicationSection().SetStringValue(application::ImageType, value);
}

std::string TIPTCData::LanguageIdentifier() {
    return ApplicationSection().GetStringValue(application::LanguageIdentifier);
}
void TIPTCData::SetLanguageIdentifier(const std::string& value) {
    ApplicationSection().SetStringValue(application::LanguageIdentifier, value);
}

std::string TIPTCData::AudioTypeCode() {
    return ApplicationSection().GetStringValue(application::AudioType);
}
void TIPTCData::SetAudioTypeCode(const std::string& value) {
    ApplicationSection().SetStringValue(application::AudioType, value);
}

std::string TIPTCData::PSDocumentTitle() {
    // Same dataset as ObjectName, so the two properties always read and write the same value.
    return ApplicationSection().GetStringValue(application::ObjectName);
}
void TIPTCData::SetPSDocumentTitle(const std::string& value) {
    ApplicationSection().SetStringValue(application::ObjectName, value);
}

std::string TIPTCData::PSCreator() {
    // Reads the Byline dataset Find returns as a single text, while Bylines treats Byline as
    // repeatable.
    return ApplicationSection().GetStringValue(application::Byline);
}
void TIPTCData::SetPSCreator(const std::string& value) {
    // Overwrites the Byline dataset Find returns and keeps any other Byline datasets. An empty
    // string calls Remove for Byline instead.
    ApplicationSection().SetStringValue(application::Byline, value);
}

std::string TIPTCData::PSCreatorJobTitle() {
    // Same dataset as BylineTitle, handled as one text value.
    return ApplicationSection().GetStringValue(application::BylineTitle);
}
void TIPTCData::SetPSCreatorJobTitle(const std::string& value) {
    ApplicationSection().SetStringValue(application::BylineTitle, value);
}

std::string TIPTCData::PSCopyrightNotice() {
    return ApplicationSection().GetStringValue(application::CopyrightNotice);
}
void TIPTCData::SetPSCopyrightNotice(const std::string& value) {
    ApplicationSection().SetStringValue(application::CopyrightNotice, value);
}

std::string TIPTCData::PSDescription() {
    // Same dataset as CaptionOrAbstract.
    return ApplicationSection().GetStringValue(application::Caption);
}
void TIPTCData::SetPSDescription(const std::string& value) {
    ApplicationSection().SetStringValue(application::Caption, value);
}

// Dates with times, read as the local time written and written with an offset.

TDateTimeTagValue TIPTCData::DateTimeSent() {
    // asUtc is false, so the clock time is returned as written. The offset is only checked for
    // shape and is never applied. When only the time is readable, the date becomes day zero of the
    // date-time scale.
    return EnvelopeSection().GetDateTimeValue(envelope::DateSent, envelope::TimeSent, false);
}
void TIPTCData::SetDateTimeSent(TDateTimeTagValue value) {
    // Takes the UTC offset of the machine's local zone at the moment of the call, not the offset
    // in force on the given date.
    EnvelopeSection().SetDateTimeValue(envelope::DateSent, envelope::TimeSent, value);
}
void TIPTCData::SetDateTimeSent(TDateTimeTagValue value, bool aheadOfUtc, uint8_t utcOffsetHrs,
                                uint8_t utcOffsetMins) {
    // Writes the date and then the time with the given sign and offset. With aheadOfUtc false, 5
    // and 30, the time text ends in -0530.
    EnvelopeSection().SetDateTimeValue(envelope::DateSent, envelope::TimeSent, value, aheadOfUtc,
                                       utcOffsetHrs, utcOffsetMins);
}

TDateTimeTagValue TIPTCData::DateTimeCreated() {
    // Same reading as DateTimeSent, using the DateCreated and TimeCreated datasets.
    return ApplicationSection().GetDateTimeValue(application::DateCreated, application::TimeCreated, false);
}
void TIPTCData::SetDateTimeCreated(TDateTimeTagValue value) {
    // Offset taken from the local zone at the moment of the call, as in SetDateTimeSent.
    ApplicationSection().SetDateTimeValue(application::DateCreated, application::TimeCreated, value);
}
void TIPTCData::SetDateTimeCreated(TDateTimeTagValue value, bool aheadOfUtc, uint8_t utcOffsetHrs,
                                   uint8_t utcOffsetMins) {
    ApplicationSection().SetDateTimeValue(application::DateCreated, application::TimeCreated, value,
                                          aheadOfUtc, utcOffsetHrs, utcOffsetMins);
}

TIPTCActionAdvised TIPTCData::ActionAdvised() {
    int32_t number;
    // Absent, unparsable, or outside 1 to MaxActionAdvised all give iaTagMissing. A parsed 100
    // gives iaTagMissing, while a parsed 2 is cast straight to the enum.
    if (!TryStrToInt(ApplicationSection().GetStringValue(application::ActionAdvised), number) || number < 1 ||
        number > MaxActionAdvised) {
        return iaTagMissing;
    }
    return static_cast<TIPTCActionAdvised>(number);
}
void TIPTCData::SetActionAdvised(TIPTCActionAdvised value) {
    // iaTagMissing removes the dataset rather than writing a code.
    if (value == iaTagMissing) {
        ApplicationSection().Remove(application::ActionAdvised);
        return;
    }
    char text[8];
    // %.2d pads to at least two digits, so value 2 is stored as 02. sizeof text bounds the write.
    std::snprintf(text, sizeof text, "%.2d", static_cast<int>(value));
    ApplicationSection().SetStringValue(application::ActionAdvised, text);
}

// The string-list forms.

void TIPTCData::GetKeywords(TIPTCStringArray& dest) {
    // Clears dest first, then appends every Keyword in record order.
    ApplicationSection().GetRepeatableValue(application::Keyword, dest, true);
}

void TIPTCData::GetContentLocationValues(TIPTCStringArray& strings, bool clearDestFirst) {
    // Each pair is appended as one line, code=name. With clearDestFirst false, the lines follow
    // whatever dest already holds.
    ApplicationSection().GetRepeatablePairs(application::ContentLocationCode,
                                            application::ContentLocationName, strings, clearDestFirst);
}
void TIPTCData::SetContentLocationValues(const TIPTCStringArray& strings) {
    // Each line is split at its first '=', so a=b=c gives code a and name b=c. A line without '='
    // becomes an empty code with the whole line as the name.
    ApplicationSection().SetRepeatablePairs(application::ContentLocationCode,
                                            application::ContentLocationName, strings);
}

void TIPTCData::GetBylineDetails(TIPTCStringArray& strings, bool clearDestFirst) {
    // Byline=title lines, built the same way as GetContentLocationValues.
    ApplicationSection().GetRepeatablePairs(application::Byline, application::BylineTitle, strings,
                                            clearDestFirst);
}
void TIPTCData::SetBylineDetails(const TIPTCStringArray& strings) {
    // Splits lines into Byline and BylineTitle pairs by the same rule as SetContentLocationValues.
    ApplicationSection().SetRepeatablePairs(application::Byline, application::BylineTitle, strings);
}

void TIPTCData::GetBylineValues(TIPTCStringArray& strings) {
    // Always clears strings first, then fills it with Byline=title lines.
    GetBylineDetails(strings, true);
}
void TIPTCData::SetBylineValues(const TIPTCStringArray& strings) {
    SetBylineDetails(strings);
}
void TIPTCData::GetPSCreatorValues(TIPTCStringArray& strings) {
    // Same result as GetBylineValues, since PSCreator shares the Byline datasets.
    GetBylineDetails(strings, true);
}
void TIPTCData::SetPSCreatorValues(const TIPTCStringArray& strings) {
    SetBylineDetails(strings);
}

}  // namespace lumivo
