// A RAF file's header and the APP1 segments of the JPEG it embeds. What was found is loaded into an
// Exif container and read whole.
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
    if (!Tolerating([&] { found = ReadRAFMetadata(stream); })) return 0;
    // Nothing is inflated: every part is a copy of bytes of the file.
    Require(found.Exif.size() <= size && found.XMP.size() <= size && found.IPTC.empty(),
            "a part of the metadata is larger than the file");
    TExifData exif;
    if (!Tolerating([&] { exif.LoadContainerMetadata(found); })) return 0;
    TouchContainer(exif);
    return 0;
}
