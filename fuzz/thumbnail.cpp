// Decoding a JPEG picture at a DCT scale and making a 160 x 120 thumbnail of it, from a stream and
// from a held TJPEGImage.
#include <cstddef>
#include <cstdint>

#include "exif/graphics/jpeg_image.h"
#include "exif/graphics/thumbnail_maker.h"
#include "fuzz/fuzz_support.h"

using namespace lumivo;
using namespace lumivo::fuzz;

namespace {

// The box every thumbnail is fitted into, shared by both makers and by the size check.
constexpr int BoxWidth = 160;
constexpr int BoxHeight = 120;

// A thumbnail is a readable JPEG of the fitted size.
void CheckThumbnail(const TJPEGImage& thumbnail, int sourceWidth, int sourceHeight) {
    Require(!thumbnail.Empty(), "a thumbnail made without error is empty");
    // The expected size follows the same fitting rule, from the source picture's own size and the
    // box.
    TThumbnailSize fitted = FitThumbnailSize(sourceWidth, sourceHeight, BoxWidth, BoxHeight);
    Require(thumbnail.Width() == fitted.Width && thumbnail.Height() == fitted.Height,
            "a thumbnail does not have the fitted size");
    const auto& encoded = thumbnail.Bytes();
    // Read back from the encoded bytes, so the check covers what is stored, not only the size the
    // object reports.
    TUserMemoryStream bytes(encoded.data(), static_cast<int64_t>(encoded.size()));
    TJPEGImage reread;
    Require(Tolerating([&] { reread.LoadFromStream(bytes); }), "a thumbnail does not read as a JPEG");
    Require(reread.Width() == thumbnail.Width() && reread.Height() == thumbnail.Height(),
            "a thumbnail reads with another size");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TUserMemoryStream stream(data, static_cast<int64_t>(size));
    TJPEGImage picture;
    if (!Tolerating([&] { picture.LoadFromStream(stream); })) return 0;
    // A loaded picture keeps the input whole, not just the part it decoded.
    Require(picture.Bytes().size() == size, "a loaded picture does not hold every byte");
    // The result is not used; the call runs the scale choice on whatever size the header stated.
    DCTScaleFor(picture.Width(), picture.Height(),
                FitThumbnailSize(picture.Width(), picture.Height(), BoxWidth, BoxHeight));

    // Rewound, since loading the picture read the stream to its end.
    stream.SetPosition(0);
    TJPEGImage fromStream;
    // A refused picture is tolerated; only a thumbnail that was made is checked.
    if (Tolerating([&] { MakeJPEGThumbnail(stream, BoxWidth, BoxHeight, fromStream); })) {
        CheckThumbnail(fromStream, picture.Width(), picture.Height());
    }
    TJPEGImage fromImage;
    if (Tolerating([&] { MakeJPEGThumbnail(picture, BoxWidth, BoxHeight, fromImage); })) {
        CheckThumbnail(fromImage, picture.Width(), picture.Height());
    }
    return 0;
}
