// Corrections of a camera's wrong clock or zone: the calendar arithmetic in each text form dates
// are kept in, the options' texts, and the places of a container and its IPTC data they reach.
#include "exif/restore/time_correction.h"

#include <gtest/gtest.h>

#include <string>

#include "exif/iptc/iptc_data.h"
#include "exif/model/exif_data.h"
#include "exif/platform/exceptions.h"
#include "exif/platform/memory_stream.h"
#include "exif/restore/time_arithmetic.h"
#include "exif/tiff/tag_ids.h"
#include "support/exif_fixtures.h"
#include "support/test_support.h"

namespace lumivo {
namespace {

using test::Bytes;

// Both constants are in seconds, the unit every shift below takes; for example 3 * Day + 2 * Hour
// is 259200 + 7200 = 266400.
constexpr int64_t Hour = 3600, Day = 24 * Hour;

// What a shift made of a text: the new text, "unchanged" or "refused".
template <class TShift>
std::string Outcome(TShift shift) {
    // The shift runs inside the try, so an EConvertError becomes the text "refused" and does not
    // fail the test; any other exception still escapes and fails it.
    try {
        std::optional<std::string> shifted = shift();
        // An empty optional means the shift kept the text as it was, which is told apart from a
        // refusal.
        return shifted ? *shifted : "unchanged";
    } catch (const EConvertError&) {
        return "refused";
    }
}

// One shift case: seconds is negative for a move back, and expected is either the new text or one
// of Outcome's two markers.
struct TShiftCase {
    const char* name;
    const char* text;
    int64_t seconds;
    std::string expected;
};

class ExifDateTimeShift : public testing::TestWithParam<TShiftCase> {};

TEST_P(ExifDateTimeShift, MovesAcrossTheCalendar) {
    const TShiftCase& c = GetParam();
    // The lambda captures c by reference, which holds because Outcome calls it before the test
    // body returns.
    EXPECT_EQ(Outcome([&] { return ShiftExifDateTime(c.text, c.seconds); }), c.expected);
}

// Year1900HasNoLeapDay and Year2100HasNoLeapDay check the century rule (divisible by 100 but not
// by 400), and Year2000HasALeapDay checks that 400 makes it leap again. YearsOfDays: 9497 = 26 *
// 365 + 7 leap days (2000 through 2024). The 1899:12:30 cases move across that day like any other.
// NotADate (February 30), Blank and Zeros come back unchanged, not refused; only results outside
// years 1 to 9999 are refused.
INSTANTIATE_TEST_SUITE_P(
    Cases, ExifDateTimeShift,
    testing::Values(
        TShiftCase{"WithinTheDay", "2026:12:16 10:00:00", Hour + 61, "2026:12:16 11:01:01"},
        TShiftCase{"PastMidnight", "2026:12:16 23:30:00", Hour, "2026:12:17 00:30:00"},
        TShiftCase{"BackPastMidnight", "2026:12:17 00:30:00", -Hour, "2026:12:16 23:30:00"},
        TShiftCase{"PastAMonthEnd", "2026:04:30 23:00:00", Hour, "2026:05:01 00:00:00"},
        TShiftCase{"BackPastAMonthStart", "2026:03:01 00:15:00", -Hour, "2026:02:28 23:15:00"},
        TShiftCase{"PastAYearEnd", "2026:12:31 23:59:59", 1, "2027:01:01 00:00:00"},
        TShiftCase{"BackPastAYearStart", "2027:01:01 00:00:00", -1, "2026:12:31 23:59:59"},
        TShiftCase{"IntoALeapDay", "2024:02:28 23:30:00", Hour, "2024:02:29 00:30:00"},
        TShiftCase{"OutOfALeapDay", "2024:02:29 23:30:00", Hour, "2024:03:01 00:30:00"},
        TShiftCase{"BackIntoALeapDay", "2024:03:01 00:30:00", -Hour, "2024:02:29 23:30:00"},
        TShiftCase{"Year1900HasNoLeapDay", "1900:02:28 12:00:00", Day, "1900:03:01 12:00:00"},
        TShiftCase{"Year2000HasALeapDay", "2000:02:28 12:00:00", Day, "2000:02:29 12:00:00"},
        TShiftCase{"Year2100HasNoLeapDay", "2100:02:28 12:00:00", Day, "2100:03:01 12:00:00"},
        TShiftCase{"DaysAndHours", "2026:12:16 10:00:00", 3 * Day + 2 * Hour, "2026:12:19 12:00:00"},
        TShiftCase{"YearsOfDays", "2000:01:01 00:00:00", 9497 * Day, "2026:01:01 00:00:00"},
        TShiftCase{"NegativeDays", "2026:03:01 01:00:00", -(2 * Day + 2 * Hour), "2026:02:26 23:00:00"},
        TShiftCase{"BeforeTheDayCountBegins", "1899:12:30 00:30:00", -Hour, "1899:12:29 23:30:00"},
        TShiftCase{"ToTheFirstMomentOfTheDayCount", "1899:12:30 01:00:00", -Hour, "1899:12:30 00:00:00"},
        TShiftCase{"LastSecondOfYear9999", "9999:12:31 22:59:59", Hour, "9999:12:31 23:59:59"},
        TShiftCase{"PastYear9999", "9999:12:31 23:30:00", Hour, "refused"},
        TShiftCase{"BeforeYear1", "0001:01:01 00:30:00", -Hour, "refused"},
        TShiftCase{"Blank", "    :  :     :  :  ", Hour, "unchanged"},
        TShiftCase{"Zeros", "0000:00:00 00:00:00", Hour, "unchanged"},
        TShiftCase{"NotADate", "2026:02:30 10:00:00", Hour, "unchanged"},
        TShiftCase{"NoShift", "2026:12:16 10:00:00", 0, "unchanged"}),
    test::TNameOf());

class XMPDateShift : public testing::TestWithParam<TShiftCase> {};

// The XMP form keeps whatever precision and zone suffix the text came with and changes only the
// date and clock fields.
TEST_P(XMPDateShift, KeepsPrecisionAndZone) {
    const TShiftCase& c = GetParam();
    EXPECT_EQ(Outcome([&] { return ShiftXMPDate(c.text, c.seconds); }), c.expected);
}

// A date-only text moves only by whole days, toward zero: Day + 2 * Hour moves it one day forward,
// -(Day + 2 * Hour) one day back, and 23 * Hour not at all. Month-only and year-only texts never
// move. The colon-separated Exif form is not taken as XMP.
INSTANTIATE_TEST_SUITE_P(
    Cases, XMPDateShift,
    testing::Values(
        TShiftCase{"Seconds", "2026-12-16T23:30:00", Hour, "2026-12-17T00:30:00"},
        TShiftCase{"ZoneKept", "2026-12-16T23:30:00+01:00", Hour, "2026-12-17T00:30:00+01:00"},
        TShiftCase{"UTCDesignatorKept", "2026-12-16T23:30:00Z", -Hour, "2026-12-16T22:30:00Z"},
        TShiftCase{"FractionKept", "2024-02-28T23:30:00.123456-07:00", Hour, "2024-02-29T00:30:00.123456-07:00"},
        TShiftCase{"Minutes", "2026-12-31T23:30", Hour, "2027-01-01T00:30"},
        TShiftCase{"MinutesWithZone", "2026-12-31T23:30+02:00", Hour, "2027-01-01T00:30+02:00"},
        TShiftCase{"DayByWholeDays", "2026-12-16", Day + 2 * Hour, "2026-12-17"},
        TShiftCase{"DayBackByWholeDays", "2026-12-16", -(Day + 2 * Hour), "2026-12-15"},
        TShiftCase{"DayUnderADay", "2026-12-16", 23 * Hour, "unchanged"},
        TShiftCase{"MonthStays", "2026-12", 40 * Day, "unchanged"},
        TShiftCase{"YearStays", "2026", 400 * Day, "unchanged"},
        TShiftCase{"ExifForm", "2026:12:16 10:00:00", Hour, "unchanged"},
        TShiftCase{"NotADate", "yesterday", Hour, "unchanged"},
        TShiftCase{"PastYear9999", "9999-12-31T23:30:00", Hour, "refused"}),
    test::TNameOf());

// zone is in minutes, positive east of UTC: 120 is written "+02:00" and -330 is "-05:30".
struct TZoneCase {
    const char* name;
    const char* text;
    int zone;
    std::string expected;
};

class XMPDateZone : public testing::TestWithParam<TZoneCase> {};

TEST_P(XMPDateZone, SetsTheDesignatorWithoutMovingTheClock) {
    const TZoneCase& c = GetParam();
    // ZonedXMPDate returns an empty optional when it changes nothing, and value_or turns that into
    // "unchanged" for the comparison.
    EXPECT_EQ(ZonedXMPDate(c.text, c.zone).value_or("unchanged"), c.expected);
}

// A zone already present is replaced, not added to, and "Z" is replaced the same way. A text with
// the requested offset already gives no result, and a date alone takes no zone.
INSTANTIATE_TEST_SUITE_P(
    Cases, XMPDateZone,
    testing::Values(TZoneCase{"Added", "2026-12-16T10:00:00", 120, "2026-12-16T10:00:00+02:00"},
                    TZoneCase{"Replaced", "2026-12-16T10:00:00-07:00", 120, "2026-12-16T10:00:00+02:00"},
                    TZoneCase{"UTCDesignatorReplaced", "2026-12-16T10:00:00Z", -330, "2026-12-16T10:00:00-05:30"},
                    TZoneCase{"FractionKept", "2026-12-16T10:00:00.50", 0, "2026-12-16T10:00:00.50+00:00"},
                    TZoneCase{"Minutes", "2026-12-16T10:00", 840, "2026-12-16T10:00+14:00"},
                    TZoneCase{"AlreadyThere", "2026-12-16T10:00:00+02:00", 120, "unchanged"},
                    TZoneCase{"DayHasNoZone", "2026-12-16", 120, "unchanged"},
                    TZoneCase{"NotADate", "soon", 120, "unchanged"}),
    test::TNameOf());

struct TParseCase {
    const char* name;
    const char* text;
    // The value read, or nullopt for a refusal.
    std::optional<int64_t> expected;
};

// Parsed returns the parser's value, or an empty optional when it throws EConvertError. This lets
// one expected column hold both outcomes.
template <class TParse>
std::optional<int64_t> Parsed(TParse parse, const char* text) {
    try {
        return parse(text);
    } catch (const EConvertError& e) {
        // Only refusals reach this check. For the Empty case, find("") always matches at position
        // 0, so the check passes whatever the message says.
        EXPECT_NE(std::string(e.what()).find(text), std::string::npos) << "the message names the text";
        return std::nullopt;
    }
}

class TimeShiftText : public testing::TestWithParam<TParseCase> {};

TEST_P(TimeShiftText, ReadsOrRefuses) {
    EXPECT_EQ(Parsed(ParseTimeShift, GetParam().text), GetParam().expected);
}

// The accepted form is an optional sign, then optional days and a blank, then hh:mm with optional
// :ss. Hours take one or two digits; minutes and seconds take exactly two and must be below 60.
// With days, hours must stay below 24, and days go up to 36500. Blanks around the parts are
// skipped. For example, "-2 00:30:15" is -(2 * 86400 + 30 * 60 + 15) = -174615.
INSTANTIATE_TEST_SUITE_P(
    Cases, TimeShiftText,
    testing::Values(TParseCase{"HoursAndMinutes", "+02:30", 2 * Hour + 30 * 60},
                    TParseCase{"Seconds", "+00:00:15", 15},
                    TParseCase{"Negative", "-01:00", -Hour},
                    TParseCase{"NoSignIsForward", "01:00", Hour},
                    TParseCase{"OneDigitHour", "+1:00", Hour},
                    TParseCase{"ManyHours", "+36:00", 36 * Hour},
                    TParseCase{"Days", "+1 02:00", Day + 2 * Hour},
                    TParseCase{"NegativeDaysAndSeconds", "-2 00:30:15", -(2 * Day + 30 * 60 + 15)},
                    TParseCase{"BlanksAround", " +1  02:00 ", Day + 2 * Hour},
                    TParseCase{"CenturyOfDays", "+36500 00:00", 36500 * Day},
                    TParseCase{"Zero", "+00:00", 0},
                    TParseCase{"TooManyDays", "+36501 00:00", std::nullopt},
                    TParseCase{"Minutes60", "+01:60", std::nullopt},
                    TParseCase{"Seconds60", "+01:00:60", std::nullopt},
                    TParseCase{"HoursPastADayAfterDays", "+1 24:00", std::nullopt},
                    TParseCase{"ThreeDigitHours", "+100:00", std::nullopt},
                    TParseCase{"OneDigitMinutes", "+01:5", std::nullopt},
                    TParseCase{"HoursAlone", "+2", std::nullopt},
                    TParseCase{"DaysAlone", "+1 ", std::nullopt},
                    TParseCase{"TwoSigns", "+-01:00", std::nullopt},
                    TParseCase{"SignAfterDays", "1 -01:00", std::nullopt},
                    TParseCase{"Trailing", "+01:00:00:00", std::nullopt},
                    TParseCase{"Letters", "+1h", std::nullopt},
                    TParseCase{"HugeDays", "+99999999999999999999 00:00", std::nullopt},
                    TParseCase{"Empty", "", std::nullopt}),
    test::TNameOf());

class TimeZoneText : public testing::TestWithParam<TParseCase> {};

TEST_P(TimeZoneText, ReadsOrRefuses) {
    EXPECT_EQ(Parsed(ParseTimeZone, GetParam().text), GetParam().expected);
}

// A zone needs a sign and a colon, except "Z", which reads as 0. It must lie between -12:00 and
// +14:00, and the result is in minutes: "-05:30" gives -(5 * 60 + 30) = -330.
INSTANTIATE_TEST_SUITE_P(Cases, TimeZoneText,
                         testing::Values(TParseCase{"East", "+02:00", 120}, TParseCase{"West", "-05:30", -330},
                                         TParseCase{"UTC", "Z", 0}, TParseCase{"Zero", "+00:00", 0},
                                         TParseCase{"Easternmost", "+14:00", 840},
                                         TParseCase{"Westernmost", "-12:00", -720},
                                         TParseCase{"PastEasternmost", "+14:01", std::nullopt},
                                         TParseCase{"PastWesternmost", "-12:30", std::nullopt},
                                         TParseCase{"Minutes60", "+01:60", std::nullopt},
                                         TParseCase{"NoSign", "02:00", std::nullopt},
                                         TParseCase{"NoColon", "+0200", std::nullopt},
                                         TParseCase{"HoursAlone", "+2", std::nullopt},
                                         TParseCase{"Name", "CET", std::nullopt}),
                         test::TNameOf());

// A camera photo (with a GPS time stamp 14:27:07.24 on 2008:10:23) with the dates given.
struct TPhoto : TExifData {
    // The dates are placed so that a one-hour shift crosses a boundary in each. DateTime sits on
    // the leap day and crosses into March, the default original crosses into February 29, and
    // DateTimeDigitized crosses into the next year.
    explicit TPhoto(const std::string& original = "2024:02:28 23:30:00") {
        EXPECT_TRUE(LoadFromGraphic(test::Corpus("jpeg/DSCN0010.jpg").string()));
        GetSection(esGeneral).SetStringValue(ttDateTime, "2024:02:29 23:30:00");
        GetSection(esDetails).SetStringValue(ttDateTimeOriginal, original);
        GetSection(esDetails).SetStringValue(ttDateTimeDigitized, "2023:12:31 23:45:00");
        GetSection(esDetails).SetStringValue(ttSubsecTimeOriginal, "25");
    }
    // The "none" default makes a missing tag visible in the comparisons, apart from an empty
    // string.
    std::string Text(TExifSectionKind kind, TTiffTagID id) { return GetSection(kind).GetStringValue(id, "none"); }
    std::string XMP(TXMPKnownNamespace schema, const std::string& name) {
        TXMPSchema* found = XMPPacket().FindSchema(schema);
        // A missing schema or property yields "none" instead of dereferencing a null pointer.
        TXMPProperty* property = found != nullptr ? found->FindProperty(name) : nullptr;
        return property != nullptr ? property->ReadValue("") : "none";
    }
    void SetXMP(TXMPKnownNamespace schema, const std::string& name, const std::string& value) {
        // Schema and property are created when absent, so a test can set any XMP date on the
        // corpus photo.
        XMPPacket().FindOrAddSchema(schema)->FindOrAddProperty(name)->WriteValue(value);
    }
    std::string GPSTime() {
        std::string text;
        // The three fractions are hours, minutes and seconds, shown in stored form
        // (numerator/denominator), so a kept fraction such as 724/100 stays visible.
        for (int i = 0; i < 3; ++i) text += test::Show(GetSection(esGPS).GetFractionValue(ttGPSTimeStamp, i)) + " ";
        return text + Text(esGPS, ttGPSDateStamp);
    }
};

// ExifVersion as a number: 231 for "0231".
int Version(TExifData& data) {
    TCustomExifVersion& version = data.ExifVersion();
    // Each part becomes a decimal digit: "0231" gives 2 * 100 + 3 * 10 + 1 = 231.
    return version.Major() * 100 + version.Minor() * 10 + version.Release();
}

// Leaves ZoneMinutes unset, so only the clock moves; GPS times move only when gps is true.
TTimeCorrection Shift(int64_t seconds, bool gps = false) {
    TTimeCorrection correction;
    correction.ShiftSeconds = seconds;
    correction.ShiftGPS = gps;
    return correction;
}

// Built on Shift so that one correction can both move the clock and set a zone, as in Zone(-90,
// Day).
TTimeCorrection Zone(int minutes, int64_t seconds = 0) {
    TTimeCorrection correction = Shift(seconds);
    correction.ZoneMinutes = minutes;
    return correction;
}

TEST(CorrectTimes, MovesTheLocalDateTimesAndLeavesSubSecondsAndGPSTime) {
    TPhoto photo;
    photo.SetXMP(xsXMPBasic, "CreateDate", "2024-02-28T23:30:00.25");
    photo.SetXMP(xsExif, "DateTimeOriginal", "2024-02-28T23:30:00");
    photo.SetXMP(xsExif, "GPSTimeStamp", "2008-10-23T14:27:07Z");
    photo.SetXMP(xsPhotoshop, "DateCreated", "2024-02-28");
    photo.SetXMP(xsXMPBasic, "MetadataDate", "2024-03-02T10:00:00+01:00");
    const std::string gps = photo.GPSTime();
    std::optional<std::vector<uint8_t>> iptc;

    CorrectTimes(photo, iptc, Shift(Hour));

    // DateTime 2024:02:29 23:30 plus one hour crosses into March, and DateTimeDigitized 2023:12:31
    // 23:45 crosses into 2024.
    EXPECT_EQ(photo.Text(esGeneral, ttDateTime), "2024:03:01 00:30:00");
    EXPECT_EQ(photo.Text(esDetails, ttDateTimeOriginal), "2024:02:29 00:30:00");
    EXPECT_EQ(photo.Text(esDetails, ttDateTimeDigitized), "2024:01:01 00:45:00");
    EXPECT_EQ(photo.Text(esDetails, ttSubsecTimeOriginal), "25");
    EXPECT_EQ(photo.Text(esDetails, ttOffsetTimeOriginal), "none");
    EXPECT_EQ(Version(photo), 220) << "no offset tag, no newer version";
    EXPECT_EQ(photo.GPSTime(), gps);
    // The XMP dates in local time move and keep their fraction. GPSTimeStamp is UTC and stays
    // without ShiftGPS. The date-only DateCreated stays because one hour is less than a day, and
    // MetadataDate is not moved at all.
    EXPECT_EQ(photo.XMP(xsXMPBasic, "CreateDate"), "2024-02-29T00:30:00.25");
    EXPECT_EQ(photo.XMP(xsExif, "DateTimeOriginal"), "2024-02-29T00:30:00");
    EXPECT_EQ(photo.XMP(xsExif, "GPSTimeStamp"), "2008-10-23T14:27:07Z");
    EXPECT_EQ(photo.XMP(xsPhotoshop, "DateCreated"), "2024-02-28");
    EXPECT_EQ(photo.XMP(xsXMPBasic, "MetadataDate"), "2024-03-02T10:00:00+01:00");
    // No IPTC block was passed in, and none is created.
    EXPECT_FALSE(iptc);
}

TEST(CorrectTimes, MovesTheGPSDateAndTimeWhenAskedKeepingTheFraction) {
    TPhoto photo;
    photo.SetXMP(xsExif, "GPSTimeStamp", "2008-10-23T14:27:07.24Z");
    std::optional<std::vector<uint8_t>> iptc;
    CorrectTimes(photo, iptc, Shift(10 * Hour, true));
    // 14:27:07.24 plus ten hours reaches 24:27:07.24, which becomes 00:27:07 with its 724/100
    // fraction kept, and the date stamp rolls on to 2008:10:24.
    EXPECT_EQ(photo.GPSTime(), "0/1 27/1 724/100 2008:10:24");
    EXPECT_EQ(photo.XMP(xsExif, "GPSTimeStamp"), "2008-10-24T00:27:07.24Z");
    // The local date moves by the same ten hours: 2024:02:28 23:30 becomes 2024:02:29 09:30.
    EXPECT_EQ(photo.Text(esDetails, ttDateTimeOriginal), "2024:02:29 09:30:00");
}

TEST(CorrectTimes, MovesAGPSTimeWithoutDateAroundTheClock) {
    TPhoto photo;
    photo.GetSection(esGPS).Remove(ttGPSDateStamp);
    std::optional<std::vector<uint8_t>> iptc;
    // Without a date stamp the time wraps around the clock: 14:27:07 minus 15 hours is -00:32:53,
    // which becomes 23:27:07, and no date is invented.
    CorrectTimes(photo, iptc, Shift(-15 * Hour, true));
    EXPECT_EQ(photo.GPSTime(), "23/1 27/1 724/100 none");
}

TEST(CorrectTimes, ZoneSetsTheOffsetTagsAndTheXMPZonesWithoutMovingTheClock) {
    TPhoto photo;
    photo.SetXMP(xsXMPBasic, "CreateDate", "2024-02-28T23:30:00-07:00");
    photo.SetXMP(xsExif, "DateTimeOriginal", "2024-02-28T23:30:00");
    photo.SetXMP(xsExif, "GPSTimeStamp", "2008-10-23T14:27:07Z");
    TTimeCorrection correction;
    correction.ZoneMinutes = 120;
    std::optional<std::vector<uint8_t>> iptc;

    // ZoneMinutes alone: ShiftSeconds stays at its default, so only designators and offset tags
    // change.
    CorrectTimes(photo, iptc, correction);

    EXPECT_EQ(photo.Text(esDetails, ttDateTimeOriginal), "2024:02:28 23:30:00");
    for (TTiffTagID id : {ttOffsetTime, ttOffsetTimeOriginal, ttOffsetTimeDigitized}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(photo.Text(esDetails, id), "+02:00");
        TExifTag* tag = photo.GetSection(esDetails).Find(id);
        ASSERT_NE(tag, nullptr);
        EXPECT_EQ(tag->ElementCount(), 7) << "six characters and their NUL";
    }
    EXPECT_EQ(photo.XMP(xsXMPBasic, "CreateDate"), "2024-02-28T23:30:00+02:00");
    EXPECT_EQ(photo.XMP(xsExif, "DateTimeOriginal"), "2024-02-28T23:30:00+02:00");
    // The Exif version is raised because the offset tags were written.
    EXPECT_EQ(photo.XMP(xsExif, "GPSTimeStamp"), "2008-10-23T14:27:07Z") << "UTC stays UTC";
    EXPECT_EQ(Version(photo), 231) << "the version that has the offset tags";
}

TEST(CorrectTimes, ZoneKeepsANewerExifVersion) {
    TPhoto photo;
    photo.ExifVersion().SetAsString("2.32");
    std::optional<std::vector<uint8_t>> iptc;
    CorrectTimes(photo, iptc, Zone(60));
    // An existing version newer than 231 is left as it is rather than lowered.
    EXPECT_EQ(Version(photo), 232);
}

TEST(CorrectTimes, ShiftAndZoneTogether) {
    TPhoto photo;
    photo.SetXMP(xsXMPBasic, "CreateDate", "2024-02-28T23:30:00Z");
    TTimeCorrection correction = Shift(-Hour);
    correction.ZoneMinutes = -300;
    std::optional<std::vector<uint8_t>> iptc;
    CorrectTimes(photo, iptc, correction);
    // The clock moves back an hour to 22:30, and the "Z" on CreateDate is replaced by the new
    // zone, not converted from UTC.
    EXPECT_EQ(photo.Text(esDetails, ttDateTimeOriginal), "2024:02:28 22:30:00");
    EXPECT_EQ(photo.Text(esDetails, ttOffsetTimeOriginal), "-05:00");
    EXPECT_EQ(photo.XMP(xsXMPBasic, "CreateDate"), "2024-02-28T22:30:00-05:00");
}

TEST(CorrectTimes, ADateOutsideTheYearsFailsNamingIt) {
    // A DateTimeOriginal of 9999:12:31 23:30:00 that one hour pushes past the last year the
    // arithmetic accepts.
    TPhoto photo("9999:12:31 23:30:00");
    std::optional<std::vector<uint8_t>> iptc;
    try {
        CorrectTimes(photo, iptc, Shift(Hour));
        FAIL() << "moved past the year 9999";
    } catch (const EConvertError& e) {
        const std::string message = e.what();
        EXPECT_NE(message.find("DateTimeOriginal"), std::string::npos) << message;
        EXPECT_NE(message.find("9999:12:31 23:30:00"), std::string::npos) << message;
        EXPECT_NE(message.find("years 1 to 9999"), std::string::npos) << message;
    }
}

TEST(CorrectTimes, AnUnreadablePacketFailsRatherThanKeepItsOldDates) {
    TExifData data;
    auto stream = test::StreamOf(
        test::Jpeg({test::Segment(0xE1, test::ExifPayload()), test::Segment(0xE1, test::XMPPayload("<x:xmpmeta"))}));
    // The packet is a bare "<x:xmpmeta" fragment, yet the file still loads and keeps a non-empty
    // packet, so the correction has a packet to read.
    ASSERT_TRUE(data.LoadFromGraphic(*stream));
    ASSERT_FALSE(data.XMPPacket().Empty());
    std::optional<std::vector<uint8_t>> iptc;
    // The whole correction throws, instead of moving the Exif dates and leaving the packet's dates
    // as they were.
    EXPECT_THROW(CorrectTimes(data, iptc, Shift(Hour)), EConvertError);
}

// The IPTC datasets as "record:dataset=value" in stored order.
std::string Datasets(const std::vector<uint8_t>& iim) {
    TIPTCData data;
    auto stream = test::StreamOf(Bytes(iim.begin(), iim.end()));
    // The bytes are read back through TIPTCData, so the comparisons check datasets and their
    // order, not raw encoding.
    data.LoadFromStream(*stream);
    std::string text;
    for (TIPTCSection* section : data.GetEnumerator()) {
        for (TIPTCTag* tag : section->Tags())
            text += std::to_string(section->ID()) + ":" + std::to_string(tag->ID()) + "=" + tag->AsString() + " ";
    }
    return text;
}

struct TIPTCCase {
    const char* name;
    Bytes iim;
    TTimeCorrection correction;
    std::string expected;
};

class IPTCTimes : public testing::TestWithParam<TIPTCCase> {};

TEST_P(IPTCTimes, DateAndTimeMoveTogether) {
    TExifData data;
    // The IPTC bytes start out set, and the assertion below checks the correction kept the block
    // instead of dropping it.
    std::optional<std::vector<uint8_t>> iptc(std::vector<uint8_t>(GetParam().iim.begin(), GetParam().iim.end()));
    CorrectTimes(data, iptc, GetParam().correction);
    ASSERT_TRUE(iptc);
    EXPECT_EQ(Datasets(*iptc), GetParam().expected);
}

Bytes Created(const char* date, const char* time) {
    // The leading title dataset is not a date; its unchanged value and place in the expected text
    // show that other datasets survive the rewrite.
    return test::Concat({test::IIMDataset(2, 5, "Titel"), test::IIMDataset(2, itDateCreated, date),
                         test::IIMDataset(2, itTimeCreated, time)});
}

// Times are hhmmss with a ±hhmm offset, and the date and time move as a pair across day, year and
// leap-day edges. A zone replaces the offset without moving the clock. In ShiftAndZone, Day moves
// 20240301 to 20240302 and -90 minutes becomes -0130. A date alone moves only by whole days (Day +
// 23 * Hour moves it one day), a time alone wraps around the clock, and an unreadable time is kept
// while its date still moves.
INSTANTIATE_TEST_SUITE_P(
    Cases, IPTCTimes,
    testing::Values(
        TIPTCCase{"PastAYearEnd", Created("20261231", "233000+0100"), Shift(Hour),
                  "2:5=Titel 2:55=20270101 2:60=003000+0100 "},
        TIPTCCase{"BackIntoALeapDay", Created("20240301", "003000-0500"), Shift(-Hour),
                  "2:5=Titel 2:55=20240229 2:60=233000-0500 "},
        TIPTCCase{"ZoneReplacesTheOffset", Created("20240301", "003000-0500"), Zone(120),
                  "2:5=Titel 2:55=20240301 2:60=003000+0200 "},
        TIPTCCase{"ShiftAndZone", Created("20240301", "003000-0500"), Zone(-90, Day),
                  "2:5=Titel 2:55=20240302 2:60=003000-0130 "},
        TIPTCCase{"DigitalCreation",
                  test::Concat({test::IIMDataset(2, itDigitalCreationDate, "20241231"),
                                test::IIMDataset(2, itDigitalCreationTime, "235959+0000")}),
                  Shift(1), "2:62=20250101 2:63=000000+0000 "},
        TIPTCCase{"DateAloneByWholeDays", test::IIMDataset(2, itDateCreated, "20241231"), Shift(Day + 23 * Hour),
                  "2:55=20250101 "},
        TIPTCCase{"DateAloneUnderADay", test::IIMDataset(2, itDateCreated, "20241231"), Shift(23 * Hour),
                  "2:55=20241231 "},
        TIPTCCase{"TimeAloneAroundTheClock", test::IIMDataset(2, itTimeCreated, "233000+0100"),
                  Shift(Day + Hour), "2:60=003000+0100 "},
        TIPTCCase{"UnreadableTimeLeftWithItsDate", Created("20241231", "late"), Shift(Day),
                  "2:5=Titel 2:55=20250101 2:60=late "}),
    test::TNameOf());

TEST(CorrectTimes, TheIPTCDataOfTheExifBlockMovesToo) {
    TExifData data;
    auto stream = test::StreamOf(Created("20261231", "233000+0100"));
    // The IPTC data here sits inside the Exif data, and the separate iptc optional stays empty.
    // The block inside must be corrected all the same.
    data.EmbeddedIPTC().LoadFromStream(*stream);
    std::optional<std::vector<uint8_t>> iptc;
    CorrectTimes(data, iptc, Shift(Hour));
    TMemoryStream saved;
    data.EmbeddedIPTC().SaveToStream(saved);
    EXPECT_EQ(Datasets(std::vector<uint8_t>(saved.Memory(), saved.Memory() + saved.Size())),
              "2:5=Titel 2:55=20270101 2:60=003000+0100 ");
}

TEST(CorrectTimes, IPTCWithoutDatesKeepsItsBytes) {
    const Bytes iim = test::Concat({test::IIMDataset(2, 25, "Wort"), test::IIMDataset(2, 5, "Titel")});
    TExifData data;
    std::optional<std::vector<uint8_t>> iptc(std::vector<uint8_t>(iim.begin(), iim.end()));
    // With no date datasets the block should come back byte for byte, not re-encoded.
    CorrectTimes(data, iptc, Shift(Hour));
    ASSERT_TRUE(iptc);
    EXPECT_EQ(Bytes(iptc->begin(), iptc->end()), iim);
}

}  // namespace
}  // namespace lumivo
