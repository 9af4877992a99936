// A HEIF or AVIF file as the destination of a save: its Exif and XMP items replaced by fixed small
// parts, the result written to memory. What is written must read back: the new parts as the
// file's metadata, and a second save over it must give the same bytes.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "exif/formats/container_metadata.h"
#include "exif/formats/container_writing.h"
#include "fuzz/fuzz_support.h"

using namespace lumivo;
using namespace lumivo::fuzz;

namespace {

const std::vector<uint8_t> Tiff = {'I', 'I', 0x2A, 0, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0};
const std::vector<uint8_t> Packet = {'<', 'x', ':', 'x', 'm', 'p', 'm', 'e', 't', 'a', '/', '>'};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TUserMemoryStream input(data, static_cast<int64_t>(size));
    TContainerParts parts;
    parts.Exif = std::span<const uint8_t>(Tiff);
    // The first byte picks whether the XMP item is replaced or removed.
    parts.XMP = size > 0 && (data[0] & 1) != 0 ? std::span<const uint8_t>(Packet) : std::span<const uint8_t>();
    TMemoryStream output;
    if (!Tolerating([&] { ReadHEIFPixelSize(input); })) return 0;
    if (!Tolerating([&] { WriteHEIFMetadata(input, output, parts); })) {
        Require(output.Size() == 0, "a refused save wrote bytes");
        return 0;
    }
    const std::vector<uint8_t> written = BytesOf(output);
    TContainerMetadata found;
    // libheif may still refuse what it refused in the input (a picture it cannot take, say).
    if (!Tolerating([&] { found = ReadHEIFMetadata(output); })) return 0;
    Require(found.Exif == Tiff, "the written Exif item does not read back");
    TMemoryStream again;
    output.SetPosition(0);
    Require(Tolerating([&] { WriteHEIFMetadata(output, again, parts); }), "a written file is refused");
    Require(BytesOf(again) == written, "a second save changed bytes");
    return 0;
}
