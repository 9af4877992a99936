/*
 * Checks the date and time functions. The serial form counts whole days from 1899-12-30, with the
 * fraction holding the time of day. The Try* functions reject impossible values, and text is
 * formatted and parsed according to TFormatSettings. German and American build the two sets of
 * settings used by the text tests.
 */
#include "exif/platform/date_time.h"

#include <gtest/gtest.h>

#include "exif/platform/exceptions.h"

namespace lumivo {
namespace {

// A '/' in the date format stands for DateSeparator, so this format prints "17.05.2013". The
// letters "nn" mean minutes.
TFormatSettings German() {
    TFormatSettings s;
    s.DecimalSeparator = ',';
    s.DateSeparator = '.';
    s.TimeSeparator = ':';
    s.ShortDateFormat = "dd/mm/yyyy";
    s.LongTimeFormat = "hh:nn:ss";
    return s;
}

// "ampm" switches to a 12-hour clock, so 15:04:05 prints as "3:04:05 PM".
TFormatSettings American() {
    TFormatSettings s;
    s.ShortDateFormat = "m/d/yyyy";
    s.LongTimeFormat = "h:nn:ss ampm";
    return s;
}

struct DateCase {
    TDateTimeParts parts;
    double value;
};

class DateTimeEncoding : public testing::TestWithParam<DateCase> {};

TEST_P(DateTimeEncoding, EncodesAndDecodesBothWays) {
    const auto& c = GetParam();
    EXPECT_DOUBLE_EQ(EncodeDateTime(c.parts), c.value);
    TDateTimeParts p = DecodeDateTime(c.value);
    EXPECT_EQ(std::tie(p.Year, p.Month, p.Day, p.Hour, p.Minute, p.Second, p.MilliSecond),
              std::tie(c.parts.Year, c.parts.Month, c.parts.Day, c.parts.Hour, c.parts.Minute, c.parts.Second,
                       c.parts.MilliSecond));
}

// 2.5 is two days after the base date, at noon. For -1.25, the day is 1899-12-29 and the .25 still
// reads as 06:00. 30615 seconds is 8*3600 + 30*60 + 15, which is 08:30:15. The rows also cover the
// extremes: year 1 at -693593 and 9999-12-31 at 2958465.
INSTANTIATE_TEST_SUITE_P(Dates, DateTimeEncoding,
                         testing::Values(DateCase{{1899, 12, 30, 0, 0, 0, 0}, 0.0},
                                         DateCase{{1900, 1, 1, 12, 0, 0, 0}, 2.5},
                                         DateCase{{1899, 12, 29, 6, 0, 0, 0}, -1.25},
                                         DateCase{{1, 1, 1, 0, 0, 0, 0}, -693593.0},
                                         DateCase{{2000, 2, 29, 0, 0, 0, 0}, 36585.0},
                                         DateCase{{2013, 5, 17, 8, 30, 15, 0}, 41411.0 + 30615.0 / 86400.0},
                                         DateCase{{9999, 12, 31, 0, 0, 0, 0}, 2958465.0}),
                         [](const auto& tc) { return "Case" + std::to_string(tc.index); });

TEST(DateTimeEncoding, RejectsImpossibleDatesAndTimes) {
    TDateTime v;
    EXPECT_FALSE(TryEncodeDate(1900, 2, 29, v));  // not a leap year
    EXPECT_FALSE(TryEncodeDate(0, 1, 1, v));
    EXPECT_FALSE(TryEncodeDate(10000, 1, 1, v));
    EXPECT_FALSE(TryEncodeDate(2020, 13, 1, v));
    EXPECT_FALSE(TryEncodeTime(24, 0, 0, 0, v));
    EXPECT_FALSE(TryEncodeTime(0, 60, 0, 0, v));
    // EncodeDate throws EConvertError where the Try form returns false; April has no 31st.
    EXPECT_THROW(EncodeDate(2021, 4, 31), EConvertError);
    TDateTimeParts parts;
    // -693594 is one day before 0001-01-01 and 3e6 lies past 9999-12-31. NaN is refused as well.
    EXPECT_FALSE(TryDecodeDateTime(-693594.0, parts));
    EXPECT_FALSE(TryDecodeDateTime(3e6, parts));
    EXPECT_FALSE(TryDecodeDateTime(std::numeric_limits<double>::quiet_NaN(), parts));
}

TEST(DateTimeText, GermanDesktopShowsDayMonthYearAndTheTime) {
    TDateTime v = EncodeDateTime({2013, 5, 17, 8, 30, 15, 0});
    EXPECT_EQ(DateTimeToStr(v, German()), "17.05.2013 08:30:15");
    EXPECT_EQ(DateTimeToStr(EncodeDate(2013, 5, 17), German()), "17.05.2013");
    EXPECT_EQ(DateTimeToStr(EncodeDateTime({2013, 5, 17, 15, 4, 5, 0}), American()), "5/17/2013 3:04:05 PM");
    EXPECT_EQ(FormatDateTime("yy-m-d h:n:s", EncodeDateTime({2009, 1, 2, 3, 4, 5, 0}), German()),
              "09-1-2 3:4:5");
}

// Fields are read in the order of ShortDateFormat. Leading zeros, seconds and milliseconds are
// optional, but an hour without minutes is refused. With the German settings, '/' as a separator
// is refused too.
TEST(DateTimeText, ParsesInTheOrderOfTheShortDateFormat) {
    TDateTime v;
    ASSERT_TRUE(TryStrToDateTime("17.05.2013 08:30:15", v, German()));
    EXPECT_DOUBLE_EQ(v, EncodeDateTime({2013, 5, 17, 8, 30, 15, 0}));
    ASSERT_TRUE(TryStrToDateTime("17.5.2013", v, German()));
    EXPECT_DOUBLE_EQ(v, EncodeDate(2013, 5, 17));
    ASSERT_TRUE(TryStrToDateTime("5/17/2013 3:04 PM", v, American()));
    EXPECT_DOUBLE_EQ(v, EncodeDateTime({2013, 5, 17, 15, 4, 0, 0}));
    ASSERT_TRUE(TryStrToDateTime("17.05.2013 08:30:15.250", v, German()));
    EXPECT_EQ(DecodeDateTime(v).MilliSecond, 250);
    for (const char* bad : {"", "17.05", "32.05.2013", "17/05/2013", "17.05.2013 25:00", "17.05.2013 8",
                            "17.05.2013 08:30 x", "a.b.c"}) {
        EXPECT_FALSE(TryStrToDateTime(bad, v, German())) << bad;
    }
}

// The "C" locale gives '.', "mm/dd/yy" and "hh:nn:ss".
TEST(FormatSettings, ComeFromTheLocale) {
    TFormatSettings c = TFormatSettings::FromLocale("C");
    EXPECT_EQ(c.DecimalSeparator, '.');
    EXPECT_EQ(c.ShortDateFormat, "mm/dd/yy");
    EXPECT_EQ(c.LongTimeFormat, "hh:nn:ss");
    // An unknown locale falls back to the C settings rather than failing.
    TFormatSettings unknown = TFormatSettings::FromLocale("xx_NOWHERE.UTF-8");
    EXPECT_EQ(unknown.ShortDateFormat, c.ShortDateFormat);
}

}  // namespace
}  // namespace lumivo
