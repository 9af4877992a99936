// Loading the Exif data of a JPEG, PSD or TIFF file from memory, reading all of it, and writing
// the Exif block again.
#include <cstddef>
#include <cstdint>

#include "exif/model/exif_data.h"
#include "fuzz/exif_touch.h"
#include "fuzz/fuzz_support.h"

using namespace lumivo;
using namespace lumivo::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TUserMemoryStream stream(data, static_cast<int64_t>(size));
    TExifData exif;
    bool loaded = false;
    Tolerating([&] { loaded = exif.LoadFromGraphic(stream); });
    if (!loaded) return 0;
    TouchContainer(exif);

    TMemoryStream block;
    if (!Tolerating([&] { exif.SaveToStream(block); }) || block.Size() == 0) return 0;
    // A block the library wrote itself must load again.
    TExifData reloaded;
    block.SetPosition(0);
    Require(Tolerating([&] { reloaded.LoadFromStream(block); }), "a saved Exif block does not load");
    TouchContainer(reloaded);
    return 0;
}
