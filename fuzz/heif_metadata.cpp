// A HEIF or AVIF file's Exif and XMP items: read from memory, loaded into an Exif container, everything read,
// and the Exif block written and loaded again.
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
    if (!Tolerating([&] { found = ReadHEIFMetadata(stream); })) return 0;
    TExifData exif;
    if (!Tolerating([&] { exif.LoadContainerMetadata(found); })) return 0;
    TouchContainer(exif);

    TMemoryStream block;
    if (!Tolerating([&] { exif.SaveToStream(block); }) || block.Size() == 0) return 0;
    TExifData reloaded;
    block.SetPosition(0);
    Require(Tolerating([&] { reloaded.LoadFromStream(block); }), "a saved Exif block does not load");
    TouchContainer(reloaded);
    return 0;
}
