// PNG keeps Exif data in an eXIf chunk (before or after the picture data), XMP in an iTXt chunk
// under the keyword "XML:com.adobe.xmp", and, as editors wrote them before eXIf existed, Exif,
// XMP and IPTC data as raw profiles in text chunks.
#include <algorithm>
#include <optional>
#include <set>
#include <span>
#include <string_view>

#include "exif/base/adobe_block.h"
#include "exif/base/iptc_header.h"
#include "exif/base/metadata_block.h"
#include "exif/base/signatures.h"
#include "exif/formats/container_metadata.h"
#include "exif/formats/png_chunks.h"
#include "exif/formats/png_raw_profile.h"
#include "exif/formats/png_text.h"

namespace lumivo {

namespace {

using namespace std::string_view_literals;

constexpr std::string_view XMPKeyword = "XML:com.adobe.xmp"sv;
// What one chunk's stored or inflated text may take. Packets of a few MB exist; a chunk claiming
// more is read no further.
constexpr size_t MaxMetadataSize = 32 * 1024 * 1024;

bool StartsWith(std::span<const uint8_t> bytes, std::string_view prefix) {
    return bytes.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), bytes.begin());
}

std::vector<uint8_t> After(std::span<const uint8_t> bytes, std::string_view prefix) {
    return {bytes.begin() + static_cast<std::ptrdiff_t>(prefix.size()), bytes.end()};
}

// Some writers put the JPEG segment's signature before the TIFF structure.
std::vector<uint8_t> TiffOf(std::span<const uint8_t> bytes) {
    return StartsWith(bytes, ExifSignature) ? After(bytes, ExifSignature)
                                            : std::vector<uint8_t>(bytes.begin(), bytes.end());
}

// An IPTC profile is either the IIM datasets themselves or Photoshop resource blocks holding them.
std::vector<uint8_t> IIMOf(const std::vector<uint8_t>& profile) {
    TUserMemoryStream stream(profile.data(), static_cast<int64_t>(profile.size()));
    TIPTCTagHeader header;
    if (TryReadIPTCHeader(stream, header, true)) return profile;
    TAdobeResBlockEnumerator blocks(&stream);
    while (blocks.MoveNext()) {
        const std::shared_ptr<IAdobeResBlock> block = blocks.Current();
        if (block->LoadedCleanly() && block->IsIPTCBlock(true)) {
            TCustomMemoryStream& data = block->Data();
            return {data.Memory(), data.Memory() + data.Size()};
        }
    }
    return {};
}

// What the chunks hold, each kind from the first chunk that has it.
struct TFound {
    std::optional<std::vector<uint8_t>> ExifChunk;
    std::optional<std::vector<uint8_t>> ExifProfile;
    std::optional<std::vector<uint8_t>> XMPChunk;
    std::optional<std::vector<uint8_t>> XMPProfile;
    std::optional<std::vector<uint8_t>> IPTCProfile;
    // The names of the profiles decoded: each once, the first of its name.
    std::set<std::string> ProfilesRead;
};

std::vector<uint8_t> WholeData(TPNGChunkReader& chunks, const std::string& what) {
    if (chunks.Current().Length > MaxMetadataSize)
        RaisePNGDamage(what + " holds more than the " + std::to_string(MaxMetadataSize) + " bytes metadata may take");
    return chunks.ReadData();
}

// Only the text chunks under keywords of metadata are read beyond their keyword, and only as long
// as their kind has not been found yet: each is inflated at most once.
void ReadTextChunk(TPNGChunkReader& chunks, TFound& found) {
    const TPNGChunk& chunk = chunks.Current();
    const std::string keyword = PNGTextKeyword(chunk, chunks.ReadData(PNGKeywordFieldSize));
    auto text = [&] {
        return PNGChunkText(chunk, WholeData(chunks, "chunk " + chunk.Type + " \"" + keyword + "\""),
                            MaxMetadataSize);
    };
    if (keyword == XMPKeyword) {
        if (!found.XMPChunk) found.XMPChunk = text();
        return;
    }
    if (!keyword.starts_with(PNGRawProfilePrefix)) return;
    const std::string name = keyword.substr(PNGRawProfilePrefix.size());
    if (name != "exif" && name != "APP1" && name != "xmp" && name != "iptc") return;
    if (!found.ProfilesRead.insert(name).second) return;
    const std::vector<uint8_t> profile = DecodePNGRawProfile(text(), keyword);
    if (name == "exif") {
        if (!found.ExifProfile) found.ExifProfile = TiffOf(profile);
    } else if (name == "APP1") {
        // A JPEG APP1 segment's payload, which holds either kind.
        if (StartsWith(profile, XMPSignature)) {
            if (!found.XMPProfile) found.XMPProfile = After(profile, XMPSignature);
        } else if (StartsWith(profile, ExifSignature) && !found.ExifProfile) {
            found.ExifProfile = TiffOf(profile);
        }
    } else if (name == "xmp") {
        if (!found.XMPProfile) found.XMPProfile = profile;
    } else {
        found.IPTCProfile = IIMOf(profile);
    }
}

}  // namespace

TContainerMetadata ReadPNGMetadata(TStream& stream) {
    TPNGChunkReader chunks(stream);
    TFound found;
    while (chunks.MoveNext()) {
        const TPNGChunk& chunk = chunks.Current();
        if (chunk.Type == "eXIf") {
            if (!found.ExifChunk) found.ExifChunk = TiffOf(WholeData(chunks, "chunk eXIf"));
        } else if (IsPNGTextChunk(chunk.Type)) {
            ReadTextChunk(chunks, found);
        }
    }
    // The chunks made for the purpose win over the profiles, wherever they lie.
    TContainerMetadata metadata;
    if (auto& exif = found.ExifChunk ? found.ExifChunk : found.ExifProfile) metadata.Exif = std::move(*exif);
    if (auto& xmp = found.XMPChunk ? found.XMPChunk : found.XMPProfile) metadata.XMP = std::move(*xmp);
    if (found.IPTCProfile) metadata.IPTC = std::move(*found.IPTCProfile);
    return metadata;
}

}  // namespace lumivo
