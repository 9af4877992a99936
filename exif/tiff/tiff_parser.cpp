/*
 * Reads TIFF structure from a stream. It detects the header and byte order, walks the chain of
 * directories, loads each directory's 12-byte entries, and reads tag data converted from the
 * file's byte order. TTiffParser holds the stream, the base position that all offsets are measured
 * from, and the endianness. Its enumerator builds a TFoundTiffDirectory for each offset in the
 * chain, and each entry becomes a TFoundTiffTag that copies its data when it is constructed.
 * Directories and tags keep shared pointers to their parser and parent, so a parser must be owned
 * by a shared_ptr. Damage found inside a directory is recorded in its load errors instead of being
 * raised.
 */
#include "exif/tiff/tiff_parser.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "exif/base/exif_exceptions.h"
#include "exif/base/jpeg_header_parser.h"
#include "exif/platform/checked_math.h"
#include "exif/tiff/tag_ids.h"

namespace lumivo {

namespace {

// Reads one directory's entries. Never raises for damage; the errors say what was wrong.
void LoadTiffDirectory(TStream& stream, TEndianness endianness, int64_t base, int64_t offset,
                       int64_t internalOffset, TTiffTagInfoDynArray& tags, TMetadataLoadErrors& errors) {
    // Seeking to the end gives the stream size. The position is set explicitly before anything is
    // read.
    int64_t size = stream.Seek(0, TSeekOrigin::soEnd);
    int64_t start;
    // The 2-byte entry count must lie inside the stream. For example, size 100 and start 50 leave
    // (100-50-2)/12 = 4 entries that fit.
    if (!CheckedAdd(base, offset, start) || start < 0 || start > size - 2) {
        errors = TMetadataLoadErrors{leBadOffset};
        return;
    }
    int64_t fits = (size - start - 2) / 12;
    stream.SetPosition(start);
    uint16_t count;
    if (!TryReadWord(stream, endianness, count)) throw EReadError();
    // A count larger than the stream can hold is cut down to what fits, and the cut is recorded.
    if (count > fits) {
        count = static_cast<uint16_t>(fits);
        errors.Include(leBadTagCount);
    }
    // The entries are read in one piece; count is bounded by what the stream holds.
    std::vector<uint8_t> entries(static_cast<size_t>(count) * 12);
    // After this read the stream sits just past the entries, where the next-directory offset
    // lives. The enumerator relies on that position.
    stream.ReadBuffer(entries.data(), static_cast<int64_t>(entries.size()));
    // Where the walk leaves the stream: after the last entry it looked at.
    auto leaveAfter = [&](int entriesRead) {
        stream.SetPosition(start + 2 + 12 * static_cast<int64_t>(entriesRead));
    };
    tags.reserve(count);
    bool previousWellFormed = true;
    for (int i = 0; i < count; ++i) {
        const uint8_t* entry = entries.data() + 12 * static_cast<size_t>(i);
        TTiffTagInfo info;
        info.HeaderOffset = static_cast<uint32_t>(start + 2 + 12 * i - base);
        info.ID = WordAt(entry, endianness);
        info.DataType = WordAt(entry + 2, endianness);
        info.ElementCount = static_cast<int32_t>(UInt32At(entry + 4, endianness));
        int64_t dataSize = info.DataSize();
        // Values of 4 bytes or fewer are stored in the entry's own value field, 8 bytes past the
        // entry header.
        if (dataSize <= 4) {
            info.DataOffset = info.HeaderOffset + 8;
        } else {
            uint32_t value = UInt32At(entry + 8, endianness);
            // Cannot overflow: value < 2^32 and the offsets are file positions.
            int64_t p = static_cast<int64_t>(value) + internalOffset;
            // The data is refused if it would start inside the 8-byte header or run past the end
            // of the stream. The count is then set to -1 instead of keeping an offset that points
            // outside.
            if (p < 8 || p + base < 0 || p + base > size - dataSize) {
                info.ElementCount = -1;
            } else {
                info.DataOffset = static_cast<uint32_t>(p);
            }
        }
        bool wellFormed = info.IsWellFormed();
        if (!wellFormed) {
            // A bad first entry, or a bad entry after a good one, is kept and flagged. If the
            // first entry is bad and the count was already cut, the directory is treated as empty.
            if (i == 0 || previousWellFormed) {
                errors.Include(leBadTagHeader);
                if (i == 0 && errors.Contains(leBadTagCount)) {
                    tags.clear();
                    leaveAfter(1);
                    return;
                }
            } else {
                // Two bad entries in a row are taken to mean the count is wrong. The walk stops
                // there and leaves the stream after the entry it rejected.
                errors.Include(leBadTagCount);
                tags.resize(static_cast<size_t>(i));
                leaveAfter(i + 1);
                return;
            }
        }
        tags.push_back(info);
        previousWellFormed = wellFormed;
    }
}

bool IsOffsetType(uint16_t dataType) {
    return dataType == tdShort || dataType == tdLong || dataType == tdIfd;
}

// RW2's and ORF's headers, byte-order mark included: their own numbers stand where TIFF has 42.
bool IsCameraRawTiffMagic(const uint8_t (&header)[4]) {
    static constexpr uint8_t Signatures[][4] = {{'I', 'I', 'U', 0}, {'I', 'I', 'R', 'O'}, {'I', 'I', 'R', 'S'},
                                                {'M', 'M', 'O', 'R'}};
    return std::any_of(std::begin(Signatures), std::end(Signatures),
                       [&](const uint8_t (&signature)[4]) { return std::equal(header, header + 4, signature); });
}

// The directory offset a pointer tag holds; false for a signed pointer below zero.
bool SubDirectoryOffset(uint16_t dataType, uint32_t value, int64_t& offset) {
    // A signed pointer with its top bit set would be negative.
    if (dataType == tdSLong && value > 0x7FFFFFFFu) return false;
    offset = value;
    return true;
}

}  // namespace

bool DetectTiffHeader(TStream& stream, TEndianness& endianness, bool advanceOnSuccess,
                      TTiffHeaderKinds accepted) {
    uint8_t header[4];
    int64_t read = stream.Read(header, 4);
    // Only the "II" and "MM" byte-order marks are accepted. The next two bytes then choose the
    // byte order.
    bool ok = read == 4 && ((header[0] == 'I' && header[1] == 'I') || (header[0] == 'M' && header[1] == 'M'));
    if (ok && header[2] == 0x2A && header[3] == 0) {
        endianness = SmallEndian;
    } else if (ok && header[2] == 0 && header[3] == 0x2A) {
        endianness = BigEndian;
    } else if (ok && accepted == TTiffHeaderKinds::TiffOrCameraRaw && IsCameraRawTiffMagic(header)) {
        endianness = header[0] == 'I' ? SmallEndian : BigEndian;
    } else {
        ok = false;
    }
    // The stream is rewound on failure, or when the caller asked not to advance. A partial read of
    // 1 to 3 bytes is undone as well.
    if ((!ok || !advanceOnSuccess) && read > 0) stream.Seek(-read, TSeekOrigin::soCurrent);
    return ok;
}

TTiffParser::TTiffParser(TStream& stream, TTiffHeaderKinds accepted)
    : FStream(&stream), FMemoryStream(dynamic_cast<TCustomMemoryStream*>(&stream)) {
    ReadHeader(accepted);
}

TTiffParser::TTiffParser(std::unique_ptr<TStream> stream)
    : FStream(stream.get()), FMemoryStream(dynamic_cast<TCustomMemoryStream*>(stream.get())) {
    ReadHeader(TTiffHeaderKinds::TiffOnly);
    // Ownership is taken only after ReadHeader succeeds. If ReadHeader throws, the parameter still
    // holds the stream and destroys it.
    FOwnedStream = std::move(stream);
}

// No header is read here: the caller supplies the base position and byte order, and the
// first-directory offset stays unset.
TTiffParser::TTiffParser(TStream& stream, int64_t basePosition, TEndianness endianness)
    : FBasePosition(basePosition),
      FEndianness(endianness),
      FStream(&stream),
      FMemoryStream(dynamic_cast<TCustomMemoryStream*>(&stream)) {
    ComputeMaxOffset();
}

void TTiffParser::ReadHeader(TTiffHeaderKinds accepted) {
    // The base is where the byte-order mark starts, and every offset in the file is measured from
    // it.
    FBasePosition = FStream->Position();
    if (!DetectTiffHeader(*FStream, FEndianness, true, accepted) ||
        !TryReadInt32(*FStream, FEndianness, FFirstDirOffset)) {
        throw EInvalidTiffData();
    }
    ComputeMaxOffset();
}

void TTiffParser::ComputeMaxOffset() {
    // The largest offset from which a 4-byte value can still be read. For example, size 1000 and
    // base 12 give 984.
    FMaxOffsetValue = FStream->Size() - FBasePosition - 4;
}

TTiffParserEnumerator TTiffParser::GetEnumerator() {
    // shared_from_this requires that the parser is already owned by a shared_ptr, which
    // OpenTiffParser guarantees.
    return TTiffParserEnumerator(shared_from_this(), FMaxOffsetValue, FFirstDirOffset);
}

void TTiffParser::ReadTagData(const TTiffTagInfo& info, void* buffer) {
    int32_t size = info.DataSize();
    if (size == 0) return;
    int64_t at = FBasePosition + info.DataOffset;
    // An Exif block in memory is copied from directly: a load reads every tag this way.
    if (TCustomMemoryStream* memory = FMemoryStream;
        memory != nullptr && at >= 0 && size > 0 && at <= memory->Size() - size) {
        std::memcpy(buffer, memory->Memory() + at, static_cast<size_t>(size));
        memory->SetPosition(at + size);
    } else {
        FStream->SetPosition(at);
        FStream->ReadBuffer(buffer, size);
    }
    // The elements are swapped according to the file's byte order, so callers receive numbers in
    // machine order.
    ConvertTiffElements(static_cast<uint8_t*>(buffer), size, info.DataType, FEndianness == BigEndian);
}

bool TTiffParser::OpenSubDirectory(ITiffTag& tag, std::shared_ptr<IFoundTiffDirectory>& directory) {
    directory.reset();
    if (!MayPointToSubDirectory(tag.ID(), tag.DataType(), tag.ElementCount())) return false;
    TCustomMemoryStream& data = tag.Data();
    uint32_t value;
    int64_t offset;
    // The tag's data has already been converted, so its first 4 bytes are the offset in machine
    // order.
    if (data.Size() < 4) return false;
    std::memcpy(&value, data.Memory(), 4);
    if (!SubDirectoryOffset(tag.DataType(), value, offset)) return false;
    // A found tag shares its directory; an Exif section is not shared, so there is no parent then.
    std::shared_ptr<ITiffDirectory> parent;
    // The parent handle is taken only from a tag that was found in a directory.
    if (auto* found = dynamic_cast<TFoundTiffTag*>(&tag)) parent = found->ParentHandle();
    return TFoundTiffDirectory::TryCreate(shared_from_this(), parent, tag.ID(), offset, directory);
}

bool TTiffParser::OpenSubDirectory(const std::shared_ptr<ITiffDirectory>& parent, const TTiffTagInfo& info,
                                   std::shared_ptr<IFoundTiffDirectory>& directory) {
    directory.reset();
    if (!MayPointToSubDirectory(info.ID, info.DataType, info.ElementCount)) return false;
    uint32_t value;
    int64_t offset;
    // MayPointToSubDirectory has already required one element of a 4-byte type, so the data fits
    // exactly in value.
    ReadTagData(info, &value);
    if (!SubDirectoryOffset(info.DataType, value, offset)) return false;
    return TFoundTiffDirectory::TryCreate(shared_from_this(), parent, info.ID, offset, directory);
}

TTiffParserEnumerator::TTiffParserEnumerator(std::shared_ptr<ITiffParser> source, int64_t maxPossibleOffset,
                                             int32_t nextOffset)
    : FMaxPossibleOffset(maxPossibleOffset), FNextOffset(nextOffset), FSource(std::move(source)) {}

bool TTiffParserEnumerator::MoveNext() {
    FCurrent.reset();
    if (FNextOffset == 0) return false;
    // A chain that comes back to a directory it has read would be walked forever.
    if (!FVisited.insert(FNextOffset).second) {
        FNextOffset = 0;
        return false;
    }
    auto directory = std::make_shared<TFoundTiffDirectory>(FSource, nullptr, FNextIndex, FNextOffset, 0);
    int32_t next;
    // The next offset is read where the directory's constructor left the stream. The chain
    // continues only when that offset is nonzero and no larger than FMaxOffsetValue.
    bool more = TryReadInt32(FSource->Stream(), FSource->Endianness(), next) && next != 0 &&
                next <= FMaxPossibleOffset;
    directory->SetMoreToFollow(more);
    if (more) {
        // FNextIndex gives each directory its place in the chain, with 1 for the second directory.
        ++FNextIndex;
        FNextOffset = next;
    } else {
        FNextOffset = 0;
    }
    FCurrent = directory;
    return true;
}

TFoundTiffDirectory::TFoundTiffDirectory(std::shared_ptr<ITiffParser> parser,
                                         std::shared_ptr<ITiffDirectory> parent, int32_t index,
                                         int64_t offset, int64_t internalOffset)
    : FIndex(index), FParent(std::move(parent)), FParser(std::move(parser)) {
    auto tags = std::make_shared<TTiffTagInfoDynArray>();
    LoadTiffDirectory(FParser->Stream(), FParser->Endianness(), FParser->BasePosition(), offset,
                      internalOffset, *tags, FLoadErrors);
    FTags = std::move(tags);
}

bool TFoundTiffDirectory::TryCreate(const std::shared_ptr<ITiffParser>& parser,
                                    const std::shared_ptr<ITiffDirectory>& parent, int32_t index,
                                    int64_t offset, std::shared_ptr<IFoundTiffDirectory>& instance) {
    auto directory = std::make_shared<TFoundTiffDirectory>(parser, parent, index, offset, 0);
    // A damaged directory is still accepted when it holds 3 or more entries. For example, a
    // directory with load errors and 2 entries gives false and leaves instance empty.
    if (!directory->FLoadErrors.IsEmpty() && directory->Count() < 3) return false;
    instance = directory;
    return true;
}

namespace {

class TFoundTiffDirectoryEnumerator : public ITiffDirectoryEnumerator {
public:
    // The index starts at -1, so the first MoveNext selects entry 0. Current builds a new tag, and
    // reads its data, on every call.
    explicit TFoundTiffDirectoryEnumerator(std::shared_ptr<TFoundTiffDirectory> source)
        : FSource(std::move(source)) {}
    std::shared_ptr<ITiffTag> Current() override {
        return std::make_shared<TFoundTiffTag>(FSource, FCurrentIndex);
    }
    bool MoveNext() override {
        if (FCurrentIndex + 1 >= FSource->Count()) return false;
        ++FCurrentIndex;
        return true;
    }

private:
    int FCurrentIndex = -1;
    std::shared_ptr<TFoundTiffDirectory> FSource;
};

}  // namespace

std::shared_ptr<ITiffDirectoryEnumerator> TFoundTiffDirectory::GetEnumerator() {
    return std::make_shared<TFoundTiffDirectoryEnumerator>(shared_from_this());
}

// The entries are assumed to be sorted by ascending ID, so the search stops at the first ID at or
// above id. For IDs 256, 271, 305, a search for 272 stops at 305 and returns -1.
int TFoundTiffDirectory::FindEntry(TTiffTagID id) const {
    for (size_t i = 0; i < FTags->size(); ++i) {
        TTiffTagID found = (*FTags)[i].ID;
        if (found >= id) return found == id ? static_cast<int>(i) : -1;
    }
    return -1;
}

bool TFoundTiffDirectory::LookupTag(TTiffTagID id, std::shared_ptr<ITiffTag>& tag) {
    int index = FindEntry(id);
    if (index < 0) return false;
    tag = std::make_shared<TFoundTiffTag>(shared_from_this(), index);
    return true;
}

bool TFoundTiffDirectory::TagExists(TTiffTagID id, TTiffDataTypes validDataTypes, int32_t minElementCount,
                                    int32_t maxElementCount) {
    int index = FindEntry(id);
    if (index < 0) return false;
    const TTiffTagInfo& info = (*FTags)[static_cast<size_t>(index)];
    return validDataTypes.Contains(info.DataType) && info.ElementCount >= minElementCount &&
           info.ElementCount <= maxElementCount;
}

bool TFoundTiffDirectory::HoldsExifThumbnail() {
    TTiffDataTypes offsetTypes{tdShort, tdLong, tdIfd};
    TTiffDataTypes anyType = TTiffDataTypes::FromMask(0x3FFE);
    // The directory must be the second in the chain and the last one, point to a JPEG through a
    // single offset value, and contain no strip or tile offsets.
    return FIndex == 1 && IsLastInChain() && TagExists(ttJPEGInterchangeFormat, offsetTypes, 1, 1) &&
           !TagExists(ttStripOffsets, anyType) && !TagExists(ttTileOffsets, anyType);
}

bool TFoundTiffDirectory::LoadThumbnailInto(IStreamPersist& dest) {
    try {
        // The same ascending-ID assumption as FindEntry is used here: the search stops at the
        // first ID at or above the JPEG offset tag.
        auto entry = std::find_if(FTags->begin(), FTags->end(),
                                  [](const TTiffTagInfo& t) { return t.ID >= ttJPEGInterchangeFormat; });
        if (entry == FTags->end() || entry->ID != ttJPEGInterchangeFormat) return false;
        if (!IsOffsetType(entry->DataType) || entry->ElementCount != 1) return false;
        uint32_t offset = 0;
        uint8_t raw[4] = {};
        FParser->ReadTagData(*entry, raw);
        // A Short value occupies the first 2 bytes of the converted data.
        if (entry->DataType == tdShort) {
            uint16_t word;
            std::memcpy(&word, raw, 2);
            offset = word;
        } else {
            std::memcpy(&offset, raw, 4);
        }
        TStream& stream = FParser->Stream();
        stream.SetPosition(FParser->BasePosition() + offset);
        if (!StreamIsJPEG(stream)) return false;
        int64_t length = JPEGImageLength(stream, false);
        // When the JPEG runs to the end of the stream, dest loads from the stream directly.
        // Otherwise exactly length bytes are copied, so dest sees only the thumbnail.
        if (length == stream.Size() - stream.Position()) {
            dest.LoadFromStream(stream);
        } else {
            TMemoryStream thumbnail;
            thumbnail.CopyFrom(stream, length);
            thumbnail.SetPosition(0);
            dest.LoadFromStream(thumbnail);
        }
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// Reads a tag's data in 1 MiB pieces into a buffer that resize supplies. The buffer grows by
// doubling but never beyond the total size. For 3 MiB of data the buffer sizes are 1, 2 and 3 MiB.
void ReadTagDataInPieces(ITiffParser& parser, const TTiffTagInfo& info,
                         const std::function<uint8_t*(size_t size)>& resize) {
    constexpr int32_t PieceSize = 1 << 20;  // a whole number of elements of every type
    const int32_t size = info.DataSize();
    if (size <= 0) return;
    const int32_t elementSize = ElementSizeTable[info.DataType];
    size_t held = 0;
    uint8_t* memory = nullptr;
    for (int32_t done = 0; done < size;) {
        const int32_t n = std::min(size - done, PieceSize);
        TTiffTagInfo piece = info;
        // The piece's offset must still fit in 32 bits. An overflow raises EReadError.
        if (!CheckedAdd(info.DataOffset, static_cast<uint32_t>(done), piece.DataOffset)) throw EReadError();
        // Each piece is a whole number of elements, so the piece's DataSize equals n. The last
        // piece also qualifies, because the total size is a multiple of the element size.
        piece.ElementCount = n / elementSize;
        const size_t needed = static_cast<size_t>(done) + static_cast<size_t>(n);
        if (held < needed) {
            held = std::min(static_cast<size_t>(size), std::max(needed, 2 * held));
            // resize may move the memory, so the pointer is fetched again every time the buffer
            // grows.
            memory = resize(held);
        }
        parser.ReadTagData(piece, memory + done);
        done += n;
    }
}

TFoundTiffTag::TFoundTiffTag(std::shared_ptr<TFoundTiffDirectory> parent, int index)
    : FParent(std::move(parent)), FInfo((*FParent->TagInfo())[static_cast<size_t>(index)]) {
    // The data is read while the tag is constructed. After that, DisableChanges marks the buffer
    // read-only.
    ReadTagDataInPieces(*FParent->Parser(), FInfo, [this](size_t size) {
        Data().SetSize(static_cast<int64_t>(size));
        return Data().Memory();
    });
    Data().DisableChanges = true;
}

TFoundTiffTag::TFoundTiffTag(TTiffTagID id, TTiffDataType dataType, IStreamPersist* source) {
    FInfo.ID = id;
    FInfo.DataType = dataType;
    // An invalid data type is sized as if it were tdUndefined.
    int64_t elementSize = ElementSizeTable[IsValidDataType(dataType) ? dataType : tdUndefined];
    if (source != nullptr) {
        source->SaveToStream(Data());
        // The element count is the number of whole elements in the saved bytes, capped at the
        // largest int32 value.
        FInfo.ElementCount = static_cast<int32_t>(std::min<int64_t>(Data().Size() / elementSize, 2147483647));
    } else {
        // Without a source, the tag holds room for one element.
        Data().SetSize(elementSize);
        FInfo.ElementCount = 1;
    }
}

std::shared_ptr<ITiffParser> OpenTiffParser(TStream& stream, TTiffHeaderKinds accepted) {
    return std::make_shared<TTiffParser>(stream, accepted);
}

std::shared_ptr<ITiffParser> OpenTiffParser(std::unique_ptr<TStream> stream) {
    return std::make_shared<TTiffParser>(std::move(stream));
}

TFoundTiffTag::TFoundTiffTag(const TTiffTagInfo& info, TCustomMemoryStream& data) : FInfo(info) {
    // Copied in one piece: data may be any size a valid entry allows.
    int64_t size = data.Size();
    // For an empty source nothing is copied, and the tag's buffer is left at its default size.
    if (size > 0) {
        Data().SetSize(size);
        std::memcpy(Data().Memory(), data.Memory(), static_cast<size_t>(size));
    }
    Data().DisableChanges = true;
}

std::shared_ptr<TFoundTiffTag> TFoundTiffTag::Detach(ITiffTag& tag) {
    // The result is a standalone copy: id, type, count, original offset and data, with no parent
    // or parser attached.
    TTiffTagInfo info;
    info.ID = tag.ID();
    info.DataType = tag.DataType();
    info.ElementCount = tag.ElementCount();
    info.DataOffset = tag.OriginalDataOffset();
    return std::make_shared<TFoundTiffTag>(info, tag.Data());
}

std::shared_ptr<TFoundTiffTag> TFoundTiffTag::DetachAsStored(ITiffTag& tag) {
    std::shared_ptr<TFoundTiffTag> copy = Detach(tag);
    auto* directory = dynamic_cast<IFoundTiffDirectory*>(tag.Parent());
    if (directory == nullptr) return copy;
    const TEndianness endianness = directory->Parser()->Endianness();
    // Converting numbers between the machine's order and the file's is its own inverse.
    ConvertTiffElements(copy->Data().Memory(), copy->Data().Size(), tag.DataType(), endianness == BigEndian);
    return copy;
}

bool TFoundTiffTag::HasIPTCBlockID() {
    return FInfo.ID == ttIPTC;
}

bool TFoundTiffTag::HasXMPBlockID() {
    return FInfo.ID == ttXMP;
}

std::shared_ptr<IFoundTiffDirectory> ReadTiffDirectoryAt(TStream& stream, TEndianness endianness,
                                                         int64_t basePosition, int64_t offset,
                                                         int64_t internalOffset) {
    // This parser has no header: the directory at offset is read using the given base and byte
    // order, and the directory gets index -1.
    auto parser = std::make_shared<TTiffParser>(stream, basePosition, endianness);
    return std::make_shared<TFoundTiffDirectory>(parser, nullptr, -1, offset, internalOffset);
}

bool MayPointToSubDirectory(TTiffTagID id, uint16_t dataType, int32_t elementCount) {
    // A pointer must be a single element. tdIfd always qualifies, and tdSLong qualifies only for
    // the Exif, GPS and interoperability tags.
    if (elementCount != 1) return false;
    if (dataType == tdIfd) return true;
    if (dataType == tdSLong) return id == ttExifOffset || id == ttGPSOffset || id == ttInteropOffset;
    if (dataType != tdLong) return false;
    // For tdLong, any tag qualifies except these, whose long values describe image size or image
    // data.
    static constexpr TTiffTagID ImageStructureTags[] = {
        ttImageWidth,     ttImageLength,    ttStripOffsets,          ttStripByteCounts,
        ttTileOffsets,    ttTileByteCounts, ttJPEGInterchangeFormat, ttJPEGInterchangeFormatLength,
        ttExifImageWidth, ttExifImageHeight};
    return std::find(std::begin(ImageStructureTags), std::end(ImageStructureTags), id) ==
           std::end(ImageStructureTags);
}

// Short values are widened to 32 bits. The result stops at the smaller of the element count and
// the number of elements the data actually holds.
std::vector<uint32_t> ReadTagAsLongWords(ITiffTag& tag) {
    std::vector<uint32_t> result;
    uint16_t type = tag.DataType();
    int32_t count = tag.ElementCount();
    // Any type other than Short, Long or IFD, or a negative count, gives an empty result.
    if (!IsOffsetType(type) || count < 0) return result;
    TCustomMemoryStream& data = tag.Data();
    int64_t elementSize = ElementSizeTable[type];
    int64_t available = std::min<int64_t>(count, data.Size() / elementSize);
    result.reserve(static_cast<size_t>(available));
    for (int64_t i = 0; i < available; ++i) {
        const uint8_t* p = data.Memory() + i * elementSize;
        if (elementSize == 2) {
            uint16_t word;
            std::memcpy(&word, p, 2);
            result.push_back(word);
        } else {
            uint32_t value;
            std::memcpy(&value, p, 4);
            result.push_back(value);
        }
    }
    return result;
}

}  // namespace lumivo
