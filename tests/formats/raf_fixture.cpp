/*
 * Builds RAF files around a given JPEG for tests. RafAround lays a fixed header, the JPEG, a
 * one-entry directory and an empty TIFF end to end, and records each part's offset and length in
 * the header. RafPreviewOf rebuilds a sample JPEG with its first Exif APP1 segment moved to the
 * front.
 */
#include "formats/raf_fixture.h"

#include <algorithm>
#include <stdexcept>
#include <string_view>

namespace lumivo::test {

namespace {

void PutBigEndian32(Bytes& bytes, size_t at, uint32_t value) {
    // No bounds check: at + 4 must be within bytes.size(), and PutText likewise needs room for the
    // text.
    for (int i = 0; i < 4; ++i) bytes[at + static_cast<size_t>(i)] = static_cast<uint8_t>(value >> (24 - 8 * i));
}

void PutText(Bytes& bytes, size_t at, std::string_view text) {
    std::copy(text.begin(), text.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
}

}  // namespace

Bytes RafAround(const Bytes& jpeg, std::optional<uint32_t> jpegOffset, std::optional<uint32_t> jpegLength) {
    // One entry: the raw picture's size, 75 x 100.
    const Bytes rafDirectory = {0, 0, 0, 1, 0x01, 0x00, 0, 4, 0, 75, 0, 100};
    // Big-endian, an empty IFD0.
    const Bytes rawTiff = {'M', 'M', 0, 0x2A, 0, 0, 0, 8, 0, 0, 0, 0, 0, 0};
    Bytes header(RafHeaderSize, 0);
    PutText(header, 0, "FUJIFILMCCD-RAW ");
    PutText(header, 16, "0201");
    PutText(header, 20, "FF129502");
    PutText(header, 28, "FinePix6900ZOOM");
    PutText(header, 60, "0100");
    // The JPEG offset and length can be overridden so a test can point the header at the wrong
    // place; by default they describe the JPEG that sits right after the header.
    PutBigEndian32(header, 84, jpegOffset.value_or(RafHeaderSize));
    PutBigEndian32(header, 88, jpegLength.value_or(static_cast<uint32_t>(jpeg.size())));
    // The directory follows the JPEG and the TIFF follows the directory, from the real sizes only.
    // With a 100-byte JPEG, the directory starts at RafHeaderSize + 100 and the TIFF at
    // RafHeaderSize + 112.
    const auto directoryAt = static_cast<uint32_t>(RafHeaderSize + jpeg.size());
    PutBigEndian32(header, 92, directoryAt);
    PutBigEndian32(header, 96, static_cast<uint32_t>(rafDirectory.size()));
    PutBigEndian32(header, 100, directoryAt + static_cast<uint32_t>(rafDirectory.size()));
    PutBigEndian32(header, 104, static_cast<uint32_t>(rawTiff.size()));
    return Concat({header, jpeg, rafDirectory, rawTiff});
}

Bytes RafPreviewOf(const Bytes& jpeg) {
    std::vector<Bytes> segments;
    // Starts after the sample's first two bytes, which are not checked. It walks marker segments
    // until SOS (0xDA), a byte that is not 0xFF, or fewer than 4 bytes left.
    size_t at = 2;
    while (at + 4 <= jpeg.size() && jpeg[at] == 0xFF && jpeg[at + 1] != 0xDA) {
        // The stored big-endian length counts itself but not the marker, so 2 is added.
        const size_t size = 2 + (size_t{jpeg[at + 2]} << 8 | jpeg[at + 3]);
        if (at + size > jpeg.size()) throw std::runtime_error("a segment runs past the end of the sample");
        segments.emplace_back(jpeg.begin() + static_cast<std::ptrdiff_t>(at),
                              jpeg.begin() + static_cast<std::ptrdiff_t>(at + size));
        at += size;
    }
    const std::string_view exif("Exif\0\0", 6);
    const auto first = std::find_if(segments.begin(), segments.end(), [&](const Bytes& s) {
        // Marker E1, with "Exif\0\0" right after the 4 bytes of marker and length.
        return s[1] == 0xE1 && s.size() >= 10 && std::equal(exif.begin(), exif.end(), s.begin() + 4);
    });
    if (first == segments.end()) throw std::runtime_error("the sample has no Exif segment");
    // Moves the first Exif segment to the front; the segments before it shift back one place in
    // their order.
    std::rotate(segments.begin(), first, first + 1);
    Bytes preview = {0xFF, 0xD8};
    for (const Bytes& segment : segments) preview.insert(preview.end(), segment.begin(), segment.end());
    // Everything from SOS to the end is copied as it was.
    preview.insert(preview.end(), jpeg.begin() + static_cast<std::ptrdiff_t>(at), jpeg.end());
    return preview;
}

}  // namespace lumivo::test
