/*
 * Reads and writes the fields of the HEIF boxes that say what items there are and where they lie:
 * handler, primary item, item infos, item locations, references, property associations and spatial
 * extents. TFieldReader walks a box's content big-endian and checks each field, and each claimed
 * entry count, against the bytes left. Damage therefore raises through HEIFDamaged before anything
 * is allocated for it, and versions or field sizes not handled here raise through HEIFUnsupported.
 * TFieldWriter builds content back up, refusing any value too wide for its field, and wraps it
 * with HEIFBoxHeader. Readers keep versions, flags and field sizes, so writers emit boxes with the
 * same layout.
 */
#include "exif/formats/heif_items.h"

#include <algorithm>
#include <cstring>

#include "exif/base/exif_exceptions.h"
#include "exif/platform/checked_math.h"
#include "exif/platform/format.h"

namespace lumivo {

namespace {

// Names the format in the EInvalidContainer that HEIFDamaged raises.
constexpr const char* Title = "HEIF";
// A full box's version and flags.
constexpr size_t FullBoxHead = 4;

// Big-endian fields of a box's content, each checked against what is left.
class TFieldReader {
public:
    // The reader holds a reference to the bytes, so they must outlive it. start lets reading begin
    // inside the content, and box names the box in messages.
    TFieldReader(const std::vector<uint8_t>& bytes, const char* box, size_t start = 0)
        : FBytes(bytes), FBox(box), FAt(start) {}

    // Accumulates size bytes, most significant first: the bytes 00 01 02 read with size 3 give
    // 0x0102. Size 0 reads nothing and gives 0, which is how zero-width iloc fields are read.
    uint64_t Read(unsigned size) {
        Need(size);
        uint64_t value = 0;
        for (unsigned i = 0; i < size; ++i) value = value << 8 | FBytes[FAt + i];
        FAt += size;
        return value;
    }
    uint8_t Byte() { return static_cast<uint8_t>(Read(1)); }
    uint16_t Word() { return static_cast<uint16_t>(Read(2)); }
    uint32_t Long() { return static_cast<uint32_t>(Read(4)); }
    // Copies the four bytes as they stand, with no byte-order change.
    TFourCC FourCC() {
        Need(4);
        TFourCC code;
        std::memcpy(code.data(), FBytes.data() + FAt, 4);
        FAt += 4;
        return code;
    }
    // A text ended by a zero byte; the box's end ends it too, as some writers leave it off.
    std::string Text() {
        const auto begin = FBytes.begin() + static_cast<ptrdiff_t>(FAt);
        const auto end = std::find(begin, FBytes.end(), uint8_t{0});
        std::string text(begin, end);
        // Steps past the zero byte when one was found, so the next field starts after it. At the
        // box's end the position stops at the size, and Remaining becomes 0.
        FAt = static_cast<size_t>(end - FBytes.begin()) + (end != FBytes.end() ? 1 : 0);
        return text;
    }
    size_t Remaining() const { return FBytes.size() - FAt; }
    size_t Position() const { return FAt; }
    // Whether count entries of at least entrySize bytes each can be in what is left: a count is
    // checked before anything is reserved for it.
    void NeedEntries(uint64_t count, uint64_t entrySize) const {
        // CheckedMultiply keeps count times entrySize from wrapping. For example, a count of
        // 0xFFFFFFFF at 12 bytes each, with 100 bytes left, raises before anything is resized.
        uint64_t bytes;
        if (!CheckedMultiply(count, entrySize, bytes) || bytes > Remaining())
            HEIFDamaged(Format("box %s claims %u entries in %d bytes",
                               {FBox, count, static_cast<int64_t>(Remaining())}));
    }

private:
    // Every read passes through here first, so indexing into FBytes never goes past its end.
    void Need(size_t count) const {
        if (Remaining() < count) HEIFDamaged(Format("box %s is cut short", {FBox}));
    }

    const std::vector<uint8_t>& FBytes;
    const char* FBox;
    size_t FAt;
};

// Builds a box's content in memory, big-endian, one field at a time.
class TFieldWriter {
public:
    // Raises rather than cut a value short: with size 1, 300 has bits above the first byte (300 >>
    // 8 is 1), so it is refused. Size 8 skips the test, since any 64-bit value fits and a shift by
    // 64 is undefined. Size 0 accepts only 0 and writes nothing.
    void Put(uint64_t value, unsigned size, const char* what) {
        if (size < 8 && value >> (size * 8) != 0)
            HEIFUnsupported(Format("%s %u does not fit in %u bytes", {what, value, size}));
        // i runs from size - 1 down to 0, so the most significant byte is written first.
        for (unsigned i = size; i-- > 0;) FBytes.push_back(static_cast<uint8_t>(value >> (i * 8)));
    }
    void FourCC(const TFourCC& code) { FBytes.insert(FBytes.end(), code.begin(), code.end()); }
    void Append(const std::vector<uint8_t>& bytes) { FBytes.insert(FBytes.end(), bytes.begin(), bytes.end()); }
    // The zero byte after the text is the end that TFieldReader's Text looks for.
    void Text(const std::string& text) {
        FBytes.insert(FBytes.end(), text.begin(), text.end());
        FBytes.push_back(0);
    }
    const std::vector<uint8_t>& Bytes() const { return FBytes; }
    // The bytes so far as the content of a box of the type.
    std::vector<uint8_t> AsBox(const TFourCC& type) const {
        // HEIFBoxHeader sizes the header to cover itself plus the content.
        std::vector<uint8_t> box = HEIFBoxHeader(type, FBytes.size());
        box.insert(box.end(), FBytes.begin(), FBytes.end());
        return box;
    }

private:
    std::vector<uint8_t> FBytes;
};

// Item IDs take four bytes in the box versions that allow wide IDs, and two bytes otherwise.
unsigned IDSize(bool wide) {
    return wide ? 4 : 2;
}

}  // namespace

// Always throws; callers use it where the bytes are damaged.
void HEIFDamaged(const std::string& what) {
    throw EInvalidContainer(Title, what);
}

void HEIFUnsupported(const std::string& what) {
    throw EUnsupportedGraphicFormat("HEIF file layout not supported: " + what);
}

// Takes a four-character literal (five bytes with its zero) and drops the zero.
TFourCC FourCC(const char (&text)[5]) {
    return {text[0], text[1], text[2], text[3]};
}

// The size counts the 8-byte compact header, the user type's bytes when one is given, and the
// content. Up to UINT32_MAX it goes in the 4-byte size field. Beyond that, the field holds 1 and
// an 8-byte size follows, which adds 8 more: content of 0xFFFFFFF8 bytes gives 0x100000000, which
// is too large, so 0x100000008 is written as the large size.
std::vector<uint8_t> HEIFBoxHeader(const TFourCC& type, uint64_t contentSize, const TBoxUUID* userType) {
    const uint64_t userTypeSize = userType != nullptr ? userType->size() : 0;
    TFieldWriter header;
    uint64_t size;
    if (!CheckedAdd(contentSize, 8 + userTypeSize, size)) HEIFUnsupported("a box too large to write");
    if (size <= UINT32_MAX) {
        header.Put(size, 4, "box size");
        header.FourCC(type);
    } else {
        if (!CheckedAdd(size, uint64_t{8}, size)) HEIFUnsupported("a box too large to write");
        header.Put(1, 4, "box size");
        header.FourCC(type);
        header.Put(size, 8, "box size");
    }
    std::vector<uint8_t> bytes = header.Bytes();
    // The user type follows the size fields, as the header of a uuid box carries it.
    if (userType != nullptr) bytes.insert(bytes.end(), userType->begin(), userType->end());
    return bytes;
}

// Skips the three flag bytes and the four pre_defined bytes to reach the handler type. It answers
// the version, and gives the type through handler.
uint8_t HEIFHandlerVersionAndType(const std::vector<uint8_t>& hdlr, TFourCC& handler) {
    TFieldReader reader(hdlr, "hdlr");
    const uint8_t version = reader.Byte();
    reader.Read(3 + 4);  // flags, pre_defined
    handler = reader.FourCC();
    return version;
}

// Version 1 of pitm stores a 4-byte item ID, and version 0 a 2-byte one.
uint32_t ReadHEIFPrimaryItem(const std::vector<uint8_t>& pitm) {
    TFieldReader reader(pitm, "pitm");
    const uint8_t version = reader.Byte();
    reader.Read(3);
    if (version > 1) HEIFUnsupported(Format("pitm version %u", {version}));
    return static_cast<uint32_t>(reader.Read(IDSize(version == 1)));
}

// Reads only the header of iinf: the version, the flags and a count whose width the version sets
// (2 bytes in version 0, 4 in version 1). headerSize tells the caller where the infe boxes begin,
// for example 4 + 2 = 6 in version 0.
THEIFItemInfos ReadHEIFItemInfoHeader(const std::vector<uint8_t>& iinfContent, int64_t& headerSize) {
    TFieldReader reader(iinfContent, "iinf");
    THEIFItemInfos infos;
    infos.Version = reader.Byte();
    infos.Flags = static_cast<uint32_t>(reader.Read(3));
    if (infos.Version > 1) HEIFUnsupported(Format("iinf version %u", {infos.Version}));
    reader.Read(infos.Version == 0 ? 2 : 4);  // the entry count: the boxes that follow are counted instead
    headerSize = static_cast<int64_t>(reader.Position());
    return infos;
}

// box is the whole infe box, and contentOffset is where its content starts. The box is kept whole
// in Box, so WriteHEIFItemInfos can write it back byte for byte. Versions 0 and 1 stop after the
// protection index and carry no type; version 3 has a 4-byte ID.
THEIFItemInfo ReadHEIFItemInfoEntry(std::vector<uint8_t> box, int64_t contentOffset) {
    THEIFItemInfo info;
    const std::vector<uint8_t> content(box.begin() + contentOffset, box.end());
    TFieldReader reader(content, "infe");
    const uint8_t version = reader.Byte();
    reader.Read(3);
    if (version > 3) HEIFUnsupported(Format("infe version %u", {version}));
    info.ItemID = static_cast<uint32_t>(reader.Read(IDSize(version == 3)));
    reader.Word();  // item_protection_index
    if (version >= 2) {
        info.Type = reader.FourCC();
        reader.Text();  // item_name
        // Only a mime item carries a content type after its name.
        if (info.Type == FourCC("mime")) info.ContentType = reader.Text();
    }
    info.Box = std::move(box);
    return info;
}

// The field sizes share two bytes, one nibble each: offset and length in the first, then base
// offset and, from version 1, index in the second. Only 0, 4 and 8 are accepted.
THEIFLocations ReadHEIFLocations(const std::vector<uint8_t>& iloc) {
    TFieldReader reader(iloc, "iloc");
    THEIFLocations locations;
    locations.Version = reader.Byte();
    locations.Flags = static_cast<uint32_t>(reader.Read(3));
    if (locations.Version > 2) HEIFUnsupported(Format("iloc version %u", {locations.Version}));
    const uint8_t sizes1 = reader.Byte(), sizes2 = reader.Byte();
    locations.OffsetSize = sizes1 >> 4;
    locations.LengthSize = sizes1 & 0xF;
    locations.BaseOffsetSize = sizes2 >> 4;
    locations.IndexSize = locations.Version >= 1 ? sizes2 & 0xF : 0;
    for (uint8_t size : {locations.OffsetSize, locations.LengthSize, locations.BaseOffsetSize, locations.IndexSize})
        if (size != 0 && size != 4 && size != 8) HEIFUnsupported(Format("iloc field size %u", {size}));
    // Version 2 widens both item IDs and the item count to four bytes.
    const bool wide = locations.Version == 2;
    const uint64_t count = reader.Read(wide ? 4 : 2);
    // The fewest bytes an entry can take before its extents: its ID, the construction method word
    // from version 1, the data reference index, the base offset and the extent count. For version
    // 1 with 4-byte base offsets that is 2 + 2 + 2 + 4 + 2 = 12, so a count of 1000 needs 12000
    // bytes left.
    const unsigned entryHead =
        IDSize(wide) + (locations.Version >= 1 ? 2 : 0) + 2 + locations.BaseOffsetSize + 2;
    reader.NeedEntries(count, entryHead);
    const unsigned extentSize = unsigned{locations.IndexSize} + locations.OffsetSize + locations.LengthSize;
    // Items is sized only after NeedEntries has bounded count by the bytes left.
    locations.Items.resize(static_cast<size_t>(count));
    for (THEIFLocation& item : locations.Items) {
        item.ItemID = static_cast<uint32_t>(reader.Read(IDSize(wide)));
        if (locations.Version >= 1) {
            // The method is the low four bits of the word. Values 0 to 2 are accepted and anything
            // higher raises; version 0 entries keep Construction's default.
            const uint16_t method = reader.Word() & 0xF;
            if (method > 2) HEIFUnsupported(Format("iloc construction method %u", {method}));
            item.Construction = static_cast<THEIFConstruction>(method);
        }
        item.DataReferenceIndex = reader.Word();
        item.BaseOffset = reader.Read(locations.BaseOffsetSize);
        const uint16_t extents = reader.Word();
        // An extent may be no bytes at all when every field size is 0; those count as one byte
        // each so a count alone cannot make work.
        reader.NeedEntries(extents, std::max(1u, extentSize));
        item.Extents.resize(extents);
        for (THEIFExtent& extent : item.Extents) {
            extent.Index = reader.Read(locations.IndexSize);
            extent.Offset = reader.Read(locations.OffsetSize);
            extent.Length = reader.Read(locations.LengthSize);
        }
    }
    return locations;
}

// Reads only the iref header. Each reference box after it is read by ReadHEIFReference, using the
// version answered here.
uint8_t ReadHEIFReferencesVersion(const std::vector<uint8_t>& irefHead, uint32_t& flags) {
    TFieldReader reader(irefHead, "iref");
    const uint8_t version = reader.Byte();
    flags = static_cast<uint32_t>(reader.Read(3));
    if (version > 1) HEIFUnsupported(Format("iref version %u", {version}));
    return version;
}

// content is one reference box's content, and type comes from that box's header. Version 1 uses
// 4-byte IDs.
THEIFReference ReadHEIFReference(const TFourCC& type, const std::vector<uint8_t>& content, uint8_t version) {
    TFieldReader reader(content, "iref");
    THEIFReference reference;
    reference.Type = type;
    const unsigned idSize = IDSize(version == 1);
    reference.From = static_cast<uint32_t>(reader.Read(idSize));
    const uint16_t count = reader.Word();
    reader.NeedEntries(count, idSize);
    reference.To.resize(count);
    for (uint32_t& to : reference.To) to = static_cast<uint32_t>(reader.Read(idSize));
    return reference;
}

// Bit 0 of the flags widens property indexes from one byte to two. Each entry needs at least its
// ID and its association count byte, which bounds count before the entries are made.
std::vector<THEIFAssociations> ReadHEIFAssociations(const std::vector<uint8_t>& ipma) {
    TFieldReader reader(ipma, "ipma");
    const uint8_t version = reader.Byte();
    const uint32_t flags = static_cast<uint32_t>(reader.Read(3));
    if (version > 1) HEIFUnsupported(Format("ipma version %u", {version}));
    const unsigned idSize = IDSize(version == 1), indexSize = (flags & 1) != 0 ? 2 : 1;
    const uint32_t count = reader.Long();
    reader.NeedEntries(count, idSize + 1);
    std::vector<THEIFAssociations> entries(count);
    for (THEIFAssociations& entry : entries) {
        entry.ItemID = static_cast<uint32_t>(reader.Read(idSize));
        const uint8_t associations = reader.Byte();
        reader.NeedEntries(associations, indexSize);
        for (uint8_t i = 0; i < associations; ++i) {
            // The top bit says whether the property is essential.
            const uint64_t value = reader.Read(indexSize);
            // Masks off the essential bit: a one-byte 0x83 gives index 3, and a two-byte 0x8005
            // gives 5.
            entry.PropertyIndexes.push_back(static_cast<uint16_t>(value & (indexSize == 2 ? 0x7FFF : 0x7F)));
        }
    }
    return entries;
}

// Width is read into a variable of its own, so it is plainly read before height.
std::array<uint32_t, 2> ReadHEIFSpatialExtent(const std::vector<uint8_t>& ispe) {
    TFieldReader reader(ispe, "ispe");
    reader.Long();  // version and flags
    const uint32_t width = reader.Long();
    return {width, reader.Long()};
}

// Each item's kept box is written out unchanged. The count's width follows the version, so more
// than 65535 items under version 0 raises in Put.
std::vector<uint8_t> WriteHEIFItemInfos(const THEIFItemInfos& infos) {
    TFieldWriter content;
    content.Put(infos.Version, 1, "iinf version");
    content.Put(infos.Flags, 3, "iinf flags");
    content.Put(infos.Items.size(), infos.Version == 0 ? 2 : 4, "the number of items");
    for (const THEIFItemInfo& info : infos.Items) content.Append(info.Box);
    return content.AsBox(FourCC("iinf"));
}

// Writes the fields in the order and widths ReadHEIFLocations reads them, using the kept field
// sizes. A value that outgrew its field, such as an offset too large for 4 bytes or any nonzero
// value for a 0-size field, raises instead of writing a wrong location.
std::vector<uint8_t> WriteHEIFLocations(const THEIFLocations& locations) {
    TFieldWriter content;
    const bool wide = locations.Version == 2;
    content.Put(locations.Version, 1, "iloc version");
    content.Put(locations.Flags, 3, "iloc flags");
    content.Put(uint64_t{locations.OffsetSize} << 4 | locations.LengthSize, 1, "iloc field sizes");
    content.Put(uint64_t{locations.BaseOffsetSize} << 4 | locations.IndexSize, 1, "iloc field sizes");
    content.Put(locations.Items.size(), wide ? 4 : 2, "the number of item locations");
    for (const THEIFLocation& item : locations.Items) {
        content.Put(item.ItemID, IDSize(wide), "item ID");
        // The construction method goes in a 16-bit word whose upper bits are written as 0.
        if (locations.Version >= 1) content.Put(static_cast<uint8_t>(item.Construction), 2, "construction method");
        content.Put(item.DataReferenceIndex, 2, "data reference index");
        content.Put(item.BaseOffset, locations.BaseOffsetSize, "base offset");
        content.Put(item.Extents.size(), 2, "the number of extents");
        for (const THEIFExtent& extent : item.Extents) {
            content.Put(extent.Index, locations.IndexSize, "extent index");
            content.Put(extent.Offset, locations.OffsetSize, "extent offset");
            content.Put(extent.Length, locations.LengthSize, "extent length");
        }
    }
    return content.AsBox(FourCC("iloc"));
}

// Each reference becomes a box of its own type inside iref, with ID sizes set by the kept version.
std::vector<uint8_t> WriteHEIFReferences(const THEIFReferences& references) {
    TFieldWriter content;
    content.Put(references.Version, 1, "iref version");
    content.Put(references.Flags, 3, "iref flags");
    const unsigned idSize = IDSize(references.Version == 1);
    for (const THEIFReference& reference : references.References) {
        TFieldWriter entry;
        entry.Put(reference.From, idSize, "item ID");
        entry.Put(reference.To.size(), 2, "the number of references");
        for (uint32_t to : reference.To) entry.Put(to, idSize, "item ID");
        content.Append(entry.AsBox(reference.Type));
    }
    return content.AsBox(FourCC("iref"));
}

// Builds a new infe box. It uses version 3 with a 4-byte ID when the ID needs more than 16 bits,
// and version 2 otherwise. The item name is empty and the protection index 0. The content type,
// with its zero byte, is written only when one is given.
std::vector<uint8_t> MakeHEIFItemInfoEntry(uint32_t itemID, const TFourCC& type, const std::string& contentType) {
    TFieldWriter content;
    const bool wide = itemID > UINT16_MAX;
    content.Put(wide ? 3 : 2, 1, "infe version");
    content.Put(0, 3, "infe flags");
    content.Put(itemID, IDSize(wide), "item ID");
    content.Put(0, 2, "item protection index");
    content.FourCC(type);
    content.Text("");
    if (!contentType.empty()) content.Text(contentType);
    return content.AsBox(FourCC("infe"));
}

}  // namespace lumivo
