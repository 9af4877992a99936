// The parts of an extended XMP packet, as JPEG APP1 segments hold them: the signature, the
// extension's GUID (32 hexadecimal digits), its full length and this part's offset in it (both
// big-endian), then the part's bytes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "exif/base/metadata_block.h"

namespace lumivo {

struct TXMPExtensionPart {
    std::string GUID;
    uint32_t FullLength = 0;
    uint32_t Offset = 0;
    // The bytes of the extension this segment holds.
    int64_t PartSize = 0;
};

// The header of a segment payload that is a part of an extended packet; nothing for any other
// data, or for a header that does not fit in the payload.
std::optional<TXMPExtensionPart> ReadXMPExtensionPart(IMetadataBlock& block);

}  // namespace lumivo
