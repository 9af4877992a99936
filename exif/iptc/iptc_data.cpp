/*
 * Holds IPTC data as nine records (TIPTCSection, IDs 1 to 9), each an ordered list of shared
 * TIPTCTag datasets that point back to their record. TIPTCData can keep a block unparsed in
 * FDataToLazyLoad. Most accessors call LoadPendingData first, and SaveToStream writes an unloaded
 * block back byte for byte. Edits set the record's FModified. FDefinitelySorted is true only when
 * the IDs are known to be in order, which lets Find stop early. Text datasets are converted
 * between UTF-8 and ANSI according to the owner's flag. SaveToStream adds or removes the marker
 * dataset 1:90 to match FUTF8Encoded.
 */
#include "exif/iptc/iptc_data.h"

#include <algorithm>
#include <cstring>

#include "exif/base/iptc_header.h"
#include "exif/base/stream_helper.h"
#include "exif/base/text_helpers.h"
#include "exif/platform/exceptions.h"
#include "exif/platform/number_text.h"
#include "exif/platform/text.h"
#include "exif/tiff/tag_ids.h"

namespace lumivo {

namespace {

// The three bytes stored as dataset 1:90 when the text is UTF-8. Finding them on load sets
// FUTF8Encoded.
const std::string UTF8Marker = "\x1B\x25\x47";

// Matches only dataset 1:90 of a record, and only when its whole content equals the marker.
bool IsUTF8Marker(const TIPTCTag& tag) {
    return tag.Section() != nullptr && tag.Section()->ID() == 1 && tag.ID() == 90 &&
           tag.ReadUTF8String() == UTF8Marker;
}

// Datasets of bytes that are not text: an encoding switch leaves them alone. Records 7 to 9 and
// all of record 3 but its picture number hold numbers, pictures and object data.
constexpr TIPTCSectionID FirstBinaryRecord = 7;
constexpr TIPTCSectionID NewsPhotoRecord = 3;
constexpr TIPTCTagID NewsPhotoPictureNumber = 10;
// Identifies one dataset by its record and dataset number.
struct TDatasetNumber {
    TIPTCSectionID Record;
    TIPTCTagID Dataset;
};
constexpr TDatasetNumber BinaryDatasets[] = {
    {1, 90},   // coded character set: escape sequences
    {2, 125},  // rasterized caption
    {2, 200},  // object preview file format
    {2, 201},  // object preview file format version
    {2, 202},  // object preview data
};

// For example, (3, 10) gives false, (3, 20) true, (8, any) true, (2, 202) true and (2, 25) false.
bool HoldsBytes(TIPTCSectionID record, TIPTCTagID dataset) {
    if (record >= FirstBinaryRecord) return true;
    if (record == NewsPhotoRecord) return dataset != NewsPhotoPictureNumber;
    return std::any_of(std::begin(BinaryDatasets), std::end(BinaryDatasets),
                       [&](const TDatasetNumber& d) { return d.Record == record && d.Dataset == dataset; });
}

// Declared sizes beyond the data are kept, zero-filled, up to the most a plain dataset header can
// declare; a larger (extended) size is cut to the bytes present, so that a few bytes of input can
// never ask for megabytes of memory.
constexpr int64_t MaxZeroFilledSize = 32767;

}  // namespace

// Datasets.

bool TIPTCTag::IsText() const {
    // A dataset without a record is never text, since its record number is unknown.
    return FSection != nullptr && !IsNumeric() && !HoldsBytes(FSection->ID(), FID);
}

// Only 2:0 and 1:0, 1:20, 1:22, 1:120 and 1:122 count as numbers.
bool TIPTCTag::IsNumeric() const {
    if (FSection == nullptr) return false;
    if (FSection->ID() == 2) return FID == 0;
    return FSection->ID() == 1 && (FID == 0 || FID == 20 || FID == 22 || FID == 120 || FID == 122);
}

// Only a change of ID can break the order, so only ctID clears the sorted flag.
void TIPTCTag::Changed(TChangeType type) {
    if (FSection == nullptr) return;
    FSection->FModified = true;
    if (type == ctID) FSection->FDefinitelySorted = false;
}

// A negative size counts as 0. Growing zero-fills the new bytes; shrinking cuts the data.
void TIPTCTag::SetDataSize(int32_t value) {
    value = std::max(value, 0);
    if (value == DataSize()) return;
    FData.resize(static_cast<size_t>(value), 0);
    Changed(ctData);
}

void TIPTCTag::SetID(TIPTCTagID value) {
    if (value == FID) return;
    FID = value;
    Changed(ctID);
}

// A linear search by address; -1 when the dataset has no record.
int TIPTCTag::Index() const {
    if (FSection == nullptr) return -1;
    const auto& tags = FSection->FTags;
    for (size_t i = 0; i < tags.size(); ++i) {
        if (tags[i].get() == this) return static_cast<int>(i);
    }
    return -1;
}

// Move throws when the new index is out of range. A detached dataset ignores the call.
void TIPTCTag::SetIndex(int value) {
    if (FSection != nullptr) FSection->Move(Index(), value);
}

// With the owner's FlagWithoutLoading() set, the bytes are read as UTF-8; otherwise they are
// converted from ANSI. A detached dataset reads as ANSI.
std::string TIPTCTag::ReadString() const {
    bool utf8 =
        FSection != nullptr && FSection->Owner() != nullptr && FSection->Owner()->FlagWithoutLoading();
    std::string_view bytes(reinterpret_cast<const char*>(FData.data()), FData.size());
    return utf8 ? UTF8BytesToString(FData.data(), DataSize()) : AnsiToUtf8(bytes);
}

// Numbers are big-endian: bytes 01 02 give 258, and 4 bytes are read as signed. A numeric dataset
// of any other length falls back to text.
std::string TIPTCTag::AsString() const {
    if (IsNumeric()) {
        const uint8_t* d = FData.data();
        switch (FData.size()) {
            case 1:
                return std::to_string(d[0]);
            case 2:
                return std::to_string(d[0] << 8 | d[1]);
            case 4:
                return std::to_string(
                    static_cast<int32_t>(static_cast<uint32_t>(d[0]) << 24 | d[1] << 16 | d[2] << 8 | d[3]));
            default:
                break;
        }
    }
    return ReadString();
}

// A number is always stored in 2 big-endian bytes, keeping only the low 16 bits: 258 becomes 01
// 02, and 70000 becomes 4464.
void TIPTCTag::SetAsString(const std::string& value) {
    if (IsNumeric()) {
        auto number = static_cast<uint32_t>(StrToInt(value));
        uint8_t bytes[2] = {static_cast<uint8_t>(number >> 8), static_cast<uint8_t>(number)};
        UpdateData(2, bytes);
    } else {
        WriteString(value);
    }
}

void TIPTCTag::WriteBytes(const std::string& bytes) {
    FData.assign(bytes.begin(), bytes.end());
    Changed(ctData);
}

// Converts in the opposite direction from ReadString, so the two round-trip under the same flag.
void TIPTCTag::WriteString(const std::string& text) {
    bool utf8 =
        FSection != nullptr && FSection->Owner() != nullptr && FSection->Owner()->FlagWithoutLoading();
    WriteBytes(utf8 ? text : Utf8ToAnsi(text));
}

// Rewrites the same number of bytes.
void TIPTCTag::UpdateData(const void* buffer) {
    UpdateData(DataSize(), buffer);
}

// The buffer must hold at least newDataSize bytes; a negative size gives empty data.
void TIPTCTag::UpdateData(int32_t newDataSize, const void* buffer) {
    // Copied before the old bytes go: the buffer may be this dataset's own.
    const auto* bytes = static_cast<const uint8_t*>(buffer);
    std::vector<uint8_t> data(static_cast<size_t>(std::max(newDataSize, 0)));
    if (!data.empty()) std::copy(bytes, bytes + data.size(), data.begin());
    FData = std::move(data);
    Changed(ctData);
}

// FData is replaced only after ReadBuffer returns, so a failing stream leaves the old bytes in
// place.
void TIPTCTag::UpdateData(int32_t newDataSize, TStream& source) {
    std::vector<uint8_t> bytes(static_cast<size_t>(std::max(newDataSize, 0)));
    if (!bytes.empty()) source.ReadBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
    FData = std::move(bytes);
    Changed(ctData);
}

// A null source empties the data and keeps the ID. A self-assignment changes nothing.
void TIPTCTag::Assign(const TIPTCTag* source) {
    if (source == nullptr) {
        SetDataSize(0);
        return;
    }
    SetID(source->FID);
    if (source != this) {
        FData = source->FData;
        Changed(ctData);
    }
}

// FSection is cleared before the erase, because the list's pointer may be the last owner, and
// nothing of this dataset may be touched after it.
void TIPTCTag::Delete() {
    if (FSection == nullptr) return;
    auto& tags = FSection->FTags;
    auto at = std::find_if(tags.begin(), tags.end(), [this](const auto& t) { return t.get() == this; });
    if (at == tags.end()) return;
    FSection = nullptr;
    tags.erase(at);  // may free this dataset; the section is not marked modified
}

// Records.

TIPTCSection::~TIPTCSection() {
    // Datasets still held elsewhere through their shared_ptr see no record afterwards.
    for (auto& tag : FTags) tag->FSection = nullptr;
}

// Equal IDs count as sorted.
void TIPTCSection::UpdateSortedFlag() {
    FDefinitelySorted = std::is_sorted(FTags.begin(), FTags.end(),
                                       [](const auto& a, const auto& b) { return a->FID < b->FID; });
}

TIPTCTag* TIPTCSection::GetTag(int index) const {
    if (index < 0 || index >= Count()) throw EListError::IndexOutOfBounds(index);
    return FTags[static_cast<size_t>(index)].get();
}

// The index may equal Count, which appends. The flag is cleared only when the new ID breaks the
// order with a neighbour, and it is never set here: with IDs 5 and 10, inserting 7 at 1 keeps it,
// while inserting 12 at 1 clears it.
TIPTCTag* TIPTCSection::Insert(int index, TIPTCTagID id) {
    if (index < 0 || index > Count()) throw EListError::IndexOutOfBounds(index);
    auto at = static_cast<size_t>(index);
    if ((at < FTags.size() && id > FTags[at]->FID) || (at > 0 && id < FTags[at - 1]->FID))
        FDefinitelySorted = false;
    FTags.insert(FTags.begin() + index, std::make_shared<TIPTCTag>(this, id));
    FModified = true;
    return FTags[at].get();
}

// Goes after the last dataset with a smaller ID, and so before any with the same ID: with IDs 5,
// 10, 10, adding 10 inserts at index 1.
TIPTCTag* TIPTCSection::Add(TIPTCTagID id) {
    int at = 0;
    for (int i = 0; i < Count(); ++i) {
        if (FTags[static_cast<size_t>(i)]->FID < id) at = i + 1;
    }
    return Insert(at, id);
}

// Only the first dataset with the ID is updated.
TIPTCTag* TIPTCSection::AddOrUpdate(TIPTCTagID id, int32_t newDataSize, const void* buffer) {
    TIPTCTag* tag = Find(id);
    if (tag == nullptr) tag = Add(id);
    tag->UpdateData(newDataSize, buffer);
    return tag;
}

// Returns the first match. Stopping at a larger ID is only valid when the list is known to be
// sorted.
TIPTCTag* TIPTCSection::Find(TIPTCTagID id) const {
    for (const auto& tag : FTags) {
        if (tag->FID == id) return tag.get();
        if (FDefinitelySorted && tag->FID > id) break;
    }
    return nullptr;
}

bool TIPTCSection::TagExists(TIPTCTagID id, int32_t minSize) const {
    TIPTCTag* tag = Find(id);
    return tag != nullptr && tag->DataSize() >= minSize;
}

int TIPTCSection::Remove(TIPTCTagID id) {
    return Remove(std::vector<TIPTCTagID>{id});
}

// Deletes from the end so that the indices still to visit stay valid. Returns the smallest removed
// index, or -1 if none: IDs 5, 7, 5 with {5} delete 2 and then 0, and return 0.
int TIPTCSection::Remove(const std::vector<TIPTCTagID>& ids) {
    int smallest = -1;
    for (int i = Count(); i-- > 0;) {
        if (std::find(ids.begin(), ids.end(), FTags[static_cast<size_t>(i)]->FID) != ids.end()) {
            Delete(i);
            smallest = i;
        }
    }
    return smallest;
}

void TIPTCSection::Delete(int index) {
    if (index < 0 || index >= Count()) throw EListError::IndexOutOfBounds(index);
    // Taken out first, so the dataset stays alive until its back-pointer has been cleared.
    std::shared_ptr<TIPTCTag> tag = std::move(FTags[static_cast<size_t>(index)]);
    FTags.erase(FTags.begin() + index);
    tag->FSection = nullptr;
    FModified = true;
    // A list of one dataset or none is sorted whatever its history.
    if (FTags.size() <= 1) FDefinitelySorted = true;
}

void TIPTCSection::Clear() {
    for (int i = Count(); i-- > 0;) Delete(i);
}

// newIndex is a position counted after the removal. The flag is cleared without checking the new
// order.
void TIPTCSection::Move(int curIndex, int newIndex) {
    if (curIndex == newIndex) return;
    if (curIndex < 0 || curIndex >= Count()) throw EListError::IndexOutOfBounds(curIndex);
    if (newIndex < 0 || newIndex >= Count()) throw EListError::IndexOutOfBounds(newIndex);
    std::shared_ptr<TIPTCTag> tag = std::move(FTags[static_cast<size_t>(curIndex)]);
    FTags.erase(FTags.begin() + curIndex);
    FTags.insert(FTags.begin() + newIndex, std::move(tag));
    FModified = true;
    FDefinitelySorted = false;
}

// stable_sort keeps datasets with the same ID in their order. With the flag set, the call returns
// early without marking the record modified.
void TIPTCSection::Sort() {
    if (FDefinitelySorted) return;
    std::stable_sort(FTags.begin(), FTags.end(),
                     [](const auto& a, const auto& b) { return a->FID < b->FID; });
    FModified = true;
    FDefinitelySorted = true;
}

// The container.

TIPTCData::TIPTCData()
    : FTiffRewriteCallback(*this, ttIPTC, [](ITiffTag& tag) {
          return TFoundTiffTag::DetachAsStored(tag)->IsIPTCBlock(true);
      }) {
    // Slot i holds record i + 1; Section() and AddFromStream rely on this mapping.
    for (size_t i = 0; i < FSections.size(); ++i) {
        FSections[i] = std::make_unique<TIPTCSection>(this, static_cast<TIPTCSectionID>(i + 1));
    }
}

// FUTF8Encoded is kept; LoadFromStream resets it.
void TIPTCData::Clear() {
    FLoadErrors = {};
    FDataToLazyLoad.reset();
    for (auto& section : FSections) section->Clear();
}

// A pending block counts as not empty, without being parsed.
bool TIPTCData::Empty() {
    return FDataToLazyLoad == nullptr &&
           std::all_of(FSections.begin(), FSections.end(), [](const auto& s) { return s->Count() == 0; });
}

// Unparsed data is never reported as modified.
bool TIPTCData::Modified() {
    if (FDataToLazyLoad) return false;
    return std::any_of(FSections.begin(), FSections.end(), [](const auto& s) { return s->Modified(); });
}

// Loads first, so the flag applies to the parsed records and is not lost when they are loaded
// later.
void TIPTCData::SetModified(bool value) {
    LoadPendingData();
    for (auto& section : FSections) section->SetModified(value);
}

// Passing the block already held keeps any parsed state. Any other block clears the records first.
void TIPTCData::SetDataToLazyLoad(std::shared_ptr<IMetadataBlock> block) {
    if (block == FDataToLazyLoad) return;
    Clear();
    FDataToLazyLoad = std::move(block);
}

// Only IDs 1 to 9 are accepted; any other ID throws.
TIPTCSection& TIPTCData::Section(TIPTCSectionID id) {
    LoadPendingData();
    if (id < 1 || id > 9) throw EListError::IndexOutOfBounds(id);
    return *FSections[id - 1u];
}

bool TIPTCData::UTF8Encoded() {
    LoadPendingData();
    return FUTF8Encoded;
}

// Texts are read out before FUTF8Encoded changes and written back after it. Numbers and byte
// datasets are left alone.
void TIPTCData::SetUTF8Encoded(bool value) {
    LoadPendingData();
    if (value == FUTF8Encoded) return;
    std::vector<std::pair<TIPTCTag*, std::string>> texts;
    for (auto& section : FSections) {
        for (auto& tag : section->FTags) {
            if (tag->IsText()) texts.emplace_back(tag.get(), tag->ReadString());
        }
    }
    FUTF8Encoded = value;
    for (auto& [tag, text] : texts) tag->WriteString(text);
}

// Reads datasets until no further header can be read. Header size 100 with 40 bytes left keeps 100
// bytes, 60 of them zeros. An extended size of 100000 with 40 bytes left keeps only those 40.
void TIPTCData::AddFromStream(TStream& stream) {
    LoadPendingData();
    TIPTCTagHeader header;
    while (TryReadIPTCHeader(stream, header, false)) {
        TIPTCTag* tag = FSections[header.Record - 1u]->Append(header.DataSet);
        int64_t available = std::max<int64_t>(stream.Size() - stream.Position(), 0);
        int64_t present = std::min<int64_t>(header.Size, available);
        int64_t kept = header.Size > available && header.Size > MaxZeroFilledSize ? present : header.Size;
        tag->FData.assign(static_cast<size_t>(kept), 0);
        if (present > 0) stream.ReadBuffer(tag->FData.data(), present);
        if (IsUTF8Marker(*tag)) FUTF8Encoded = true;
        // A short dataset means the stream is exhausted, so reading stops.
        if (present < header.Size) break;
    }
}

// The encoding starts from AlwaysAssumeUTF8Encoding and becomes UTF-8 if a marker is read. Loaded
// records start unmodified, with the sorted flag taken from their actual order.
void TIPTCData::LoadFromStream(TStream& stream) {
    Clear();
    FUTF8Encoded = AlwaysAssumeUTF8Encoding;
    AddFromStream(stream);
    for (auto& section : FSections) {
        section->FModified = false;
        section->UpdateSortedFlag();
    }
}

// The block is moved out first. It then stays alive while its stream is read, and the
// LoadPendingData inside AddFromStream finds nothing pending and returns.
void TIPTCData::LoadPendingData() {
    if (!FDataToLazyLoad) return;
    std::shared_ptr<IMetadataBlock> block = std::move(FDataToLazyLoad);
    FDataToLazyLoad.reset();
    block->Data().SetPosition(0);
    LoadFromStream(block->Data());
}

// An unloaded block is written unchanged. Otherwise the envelope record's marker is brought in
// line with FUTF8Encoded before writing, which edits the data itself.
void TIPTCData::SaveToStream(TStream& stream) {
    if (FDataToLazyLoad) {
        TCustomMemoryStream& data = FDataToLazyLoad->Data();
        stream.WriteBuffer(data.Memory(), data.Size());
        return;
    }
    TIPTCSection& envelope = *FSections[0];
    if (FUTF8Encoded) {
        envelope.AddOrUpdate(90, 3, UTF8Marker.data());
    } else if (TIPTCTag* marker = envelope.Find(90); marker != nullptr && IsUTF8Marker(*marker)) {
        envelope.Delete(marker->Index());
    }
    for (auto& section : FSections) {
        for (auto& tag : section->FTags) {
            // Each dataset starts with 0x1C, its record and its dataset number, followed by its
            // size.
            uint8_t head[3] = {0x1C, section->ID(), tag->FID};
            stream.WriteBuffer(head, 3);
            if (tag->DataSize() <= 32767) {
                WriteWord(stream, static_cast<uint16_t>(tag->DataSize()), BigEndian);
            } else {
                // A set high bit marks an extended size, here followed by 4 bytes: 40000 bytes are
                // written as FF FC 00 00 9C 40.
                WriteWord(stream, 0xFFFC, BigEndian);
                WriteInt32(stream, tag->DataSize(), BigEndian);
            }
            stream.WriteBuffer(tag->Data(), tag->DataSize());
        }
    }
}

void TIPTCData::SortTags() {
    LoadPendingData();
    for (auto& section : FSections) section->Sort();
}

// A null source clears. A pending source block is shared and left unparsed. Otherwise the bytes of
// each record are copied and the order flag is recomputed.
void TIPTCData::Assign(TIPTCData* source) {
    if (source == nullptr) {
        Clear();
        return;
    }
    if (source == this) return;
    if (source->FDataToLazyLoad) {
        SetDataToLazyLoad(source->FDataToLazyLoad);
        return;
    }
    FDataToLazyLoad.reset();
    for (size_t i = 0; i < FSections.size(); ++i) {
        TIPTCSection& target = *FSections[i];
        target.Clear();
        for (const auto& tag : source->FSections[i]->FTags) {
            TIPTCTag* copy = target.Append(tag->FID);
            copy->FData = tag->FData;
        }
        target.UpdateSortedFlag();
    }
}

}  // namespace lumivo
