/*
 * Checks the text readers for XMP values: unsigned and signed rationals, dates and GPS
 * coordinates. Each reader runs through a parameterised suite over a table of TTextCase rows. A
 * Shown overload turns the reader's optional result into a string, and the suite compares that
 * string with the row's expected text. An empty optional becomes "none", so refusals and
 * successful reads are checked the same way.
 */
#include "exif/model/xmp_value_text.h"

#include <gtest/gtest.h>

#include <string>

#include "support/exif_fixtures.h"

namespace lumivo {
namespace {

// One row, shared by all four suites: the input text and the rendering that the reader's result
// must give.
struct TTextCase {
    const char* name;
    const char* text;
    // What was read, or "none".
    std::string expected;
};

// A present value is rendered with test::Show and an absent one as "none", so an optional result
// compares as a plain string.
std::string Shown(const std::optional<TTiffLongWordFraction>& value) {
    return value ? test::Show(*value) : "none";
}

std::string Shown(const std::optional<TTiffLongIntFraction>& value) {
    return value ? test::Show(*value) : "none";
}

class XMPRational : public testing::TestWithParam<TTextCase> {};

TEST_P(XMPRational, ReadsOrRefuses) {
    EXPECT_EQ(Shown(ReadXMPRational(GetParam().text)), GetParam().expected);
}

// Decimals become a numerator over a power of ten without reducing, so "2.8" gives 28/10. Nine
// decimals give a denominator of 10^9, which fits 32 bits; ten would need 10^10, which does not.
// "429496729.6" is refused because its numerator 4294967296 is one past the 32-bit maximum. Spaces
// around a whole number are accepted. A sign, a zero denominator, a trailing point and trailing
// letters are all refused.
INSTANTIATE_TEST_SUITE_P(Cases, XMPRational,
                         testing::Values(TTextCase{"Fraction", "1/250", "1/250"},
                                         TTextCase{"Whole", " 8 ", "8/1"},
                                         TTextCase{"Decimal", "2.8", "28/10"},
                                         TTextCase{"DecimalBelowOne", ".5", "5/10"},
                                         TTextCase{"NineDecimals", "0.123456789", "123456789/1000000000"},
                                         TTextCase{"TenDecimals", "0.1234567891", "none"},
                                         TTextCase{"LargestNumerator", "4294967295/1", "4294967295/1"},
                                         TTextCase{"NumeratorPast32Bits", "4294967296", "none"},
                                         TTextCase{"DecimalPast32Bits", "429496729.6", "none"},
                                         TTextCase{"ZeroDenominator", "1/0", "none"},
                                         TTextCase{"Negative", "-1/3", "none"},
                                         TTextCase{"PointAtTheEnd", "5.", "none"},
                                         TTextCase{"Empty", "", "none"},
                                         TTextCase{"Words", "1/2s", "none"}),
                         test::TNameOf());

class XMPSignedRational : public testing::TestWithParam<TTextCase> {};

TEST_P(XMPSignedRational, ReadsOrRefuses) {
    EXPECT_EQ(Shown(ReadXMPSignedRational(GetParam().text)), GetParam().expected);
}

// A single leading sign is accepted and '+' is dropped from the result. 2147483648 is one past the
// largest signed 32-bit value, 2147483647.
INSTANTIATE_TEST_SUITE_P(Cases, XMPSignedRational,
                         testing::Values(TTextCase{"Negative", "-1/3", "-1/3"},
                                         TTextCase{"Positive", "+2/3", "2/3"},
                                         TTextCase{"NegativeDecimal", "-0.7", "-7/10"},
                                         TTextCase{"Past31Bits", "2147483648/1", "none"},
                                         TTextCase{"DoubleSign", "--1", "none"}),
                         test::TNameOf());

// Shows the local time. It then adds the zone in minutes when the text had one, and the UTC time
// when UTC() yields one. The rows below show UTC equal to local time when no zone was given.
std::string Shown(const std::optional<TXMPDate>& date) {
    if (!date) return "none";
    std::string text = test::Show(TDateTimeTagValue(date->Local()));
    if (date->ZoneOffsetMinutes) text += " zone " + std::to_string(*date->ZoneOffsetMinutes);
    if (std::optional<TDateTime> utc = date->UTC()) text += " utc " + test::Show(TDateTimeTagValue(*utc));
    return text;
}

class XMPDate : public testing::TestWithParam<TTextCase> {};

TEST_P(XMPDate, ReadsOrRefuses) {
    EXPECT_EQ(Shown(ReadXMPDate(GetParam().text)), GetParam().expected);
}

// Missing parts default to the first month, the first day and midnight. With -07:00, the zone is
// -420 minutes and UTC is 15:07 plus 7 hours, giving 22:07. With +05:30, the zone is 330 minutes
// and 01:00 minus 5:30 falls back to 19:30 on the previous day. Microseconds come out as
// milliseconds, .123456 giving .123, and "Z" gives a zero zone. Exif's colon form, hour 25,
// February 29 of 2023 and a three-digit year are refused.
INSTANTIATE_TEST_SUITE_P(
    Cases, XMPDate,
    testing::Values(
        TTextCase{"Year", "2005", "2005-01-01 00:00:00.000 utc 2005-01-01 00:00:00.000"},
        TTextCase{"Month", "2005-09", "2005-09-01 00:00:00.000 utc 2005-09-01 00:00:00.000"},
        TTextCase{"MinutesOnly", "2005-09-07T15:07", "2005-09-07 15:07:00.000 utc 2005-09-07 15:07:00.000"},
        TTextCase{"ZoneWest", "2005-09-07T15:07:40-07:00",
                  "2005-09-07 15:07:40.000 zone -420 utc 2005-09-07 22:07:40.000"},
        TTextCase{"ZoneEastAcrossMidnight", "2005-09-07T01:00:00+05:30",
                  "2005-09-07 01:00:00.000 zone 330 utc 2005-09-06 19:30:00.000"},
        TTextCase{"UTCWithMicroseconds", "2005-09-07T15:07:40.123456Z",
                  "2005-09-07 15:07:40.123 zone 0 utc 2005-09-07 15:07:40.123"},
        TTextCase{"February29thOfALeapYear", "2024-02-29", "2024-02-29 00:00:00.000 utc 2024-02-29 00:00:00.000"},
        TTextCase{"February29thOfAnotherYear", "2023-02-29", "none"},
        TTextCase{"Hour25", "2005-09-07T25:00", "none"},
        TTextCase{"ExifStyle", "2005:09:07 15:07:40", "none"},
        TTextCase{"FractionWithoutDigits", "2005-09-07T15:07:40.Z", "none"},
        TTextCase{"TextAfterTheZone", "2005-09-07T15:07:40Zulu", "none"},
        TTextCase{"ShortYear", "205", "none"}),
    test::TNameOf());

// Degrees, minutes and seconds are each shown as a rational, followed by the direction letter.
std::string Shown(const std::optional<TXMPCoordinate>& c) {
    if (!c) return "none";
    return test::Show(c->Degrees) + " " + test::Show(c->Minutes) + " " + test::Show(c->Seconds) + " " + c->Direction;
}

class XMPCoordinate : public testing::TestWithParam<TTextCase> {};

TEST_P(XMPCoordinate, ReadsOrRefuses) {
    EXPECT_EQ(Shown(ReadXMPCoordinate(GetParam().text)), GetParam().expected);
}

// Two parts mean degrees and decimal minutes, with seconds left as 0/0. Three parts carry seconds.
// A lowercase direction is shown uppercased. Degrees past 180, seconds of 60, a missing or unknown
// letter, and one or four parts are refused.
INSTANTIATE_TEST_SUITE_P(Cases, XMPCoordinate,
                         testing::Values(TTextCase{"DecimalMinutes", "51,30.5N", "51/1 305/10 0/0 N"},
                                         TTextCase{"Seconds", "0,7,39W", "0/1 7/1 39/1 W"},
                                         TTextCase{"FractionsAndSmallLetter", "33/1,52/1,4/10s", "33/1 52/1 4/10 S"},
                                         TTextCase{"Past180Degrees", "181,0E", "none"},
                                         TTextCase{"SixtySeconds", "10,0,60E", "none"},
                                         TTextCase{"NoDirection", "51,30.5", "none"},
                                         TTextCase{"OtherLetter", "51,30.5X", "none"},
                                         TTextCase{"DegreesAlone", "51N", "none"},
                                         TTextCase{"FourParts", "1,2,3,4N", "none"}),
                         test::TNameOf());

}  // namespace
}  // namespace lumivo
