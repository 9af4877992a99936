/*
 * Implements one Exif tag whose bytes are kept in host (little-endian) order. It retypes and
 * resizes them while keeping integer values where it can, converts them to and from text, and
 * writes them as a TIFF directory entry plus out-of-line data. Every edit first goes to the owning
 * section's CheckTagChange, which may refuse it, and is then reported through Changed to
 * TagChanged. Changed also drops the cached text unless only the ID changed. A tag with no section
 * (detached) skips both hooks. Rebind is called after each step that may reallocate FData.
 */
#include "exif/model/exif_tag.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <span>

#include "exif/base/exif_exceptions.h"
#include "exif/base/iptc_header.h"
#include "exif/base/text_helpers.h"
#include "exif/model/custom_exif_data.h"
#include "exif/model/exif_section.h"
#include "exif/platform/number_text.h"
#include "exif/platform/text.h"
#include "exif/tiff/tag_ids.h"

namespace lumivo {

namespace {

// The types whose elements UpdateData carries over by value when a retype or resize changes the
// data size.
bool IsIntegerType(uint16_t type) {
    return type == tdByte || type == tdShort || type == tdLong || type == tdSByte || type == tdSShort;
}

// Reads through memcpy, so FData needs no alignment for T; index counts elements of T, not bytes,
// and the caller keeps it in range.
template <class T>
T ElementAt(std::span<const uint8_t> data, size_t index) {
    T value;
    std::memcpy(&value, data.data() + index * sizeof(T), sizeof(T));
    return value;
}

// An unsigned integer element of 1, 2 or 4 bytes, zero-extended.
uint32_t UnsignedElement(std::span<const uint8_t> data, size_t elementSize, size_t index) {
    // Signed values are not sign-extended: an SShort of -1 (bytes FF FF) comes back as 65535.
    switch (elementSize) {
        case 1:
            return data[index];
        case 2:
            return ElementAt<uint16_t>(data, index);
        default:
            return ElementAt<uint32_t>(data, index);
    }
}

// Elements holding a quote, a comma, a blank or a control character would be split apart by
// SplitCommaText, so AsString quotes them.
bool NeedsQuotes(const std::string& text) {
    return std::any_of(text.begin(), text.end(), [](char c) {
        auto u = static_cast<unsigned char>(c);
        return c == '"' || c == ',' || (u >= 1 && u <= 32);
    });
}

// Doubles each quote, so a"b becomes "a""b", which SplitCommaText reads back as a"b.
std::string Quoted(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        out += c;
        if (c == '"') out += '"';
    }
    return out + "\"";
}

// Splits a comma list: quoted elements may hold anything (a doubled quote is one quote); blanks
// and control characters outside quotes separate elements too; a comma at the very end adds an
// empty element.
std::vector<std::string> SplitCommaText(std::string_view text) {
    // Trace of "1, 2,": "1" stops at the comma and the blank is skipped; "2" stops at the last
    // comma, which is the final character, so an empty third item is added. "1,,2" gives "1", "",
    // "2", and an unclosed quote runs to the end of the text.
    std::vector<std::string> items;
    size_t p = 0, n = text.size();
    auto isBlank = [&](size_t at) {
        auto u = static_cast<unsigned char>(text[at]);
        return u >= 1 && u <= 32;
    };
    while (p < n && isBlank(p)) ++p;
    while (p < n) {
        std::string item;
        if (text[p] == '"') {
            ++p;
            while (p < n) {
                if (text[p] == '"') {
                    if (p + 1 < n && text[p + 1] == '"') {
                        item += '"';
                        p += 2;
                        continue;
                    }
                    ++p;
                    break;
                }
                item += text[p++];
            }
        } else {
            size_t start = p;
            while (p<n&& static_cast<unsigned char>(text[p])> 32 && text[p] != ',') ++p;
            item.assign(text.substr(start, p - start));
        }
        items.push_back(std::move(item));
        while (p < n && isBlank(p)) ++p;
        if (p < n && text[p] == ',') {
            if (p + 1 == n) items.emplace_back();
            do {
                ++p;
            } while (p < n && isBlank(p));
        }
    }
    return items;
}

template <class T>
void Append(std::vector<uint8_t>& out, T value) {
    // Appends the bytes in host order, matching how FData is held.
    size_t at = out.size();
    out.resize(at + sizeof(T));
    std::memcpy(out.data() + at, &value, sizeof(T));
}

// The range is checked on the 64-bit value before the callers narrow it, so 300 for a byte raises
// ERangeError instead of wrapping to 44.
int64_t IntegerInRange(const std::string& text, int64_t low, int64_t high) {
    int64_t value = StrToInt64(text);
    if (value < low || value > high) throw ERangeError();
    return value;
}

// Converts one element text to the tag's type and appends its bytes.
void PackElement(std::vector<uint8_t>& out, uint16_t type, const std::string& text) {
    // tdAscii, tdUndefined and the Windows strings are handled by SetAsString before this is
    // reached; any other unlisted type appends nothing.
    switch (type) {
        case tdByte:
            Append(out, static_cast<uint8_t>(IntegerInRange(text, 0, 255)));
            break;
        case tdShort:
            Append(out, static_cast<uint16_t>(IntegerInRange(text, 0, 65535)));
            break;
        case tdLong:
            Append(out, static_cast<uint32_t>(IntegerInRange(text, 0, 4294967295LL)));
            break;
        case tdSByte:
            Append(out, static_cast<int8_t>(IntegerInRange(text, -128, 127)));
            break;
        case tdSShort:
            Append(out, static_cast<int16_t>(IntegerInRange(text, -32768, 32767)));
            break;
        case tdSLong:
        case tdIfd:
            Append(out, StrToInt(text));
            break;
        case tdRational: {
            auto f = TTiffLongWordFraction::CreateFromString(text);
            Append(out, f.Numerator);
            Append(out, f.Denominator);
            break;
        }
        case tdSRational: {
            auto f = TTiffLongIntFraction::CreateFromString(text);
            Append(out, f.Numerator);
            Append(out, f.Denominator);
            break;
        }
        case tdFloat:
            Append(out, static_cast<float>(StrToFloat(text)));
            break;
        case tdDouble:
            Append(out, StrToFloat(text));
            break;
        default:
            break;
    }
}

// Returns -1 for any character that is not a hex digit; SetAsString stops converting at the first
// such character.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

// Every byte must be below 128 for the text to count as ASCII.
bool IsAsciiText(std::string_view text) {
    // UTF-8 encodes every code unit above 127 with bytes above 127.
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 128; });
}

// A negative count is clamped to 0, and the data starts as zeros. FOriginalDataSize records the
// size the tag was made with, which counts as its loaded size.
TExifTag::TExifTag(TExifSection* section, TTiffTagID id, TTiffDataType dataType, int32_t elementCount)
    : FDataType(dataType), FElementCount(std::max(elementCount, 0)), FID(id), FSection(section) {
    if (!IsWellFormed(FDataType, FElementCount)) throw ERangeError();
    FData.assign(static_cast<size_t>(TiffDataSize(FDataType, FElementCount)), 0);
    FOriginalDataSize = DataSize();
    Rebind();
}

// Delegates to get an empty tdUndefined tag and then keeps the parsed ID. The type, count and
// bytes are taken only from a well-formed entry; a malformed one stays empty with FWellFormed
// false. The callback sizes FData to each requested length and hands its buffer to the reader. The
// original offset is recorded either way.
TExifTag::TExifTag(TExifSection* section, const TTiffTagInfo& info, ITiffParser& parser)
    : TExifTag(section, 0, tdUndefined, 0) {
    FID = info.ID;
    FWellFormed = info.IsWellFormed();
    if (FWellFormed) {
        FDataType = static_cast<TTiffDataType>(info.DataType);
        FElementCount = info.ElementCount;
        ReadTagDataInPieces(parser, info, [this](size_t size) {
            FData.resize(size);
            return FData.data();
        });
    }
    FOriginalDataOffset = info.DataOffset;
    FOriginalDataSize = DataSize();
    Rebind();
}

// Only 1-byte element types are allowed, so the element count equals the byte count, and that
// count must fit in int32. No Changed is sent: the bytes are taken as loaded and become the new
// original size.
void TExifTag::SetLoadedData(std::span<const uint8_t> bytes, int64_t originalOffset) {
    if (ElementSizeTable[FDataType] != 1 ||
        bytes.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max()))
        throw ERangeError();
    FData.resize(bytes.size());
    if (!bytes.empty()) std::memcpy(FData.data(), bytes.data(), bytes.size());
    FElementCount = static_cast<int32_t>(bytes.size());
    FOriginalDataOffset = originalOffset;
    FOriginalDataSize = DataSize();
    FWellFormed = true;
    FAsStringCache.clear();
    Rebind();
}

bool TExifTag::IsIPTCBlock(bool checkID) {
    // Rewinds first, because the stream over FData may be left at any position. With checkID
    // false, only the content is tested.
    FDataStream.SetPosition(0);
    TIPTCTagHeader header;
    return (!checkID || FID == ttIPTC) && TryReadIPTCHeader(FDataStream, header, true);
}

ITiffDirectory* TExifTag::Parent() {
    return FSection;
}

// The section may refuse the new ID before anything changes. A ckId change keeps the cached text.
void TExifTag::SetID(TTiffTagID value) {
    if (value == FID) return;
    if (FSection != nullptr) FSection->CheckTagChange(*this, value, FDataType, FElementCount);
    FID = value;
    Changed(ckId);
}

void TExifTag::SetDataType(TTiffDataType value) {
    if (value != FDataType) UpdateData(value, FElementCount, nullptr);
}

void TExifTag::SetElementCount(int32_t value) {
    if (value != FElementCount) UpdateData(FDataType, value, nullptr);
}

void TExifTag::Changed(TTagChangeKind kind) {
    if (kind != ckId) FAsStringCache.clear();
    if (FSection != nullptr) FSection->TagChanged(*this, kind);
}

void TExifTag::UpdateData(TTiffDataType newDataType, int32_t newElementCount, const void* newData) {
    // The order matters: the type is validated, the count clamped, a no-op returns early, and the
    // section vets the new shape before any byte is touched, so a throw leaves the tag as it was.
    if (!IsValidDataType(newDataType)) throw ERangeError();
    newElementCount = std::max(newElementCount, 0);
    if (newData == nullptr && newDataType == FDataType && newElementCount == FElementCount) return;
    if (!IsWellFormed(newDataType, newElementCount)) throw ERangeError();
    int64_t oldSize = DataSize();
    int64_t newSize = TiffDataSize(newDataType, newElementCount);
    if (FSection != nullptr) FSection->CheckTagChange(*this, FID, newDataType, newElementCount);

    std::vector<uint32_t> saved;
    size_t oldElementSize = ElementSizeTable[FDataType], newElementSize = ElementSizeTable[newDataType];
    // Integer values are saved when the size changes. Example: tdByte [200, 7] to tdShort ×2 saves
    // [200, 7], grows to 4 bytes and zeroes them, then writes 2 bytes per value, giving shorts 200
    // and 7. Going narrower keeps only the low bytes.
    if (newData == nullptr && newSize != oldSize && IsIntegerType(FDataType) && IsIntegerType(newDataType) &&
        FElementCount > 0 && newElementCount > 0) {
        size_t keep = static_cast<size_t>(std::min(FElementCount, newElementCount));
        for (size_t j = 0; j < keep; ++j) saved.push_back(UnsignedElement(FData, oldElementSize, j));
    }
    // Growth pads with zeros. With equal element sizes the old bytes simply stay in place, so
    // tdShort to tdSShort keeps its bits.
    FData.resize(static_cast<size_t>(newSize), 0);
    if (newData != nullptr) {
        if (newSize > 0) std::memmove(FData.data(), newData, static_cast<size_t>(newSize));
    } else if (oldElementSize != newElementSize) {
        // Other retypes that change the element size, such as rational to long, end up all zeros.
        std::fill_n(FData.begin(), std::min(oldSize, newSize), 0);
        for (size_t j = 0; j < saved.size(); ++j) {
            // Little-endian host: the low-order bytes come first.
            std::memcpy(FData.data() + j * newElementSize, &saved[j], newElementSize);
        }
    }
    Rebind();
    FDataType = newDataType;
    FElementCount = newElementCount;
    // ckSize is reported only when the byte size differs, e.g. a same-size signedness change is
    // ckValue.
    Changed(newSize != oldSize ? ckSize : ckValue);
}

// Keeps type and count and copies FData.size() bytes from newData, but still offers the unchanged
// shape to CheckTagChange so the section can refuse the edit.
void TExifTag::UpdateData(const void* newData) {
    if (FSection != nullptr) FSection->CheckTagChange(*this, FID, FDataType, FElementCount);
    if (!FData.empty()) std::memmove(FData.data(), newData, FData.size());
    Changed(ckValue);
}

// Only byte tags with IDs 40091 to 40095 in an esGeneral section qualify; a detached tag never
// does.
bool TExifTag::HasWindowsStringData() const {
    return FDataType == tdByte && FSection != nullptr && FSection->Kind() == esGeneral && FID >= 40091 &&
           FID <= 40095;
}

bool TExifTag::IsPadding() const {
    // A count above 1 guarantees that both marker bytes exist, since tdUndefined elements are one
    // byte each.
    return FID == PaddingTagID && FDataType == tdUndefined && FElementCount > 1 && FData[0] == 0x1C &&
           FData[1] == 0xEA;
}

void TExifTag::SetAsPadding(int32_t size) {
    // Two bytes are the minimum because the marker alone takes two.
    if (size < 2) throw ERangeError();
    SetID(PaddingTagID);
    UpdateData(tdUndefined, size, nullptr);
    // Zeroed here because UpdateData returns early, keeping the old bytes, when the tag already
    // had this type and size.
    std::fill(FData.begin(), FData.end(), 0);
    FData[0] = 0x1C;
    FData[1] = 0xEA;
    // Reports the marker write, which UpdateData may not have reported.
    Changed(ckValue);
}

// Each element is two uint32 values, hence index * 2. Signed rationals come back as their unsigned
// bit patterns.
TTiffLongWordFraction TExifTag::ReadFraction(int index, TTiffLongWordFraction defaultValue) const {
    if ((FDataType != tdRational && FDataType != tdSRational) || index < 0 || index >= FElementCount) {
        return defaultValue;
    }
    return {ElementAt<uint32_t>(FData, static_cast<size_t>(index) * 2),
            ElementAt<uint32_t>(FData, static_cast<size_t>(index) * 2 + 1)};
}

// Out-of-range indexes and non-integer types give defaultValue. Signed types are zero-extended:
// SByte -1 reads as 255 and SLong -1 as 4294967295.
uint32_t TExifTag::ReadLongWord(int index, uint32_t defaultValue) const {
    if (index < 0 || index >= FElementCount) return defaultValue;
    switch (FDataType) {
        case tdByte:
        case tdSByte:
        case tdShort:
        case tdSShort:
        case tdLong:
        case tdSLong:
            return UnsignedElement(FData, ElementSizeTable[FDataType], static_cast<size_t>(index));
        default:
            return defaultValue;
    }
}

// Long types give defaultValue here instead of a truncated value.
uint16_t TExifTag::ReadWord(int index, uint16_t defaultValue) const {
    bool wordSized =
        FDataType == tdByte || FDataType == tdSByte || FDataType == tdShort || FDataType == tdSShort;
    return wordSized ? static_cast<uint16_t>(ReadLongWord(index, defaultValue)) : defaultValue;
}

// The index is not checked here; GetElementAsString and AsString keep it in range. For tdAscii
// each element is a single byte.
std::string TExifTag::ElementToText(int index) const {
    auto i = static_cast<size_t>(index);
    switch (FDataType) {
        case tdByte:
            return std::to_string(FData[i]);
        case tdShort:
            return std::to_string(ElementAt<uint16_t>(FData, i));
        case tdLong:
            return std::to_string(ElementAt<uint32_t>(FData, i));
        case tdSByte:
            return std::to_string(static_cast<int8_t>(FData[i]));
        case tdSShort:
            return std::to_string(ElementAt<int16_t>(FData, i));
        case tdSLong:
        case tdIfd:
            return std::to_string(ElementAt<int32_t>(FData, i));
        case tdAscii:
            return AnsiToUtf8(std::string_view(reinterpret_cast<const char*>(FData.data() + i), 1));
        case tdRational:
            return TTiffLongWordFraction{ElementAt<uint32_t>(FData, 2 * i),
                                         ElementAt<uint32_t>(FData, 2 * i + 1)}
                .AsString();
        case tdSRational:
            return TTiffLongIntFraction{ElementAt<int32_t>(FData, 2 * i),
                                        ElementAt<int32_t>(FData, 2 * i + 1)}
                .AsString();
        case tdFloat:
            return FloatToStr(ElementAt<float>(FData, i));
        case tdDouble:
            return FloatToStr(ElementAt<double>(FData, i));
        default:
            return {};
    }
}

std::string TExifTag::GetElementAsString(int index) {
    if (index < 0 || index >= FElementCount) throw EListError::IndexOutOfBounds(index);
    return ElementToText(index);
}

std::string TExifTag::AsString() {
    // An empty cache means "not computed", so a tag whose text is empty is recomputed on each
    // call. A count of 0 returns "".
    if (!FAsStringCache.empty() || FElementCount == 0) return FAsStringCache;
    std::string text;
    if (FDataType == tdAscii) {
        // The last byte is left out as the terminator only when it is one: files that omit the
        // terminator would otherwise lose their last character.
        size_t length = FData.back() == 0 ? FData.size() - 1 : FData.size();
        text = AnsiToUtf8(std::string_view(reinterpret_cast<const char*>(FData.data()), length));
    } else if (FDataType == tdUndefined) {
        text = BytesToHexText(FData.data(), DataSize());
    } else if (HasWindowsStringData()) {
        // The byte count is halved and one unit is dropped for the terminator: 10 bytes give 4
        // UTF-16 units, and an odd 9 gives 3.
        size_t units = static_cast<size_t>(std::max(FElementCount / 2 - 1, 0));
        std::u16string wide(units, u'\0');
        std::memcpy(wide.data(), FData.data(), units * 2);
        text = Utf16ToUtf8(wide);
    } else if (FElementCount == 1) {
        text = ElementToText(0);
    } else {
        // tdShort [1, 2, 3] gives "1,2,3", with elements quoted where SplitCommaText would split
        // them.
        for (int i = 0; i < FElementCount; ++i) {
            std::string element = ElementToText(i);
            if (i > 0) text += ',';
            text += NeedsQuotes(element) ? Quoted(element) : element;
        }
    }
    FAsStringCache = text;
    return text;
}

void TExifTag::SetAsString(std::string_view value) {
    // Empty text empties the tag through SetElementCount, so the section's checks apply.
    if (value.empty()) {
        SetElementCount(0);
    } else if (FDataType == tdAscii) {
        // The ASCII rule is applied only when the owning container asks for it; a detached tag is
        // not checked.
        if (FSection != nullptr && FSection->Owner() != nullptr && FSection->Owner()->EnforceASCII() &&
            !IsAsciiText(value)) {
            throw ENotOnlyASCIIError();
        }
        std::string bytes = Utf8ToAnsi(value);
        // A terminator is added, so "ab" becomes 3 bytes.
        bytes += '\0';
        UpdateData(tdAscii, static_cast<int32_t>(bytes.size()), bytes.data());
    } else if (FDataType == tdUndefined) {
        // Two hex digits per byte, so an odd last character is dropped. At the first non-hex digit
        // the loop stops and the remaining bytes stay zero: "0A1" gives the single byte 0x0A, and
        // "0AZZ1B" gives 0A 00.
        std::vector<uint8_t> bytes(value.size() / 2, 0);
        for (size_t k = 0; k < bytes.size(); ++k) {
            int high = HexDigit(value[2 * k]), low = HexDigit(value[2 * k + 1]);
            if (high < 0 || low < 0) break;
            bytes[k] = static_cast<uint8_t>(high << 4 | low);
        }
        UpdateData(tdUndefined, static_cast<int32_t>(bytes.size()), bytes.data());
    } else if (HasWindowsStringData()) {
        // Stored as UTF-16 with a terminator, counted in bytes: "Hi" becomes 3 units, or 6 bytes.
        std::u16string wide = Utf8ToUtf16(value);
        wide += u'\0';
        UpdateData(tdByte, static_cast<int32_t>(wide.size() * 2), wide.data());
    } else {
        std::vector<uint8_t> packed;
        // The element count becomes the item count, so the tag may change size.
        std::vector<std::string> items = SplitCommaText(value);
        for (const auto& item : items) PackElement(packed, FDataType, item);
        UpdateData(FDataType, static_cast<int32_t>(items.size()), packed.data());
    }
    // Set after UpdateData, whose Changed cleared the cache. AsString then returns the text
    // exactly as given, e.g. "1, 2" rather than "1,2".
    FAsStringCache = std::string(value);
}

void TExifTag::WriteEntry(TStream& stream, TEndianness endianness, uint32_t dataOffset) const {
    // Writes the 12-byte entry: ID, type and count, then either the offset of the data when it
    // exceeds 4 bytes, or the data inline, zero-padded to 4 bytes and converted for big-endian
    // output.
    WriteWord(stream, FID, endianness);
    WriteWord(stream, FDataType, endianness);
    WriteInt32(stream, FElementCount, endianness);
    if (FData.size() > 4) {
        WriteUInt32(stream, dataOffset, endianness);
        return;
    }
    uint8_t inline_[4] = {};
    std::copy(FData.begin(), FData.end(), inline_);
    ConvertTiffElements(inline_, static_cast<int64_t>(FData.size()), FDataType, endianness == BigEndian);
    stream.WriteBuffer(inline_, 4);
}

void TExifTag::WriteExternalData(TStream& stream, TEndianness endianness) const {
    // The counterpart of WriteEntry for data over 4 bytes. Single-byte types and little-endian
    // output are written as they are; otherwise a swapped copy is written, so FData stays in host
    // order.
    if (FData.size() <= 4) return;
    if (endianness != BigEndian || ElementSizeTable[FDataType] == 1) {
        stream.WriteBuffer(FData.data(), static_cast<int64_t>(FData.size()));
        return;
    }
    std::vector<uint8_t> ordered(FData.begin(), FData.end());
    ConvertTiffElements(ordered.data(), static_cast<int64_t>(ordered.size()), FDataType, true);
    stream.WriteBuffer(ordered.data(), static_cast<int64_t>(ordered.size()));
}

void TExifTag::Assign(const TExifTag* source) {
    // A null source empties the tag.
    if (source == nullptr) {
        SetElementCount(0);
        return;
    }
    // A tag in the same section keeps its own ID, since the section holds one tag per ID. A
    // detached tag always takes the source's ID.
    if (FSection == nullptr || source->FSection != FSection) SetID(source->FID);
    UpdateData(source->FDataType, source->FElementCount, source->FData.data());
}

void TExifTag::Delete() {
    // Only a tag in a section does anything; the section removes it from its list. A detached tag
    // ignores the call.
    if (FSection != nullptr) FSection->TagDeleting(*this);
}

}  // namespace lumivo
