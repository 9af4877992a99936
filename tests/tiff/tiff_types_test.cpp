/*
 * Checks the TIFF data type helpers and the two 32-bit fraction types. TiffDataSize and
 * IsWellFormed turn a type number and a count into a byte size: unknown types give zero, and so do
 * counts whose total does not fit the signed 32-bit range. TTiffDataTypes holds a set of type
 * numbers as one bit per number. The fraction tests cover text output, parsing, conversion from a
 * TCurrency value reduced to lowest terms, and the 64-bit packed form, where a zero denominator
 * means missing or invalid.
 */
#include "exif/tiff/tiff_types.h"

#include <gtest/gtest.h>

#include "exif/platform/exceptions.h"
#include "exif/tiff/tiff_fractions.h"

namespace lumivo {
namespace {

TEST(TiffDataTypes, SizesAndWellFormedness) {
    // A rational takes eight bytes, so three take 24; a count of zero gives zero bytes yet is
    // still well-formed.
    EXPECT_EQ(TiffDataSize(tdRational, 3), 24);
    EXPECT_EQ(TiffDataSize(tdShort, 0), 0);
    EXPECT_TRUE(IsWellFormed(tdShort, 0));
    // Type numbers 0, 14 and 257 lie outside the known types 1 to 13, so they are neither
    // well-formed nor sized.
    for (uint16_t type : {uint16_t{0}, uint16_t{14}, uint16_t{257}}) {
        EXPECT_FALSE(IsWellFormed(type, 1)) << type;
        EXPECT_EQ(TiffDataSize(type, 1), 0) << type;
    }
    // 536870912 longs would need 2^31 bytes, one past the largest signed 32-bit value, while one
    // fewer needs 2147483644 and passes; the same bound lets 2147483647 single bytes through and
    // rejects a negative count.
    EXPECT_FALSE(IsWellFormed(tdLong, 536870912));
    EXPECT_TRUE(IsWellFormed(tdLong, 536870911));
    EXPECT_FALSE(IsWellFormed(tdByte, -1));
    EXPECT_TRUE(IsWellFormed(tdByte, 2147483647));
    EXPECT_EQ(TiffDataSize(tdLong, 536870912), 0);
    // Byte sizes of types 1 to 13 in order, indexed by type number minus one.
    const uint8_t sizes[] = {1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8, 4};
    for (uint16_t t = 1; t <= 13; ++t) EXPECT_EQ(TiffDataSize(t, 1), sizes[t - 1]) << t;
}

TEST(TiffDataTypes, SetsAreBitMasks) {
    TTiffDataTypes set{tdShort, tdLong, tdIfd};
    // Each type number sets its own bit: 3, 4 and 13 give 0x8 | 0x10 | 0x2000 = 0x2018.
    EXPECT_EQ(set.Mask(), 0x2018);
    EXPECT_TRUE(set.Contains(3));
    EXPECT_TRUE(set.Contains(4));
    EXPECT_TRUE(set.Contains(13));
    EXPECT_FALSE(set.Contains(5));
    // Numbers with no bit among the known types, such as 16 or 1000, are never members.
    EXPECT_FALSE(set.Contains(16));
    EXPECT_FALSE(set.Contains(1000));
    // FromMask keeps only bits 1 to 13, so bit 0 and bits 14 and 15 of 0xFFFF are dropped, leaving
    // 0x3FFE.
    EXPECT_EQ(TTiffDataTypes::FromMask(0xFFFF).Mask(), 0x3FFE);
}

TEST(TiffFractions, TextForms) {
    // A denominator of 1 prints the numerator alone, and a zero denominator prints nothing
    // whatever the numerator.
    EXPECT_EQ(TTiffLongWordFraction::Create(5, 1).AsString(), "5");
    EXPECT_EQ(TTiffLongWordFraction::Create(3, 4).AsString(), "3/4");
    EXPECT_EQ(TTiffLongWordFraction::Create(0, 0).AsString(), "");
    EXPECT_EQ(TTiffLongWordFraction::Create(3, 0).AsString(), "");
    // The full unsigned numerator range prints without a sign.
    EXPECT_EQ(TTiffLongWordFraction::Create(4294967295u, 2).AsString(), "4294967295/2");
    EXPECT_EQ(TTiffLongIntFraction::Create(-1, 3).AsString(), "-1/3");
    EXPECT_NEAR(static_cast<double>(TTiffLongIntFraction::Create(-1, 3).Quotient()), -0.3333, 1e-4);
    // A zero denominator gives a quotient of zero instead of a division, and marks the fraction as
    // missing or invalid.
    EXPECT_EQ(TTiffLongWordFraction::Create(7, 0).Quotient(), 0.0L);
    EXPECT_TRUE(TTiffLongWordFraction::Create(7, 0).MissingOrInvalid());
}

// One parse input with the numerator and denominator it should yield; anything malformed, negative
// or past 32 bits yields 0/0.
struct ParseCase {
    const char* text;
    uint32_t numerator;
    uint32_t denominator;
};

class LongWordFractionText : public testing::TestWithParam<ParseCase> {};

TEST_P(LongWordFractionText, Parses) {
    auto f = TTiffLongWordFraction::CreateFromString(GetParam().text);
    EXPECT_EQ(f.Numerator, GetParam().numerator);
    EXPECT_EQ(f.Denominator, GetParam().denominator);
}

// Test names come from the case index because the inputs hold characters a test name cannot. "1/0"
// keeps its zero denominator, while "4294967296" is one past the unsigned range and falls back to
// 0/0.
INSTANTIATE_TEST_SUITE_P(Cases, LongWordFractionText,
                         testing::Values(ParseCase{"7", 7, 1}, ParseCase{"3/4", 3, 4}, ParseCase{"1/0", 1, 0},
                                         ParseCase{"4294967295/1", 4294967295u, 1}, ParseCase{"abc", 0, 0},
                                         ParseCase{"/5", 0, 0}, ParseCase{"5/", 0, 0},
                                         ParseCase{"1/2/3", 0, 0}, ParseCase{"-1/2", 0, 0},
                                         ParseCase{"4294967296", 0, 0}, ParseCase{"", 0, 0}),
                         [](const auto& tc) { return "Case" + std::to_string(tc.index); });

TEST(TiffFractions, SignedParsing) {
    // The signed type accepts a leading minus, and 2147483648, one past the signed maximum, gives
    // the default fraction.
    EXPECT_EQ(TTiffLongIntFraction::CreateFromString("-1/2"), TTiffLongIntFraction::Create(-1, 2));
    EXPECT_EQ(TTiffLongIntFraction::CreateFromString("2147483648"), TTiffLongIntFraction{});
}

TEST(TiffFractions, FromADecimalInLowestTerms) {
    // TCurrency counts ten-thousandths, so 0.5 is 5000/10000 and reduces to 1/2, 1.25 reduces from
    // 12500/10000 to 5/4, and the raw unit 1 stays 1/10000.
    EXPECT_EQ(TTiffLongWordFraction::Create(TCurrency::FromDouble(0.5)), TTiffLongWordFraction::Create(1, 2));
    EXPECT_EQ(TTiffLongWordFraction::Create(TCurrency::FromDouble(1.25)),
              TTiffLongWordFraction::Create(5, 4));
    EXPECT_EQ(TTiffLongWordFraction::Create(TCurrency::FromDouble(2)), TTiffLongWordFraction::Create(2, 1));
    EXPECT_EQ(TTiffLongWordFraction::Create(TCurrency::FromRaw(1)), TTiffLongWordFraction::Create(1, 10000));
    // Zero becomes 0/1, not the 0/0 that means missing.
    auto zero = TTiffLongWordFraction::Create(TCurrency::FromRaw(0));
    EXPECT_EQ(zero, TTiffLongWordFraction::Create(0, 1));
    EXPECT_FALSE(zero.MissingOrInvalid());
    EXPECT_EQ(TTiffLongIntFraction::Create(TCurrency::FromDouble(-0.75)),
              TTiffLongIntFraction::Create(-3, 4));
    // 3e9 exceeds 2147483647, the largest signed numerator.
    EXPECT_THROW(TTiffLongIntFraction::Create(TCurrency::FromDouble(3e9)), ERangeError);
}

TEST(TiffFractions, PackedValueHoldsTheNumeratorLow) {
    auto f = TTiffLongWordFraction::Create(3, 4);
    // The denominator goes in the high 32 bits, so 3/4 packs as 4 * 2^32 + 3.
    EXPECT_EQ(f.PackedValue(), (int64_t{4} << 32) | 3);
    TTiffLongIntFraction g;
    // The low word 0xFFFFFFFF read as a signed numerator is -1.
    g.SetPackedValue((int64_t{7} << 32) | 0xFFFFFFFF);
    EXPECT_EQ(g, TTiffLongIntFraction::Create(-1, 7));
    // A default fraction is 0/0 and packs to zero.
    EXPECT_EQ(TTiffLongWordFraction{}.PackedValue(), 0);
}

}  // namespace
}  // namespace lumivo
