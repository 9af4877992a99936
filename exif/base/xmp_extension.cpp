/*
 * Reads the header of one part of an extended XMP packet from a block's payload. It checks the
 * signature, takes the 32-byte GUID, then reads the full length and this part's offset as
 * big-endian 32-bit values.
 */
#include "exif/base/xmp_extension.h"

#include <algorithm>

#include "exif/base/signatures.h"
#include "exif/base/stream_helper.h"

namespace lumivo {

namespace {

constexpr size_t GUIDSize = 32;
// The 8 bytes are the two 4-byte numbers that follow the GUID.
constexpr size_t HeaderSize = XMPExtensionSignature.size() + GUIDSize + 8;

}  // namespace

std::optional<TXMPExtensionPart> ReadXMPExtensionPart(IMetadataBlock& block) {
    TCustomMemoryStream& data = block.Data();
    // A payload shorter than the header cannot be a part, and is refused before any byte is read.
    if (data.Size() < static_cast<int64_t>(HeaderSize)) return std::nullopt;
    const uint8_t* p = data.Memory();
    if (!std::equal(XMPExtensionSignature.begin(), XMPExtensionSignature.end(), p,
                    [](char a, uint8_t b) { return static_cast<uint8_t>(a) == b; }))
        return std::nullopt;
    p += XMPExtensionSignature.size();
    TXMPExtensionPart part;
    part.GUID.assign(reinterpret_cast<const char*>(p), GUIDSize);
    p += GUIDSize;
    part.FullLength = UInt32At(p, BigEndian);
    part.Offset = UInt32At(p + 4, BigEndian);
    // Everything after the header is the part's bytes: a payload of 1000 bytes carries 1000 minus
    // HeaderSize.
    part.PartSize = data.Size() - static_cast<int64_t>(HeaderSize);
    return part;
}

}  // namespace lumivo
