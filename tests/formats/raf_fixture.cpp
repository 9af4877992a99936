#include "formats/raf_fixture.h"

#include <algorithm>
#include <string_view>

namespace lumivo::test {

namespace {

void PutBigEndian32(Bytes& bytes, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + static_cast<size_t>(i)] = static_cast<uint8_t>(value >> (24 - 8 * i));
}

void PutText(Bytes& bytes, size_t at, std::string_view text) {
    std::copy(text.begin(), text.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
}

}  // namespace

Bytes RafAround(const Bytes& jpeg, std::optional<uint32_t> jpegOffset, std::optional<uint32_t> jpegLength) {
    Bytes header(RafHeaderSize, 0);
    PutText(header, 0, "FUJIFILMCCD-RAW ");
    PutText(header, 16, "0201");
    PutText(header, 20, "FF129502");
    PutText(header, 28, "FinePix6900ZOOM");
    PutText(header, 60, "0100");
    PutBigEndian32(header, 84, jpegOffset.value_or(RafHeaderSize));
    PutBigEndian32(header, 88, jpegLength.value_or(static_cast<uint32_t>(jpeg.size())));
    // The raw data's header and the raw data, right behind the JPEG.
    const auto rawAt = static_cast<uint32_t>(RafHeaderSize + jpeg.size());
    PutBigEndian32(header, 92, rawAt);
    PutBigEndian32(header, 96, 0);
    PutBigEndian32(header, 100, rawAt);
    PutBigEndian32(header, 104, 16);
    return Concat({header, jpeg, Bytes(16, 0x55)});
}

}  // namespace lumivo::test
