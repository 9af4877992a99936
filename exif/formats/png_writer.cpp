// Writing metadata into a PNG file. The whole chunk layout is walked and judged first, headers
// only, so that damage is raised before a byte is written; then the kept chunks are copied as runs
// of bytes, the picture data streamed and never held, with the new metadata chunks put right before
// the first IDAT, where every reader looks for them.
#include <algorithm>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "exif/base/adobe_block.h"
#include "exif/base/signatures.h"
#include "exif/base/stream_helper.h"
#include "exif/formats/container_writing.h"
#include "exif/formats/png_chunks.h"
#include "exif/formats/png_raw_profile.h"
#include "exif/formats/png_text.h"
#include "exif/platform/memory_stream.h"
#include "exif/platform/stream_persist.h"

namespace lumivo {

namespace {

using namespace std::string_view_literals;

constexpr std::string_view XMPKeyword = "XML:com.adobe.xmp"sv;
constexpr std::string_view IPTCProfileName = "iptc"sv;
constexpr uint32_t HeaderLength = 13;
// PNG keeps the sides below 2^31, as it does chunk lengths.
constexpr uint32_t MaxSide = 0x7FFFFFFF;
// What an APP1 profile's text may inflate to when it has to be looked into; as the reader's bound.
constexpr size_t MaxProfileSize = 32 * 1024 * 1024;

// The kinds of metadata a chunk can carry.
enum class TCarried { Nothing, Exif, XMP, IPTC };

TPicturePixelSize ReadHeader(TPNGChunkReader& chunks) {
    const TPNGChunk& header = chunks.Current();
    if (header.Length != HeaderLength)
        RaisePNGDamage("its IHDR chunk holds " + std::to_string(header.Length) + " bytes instead of 13");
    const std::vector<uint8_t> data = chunks.ReadData(HeaderLength);
    const TPicturePixelSize size{UInt32At(data.data(), BigEndian), UInt32At(data.data() + 4, BigEndian)};
    if (size.Width == 0 || size.Height == 0 || size.Width > MaxSide || size.Height > MaxSide)
        RaisePNGDamage("its IHDR chunk states a picture of " + std::to_string(size.Width) + " x " +
                       std::to_string(size.Height) + " pixels");
    return size;
}

bool StartsWith(std::span<const uint8_t> bytes, std::string_view prefix) {
    return bytes.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), bytes.begin());
}

// A JPEG APP1 segment's payload kept as a profile holds either kind; which one is only known from
// its bytes, so it is decoded only when just one of the two kinds is being replaced.
TCarried APP1ProfileKind(TPNGChunkReader& chunks, const std::string& keyword, const TContainerParts& parts) {
    if (parts.Exif.has_value() == parts.XMP.has_value()) return parts.Exif ? TCarried::Exif : TCarried::Nothing;
    const TPNGChunk& chunk = chunks.Current();
    if (chunk.Length > MaxProfileSize)
        RaisePNGDamage("chunk " + chunk.Type + " \"" + keyword + "\" holds more than the " +
                       std::to_string(MaxProfileSize) + " bytes metadata may take");
    const std::vector<uint8_t> profile =
        DecodePNGRawProfile(PNGChunkText(chunk, chunks.ReadData(), MaxProfileSize), keyword);
    if (StartsWith(profile, ExifSignature)) return TCarried::Exif;
    if (StartsWith(profile, XMPSignature)) return TCarried::XMP;
    return TCarried::Nothing;
}

TCarried CarriedBy(TPNGChunkReader& chunks, const TContainerParts& parts) {
    const TPNGChunk& chunk = chunks.Current();
    if (chunk.Type == "eXIf") return TCarried::Exif;
    if (!IsPNGTextChunk(chunk.Type)) return TCarried::Nothing;
    const std::string keyword = PNGTextKeyword(chunk, chunks.ReadData(PNGKeywordFieldSize));
    if (keyword == XMPKeyword) return TCarried::XMP;
    if (!keyword.starts_with(PNGRawProfilePrefix)) return TCarried::Nothing;
    const std::string_view name = std::string_view(keyword).substr(PNGRawProfilePrefix.size());
    if (name == "exif") return TCarried::Exif;
    if (name == "xmp") return TCarried::XMP;
    if (name == IPTCProfileName) return TCarried::IPTC;
    if (name == "APP1") return APP1ProfileKind(chunks, keyword, parts);
    return TCarried::Nothing;
}

bool Replaced(TCarried carried, const TContainerParts& parts) {
    switch (carried) {
        case TCarried::Exif: return parts.Exif.has_value();
        case TCarried::XMP: return parts.XMP.has_value();
        case TCarried::IPTC: return parts.IPTC.has_value();
        case TCarried::Nothing: return false;
    }
    return false;
}

// A run of the input's bytes to copy as they are, or (with size 0) the place of the new chunks.
struct TRun {
    int64_t From = 0;
    int64_t Size = 0;
};

std::vector<TRun> PlanCopy(TStream& input, const TContainerParts& parts) {
    TPNGChunkReader chunks(input);
    std::vector<TRun> runs;
    auto keep = [&](int64_t from, int64_t size) {
        if (!runs.empty() && runs.back().Size > 0 && runs.back().From + runs.back().Size == from)
            runs.back().Size += size;
        else
            runs.push_back({from, size});
    };
    runs.push_back({0, static_cast<int64_t>(PNGSignature.size())});
    bool placed = false;
    int64_t end = 0;
    while (chunks.MoveNext()) {
        const TPNGChunk& chunk = chunks.Current();
        if (chunk.Type == "IHDR") {
            if (chunk.Offset != static_cast<int64_t>(PNGSignature.size()))
                RaisePNGDamage("it has a second IHDR chunk at offset " + std::to_string(chunk.Offset));
            (void)ReadHeader(chunks);
        }
        if (chunk.Type == "IDAT" && !placed) {
            runs.push_back({});
            placed = true;
        }
        if (chunk.Type == "IEND" && !placed) RaisePNGDamage("it has no IDAT chunk");
        if (!Replaced(CarriedBy(chunks, parts), parts)) keep(chunk.Offset, chunk.TotalSize());
        end = chunk.Offset + chunk.TotalSize();
    }
    // Whatever follows IEND is not the picture's, but it is the file's: it stays.
    if (const int64_t after = input.Size() - end; after > 0) keep(end, after);
    return runs;
}

// IIM datasets travel in the profile as the Photoshop resource that holds them, as Photoshop and
// exiv2 write it.
std::vector<uint8_t> IPTCProfile(std::span<const uint8_t> datasets) {
    TBytesPersist bytes(datasets);
    TMemoryStream block;
    MakeAdobeBlock(AdobeIPTCBlockID, &bytes)->SaveToStream(block);
    const auto* memory = static_cast<const uint8_t*>(block.Memory());
    return EncodePNGRawProfile(IPTCProfileName, std::span<const uint8_t>(memory, static_cast<size_t>(block.Size())));
}

// Made whole before anything is written, so that nothing here can fail half way.
void MakeNewChunks(TMemoryStream& chunks, const TContainerParts& parts) {
    if (parts.Exif && !parts.Exif->empty()) WritePNGChunk(chunks, "eXIf", *parts.Exif);
    if (parts.XMP && !parts.XMP->empty()) WritePNGChunk(chunks, "iTXt", MakePNGInternationalText(XMPKeyword, *parts.XMP));
    if (parts.IPTC && !parts.IPTC->empty()) {
        const std::string keyword = std::string(PNGRawProfilePrefix) + std::string(IPTCProfileName);
        WritePNGChunk(chunks, "zTXt", MakePNGCompressedText(keyword, IPTCProfile(*parts.IPTC)));
    }
}

}  // namespace

void WritePNGMetadata(TStream& input, TStream& output, const TContainerParts& parts) {
    const std::vector<TRun> runs = PlanCopy(input, parts);
    TMemoryStream chunks;
    MakeNewChunks(chunks, parts);
    for (const TRun& run : runs) {
        if (run.Size == 0) {
            output.WriteBuffer(chunks.Memory(), chunks.Size());
            continue;
        }
        input.SetPosition(run.From);
        output.CopyFrom(input, run.Size);
    }
}

std::optional<TPicturePixelSize> ReadPNGPixelSize(TStream& stream) {
    TPNGChunkReader chunks(stream);
    // The size is IHDR's, which must come first; a file without it states none.
    if (!chunks.MoveNext() || chunks.Current().Type != "IHDR") return std::nullopt;
    return ReadHeader(chunks);
}

}  // namespace lumivo
