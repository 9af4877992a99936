/*
 * Runs TryReadIPTCHeader over a table of header bytes, each read twice. The first read passes true
 * and must leave the position where it started; the second passes false. On success the second
 * read must give record, dataset and size and stop after the header; on failure it must also leave
 * the position unchanged.
 */
#include "exif/base/iptc_header.h"

#include <gtest/gtest.h>

#include <optional>

#include "support/test_support.h"

namespace lumivo {
namespace {

using test::Bytes;

struct HeaderCase {
    const char* name;
    Bytes bytes;
    std::optional<TIPTCTagHeader> expected;
    int64_t dataStart;  // position after a successful read without restore
};

class IPTCHeader : public testing::TestWithParam<HeaderCase> {};

TEST_P(IPTCHeader, ReadsValidHeadersAndRestoresOtherwise) {
    const auto& c = GetParam();
    // The leading 0xAA puts the header at offset 1, which shows that a restore goes back to the
    // starting position and not to zero.
    auto stream = test::StreamOf(test::Concat({{0xAA}, c.bytes}));
    stream->SetPosition(1);
    TIPTCTagHeader header;
    EXPECT_EQ(TryReadIPTCHeader(*stream, header, true), c.expected.has_value());
    EXPECT_EQ(stream->Position(), 1);
    bool ok = TryReadIPTCHeader(*stream, header, false);
    ASSERT_EQ(ok, c.expected.has_value());
    if (!ok) {
        EXPECT_EQ(stream->Position(), 1);
        return;
    }
    EXPECT_EQ(header.Record, c.expected->Record);
    EXPECT_EQ(header.DataSet, c.expected->DataSet);
    EXPECT_EQ(header.Size, c.expected->Size);
    // dataStart is the header's length. Five bytes for a plain size, while the FF FF, FF FE and FF
    // FC forms add one, two and four size bytes, giving 6, 7 and 9.
    EXPECT_EQ(stream->Position(), 1 + c.dataStart);
}

// Record9 is accepted while Record0 and Record10 are refused. NegativeLongSize, with the top bit
// of its four-byte size set, is refused too, and so is StandardLongForm's 0x80 0x04.
INSTANTIATE_TEST_SUITE_P(
    Cases, IPTCHeader,
    testing::Values(
        HeaderCase{"Plain", {0x1C, 0x02, 0x78, 0x00, 0x05}, TIPTCTagHeader{2, 120, 5}, 5},
        HeaderCase{"Record9", {0x1C, 0x09, 0x0A, 0x7F, 0xFF}, TIPTCTagHeader{9, 10, 32767}, 5},
        HeaderCase{"LongSize",
                   {0x1C, 0x02, 0x78, 0xFF, 0xFC, 0x00, 0x01, 0x00, 0x00},
                   TIPTCTagHeader{2, 120, 65536},
                   9},
        HeaderCase{"WordSize", {0x1C, 0x02, 0x78, 0xFF, 0xFE, 0x12, 0x34}, TIPTCTagHeader{2, 120, 0x1234}, 7},
        HeaderCase{"ByteSize", {0x1C, 0x02, 0x78, 0xFF, 0xFF, 0x09}, TIPTCTagHeader{2, 120, 9}, 6},
        HeaderCase{
            "NegativeLongSize", {0x1C, 0x02, 0x78, 0xFF, 0xFC, 0x80, 0x00, 0x00, 0x00}, std::nullopt, 0},
        HeaderCase{"StandardLongForm", {0x1C, 0x02, 0x78, 0x80, 0x04, 0, 0, 0, 1}, std::nullopt, 0},
        HeaderCase{"MissingLongSize", {0x1C, 0x02, 0x78, 0xFF, 0xFC, 0x00}, std::nullopt, 0},
        HeaderCase{"WrongMarker", {0x1D, 0x02, 0x78, 0x00, 0x05}, std::nullopt, 0},
        HeaderCase{"Record0", {0x1C, 0x00, 0x78, 0x00, 0x05}, std::nullopt, 0},
        HeaderCase{"Record10", {0x1C, 0x0A, 0x78, 0x00, 0x05}, std::nullopt, 0},
        HeaderCase{"TooShort", {0x1C, 0x02, 0x78, 0x00}, std::nullopt, 0}),
    [](const auto& tc) { return tc.param.name; });

}  // namespace
}  // namespace lumivo
