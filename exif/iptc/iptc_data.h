// IPTC-IIM data: datasets (record 1 to 9, dataset number 0 to 255, raw bytes) kept per record, read
// from and written to the IIM byte stream, with text in UTF-8 or the ANSI code page.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "exif/base/metadata_block.h"
#include "exif/base/tag_values.h"
#include "exif/base/update_in_place.h"
#include "exif/platform/enumerator.h"
#include "exif/platform/stream_persist.h"
#include "exif/tiff/tiff_rewriter.h"

namespace lumivo {

using TIPTCTagID = uint8_t;
using TIPTCSectionID = uint8_t;

// Stored as one character: "8" (lowest) down to "1" (highest), "9" user defined, "0" reserved.
enum TIPTCPriority : uint8_t {
    ipTagMissing,
    ipLowest,
    ipVeryLow,
    ipLow,
    ipNormal,
    ipNormalHigh,
    ipHigh,
    ipVeryHigh,
    ipHighest,
    ipUserDefined,
    ipReserved
};

// Stored as two decimal digits. Numbers up to 99 read back as they are, so a value may lie
// beyond the named ones.
enum TIPTCActionAdvised : uint8_t {
    iaTagMissing,
    iaObjectKill,
    iaObjectReplace,
    iaObjectAppend,
    iaObjectReference
};

using TIPTCStringArray = std::vector<std::string>;

// One entry of two repeated datasets read side by side, such as a byline and its title.
struct TIPTCRepeatablePair {
    std::string Key;
    std::string Value;
    bool operator==(const TIPTCRepeatablePair&) const = default;
};
using TIPTCRepeatablePairs = std::vector<TIPTCRepeatablePair>;

class TIPTCData;
class TIPTCSection;

// The IIM bytes of a picture's IPTC data as the file holds them (the block LoadFromGraphic reads),
// for carrying them into other pictures unchanged; empty for a picture without IPTC data and for
// data of another format.
std::vector<uint8_t> ReadIPTCBytes(TStream& stream);

// The time of day of a "hhmmss+hhmm" dataset and its offset from UTC in minutes (east positive);
// false for any other text.
bool TryReadIPTCTime(std::string_view text, TDateTimeParts& clock, int& offsetMinutes);

class TIPTCTag {
public:
    enum TChangeType : uint8_t { ctID, ctData };

    TIPTCTag(TIPTCSection* section, TIPTCTagID id) : FID(id), FSection(section) {}
    TIPTCTag(const TIPTCTag&) = delete;
    TIPTCTag& operator=(const TIPTCTag&) = delete;

    const uint8_t* Data() const { return FData.data(); }
    int32_t DataSize() const { return static_cast<int32_t>(FData.size()); }
    // New bytes are zero.
    void SetDataSize(int32_t value);
    TIPTCTagID ID() const { return FID; }
    void SetID(TIPTCTagID value);
    TIPTCSection* Section() const { return FSection; }
    int Index() const;
    void SetIndex(int value);
    // Numeric datasets as decimal numbers, the others as text.
    std::string AsString() const;
    // Raises EConvertError for a numeric dataset given no integer.
    void SetAsString(const std::string& value);
    // The bytes as text in the container's encoding.
    std::string ReadString() const;
    // The bytes unchanged.
    std::string ReadUTF8String() const { return std::string(FData.begin(), FData.end()); }
    // The bytes become exactly these.
    void WriteBytes(const std::string& bytes);
    // UTF-8 when the container is UTF-8 encoded, else the ANSI code page.
    void WriteString(const std::string& text);
    // Copies DataSize bytes from the buffer.
    void UpdateData(const void* buffer);
    void UpdateData(int32_t newDataSize, const void* buffer);
    void UpdateData(int32_t newDataSize, TStream& source);
    void Assign(const TIPTCTag* source);
    void Changed(TChangeType type);
    // Takes the dataset out of its section, which frees it.
    void Delete();
    bool IsNumeric() const;
    // Neither a number nor bytes such as an object preview: its bytes change with the encoding.
    bool IsText() const;

private:
    friend class TIPTCSection;
    friend class TIPTCData;
    std::vector<uint8_t> FData;
    TIPTCTagID FID;
    TIPTCSection* FSection;
};

class TIPTCSection {
public:
    // Walks the datasets in stored order; the current one may be deleted without skipping the next.
    using TEnumerator = TSharedListEnumerator<TIPTCTag>;

    TIPTCSection(TIPTCData* owner, TIPTCSectionID id) : FID(id), FOwner(owner) {}
    TIPTCSection(const TIPTCSection&) = delete;
    TIPTCSection& operator=(const TIPTCSection&) = delete;
    ~TIPTCSection();

    int Count() const { return static_cast<int>(FTags.size()); }
    TIPTCSectionID ID() const { return FID; }
    bool Modified() const { return FModified; }
    void SetModified(bool value) { FModified = value; }
    TIPTCData* Owner() const { return FOwner; }
    // Datasets are owned by the section: a pointer stays valid until the dataset is deleted or
    // the section cleared. EListError for an index outside 0 .. Count - 1.
    TIPTCTag* GetTag(int index) const;
    TEnumerator Tags() const { return TEnumerator(FTags); }

    // Before any dataset with the same number.
    TIPTCTag* Add(TIPTCTagID id);
    TIPTCTag* Append(TIPTCTagID id) { return Insert(Count(), id); }
    // EListError for an index outside 0 .. Count.
    TIPTCTag* Insert(int index, TIPTCTagID id);
    TIPTCTag* AddOrUpdate(TIPTCTagID id, int32_t newDataSize, const void* buffer);
    TIPTCTag* Find(TIPTCTagID id) const;
    bool TagExists(TIPTCTagID id, int32_t minSize = 1) const;
    // Answers the smallest index removed, or -1.
    int Remove(TIPTCTagID id);
    int Remove(const std::vector<TIPTCTagID>& ids);
    // EListError for an index outside 0 .. Count - 1, for either index of Move.
    void Delete(int index);
    void Clear();
    void Move(int curIndex, int newIndex);
    void Sort();
    bool DefinitelySorted() const { return FDefinitelySorted; }

    // Typed access to the datasets.
    // Readers look at the first dataset with the number and answer empty or missing for anything
    // they cannot read; writers given an empty or missing value remove every dataset with it.
    std::string GetStringValue(TIPTCTagID id) const;
    // Rewrites the first dataset with the number, or adds one in number order.
    void SetStringValue(TIPTCTagID id, const std::string& value);
    // Exactly two bytes, big-endian.
    TWordTagValue GetWordValue(TIPTCTagID id) const;
    void SetWordValue(TIPTCTagID id, TWordTagValue value);
    // YYYYMMDD; a value's time of day is not stored.
    TDateTimeTagValue GetDateValue(TIPTCTagID id) const;
    void SetDateValue(TIPTCTagID id, TDateTimeTagValue value);
    // The date in one dataset and hhmmss+hhmm in the other. The offset is applied only asUtc, and
    // a time it moves past midnight moves the date with it. A time without a date falls on day zero.
    TDateTimeTagValue GetDateTimeValue(TIPTCTagID dateID, TIPTCTagID timeID, bool asUtc) const;
    void SetDateTimeValue(TIPTCTagID dateID, TIPTCTagID timeID, TDateTimeTagValue value, bool aheadOfUtc,
                          uint8_t utcOffsetHrs, uint8_t utcOffsetMins);
    // With the local zone's offset as it is now, not as it was at the value's date.
    void SetDateTimeValue(TIPTCTagID dateID, TIPTCTagID timeID, TDateTimeTagValue value);
    TIPTCPriority GetPriorityValue(TIPTCTagID id) const;
    // A value outside the enumeration counts as ipTagMissing.
    void SetPriorityValue(TIPTCTagID id, TIPTCPriority value);
    // Every dataset with the number, in stored order, numbers in decimal.
    TIPTCStringArray GetRepeatableValue(TIPTCTagID id) const;
    void GetRepeatableValue(TIPTCTagID id, TIPTCStringArray& dest, bool clearDestFirst) const;
    // The new datasets take the place of the old ones, or go in number order when there were
    // none. EConvertError when a numeric dataset is given no integer.
    void SetRepeatableValue(TIPTCTagID id, const TIPTCStringArray& values);
    // The i-th key dataset with the i-th value dataset, the shorter side padded with empty text.
    TIPTCRepeatablePairs GetRepeatablePairs(TIPTCTagID keyID, TIPTCTagID valueID) const;
    // As name=value lines.
    void GetRepeatablePairs(TIPTCTagID keyID, TIPTCTagID valueID, TIPTCStringArray& dest,
                            bool clearDestFirst) const;
    // Stored interleaved, key then value, where the old ones were or in key number order; pairs
    // with both sides empty are left out.
    void SetRepeatablePairs(TIPTCTagID keyID, TIPTCTagID valueID, const TIPTCRepeatablePairs& pairs);
    // Lines split at their first '='; a line without one is all value.
    void SetRepeatablePairs(TIPTCTagID keyID, TIPTCTagID valueID, const TIPTCStringArray& lines);

private:
    friend class TIPTCTag;
    friend class TIPTCData;
    void UpdateSortedFlag();

    bool FDefinitelySorted = false;
    TIPTCSectionID FID;
    bool FModified = false;
    TIPTCData* FOwner;
    // Shared only with the enumerators, which keep the current dataset alive; a dataset is
    // detached (its section pointer cleared) when it leaves the list.
    std::vector<std::shared_ptr<TIPTCTag>> FTags;
};

class TIPTCData : public IStreamPersistEx {
public:
    // Walks the nine records in order 1 to 9, reading a waiting block first.
    class TEnumerator {
    public:
        explicit TEnumerator(TIPTCData& data) : FData(data) {}
        bool MoveNext() { return FNext <= 9 && (FCurrent = &FData.Section(FNext++)) != nullptr; }
        TIPTCSection* Current() const { return FCurrent; }

    private:
        TIPTCData& FData;
        TIPTCSectionID FNext = 1;
        TIPTCSection* FCurrent = nullptr;
    };

    TIPTCData();
    TIPTCData(const TIPTCData&) = delete;
    TIPTCData& operator=(const TIPTCData&) = delete;

    void Clear();
    bool Empty() override;
    bool Modified();
    void SetModified(bool value);
    const std::shared_ptr<IMetadataBlock>& DataToLazyLoad() const { return FDataToLazyLoad; }
    void SetDataToLazyLoad(std::shared_ptr<IMetadataBlock> block);
    TMetadataLoadErrors LoadErrors() const { return FLoadErrors; }
    // Record 1 to 9; EListError for any other number.
    TIPTCSection& Section(TIPTCSectionID id);
    TIPTCSection& EnvelopeSection() { return Section(1); }
    TIPTCSection& ApplicationSection() { return Section(2); }
    TIPTCSection& FirstDescriptorSection() { return Section(7); }
    TIPTCSection& ObjectDataSection() { return Section(8); }
    TIPTCSection& SecondDescriptorSection() { return Section(9); }
    TEnumerator GetEnumerator() { return TEnumerator(*this); }
    bool UTF8Encoded();
    // Re-encodes the text datasets; numbers and binary datasets keep their bytes.
    void SetUTF8Encoded(bool value);
    bool AlwaysAssumeUTF8Encoding = false;

    void AddFromStream(TStream& stream);
    void LoadFromStream(TStream& stream) override;
    void SaveToStream(TStream& stream) override;
    void SortTags();
    // Shares another container's waiting block, or copies its datasets in their order; null clears.
    void Assign(TIPTCData* source);
    void LoadPendingData();

    // The first IPTC resource of a JPEG file's Photoshop APP13 segments or of a PSD file, or tag
    // 33723 of a TIFF file's main directory; a picture without one clears the data. False, and
    // cleared, for data that is none of these formats.
    bool LoadFromGraphic(TStream& stream);
    bool LoadFromGraphic(IStreamPersist& graphic);
    bool LoadFromGraphic(const std::string& fileName);
    // Replaces the picture's IPTC data in place, keeping its other resources; empty data removes
    // it. EUnsupportedGraphicFormat for anything but a JPEG, PSD or TIFF file.
    void SaveToGraphic(const std::string& fileName);
    void SaveToGraphic(IStreamPersist& graphic);
    // Replaces tag 33723 of a TIFF file's main directory when it holds IPTC data.
    ITiffRewriteCallback& TiffRewriteCallback() { return FTiffRewriteCallback; }

    // The standard datasets of records 1 and 2.
    // Each reads a waiting block first. Getters answer empty or missing for an absent or
    // unreadable dataset; setters given an empty or missing value remove the dataset(s).

    // Record 1, the envelope.
    TWordTagValue ModelVersion();
    void SetModelVersion(TWordTagValue value);
    std::string Destination();
    void SetDestination(const std::string& value);
    TWordTagValue FileFormat();
    void SetFileFormat(TWordTagValue value);
    TWordTagValue FileFormatVersion();
    void SetFileFormatVersion(TWordTagValue value);
    std::string ServiceIdentifier();
    void SetServiceIdentifier(const std::string& value);
    std::string EnvelopeNumberString();
    void SetEnvelopeNumberString(const std::string& value);
    std::string ProductID();
    void SetProductID(const std::string& value);
    TIPTCPriority EnvelopePriority();
    void SetEnvelopePriority(TIPTCPriority value);
    TDateTimeTagValue DateSent();
    void SetDateSent(TDateTimeTagValue value);
    std::string TimeSent();
    void SetTimeSent(const std::string& value);
    // Local time as stored; the stored offset is not applied.
    TDateTimeTagValue DateTimeSent();
    // With the local zone's offset at the moment of the call.
    void SetDateTimeSent(TDateTimeTagValue value);
    void SetDateTimeSent(TDateTimeTagValue value, bool aheadOfUtc, uint8_t utcOffsetHrs,
                         uint8_t utcOffsetMins);
    std::string UNOCode();
    void SetUNOCode(const std::string& value);
    TWordTagValue ARMIdentifier();
    void SetARMIdentifier(TWordTagValue value);
    TWordTagValue ARMVersion();
    void SetARMVersion(TWordTagValue value);

    // Record 2, the application record.
    TWordTagValue RecordVersion();
    void SetRecordVersion(TWordTagValue value);
    std::string ObjectTypeRef();
    void SetObjectTypeRef(const std::string& value);
    std::string ObjectAttributeRef();
    void SetObjectAttributeRef(const std::string& value);
    std::string ObjectName();
    void SetObjectName(const std::string& value);
    std::string EditStatus();
    void SetEditStatus(const std::string& value);
    TIPTCPriority Urgency();
    void SetUrgency(TIPTCPriority value);
    TIPTCStringArray SubjectRefs();
    void SetSubjectRefs(const TIPTCStringArray& value);
    std::string CategoryCode();
    void SetCategoryCode(const std::string& value);
    TIPTCStringArray SupplementaryCategories();
    void SetSupplementaryCategories(const TIPTCStringArray& value);
    std::string FixtureIdentifier();
    void SetFixtureIdentifier(const std::string& value);
    TIPTCStringArray Keywords();
    void SetKeywords(const TIPTCStringArray& value);
    // Clears dest first.
    void GetKeywords(TIPTCStringArray& dest);
    TIPTCStringArray ContentLocationCodes();
    void SetContentLocationCodes(const TIPTCStringArray& value);
    TIPTCStringArray ContentLocationNames();
    void SetContentLocationNames(const TIPTCStringArray& value);
    // Codes paired with names.
    TIPTCRepeatablePairs ContentLocations();
    void SetContentLocations(const TIPTCRepeatablePairs& value);
    void GetContentLocationValues(TIPTCStringArray& strings, bool clearDestFirst);
    void SetContentLocationValues(const TIPTCStringArray& strings);
    TDateTimeTagValue ReleaseDate();
    void SetReleaseDate(TDateTimeTagValue value);
    TDateTimeTagValue ExpirationDate();
    void SetExpirationDate(TDateTimeTagValue value);
    std::string SpecialInstructions();
    void SetSpecialInstructions(const std::string& value);
    TIPTCActionAdvised ActionAdvised();
    void SetActionAdvised(TIPTCActionAdvised value);
    TDateTimeTagValue DateCreated();
    void SetDateCreated(TDateTimeTagValue value);
    // Local time as stored; the stored offset is not applied.
    TDateTimeTagValue DateTimeCreated();
    // With the local zone's offset at the moment of the call.
    void SetDateTimeCreated(TDateTimeTagValue value);
    void SetDateTimeCreated(TDateTimeTagValue value, bool aheadOfUtc, uint8_t utcOffsetHrs,
                            uint8_t utcOffsetMins);
    TDateTimeTagValue DigitalCreationDate();
    void SetDigitalCreationDate(TDateTimeTagValue value);
    std::string OriginatingProgram();
    void SetOriginatingProgram(const std::string& value);
    std::string ProgramVersion();
    void SetProgramVersion(const std::string& value);
    std::string ObjectCycleCode();
    void SetObjectCycleCode(const std::string& value);
    TIPTCStringArray Bylines();
    void SetBylines(const TIPTCStringArray& value);
    TIPTCStringArray BylineTitles();
    void SetBylineTitles(const TIPTCStringArray& value);
    // Bylines paired with their titles.
    TIPTCRepeatablePairs BylineDetails();
    void SetBylineDetails(const TIPTCRepeatablePairs& value);
    void GetBylineDetails(TIPTCStringArray& strings, bool clearDestFirst);
    void SetBylineDetails(const TIPTCStringArray& strings);
    // The byline details as name=value lines, dest cleared first.
    void GetBylineValues(TIPTCStringArray& strings);
    void SetBylineValues(const TIPTCStringArray& strings);
    void GetPSCreatorValues(TIPTCStringArray& strings);
    void SetPSCreatorValues(const TIPTCStringArray& strings);
    std::string City();
    void SetCity(const std::string& value);
    std::string SubLocation();
    void SetSubLocation(const std::string& value);
    std::string ProvinceOrState();
    void SetProvinceOrState(const std::string& value);
    std::string CountryCode();
    void SetCountryCode(const std::string& value);
    std::string CountryName();
    void SetCountryName(const std::string& value);
    std::string OriginalTransmissionRef();
    void SetOriginalTransmissionRef(const std::string& value);
    std::string Headline();
    void SetHeadline(const std::string& value);
    std::string Credit();
    void SetCredit(const std::string& value);
    std::string Source();
    void SetSource(const std::string& value);
    std::string CopyrightNotice();
    void SetCopyrightNotice(const std::string& value);
    TIPTCStringArray Contacts();
    void SetContacts(const TIPTCStringArray& value);
    std::string CaptionOrAbstract();
    void SetCaptionOrAbstract(const std::string& value);
    TIPTCStringArray WritersOrEditors();
    void SetWritersOrEditors(const TIPTCStringArray& value);
    std::string ImageTypeCode();
    void SetImageTypeCode(const std::string& value);
    std::string LanguageIdentifier();
    void SetLanguageIdentifier(const std::string& value);
    std::string AudioTypeCode();
    void SetAudioTypeCode(const std::string& value);

    // Photoshop's names for some of the text datasets above; the creator and the creator's job
    // title are the first byline and the first byline title.
    std::string PSDocumentTitle();
    void SetPSDocumentTitle(const std::string& value);
    std::string PSCreator();
    void SetPSCreator(const std::string& value);
    std::string PSCreatorJobTitle();
    void SetPSCreatorJobTitle(const std::string& value);
    std::string PSCopyrightNotice();
    void SetPSCopyrightNotice(const std::string& value);
    std::string PSDescription();
    void SetPSDescription(const std::string& value);

private:
    friend class TIPTCTag;
    bool FlagWithoutLoading() const { return FUTF8Encoded; }

    std::shared_ptr<IMetadataBlock> FDataToLazyLoad;
    TMetadataLoadErrors FLoadErrors;
    std::array<std::unique_ptr<TIPTCSection>, 9> FSections;
    bool FUTF8Encoded = true;
    TSimpleTiffRewriteCallbackImpl FTiffRewriteCallback;
};

}  // namespace lumivo
