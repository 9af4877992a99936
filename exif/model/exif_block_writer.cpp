// Writes the container as one Exif block: a TIFF header, then IFD0, the Exif, interoperability and
// GPS directories and IFD1 with the thumbnail, each directory followed by the values that do not
// fit into its entries. Sizes and offsets are worked out first, so everything is written once, at
// its final place; the block is assembled in memory and handed to the stream in one write, so a
// failure leaves the stream untouched.
#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <optional>
#include <vector>

#include "exif/base/exif_exceptions.h"
#include "exif/base/jpeg_header_parser.h"
#include "exif/graphics/thumbnail_maker.h"
#include "exif/model/exif_data.h"
#include "exif/model/exif_section.h"
#include "exif/platform/checked_math.h"
#include "exif/platform/memory_stream.h"
#include "exif/tiff/tag_ids.h"

namespace lumivo {

namespace {

constexpr int64_t TiffHeaderSize = 8;
constexpr int64_t ThumbnailSizeLimit = 61440;
constexpr int ThumbnailQualityCap = 90;
constexpr uint16_t JPEGCompression = 6;
constexpr int64_t MaxEntries = 65535;
// The highest offset a value can have in a TIFF structure and still be followed by data.
constexpr int64_t MaxPinnedOffset = 4294967280;

// The tag that holds a directory's offset, and the thumbnail's.
TTiffTagID OffsetTagOf(TExifSectionKind kind) {
    return kind == esThumbnail ? ttJPEGInterchangeFormat : SubDirectoryTagOf(kind);
}

struct TTagCopy {
    TTiffDataType Type;
    int32_t Count;
    std::vector<uint8_t> Bytes;
};

// Puts the container's offset-schema tag back as it was, however a write ends.
class TSchemaRestorer {
public:
    explicit TSchemaRestorer(TExifSection& details) : FDetails(details) {
        if (TExifTag* tag = details.Find(ttOffsetSchema))
            FBefore = TTagCopy{static_cast<TTiffDataType>(tag->DataType()), tag->ElementCount(),
                               std::vector<uint8_t>(tag->DataBytes(), tag->DataBytes() + tag->DataSize())};
    }
    ~TSchemaRestorer() {
        TExifTag* tag = FDetails.Find(ttOffsetSchema);
        if (tag == nullptr) return;
        if (FBefore) {
            tag->UpdateData(FBefore->Type, FBefore->Count, FBefore->Bytes.data());
        } else {
            tag->Delete();
        }
    }
    TSchemaRestorer(const TSchemaRestorer&) = delete;
    TSchemaRestorer& operator=(const TSchemaRestorer&) = delete;

private:
    TExifSection& FDetails;
    std::optional<TTagCopy> FBefore;
};

struct TSectionLayout {
    int64_t DirectorySize = 0;  // 0: the section is not written
    int64_t DataSize = 0;
    int64_t Offset = 0;
    TExifTag* OffsetTag = nullptr;  // in the parent (or, for IFD1, in itself)
    int64_t Size() const { return DirectorySize + DataSize; }
};

// Values and directories start at even offsets, as TIFF requires: odd-length data is followed by
// one zero byte.
int64_t EvenSize(int64_t size) {
    return size + (size & 1);
}

int64_t ExternalSize(const TExifTag& tag) {
    return tag.DataSize() > 4 ? EvenSize(tag.DataSize()) : 0;
}

void WriteExternalValue(TExifTag& tag, TStream& out, TEndianness endianness) {
    tag.WriteExternalData(out, endianness);
    if (tag.DataSize() > 4 && (tag.DataSize() & 1) != 0) {
        const uint8_t pad = 0;
        out.WriteBuffer(&pad, 1);
    }
}

// Writes a value the layout decided into a tag's data, without reporting a change.
void StoreUInt32(TExifTag& tag, uint32_t value) {
    std::memcpy(tag.DataBytes(), &value, sizeof value);
}

uint32_t AsOffset(int64_t value) {
    if (value < 0 || value > std::numeric_limits<uint32_t>::max()) throw EWriteError(SExifBlockTooLarge);
    return static_cast<uint32_t>(value);
}

}  // namespace

void TExifData::SaveToStream(TStream& stream) {
    TMemoryStream block;
    WriteExifBlockWithin(block, MaxPinnedBlockSize);
    stream.WriteBuffer(block.Memory(), block.Size());
}

void TExifData::WriteExifBlockWithin(TMemoryStream& out, int64_t maxPinnedSize) {
    if (!WriteExifBlock(out, false, maxPinnedSize))
        WriteExifBlock(out, true, std::numeric_limits<int64_t>::max());
}

bool TExifData::WriteExifBlock(TMemoryStream& out, bool relocateMakerNote, int64_t maxPinnedSize) {
    if (FRemovePaddingTagsOnSave) RemovePaddingTags();
    std::array<TSectionLayout, esMakerNote + 1> layout{};

    auto sizeSection = [&](TExifSectionKind kind, std::initializer_list<TExifSectionKind> subKinds) {
        TExtendableExifSection& section = GetSection(kind);
        for (TExifSectionKind sub : subKinds) {
            if (layout[sub].DirectorySize > 0 || sub == kind) {
                layout[sub].OffsetTag = section.AddOrUpdate(OffsetTagOf(sub), tdLong, 1);
            } else {
                section.Remove(OffsetTagOf(sub));
            }
        }
        if (kind != esGeneral && section.Count() == 0) return;
        if (section.Count() > MaxEntries) throw EWriteError(SExifBlockTooLarge);
        int64_t data = 0;
        for (TExifTag* tag : section.Tags()) data += ExternalSize(*tag);
        layout[kind].DataSize = data;
        layout[kind].DirectorySize = 2 + 12 * static_cast<int64_t>(section.Count()) + 4;
    };

    sizeSection(esInterop, {});
    sizeSection(esGPS, {});

    // The maker note keeps the offset it was loaded from: its own offsets may count from the start
    // of the block. An offset-schema value says how far it had been moved from where they hold.
    TExtendableExifSection& details = GetSection(esDetails);
    TExifTag* makerNote = details.Find(ttMakerNote);
    bool pinned = false;
    int64_t makerNoteAt = 0, makerNoteArea = 0, originalOffset = 0;
    TExifTag* schemaTag = nullptr;
    TExifTag* schemaToUseUp = nullptr;
    // A relocation's record belongs to the block written, not to the container: the container's
    // note still lies where it was loaded from, so the tag is put back however the write ends.
    std::optional<TSchemaRestorer> schemaRecord;
    if (makerNote != nullptr && makerNote->OriginalDataOffset64() != 0 && makerNote->DataSize() > 4) {
        makerNoteAt = makerNote->OriginalDataOffset64();
        originalOffset = makerNoteAt;
        TExifTag* schema = details.Find(ttOffsetSchema);
        if (schema != nullptr && schema->DataType() == tdSLong && schema->ElementCount() == 1) {
            int32_t shift;
            std::memcpy(&shift, schema->DataBytes(), sizeof shift);
            // A value from a file that points outside any TIFF structure is not taken.
            int64_t unshifted = makerNoteAt - shift;
            if (unshifted >= TiffHeaderSize && unshifted <= MaxPinnedOffset) {
                originalOffset = unshifted;
                makerNoteAt = unshifted;
                schemaToUseUp = schema;
            }
        }
        // A place inside the header cannot be kept; such a note is written like any other value.
        pinned = makerNoteAt >= TiffHeaderSize && !relocateMakerNote;
        // A note that has grown since loading needs all of its room.
        makerNoteArea = std::max<int64_t>(makerNote->OriginalDataSize(), makerNote->DataSize());
        if (relocateMakerNote) {
            schemaRecord.emplace(details);
            schemaTag = details.AddOrUpdate(ttOffsetSchema, tdSLong, 1);
        }
    }

    sizeSection(esDetails, {esInterop});
    if (pinned && layout[esDetails].DirectorySize > 0) layout[esDetails].DataSize -= ExternalSize(*makerNote);

    // The thumbnail goes in as JPEG data, cut after its end-of-image marker, shrunk when too big.
    TMemoryStream thumbnail;
    if (HasThumbnail()) {
        TJPEGImage& image = Thumbnail();
        image.SaveToStream(thumbnail);
        thumbnail.SetPosition(0);
        int64_t length = JPEGImageLength(thumbnail, false);
        if (length > 0 && length < thumbnail.Size()) thumbnail.SetSize(length);
        if (thumbnail.Size() > ThumbnailSizeLimit) {
            StandardizeThumbnail();
            if (image.Bytes().size() > static_cast<size_t>(ThumbnailSizeLimit)) {
                TJPEGImage smaller;
                MakeJPEGThumbnail(image, image.Width(), image.Height(), smaller, ThumbnailQualityCap);
                SetThumbnail(&smaller);
            }
            thumbnail.SetSize(0);
            Thumbnail().SaveToStream(thumbnail);
            if (thumbnail.Size() > ThumbnailSizeLimit) throw EAssertionFailed(SThumbnailTooLarge);
        }
        DescribeJPEGThumbnail();
        TExtendableExifSection& thumbnailSection = GetSection(esThumbnail);
        thumbnailSection.SetWordValue(ttCompression, 0, JPEGCompression);
        thumbnailSection.SetLongWordValue(ttJPEGInterchangeFormatLength, 0,
                                          static_cast<uint32_t>(thumbnail.Size()));
        sizeSection(esThumbnail, {esThumbnail});
        layout[esThumbnail].DataSize += thumbnail.Size();
    }

    sizeSection(esGeneral, {esDetails, esGPS});

    // Layout: the directories one after the other, except that none may overlap a pinned note.
    constexpr TExifSectionKind Order[] = {esGeneral, esDetails, esInterop, esGPS, esThumbnail};
    int64_t next = TiffHeaderSize;
    for (TExifSectionKind kind : Order) {
        TSectionLayout& section = layout[kind];
        if (section.DirectorySize == 0) continue;
        if (pinned && next + section.Size() > makerNoteAt && next < makerNoteAt + makerNoteArea)
            next = EvenSize(makerNoteAt + makerNoteArea);
        section.Offset = next;
        next += section.Size();
    }
    int64_t total = pinned ? std::max(next, makerNoteAt + static_cast<int64_t>(makerNote->DataSize())) : next;
    // Checked before anything is allocated: a pinned offset comes from the file and may be far.
    if (pinned && total > maxPinnedSize) return false;
    AsOffset(total);
    if (pinned && schemaToUseUp != nullptr) {
        // The schema is used up: the note's offsets now hold where it is written, and a later
        // save from this container must put it there too.
        StoreUInt32(*schemaToUseUp, 0);
        makerNote->SetOriginalDataOffset(makerNoteAt);
    }
    for (TExifSectionKind kind : {esDetails, esInterop, esGPS}) {
        if (layout[kind].OffsetTag != nullptr)
            StoreUInt32(*layout[kind].OffsetTag, AsOffset(layout[kind].Offset));
    }
    if (layout[esThumbnail].OffsetTag != nullptr) {
        const TSectionLayout& ifd1 = layout[esThumbnail];
        StoreUInt32(*ifd1.OffsetTag, AsOffset(ifd1.Offset + ifd1.Size() - thumbnail.Size()));
    }

    out.SetSize(total);
    out.SetPosition(0);
    TEndianness endianness = Endianness();
    WriteWord(out, endianness == BigEndian ? 0x4D4D : 0x4949, SmallEndian);
    WriteWord(out, 42, endianness);
    // IFD0 is not always at 8: it may have had to move behind a pinned maker note.
    WriteUInt32(out, AsOffset(layout[esGeneral].Offset), endianness);

    if (schemaTag != nullptr && layout[esDetails].DirectorySize > 0) {
        // Where the note's own offsets hold, against where it now lies: readers add the difference.
        int64_t at = layout[esDetails].Offset + layout[esDetails].DirectorySize;
        for (TExifTag* tag : details.Tags()) {
            if (tag == makerNote) break;
            at += ExternalSize(*tag);
        }
        int64_t shift = at - originalOffset;
        if (shift < std::numeric_limits<int32_t>::min() || shift > std::numeric_limits<int32_t>::max())
            throw EWriteError(SExifBlockTooLarge);
        auto value = static_cast<int32_t>(shift);
        std::memcpy(schemaTag->DataBytes(), &value, sizeof value);
    }

    for (TExifSectionKind kind : Order) {
        const TSectionLayout& section = layout[kind];
        if (section.DirectorySize == 0) continue;
        TExtendableExifSection& tags = GetSection(kind);
        out.SetPosition(section.Offset);
        WriteWord(out, static_cast<uint16_t>(tags.Count()), endianness);
        int64_t dataAt = section.Offset + section.DirectorySize;
        for (TExifTag* tag : tags.Tags()) {
            if (pinned && tag == makerNote) {
                tag->WriteEntry(out, endianness, AsOffset(makerNoteAt));
                continue;
            }
            tag->WriteEntry(out, endianness, AsOffset(dataAt));
            dataAt += ExternalSize(*tag);
        }
        bool nextIsIFD1 = kind == esGeneral && layout[esThumbnail].DirectorySize > 0;
        WriteUInt32(out, nextIsIFD1 ? AsOffset(layout[esThumbnail].Offset) : 0, endianness);
        for (TExifTag* tag : tags.Tags()) {
            if (!(pinned && tag == makerNote)) WriteExternalValue(*tag, out, endianness);
        }
        if (kind == esThumbnail) out.WriteBuffer(thumbnail.Memory(), thumbnail.Size());
    }
    if (pinned) {
        out.SetPosition(makerNoteAt);
        makerNote->WriteExternalData(out, endianness);
    }
    out.SetPosition(total);
    return true;
}

}  // namespace lumivo
