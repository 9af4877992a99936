// Fujifilm RAF files for tests: the header a camera writes, the embedded JPEG after it, then a
// small RAF directory and the raw data's (empty) TIFF structure, which outside readers insist on.
#pragma once

#include <cstdint>
#include <optional>

#include "support/test_support.h"

namespace lumivo::test {

// The header's size in these files: where the JPEG begins.
inline constexpr uint32_t RafHeaderSize = 160;

// The header (signature, version "0201", camera ID and name, directory version) with the embedded
// JPEG's offset and length at byte 84, and the places of the RAF directory and raw data at 92 and
// 100. jpegOffset and jpegLength replace the true values where given.
Bytes RafAround(const Bytes& jpeg, std::optional<uint32_t> jpegOffset = std::nullopt,
                std::optional<uint32_t> jpegLength = std::nullopt);

// A camera's JPEG as a RAF embeds it: the Exif segment first after SOI, where exiv2 reads it
// without walking the segments. The other segments keep their order.
Bytes RafPreviewOf(const Bytes& jpeg);

}  // namespace lumivo::test
