/*
 * Tests how TMetadataBlock sorts its bytes into Exif, XMP or IPTC, how building a block from a
 * stream copies an exact count of bytes, and how TDataStream, TUserMemoryStream and
 * TMetadataLoadErrors behave. The parameterized suite passes each KindCase's bytes through BlockOf
 * into a fresh block. It then runs the three content checks twice: once with identifier checking
 * off, where only the bytes count, and once with it on, where a plain block must fail every check.
 * A separate test repeats the identifier check on JPEG segments, where the segment's marker
 * decides the result.
 */
#include "exif/base/metadata_block.h"

#include <gtest/gtest.h>

#include "exif/base/jpeg_segment.h"
#include "exif/platform/exceptions.h"
#include "support/test_support.h"

namespace lumivo {
namespace {

using test::Bytes;
using test::BytesOf;

// Creates a default-constructed block and writes the given bytes into its data stream, converting
// the size to int64_t. Every case therefore starts from a block that carries no identifier or
// marker of its own.
std::shared_ptr<TMetadataBlock> BlockOf(const Bytes& bytes) {
    auto block = std::make_shared<TMetadataBlock>();
    block->Data().WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
    return block;
}

// The name becomes the suffix of the generated test name through the lambda at the end of the
// instantiation, so each name must be unique and usable as an identifier. The three flags are the
// expected answers of the content-only checks.
struct KindCase {
    const char* name;
    Bytes bytes;
    bool exif;
    bool xmp;
    bool iptc;
};

class BlockKinds : public testing::TestWithParam<KindCase> {};

// Passing false makes each check judge the bytes alone. Passing true also requires an identifier,
// which a plain block never has, so even a valid Exif payload fails there.
TEST_P(BlockKinds, AreToldByTheContent) {
    const auto& c = GetParam();
    auto block = BlockOf(c.bytes);
    EXPECT_EQ(block->IsExifBlock(false), c.exif);
    EXPECT_EQ(block->IsXMPBlock(false), c.xmp);
    EXPECT_EQ(block->IsIPTCBlock(false), c.iptc);
    // A plain block has no identifier of any kind.
    EXPECT_FALSE(block->IsExifBlock(true));
    EXPECT_FALSE(block->IsXMPBlock(true));
    EXPECT_FALSE(block->IsIPTCBlock(true));
}

// Exif is accepted with or without its prefix when an 8-byte TIFF header follows. A misplaced
// magic byte behind 'II' still passes, while a prefix followed by only three bytes, a 7-byte
// header, or a wrong magic value fails. XMP is recognised from a packet start, an xmpmeta, xapmeta
// or rdf:RDF element, after an optional byte order mark and blanks, in UTF-8, in UTF-16 of either
// byte order and in UTF-32 little-endian. Other XML, another element, a cut-off element name and a
// 10-byte packet start are all refused. A data set starting with 0x1C counts as IPTC, and empty
// input counts as nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, BlockKinds,
    testing::Values(
        KindCase{"ExifWithPrefix", test::ExifPayload('I'), true, false, false},
        KindCase{"BigEndianTiffWithoutPrefix", {'M', 'M', 0, 0x2A, 0, 0, 0, 8}, true, false, false},
        KindCase{"MismatchedMagicAccepted", {'I', 'I', 0, 0x2A, 0, 0, 0, 8}, true, false, false},
        KindCase{"PrefixWithTooLittleBehind", BytesOf(std::string_view("Exif\0\0II\x2A", 9)), false, false,
                 false},
        KindCase{"SevenBytes", {'M', 'M', 0, 0x2A, 0, 0, 0}, false, false, false},
        KindCase{"WrongMagic", {'I', 'I', 0x2B, 0, 8, 0, 0, 0}, false, false, false},
        KindCase{"XMPPacket", test::XMPPayload(), false, true, false},
        KindCase{"XMPWithoutSignature", BytesOf("<?xpacket begin=\"\"?><x/>"), false, true, false},
        KindCase{"XMPMetaDirectlyBehindTheSignature",
                 test::Concat({BytesOf(std::string_view("http://ns.adobe.com/xap/1.0/\0", 29)),
                               BytesOf("<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">")}),
                 false, true, false},
        KindCase{"OlderXapMetaAfterMarkAndBlanks", BytesOf("\xEF\xBB\xBF \r\n\t<x:xapmeta xmlns:x=\"adobe:ns:meta/\">"),
                 false, true, false},
        KindCase{"BareRDF", BytesOf("<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"), false,
                 true, false},
        KindCase{"UTF16BigEndianWithMark",
                 {0xFE, 0xFF, 0, '<', 0, '?', 0, 'x', 0, 'p', 0, 'a', 0, 'c', 0, 'k', 0, 'e', 0, 't', 0, ' '}, false,
                 true, false},
        KindCase{"UTF16LittleEndianWithoutMark",
                 {'\n', 0, '<', 0, 'r', 0, 'd', 0, 'f', 0, ':', 0, 'R', 0, 'D', 0, 'F', 0, ' ', 0}, false, true, false},
        KindCase{"UTF32LittleEndianWithMark",
                 {0xFF, 0xFE, 0, 0, '<', 0, 0, 0, 'x', 0, 0, 0, ':', 0, 0, 0, 'x', 0, 0, 0, 'm', 0, 0, 0, 'p', 0, 0, 0,
                  'm', 0, 0, 0, 'e', 0, 0, 0, 't', 0, 0, 0, 'a', 0, 0, 0},
                 false, true, false},
        KindCase{"OtherXMLBehindTheSignature",
                 test::Concat({BytesOf(std::string_view("http://ns.adobe.com/xap/1.0/\0", 29)),
                               BytesOf("<?xml version=\"1.0\"?><x:xmpmeta>")}),
                 false, false, false},
        KindCase{"UTF16TextOfAnotherElement",
                 {0xFF, 0xFE, '<', 0, 'h', 0, 't', 0, 'm', 0, 'l', 0, '>', 0, ' ', 0, ' ', 0, ' ', 0, ' ', 0}, false,
                 false, false},
        KindCase{"PacketStartCutShort", BytesOf("                 <x:xmpme"), false, false, false},
        KindCase{"ShortXMP", BytesOf("<?xpacket "), false, false, false},
        KindCase{"IPTCDataSet", {0x1C, 0x02, 0x00, 0x00, 0x02, 0x00, 0x04}, false, false, true},
        KindCase{"Empty", {}, false, false, false}),
    [](const auto& tc) { return tc.param.name; });

// The same Exif payload is placed in an APP1 segment (0xE1) and an APP2 segment (0xE2). With the
// identifier check on, only the APP1 segment passes. With it off, the content alone is enough for
// APP2 as well.
TEST(BlockKinds, CheckingTheIdentifierNeedsTheRightMarker) {
    TUserJPEGSegment app1(0xE1), app2(0xE2);
    // Loops over pointers so that both segments receive an identical payload without repeating the
    // write.
    for (auto* segment : {&app1, &app2}) {
        Bytes exif = test::ExifPayload();
        segment->Data().WriteBuffer(exif.data(), static_cast<int64_t>(exif.size()));
    }
    EXPECT_TRUE(app1.IsExifBlock(true));
    EXPECT_FALSE(app2.IsExifBlock(true));
    EXPECT_TRUE(app2.IsExifBlock(false));
}

// Starting at position 1 and taking 3 bytes yields {2, 3, 4}. That leaves the stream at position 4
// with one byte left, so a second block asking for 2 bytes raises EReadError instead of returning
// a short block.
TEST(MetadataBlock, CopiesExactlyTheBytesAskedFor) {
    auto stream = test::StreamOf({1, 2, 3, 4, 5});
    stream->SetPosition(1);
    TMetadataBlock block(*stream, 3);
    EXPECT_EQ(test::ContentOf(block.Data()), (Bytes{2, 3, 4}));
    EXPECT_THROW(TMetadataBlock(*stream, 2), EReadError);
    // A size far beyond the stream fails without trying to allocate it.
    stream->SetPosition(0);
    EXPECT_THROW(TMetadataBlock(*stream, int64_t{1} << 40), EReadError);
}

// Once DisableChanges is set, every call that would alter the content or capacity raises
// EStreamError, while reading, seeking and Size keep working.
TEST(DataStream, RefusesChangesWhileDisabled) {
    TDataStream stream;
    stream.WriteBuffer("abc", 3);
    stream.DisableChanges = true;
    EXPECT_THROW(stream.WriteBuffer("d", 1), EStreamError);
    EXPECT_THROW(stream.SetSize(1), EStreamError);
    EXPECT_THROW(stream.SetCapacity(100), EStreamError);
    EXPECT_THROW(stream.Clear(), EStreamError);
    auto source = test::StreamOf({1});
    stream.SetPosition(0);
    EXPECT_THROW(stream.ReadFrom(*source, 1), EStreamError);  // even where no growth is needed
    // Checks the exact message text of the refusal.
    try {
        stream.SetSize(0);
    } catch (const EStreamError& e) {
        EXPECT_EQ(e.Message(), "Stream is read-only");
    }
    // Reading 'b' at position 1 with the size still 3 shows that none of the refused calls changed
    // anything.
    stream.SetPosition(1);
    char c;
    EXPECT_EQ(stream.Read(&c, 1), 1);
    EXPECT_EQ(c, 'b');
    EXPECT_EQ(stream.Size(), 3);
}

// The stream reads the caller's array in place; both arrays here outlive it. Writing and resizing
// are refused. ChangeMemory points the stream at a new buffer and resets the position to 0, with
// the size taken from the new length.
TEST(UserMemoryStream, ReadsBorrowedMemoryAndRefusesWrites) {
    const char first[] = "hello";
    const char second[] = "xy";
    TUserMemoryStream stream(first, 5);
    char buffer[5];
    stream.ReadBuffer(buffer, 5);
    EXPECT_EQ(std::string(buffer, 5), "hello");
    EXPECT_THROW(stream.WriteBuffer("a", 1), EStreamError);
    EXPECT_THROW(stream.SetSize(0), EStreamError);
    stream.ChangeMemory(second, 2);
    EXPECT_EQ(stream.Position(), 0);
    EXPECT_EQ(stream.Size(), 2);
}

// leBadOffset and leBadTagHeader together give 0b101, so they occupy bits 0 and 2. Exclude removes
// one member, and equality compares whole sets.
TEST(MetadataLoadErrors, IsASetOfBits) {
    TMetadataLoadErrors errors{leBadOffset, leBadTagHeader};
    EXPECT_EQ(errors.Bits(), 0b101);
    EXPECT_TRUE(errors.Contains(leBadTagHeader));
    EXPECT_FALSE(errors.Contains(leBadTagCount));
    errors.Exclude(leBadOffset);
    EXPECT_EQ(errors, TMetadataLoadErrors{leBadTagHeader});
}

}  // namespace
}  // namespace lumivo
