/*
 * Holds the tags of one TIFF directory in a list of shared pointers kept sorted by tag ID, so
 * lookups can binary-search. Tags call back into their section: CheckTagChange before an edit, and
 * TagChanged or TagDeleting after one; the section then keeps the order and reports through
 * Changed to the owning data object. Only TExtendableExifSection may add tags, rename them or grow
 * data past its original size; a plain section can only edit in place. Typed getters return a
 * default or a "missing" value instead of failing. Setters create tags when needed, and an empty
 * text removes the tag. The section also serves as an ITiffDirectory for enumeration and lookup.
 */
#include "exif/model/exif_section.h"

#include <algorithm>
#include <cstring>

#include "exif/base/exif_exceptions.h"
#include "exif/model/exif_date_text.h"
#include "exif/platform/number_text.h"
#include "exif/platform/text.h"
#include "exif/tiff/tag_ids.h"

namespace lumivo {

namespace {

class TSectionTagEnumerator : public ITiffDirectoryEnumerator {
public:
    // Wraps the section's own enumerator so that callers receive shared handles to the tags rather
    // than raw pointers.
    explicit TSectionTagEnumerator(TExifSection::TEnumerator inner) : FInner(inner) {}
    std::shared_ptr<ITiffTag> Current() override { return FInner.CurrentHandle(); }
    bool MoveNext() override { return FInner.MoveNext(); }

private:
    TExifSection::TEnumerator FInner;
};

// These type groups decide which stored integer types a typed read may widen from.
bool IsByteSizedInteger(uint16_t t) {
    return t == tdByte || t == tdSByte;
}
bool IsWordSizedInteger(uint16_t t) {
    return t == tdShort || t == tdSShort;
}
bool IsLongSizedInteger(uint16_t t) {
    return t == tdLong || t == tdSLong;
}

}  // namespace

// The owner may be null; every owner callback in this file checks it first.
TExifSection::TExifSection(TCustomExifData* owner, TExifSectionKindEx kind) : FKind(kind), FOwner(owner) {}

TExifSection::~TExifSection() {
    // Detached first, so that no tag reports to a section that is going away.
    while (!FTagList.empty()) {
        // Tags are shared (LookupTag and the enumerator hand out owning pointers), so a tag can
        // outlive its section and must not keep a pointer to it.
        FTagList.back()->FSection = nullptr;
        FTagList.pop_back();
    }
}

bool TExifSection::IsExtendable() const {
    // Extendability depends on the dynamic type and not on a flag, so only objects created as
    // TExtendableExifSection pass.
    return dynamic_cast<const TExtendableExifSection*>(this) != nullptr;
}

int TExifSection::IndexOf(TTiffTagID id) const {
    // The list is kept in ID order, so the first tag not below the ID is the one or there is none.
    auto at = std::lower_bound(
        FTagList.begin(), FTagList.end(), id,
        [](const std::shared_ptr<TExifTag>& tag, TTiffTagID value) { return tag->FID < value; });
    // -1 is returned both for an empty list and when the nearest tag has a different ID.
    if (at == FTagList.end() || (*at)->FID != id) return -1;
    return static_cast<int>(at - FTagList.begin());
}

TExifTag* TExifSection::Find(TTiffTagID id) const {
    int index = IndexOf(id);
    return index < 0 ? nullptr : FTagList[static_cast<size_t>(index)].get();
}

bool TExifSection::Find(TTiffTagID id, TExifTag*& tag) const {
    tag = Find(id);
    return tag != nullptr;
}

bool TExifSection::TagExists(TTiffTagID id, TTiffDataTypes validDataTypes, int32_t minElementCount,
                             int32_t maxElementCount) {
    // A tag counts as present only if its type is in the given set and its element count is within
    // the inclusive bounds.
    TExifTag* tag = Find(id);
    return tag != nullptr && validDataTypes.Contains(tag->FDataType) &&
           tag->FElementCount >= minElementCount && tag->FElementCount <= maxElementCount;
}

void TExifSection::Changed() {
    // User-defined sections track their own modified flag but never notify the owner.
    FModified = true;
    if (FOwner != nullptr && FKind != esUserDefined) FOwner->Changed(this);
}

TExifTag* TExifSection::Add(TTiffTagID id, TTiffDataType dataType, int32_t elementCount) {
    // A plain section throws before the scan, so a fixed directory never gains a tag.
    if (!IsExtendable()) throw EIllegalEditOfExifData();
    size_t at = FTagList.size();
    // The scan rejects a duplicate ID and finds the first larger ID to insert before. For example,
    // with IDs 100 and 300, adding 200 goes to index 1.
    for (size_t i = 0; i < FTagList.size(); ++i) {
        if (FTagList[i]->FID == id) throw ETagAlreadyExists(id);
        if (FTagList[i]->FID > id) {
            at = i;
            break;
        }
    }
    auto tag = std::make_shared<TExifTag>(this, id, dataType, elementCount);
    TExifTag* result = tag.get();
    FTagList.insert(FTagList.begin() + static_cast<std::ptrdiff_t>(at), std::move(tag));
    Changed();
    return result;
}

void TExifSection::CheckTagChange(TExifTag& tag, TTiffTagID newID, TTiffDataType newDataType,
                                  int32_t newElementCount) {
    // Changing a tag's ID needs an extendable section and an unused target ID.
    if (newID != tag.FID) {
        if (!IsExtendable()) throw EIllegalEditOfExifData();
        if (Find(newID) != nullptr) throw ETagAlreadyExists(newID);
    }
    int64_t newSize = TiffDataSize(newDataType, newElementCount);
    // Data of 4 bytes or less fits the directory entry, so it may always change. Larger data may
    // grow past the original size only in an extendable section. For example, ASCII 20 where 16
    // bytes were loaded is refused in a fixed section.
    if (newSize > 4 && newSize > tag.FOriginalDataSize && !IsExtendable()) throw EIllegalEditOfExifData();
    // Editing the maker note in the details section makes the owner reset its stored maker-note
    // type.
    if (FKind == esDetails && FOwner != nullptr && tag.FID == ttMakerNote) FOwner->ResetMakerNoteType();
}

void TExifSection::TagChanged(TExifTag& tag, TTagChangeKind kind) {
    // After an ID change, the tag is taken out and reinserted before the first tag with an equal
    // or larger ID, which keeps the list sorted for IndexOf.
    if (kind == ckId) {
        auto from =
            std::find_if(FTagList.begin(), FTagList.end(), [&](const auto& t) { return t.get() == &tag; });
        if (from != FTagList.end()) {
            std::shared_ptr<TExifTag> moving = std::move(*from);
            FTagList.erase(from);
            auto to = std::find_if(FTagList.begin(), FTagList.end(),
                                   [&](const auto& t) { return t->FID >= tag.FID; });
            FTagList.insert(to, std::move(moving));
        }
    }
    Changed();
}

void TExifSection::DeleteAt(size_t index) {
    std::shared_ptr<TExifTag> tag = std::move(FTagList[index]);
    FTagList.erase(FTagList.begin() + static_cast<std::ptrdiff_t>(index));
    // The tag is detached before the maker-note reset and the notification, so nothing reaches it
    // through the section while it is being removed.
    tag->FSection = nullptr;
    if (tag->FID == ttMakerNote && FKind == esDetails && FOwner != nullptr) FOwner->ResetMakerNoteType();
    tag.reset();
    Changed();
}

void TExifSection::TagDeleting(TExifTag& tag) {
    // This is the tag-initiated removal path; a tag that is not in the list is ignored.
    auto at = std::find_if(FTagList.begin(), FTagList.end(), [&](const auto& t) { return t.get() == &tag; });
    if (at != FTagList.end()) DeleteAt(static_cast<size_t>(at - FTagList.begin()));
}

bool TExifSection::Remove(TTiffTagID id) {
    int index = IndexOf(id);
    if (index < 0) return false;
    DeleteAt(static_cast<size_t>(index));
    return true;
}

void TExifSection::Remove(std::span<const TTiffTagID> ids) {
    TUpdateBracket bracket(FOwner);
    // Walking backwards keeps the remaining indices valid after each erase; IDs that are absent or
    // listed twice do no harm.
    for (size_t i = FTagList.size(); i-- > 0;) {
        if (std::find(ids.begin(), ids.end(), FTagList[i]->FID) != ids.end()) DeleteAt(i);
    }
}

bool TExifSection::RemovePaddingTag() {
    // Only the first padding tag found is removed per call.
    for (size_t i = 0; i < FTagList.size(); ++i) {
        if (FTagList[i]->IsPadding()) {
            DeleteAt(i);
            return true;
        }
    }
    return false;
}

void TExifSection::Clear() {
    // The load errors are cleared along with the tags, so a reloaded section carries only the new
    // directory's errors.
    FLoadErrors = {};
    TUpdateBracket bracket(FOwner);
    for (size_t i = FTagList.size(); i-- > 0;) DeleteAt(i);
}

void TExifSection::LoadFromDirectory(IFoundTiffDirectory& directory, bool tiffFile) {
    Clear();
    FLoadErrors = directory.LoadErrors();
    auto infos = directory.TagInfo();
    // The header offset of the first tag is recorded, or 0 when the directory has no tags.
    FFirstTagHeaderOffset = infos->empty() ? 0 : infos->front().HeaderOffset;
    FTagList.reserve(infos->size());
    auto parser = directory.Parser();
    for (const TTiffTagInfo& info : *infos) {
        // In a TIFF file the general directory also holds image-structure tags, so only those that
        // IsMainDirectoryExifTag accepts are kept.
        if (tiffFile && FKind == esGeneral && !IsMainDirectoryExifTag(info.ID, info.DataType)) continue;
        FTagList.push_back(std::make_shared<TExifTag>(this, info, *parser));
    }
    auto byID = [](const auto& a, const auto& b) { return a->FID < b->FID; };
    // Directories are stored in ID order almost always; only the others need the sort.
    if (!std::is_sorted(FTagList.begin(), FTagList.end(), byID))
        std::stable_sort(FTagList.begin(), FTagList.end(), byID);
    // Clear and Add may have set the flag, but a freshly loaded section is not modified.
    FModified = false;
}

TExifTag& TExifSection::LoadTag(TTiffTagID id, TTiffDataType dataType, std::span<const uint8_t> bytes,
                                int64_t originalOffset) {
    // Only types with one-byte elements are accepted, because the bytes are taken as the element
    // data one for one.
    if (!IsValidDataType(dataType) || ElementSizeTable[dataType] != 1) throw ERangeError();
    TExifTag* tag = Find(id);
    if (tag == nullptr) {
        auto added = std::make_shared<TExifTag>(this, id, dataType, 0);
        tag = added.get();
        auto at = std::find_if(FTagList.begin(), FTagList.end(), [&](const auto& t) { return t->FID > id; });
        FTagList.insert(at, std::move(added));
    } else {
        // An existing tag has its type replaced, not its position, and SetLoadedData then replaces
        // its bytes.
        tag->FDataType = dataType;
    }
    tag->SetLoadedData(bytes, originalOffset);
    return *tag;
}

// Typed reads.

bool TExifSection::TryGetByteValue(TTiffTagID id, int index, uint8_t& value) const {
    TExifTag* tag = Find(id);
    if (tag == nullptr || index < 0 || index >= tag->FElementCount) return false;
    // UNDEFINED is also read here, as a raw byte.
    if (!IsByteSizedInteger(tag->FDataType) && tag->FDataType != tdUndefined) return false;
    value = tag->FData[static_cast<size_t>(index)];
    return true;
}

bool TExifSection::TryGetWordValue(TTiffTagID id, int index, uint16_t& value) const {
    TExifTag* tag = Find(id);
    // A byte or short value may be read as a word; long and other types are refused.
    if (tag == nullptr || !(IsByteSizedInteger(tag->FDataType) || IsWordSizedInteger(tag->FDataType)))
        return false;
    if (index < 0 || index >= tag->FElementCount) return false;
    value = tag->ReadWord(index, 0);
    return true;
}

bool TExifSection::TryGetLongWordValue(TTiffTagID id, int index, uint32_t& value) const {
    TExifTag* tag = Find(id);
    if (tag == nullptr || index < 0 || index >= tag->FElementCount) return false;
    uint16_t t = tag->FDataType;
    if (!(IsByteSizedInteger(t) || IsWordSizedInteger(t) || IsLongSizedInteger(t))) return false;
    // Any integer width up to 32 bits is accepted and read through the tag's own widening.
    value = tag->ReadLongWord(index, 0);
    return true;
}

bool TExifSection::TryGetStringValue(TTiffTagID id, std::string& value) const {
    TExifTag* tag = Find(id);
    if (tag == nullptr || tag->FDataType != tdAscii || tag->FElementCount < 1) return false;
    // Cameras pad a text with zeros and leave stray bytes behind them; the text ends at the first.
    const auto* bytes = tag->FData.data();
    size_t length = tag->FData.size();
    if (const void* zero = std::memchr(bytes, 0, length)) {
        length = static_cast<size_t>(static_cast<const uint8_t*>(zero) - bytes);
    } else if (tag->FData.back() <= 32) {
        --length;
    }
    value = AnsiToUtf8(std::string_view(reinterpret_cast<const char*>(bytes), length));
    return true;
}

bool TExifSection::TryGetWindowsStringValue(TTiffTagID id, std::string& value) const {
    TExifTag* tag = Find(id);
    if (tag == nullptr || tag->FDataType != tdByte || tag->FElementCount < 2) return false;
    // The last UTF-16 unit is assumed to be the terminator and is left out. For example, 10 bytes
    // give 4 units, and 9 bytes also give 4. With exactly 2 bytes the result is an empty string
    // and true is returned.
    std::u16string wide(static_cast<size_t>(tag->FElementCount / 2 - 1), u'\0');
    std::memcpy(wide.data(), tag->FData.data(), wide.size() * 2);
    value = Utf16ToUtf8(wide);
    return true;
}

uint8_t TExifSection::GetByteValue(TTiffTagID id, int index, uint8_t defaultValue, uint8_t minValue,
                                   uint8_t maxValue) const {
    uint8_t value;
    // A value outside the min to max range gives the default, exactly as if the tag were absent.
    return TryGetByteValue(id, index, value) && value >= minValue && value <= maxValue ? value : defaultValue;
}

uint16_t TExifSection::GetWordValue(TTiffTagID id, int index, uint16_t defaultValue, uint16_t minValue,
                                    uint16_t maxValue) const {
    uint16_t value;
    return TryGetWordValue(id, index, value) && value >= minValue && value <= maxValue ? value : defaultValue;
}

int16_t TExifSection::GetSmallIntValue(TTiffTagID id, int index, int16_t defaultValue, int16_t minValue,
                                       int16_t maxValue) const {
    uint16_t raw;
    if (!TryGetWordValue(id, index, raw)) return defaultValue;
    // The stored 16 bits are reinterpreted as signed before the range check, so 0xFFFF reads as
    // -1.
    auto value = static_cast<int16_t>(raw);
    return value >= minValue && value <= maxValue ? value : defaultValue;
}

TWordTagValue TExifSection::GetWordValue(TTiffTagID id, int index) const {
    uint16_t value;
    return TryGetWordValue(id, index, value) ? TWordTagValue(value) : TWordTagValue();
}

TLongWordTagValue TExifSection::GetLongWordValue(TTiffTagID id, int index) const {
    uint32_t value;
    return TryGetLongWordValue(id, index, value) ? TLongWordTagValue(value) : TLongWordTagValue();
}

uint32_t TExifSection::GetLongWordValue(TTiffTagID id, int index, uint32_t defaultValue) const {
    uint32_t value;
    return TryGetLongWordValue(id, index, value) ? value : defaultValue;
}

TLongIntTagValue TExifSection::GetLongIntValue(TTiffTagID id, int index) const {
    uint32_t value;
    // The 32 bits are reinterpreted as signed, so large stored values read back as negative.
    return TryGetLongWordValue(id, index, value) ? TLongIntTagValue(static_cast<int32_t>(value))
                                                 : TLongIntTagValue();
}

int32_t TExifSection::GetLongIntValue(TTiffTagID id, int index, int32_t defaultValue) const {
    uint32_t value;
    return TryGetLongWordValue(id, index, value) ? static_cast<int32_t>(value) : defaultValue;
}

TTiffLongWordFraction TExifSection::GetFractionValue(TTiffTagID id, int index) const {
    return GetFractionValue(id, index, TTiffLongWordFraction{});
}

TTiffLongWordFraction TExifSection::GetFractionValue(TTiffTagID id, int index,
                                                     TTiffLongWordFraction defaultValue) const {
    TExifTag* tag = Find(id);
    return tag == nullptr ? defaultValue : tag->ReadFraction(index, defaultValue);
}

std::string TExifSection::GetStringValue(TTiffTagID id, const std::string& defaultValue) const {
    std::string value;
    return TryGetStringValue(id, value) ? value : defaultValue;
}

std::string TExifSection::GetWindowsStringValue(TTiffTagID id, const std::string& defaultValue) const {
    std::string value;
    return TryGetWindowsStringValue(id, value) ? value : defaultValue;
}

TDateTimeTagValue TExifSection::GetDateTimeValue(TTiffTagID mainID, TTiffTagID subSecsID) const {
    TDateTime value;
    if (!TryExifTextToDateTime(GetStringValue(mainID, ""), value))
        return TDateTimeTagValue::CreateMissingOrInvalid();
    if (subSecsID != 0 && FOwner != nullptr) {
        // The sub-second tag is always looked up in the details section, whichever section holds
        // the main date.
        TExifTag* subSecs = FOwner->GetSection(esDetails).Find(subSecsID);
        if (subSecs != nullptr && subSecs->FDataType == tdAscii && subSecs->FElementCount > 1) {
            // At most three digits are used, and the count leaves out the terminator. For example,
            // "5" is padded to "500" (500 ms), and "1234" is cut to "123".
            size_t take = static_cast<size_t>(std::min(3, subSecs->FElementCount - 1));
            std::string digits(reinterpret_cast<const char*>(subSecs->FData.data()), take);
            digits.resize(3, '0');
            int32_t millis;
            if (TryStrToInt(digits, millis)) {
                // Before 1899-12-30 the time of day counts away from zero.
                double delta = static_cast<double>(millis) / 86400000.0;
                value = value >= 0 ? value + delta : value - delta;
            }
        }
    }
    return TDateTimeTagValue(value);
}

// Typed writes.

TExifTag* TExifSection::SetElementValue(TTiffTagID id, TTiffDataType dataType, int index, const void* value) {
    // The tag grows to at least index + 1 elements, or is created with that count; Add throws in a
    // fixed section. The value must point to one element of the given type.
    if (index < 0) throw ERangeError();
    TExifTag* tag = Find(id);
    if (tag != nullptr) {
        tag->UpdateData(dataType, std::max(tag->FElementCount, index + 1), nullptr);
    } else {
        tag = Add(id, dataType, index + 1);
    }
    size_t size = ElementSizeTable[dataType];
    uint8_t* at = tag->FData.data() + static_cast<size_t>(index) * size;
    // The element is written, and the change reported, only when its bytes differ, so setting an
    // unchanged value causes no notification.
    if (std::memcmp(at, value, size) != 0) {
        std::memcpy(at, value, size);
        tag->Changed(ckValue);
    }
    return tag;
}

TExifTag* TExifSection::SetByteValue(TTiffTagID id, int index, uint8_t value) {
    return SetElementValue(id, tdByte, index, &value);
}

TExifTag* TExifSection::SetWordValue(TTiffTagID id, int index, uint16_t value) {
    return SetElementValue(id, tdShort, index, &value);
}

TExifTag* TExifSection::SetLongWordValue(TTiffTagID id, int index, uint32_t value) {
    return SetElementValue(id, tdLong, index, &value);
}

void TExifSection::SetFractionElement(TTiffTagID id, int index, const void* value, TTiffDataType dataType) {
    uint64_t bits;
    std::memcpy(&bits, value, 8);
    // Any non-zero bit pattern is stored normally. An all-zero fraction is treated as clearing
    // that element.
    if (bits != 0) {
        SetElementValue(id, dataType, index, value);
        return;
    }
    TExifTag* tag = Find(id);
    // Clearing an element past the end, or on an absent tag, does nothing.
    if (tag == nullptr || index >= tag->FElementCount) return;
    // Clearing the last element shrinks the tag, and clearing its only element deletes it. For
    // example, three rationals with index 2 cleared leave a count of 2. A zero in the middle is
    // stored as a value.
    if (index == tag->FElementCount - 1) {
        if (index == 0) {
            tag->Delete();
        } else {
            tag->SetElementCount(index);
        }
    } else {
        SetElementValue(id, dataType, index, value);
    }
}

void TExifSection::SetFractionValue(TTiffTagID id, int index, TTiffLongWordFraction value) {
    SetFractionElement(id, index, &value, tdRational);
}

void TExifSection::SetSignedFractionValue(TTiffTagID id, int index, TTiffLongIntFraction value) {
    SetFractionElement(id, index, &value, tdSRational);
}

TExifTag* TExifSection::FindOrAdd(TTiffTagID id, TTiffDataType dataType, int32_t elementCount) {
    TExifTag* tag = Find(id);
    return tag != nullptr ? tag : Add(id, dataType, elementCount);
}

void TExifSection::SetStringValue(TTiffTagID id, const std::string& value) {
    // An empty text removes the tag instead of storing only a terminator.
    if (value.empty()) {
        Remove(id);
        return;
    }
    // With EnforceASCII set, non-ASCII text throws ENotOnlyASCIIError before the tag is touched.
    if (FOwner != nullptr && FOwner->EnforceASCII() && !IsAsciiText(value)) throw ENotOnlyASCIIError();
    std::string bytes = Utf8ToAnsi(value);
    bytes += '\0';
    // The count includes the terminator; for example, "Nikon" becomes 6 ASCII elements.
    auto count = static_cast<int32_t>(bytes.size());
    FindOrAdd(id, tdAscii, count)->UpdateData(tdAscii, count, bytes.data());
}

void TExifSection::SetWindowsStringValue(TTiffTagID id, const std::string& value) {
    if (value.empty()) {
        Remove(id);
        return;
    }
    std::u16string wide = Utf8ToUtf16(value);
    wide += u'\0';
    // The count is in bytes and includes the terminating unit; for example, "Hi" becomes 3 units,
    // or 6 bytes.
    auto count = static_cast<int32_t>(wide.size() * 2);
    FindOrAdd(id, tdByte, count)->UpdateData(tdByte, count, wide.data());
}

void TExifSection::SetDateTimeValue(TTiffTagID mainID, TTiffTagID subSecsID, TDateTimeTagValue value) {
    TExifTag* subSecs = nullptr;
    if (FOwner != nullptr && subSecsID != 0) {
        TExifSection& details = FOwner->GetSection(esDetails);
        subSecs = details.Find(subSecsID);
        // A missing sub-second tag is added only for a valid value with AlwaysWritePreciseTimes
        // set, and it starts with 4 ASCII elements.
        if (subSecs == nullptr && !value.MissingOrInvalid() && FOwner->AlwaysWritePreciseTimes()) {
            subSecs = details.Add(subSecsID, tdAscii, 4);
        }
    }
    // A missing or invalid value removes both the main tag and the sub-second tag.
    if (value.MissingOrInvalid()) {
        Remove(mainID);
        if (subSecs != nullptr) subSecs->Delete();
        return;
    }
    SetStringValue(mainID, DateTimeToExifText(value.Value()));
    if (subSecs != nullptr) {
        // The type is reset to ASCII first, so an existing sub-second tag of another type still
        // receives the text.
        subSecs->SetDataType(tdAscii);
        subSecs->SetAsString(SubSecText(value.Value()));
    }
}

// As a TIFF directory.

std::shared_ptr<ITiffDirectoryEnumerator> TExifSection::GetEnumerator() {
    return std::make_shared<TSectionTagEnumerator>(Tags());
}

int32_t TExifSection::DirIndex() {
    // The general directory is 0 and the thumbnail is 1; other sections are identified by the ID
    // of the tag that points to them, or -1 when there is none.
    switch (FKind) {
        case esGeneral:
            return 0;
        case esThumbnail:
            return 1;
        default: {
            TTiffTagID pointer = SubDirectoryTagOf(FKind);
            return pointer != 0 ? pointer : -1;
        }
    }
}

TTiffTagID SubDirectoryTagOf(TExifSectionKind kind) {
    switch (kind) {
        case esDetails:
            return ttExifOffset;
        case esInterop:
            return ttInteropOffset;
        case esGPS:
            return ttGPSOffset;
        default:
            return 0;
    }
}

ITiffDirectory* TExifSection::ParentDirectory() {
    // Without an owner there is no parent. Details and GPS hang off the general directory; interop
    // and the maker note hang off details.
    if (FOwner == nullptr) return nullptr;
    switch (FKind) {
        case esDetails:
        case esGPS:
            return &FOwner->GetSection(esGeneral);
        case esInterop:
        case esMakerNote:
            return &FOwner->GetSection(esDetails);
        default:
            return nullptr;
    }
}

bool TExifSection::LookupTag(TTiffTagID id, std::shared_ptr<ITiffTag>& tag) {
    int index = IndexOf(id);
    if (index < 0) return false;
    // The caller receives shared ownership of the tag, which is why the destructor detaches tags.
    tag = FTagList[static_cast<size_t>(index)];
    return true;
}

// The extendable section.

TExifTag* TExtendableExifSection::Add(TTiffTagID id, TTiffDataType dataType, int32_t elementCount) {
    return TExifSection::Add(id, dataType, elementCount);
}

TExifTag* TExtendableExifSection::AddOrUpdate(TTiffTagID id, TTiffDataType dataType, int32_t elementCount) {
    TExifTag* tag = Find(id);
    if (tag == nullptr) return Add(id, dataType, elementCount);
    // An existing tag is retyped and resized here, without new data, and keeps its place in the
    // list.
    tag->UpdateData(dataType, elementCount, nullptr);
    return tag;
}

TExifTag* TExtendableExifSection::AddOrUpdate(TTiffTagID id, TTiffDataType dataType, int32_t elementCount,
                                              const void* data) {
    TExifTag* tag = Find(id);
    // The same data is applied whether the tag was just added or already existed.
    if (tag == nullptr) tag = Add(id, dataType, elementCount);
    tag->UpdateData(dataType, elementCount, data);
    return tag;
}

TExifTag* TExtendableExifSection::AddOrUpdate(TTiffTagID id, TTiffDataType dataType, IStreamPersist* source) {
    TMemoryStream bytes;
    if (source != nullptr) source->SaveToStream(bytes);
    // An invalid type is sized like UNDEFINED so the division below has a valid element size.
    int64_t elementSize = ElementSizeTable[IsValidDataType(dataType) ? dataType : tdUndefined];
    // The byte count is rounded up to whole elements. For example, 5 bytes of 2-byte SHORT give 3
    // elements, or 6 bytes.
    int64_t count = (bytes.Size() + elementSize - 1) / elementSize;
    // This check rejects counts whose byte size would not fit in 32 bits.
    if (count > 2147483647 / elementSize) throw ERangeError();
    bytes.SetSize(count * elementSize);  // the last element's missing bytes read as zero
    return AddOrUpdate(id, dataType, static_cast<int32_t>(count), bytes.Memory());
}

void TExtendableExifSection::Assign(const TExifSection* source) {
    // Self-assignment is skipped, because Clear would empty the source before it could be copied.
    if (source == this) return;
    TUpdateBracket bracket(Owner());
    Clear();
    if (source != nullptr) CopyTags(*source);
}

void TExtendableExifSection::CopyTags(const TExifSection& section) {
    // Each tag is copied with its ID, type, count and raw bytes through AddOrUpdate.
    for (TExifTag* tag : section.Tags()) {
        AddOrUpdate(tag->ID(), static_cast<TTiffDataType>(tag->DataType()), tag->ElementCount(),
                    tag->DataBytes());
    }
}

bool IsMainDirectoryExifTag(TTiffTagID id, uint16_t dataType) {
    static constexpr TTiffTagID AnyType[] = {270, 271, 272, 274, 282, 283,   296,   305,   306,   315,
                                             318, 319, 529, 531, 532, 33432, 33723, 34665, 34853, 50341};
    // The IDs in AnyType are kept whatever their data type.
    if (std::find(std::begin(AnyType), std::end(AnyType), id) != std::end(AnyType)) return true;
    // The remaining accepted IDs are kept only when stored as BYTE.
    bool byteTag = id == 18246 || (id >= 40091 && id <= 40095) || id == PaddingTagID;
    return byteTag && dataType == tdByte;
}

}  // namespace lumivo
