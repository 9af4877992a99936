// IPTC-IIM data: datasets (record 1 to 9, dataset number 0 to 255, raw bytes) kept per record, read
// from and written to the IIM byte stream, with text in UTF-8 or the ANSI code page.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "exif/base/metadata_block.h"
#include "exif/platform/enumerator.h"
#include "exif/platform/stream_persist.h"

namespace lumivo {

using TIPTCTagID = uint8_t;
using TIPTCSectionID = uint8_t;

class TIPTCData;
class TIPTCSection;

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
    void UpdateData(int32_t newDataSize, const void* buffer);
    void UpdateData(int32_t newDataSize, TStream& source);
    void Assign(const TIPTCTag* source);
    void Changed(TChangeType type);
    // Takes the dataset out of its section, which frees it.
    void Delete();
    bool IsNumeric() const;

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
    // the section cleared.
    TIPTCTag* GetTag(int index) const { return FTags.at(static_cast<size_t>(index)).get(); }
    TEnumerator Tags() const { return TEnumerator(FTags); }

    // Before any dataset with the same number.
    TIPTCTag* Add(TIPTCTagID id);
    TIPTCTag* Append(TIPTCTagID id) { return Insert(Count(), id); }
    TIPTCTag* Insert(int index, TIPTCTagID id);
    TIPTCTag* AddOrUpdate(TIPTCTagID id, int32_t newDataSize, const void* buffer);
    TIPTCTag* Find(TIPTCTagID id) const;
    bool TagExists(TIPTCTagID id, int32_t minSize = 1) const;
    // Answers the smallest index removed, or -1.
    int Remove(TIPTCTagID id);
    int Remove(const std::vector<TIPTCTagID>& ids);
    void Delete(int index);
    void Clear();
    void Move(int curIndex, int newIndex);
    void Sort();
    bool DefinitelySorted() const { return FDefinitelySorted; }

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
    TIPTCData();

    void Clear();
    bool Empty() override;
    bool Modified();
    void SetModified(bool value);
    const std::shared_ptr<IMetadataBlock>& DataToLazyLoad() const { return FDataToLazyLoad; }
    void SetDataToLazyLoad(std::shared_ptr<IMetadataBlock> block);
    TMetadataLoadErrors LoadErrors() const { return FLoadErrors; }
    // Record 1 to 9; EListError for any other number.
    TIPTCSection& Section(TIPTCSectionID id);
    bool UTF8Encoded();
    void SetUTF8Encoded(bool value);
    bool AlwaysAssumeUTF8Encoding = false;

    void AddFromStream(TStream& stream);
    void LoadFromStream(TStream& stream) override;
    void SaveToStream(TStream& stream) override;
    void SortTags();
    // Shares another container's waiting block, or copies its datasets; null clears.
    void Assign(TIPTCData* source);
    void LoadPendingData();

private:
    friend class TIPTCTag;
    bool FlagWithoutLoading() const { return FUTF8Encoded; }

    std::shared_ptr<IMetadataBlock> FDataToLazyLoad;
    TMetadataLoadErrors FLoadErrors;
    std::array<std::unique_ptr<TIPTCSection>, 9> FSections;
    bool FUTF8Encoded = true;
};

}  // namespace lumivo
