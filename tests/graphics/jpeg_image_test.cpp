/*
 * Tests TJPEGImage using the Canon 40D thumbnail from the corpus. Loading must read the 68 by 46
 * size from the header and fire OnChange once. Saving must give back the same bytes, Assign must
 * copy, and Clear must empty. Unreadable data must raise EInvalidGraphic and leave the picture
 * loaded before it in place.
 */
#include "exif/graphics/jpeg_image.h"

#include <gtest/gtest.h>

#include "exif/base/exif_exceptions.h"
#include "exif/model/exif_data.h"
#include "support/test_support.h"

namespace lumivo {
namespace {

using test::Bytes;

Bytes CorpusThumbnail() {
    TExifData data;
    data.LoadFromGraphic((test::CorpusDir() / "jpeg" / "Canon_40D.jpg").string());
    return data.Thumbnail().Bytes();
}

TEST(JPEGImage, KnowsItsSizeFromTheHeader) {
    Bytes bytes = CorpusThumbnail();
    ASSERT_FALSE(bytes.empty());
    TJPEGImage image;
    int changes = 0;
    image.OnChange = [&](TJPEGImage&) { ++changes; };
    auto stream = test::StreamOf(bytes);
    image.LoadFromStream(*stream);
    EXPECT_EQ(image.Width(), 68);
    EXPECT_EQ(image.Height(), 46);
    EXPECT_FALSE(image.Empty());
    EXPECT_EQ(changes, 1);
    TMemoryStream out;
    image.SaveToStream(out);
    EXPECT_EQ(test::ContentOf(out), bytes);
    TJPEGImage copy;
    copy.Assign(image);
    EXPECT_EQ(copy.Width(), 68);
    copy.Clear();
    EXPECT_TRUE(copy.Empty());
}

TEST(JPEGImage, UnreadableDataRaisesAndKeepsThePicture) {
    Bytes good = CorpusThumbnail();
    TJPEGImage image;
    auto stream = test::StreamOf(good);
    image.LoadFromStream(*stream);
    // The bad inputs are an empty input, plain text, the first 40 bytes of the thumbnail, and an
    // SOI followed by an SOF0 marker whose length of 2 leaves no frame data.
    for (const Bytes& bad : {Bytes{}, test::BytesOf("not a jpeg"), Bytes(good.begin(), good.begin() + 40),
                             Bytes{0xFF, 0xD8, 0xFF, 0xC0, 0x00, 0x02}}) {
        auto badStream = test::StreamOf(bad);
        EXPECT_THROW(image.LoadFromStream(*badStream), EInvalidGraphic);
        // Width still 68 after each failure shows that a failed load keeps the earlier picture.
        EXPECT_EQ(image.Width(), 68);
    }
}

}  // namespace
}  // namespace lumivo
