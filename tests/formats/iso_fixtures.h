// ISO media boxes and small CR3 files built for tests.
#pragma once

#include <cstdint>
#include <string_view>

#include "exif/formats/iso_boxes.h"
#include "support/test_support.h"

namespace lumivo::test {

inline constexpr TBoxUUID CanonBoxUUID = {0x85, 0xc0, 0xb6, 0x87, 0x82, 0x0f, 0x11, 0xe0,
                                          0x81, 0x11, 0xf4, 0xce, 0x46, 0x2b, 0x6a, 0x48};
inline constexpr TBoxUUID XMPBoxUUID = {0xbe, 0x7a, 0xcf, 0xcb, 0x97, 0xa9, 0x42, 0xe8,
                                        0x9c, 0x71, 0x99, 0x94, 0x91, 0xe3, 0xaf, 0xac};

inline Bytes BigEndian32(uint32_t value) {
    return {static_cast<uint8_t>(value >> 24), static_cast<uint8_t>(value >> 16),
            static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)};
}

// A box with a 32-bit size; sizeField replaces the size written when set.
inline Bytes Box(std::string_view type, const Bytes& content, int64_t sizeField = -1) {
    const auto size =
        static_cast<uint32_t>(sizeField >= 0 ? sizeField : static_cast<int64_t>(content.size()) + 8);
    return Concat({BigEndian32(size), BytesOf(type), content});
}

// A box with size 1 and the 64-bit size after the type.
inline Bytes LargeBox(std::string_view type, const Bytes& content, uint64_t largeSize = 0) {
    const uint64_t size = largeSize != 0 ? largeSize : content.size() + 16;
    return Concat({BigEndian32(1), BytesOf(type), BigEndian32(static_cast<uint32_t>(size >> 32)),
                   BigEndian32(static_cast<uint32_t>(size)), content});
}

inline Bytes UUIDBox(const TBoxUUID& uuid, const Bytes& content) {
    return Box("uuid", Concat({Bytes(uuid.begin(), uuid.end()), content}));
}

inline Bytes CR3Ftyp() {
    return Box("ftyp", Concat({BytesOf("crx "), BigEndian32(1), BytesOf("crx isom")}));
}

// A CR3 file: its ftyp, a moov box whose Canon box holds the parts given (boxes, as CMT1 ...),
// the XMP box when a packet is given, and an mdat box.
inline Bytes CR3File(const Bytes& canonBoxContent, const Bytes& packet = {}) {
    return Concat({CR3Ftyp(), Box("moov", UUIDBox(CanonBoxUUID, canonBoxContent)),
                   packet.empty() ? Bytes{} : UUIDBox(XMPBoxUUID, packet), Box("mdat", Bytes(16, 0xAB))});
}

}  // namespace lumivo::test
