// Finding the camera's maker note in a DNG file's DNGPrivateData: the blocks after "Adobe" 00 are
// walked by their lengths, and anything malformed gives no note rather than bytes from elsewhere.
#include "exif/tiff/dng_private_data.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "support/test_support.h"

namespace lumivo {
namespace {

using test::Bytes;

// The 4-character name, a big-endian 4-byte length, then the body; length lets a case claim more
// bytes than follow. Block("SR2 ", {1, 2}) gives SR2, a space, 00 00 00 02, 01 02.
Bytes Block(std::string_view name, const Bytes& body, std::optional<uint32_t> length = std::nullopt) {
    Bytes out = test::BytesOf(name);
    uint32_t n = length.value_or(static_cast<uint32_t>(body.size()));
    for (int shift : {24, 16, 8, 0}) out.push_back(static_cast<uint8_t>(n >> shift));
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

// The length 6 keeps the zero byte after Adobe.
const Bytes Adobe = test::BytesOf(std::string_view("Adobe\0", 6));
// "MM", offset 0x00012345, then the note.
const Bytes MakN = test::Concat({test::BytesOf("MM"), {0x00, 0x01, 0x23, 0x45}, test::BytesOf("NOTE")});

struct TCase {
    const char* name;
    Bytes data;
    // The note found, or none.
    std::optional<std::string> note;
    // Big-endian by default, matching the MM that opens MakN.
    TEndianness order = BigEndian;
};

class FindDNGMakerNoteTest : public testing::TestWithParam<TCase> {};

TEST_P(FindDNGMakerNoteTest, FindsOnlyAWellFormedNote) {
    const TCase& c = GetParam();
    TDNGMakerNote found;
    bool ok = FindDNGMakerNote(c.data, found);
    // ASSERT ends the case before found is read when no note was expected or none came back.
    ASSERT_EQ(ok, c.note.has_value());
    if (!ok) return;
    EXPECT_EQ(std::string(found.Bytes.begin(), found.Bytes.end()), *c.note);
    // Every found case carries 00 01 23 45 after its order mark, so even the II case expects
    // 0x12345: the offset is read most significant byte first whatever the note's own order.
    EXPECT_EQ(found.OriginalOffset, 0x12345u);
    EXPECT_EQ(found.Endianness, c.order);
}

// Each case's name becomes its test name. OtherBlockLengthPastTheData gives a huge length to the
// block before a well-formed MakN and still expects no note, so the walk must not skip past the
// data to find it.
INSTANTIATE_TEST_SUITE_P(
    Cases, FindDNGMakerNoteTest,
    testing::Values(
        TCase{"OnlyBlock", test::Concat({Adobe, Block("MakN", MakN)}), "NOTE"},
        TCase{"BehindAnotherBlock", test::Concat({Adobe, Block("SR2 ", {1, 2}), Block("MakN", MakN)}),
              "NOTE"},
        TCase{"LittleEndianNote",
              test::Concat({Adobe, Block("MakN", test::Concat({test::BytesOf("II"),
                                                               {0, 1, 0x23, 0x45},
                                                               test::BytesOf("NOTE")}))}),
              "NOTE", SmallEndian},
        TCase{"NoSignature", test::Concat({test::BytesOf("Adobe!"), Block("MakN", MakN)}), std::nullopt},
        TCase{"NoMakNBlock", test::Concat({Adobe, Block("SR2 ", {1, 2})}), std::nullopt},
        // A length past the data must not lead to bytes beyond it.
        TCase{"LengthPastTheData", test::Concat({Adobe, Block("MakN", MakN, 200)}), std::nullopt},
        TCase{"OtherBlockLengthPastTheData",
              test::Concat({Adobe, Block("SR2 ", {1, 2}, 0xFFFFFFF0u), Block("MakN", MakN)}), std::nullopt},
        TCase{"UnknownByteOrder",
              test::Concat({Adobe, Block("MakN", test::Concat({test::BytesOf("XX"),
                                                               {0, 1, 0x23, 0x45},
                                                               test::BytesOf("NOTE")}))}),
              std::nullopt},
        TCase{"NoNoteBytes", test::Concat({Adobe, Block("MakN", {'M', 'M', 0, 1, 0x23, 0x45})}),
              std::nullopt},
        TCase{"TruncatedHead", test::Concat({Adobe, {'M', 'a', 'k'}}), std::nullopt}),
    [](const testing::TestParamInfo<TCase>& c) { return std::string(c.param.name); });

}  // namespace
}  // namespace lumivo
