/*
 * Checks the text-to-number conversions. TryStrToInt and TryStrToInt64 are run against one table
 * of inputs, where an empty optional means the parse must fail. The raising StrToInt forms are
 * checked along with their message, and TryStrToFloat is checked with the decimal separator taken
 * from TFormatSettings.
 */
#include "exif/platform/number_text.h"

#include <gtest/gtest.h>

#include <optional>

#include "exif/platform/exceptions.h"

namespace lumivo {
namespace {

struct IntCase {
    const char* text;
    // Empty when TryStrToInt must return false, for example when the text exceeds the 32-bit
    // range, as 2147483648 does.
    std::optional<int64_t> int32;
    std::optional<int64_t> int64;
};

class IntegerText : public testing::TestWithParam<IntCase> {};

TEST_P(IntegerText, ParsesAsThePlatformDoes) {
    const auto& c = GetParam();
    // The outputs are compared only when the parse is expected to succeed.
    int32_t v32 = 0;
    int64_t v64 = 0;
    EXPECT_EQ(TryStrToInt(c.text, v32), c.int32.has_value());
    if (c.int32) {
        EXPECT_EQ(v32, *c.int32);
    }
    EXPECT_EQ(TryStrToInt64(c.text, v64), c.int64.has_value());
    if (c.int64) {
        EXPECT_EQ(v64, *c.int64);
    }
}

// Both a leading $ and 0x mark hex, so $1F and 0x1f give 31. $FFFFFFFF reads as -1 in 32 bits but
// as 4294967295 in 64 bits. A leading or trailing space, a decimal point or a doubled sign makes
// the parse fail.
INSTANTIATE_TEST_SUITE_P(
    Cases, IntegerText,
    testing::Values(IntCase{"0", 0, 0}, IntCase{"42", 42, 42}, IntCase{"-17", -17, -17}, IntCase{"+8", 8, 8},
                    IntCase{"2147483647", 2147483647, 2147483647},
                    IntCase{"-2147483648", -2147483648LL, -2147483648LL},
                    IntCase{"2147483648", std::nullopt, 2147483648LL},
                    IntCase{"9223372036854775807", std::nullopt, 9223372036854775807LL},
                    IntCase{"9223372036854775808", std::nullopt, std::nullopt}, IntCase{"$1F", 31, 31},
                    IntCase{"0x1f", 31, 31}, IntCase{"-$10", -16, -16},
                    IntCase{"$FFFFFFFF", -1, 4294967295LL}, IntCase{"", std::nullopt, std::nullopt},
                    IntCase{"-", std::nullopt, std::nullopt}, IntCase{"$", std::nullopt, std::nullopt},
                    IntCase{" 5", std::nullopt, std::nullopt}, IntCase{"5 ", std::nullopt, std::nullopt},
                    IntCase{"1.5", std::nullopt, std::nullopt}, IntCase{"--5", std::nullopt, std::nullopt},
                    IntCase{"abc", std::nullopt, std::nullopt}),
    [](const auto& tc) { return "Case" + std::to_string(tc.index); });

TEST(IntegerText, RaisingFormsNameTheText) {
    EXPECT_EQ(StrToInt("12"), 12);
    try {
        StrToInt("x1");
        FAIL() << "no exception";
    } catch (const EConvertError& e) {
        // The message quotes the rejected text.
        EXPECT_EQ(e.Message(), "'x1' ist kein gültiger Integer-Wert");
    }
    EXPECT_THROW(StrToInt64("1e3"), EConvertError);
}

TEST(FloatText, UsesTheDecimalSeparatorOfTheSettings) {
    TFormatSettings german;
    // german keeps every default except the separator. english keeps all the defaults, which
    // accept 1.5 and refuse 1,5.
    german.DecimalSeparator = ',';
    TFormatSettings english;
    double v = 0;
    EXPECT_TRUE(TryStrToFloat("1,5", v, german));
    EXPECT_DOUBLE_EQ(v, 1.5);
    EXPECT_FALSE(TryStrToFloat("1.5", v, german));
    // Unlike the integer parse, the float parse accepts surrounding spaces and an exponent:
    // -2.25e2 gives -225.
    EXPECT_TRUE(TryStrToFloat(" -2.25e2 ", v, english));
    EXPECT_DOUBLE_EQ(v, -225.0);
    EXPECT_FALSE(TryStrToFloat("1,5", v, english));
    EXPECT_FALSE(TryStrToFloat("", v, english));
    // A value beyond the range of a double is refused.
    EXPECT_FALSE(TryStrToFloat("1e999", v, english));
    EXPECT_THROW(StrToFloat("abc", english), EConvertError);
}

}  // namespace
}  // namespace lumivo
