// One directory of an Exif block in memory: tags kept in ascending ID order, typed reads and
// writes, and the guard that keeps a plain section from changing the file's structure. Only a
// TExtendableExifSection may add tags or grow them beyond their loaded size.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "exif/base/tag_values.h"
#include "exif/model/custom_exif_data.h"
#include "exif/model/exif_section_kind.h"
#include "exif/model/exif_tag.h"

namespace lumivo {

class TExifSection : public TNoRefCountInterfacedObject, public virtual ITiffDirectory {
public:
    // Walks the tags in ID order; the current tag may be deleted without skipping the next.
    using TEnumerator = TSharedListEnumerator<TExifTag>;

    TExifSection(TCustomExifData* owner, TExifSectionKindEx kind);
    ~TExifSection() override;
    TExifSection(const TExifSection&) = delete;
    TExifSection& operator=(const TExifSection&) = delete;

    int32_t Count() override { return static_cast<int32_t>(FTagList.size()); }
    TExifSectionKindEx Kind() const { return FKind; }
    TMetadataLoadErrors LoadErrors() const { return FLoadErrors; }
    void SetLoadErrors(TMetadataLoadErrors value) { FLoadErrors = value; }
    bool Modified() const { return FModified; }
    void SetModified(bool value) { FModified = value; }
    TCustomExifData* Owner() const { return FOwner; }
    int64_t FirstTagHeaderOffset() const { return FFirstTagHeaderOffset; }
    bool IsExtendable() const;

    // Tags are owned by the section: a pointer stays valid until the tag is removed or the section
    // cleared; LookupTag gives a handle that keeps the tag alive.
    TExifTag* Find(TTiffTagID id) const;
    bool Find(TTiffTagID id, TExifTag*& tag) const;
    TEnumerator Tags() const { return TEnumerator(FTagList); }
    TExifTag* TagAt(int index) const { return FTagList.at(static_cast<size_t>(index)).get(); }
    bool TagExists(TTiffTagID id, TTiffDataTypes validDataTypes, int32_t minElementCount = 1,
                   int32_t maxElementCount = 2147483647) override;

    // Typed reads: false, a default or a missing value when the tag is absent, has another type
    // or the index is out of range.
    bool TryGetByteValue(TTiffTagID id, int index, uint8_t& value) const;
    bool TryGetWordValue(TTiffTagID id, int index, uint16_t& value) const;
    bool TryGetLongWordValue(TTiffTagID id, int index, uint32_t& value) const;
    bool TryGetStringValue(TTiffTagID id, std::string& value) const;
    bool TryGetWindowsStringValue(TTiffTagID id, std::string& value) const;
    uint8_t GetByteValue(TTiffTagID id, int index, uint8_t defaultValue, uint8_t minValue = 0,
                         uint8_t maxValue = 255) const;
    uint16_t GetWordValue(TTiffTagID id, int index, uint16_t defaultValue, uint16_t minValue = 0,
                          uint16_t maxValue = 65535) const;
    int16_t GetSmallIntValue(TTiffTagID id, int index, int16_t defaultValue, int16_t minValue = -32768,
                             int16_t maxValue = 32767) const;
    TWordTagValue GetWordValue(TTiffTagID id, int index) const;
    TLongWordTagValue GetLongWordValue(TTiffTagID id, int index) const;
    uint32_t GetLongWordValue(TTiffTagID id, int index, uint32_t defaultValue) const;
    TLongIntTagValue GetLongIntValue(TTiffTagID id, int index) const;
    int32_t GetLongIntValue(TTiffTagID id, int index, int32_t defaultValue) const;
    TTiffLongWordFraction GetFractionValue(TTiffTagID id, int index) const;
    TTiffLongWordFraction GetFractionValue(TTiffTagID id, int index,
                                           TTiffLongWordFraction defaultValue) const;
    std::string GetStringValue(TTiffTagID id, const std::string& defaultValue = "") const;
    std::string GetWindowsStringValue(TTiffTagID id, const std::string& defaultValue = "") const;
    // The date of the main tag, with the milliseconds of the sub-second tag in the container's
    // esDetails section when subSecsID is not 0.
    TDateTimeTagValue GetDateTimeValue(TTiffTagID mainID, TTiffTagID subSecsID) const;

    // Typed writes; EIllegalEditOfExifData where the edit needs an extendable section.
    // Element index of the tag in that type, the tag created or grown (with zeros) as needed.
    TExifTag* SetElementValue(TTiffTagID id, TTiffDataType dataType, int index, const void* value);
    TExifTag* FindOrAdd(TTiffTagID id, TTiffDataType dataType, int32_t elementCount);
    TExifTag* SetByteValue(TTiffTagID id, int index, uint8_t value);
    TExifTag* SetWordValue(TTiffTagID id, int index, uint16_t value);
    TExifTag* SetLongWordValue(TTiffTagID id, int index, uint32_t value);
    // 0/0 removes the element (or the tag) instead.
    void SetFractionValue(TTiffTagID id, int index, TTiffLongWordFraction value);
    void SetSignedFractionValue(TTiffTagID id, int index, TTiffLongIntFraction value);
    // An empty text removes the tag.
    void SetStringValue(TTiffTagID id, const std::string& value);
    void SetWindowsStringValue(TTiffTagID id, const std::string& value);
    // A missing value removes the tag and the sub-second tag.
    void SetDateTimeValue(TTiffTagID mainID, TTiffTagID subSecsID, TDateTimeTagValue value);

    bool Remove(TTiffTagID id);
    void Remove(std::span<const TTiffTagID> ids);
    bool RemovePaddingTag();
    void Clear();

    void LoadFromDirectory(IFoundTiffDirectory& directory, bool tiffFile);
    // A tag whose bytes were found outside this section's directory, taken as loaded (a plain
    // section takes it too); replaces a tag of that ID. The type must have 1-byte elements.
    TExifTag& LoadTag(TTiffTagID id, TTiffDataType dataType, std::span<const uint8_t> bytes,
                      int64_t originalOffset);

    // As a TIFF directory.
    std::shared_ptr<ITiffDirectoryEnumerator> GetEnumerator() override;
    int32_t DirIndex() override;
    // The section of the container that holds this one's pointer tag; the container owns both.
    ITiffDirectory* ParentDirectory() override;
    // The handle shares ownership of the tag: it stays valid after the tag leaves the section
    // (its Section() is then null).
    bool LookupTag(TTiffTagID id, std::shared_ptr<ITiffTag>& tag) override;

    // Hooks for TExifTag.
    void CheckTagChange(TExifTag& tag, TTiffTagID newID, TTiffDataType newDataType, int32_t newElementCount);
    void TagChanged(TExifTag& tag, TTagChangeKind kind);
    void TagDeleting(TExifTag& tag);

protected:
    TExifTag* Add(TTiffTagID id, TTiffDataType dataType, int32_t elementCount);
    void Changed();

private:
    int IndexOf(TTiffTagID id) const;
    void DeleteAt(size_t index);
    void SetFractionElement(TTiffTagID id, int index, const void* value, TTiffDataType dataType);

    int64_t FFirstTagHeaderOffset = 0;
    TExifSectionKindEx FKind;
    TMetadataLoadErrors FLoadErrors;
    bool FModified = false;
    TCustomExifData* FOwner;
    // Shared with the handles LookupTag and the enumerators give out; a tag is detached (its
    // section pointer cleared) when it leaves the list.
    std::vector<std::shared_ptr<TExifTag>> FTagList;
};

class TExtendableExifSection : public TExifSection {
public:
    using TExifSection::TExifSection;

    // Raises ETagAlreadyExists when the ID is taken.
    TExifTag* Add(TTiffTagID id, TTiffDataType dataType, int32_t elementCount);
    TExifTag* AddOrUpdate(TTiffTagID id, TTiffDataType dataType, int32_t elementCount);
    TExifTag* AddOrUpdate(TTiffTagID id, TTiffDataType dataType, int32_t elementCount, const void* data);
    // The source's saved bytes become the data; the count rounds up to whole elements.
    TExifTag* AddOrUpdate(TTiffTagID id, TTiffDataType dataType, IStreamPersist* source);
    void Assign(const TExifSection* source);
    void CopyTags(const TExifSection& section);
};

// The tag that points to a sub-directory of that kind (Exif, interoperability, GPS); 0 for others.
TTiffTagID SubDirectoryTagOf(TExifSectionKind kind);

// Whether a tag of IFD0 of a TIFF file belongs to the Exif data rather than to the image's structure.
bool IsMainDirectoryExifTag(TTiffTagID id, uint16_t dataType);

}  // namespace lumivo
