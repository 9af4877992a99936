#include "exif/restore/raw_preview.h"

#include <algorithm>
#include <array>
#include <memory>
#include <optional>
#include <string_view>

#include "exif/base/stream_helper.h"
#include "exif/formats/iso_boxes.h"
#include "exif/formats/raf_header.h"
#include "exif/platform/checked_math.h"
#include "exif/platform/window_stream.h"
#include "exif/tiff/tag_ids.h"
#include "exif/tiff/tiff_parser.h"

namespace lumivo {

namespace {

// A raw keeps its previews in its first few directories; the bounds keep a crafted chain cheap.
constexpr int MaxDirectories = 8, MaxSubDirectories = 8;
// Compressions of a strip that holds a JPEG picture (old-style and new-style JPEG).
constexpr uint32_t OldJPEGCompression = 6, JPEGCompression = 7;
// Photometric interpretations of sensor data (colour filter array, linear raw), which a JPEG
// strip may hold losslessly coded and which is never a preview.
constexpr uint32_t PhotometricCFA = 32803, PhotometricLinearRaw = 34892;

// CR3: the preview's box sits 8 bytes into a box of its own; its JPEG, like the thumbnail's in
// the Canon box, starts 16 bytes into the box's content, its length 12 (PRVW) or 8 (THMB) bytes in.
constexpr TBoxUUID CR3PreviewBox = {0xea, 0xf4, 0x2b, 0x5e, 0x1c, 0x98, 0x4b, 0x88,
                                    0xb9, 0xfb, 0xb7, 0xdc, 0x40, 0x6e, 0x4d, 0x16};
constexpr TBoxUUID CR3CanonBox = {0x85, 0xc0, 0xb6, 0x87, 0x82, 0x0f, 0x11, 0xe0,
                                  0x81, 0x11, 0xf4, 0xce, 0x46, 0x2b, 0x6a, 0x48};
constexpr int64_t CR3PreviewBoxSkip = 8, CR3JPEGStart = 16, PRVWLengthAt = 12, THMBLengthAt = 8;

class TPreviewSearch {
public:
    explicit TPreviewSearch(TStream& stream) : FStream(stream), FFileSize(stream.Size()) {}

    void Add(int64_t offset, int64_t length) {
        int64_t end;
        if (offset < 0 || length <= 0 || length > MaxRawPreviewBytes || !CheckedAdd(offset, length, end) ||
            end > FFileSize) {
            Unusable();
            return;
        }
        FFound.Places.push_back({offset, length});
    }
    // base + offset, for offsets counted from a structure's start.
    void Add(int64_t base, uint32_t offset, int64_t length) {
        int64_t at;
        if (CheckedAdd(base, offset, at)) Add(at, length);
        else Unusable();
    }

    void Unusable() { ++FFound.Unusable; }

    TRawPreviews Take() {
        std::stable_sort(FFound.Places.begin(), FFound.Places.end(),
                         [](const TRawPreviewPlace& a, const TRawPreviewPlace& b) { return a.Length > b.Length; });
        return std::move(FFound);
    }

    TStream& Stream() { return FStream; }

private:
    TStream& FStream;
    int64_t FFileSize;
    TRawPreviews FFound;
};

std::optional<uint32_t> SingleNumber(ITiffDirectory& directory, TTiffTagID id) {
    std::shared_ptr<ITiffTag> tag;
    if (!directory.LookupTag(id, tag) || tag->ElementCount() != 1) return std::nullopt;
    const std::vector<uint32_t> values = ReadTagAsLongWords(*tag);
    if (values.size() != 1) return std::nullopt;
    return values.front();
}

void SearchDirectory(TPreviewSearch& search, ITiffParser& parser, IFoundTiffDirectory& directory,
                     TPictureFormat format) {
    const int64_t base = parser.BasePosition();
    const auto jpegAt = SingleNumber(directory, ttJPEGInterchangeFormat);
    const auto jpegLength = SingleNumber(directory, ttJPEGInterchangeFormatLength);
    if (jpegAt && jpegLength) search.Add(base, *jpegAt, *jpegLength);

    const auto compression = SingleNumber(directory, ttCompression);
    const auto photometric = SingleNumber(directory, ttPhotometricInterpretation);
    if (compression && (*compression == OldJPEGCompression || *compression == JPEGCompression) &&
        (!photometric || (*photometric != PhotometricCFA && *photometric != PhotometricLinearRaw))) {
        // Only a picture in one strip is a whole JPEG file.
        const auto stripAt = SingleNumber(directory, ttStripOffsets);
        const auto stripLength = SingleNumber(directory, ttStripByteCounts);
        if (stripAt && stripLength) search.Add(base, *stripAt, *stripLength);
    }

    if (format != pfRW2) return;
    // Its data is not loaded: the entry says where it lies.
    for (const TTiffTagInfo& info : *directory.TagInfo()) {
        if (info.ID == ttPanasonicJpgFromRaw && info.ElementCount > 0 && info.IsWellFormed())
            search.Add(base, info.DataOffset, info.DataSize());
    }
}

// An ORF keeps its large preview in the Olympus maker note's camera settings: "OLYMPUS" 00, the
// byte order and a version, then the note's directory; its offsets count from the note's start.
void SearchOlympusNote(TPreviewSearch& search, ITiffParser& parser, IFoundTiffDirectory& main) {
    constexpr int64_t HeaderSize = 12;
    std::shared_ptr<ITiffTag> exifPointer;
    std::shared_ptr<IFoundTiffDirectory> exif;
    if (!main.LookupTag(ttExifOffset, exifPointer) || !parser.OpenSubDirectory(*exifPointer, exif)) return;
    for (const TTiffTagInfo& info : *exif->TagInfo()) {
        if (info.ID != ttMakerNote || !info.IsWellFormed() || info.DataSize() < HeaderSize) continue;
        int64_t noteStart;
        if (!CheckedAdd(parser.BasePosition(), info.DataOffset, noteStart)) return;
        uint8_t header[HeaderSize];
        TStream& stream = search.Stream();
        stream.SetPosition(noteStart);
        if (!TryReadBytes(stream, header, HeaderSize) ||
            std::string_view(reinterpret_cast<const char*>(header), 8) != std::string_view("OLYMPUS\0", 8) ||
            header[8] != header[9] || (header[8] != 'I' && header[8] != 'M'))
            return;
        const TEndianness endianness = header[8] == 'I' ? SmallEndian : BigEndian;
        const auto note = ReadTiffDirectoryAt(stream, endianness, noteStart, HeaderSize, 0);
        const auto settingsAt = note ? SingleNumber(*note, ttOlympusCameraSettings) : std::nullopt;
        if (!settingsAt) return;
        const auto settings = ReadTiffDirectoryAt(stream, endianness, noteStart, *settingsAt, 0);
        if (!settings) return;
        const auto start = SingleNumber(*settings, ttOlympusPreviewImageStart);
        const auto length = SingleNumber(*settings, ttOlympusPreviewImageLength);
        if (start && length) search.Add(noteStart, *start, *length);
        return;
    }
}

void SearchTiff(TPreviewSearch& search, TPictureFormat format) {
    TStream& stream = search.Stream();
    stream.SetPosition(0);
    const std::shared_ptr<ITiffParser> parser = OpenTiffParser(stream, TTiffHeaderKinds::TiffOrCameraRaw);
    auto directories = parser->GetEnumerator();
    for (int looked = 0; looked < MaxDirectories && directories.MoveNext(); ++looked) {
        const std::shared_ptr<IFoundTiffDirectory> directory = directories.Current();
        SearchDirectory(search, *parser, *directory, format);
        if (looked == 0 && format == pfORF) SearchOlympusNote(search, *parser, *directory);
        for (const TTiffTagInfo& info : *directory->TagInfo()) {
            if (info.ID != ttSubIFDs || (info.DataType != tdLong && info.DataType != tdIfd) || info.ElementCount < 1)
                continue;
            // Only the first few offsets are read: a crafted count is no reason to read more.
            TTiffTagInfo first = info;
            first.ElementCount = std::min(info.ElementCount, MaxSubDirectories);
            std::vector<uint32_t> offsets(static_cast<size_t>(first.ElementCount));
            parser->ReadTagData(first, offsets.data());
            for (uint32_t offset : offsets) {
                std::shared_ptr<IFoundTiffDirectory> sub;
                if (offset >= 8 && TFoundTiffDirectory::TryCreate(parser, directory, ttSubIFDs, offset, sub))
                    SearchDirectory(search, *parser, *sub, format);
            }
        }
    }
}

void SearchRAF(TPreviewSearch& search) {
    const TRAFPreviewPlace place = ReadRAFPreviewPlace(search.Stream());
    search.Add(place.Offset, place.Length);
}

// The JPEG in a PRVW or THMB box: its length lengthAt bytes into the content, the JPEG after the
// fixed part; the length must fit in the box.
void AddCR3Picture(TPreviewSearch& search, TStream& stream, int64_t windowStart, const TIsoBox& box, int64_t lengthAt) {
    if (box.ContentSize() < CR3JPEGStart) {
        search.Unusable();
        return;
    }
    uint8_t length[4];
    stream.SetPosition(box.ContentStart + lengthAt);
    stream.ReadBuffer(length, sizeof length);
    const int64_t jpegLength = UInt32At(length, BigEndian);
    if (jpegLength > box.ContentSize() - CR3JPEGStart) {
        search.Unusable();
        return;
    }
    search.Add(windowStart + box.ContentStart + CR3JPEGStart, jpegLength);
}

void SearchCR3(TPreviewSearch& search) {
    TStream& stream = search.Stream();
    TIsoBoxWalker walker(stream, PictureFormatTitle(pfCR3));
    for (const TIsoBox& box : walker.Children(nullptr)) {
        if (box.IsUUID(CR3PreviewBox) && box.ContentSize() > CR3PreviewBoxSkip) {
            const int64_t start = box.ContentStart + CR3PreviewBoxSkip;
            TWindowStream inside(stream, start, box.End - start);
            TIsoBoxWalker insideWalker(inside, PictureFormatTitle(pfCR3));
            TIsoBox preview;
            if (insideWalker.FindChild(nullptr, "PRVW", preview)) AddCR3Picture(search, inside, start, preview, PRVWLengthAt);
        } else if (box.Is("moov")) {
            TIsoBox canon, thumbnail;
            if (walker.FindUUIDChild(&box, CR3CanonBox, canon) && walker.FindChild(&canon, "THMB", thumbnail))
                AddCR3Picture(search, stream, 0, thumbnail, THMBLengthAt);
        }
    }
}

}  // namespace

TRawPreviews FindRawPreviews(TStream& stream, TPictureFormat format) {
    TPreviewSearch search(stream);
    switch (format) {
        case pfRAF:
            SearchRAF(search);
            break;
        case pfCR3:
            SearchCR3(search);
            break;
        default:
            SearchTiff(search, format);
            break;
    }
    return search.Take();
}

}  // namespace lumivo
