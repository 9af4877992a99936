// A CR3's Exif data comes in four TIFF structures, each with offsets from its own start; loaded
// into the sections they would fill had the camera written one Exif block.
#include <memory>
#include <span>
#include <vector>

#include "exif/base/metadata_block.h"
#include "exif/model/custom_exif_data.h"
#include "exif/model/exif_section.h"
#include "exif/tiff/tag_ids.h"
#include "exif/tiff/tiff_parser.h"

namespace lumivo {

namespace {

// The parts' own headers are what a TIFF file's is: the directory follows them at offset 8.
constexpr int64_t TiffHeaderSize = 8;

struct TPart {
    explicit TPart(const std::vector<uint8_t>& bytes)
        : Stream(bytes.data(), static_cast<int64_t>(bytes.size())), Parser(OpenTiffParser(Stream)) {}

    // The first directory, or null when the part's header leads nowhere readable.
    std::shared_ptr<IFoundTiffDirectory> FirstDirectory() {
        TTiffParserEnumerator directories = Parser->GetEnumerator();
        return directories.MoveNext() ? directories.Current() : nullptr;
    }

    TUserMemoryStream Stream;
    std::shared_ptr<ITiffParser> Parser;
};

// Where the part's directory starts, from its header; 0 when that is not past the header.
int64_t FirstDirectoryOffset(std::span<const uint8_t> part, TEndianness endianness) {
    const int64_t offset = UInt32At(part.data() + 4, endianness);
    return offset >= TiffHeaderSize && offset < static_cast<int64_t>(part.size()) ? offset : 0;
}

}  // namespace

void TCustomExifData::LoadCanonRawParts(const TCanonRawMetadata& parts) {
    Loading([&] {
        bool endiannessSet = false;
        auto load = [&](const std::vector<uint8_t>& bytes, TExifSectionKind kind, bool tiffFile) {
            auto part = std::make_unique<TPart>(bytes);
            if (!endiannessSet) {
                FEndianness = part->Parser->Endianness();
                endiannessSet = true;
            }
            auto directory = part->FirstDirectory();
            if (directory) FSections[kind]->LoadFromDirectory(*directory, tiffFile);
            return part;
        };
        // IFD0 first: the maker note's kind is told by the camera's make, and its byte order
        // decides the block's.
        // Like a TIFF-based raw's, the main directory keeps its Exif values but not those that
        // describe the raw's own pictures.
        if (!parts.IFD0.empty()) load(parts.IFD0, esGeneral, true);
        if (!parts.Exif.empty()) {
            auto details = load(parts.Exif, esDetails, false);
            TExifTag* pointer = FSections[esDetails]->Find(ttInteropOffset);
            std::shared_ptr<IFoundTiffDirectory> interop;
            if (pointer != nullptr && details->Parser->OpenSubDirectory(*pointer, interop))
                FSections[esInterop]->LoadFromDirectory(*interop, false);
        }
        if (!parts.GPS.empty()) load(parts.GPS, esGPS, false);
        if (parts.MakerNote.empty()) return;
        // The note is the part's directory and all that follows it, at the offset it has in its
        // part: Canon's entries count their offsets from the part's start, as from an Exif block's.
        TUserMemoryStream note(parts.MakerNote.data(), static_cast<int64_t>(parts.MakerNote.size()));
        const TEndianness noteOrder = OpenTiffParser(note)->Endianness();
        if (!endiannessSet) FEndianness = noteOrder;
        const int64_t at = FirstDirectoryOffset(parts.MakerNote, noteOrder);
        if (at == 0) return;
        const std::span<const uint8_t> bytes(parts.MakerNote.data() + at,
                                             parts.MakerNote.size() - static_cast<size_t>(at));
        DetectMakerNoteType(FSections[esDetails]->LoadTag(ttMakerNote, tdUndefined, bytes, at));
    });
}

}  // namespace lumivo
