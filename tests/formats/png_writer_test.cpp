/*
 * Tests WritePNGMetadata and ReadPNGPixelSize. Written runs the writer from the built file into a
 * TMemoryStream. ChunksOf splits the result back into chunks, so a case can check the order of
 * chunk names, each CRC, the metadata the reader then finds, that IDAT payloads pass unchanged,
 * and that a second write with the same parts changes nothing. Damage cases check that
 * EInvalidContainer is thrown before any byte reaches the output. Parts are given as {Exif, XMP,
 * IPTC}; in the cases, a part left as {} keeps the file's own carriers and an empty Bytes removes
 * them.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "exif/base/exif_exceptions.h"
#include "exif/base/stream_helper.h"
#include "exif/formats/container_metadata.h"
#include "exif/formats/container_writing.h"
#include "exif/platform/file_stream.h"
#include "exif/platform/memory_stream.h"
#include "exif/tiff/tag_ids.h"
#include "formats/metadata_parts.h"
#include "formats/png_fixtures.h"
#include "support/picture_makers.h"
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
using test::NewExif;
using test::NewPacket;
using test::OldExif;
using test::OldPacket;
using test::ExifHeader;
using test::InternationalText;
using test::Png;
using test::Signed;
using test::RawProfile;
using test::Text;
using test::WithoutLast;
using test::XMPHeader;

// The two titles differ, so an assertion can tell the old IPTC from the new.
const Bytes NewIIM = test::IIMDataset(2, 5, "New title");
const Bytes OldIIM = test::IIMDataset(2, 5, "Old title");

// The chunks as found, each with the keyword of a text chunk after its type and whether its CRC
// is right.
struct TFoundChunk {
    // The chunk type, and for tEXt, zTXt and iTXt a space and the keyword, taken up to the first
    // zero byte of the data.
    std::string name;
    Bytes data;
    bool crcRight;
};

std::vector<TFoundChunk> ChunksOf(const Bytes& file) {
    std::vector<TFoundChunk> chunks;
    // Starts after the 8-byte signature and stops at IEND, when fewer than 12 bytes remain, or at
    // a chunk whose length runs past the end. Bytes after IEND are therefore ignored, and a cut
    // file yields the chunks before the cut.
    size_t at = 8;
    while (at + 12 <= file.size()) {
        const uint32_t length = UInt32At(file.data() + at, BigEndian);
        if (at + 12 + length > file.size()) break;
        const std::string type(file.begin() + static_cast<std::ptrdiff_t>(at + 4), file.begin() + static_cast<std::ptrdiff_t>(at + 8));
        const Bytes data(file.begin() + static_cast<std::ptrdiff_t>(at + 8), file.begin() + static_cast<std::ptrdiff_t>(at + 8 + length));
        // Over the type and the data, the length + 4 bytes starting at the type.
        const uLong crc = crc32(0, file.data() + at + 4, static_cast<uInt>(length + 4));
        std::string name = type;
        if (type == "tEXt" || type == "zTXt" || type == "iTXt")
            name += " " + std::string(reinterpret_cast<const char*>(data.data()));
        // Checked against the big-endian word that follows the data.
        chunks.push_back({name, data, crc == UInt32At(file.data() + at + 8 + length, BigEndian)});
        at += 12 + length;
        if (type == "IEND") break;
    }
    return chunks;
}

std::vector<std::string> NamesOf(const Bytes& file) {
    std::vector<std::string> names;
    for (const auto& chunk : ChunksOf(file)) names.push_back(chunk.name);
    return names;
}

// Runs the writer once and returns everything it wrote.
Bytes Written(const Bytes& file, const TContainerParts& parts) {
    auto input = test::StreamOf(file);
    TMemoryStream output;
    WritePNGMetadata(*input, output, parts);
    return test::ContentOf(output);
}

TContainerParts AllParts() {
    return {NewExif(), NewPacket, NewIIM};
}

// The names ChunksOf gives the three carriers the writer produces: an eXIf chunk, an iTXt with the
// XMP keyword, and a zTXt raw profile for IPTC.
constexpr const char* ExifChunk = "eXIf";
constexpr const char* XMPChunk = "iTXt XML:com.adobe.xmp";
constexpr const char* IPTCChunk = "zTXt Raw profile type iptc";

struct TWriteCase {
    const char* name;
    Bytes file;
    TContainerParts parts;
    // The expected order of chunk names in the output.
    std::vector<std::string> chunks;
    // What the PNG reader then finds.
    Bytes exif;
    Bytes xmp;
    Bytes iptc;
};

void PrintTo(const TWriteCase& c, std::ostream* os) {
    *os << c.name;
}

// An empty but present part, unlike {}, asks the writer to remove that kind.
const Bytes Empty;

class PNGWriter : public testing::TestWithParam<TWriteCase> {};

TEST_P(PNGWriter, PutsTheMetadataChunksInPlaceOfTheOldOnes) {
    const TWriteCase& c = GetParam();
    const Bytes out = Written(c.file, c.parts);
    EXPECT_EQ(NamesOf(out), c.chunks);
    for (const auto& chunk : ChunksOf(out)) EXPECT_TRUE(chunk.crcRight) << chunk.name;
    auto stream = test::StreamOf(out);
    const TContainerMetadata found = ReadPNGMetadata(*stream);
    EXPECT_EQ(found.Exif, c.exif);
    EXPECT_EQ(found.XMP, c.xmp);
    EXPECT_EQ(found.IPTC, c.iptc);
    // The picture data goes across as it was.
    std::vector<Bytes> before, after;
    // IDAT payloads are compared in order, so the writer may neither recompress nor merge them.
    for (const auto& chunk : ChunksOf(c.file))
        if (chunk.name == "IDAT") before.push_back(chunk.data);
    for (const auto& chunk : ChunksOf(out))
        if (chunk.name == "IDAT") after.push_back(chunk.data);
    EXPECT_EQ(after, before);
    // Written again with the same parts, nothing changes.
    EXPECT_EQ(Written(out, c.parts), out);
}

// New carriers go in the order Exif, XMP, IPTC just before the first IDAT, after every chunk
// already there. Carriers that stood after the data move before it, and every old carrier of a
// replaced kind goes. An APP1 profile holding the kind that is not replaced stays where it was. A
// part given as {} leaves that kind's chunks in place, even after the data, and all three left as
// {} change nothing.
INSTANTIATE_TEST_SUITE_P(
    Chunks, PNGWriter,
    testing::Values(
        TWriteCase{"NoMetadataYet", Png({Text("Comment", BytesOf("hello"))}), AllParts(),
                   {"IHDR", "tEXt Comment", ExifChunk, XMPChunk, IPTCChunk, "IDAT", "IEND"}, NewExif(), NewPacket,
                   NewIIM},
        TWriteCase{"ExifChunkAfterTheDataMovesBeforeIt", Png({}, {Chunk("eXIf", OldExif())}), {NewExif(), {}, {}},
                   {"IHDR", ExifChunk, "IDAT", "IEND"}, NewExif(), {}, {}},
        TWriteCase{"EveryExifCarrierGoes",
                   Png({CompressedText("Raw profile type exif", RawProfile("exif", Concat({ExifHeader, OldExif()}))),
                        Chunk("eXIf", OldExif())},
                       {Chunk("eXIf", OldExif()),
                        Text("Raw profile type APP1", RawProfile("APP1", Concat({ExifHeader, OldExif()})))}),
                   {NewExif(), {}, {}}, {"IHDR", ExifChunk, "IDAT", "IEND"}, NewExif(), {}, {}},
        TWriteCase{"EveryXMPCarrierGoes",
                   Png({InternationalText("XML:com.adobe.xmp", OldPacket, true),
                        CompressedText("Raw profile type xmp", RawProfile("xmp", OldPacket))},
                       {CompressedText("Raw profile type APP1", RawProfile("APP1", Concat({XMPHeader, OldPacket})))}),
                   {{}, NewPacket, {}}, {"IHDR", XMPChunk, "IDAT", "IEND"}, {}, NewPacket, {}},
        TWriteCase{"IPTCProfileReplaced", Png({}, {Text("Raw profile type iptc", RawProfile("iptc", OldIIM))}),
                   {{}, {}, NewIIM}, {"IHDR", IPTCChunk, "IDAT", "IEND"}, {}, {}, NewIIM},
        TWriteCase{"AbsentPartsKeepTheFilesOwnWhereTheyAre",
                   Png({Chunk("eXIf", OldExif())},
                       {InternationalText("XML:com.adobe.xmp", OldPacket, false),
                        CompressedText("Raw profile type iptc", RawProfile("iptc", OldIIM))}),
                   {{}, NewPacket, {}}, {"IHDR", ExifChunk, XMPChunk, "IDAT", IPTCChunk, "IEND"}, OldExif(),
                   NewPacket, OldIIM},
        TWriteCase{"EmptyPartsRemove",
                   Png({Chunk("eXIf", OldExif()), InternationalText("XML:com.adobe.xmp", OldPacket, false)},
                       {CompressedText("Raw profile type iptc", RawProfile("iptc", OldIIM))}),
                   {Empty, Empty, Empty}, {"IHDR", "IDAT", "IEND"}, {}, {}, {}},
        TWriteCase{"APP1ProfileOfXMPStaysWhenOnlyExifIsReplaced",
                   Png({CompressedText("Raw profile type APP1", RawProfile("APP1", Concat({XMPHeader, OldPacket})))}),
                   {NewExif(), {}, {}}, {"IHDR", "zTXt Raw profile type APP1", ExifChunk, "IDAT", "IEND"}, NewExif(),
                   OldPacket, {}},
        TWriteCase{"APP1ProfileOfExifStaysWhenOnlyXMPIsReplaced",
                   Png({Text("Raw profile type APP1", RawProfile("APP1", Concat({ExifHeader, OldExif()})))}),
                   {{}, NewPacket, {}}, {"IHDR", "tEXt Raw profile type APP1", XMPChunk, "IDAT", "IEND"}, OldExif(),
                   NewPacket, {}},
        TWriteCase{"OtherChunksKeepTheirPlaces",
                   Png({Chunk("gAMA", BigEndian32(45455)), Chunk("PLTE", {0, 0, 0})},
                       {Chunk("IDAT", {0x01}), Chunk("tIME", {7, 234, 12, 17, 12, 0, 0}),
                        Text("Raw profile type icc", RawProfile("icc", {1, 2, 3}))}),
                   AllParts(),
                   {"IHDR", "gAMA", "PLTE", ExifChunk, XMPChunk, IPTCChunk, "IDAT", "IDAT", "tIME",
                    "tEXt Raw profile type icc", "IEND"},
                   NewExif(), NewPacket, NewIIM},
        TWriteCase{"NothingGivenChangesNothing", Png({Chunk("eXIf", OldExif())}), {}, {"IHDR", ExifChunk, "IDAT", "IEND"},
                   OldExif(), {}, {}}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(PNGWriterCopy, KeepsEveryOtherByteAndWhatFollowsTheEnd) {
    const Bytes trailer = BytesOf("after the end");
    // The file has no metadata and a trailer after IEND.
    const Bytes file = Concat({Png({Chunk("sRGB", {0})}, {Chunk("tIME", {7, 234, 12, 17, 12, 0, 0})}), trailer});
    const Bytes out = Written(file, {Empty, Empty, Empty});
    // With every part empty and nothing to remove, the output equals the input byte for byte,
    // trailer included.
    EXPECT_EQ(out, file);
}

TEST(PNGWriterCopy, WritesTheIPTCProfileAsPhotoshopResourceInHexLines) {
    const Bytes out = Written(Png({}), {{}, {}, NewIIM});
    const auto chunks = ChunksOf(out);
    // IHDR, the profile, IDAT and IEND.
    ASSERT_EQ(chunks.size(), 4u);
    auto stream = test::StreamOf(chunks[1].data);
    const std::string keyword = "Raw profile type iptc";
    // Keyword, its end and compression method 0, then the deflated profile.
    ASSERT_EQ(std::string(reinterpret_cast<const char*>(chunks[1].data.data())), keyword);
    // The byte after the keyword's zero is compression method 0.
    EXPECT_EQ(chunks[1].data[keyword.size() + 1], 0);
    Bytes text(4096);
    uLongf size = text.size();
    // The 4096-byte buffer is enough for this profile; a larger one would make uncompress fail and
    // the assertion stop the test.
    ASSERT_EQ(uncompress(text.data(), &size, chunks[1].data.data() + keyword.size() + 2,
                         static_cast<uLong>(chunks[1].data.size() - keyword.size() - 2)),
              Z_OK);
    text.resize(size);
    const Bytes block = test::SavedBlocks({test::AdobeBlock(1028, NewIIM)});
    // The IIM is wrapped in Photoshop resource block 1028 and then written as RawProfile's hex
    // lines.
    EXPECT_EQ(text, RawProfile("iptc", block));
}

TEST(PNGWriterCopy, WritesTheXMPUncompressedWithoutLanguage) {
    const Bytes out = Written(Png({}), {{}, NewPacket, {}});
    const auto chunks = ChunksOf(out);
    ASSERT_EQ(chunks.size(), 4u);
    // The five zero bytes are the keyword's end, compression flag 0, method 0, and the ends of an
    // empty language tag and an empty translated keyword.
    EXPECT_EQ(chunks[1].data, Concat({BytesOf("XML:com.adobe.xmp"), {0, 0, 0, 0, 0}, NewPacket}));
}

struct TDamageCase {
    const char* name;
    Bytes file;
    // Parts are part of the case because whether damage is reached can depend on what is replaced.
    TContainerParts parts;
    const char* what;
};

void PrintTo(const TDamageCase& c, std::ostream* os) {
    *os << c.name;
}

Bytes WithHeader(const Bytes& header) {
    // The given IHDR payload, one IDAT byte and IEND, so only the header varies.
    return Signed(Concat({Chunk("IHDR", header), Chunk("IDAT", {1}), Chunk("IEND", {})}));
}

class PNGWriterDamage : public testing::TestWithParam<TDamageCase> {};

TEST_P(PNGWriterDamage, IsRefusedBeforeAnythingIsWritten) {
    const TDamageCase& c = GetParam();
    auto input = test::StreamOf(c.file);
    TMemoryStream output;
    try {
        WritePNGMetadata(*input, output, c.parts);
        FAIL() << "no exception";
    } catch (const EInvalidContainer& e) {
        EXPECT_EQ(e.Message().rfind("PNG file is damaged: ", 0), 0u) << e.Message();
        EXPECT_NE(e.Message().find(c.what), std::string::npos) << e.Message();
    }
    // Nothing may be written, so the writer must check the whole input before writing.
    EXPECT_EQ(output.Size(), 0);
}

// The writer refuses more than the reader does: an IHDR not 13 bytes long, a zero side, a side of
// 2147483648 (the 0x80 first byte), a missing IDAT, and a second IHDR at offset 33, the offset
// after the 8-byte signature and the 25-byte IHDR.
INSTANTIATE_TEST_SUITE_P(
    Structure, PNGWriterDamage,
    testing::Values(
        TDamageCase{"NoSignature", BytesOf("\x89PNX\r\n\x1A\n"), AllParts(), "does not begin with the PNG signature"},
        // The end is where the layout is found wanting: after the picture data.
        TDamageCase{"NoIEND", WithoutLast(Png({}, {Chunk("tIME", {7, 234, 12, 17, 12, 0, 0})}), 12), AllParts(),
                    "ends without an IEND chunk"},
        TDamageCase{"LastChunkPastTheEnd", WithoutLast(Png({}), 1), AllParts(), "chunk IEND at offset"},
        TDamageCase{"HeaderOfTheWrongLength", WithHeader({0, 0, 0, 1, 0, 0, 0, 1, 8, 0, 0, 0}), AllParts(),
                    "its IHDR chunk holds 12 bytes instead of 13"},
        TDamageCase{"NoWidth", WithHeader({0, 0, 0, 0, 0, 0, 0, 1, 8, 0, 0, 0, 0}), AllParts(),
                    "states a picture of 0 x 1 pixels"},
        TDamageCase{"SideBeyondPNGsLimit", WithHeader({0x80, 0, 0, 0, 0, 0, 0, 1, 8, 0, 0, 0, 0}), AllParts(),
                    "states a picture of 2147483648 x 1 pixels"},
        TDamageCase{"NoPictureData", Signed(Concat({Chunk("IHDR", {0, 0, 0, 1, 0, 0, 0, 1, 8, 0, 0, 0, 0}),
                                                    Chunk("IEND", {})})),
                    AllParts(), "it has no IDAT chunk"},
        TDamageCase{"SecondHeader", Png({Chunk("IHDR", {0, 0, 0, 1, 0, 0, 0, 1, 8, 0, 0, 0, 0})}), AllParts(),
                    "it has a second IHDR chunk at offset 33"},
        TDamageCase{"TextChunkWithoutKeyword", Png({}, {Chunk("tEXt", Bytes(90, 'a'))}), AllParts(),
                    "has no keyword of 1 to 79 bytes"},
        // Whether it holds Exif data or XMP is only known from its bytes, which are damaged.
        TDamageCase{"APP1ProfileDamagedWhenOneKindIsReplaced",
                    Png({Text("Raw profile type APP1", BytesOf("\nAPP1\n       4\n45x8696600"))}), {NewExif(), {}, {}},
                    "holds a character that is no hex digit"}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(PNGWriterDamage, DamagedAPP1ProfileGoesUnreadWhenBothKindsAreReplaced) {
    // The same damaged APP1 profile that the writer refuses when only Exif is replaced.
    const Bytes file = Png({Text("Raw profile type APP1", BytesOf("\nAPP1\n       4\n45x8696600"))});
    // With both Exif and XMP replaced, the profile goes whatever it holds, so its damaged hex is
    // never decoded and no exception is thrown.
    EXPECT_EQ(NamesOf(Written(file, AllParts())), (std::vector<std::string>{"IHDR", ExifChunk, XMPChunk, IPTCChunk,
                                                                             "IDAT", "IEND"}));
}

struct TSizeCase {
    const char* name;
    Bytes header;
    uint32_t width;
    uint32_t height;
};

void PrintTo(const TSizeCase& c, std::ostream* os) {
    *os << c.name;
}

class PNGPixelSize : public testing::TestWithParam<TSizeCase> {};

TEST_P(PNGPixelSize, IsTheHeadersWidthAndHeight) {
    const TSizeCase& c = GetParam();
    auto stream = test::StreamOf(WithHeader(c.header));
    // Every case here expects a value; the damaged header below throws instead.
    const std::optional<TPicturePixelSize> size = ReadPNGPixelSize(*stream);
    ASSERT_TRUE(size.has_value());
    EXPECT_EQ(size->Width, c.width);
    EXPECT_EQ(size->Height, c.height);
}

// Width, then height, each big-endian in the first 8 bytes: 0x0FA0 is 4000 and 0x0BB8 is 3000.
// 0x7FFFFFFF, accepted here, is one below the 2147483648 the writer refuses.
INSTANTIATE_TEST_SUITE_P(
    Headers, PNGPixelSize,
    testing::Values(TSizeCase{"OnePixel", {0, 0, 0, 1, 0, 0, 0, 1, 8, 0, 0, 0, 0}, 1, 1},
                    TSizeCase{"Landscape", {0, 0, 0x0F, 0xA0, 0, 0, 0x0B, 0xB8, 8, 2, 0, 0, 0}, 4000, 3000},
                    TSizeCase{"LargestSides", {0x7F, 0xFF, 0xFF, 0xFF, 0x7F, 0xFF, 0xFF, 0xFF, 16, 6, 0, 0, 0},
                              0x7FFFFFFF, 0x7FFFFFFF}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(PNGPixelSize, DamagedHeaderIsRefused) {
    // Nine bytes, short of IHDR's 13.
    auto stream = test::StreamOf(WithHeader({0, 0, 0, 1, 0, 0, 0, 1, 8}));
    EXPECT_THROW(ReadPNGPixelSize(*stream), EInvalidContainer);
}

TEST(PNGPixelSize, OfAnExportedPicture) {
    // Skipped when PictureToolsInstalled reports false.
    if (!test::PictureToolsInstalled()) GTEST_SKIP() << "ImageMagick makes the exported picture";
    auto stream = test::StreamOf(test::PlainPicture("png"));
    const std::optional<TPicturePixelSize> size = ReadPNGPixelSize(*stream);
    ASSERT_TRUE(size.has_value());
    EXPECT_EQ(size->Width, 64u);
    EXPECT_EQ(size->Height, 48u);
}

// The samples' own metadata chunks are replaced and the rest of each file is as it was.
TEST(PNGWriterSamples, ReplaceTheMetadataAndKeepTheRest) {
    // For each sample, the chunks other than metadata carriers (name and data) must come out in
    // the same order. The input is filtered by keyword text, so any raw profile or XMP keyword is
    // dropped. The output is filtered only by the three carrier names the writer produces.
    for (const char* sample : {"png/1343_exif.png", "png/ReaganSmallPng.png"}) {
        SCOPED_TRACE(sample);
        const Bytes file = test::ReadFile(test::Corpus(sample));
        const Bytes out = Written(file, AllParts());
        auto stream = test::StreamOf(out);
        const TContainerMetadata found = ReadPNGMetadata(*stream);
        EXPECT_EQ(found.Exif, NewExif());
        EXPECT_EQ(found.XMP, NewPacket);
        EXPECT_EQ(found.IPTC, NewIIM);
        std::vector<std::string> kept, left;
        for (const auto& chunk : ChunksOf(file))
            if (chunk.name != ExifChunk && chunk.name.find("XML:com.adobe.xmp") == std::string::npos &&
                chunk.name.find("Raw profile type") == std::string::npos)
                kept.push_back(chunk.name + std::string(chunk.data.begin(), chunk.data.end()));
        for (const auto& chunk : ChunksOf(out))
            if (chunk.name != ExifChunk && chunk.name != XMPChunk && chunk.name != IPTCChunk)
                left.push_back(chunk.name + std::string(chunk.data.begin(), chunk.data.end()));
        EXPECT_EQ(left, kept);
    }
}

}  // namespace
}  // namespace lumivo
