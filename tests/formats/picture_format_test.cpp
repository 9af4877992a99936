/*
 * Checks DetectPictureFormat, which tells a stream's format from its first bytes. Each table case
 * puts a head after two filler bytes and before 2000 more. Detection must start from the stream's
 * current position and restore that position. It must ignore what follows the head. Further tests
 * cover a file shorter than that read and map each sample file in the corpus to its format name
 * through PictureFormatName.
 */
#include "exif/formats/picture_format.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "exif/platform/file_stream.h"
#include "support/test_support.h"

namespace lumivo {
namespace {

using namespace std::string_view_literals;

struct TDetectCase {
    const char* name;
    std::string_view head;
    TPictureFormat expected;
};

// An ISO media file's first box: size, 'ftyp', major brand, minor version, compatible brands.
std::string Ftyp(std::string_view major, std::string_view compatible) {
    const uint32_t size = static_cast<uint32_t>(16 + compatible.size());
    std::string box = {char(size >> 24), char(size >> 16), char(size >> 8), char(size)};
    return box + "ftyp" + std::string(major) + std::string("\0\0\0\0", 4) + std::string(compatible);
}

const std::string HeicBox = Ftyp("heic", "mif1heic");
const std::string AvifInCompatible = Ftyp("xxxx", "mif1avif");
const std::string Cr3Box = Ftyp("crx ", "crx isom");
const std::string Mp4Box = Ftyp("isom", "isomiso2mp41");
// A brand list that claims to run past the box's own size is read only up to it.
const std::string BrandPastItsBox = [] {
    std::string box = Ftyp("xxxx", "mp41");
    box[3] = 16;
    return box + "heic";
}();

// Near misses sit next to each format they resemble: a PSD with a reserved byte set, a TIFF mixing
// byte orders, a PNG without its line ends, a RIFF of another kind, an MP4 brand, non-XMP XML, and
// one byte of a JPEG.
const TDetectCase DetectCases[] = {
    {"Jpeg", "\xFF\xD8\xFF\xE1"sv, pfJPEG},
    {"Psd", "8BPS\0\1\0\0\0\0\0\0\0\3"sv, pfPSD},
    {"PsdWithReservedBytesSet", "8BPS\0\1\0\0\0\0\0\1"sv, pfUnknown},
    {"TiffLittleEndian", "II\x2A\0\x08\0\0\0"sv, pfTIFF},
    {"TiffBigEndian", "MM\0\x2A\0\0\0\x08"sv, pfTIFF},
    {"TiffMixedMagic", "II\0\x2A\0\0\0\x08"sv, pfUnknown},
    {"Rw2", "IIU\0\x18\0\0\0"sv, pfRW2},
    {"OrfIIRO", "IIRO\x08\0\0\0"sv, pfORF},
    {"OrfIIRS", "IIRS\x08\0\0\0"sv, pfORF},
    {"OrfMMOR", "MMOR\0\0\0\x08"sv, pfORF},
    {"Raf", "FUJIFILMCCD-RAW 0201FF383501"sv, pfRAF},
    {"Png", "\x89PNG\r\n\x1A\n\0\0\0\x0DIHDR"sv, pfPNG},
    {"PngWithoutItsLineEnds", "\x89PNG\n\x1A\n\0"sv, pfUnknown},
    {"WebP", "RIFF\x24\0\0\0WEBPVP8 "sv, pfWebP},
    {"RiffOfAnotherKind", "RIFF\x24\0\0\0WAVEfmt "sv, pfUnknown},
    {"HeifByMajorBrand", HeicBox, pfHEIF},
    {"AvifByCompatibleBrand", AvifInCompatible, pfHEIF},
    {"Cr3", Cr3Box, pfCR3},
    {"Mp4Video", Mp4Box, pfUnknown},
    {"BrandBeyondTheFtypBox", BrandPastItsBox, pfUnknown},
    {"XmpPacket", "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>"sv, pfXMP},
    {"XmpAfterByteOrderMarkAndBlanks", "\xEF\xBB\xBF\n  <x:xmpmeta xmlns:x=\"adobe:ns:meta/\">"sv, pfXMP},
    {"XmpBareRdf", "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"sv, pfXMP},
    {"XmpAfterDeclarationAndComment", "<?xml version=\"1.0\"?>\n<!-- saved -->\n<x:xmpmeta>"sv, pfXMP},
    {"XmlOfAnotherKind", "<?xml version=\"1.0\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\">"sv, pfUnknown},
    {"PlainText", "hello, world"sv, pfUnknown},
    {"Empty", ""sv, pfUnknown},
    {"OneByteOfAJpeg", "\xFF"sv, pfUnknown},
};

class DetectPictureFormatTest : public testing::TestWithParam<TDetectCase> {};

TEST_P(DetectPictureFormatTest, TellsTheFormatByContentAndKeepsThePosition) {
    const TDetectCase& c = GetParam();
    // What follows the head must not matter, nor where the stream stands.
    const std::string file = "xx" + std::string(c.head) + std::string(2000, 'z');
    auto stream = test::StreamOf(test::Bytes(file.begin(), file.end()));
    stream->SetPosition(2);
    EXPECT_EQ(DetectPictureFormat(*stream), c.expected);
    EXPECT_EQ(stream->Position(), 2);
}

INSTANTIATE_TEST_SUITE_P(Heads, DetectPictureFormatTest, testing::ValuesIn(DetectCases),
                         [](const testing::TestParamInfo<TDetectCase>& param) { return std::string(param.param.name); });

// The file is only the 8-byte PNG signature. Detection still succeeds on what it can read, and the
// position returns to 0.
TEST(DetectPictureFormat, AShortFileIsReadToItsEnd) {
    const std::string_view png = "\x89PNG\r\n\x1A\n"sv;
    auto stream = test::StreamOf(test::Bytes(png.begin(), png.end()));
    EXPECT_EQ(DetectPictureFormat(*stream), pfPNG);
    EXPECT_EQ(stream->Position(), 0);
}

// A DNG sample is expected as "tiff", and a null name from PictureFormatName is shown as "(none)"
// so the comparison fails cleanly.
TEST(DetectPictureFormat, NamesEverySampleFolderAsItsFormat) {
    const struct {
        const char* file;
        const char* name;
    } samples[] = {
        {"jpeg/Canon_40D.jpg", "jpeg"},          {"psd/exiv2-photoshop.psd", "psd"},
        {"tiff/Arbitro.tiff", "tiff"},           {"raw/IMG_1361.dng", "tiff"},
        {"heif/Stonehenge.heic", "heif"},        {"heif/avif_exif_xmp.avif", "heif"},
        {"cr3/Canon-R6-pruned.CR3", "cr3"},      {"png/1343_exif.png", "png"},
        {"png/ReaganSmallPng.png", "png"},       {"webp/exiv2-bug1199.webp", "webp"},
        {"xmp/BlueSquare.xmp", "xmp"},
    };
    for (const auto& sample : samples) {
        TFileStream stream(test::Corpus(sample.file).string(), fmOpenRead | fmShareDenyWrite);
        const char* name = PictureFormatName(DetectPictureFormat(stream));
        EXPECT_STREQ(name != nullptr ? name : "(none)", sample.name) << sample.file;
    }
}

}  // namespace
}  // namespace lumivo
