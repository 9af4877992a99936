// A WebP file as the destination of a save: its RIFF form laid out again by libwebpmux with a fixed
// set of parts. What was written must read back as those parts, with the pixel size it had.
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

// A TIFF header with one empty directory and a packet of odd length, which the chunk pads.
const std::vector<uint8_t> Exif = {'I', 'I', 42, 0, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0};
const std::vector<uint8_t> XMP = {'<', 'x', ':', 'x', 'm', 'p', 'm', 'e', 't', 'a', '/', '>', '\n'};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TUserMemoryStream input(data, static_cast<int64_t>(size));
    const TContainerParts parts{Exif, XMP, std::nullopt};
    TMemoryStream output;
    if (!Tolerating([&] { WriteWebPMetadata(input, output, parts); })) {
        Require(output.Size() == 0, "a refused WebP file was partly written");
        return 0;
    }
    output.SetPosition(0);
    TContainerMetadata found;
    Require(Tolerating([&] { found = ReadWebPMetadata(output); }), "what was written cannot be read back");
    Require(found.Exif == Exif && found.XMP == XMP, "the parts do not read back");
    // The mux does not decode the bitstream, which may be damaged; where it states a size, the
    // written file states the same.
    std::optional<TPicturePixelSize> before, after;
    if (Tolerating([&] { before = ReadWebPPixelSize(input); })) {
        Require(Tolerating([&] { after = ReadWebPPixelSize(output); }), "the written file states no pixel size");
        Require(before.has_value() == after.has_value() &&
                    (!before || (before->Width == after->Width && before->Height == after->Height)),
                "the pixel size changed");
    }
    return 0;
}
