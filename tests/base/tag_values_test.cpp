/*
 * Tests the integer tag value records and TDateTimeTagValue. Each record holds either a value or a
 * missing-or-invalid state. Parsing yields the missing state for text that is out of range or not
 * a number, and the missing state prints as empty text and converts to its stored number.
 * Comparisons follow one rule: between a missing and a present value only != is true, while two
 * missing values are equal whatever number each one stores. Date values are judged missing below a
 * fixed day number and are printed and parsed with the given format settings.
 */
#include "exif/base/tag_values.h"

#include <gtest/gtest.h>

namespace lumivo {
namespace {

// LongWord accepts 0 to 4294967295, Word accepts 0 to 65535, and LongInt accepts the int32 range.
// One step outside a range, such as 65536 or -1 for Word, gives missing, and so does non-numeric
// text.
TEST(IntegerTagValues, ParseWithinTheirRanges) {
    EXPECT_EQ(TLongWordTagValue::CreateFromString("4294967295"), TLongWordTagValue(4294967295u));
    EXPECT_TRUE(TLongWordTagValue::CreateFromString("4294967296").MissingOrInvalid());
    EXPECT_TRUE(TLongWordTagValue::CreateFromString("-1").MissingOrInvalid());
    EXPECT_TRUE(TWordTagValue::CreateFromString("65536").MissingOrInvalid());
    EXPECT_TRUE(TWordTagValue::CreateFromString("-1").MissingOrInvalid());
    EXPECT_EQ(TWordTagValue::CreateFromString("0"), TWordTagValue(0));
    EXPECT_FALSE(TWordTagValue::CreateFromString("0").MissingOrInvalid());
    EXPECT_EQ(TLongIntTagValue::CreateFromString("-2147483648"), TLongIntTagValue(INT32_MIN));
    EXPECT_TRUE(TLongIntTagValue::CreateFromString("2147483648").MissingOrInvalid());
    EXPECT_TRUE(TLongIntTagValue::CreateFromString("seven").MissingOrInvalid());
}

// The missing state converts to 0 as an int32, so code that casts without checking
// MissingOrInvalid reads zero.
TEST(IntegerTagValues, MissingValuesHaveEmptyTextAndHoldZero) {
    EXPECT_EQ(TLongIntTagValue::CreateMissingOrInvalid().ToString(), "");
    EXPECT_EQ(TLongWordTagValue::CreateMissingOrInvalid().ToString(), "");
    EXPECT_EQ(TWordTagValue::CreateFromString("x").ToString(), "");
    EXPECT_EQ(static_cast<int32_t>(TLongIntTagValue::CreateMissingOrInvalid()), 0);
    EXPECT_EQ(TLongIntTagValue(-12).ToString(), "-12");
    EXPECT_EQ(TLongWordTagValue(4000000000u).ToString(), "4000000000");
}

// five against missing fails every ordering test including <=, yet missing against a
// default-constructed value passes <= and >=, so a default value is missing. LongWord orders 1
// below 4000000000 as unsigned values.
TEST(IntegerTagValues, CompareOnlyPresentValuesByOrder) {
    TLongIntTagValue five = 5, missing;
    EXPECT_FALSE(five == missing);
    EXPECT_TRUE(five != missing);
    EXPECT_FALSE(five < missing);
    EXPECT_FALSE(five > missing);
    EXPECT_FALSE(five <= missing);
    EXPECT_FALSE(missing >= five);
    EXPECT_TRUE(missing == TLongIntTagValue::CreateMissingOrInvalid());
    EXPECT_TRUE(missing <= TLongIntTagValue());
    EXPECT_TRUE(missing >= TLongIntTagValue());
    EXPECT_TRUE(TLongIntTagValue(-1) < five);
    EXPECT_TRUE(TLongWordTagValue(1) < TLongWordTagValue(4000000000u));  // unsigned order
    EXPECT_TRUE(five <= five);
}

// Negating INT32_MIN gives INT32_MIN again, since its positive form does not fit. A Word converts
// into the wider records with both its value and its missing state.
TEST(IntegerTagValues, ConvertAndNegate) {
    EXPECT_EQ(-TLongIntTagValue(7), TLongIntTagValue(-7));
    EXPECT_EQ(-TLongIntTagValue(INT32_MIN), TLongIntTagValue(INT32_MIN));
    EXPECT_TRUE((-TLongIntTagValue()).MissingOrInvalid());
    EXPECT_EQ(static_cast<int64_t>(TLongIntTagValue(-3)), -3);
    EXPECT_EQ(static_cast<uint64_t>(TLongWordTagValue(4000000000u)), 4000000000u);
    EXPECT_EQ(static_cast<int32_t>(TWordTagValue(65535)), 65535);
    TLongIntTagValue fromWord = TWordTagValue(65535);
    EXPECT_EQ(fromWord, TLongIntTagValue(65535));
    TLongWordTagValue fromMissing = TWordTagValue();
    EXPECT_TRUE(fromMissing.MissingOrInvalid());
}

// Date parts are joined with '.', as the expected "01.01.0001" shows, even though the short format
// spells '/'.
TFormatSettings German() {
    TFormatSettings s;
    s.DateSeparator = '.';
    s.ShortDateFormat = "dd/mm/yyyy";
    s.LongTimeFormat = "hh:nn:ss";
    return s;
}

// Day -693593.0 is present and half a day earlier is missing. CreateMissingOrInvalid stores
// -700000, and converting to TDateTime returns the stored number even when it is missing. Here a
// value whose time part is zero prints as a date alone.
TEST(DateTimeTagValue, IsMissingBelowTheFirstDayOfYearOne) {
    EXPECT_FALSE(TDateTimeTagValue(-693593.0).MissingOrInvalid());
    EXPECT_TRUE(TDateTimeTagValue(-693593.5).MissingOrInvalid());
    EXPECT_EQ(TDateTimeTagValue::CreateMissingOrInvalid().Value(), -700000.0);
    EXPECT_EQ(static_cast<TDateTime>(TDateTimeTagValue(-800000.0)), -800000.0);
    EXPECT_EQ(TDateTimeTagValue(-693593.0).ToString(German()), "01.01.0001");
}

// The text printed with a set of format settings parses back to the same value with those
// settings. Text that cannot be parsed gives missing.
TEST(DateTimeTagValue, TextFormUsesTheLocaleAndParsesBack) {
    TDateTime when = EncodeDateTime({2013, 5, 17, 8, 30, 15, 0});
    TDateTimeTagValue value = when;
    EXPECT_EQ(value.ToString(German()), "17.05.2013 08:30:15");
    EXPECT_EQ(TDateTimeTagValue::CreateFromString("17.05.2013 08:30:15", German()), value);
    EXPECT_TRUE(TDateTimeTagValue::CreateFromString("gestern", German()).MissingOrInvalid());
    EXPECT_EQ(TDateTimeTagValue::CreateMissingOrInvalid().ToString(German()), "");
}

// The default value and -900000.0 are both below the threshold, so they are equal although they
// store different numbers.
TEST(DateTimeTagValue, ComparesLikeTheIntegerRecords) {
    TDateTimeTagValue early = 1.0, late = 2.0, missing, otherMissing = -900000.0;
    EXPECT_TRUE(early < late);
    EXPECT_TRUE(late >= early);
    EXPECT_TRUE(missing == otherMissing);
    EXPECT_TRUE(missing <= otherMissing);
    EXPECT_FALSE(early < missing);
    EXPECT_FALSE(missing < early);
    EXPECT_FALSE(early == missing);
}

}  // namespace
}  // namespace lumivo
