// One tag of an Exif or TIFF directory in memory: ID, data type, element count and the data in
// host byte order. A tag belongs to a section, which owns it, keeps it in ID order and hears of
// every change.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "exif/base/metadata_block.h"
#include "exif/base/stream_helper.h"
#include "exif/model/tag_bytes.h"
#include "exif/platform/interface.h"
#include "exif/tiff/tiff_fractions.h"
#include "exif/tiff/tiff_parser.h"

namespace lumivo {

class TExifSection;

enum TTagChangeKind : uint8_t { ckValue = 0, ckSize = 1, ckId = 2 };

inline constexpr TTiffTagID PaddingTagID = 59932;

// True when no UTF-16 code unit of the text is above 127.
bool IsAsciiText(std::string_view text);

class TExifTag : public TNoRefCountInterfacedObject, public virtual ITiffTag {
public:
    // A new tag with zero data; a negative count is taken as 0. The type must be 1 to 13.
    TExifTag(TExifSection* section, TTiffTagID id, TTiffDataType dataType, int32_t elementCount);
    // The tag of an entry that parser found; a malformed entry gives an empty UNDEFINED tag.
    TExifTag(TExifSection* section, const TTiffTagInfo& info, ITiffParser& parser);
    ~TExifTag() override = default;

    // As a metadata block: the read-only stream over the data.
    TCustomMemoryStream& Data() override { return FDataStream; }
    bool IsExifBlock(bool) override { return false; }
    bool IsIPTCBlock(bool checkID = true) override;
    bool IsXMPBlock(bool) override { return false; }

    // As a TIFF tag.
    uint16_t DataType() override { return FDataType; }
    // The section the tag is in, or null once the tag has left it.
    ITiffDirectory* Parent() override;
    int32_t ElementCount() override { return FElementCount; }
    TTiffTagID ID() override { return FID; }
    uint32_t OriginalDataOffset() override { return static_cast<uint32_t>(FOriginalDataOffset); }

    void SetID(TTiffTagID value);
    void SetDataType(TTiffDataType value);
    void SetElementCount(int32_t value);
    // The data buffer; callers that edit it report with Changed().
    uint8_t* DataBytes() { return FData.data(); }
    int32_t DataSize() const { return static_cast<int32_t>(FData.size()); }
    int64_t OriginalDataOffset64() const { return FOriginalDataOffset; }
    int32_t OriginalDataSize() const { return FOriginalDataSize; }
    // The bytes as they lie in the file at originalOffset, for a value that reaches further than
    // its entry said or that no entry held; the type must have 1-byte elements. Reports no change:
    // the tag is being loaded.
    void SetLoadedData(std::span<const uint8_t> bytes, int64_t originalOffset);
    // Where the data's own offsets hold, once a save has put it there.
    void SetOriginalDataOffset(int64_t value) { FOriginalDataOffset = value; }
    bool WellFormed() const { return FWellFormed; }
    TExifSection* Section() const { return FSection; }

    std::string AsString();
    // Converts by the tag's type; raises ERangeError, EConvertError or ENotOnlyASCIIError and
    // keeps the old data when the text does not fit.
    void SetAsString(std::string_view value);
    std::string ToString() { return AsString(); }
    // Raises EListError for an index outside 0 .. ElementCount - 1.
    std::string GetElementAsString(int index);

    // The central mutator: new type, count and data (nullptr keeps and converts what is there).
    void UpdateData(TTiffDataType newDataType, int32_t newElementCount, const void* newData);
    // Overwrites the whole buffer, type and count unchanged.
    void UpdateData(const void* newData);
    void Changed() { Changed(ckValue); }

    bool HasWindowsStringData() const;
    bool IsPadding() const;
    // Makes the tag a padding tag of size bytes (at least 2; ERangeError below).
    void SetAsPadding(int32_t size);

    TTiffLongWordFraction ReadFraction(int index, TTiffLongWordFraction defaultValue) const;
    uint32_t ReadLongWord(int index, uint32_t defaultValue) const;
    uint16_t ReadWord(int index, uint16_t defaultValue) const;

    // The 12-byte directory entry; dataOffset is written when the data does not fit inline.
    void WriteEntry(TStream& stream, TEndianness endianness, uint32_t dataOffset) const;
    // The data when it is longer than 4 bytes; nothing otherwise.
    void WriteExternalData(TStream& stream, TEndianness endianness) const;

    // Copies type, count and data; the ID too when the tags are not in the same section.
    void Assign(const TExifTag* source);
    // Removes the tag from its section, which frees it.
    void Delete();

private:
    friend class TExifSection;
    void Changed(TTagChangeKind kind);
    void Rebind() { FDataStream.ChangeMemory(FData.data(), static_cast<int64_t>(FData.size())); }
    std::string ElementToText(int index) const;

    std::string FAsStringCache;
    TTagBytes FData;
    TUserMemoryStream FDataStream{nullptr, 0};
    TTiffDataType FDataType;
    int32_t FElementCount = 0;
    TTiffTagID FID;
    int64_t FOriginalDataOffset = 0;
    int32_t FOriginalDataSize = 0;
    bool FWellFormed = true;
    TExifSection* FSection;  // the owner; null once detached
};

}  // namespace lumivo
