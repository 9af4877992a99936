/*
 * Tests ReadPNGMetadata against files built with the PNG fixtures. One parameterised suite checks
 * which Exif, XMP and IPTC bytes are found for each carrier and precedence rule. A second checks
 * that damaged structure raises EInvalidContainer with a message naming the damage. Two single
 * tests check that picture data is skipped rather than read, and that corpus samples load through
 * TExifData::LoadFromGraphic. In every case an empty Bytes means that nothing of that kind is
 * expected.
 */
#include <gtest/gtest.h>

#include <string>

#include "exif/base/exif_exceptions.h"
#include "exif/formats/container_metadata.h"
#include "exif/model/exif_data.h"
#include "exif/platform/file_stream.h"
#include "exif/tiff/tag_ids.h"
#include "formats/png_fixtures.h"
#include "support/read_counting_stream.h"
#include "support/test_support.h"
#include "support/tiff_builder.h"

namespace lumivo {
namespace {

using test::BigEndian32;
using test::Bytes;
using test::BytesOf;
using test::Chunk;
using test::CompressedText;
using test::Concat;
using test::ExifHeader;
using test::Deflated;
using test::InternationalText;
using test::Png;
using test::Signed;
using test::RawProfile;
using test::Text;
using test::WithoutLast;
using test::XMPHeader;

const Bytes& ExifTiff() {
    // Built once, on the first call, as a function-local static. It differs from OtherExifTiff in
    // BuildTiff's first argument and in its one tag, so the precedence cases can tell which
    // carrier was read.
    static const Bytes tiff = test::BuildTiff(false, {{{{ttMake, tdAscii, 5, test::Ascii("Fuji")}}}});
    return tiff;
}

const Bytes& OtherExifTiff() {
    static const Bytes tiff = test::BuildTiff(true, {{{{ttModel, tdAscii, 4, test::Ascii("X-T")}}}});
    return tiff;
}

// Compared byte for byte with what the reader returns, so the packet must come back exactly as
// stored.
const Bytes Packet = BytesOf("<?xpacket begin=\"\"?><x:xmpmeta xmlns:x=\"adobe:ns:meta/\"/><?xpacket end=\"w\"?>");
// The IPTC bytes expected back, whether stored alone or inside Photoshop blocks.
const Bytes IIM = test::IIMDataset(2, 5, "Title");

// One expectation per case: the file, and the exact Exif, XMP and IPTC bytes the reader should
// return.
struct TFoundCase {
    const char* name;
    Bytes file;
    Bytes exif;
    Bytes xmp;
    Bytes iptc;
};

// gtest prints a parameter through PrintTo; printing only the name keeps failure output from
// dumping whole files.
void PrintTo(const TFoundCase& c, std::ostream* os) {
    *os << c.name;
}

class PNGMetadataFound : public testing::TestWithParam<TFoundCase> {};

TEST_P(PNGMetadataFound, ReadsEachKindFromWhereItIs) {
    const TFoundCase& c = GetParam();
    auto stream = test::StreamOf(c.file);
    const TContainerMetadata found = ReadPNGMetadata(*stream);
    EXPECT_EQ(found.Exif, c.exif);
    EXPECT_EQ(found.XMP, c.xmp);
    EXPECT_EQ(found.IPTC, c.iptc);
    // No PNG case ever sets CanonRaw.
    EXPECT_FALSE(found.CanonRaw.has_value());
}

// The cases fix these rules. The Exif signature is stripped whether it sits in an eXIf chunk or in
// a raw profile. An APP1 profile goes to Exif or XMP by its header. An eXIf chunk beats a profile
// even when the profile comes first. The first of two eXIf chunks counts. An iTXt XMP chunk beats
// an xmp profile. IPTC is found both in Photoshop blocks and as bare datasets. Other text chunks
// and other profiles are not decoded. The lambda's names become test names, so each must be unique
// and made only of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Chunks, PNGMetadataFound,
    testing::Values(
        TFoundCase{"NoMetadata", Png({Text("Comment", BytesOf("hello"))}), {}, {}, {}},
        TFoundCase{"ExifChunkBeforeTheData", Png({Chunk("eXIf", ExifTiff())}), ExifTiff(), {}, {}},
        TFoundCase{"ExifChunkAfterTheData", Png({}, {Chunk("eXIf", ExifTiff())}), ExifTiff(), {}, {}},
        TFoundCase{"ExifChunkWithTheJpegSignature", Png({Chunk("eXIf", Concat({ExifHeader, ExifTiff()}))}),
                   ExifTiff(), {}, {}},
        TFoundCase{"XMPInPlainITXt", Png({InternationalText("XML:com.adobe.xmp", Packet, false)}), {}, Packet, {}},
        TFoundCase{"XMPInCompressedITXt", Png({}, {InternationalText("XML:com.adobe.xmp", Packet, true)}), {},
                   Packet, {}},
        TFoundCase{"ExifProfileInZTXt",
                   Png({CompressedText("Raw profile type exif", RawProfile("exif", Concat({ExifHeader, ExifTiff()})))}),
                   ExifTiff(), {}, {}},
        TFoundCase{"ExifProfileInTEXt",
                   Png({Text("Raw profile type exif", RawProfile("exif", Concat({ExifHeader, ExifTiff()})))}),
                   ExifTiff(), {}, {}},
        TFoundCase{"ExifProfileInITXt",
                   Png({InternationalText("Raw profile type exif", RawProfile("exif", Concat({ExifHeader, ExifTiff()})),
                                          true)}),
                   ExifTiff(), {}, {}},
        TFoundCase{"ExifProfileWithoutTheJpegSignature",
                   Png({CompressedText("Raw profile type exif", RawProfile("exif", ExifTiff()))}), ExifTiff(), {}, {}},
        TFoundCase{"APP1ProfileWithExif",
                   Png({CompressedText("Raw profile type APP1", RawProfile("APP1", Concat({ExifHeader, ExifTiff()})))}),
                   ExifTiff(), {}, {}},
        TFoundCase{"APP1ProfileWithXMP",
                   Png({CompressedText("Raw profile type APP1", RawProfile("APP1", Concat({XMPHeader, Packet})))}), {},
                   Packet, {}},
        TFoundCase{"ExifChunkWinsOverAnEarlierProfile",
                   Png({CompressedText("Raw profile type exif", RawProfile("exif", Concat({ExifHeader, OtherExifTiff()})))},
                       {Chunk("eXIf", ExifTiff())}),
                   ExifTiff(), {}, {}},
        TFoundCase{"FirstExifChunkCounts", Png({Chunk("eXIf", ExifTiff())}, {Chunk("eXIf", OtherExifTiff())}),
                   ExifTiff(), {}, {}},
        TFoundCase{"XMPChunkWinsOverAProfile",
                   Png({CompressedText("Raw profile type xmp", RawProfile("xmp", BytesOf("<x:xmpmeta/>"))),
                        InternationalText("XML:com.adobe.xmp", Packet, false)}),
                   {}, Packet, {}},
        TFoundCase{"IPTCProfileOfPhotoshopBlocks",
                   Png({CompressedText("Raw profile type iptc",
                                       RawProfile("iptc", test::SavedBlocks({test::AdobeBlock(1005, {1, 2}),
                                                                             test::AdobeBlock(1028, IIM)})))}),
                   {}, {}, IIM},
        TFoundCase{"IPTCProfileOfBareDatasets", Png({Text("Raw profile type iptc", RawProfile("iptc", IIM))}), {}, {},
                   IIM},
        // Only the keyword of a text chunk that holds no metadata is read: damage behind it does not count.
        TFoundCase{"OtherTextChunksAreReadNoFurtherThanTheKeyword",
                   Png({Chunk("zTXt", Concat({BytesOf("Comment"), {0, 0}, BytesOf("not deflated")}))}), {}, {}, {}},
        TFoundCase{"OtherProfilesAreNotRead",
                   Png({Text("Raw profile type icc", BytesOf("\nicc\n  99999\nzz"))}), {}, {}, {}}),
    [](const auto& param) { return std::string(param.param.name); });

struct TDamageCase {
    const char* name;
    Bytes file;
    // A piece of text that the exception message must contain.
    const char* what;
};

void PrintTo(const TDamageCase& c, std::ostream* os) {
    *os << c.name;
}

// A chunk whose length field says more than follows.
Bytes ChunkClaiming(uint32_t length, std::string_view type) {
    // Only four data bytes follow and there is no CRC, so any length above 4 runs past the end of
    // the file.
    return Concat({BigEndian32(length), BytesOf(type), {1, 2, 3, 4}});
}

// Deflated zeros: a few kilobytes that inflate to more than metadata may take.
Bytes Bomb() {
    // 33 * 1024 * 1024 = 34603008 '0' characters, one MiB past the 33554432-byte bound that the
    // expected message names; CompressedText deflates them when the case is built.
    return Concat({BytesOf("\nexif\n"), Bytes(33 * 1024 * 1024, '0')});
}

// 12 framing bytes plus 13 data bytes make 25, so after the 8-byte signature the next chunk starts
// at offset 33, the offset the messages name.
const Bytes IHDR = Chunk("IHDR", {0, 0, 0, 1, 0, 0, 0, 1, 8, 0, 0, 0, 0});

class PNGMetadataDamage : public testing::TestWithParam<TDamageCase> {};

TEST_P(PNGMetadataDamage, IsRefusedNamingTheFormatAndTheDamage) {
    const TDamageCase& c = GetParam();
    auto stream = test::StreamOf(c.file);
    try {
        ReadPNGMetadata(*stream);
        // FAIL returns from the test. An exception of another type escapes the catch and gtest
        // reports it as an error.
        FAIL() << "no exception";
    } catch (const EInvalidContainer& e) {
        // An rfind at position 0 that returns 0 means the message begins with the prefix.
        EXPECT_EQ(e.Message().rfind("PNG file is damaged: ", 0), 0u) << e.Message();
        EXPECT_NE(e.Message().find(c.what), std::string::npos) << e.Message();
    }
}

// CRCMissing drops one byte of IEND's CRC. NoIEND drops all 12 bytes of IEND: length, type and
// CRC, with no data. The raw profile cases put their text straight into the chunk, not through
// RawProfile, so their headers can be malformed. A 90-byte tEXt with no zero byte has no keyword
// end within 79 bytes, and {0, 'a'} gives an empty keyword.
INSTANTIATE_TEST_SUITE_P(
    Structure, PNGMetadataDamage,
    testing::Values(
        TDamageCase{"NoSignature", BytesOf("\x89PNX\r\n\x1A\n"), "does not begin with the PNG signature"},
        TDamageCase{"NothingAfterTheSignature", Signed({}), "ends without an IEND chunk"},
        TDamageCase{"TruncatedChunkHeader", Signed(Concat({IHDR, {0, 0, 0}})), "ends inside the chunk header at offset 33"},
        TDamageCase{"LengthPastTheFile", Signed(Concat({IHDR, ChunkClaiming(5, "tEXt")})),
                    "chunk tEXt at offset 33 runs past the end of the file"},
        TDamageCase{"CRCMissing", WithoutLast(Png({}), 1), "chunk IEND at offset"},
        TDamageCase{"LengthAboveTheLimit", Signed(Concat({IHDR, ChunkClaiming(0x80000000u, "IDAT")})),
                    "more than a PNG chunk may hold"},
        TDamageCase{"TypeNotLetters", Signed(Concat({IHDR, Chunk("ID4T", {})})), "type that is not four letters"},
        TDamageCase{"FirstChunkNotIHDR", Signed(Chunk("IDAT", {})), "the first chunk is IDAT, not IHDR"},
        TDamageCase{"NoIEND", WithoutLast(Png({}), 12), "ends without an IEND chunk"},
        TDamageCase{"BadHexInARawProfile",
                    Png({CompressedText("Raw profile type exif", BytesOf("\nexif\n       4\n45x8696600"))}),
                    "the raw profile \"Raw profile type exif\" holds a character that is no hex digit"},
        TDamageCase{"RawProfileShorterThanItsLength",
                    Png({Text("Raw profile type iptc", BytesOf("\niptc\n      40\n1c0205"))}),
                    "declares 40 bytes but holds fewer"},
        TDamageCase{"RawProfileWithoutLength", Png({Text("Raw profile type exif", BytesOf("\nexif\n   \nab12"))}),
                    "has no length in its header"},
        TDamageCase{"RawProfileLengthOverflowing",
                    Png({Text("Raw profile type exif", BytesOf("\nexif\n99999999999999999999999\n4578"))}),
                    "declares a length too large to be true"},
        TDamageCase{"ZlibBombBeyondTheBound", Png({CompressedText("Raw profile type exif", Bomb())}),
                    "inflates to more than the 33554432 bytes metadata may take"},
        TDamageCase{"DamagedDeflateData",
                    Png({Chunk("zTXt", Concat({BytesOf("Raw profile type exif"), {0, 0}, BytesOf("not deflated")}))}),
                    "the compressed text of chunk zTXt at offset 33 is damaged"},
        TDamageCase{"DeflateDataCutShort",
                    Png({Chunk("iTXt", Concat({BytesOf("XML:com.adobe.xmp"), {0, 1, 0, 0, 0},
                                               WithoutLast(Deflated(Packet), 6)}))}),
                    "ends before its compressed data does"},
        TDamageCase{"UnknownCompressionMethod",
                    Png({Chunk("zTXt", Concat({BytesOf("Raw profile type iptc"), {0, 1}, Deflated(Packet)}))}),
                    "uses the unknown compression method 1"},
        TDamageCase{"UnknownCompressionFlag",
                    Png({Chunk("iTXt", Concat({BytesOf("XML:com.adobe.xmp"), {0, 2, 0, 0, 0}, Packet}))}),
                    "has a compression flag of 2"},
        TDamageCase{"InternationalTextWithoutItsLanguageTag",
                    Png({Chunk("iTXt", Concat({BytesOf("XML:com.adobe.xmp"), {0, 0, 0}, BytesOf("en")}))}),
                    "chunk iTXt at offset 33 is cut short"},
        TDamageCase{"KeywordWithoutItsEnd", Png({Chunk("tEXt", Bytes(90, 'a'))}), "has no keyword of 1 to 79 bytes"},
        TDamageCase{"EmptyKeyword", Png({Chunk("tEXt", {0, 'a'})}), "has no keyword of 1 to 79 bytes"}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(PNGMetadata, SkipsThePictureDataInsteadOfReadingIt) {
    // The 1 MiB IDAT is 0x42 bytes, which is not a zlib stream, and the eXIf chunk lies behind it.
    // Finding the Exif with under 1024 bytes read shows the reader skips chunk data it does not
    // need.
    const Bytes file = Png({}, {Chunk("eXIf", ExifTiff())}, Bytes(1 << 20, 0x42));
    test::TReadCountingStream stream(file);
    EXPECT_EQ(ReadPNGMetadata(stream).Exif, ExifTiff());
    EXPECT_LT(stream.BytesRead, 1024);
}

// The samples' values as exiftool 12.57 shows them.
TEST(PNGMetadata, LoadsTheSamplesThroughTheOneLoadEntryPoint) {
    // Both samples go through LoadFromGraphic, with the values the comment above gives.
    TExifData fromChunk;
    ASSERT_TRUE(fromChunk.LoadFromGraphic(test::Corpus("png/1343_exif.png").string()));
    EXPECT_EQ(fromChunk.ImageDescription(), "Can you read me?");

    TExifData fromProfiles;
    ASSERT_TRUE(fromProfiles.LoadFromGraphic(test::Corpus("png/ReaganSmallPng.png").string()));
    EXPECT_EQ(fromProfiles.CameraModel(), "NIKON D1X");
    EXPECT_FALSE(fromProfiles.XMPPacket().Empty());

    // ReadPNGMetadata takes any stream; here it is a file opened for reading.
    TFileStream file(test::Corpus("png/ReaganSmallPng.png").string(), fmOpenRead | fmShareDenyWrite);
    const TContainerMetadata found = ReadPNGMetadata(file);
    ASSERT_EQ(found.IPTC.size(), 765u);
    // 0x1C is the tag marker that every IPTC IIM dataset begins with.
    EXPECT_EQ(found.IPTC[0], 0x1C);
}

}  // namespace
}  // namespace lumivo
