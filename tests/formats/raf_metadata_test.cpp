/*
 * Tests the RAF metadata reader against files that the RAF fixture builds around small hand-made
 * JPEGs. Exif and XMP must come out of the embedded JPEG's APP1 segments, IPTC must stay empty,
 * and only the metadata part of the preview may be read. Damaged headers must raise
 * EInvalidContainer with a message that starts with the format prefix and names the damage. A last
 * test wraps a real camera JPEG as a RAF and checks that the general loader detects the format and
 * finds the same camera model and maker note as in the bare JPEG.
 */
#include <gtest/gtest.h>

#include <string>

#include "exif/base/exif_exceptions.h"
#include "exif/formats/container_metadata.h"
#include "exif/formats/picture_format.h"
#include "exif/model/exif_data.h"
#include "exif/tiff/tag_ids.h"
#include "formats/raf_fixture.h"
#include "support/exif_fixtures.h"
#include "support/read_counting_stream.h"
#include "support/test_support.h"

namespace lumivo {
namespace {

using test::Bytes;
using test::BytesOf;
using test::Concat;

// The Exif segment's six-byte header. The reader is expected to strip it, so the tests compare the
// result against Tiff alone.
const Bytes ExifHeader = BytesOf(std::string_view("Exif\0\0", 6));
const Bytes XMPHeader = BytesOf(std::string_view("http://ns.adobe.com/xap/1.0/\0", 29));
const Bytes Packet = BytesOf("<?xpacket begin=\"\"?><x:xmpmeta xmlns:x=\"adobe:ns:meta/\"/>");
// A minimal big-endian TIFF: byte-order mark, 42, first IFD at offset 8, then an entry count of
// zero.
const Bytes Tiff = {'M', 'M', 0x00, 0x2A, 0, 0, 0, 0x08, 0, 0};

// An APP0 segment comes first, so the metadata does not sit right after SOI. Two APP1 segments
// follow; they share a marker and differ only in their header strings.
const Bytes Preview = test::Jpeg({test::Segment(0xE0, Bytes(14, 0)), test::Segment(0xE1, Concat({ExifHeader, Tiff})),
                                  test::Segment(0xE1, Concat({XMPHeader, Packet}))});

TEST(RAFMetadata, ReadsExifAndXMPFromTheEmbeddedJpeg) {
    auto stream = test::StreamOf(test::RafAround(Preview));
    const TContainerMetadata found = ReadRAFMetadata(*stream);
    EXPECT_EQ(found.Exif, Tiff);
    EXPECT_EQ(found.XMP, Packet);
    EXPECT_TRUE(found.IPTC.empty());
}

// With only an APP0 segment, both results stay empty and nothing is raised.
TEST(RAFMetadata, AJpegWithoutMetadataGivesNone) {
    auto stream = test::StreamOf(test::RafAround(test::Jpeg({test::Segment(0xE0, Bytes(14, 0))})));
    const TContainerMetadata found = ReadRAFMetadata(*stream);
    EXPECT_TRUE(found.Exif.empty());
    EXPECT_TRUE(found.XMP.empty());
}

TEST(RAFMetadata, ReadsNothingOfThePreviewsPictureData) {
    // RafAround takes the true length from the bytes it is given, so the mebibyte of filler counts
    // as part of the embedded JPEG. Reading under 1 KiB shows the reader stops once the metadata
    // segments are behind it.
    const Bytes file = test::RafAround(Concat({Preview, Bytes(1 << 20, 0x11)}));
    test::TReadCountingStream stream(file);
    EXPECT_EQ(ReadRAFMetadata(stream).Exif, Tiff);
    EXPECT_LT(stream.BytesRead, 1024);
}

// One refused file: name labels the generated test, and what is a phrase that the exception
// message must contain.
struct TDamageCase {
    const char* name;
    Bytes file;
    const char* what;
};

// Lets gtest print only the case name for a parameter, instead of dumping the file's bytes.
void PrintTo(const TDamageCase& c, std::ostream* os) {
    *os << c.name;
}

class RAFMetadataDamage : public testing::TestWithParam<TDamageCase> {};

TEST_P(RAFMetadataDamage, IsRefusedNamingTheFormatAndTheDamage) {
    const TDamageCase& c = GetParam();
    auto stream = test::StreamOf(c.file);
    try {
        ReadRAFMetadata(*stream);
        FAIL() << "no exception";
    } catch (const EInvalidContainer& e) {
        // rfind from position 0 can only match at the very start, so this checks that the message
        // begins with the prefix.
        EXPECT_EQ(e.Message().rfind("RAF file is damaged: ", 0), 0u) << e.Message();
        EXPECT_NE(e.Message().find(c.what), std::string::npos) << e.Message();
    }
}

// The intact file that the cut and re-signed cases start from. PreviewSize feeds the length
// overrides.
const Bytes Whole = test::RafAround(Preview);
const auto PreviewSize = static_cast<uint32_t>(Preview.size());

// ShorterThanTheHeader stops at byte 90, inside the offset and length fields that begin at byte
// 84. OffsetAndLengthOverflowing uses two values whose sum exceeds 32 bits. OffsetInsideTheHeader
// points at byte 16, which is inside the file but before the 160 header bytes. NoJpegThere starts
// two bytes into the preview, past its SOI marker, and ends where the preview ends.
// JpegEndingInsideASegment declares only 40 bytes of the preview.
INSTANTIATE_TEST_SUITE_P(
    Header, RAFMetadataDamage,
    testing::Values(
        TDamageCase{"ShorterThanTheHeader", Bytes(Whole.begin(), Whole.begin() + 90), "the file ends inside its header"},
        TDamageCase{"NoSignature", Concat({BytesOf("FUJIFILMCCD-RAX "), Bytes(Whole.begin() + 16, Whole.end())}),
                    "does not begin with the RAF signature"},
        TDamageCase{"OffsetPastTheFile", test::RafAround(Preview, 0x7FFFFFF0u), "does not lie inside the file"},
        TDamageCase{"LengthPastTheFile", test::RafAround(Preview, std::nullopt, PreviewSize + 27),
                    "does not lie inside the file"},
        TDamageCase{"OffsetAndLengthOverflowing", test::RafAround(Preview, 0xFFFFFFF0u, 0xFFFFFFF0u),
                    "does not lie inside the file"},
        TDamageCase{"OffsetInsideTheHeader", test::RafAround(Preview, 16), "does not lie inside the file"},
        TDamageCase{"NoJpegThere", test::RafAround(Preview, test::RafHeaderSize + 2, PreviewSize - 2), "is no JPEG"},
        TDamageCase{"JpegEndingInsideASegment", test::RafAround(Preview, std::nullopt, 40),
                    "the embedded JPEG ends inside a segment"}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(RAFMetadata, LoadsACameraJpegWrappedAsARafWithItsMakerNote) {
    const Bytes jpeg = test::ReadFile(test::Corpus("jpeg/Fujifilm_FinePix6900ZOOM.jpg"));
    // RafPreviewOf moves the Exif segment to follow SOI before the JPEG is wrapped.
    const Bytes raf = test::RafAround(test::RafPreviewOf(jpeg));
    auto stream = test::StreamOf(raf);
    // Detection must see the wrapped file as RAF, so the load below goes through the RAF path.
    ASSERT_EQ(DetectPictureFormat(*stream), pfRAF);

    TExifData fromRaf, fromJpeg;
    ASSERT_TRUE(fromRaf.LoadFromGraphic(*stream));
    auto jpegStream = test::StreamOf(jpeg);
    ASSERT_TRUE(fromJpeg.LoadFromGraphic(*jpegStream));
    EXPECT_EQ(fromRaf.CameraMake(), "FUJIFILM");
    EXPECT_EQ(fromRaf.CameraModel(), fromJpeg.CameraModel());
    // The maker note read through esDetails must exist and equal the one from the bare JPEG, so it
    // passes through the RAF path unchanged.
    const auto makerNote = test::StateOf(fromRaf, esDetails, ttMakerNote);
    ASSERT_TRUE(makerNote.has_value());
    EXPECT_EQ(makerNote, test::StateOf(fromJpeg, esDetails, ttMakerNote));
}

}  // namespace
}  // namespace lumivo
