// Fujifilm RAF files for tests: the header a camera writes, with a JPEG embedded after it.
#pragma once

#include <cstdint>
#include <optional>

#include "support/test_support.h"

namespace lumivo::test {

// The RAF header (signature, version "0201", camera ID and name, directory version) with the
// embedded JPEG's offset and length at byte 84, the JPEG right after the header, and a few bytes
// of raw data behind it. jpegOffset and jpegLength replace the true values where given.
Bytes RafAround(const Bytes& jpeg, std::optional<uint32_t> jpegOffset = std::nullopt,
                std::optional<uint32_t> jpegLength = std::nullopt);

// The header's size in RafAround's files: where the JPEG begins.
inline constexpr uint32_t RafHeaderSize = 160;

}  // namespace lumivo::test
