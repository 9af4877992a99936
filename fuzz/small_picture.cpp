// Any file given as an original or an edit to pair by picture: whatever its format, the small
// picture decoded from it is whole, or the file is refused - never a crash, a hang or a picture
// whose pixels do not match its size.
#include <cstddef>
#include <cstdint>

#include "exif/platform/temp_file.h"
#include "exif/restore/small_picture.h"
#include "fuzz/fuzz_support.h"

using namespace lumivo;
using namespace lumivo::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The decoders take a file by its name, as the pairing gives it.
    TTempFile file(TemporaryDirectory(), "lumivo-fuzz-");
    if (size > 0) file.Stream().WriteBuffer(data, static_cast<int64_t>(size));
    file.Close();
    TRGBPicture picture;
    if (!Tolerating([&] { picture = DecodeSmallPicture(file.Path(), 160, 160); })) return 0;
    Require(picture.Width > 0 && picture.Height > 0, "a decoded picture has no size");
    Require(picture.Pixels.size() == static_cast<size_t>(picture.Width) * static_cast<size_t>(picture.Height) * 3,
            "the pixels do not match the picture's size");
    return 0;
}
