// A PNG file's chunks: the eXIf chunk, the XMP text chunk and the raw profiles of the text chunks,
// deflated or not. What was found is loaded into an Exif container and read whole.
#include <cstddef>
#include <cstdint>

#include "exif/formats/container_metadata.h"
#include "exif/model/exif_data.h"
#include "fuzz/exif_touch.h"
#include "fuzz/fuzz_support.h"

using namespace lumivo;
using namespace lumivo::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TUserMemoryStream stream(data, static_cast<int64_t>(size));
    TContainerMetadata found;
    if (!Tolerating([&] { found = ReadPNGMetadata(stream); })) return 0;
    // However far the text chunks inflate, no part takes more than the bound.
    constexpr size_t Bound = 32 * 1024 * 1024;
    Require(found.Exif.size() <= Bound && found.XMP.size() <= Bound && found.IPTC.size() <= Bound,
            "a part of the metadata is larger than the bound");
    TExifData exif;
    if (!Tolerating([&] { exif.LoadContainerMetadata(found); })) return 0;
    TouchContainer(exif);
    return 0;
}
