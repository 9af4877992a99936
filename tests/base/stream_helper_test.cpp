/*
 * Tests the stream helpers: byte swapping, the Try readers that report a short read by returning
 * false without moving, the plain readers that raise EReadError instead, StreamStartsWith with and
 * without restoring the position, and the writers in both byte orders. Each writer case runs
 * against a fresh TMemoryStream. TFullStream, which accepts no bytes at all, shows that the
 * writers check how many bytes were taken and raise EWriteError when it is fewer than asked.
 */
#include "exif/base/stream_helper.h"

#include <gtest/gtest.h>

#include <functional>

#include "exif/platform/exceptions.h"
#include "support/test_support.h"

namespace lumivo {
namespace {

using test::Bytes;
using test::ContentOf;
using test::StreamOf;

// 0x80000001 read as int32 and swapped gives 0x01000080. A double swapped twice must come back
// unchanged, since its swapped form is not a meaningful number.
TEST(ByteSwap, ReversesTheBytes) {
    EXPECT_EQ(SwapUInt32Bytes(0x01020304u), 0x04030201u);
    EXPECT_EQ(SwapInt32Bytes(static_cast<int32_t>(0x80000001u)), 0x01000080);
    EXPECT_DOUBLE_EQ(SwapDoubleBytes(SwapDoubleBytes(1.5)), 1.5);
}

// The reads consume the 12 bytes in turn: 12 34 in big-endian order gives 0x1234, and the same
// bytes in small-endian order give 0x3412. FF FF FF FE read as a signed big-endian value gives -2.
TEST(TryReaders, ReadInTheGivenOrder) {
    auto stream = StreamOf({0x12, 0x34, 0x12, 0x34, 0x01, 0x02, 0x03, 0x04, 0xFF, 0xFF, 0xFF, 0xFE});
    uint16_t w;
    ASSERT_TRUE(TryReadWord(*stream, BigEndian, w));
    EXPECT_EQ(w, 0x1234);
    ASSERT_TRUE(TryReadWord(*stream, SmallEndian, w));
    EXPECT_EQ(w, 0x3412);
    uint32_t u;
    ASSERT_TRUE(TryReadUInt32(*stream, BigEndian, u));
    EXPECT_EQ(u, 0x01020304u);
    int32_t i;
    ASSERT_TRUE(TryReadInt32(*stream, BigEndian, i));
    EXPECT_EQ(i, -2);
}

// From position 1 only three bytes remain, so both the 4-byte and the 8-byte reads fail, and the
// position stays at 1 for a later attempt.
TEST(TryReaders, AShortReadLeavesThePositionWhereItWas) {
    auto stream = StreamOf({1, 2, 3, 4});
    stream->SetPosition(1);
    int32_t i = 77;
    EXPECT_FALSE(TryReadInt32(*stream, SmallEndian, i));
    EXPECT_EQ(stream->Position(), 1);
    uint8_t buffer[8];
    EXPECT_FALSE(TryReadBytes(*stream, buffer, 8));
    EXPECT_EQ(stream->Position(), 1);
}

// 3F F0 followed by six zeros is 1.0 in big-endian order, and 0xAB follows it. After that the
// stream is empty, and from position 2 only 7 of the 8 needed bytes remain, so both reads raise.
TEST(PlainReaders, RaiseOnAShortRead) {
    auto stream = StreamOf({0x3F, 0xF0, 0, 0, 0, 0, 0, 0, 0xAB});
    EXPECT_DOUBLE_EQ(ReadDoubleFromStream(*stream, BigEndian), 1.0);
    EXPECT_EQ(ReadByteFromStream(*stream), 0xAB);
    EXPECT_THROW(ReadByteFromStream(*stream), EReadError);
    stream->SetPosition(2);
    EXPECT_THROW(ReadDoubleFromStream(*stream, SmallEndian), EReadError);
}

// With restore set to true, a match leaves the position where it was. With false, a match advances
// by the prefix length: "Exif" moves it from 0 to 4. A mismatch never moves it, an empty prefix
// matches without moving, and a prefix running past the end fails.
TEST(StreamStartsWith, MovesOnlyOnAMatchWithoutRestore) {
    auto stream = StreamOf(test::BytesOf("Exif\0\0MM"));
    EXPECT_TRUE(StreamStartsWith(*stream, "Exif", true));
    EXPECT_EQ(stream->Position(), 0);
    EXPECT_FALSE(StreamStartsWith(*stream, "Exit", false));
    EXPECT_EQ(stream->Position(), 0);
    EXPECT_TRUE(StreamStartsWith(*stream, "Exif", false));
    EXPECT_EQ(stream->Position(), 4);
    EXPECT_TRUE(StreamStartsWith(*stream, "", false));
    EXPECT_EQ(stream->Position(), 4);
    EXPECT_FALSE(StreamStartsWith(*stream, std::string_view("\0\0MMxx", 6), false));  // runs past the end
    EXPECT_EQ(stream->Position(), 4);
}

struct WriteCase {
    const char* name;
    std::function<void(TStream&)> write;
    Bytes expected;
};

class Writers : public testing::TestWithParam<WriteCase> {};

TEST_P(Writers, WriteTheExpectedBytes) {
    TMemoryStream stream;
    GetParam().write(stream);
    EXPECT_EQ(ContentOf(stream), GetParam().expected);
}

// Negative values are written with the same bit pattern as their unsigned forms, so -2 as a word
// becomes FF FE. The boolean for WriteUTF16Text selects big-endian output. The formatted writer
// emits UTF-8, so "ä" becomes C3 A4.
INSTANTIATE_TEST_SUITE_P(
    Cases, Writers,
    testing::Values(
        WriteCase{"WordBig", [](TStream& s) { WriteWord(s, 0x1234, BigEndian); }, {0x12, 0x34}},
        WriteCase{"WordSmall", [](TStream& s) { WriteWord(s, 0x1234, SmallEndian); }, {0x34, 0x12}},
        WriteCase{"SmallIntSameBits", [](TStream& s) { WriteSmallInt(s, -2, BigEndian); }, {0xFF, 0xFE}},
        WriteCase{"UInt32Big", [](TStream& s) { WriteUInt32(s, 0x01020304, BigEndian); }, {1, 2, 3, 4}},
        WriteCase{"UInt32Small", [](TStream& s) { WriteUInt32(s, 0x01020304, SmallEndian); }, {4, 3, 2, 1}},
        WriteCase{
            "Int32SameBits", [](TStream& s) { WriteInt32(s, -1, SmallEndian); }, {0xFF, 0xFF, 0xFF, 0xFF}},
        WriteCase{
            "DoubleBig", [](TStream& s) { WriteDouble(s, BigEndian, 1.0); }, {0x3F, 0xF0, 0, 0, 0, 0, 0, 0}},
        WriteCase{"DoubleSmall",
                  [](TStream& s) { WriteDouble(s, SmallEndian, 1.0); },
                  {0, 0, 0, 0, 0, 0, 0xF0, 0x3F}},
        WriteCase{"RawBytes", [](TStream& s) { WriteRawBytes(s, "ab"); }, {'a', 'b'}},
        WriteCase{"RawEmpty", [](TStream& s) { WriteRawBytes(s, ""); }, {}},
        WriteCase{"UTF16Small", [](TStream& s) { WriteUTF16Text(s, "Ab", false); }, {0x41, 0, 0x62, 0}},
        WriteCase{"UTF16Big", [](TStream& s) { WriteUTF16Text(s, "Ab", true); }, {0, 0x41, 0, 0x62}},
        WriteCase{"FormattedUTF8", [](TStream& s) { WriteFormattedUTF8(s, "%s", {"ä"}); }, {0xC3, 0xA4}},
        WriteCase{"FormattedNumber",
                  [](TStream& s) { WriteFormattedUTF8(s, "<%d>", {12}); },
                  {'<', '1', '2', '>'}}),
    [](const auto& tc) { return tc.param.name; });

// A stream that takes no bytes at all.
class TFullStream : public TMemoryStream {
public:
    // Reports that no bytes were taken, so every non-empty write falls short.
    int64_t Write(const void*, int64_t) override { return 0; }
};

// An empty raw write asks for zero bytes and gets zero, so it must not raise.
TEST(Writers, RaiseWhenTheStreamTakesFewerBytes) {
    TFullStream full;
    EXPECT_THROW(WriteWord(full, 1, BigEndian), EWriteError);
    EXPECT_THROW(WriteUInt32(full, 1, SmallEndian), EWriteError);
    EXPECT_THROW(WriteRawBytes(full, "x"), EWriteError);
    EXPECT_NO_THROW(WriteRawBytes(full, ""));
}

}  // namespace
}  // namespace lumivo
