// A PNG file as the destination of a save: its chunk layout judged and copied with a fixed set of
// parts in place of its own metadata. What was written must read back as those parts, and writing
// it again must change nothing.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "exif/formats/container_metadata.h"
#include "exif/formats/container_writing.h"
#include "exif/platform/memory_stream.h"
#include "fuzz/fuzz_support.h"

using namespace lumivo;
using namespace lumivo::fuzz;

namespace {

// A TIFF header with one empty directory, a packet and one IIM dataset.
const std::vector<uint8_t> Exif = {'I', 'I', 42, 0, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0};
const std::vector<uint8_t> XMP = {'<', 'x', ':', 'x', 'm', 'p', 'm', 'e', 't', 'a', '/', '>'};
const std::vector<uint8_t> IPTC = {0x1C, 2, 5, 0, 2, 'h', 'i'};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TUserMemoryStream input(data, static_cast<int64_t>(size));
    const TContainerParts parts{Exif, XMP, IPTC};
    TMemoryStream output;
    if (!Tolerating([&] { WritePNGMetadata(input, output, parts); })) {
        Require(output.Size() == 0, "a refused PNG file was partly written");
        return 0;
    }
    std::optional<TPicturePixelSize> before, after;
    Require(Tolerating([&] { before = ReadPNGPixelSize(input); }), "a written PNG file's header is refused");
    output.SetPosition(0);
    TContainerMetadata found;
    Require(Tolerating([&] {
        after = ReadPNGPixelSize(output);
        found = ReadPNGMetadata(output);
    }), "what was written cannot be read back");
    Require(before->Width == after->Width && before->Height == after->Height, "the pixel size changed");
    Require(found.Exif == Exif && found.XMP == XMP && found.IPTC == IPTC, "the parts do not read back");
    const std::vector<uint8_t> once = BytesOf(output);
    TMemoryStream again;
    output.SetPosition(0);
    Require(Tolerating([&] { WritePNGMetadata(output, again, parts); }), "what was written is refused");
    Require(BytesOf(again) == once, "writing the same parts again changed the file");
    return 0;
}
