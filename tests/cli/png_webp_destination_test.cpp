// restore and write into the PNG and WebP pictures editors export, read back by exiv2: the
// source's Exif, XMP and (PNG only) IPTC values, the destination's own pixel size, its picture
// unchanged.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/cli_runner.h"
#include "support/exiv2_iptc.h"
#include "support/outside_readers.h"
#include "support/picture_makers.h"
#include "support/test_support.h"

namespace lumivo {
namespace {

namespace fs = std::filesystem;

struct TDestinationCase {
    const char* name;
    const char* command;
    const char* kind;  // for PlainPicture
    const char* extension;
    // PNG has a place for IPTC data, WebP none.
    bool carriesIPTC;
};

void PrintTo(const TDestinationCase& c, std::ostream* os) {
    *os << c.name;
}

// exiv2's first value of each key.
std::map<std::string, std::string> Exiv2Map(const fs::path& file) {
    std::map<std::string, std::string> values;
    for (const auto& [key, value] : test::Exiv2Values(file)) values.emplace(key, value);
    return values;
}

class PNGAndWebPDestinations : public testing::TestWithParam<TDestinationCase> {};

TEST_P(PNGAndWebPDestinations, ExivReadsTheSourcesValuesFromThem) {
    if (!test::OutsideReadersInstalled()) GTEST_SKIP() << "exiv2 reads the destinations";
    if (!test::PictureToolsInstalled()) GTEST_SKIP() << "ImageMagick and cwebp make the destinations";
    const TDestinationCase& c = GetParam();
    test::TScratchDir dir;
    const fs::path source = test::Corpus("jpeg/BlueSquare.jpg");
    const fs::path plain = dir / (std::string("plain") + c.extension);
    const fs::path destination = dir / (std::string("edited") + c.extension);
    test::WriteFile(plain, test::PlainPicture(c.kind));
    fs::copy_file(plain, destination);

    const test::TRunWithErrors run =
        test::RunCliWithErrors(dir.Path(), {c.command, source.string(), destination.string()});
    ASSERT_EQ(run.status, 0) << run.out << run.err;

    const auto from = Exiv2Map(source), to = Exiv2Map(destination);
    for (const char* key : {"Exif.Image.ImageDescription", "Exif.Image.Software", "Exif.Image.DateTime",
                            "Exif.Image.XResolution", "Exif.Photo.ColorSpace", "Xmp.dc.title", "Xmp.dc.subject",
                            "Xmp.xmp.CreatorTool", "Xmp.xmpMM.DocumentID"}) {
        ASSERT_TRUE(from.count(key)) << key;
        EXPECT_EQ(to.count(key) ? to.at(key) : "(none)", from.at(key)) << key;
    }
    // The destination's own pixel size (of whichever type); the source's picture is 360 x 216.
    auto number = [&](const std::string& key) {
        const std::string value = to.count(key) ? to.at(key) : "";
        return value.substr(value.find(' ') + 1);
    };
    EXPECT_EQ(number("Exif.Photo.PixelXDimension"), "64");
    EXPECT_EQ(number("Exif.Photo.PixelYDimension"), "48");
    // No thumbnail travels into these formats.
    for (const auto& [key, value] : to) EXPECT_NE(key.rfind("Exif.Thumbnail.", 0), 0u) << key;

    const auto sourceIPTC = test::Exiv2IPTCDatasets(source), destinationIPTC = test::Exiv2IPTCDatasets(destination);
    ASSERT_TRUE(sourceIPTC && destinationIPTC);
    ASSERT_FALSE(sourceIPTC->empty());
    if (c.carriesIPTC)
        EXPECT_EQ(*destinationIPTC, *sourceIPTC);
    else
        EXPECT_TRUE(destinationIPTC->empty());

    EXPECT_EQ(test::DecodedPixelsDigest(destination), test::DecodedPixelsDigest(plain));
    EXPECT_TRUE(test::Exiv2Complaints(destination).empty());
}

INSTANTIATE_TEST_SUITE_P(
    Commands, PNGAndWebPDestinations,
    testing::Values(TDestinationCase{"RestoreIntoPng", "restore", "png", ".png", true},
                    TDestinationCase{"WriteIntoPng", "write", "png", ".png", true},
                    TDestinationCase{"RestoreIntoLossyWebP", "restore", "webp", ".webp", false},
                    TDestinationCase{"WriteIntoLosslessWebP", "write", "webp-lossless", ".webp", false}),
    [](const auto& param) { return std::string(param.param.name); });

// A destination the writer cannot read is left as it was, and the command says why.
TEST(PNGAndWebPDestinations, DamagedDestinationsAreLeftUntouched) {
    test::TScratchDir dir;
    const fs::path source = test::Corpus("jpeg/Canon_40D.jpg");
    struct TDamaged {
        const char* name;
        test::Bytes bytes;
        const char* message;
    };
    const TDamaged damaged[] = {
        // The signature and a header, cut off before the picture data.
        {"cut.png", test::Concat({test::BytesOf("\x89PNG\r\n\x1A\n"), {0, 0, 0, 13}, test::BytesOf("IHDR"),
                                  {0, 0, 0, 1, 0, 0, 0, 1, 8, 0, 0, 0, 0}}),
         "PNG file is damaged"},
        {"cut.webp", test::Concat({test::BytesOf("RIFF"), {100, 0, 0, 0}, test::BytesOf("WEBPVP8L")}),
         "WebP file is damaged"},
    };
    for (const TDamaged& d : damaged) {
        SCOPED_TRACE(d.name);
        const fs::path destination = dir / d.name;
        test::WriteFile(destination, d.bytes);
        const test::TRunWithErrors run = test::RunCliWithErrors(dir.Path(), {"write", source.string(), destination.string()});
        EXPECT_NE(run.status, 0);
        EXPECT_NE((run.out + run.err).find(d.message), std::string::npos) << run.out << run.err;
        EXPECT_EQ(test::ReadFile(destination), d.bytes);
    }
}

}  // namespace
}  // namespace lumivo
