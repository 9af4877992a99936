/*
 * Google Test checks of TAdobeBlock and TAdobeResBlockEnumerator. Blocks are built through test
 * helpers, written with SavedBlocks, compared byte for byte, and read back from a stream. The
 * expected bytes show the layout: four signature bytes, a big-endian two-byte ID, and a
 * length-prefixed name padded to an even size. A big-endian four-byte data size follows, then the
 * data, padded to an even size. Damaged input must load without throwing but report LoadedCleanly
 * false, and the enumerator walks blocks from the stream's current position.
 */
#include "exif/base/adobe_block.h"

#include <gtest/gtest.h>

#include "support/test_support.h"

namespace lumivo {
namespace {

using test::Bytes;
using test::BytesOf;
using test::ContentOf;
using test::StreamOf;

std::shared_ptr<TAdobeBlock> BlockWith(const std::string& name, uint16_t id, const Bytes& data) {
    return test::AdobeBlock(id, data, name);
}

Bytes Saved(const std::shared_ptr<TAdobeBlock>& block) {
    return test::SavedBlocks({block});
}

// The name "A" is a length byte plus one letter, 2 bytes and already even. An empty name is its
// zero length byte plus one pad byte. Five data bytes gain one pad byte: 4 + 2 + 2 + 4 + 5 + 1 =
// 18.
TEST(AdobeBlock, WritesNamePaddingAndDataPadding) {
    EXPECT_EQ(Saved(BlockWith("A", 1028, {7, 8})),
              (Bytes{'8', 'B', 'I', 'M', 0x04, 0x04, 0x01, 'A', 0, 0, 0, 2, 7, 8}));
    auto odd = BlockWith("", 1060, {1, 2, 3, 4, 5});
    EXPECT_EQ(odd->TotalSize(), 18);
    EXPECT_EQ(Saved(odd), (Bytes{'8', 'B', 'I', 'M', 0x04, 0x24, 0, 0, 0, 0, 0, 5, 1, 2, 3, 4, 5, 0}));
}

// Only the first 255 bytes of the 300-byte name are kept, with 255 in the length byte. Since 1 +
// 255 is even, no pad byte follows, giving 266 bytes with no data.
TEST(AdobeBlock, CutsNamesAt255Bytes) {
    auto block = BlockWith(std::string(300, 'n'), 1, {});
    Bytes saved = Saved(block);
    EXPECT_EQ(saved[6], 255);
    EXPECT_EQ(static_cast<int64_t>(saved.size()), block->TotalSize());
    EXPECT_EQ(block->TotalSize(), 4 + 2 + 1 + 255 + 4);
}

// The signature is kept at exactly four bytes. A default block holds a zero byte and three spaces,
// a longer value is cut, and "AB" gets a zero byte and a space after it.
TEST(AdobeBlock, SignatureIsAlwaysFourBytes) {
    TAdobeBlock block;
    EXPECT_EQ(block.Signature(), std::string("\0   ", 4));
    block.SetSignature("8BIMextra");
    EXPECT_EQ(block.Signature(), "8BIM");
    block.SetSignature("AB");
    EXPECT_EQ(block.Signature(), std::string("AB\0 ", 4));
}

TEST(AdobeBlock, RoundTripsThroughAStream) {
    auto original = BlockWith("Caption", 1028, {0x1C, 0x02, 0x05, 0x00, 0x01, 'x'});
    auto stream = StreamOf(Saved(original));
    TAdobeBlock loaded(*stream);
    EXPECT_TRUE(loaded.LoadedCleanly());
    EXPECT_EQ(loaded.Signature(), "8BIM");
    EXPECT_EQ(loaded.TypeID(), 1028);
    EXPECT_EQ(loaded.Name(), "Caption");
    EXPECT_EQ(ContentOf(loaded.Data()), ContentOf(original->Data()));
    // Loading consumes the whole saved block, leaving the stream at its end.
    EXPECT_EQ(stream->Position(), stream->Size());
    EXPECT_TRUE(loaded.IsIPTCBlock(true));
    EXPECT_FALSE(loaded.IsExifBlock(true));
}

TEST(AdobeBlock, KindTestsFollowTheResourceID) {
    // Kind checks depend on the ID as well as the payload: the same Exif payload counts as Exif
    // under 1058 but not under 1060.
    EXPECT_TRUE(BlockWith("", 1058, test::ExifPayload())->IsExifBlock(true));
    EXPECT_FALSE(BlockWith("", 1060, test::ExifPayload())->IsExifBlock(true));
    EXPECT_TRUE(BlockWith("", 1060, test::XMPPayload())->IsXMPBlock(true));
    // Made with null data, a block still gets the 8BIM signature and an empty name.
    auto made = MakeAdobeBlock(1058, nullptr);
    EXPECT_EQ(made->Signature(), "8BIM");
    EXPECT_EQ(made->Name(), "");
    EXPECT_EQ(made->TypeID(), 1058);
}

using DamagedBlock = test::TNamedBytes;

class AdobeBlockDamaged : public testing::TestWithParam<DamagedBlock> {};

TEST_P(AdobeBlockDamaged, LoadsWithoutRaisingButNotCleanly) {
    auto stream = StreamOf(GetParam().bytes);
    TAdobeBlock block;
    EXPECT_NO_THROW(block.LoadFromStream(*stream));
    EXPECT_FALSE(block.LoadedCleanly());
}

// Each row ends a block inside a different part: header, name, name pad, data, or data pad. It can
// also declare a size that is negative as a signed value or far beyond the bytes present.
INSTANTIATE_TEST_SUITE_P(
    Cases, AdobeBlockDamaged,
    testing::Values(DamagedBlock{"ShortHead", {'8', 'B', 'I', 'M', 0x04}},
                    DamagedBlock{"ShortName", {'8', 'B', 'I', 'M', 0x04, 0x04, 0x05, 'a', 'b'}},
                    DamagedBlock{"NoNamePad", {'8', 'B', 'I', 'M', 0x04, 0x04, 0x00}},
                    DamagedBlock{"NegativeSize", {'8', 'B', 'I', 'M', 0x04, 0x04, 0, 0, 0x80, 0, 0, 0}},
                    DamagedBlock{"HugeSize",
                                 {'8', 'B', 'I', 'M', 0x04, 0x04, 0, 0, 0x7F, 0xFF, 0xFF, 0xFF, 1}},
                    DamagedBlock{"ShortData", {'8', 'B', 'I', 'M', 0x04, 0x04, 0, 0, 0, 0, 0, 4, 1, 2}},
                    DamagedBlock{"NoDataPad", {'8', 'B', 'I', 'M', 0x04, 0x04, 0, 0, 0, 0, 0, 1, 1}}),
    [](const auto& tc) { return tc.param.name; });

// Records the ID and clean flag of each block MoveNext yields, in stream order.
std::vector<std::pair<uint16_t, bool>> Enumerate(TStream* stream) {
    std::vector<std::pair<uint16_t, bool>> found;
    auto enumerator = std::make_shared<TAdobeResBlockEnumerator>(stream);
    while (enumerator->MoveNext())
        found.emplace_back(enumerator->Current()->TypeID(), enumerator->Current()->LoadedCleanly());
    return found;
}

// A minimal 12-byte block at the very end is not read, but one more byte after it lets the
// enumerator read it.
TEST(AdobeResBlockEnumerator, StopsWhenTwelveBytesOrFewerRemain) {
    Bytes first = Saved(BlockWith("", 1, {1, 2}));  // 14 bytes
    Bytes minimal = Saved(BlockWith("", 2, {}));    // 12 bytes
    auto stream = StreamOf(test::Concat({first, minimal}));
    EXPECT_EQ(Enumerate(stream.get()), (std::vector<std::pair<uint16_t, bool>>{{1, true}}));
    auto padded = StreamOf(test::Concat({first, minimal, {0}}));
    EXPECT_EQ(Enumerate(padded.get()), (std::vector<std::pair<uint16_t, bool>>{{1, true}, {2, true}}));
}

// The cut block would be 52 bytes but keeps only 30. It is yielded once with LoadedCleanly false
// and ends the walk, and a null stream yields nothing.
TEST(AdobeResBlockEnumerator, ReportsAnIncompleteBlockOnceAndEnds) {
    Bytes good = Saved(BlockWith("", 1, {1, 2}));
    Bytes cut = Saved(BlockWith("", 2, Bytes(40, 9)));
    cut.resize(30);
    auto stream = StreamOf(test::Concat({good, cut}));
    EXPECT_EQ(Enumerate(stream.get()), (std::vector<std::pair<uint16_t, bool>>{{1, true}, {2, false}}));
    EXPECT_TRUE(Enumerate(nullptr).empty());
}

TEST(AdobeResBlockEnumerator, StartsAtTheStreamPosition) {
    Bytes block = Saved(BlockWith("", 7, {1, 2}));
    auto stream = StreamOf(test::Concat({{0xEE, 0xEE}, block, {0}}));
    // The two 0xEE bytes before position 2 are never read as a block.
    stream->SetPosition(2);
    EXPECT_EQ(Enumerate(stream.get()), (std::vector<std::pair<uint16_t, bool>>{{7, true}}));
}

}  // namespace
}  // namespace lumivo
