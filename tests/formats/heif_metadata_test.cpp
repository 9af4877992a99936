#include <gtest/gtest.h>

#include <string>

#include "exif/base/exif_exceptions.h"
#include "exif/formats/container_metadata.h"
#include "exif/formats/picture_format.h"
#include "exif/platform/exceptions.h"
#include "support/test_support.h"

namespace lumivo {
namespace {

using test::Bytes;
using test::StreamOf;

// Where Stonehenge.heic keeps its Exif item: the offset field, then "Exif" 00 00, then the TIFF
// structure.
constexpr size_t StonehengeExifItem = 548;

Bytes Sample(const char* name) {
    return test::ReadFile(test::Corpus(name));
}

TContainerMetadata Read(const Bytes& file) {
    auto stream = StreamOf(file);
    return ReadHEIFMetadata(*stream);
}

std::string Head(const std::vector<uint8_t>& bytes, size_t count) {
    return std::string(bytes.begin(), bytes.begin() + static_cast<ptrdiff_t>(std::min(count, bytes.size())));
}

bool Holds(const std::vector<uint8_t>& bytes, const std::string& text) {
    return std::string(bytes.begin(), bytes.end()).find(text) != std::string::npos;
}

TEST(HEIFMetadata, TheSamplePicturesGiveTheirTiffStructureAndPacket) {
    struct {
        const char* file;
        std::string tiffHeader;
    } const cases[] = {
        // An offset of 6 past "Exif" 00 00, as cameras write it.
        {"heif/Stonehenge.heic", std::string("MM\0*", 4)},
        // An offset of 0: the TIFF structure follows the offset field.
        {"heif/avif_exif_xmp.avif", std::string("II*\0", 4)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const Bytes file = Sample(c.file);
        auto stream = StreamOf(file);
        EXPECT_EQ(DetectPictureFormat(*stream), pfHEIF);
        EXPECT_STREQ(PictureFormatName(DetectPictureFormat(*stream)), "heif");
        const TContainerMetadata found = ReadHEIFMetadata(*stream);
        EXPECT_EQ(Head(found.Exif, 4), c.tiffHeader);
        EXPECT_TRUE(Holds(found.XMP, "<x:xmpmeta")) << Head(found.XMP, 80);
        EXPECT_FALSE(found.CanonRaw.has_value());
        EXPECT_TRUE(found.IPTC.empty());
    }
}

TEST(HEIFMetadata, ExifHeaderBetweenTheOffsetAndTheTiffStructureIsSkippedWhereverTheOffsetPoints) {
    Bytes file = Sample("heif/Stonehenge.heic");
    const TContainerMetadata asStored = Read(file);
    // Counted in ("Exif" 00 00 is part of what the offset passes) or not.
    file[StonehengeExifItem + 3] = 0;
    const TContainerMetadata notCounted = Read(file);
    EXPECT_EQ(notCounted.Exif, asStored.Exif);
}

TEST(HEIFMetadata, AnExifOffsetPastTheItemIsDamage) {
    Bytes file = Sample("heif/Stonehenge.heic");
    const size_t itemSize = Read(file).Exif.size() + 4 + 6;
    file[StonehengeExifItem + 2] = 0x40;
    try {
        Read(file);
        FAIL() << "no fault found";
    } catch (const EInvalidContainer& e) {
        EXPECT_EQ(e.Message(),
                  "HEIF file is damaged: the Exif item's TIFF header offset 16390 lies past its " +
                      std::to_string(itemSize) + " bytes");
    }
}

struct TDamage {
    const char* name;
    Bytes file;
};

class HEIFMetadataDamage : public testing::TestWithParam<TDamage> {};

// What is wrong is libheif's to say; the message names the format and passes libheif's words on.
TEST_P(HEIFMetadataDamage, RaisesNamingTheFormat) {
    try {
        Read(GetParam().file);
        FAIL() << "no fault found";
    } catch (const EInvalidContainer& e) {
        const std::string prefix = "HEIF file is damaged: ";
        EXPECT_EQ(e.Message().rfind(prefix, 0), 0u) << e.Message();
        EXPECT_GT(e.Message().size(), prefix.size()) << e.Message();
    }
}

Bytes Cut(const char* name, size_t size) {
    Bytes file = Sample(name);
    file.resize(size);
    return file;
}

Bytes Patched(const char* name, size_t at, std::string_view bytes) {
    Bytes file = Sample(name);
    std::copy(bytes.begin(), bytes.end(), file.begin() + static_cast<ptrdiff_t>(at));
    return file;
}

INSTANTIATE_TEST_SUITE_P(Cases, HEIFMetadataDamage,
                         testing::Values(
                             // The meta box reaches past the end.
                             TDamage{"CutInsideTheMetaBox", Cut("heif/Stonehenge.heic", 200)},
                             // The items' data lies past the end.
                             TDamage{"CutBeforeTheItemData", Cut("heif/Stonehenge.heic", StonehengeExifItem)},
                             TDamage{"MetaBoxRenamed", Patched("heif/Stonehenge.heic", 28, "mess")},
                             TDamage{"MetaBoxTooLong", Patched("heif/avif_exif_xmp.avif", 32,
                                                               std::string_view("\x7F\0\0\0", 4))},
                             TDamage{"OnlyTheFtypBox", Cut("heif/avif_exif_xmp.avif", 32)}),
                         [](const auto& tc) { return tc.param.name; });

// Fails every read that reaches past a point, as a stream of held pages does for bytes not held.
class TFailingStream : public TMemoryStream {
public:
    TFailingStream(const Bytes& bytes, int64_t failFrom) : FFailFrom(failFrom) {
        WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
        SetPosition(0);
    }
    int64_t Read(void* buffer, int64_t count) override {
        if (Position() + count > FFailFrom) throw EReadError("bytes not held");
        return TMemoryStream::Read(buffer, count);
    }

private:
    int64_t FFailFrom;
};

TEST(HEIFMetadata, TheStreamsOwnFaultIsRaisedAsItIs) {
    TFailingStream stream(Sample("heif/Stonehenge.heic"), StonehengeExifItem + 2);
    EXPECT_THROW(ReadHEIFMetadata(stream), EReadError);
}

}  // namespace
}  // namespace lumivo
