/*
 * Reads and writes Photoshop files around their image resources section. The parser checks the
 * 12-byte signature and reads the big-endian header and palette into a TPSDInfo. It then records
 * where the resource blocks lie and skips ahead to read the layers section's length; the caller
 * iterates it afterwards for the blocks. The writers work the other way: the header first, then a
 * section whose length is the sum of its blocks' sizes. RewritePSDWithResource chains a parse,
 * those writes and a raw copy of everything from the layers section on.
 */
#include "exif/base/psd.h"

#include <algorithm>
#include <limits>

#include "exif/base/exif_exceptions.h"
#include "exif/base/jpeg_markers.h"
#include "exif/base/signatures.h"
#include "exif/base/stream_helper.h"

namespace lumivo {

namespace {

// Turns a try reader's false into EReadError, always reading big-endian as PSD headers are.
template <class T>
T ReadOrFail(TStream& stream, bool (*reader)(TStream&, TEndianness, T&)) {
    T value;
    if (!reader(stream, BigEndian, value)) throw EReadError();
    return value;
}

int32_t ReadSectionLength(TStream& stream) {
    int32_t length;
    // A length with its top bit set reads as negative and is rejected as a bad header, not as a
    // short read.
    if (!TryReadInt32(stream, BigEndian, length) || length < 0) throw EInvalidPSDHeader();
    return length;
}

// Plus 4 for the length field itself, without overflowing the 32-bit field of the info.
int32_t WithLengthField(int32_t length) {
    // Example: 2147483643 + 4 gives exactly the int32 maximum 2147483647, while 2147483644 is
    // rejected.
    if (length > std::numeric_limits<int32_t>::max() - 4) throw EInvalidPSDHeader();
    return length + 4;
}

std::vector<std::shared_ptr<IAdobeResBlock>> BlocksOf(const std::vector<std::shared_ptr<IInterface>>& list,
                                                      bool strict) {
    std::vector<std::shared_ptr<IAdobeResBlock>> blocks;
    blocks.reserve(list.size());
    for (const auto& entry : list) {
        // Strict mode raises when an entry is not a resource block, while Supports leaves a null
        // that the section writer skips. Either way the result keeps one slot per entry.
        blocks.push_back(strict ? InterfaceCast<IAdobeResBlock>(entry) : Supports<IAdobeResBlock>(entry));
    }
    return blocks;
}

}  // namespace

TAdobeResBlockParser::TAdobeResBlockParser(TStream& stream, TPSDInfo& info)
    : TAdobeResBlockEnumerator(&stream) {
    ParseHeader(info);
}

TAdobeResBlockParser::TAdobeResBlockParser(std::unique_ptr<TStream> stream, TPSDInfo& info)
    : TAdobeResBlockEnumerator(std::move(stream)) {
    ParseHeader(info);
}

void TAdobeResBlockParser::ParseHeader(TPSDInfo& info) {
    TStream& stream = *FStream;
    // With restorePosition false a match leaves the position after the signature, so the header
    // fields follow directly.
    if (!StreamStartsWith(stream, PSDSignature, false)) throw EInvalidPSDHeader();
    info.Header.Channels = ReadOrFail<uint16_t>(stream, TryReadWord);
    info.Header.Height = ReadOrFail<int32_t>(stream, TryReadInt32);
    info.Header.Width = ReadOrFail<int32_t>(stream, TryReadInt32);
    info.Header.Depth = ReadOrFail<uint16_t>(stream, TryReadWord);
    info.Header.ColorMode = static_cast<TAdobeColorMode>(ReadOrFail<uint16_t>(stream, TryReadWord));
    int32_t paletteSize = ReadSectionLength(stream);
    // Checked against the stream before allocating, so a hostile length cannot ask for gigabytes.
    if (stream.Size() - stream.Position() < paletteSize) throw EReadError();
    info.Header.PaletteData.resize(static_cast<size_t>(paletteSize));
    stream.ReadBuffer(info.Header.PaletteData.data(), paletteSize);
    // Kept with its length field included, so ResourceSectionOffset plus this value is the layers
    // section's offset.
    info.ResourceSectionSize = WithLengthField(ReadSectionLength(stream));
    FNextPos = stream.Position();
    // The blocks start at FNextPos, and FPosTooFar is the section's end clipped to the stream's
    // size. Example: with an empty palette and a section length of 100, FNextPos is 34,
    // ResourceSectionSize is 104 and FPosTooFar is min(size, 134).
    FPosTooFar = std::min(stream.Size(), FNextPos + info.ResourceSectionSize - 4);
    // Skips the blocks without reading them, so the layers section's length can be read now; the
    // blocks are read later by enumerating.
    stream.Seek(info.ResourceSectionSize - 4, TSeekOrigin::soCurrent);
    info.LayersSectionSize = WithLengthField(ReadSectionLength(stream));
}

std::shared_ptr<IAdobeResBlockParser> ScanPSDResourceBlocks(TStream& stream, TPSDInfo& info) {
    return std::make_shared<TAdobeResBlockParser>(stream, info);
}

std::shared_ptr<IAdobeResBlockParser> ScanPSDResourceBlocks(std::unique_ptr<TStream> stream, TPSDInfo& info) {
    return std::make_shared<TAdobeResBlockParser>(std::move(stream), info);
}

bool StreamIsPSD(TStream& stream) {
    return StreamStartsWith(stream, PSDSignature, true);
}

void WritePSDHeaderInfo(TStream& stream, const TPSDInfo& info) {
    const TPSDHeaderInfo& header = info.Header;
    // Checked before anything is written, so an oversized palette leaves the stream untouched.
    if (header.PaletteData.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max()))
        throw ERangeError();
    WriteRawBytes(stream, PSDSignature);
    WriteWord(stream, header.Channels, BigEndian);
    WriteInt32(stream, header.Height, BigEndian);
    WriteInt32(stream, header.Width, BigEndian);
    WriteWord(stream, header.Depth, BigEndian);
    WriteWord(stream, header.ColorMode, BigEndian);
    WriteInt32(stream, static_cast<int32_t>(header.PaletteData.size()), BigEndian);
    stream.WriteBuffer(header.PaletteData.data(), static_cast<int64_t>(header.PaletteData.size()));
}

void WritePSDResourceSection(TStream& stream, std::span<const std::shared_ptr<IAdobeResBlock>> blocks) {
    int64_t total = 0;
    for (const auto& block : blocks) {
        if (block) total += block->TotalSize();
    }
    // Summed in 64 bits, so an overflowing total is caught before the 32-bit length is written.
    // Unlike ResourceSectionSize, the written length excludes its own 4 bytes.
    if (total > std::numeric_limits<int32_t>::max()) throw ERangeError();
    WriteInt32(stream, static_cast<int32_t>(total), BigEndian);
    if (total == 0) return;
    for (const auto& block : blocks) {
        if (block) block->SaveToStream(stream);
    }
}

void WritePSDResourceSection(TStream& stream, const std::vector<std::shared_ptr<IInterface>>& blocks) {
    WritePSDResourceSection(stream, BlocksOf(blocks, false));
}

void RewritePSDWithResource(TStream& in, TStream& out, uint16_t typeID, IStreamPersistEx& data,
                            const std::function<bool(IAdobeResBlock&)>& replaced) {
    // Kept because LayersSectionOffset is measured from the signature, not from the stream's
    // beginning.
    int64_t start = in.Position();
    TPSDInfo info;
    std::vector<std::shared_ptr<IAdobeResBlock>> blocks;
    // The new block goes first so that it leads the section; Empty data adds nothing, and replaced
    // only decides which old blocks are dropped.
    if (!data.Empty()) blocks.push_back(MakeAdobeBlock(typeID, &data));
    // Creating the parser fills info, so the header and the layers offset are known before
    // anything is written.
    for (const auto& block : ScanPSDResourceBlocks(in, info)) {
        if (!replaced(*block)) blocks.push_back(block);
    }
    WritePSDHeaderInfo(out, info);
    WritePSDResourceSection(out, blocks);
    // Skips the old resource section in the input; everything from the layers section on is copied
    // unchanged.
    in.SetPosition(start + info.LayersSectionOffset());
    int64_t rest = in.Size() - in.Position();
    if (rest > 0) out.CopyFrom(in, rest);
    // Truncates at the written end, so an out stream that held a longer file loses its old tail.
    out.SetSize(out.Position());
}

std::shared_ptr<IJPEGSegment> MakeAdobeApp13Segment(std::span<const std::shared_ptr<IAdobeResBlock>> blocks) {
    auto segment = std::make_shared<TUserJPEGSegment>(jmAPP13);
    WriteRawBytes(segment->Data(), PhotoshopSignature);
    for (const auto& block : blocks) {
        // A null entry raises the same cast error as the strict conversion in the IInterface
        // overload.
        if (!block) throw EIntfCastError();
        block->SaveToStream(segment->Data());
    }
    return segment;
}

std::shared_ptr<IJPEGSegment> MakeAdobeApp13Segment(const std::vector<std::shared_ptr<IInterface>>* blocks) {
    // A null list gives a segment holding only the Photoshop signature.
    if (blocks == nullptr) return MakeAdobeApp13Segment(std::span<const std::shared_ptr<IAdobeResBlock>>());
    return MakeAdobeApp13Segment(BlocksOf(*blocks, true));
}

}  // namespace lumivo
