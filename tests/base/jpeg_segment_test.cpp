/*
 * Tests how a user JPEG segment is read from a stream, written back, and how Photoshop APP13
 * segments are recognised and walked. SegmentWith builds a segment by writing a payload into its
 * Data() stream. Loading skips 0xFF fill bytes, reads the marker and a big-endian length that
 * counts its own two bytes, and then either keeps the payload or throws EReadError and leaves the
 * segment empty. Photoshop30 and ResourceBlock assemble the "8BIM" resource blocks that
 * GetEnumerator walks and IsIPTCBlock searches. The last test covers the hex and UTF-8 text
 * helpers.
 */
#include "exif/base/jpeg_segment.h"

#include <gtest/gtest.h>

#include "exif/base/text_helpers.h"
#include "exif/platform/exceptions.h"
#include "support/test_support.h"

namespace lumivo {
namespace {

using test::Bytes;
using test::BytesOf;
using test::ContentOf;
using test::StreamOf;

Bytes Photoshop30() {
    return BytesOf(std::string_view("Photoshop 3.0\0", 14));
}

// Lays out "8BIM", a big-endian 2-byte id, two zero bytes, a big-endian 4-byte size and the data.
// For example, id 1005 with 16 data bytes gives 8 + 4 + 16 = 28 bytes and needs no padding.
Bytes ResourceBlock(uint16_t id, const Bytes& data) {
    Bytes out = {'8', 'B', 'I', 'M', static_cast<uint8_t>(id >> 8), static_cast<uint8_t>(id), 0, 0};
    size_t n = data.size();
    Bytes size = {static_cast<uint8_t>(n >> 24), static_cast<uint8_t>(n >> 16), static_cast<uint8_t>(n >> 8),
                  static_cast<uint8_t>(n)};
    out = test::Concat({out, size, data});
    // Odd-sized data gets one zero byte so the next block starts on an even offset; 5 data bytes
    // would make a 5 + 1 byte tail.
    if (n % 2 == 1) out.push_back(0);
    return out;
}

std::shared_ptr<TUserJPEGSegment> SegmentWith(uint8_t marker, const Bytes& payload) {
    auto segment = std::make_shared<TUserJPEGSegment>(marker);
    segment->Data().WriteBuffer(payload.data(), static_cast<int64_t>(payload.size()));
    return segment;
}

TEST(UserJPEGSegment, LoadsFillBytesMarkerAndPayload) {
    // The length 0x0005 covers itself plus 'a','b','c', so 0x99 lies past the segment and the
    // position ends at 1 fill + 2 marker + 2 length + 3 = 8.
    auto stream = StreamOf({0xFF, 0xFF, 0xE1, 0x00, 0x05, 'a', 'b', 'c', 0x99});
    TUserJPEGSegment segment;
    segment.LoadFromStream(*stream);
    EXPECT_EQ(segment.MarkerNum(), 0xE1);
    EXPECT_EQ(ContentOf(segment.Data()), BytesOf("abc"));
    EXPECT_EQ(stream->Position(), 8);
}

TEST(UserJPEGSegment, LoadsAMarkerWithoutLengthAsEmpty) {
    // 0xD9 is read as the marker and carries no length, so loading stops at position 1, leaves the
    // next two bytes unread and replaces the 0xE1 given to the constructor.
    auto stream = StreamOf({0xD9, 0x00, 0x05});
    TUserJPEGSegment segment(0xE1);
    segment.LoadFromStream(*stream);
    EXPECT_EQ(segment.MarkerNum(), 0xD9);
    EXPECT_TRUE(segment.Empty());
    EXPECT_EQ(stream->Position(), 1);
}

using BadLoad = test::TNamedBytes;

class UserJPEGSegmentBadLoad : public testing::TestWithParam<BadLoad> {};

// The segment starts with {1, 2, 3}, so Empty() after the throw shows that a failed load also
// drops earlier content.
TEST_P(UserJPEGSegmentBadLoad, RaisesAReadErrorAndKeepsNoData) {
    auto stream = StreamOf(GetParam().bytes);
    auto segment = SegmentWith(0xE0, {1, 2, 3});
    EXPECT_THROW(segment->LoadFromStream(*stream), EReadError);
    EXPECT_TRUE(segment->Empty());
}

// The cases are fill bytes with no marker, a length cut after one byte, a length of 1 that cannot
// cover its own two bytes, and a length of 16 promising 14 bytes where only 2 follow.
INSTANTIATE_TEST_SUITE_P(Cases, UserJPEGSegmentBadLoad,
                         testing::Values(BadLoad{"OnlyFillBytes", {0xFF, 0xFF}},
                                         BadLoad{"NoLength", {0xFF, 0xE1, 0x00}},
                                         BadLoad{"LengthBelowTwo", {0xFF, 0xE1, 0x00, 0x01, 'a'}},
                                         BadLoad{"ShortPayload", {0xFF, 0xE1, 0x00, 0x10, 'a', 'b'}}),
                         [](const auto& tc) { return tc.param.name; });

TEST(UserJPEGSegment, SavesAsASegmentAndBuildsFromASource) {
    auto segment = SegmentWith(0xE1, {'x', 'y'});
    TMemoryStream out;
    segment->SaveToStream(out);
    // The saved form puts back 0xFF, the marker and the length 4 = 2 payload bytes + 2.
    EXPECT_EQ(ContentOf(out), (Bytes{0xFF, 0xE1, 0x00, 0x04, 'x', 'y'}));

    // Built from a source segment, the copy's data is the source's whole saved form, header
    // included, rewound to position 0.
    TUserJPEGSegment copy(0xE2, segment.get());
    EXPECT_EQ(copy.Data().Position(), 0);
    EXPECT_EQ(ContentOf(copy.Data()), ContentOf(out));
}

struct App13Case {
    const char* name;
    uint8_t marker;
    Bytes payload;
    bool adobe;
};

class AdobeApp13 : public testing::TestWithParam<App13Case> {};

TEST_P(AdobeApp13, IsRecognisedByMarkerSignatureAndSize) {
    EXPECT_EQ(SegmentWith(GetParam().marker, GetParam().payload)->IsAdobeApp13(), GetParam().adobe);
}

// A match needs marker 0xED and one of the two signatures. The 20-byte Photoshop 2.5 case passes
// where the bare 19-byte signature fails, so a payload of just the signature is not enough.
INSTANTIATE_TEST_SUITE_P(
    Cases, AdobeApp13,
    testing::Values(App13Case{"Photoshop3", 0xED, test::Concat({Photoshop30(), Bytes(6, 0)}), true},
                    App13Case{"Photoshop25", 0xED,
                              test::Concat({BytesOf("Adobe_Photoshop2.5:"), Bytes(1, 0)}), true},
                    App13Case{"NineteenBytes", 0xED, BytesOf("Adobe_Photoshop2.5:"), false},
                    App13Case{"OtherMarker", 0xE1, test::Concat({Photoshop30(), Bytes(6, 0)}), false},
                    App13Case{"OtherSignature", 0xED, BytesOf("Photoshop 4.0 and more"), false}),
    [](const auto& tc) { return tc.param.name; });

TEST(AdobeApp13, EnumeratesItsResourceBlocksAndFindsIPTC) {
    Bytes iptc = {0x1C, 0x02, 0x78, 0x00, 0x01, 'x'};
    auto segment = SegmentWith(
        0xED, test::Concat({Photoshop30(), ResourceBlock(1005, Bytes(16, 1)), ResourceBlock(1028, iptc)}));
    std::vector<uint16_t> ids;
    auto blocks = segment->GetEnumerator();
    // Dropping the only shared_ptr before iterating shows that the enumerator holds its own
    // reference to the data.
    segment.reset();  // the enumerator keeps the segment's data alive
    while (blocks->MoveNext()) ids.push_back(blocks->Current()->TypeID());
    EXPECT_EQ(ids, (std::vector<uint16_t>{1005, 1028}));

    auto withIPTC = SegmentWith(0xED, test::Concat({Photoshop30(), ResourceBlock(1028, iptc)}));
    EXPECT_TRUE(withIPTC->IsIPTCBlock(true));
    auto withoutIPTC = SegmentWith(0xED, test::Concat({Photoshop30(), ResourceBlock(1005, Bytes(16, 1))}));
    EXPECT_FALSE(withoutIPTC->IsIPTCBlock(true));
    EXPECT_FALSE(SegmentWith(0xE1, iptc)->IsIPTCBlock(false));
    // The same IPTC bytes in an APP1 segment yield no blocks, so enumeration depends on the
    // segment being an Adobe APP13.
    EXPECT_FALSE(SegmentWith(0xE1, iptc)->GetEnumerator()->MoveNext());
}

TEST(TextHelpers, HexAndUTF8) {
    const uint8_t bytes[] = {0x0A, 0xFF};
    EXPECT_EQ(BytesToHexText(bytes, 2), "0AFF");
    EXPECT_EQ(BytesToHexText(bytes, 0), "");
    // The valid two-byte sequence C3 A4 is kept, and the stray 0xFF becomes U+FFFD, encoded as EF
    // BF BD.
    EXPECT_EQ(UTF8BytesToString("\xC3\xA4\xFF", 3), "ä\xEF\xBF\xBD");
    EXPECT_EQ(UTF8BytesToString("", 0), "");
}

}  // namespace
}  // namespace lumivo
