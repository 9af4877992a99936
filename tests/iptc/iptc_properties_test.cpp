// The typed view of IPTC datasets: what each accessor and named property makes of the stored
// bytes, and what its setter stores in their place.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "exif/base/metadata_block.h"
#include "exif/iptc/iptc_data.h"
#include "exif/platform/date_time.h"
#include "exif/platform/exceptions.h"
#include "support/exif_fixtures.h"

namespace lumivo {

// Defined in namespace lumivo so gtest finds it by argument-dependent lookup when printing
// mismatching pairs.
void PrintTo(const TIPTCRepeatablePair& pair, std::ostream* os) {
    *os << "(" << pair.Key << ", " << pair.Value << ")";
}

namespace {

using namespace std::string_literals;
using test::At;
using test::Show;
using test::TNameOf;

// A record's datasets as (number, bytes), in stored order.
using TDatasets = std::vector<std::pair<int, std::string>>;

// Stores the bytes as they are, in the given order, without going through the accessors.
void Put(TIPTCData& data, TIPTCSectionID record, const TDatasets& datasets) {
    // Append keeps duplicates and the given order, so the tests can set up unsorted or repeated
    // datasets that the setters would never produce.
    TIPTCSection& section = data.Section(record);
    for (const auto& [id, bytes] : datasets) section.Append(static_cast<TIPTCTagID>(id))->WriteBytes(bytes);
}

// The result is compared against bytes given to Put, so the tests expect ReadUTF8String to return
// the stored bytes unchanged, including non-UTF-8 ones such as "\xE4".
TDatasets Stored(TIPTCData& data, TIPTCSectionID record) {
    TDatasets datasets;
    for (const auto& tag : data.Section(record).Tags())
        datasets.emplace_back(tag->ID(), tag->ReadUTF8String());
    return datasets;
}

// Passed to the date setters to ask that their datasets be removed.
const TDateTimeTagValue Missing = TDateTimeTagValue::CreateMissingOrInvalid();

// ---------------------------------------------------------------------------------------------
// Text.

struct TTextProperty {
    const char* name;
    // The getter and setter are captureless lambdas made by TEXT_PROPERTY, which convert to these
    // plain function pointers.
    std::string (*get)(TIPTCData&);
    void (*set)(TIPTCData&, const std::string&);
    // Record and dataset number where the property's text is stored; Stored reads this place
    // directly to check the setter.
    TIPTCSectionID record;
    int id;
};

// Expands to three initializers: the stringized property name, a getter calling P() and a setter
// calling SetP(v).
#define TEXT_PROPERTY(P) \
#P, [](TIPTCData & d) { return d.P(); }, [](TIPTCData & d, const std::string& v) { d.Set##P(v); }

const TTextProperty TextProperties[] = {
    {TEXT_PROPERTY(Destination), 1, 5},
    {TEXT_PROPERTY(ServiceIdentifier), 1, 30},
    {TEXT_PROPERTY(EnvelopeNumberString), 1, 40},
    {TEXT_PROPERTY(ProductID), 1, 50},
    {TEXT_PROPERTY(TimeSent), 1, 80},
    {TEXT_PROPERTY(UNOCode), 1, 100},
    {TEXT_PROPERTY(ObjectTypeRef), 2, 3},
    {TEXT_PROPERTY(ObjectAttributeRef), 2, 4},
    {TEXT_PROPERTY(ObjectName), 2, 5},
    {TEXT_PROPERTY(EditStatus), 2, 7},
    {TEXT_PROPERTY(CategoryCode), 2, 15},
    {TEXT_PROPERTY(FixtureIdentifier), 2, 22},
    {TEXT_PROPERTY(SpecialInstructions), 2, 40},
    {TEXT_PROPERTY(OriginatingProgram), 2, 65},
    {TEXT_PROPERTY(ProgramVersion), 2, 70},
    {TEXT_PROPERTY(ObjectCycleCode), 2, 75},
    {TEXT_PROPERTY(City), 2, 90},
    {TEXT_PROPERTY(SubLocation), 2, 92},
    {TEXT_PROPERTY(ProvinceOrState), 2, 95},
    {TEXT_PROPERTY(CountryCode), 2, 100},
    {TEXT_PROPERTY(CountryName), 2, 101},
    {TEXT_PROPERTY(OriginalTransmissionRef), 2, 103},
    {TEXT_PROPERTY(Headline), 2, 105},
    {TEXT_PROPERTY(Credit), 2, 110},
    {TEXT_PROPERTY(Source), 2, 115},
    {TEXT_PROPERTY(CopyrightNotice), 2, 116},
    {TEXT_PROPERTY(CaptionOrAbstract), 2, 120},
    {TEXT_PROPERTY(ImageTypeCode), 2, 130},
    {TEXT_PROPERTY(LanguageIdentifier), 2, 135},
    {TEXT_PROPERTY(AudioTypeCode), 2, 150},
    {TEXT_PROPERTY(PSDocumentTitle), 2, 5},
    {TEXT_PROPERTY(PSCreator), 2, 80},
    {TEXT_PROPERTY(PSCreatorJobTitle), 2, 85},
    {TEXT_PROPERTY(PSCopyrightNotice), 2, 116},
    {TEXT_PROPERTY(PSDescription), 2, 120},
};

class TextProperty : public testing::TestWithParam<TTextProperty> {};

// Repeated datasets: only the first is seen and rewritten, all go when emptied.
TEST_P(TextProperty, ReadsAndRewritesTheFirstDataset) {
    const TTextProperty& p = GetParam();
    TIPTCData data;
    EXPECT_EQ(p.get(data), "");
    Put(data, p.record, {{p.id, "first"}, {p.id, "second"}});
    EXPECT_EQ(p.get(data), "first");
    // Only the first dataset changes value; the second "second" stays where it was.
    p.set(data, "new");
    EXPECT_EQ(Stored(data, p.record), (TDatasets{{p.id, "new"}, {p.id, "second"}}));
    // An empty string removes every dataset of that number, not just the first.
    p.set(data, "");
    EXPECT_EQ(Stored(data, p.record), TDatasets{});
}

INSTANTIATE_TEST_SUITE_P(Cases, TextProperty, testing::ValuesIn(TextProperties), TNameOf());

struct TTextCase {
    const char* name;
    // Whether the container is UTF-8 encoded; this decides how text is converted to the stored
    // bytes and back.
    bool utf8;
    TDatasets before;
    std::string read;  // of dataset 25
    std::string write;
    TDatasets after;
};

// A new dataset goes after the last one with a smaller number, or first if there is none. Writing
// empty text removes every dataset 25 wherever it sits. The code-page case stores "ä" as the
// single byte 0xE4, as in Latin-1, while UTF-8 stores the two bytes C3 A4.
const TTextCase TextCases[] = {
    {"AddsInNumberOrder", true, {{5, "a"}, {90, "b"}}, "", "x", {{5, "a"}, {25, "x"}, {90, "b"}}},
    {"AddsFirstWithoutSmallerNumber", true, {{90, "b"}}, "", "x", {{25, "x"}, {90, "b"}}},
    {"EmptyRemovesEveryOne", true, {{25, "a"}, {5, "b"}, {25, "c"}}, "a", "", {{5, "b"}}},
    {"EmptyOnNothingChangesNothing", true, {{5, "b"}}, "", "", {{5, "b"}}},
    {"UTF8Container", true, {{25, "\xC3\xA4"}}, "ä", "ö", {{25, "\xC3\xB6"}}},
    {"CodePageContainer", false, {{25, "\xE4"}}, "ä", "ö", {{25, "\xF6"}}},
};

class TextAccess : public testing::TestWithParam<TTextCase> {};

TEST_P(TextAccess, ReadsAndWrites) {
    const TTextCase& c = GetParam();
    TIPTCData data;
    // Set before Put and the read, because the flag decides how the stored bytes of dataset 25 are
    // decoded.
    data.SetUTF8Encoded(c.utf8);
    Put(data, 2, c.before);
    EXPECT_EQ(data.Section(2).GetStringValue(25), c.read);
    data.Section(2).SetStringValue(25, c.write);
    EXPECT_EQ(Stored(data, 2), c.after);
}

INSTANTIATE_TEST_SUITE_P(Cases, TextAccess, testing::ValuesIn(TextCases), TNameOf());

// ---------------------------------------------------------------------------------------------
// 16-bit numbers.

struct TWordProperty {
    const char* name;
    TWordTagValue (*get)(TIPTCData&);
    void (*set)(TIPTCData&, TWordTagValue);
    TIPTCSectionID record;
    int id;
};

#define WORD_PROPERTY(P) \
#P, [](TIPTCData & d) { return d.P(); }, [](TIPTCData & d, TWordTagValue v) { d.Set##P(v); }

const TWordProperty WordProperties[] = {
    {WORD_PROPERTY(ModelVersion), 1, 0},       {WORD_PROPERTY(FileFormat), 1, 20},
    {WORD_PROPERTY(FileFormatVersion), 1, 22}, {WORD_PROPERTY(ARMIdentifier), 1, 120},
    {WORD_PROPERTY(ARMVersion), 1, 122},       {WORD_PROPERTY(RecordVersion), 2, 0},
};

class WordProperty : public testing::TestWithParam<TWordProperty> {};

// Two stored bytes 0x12 0x34 read big-endian as 0x1234, that is 4660.
TEST_P(WordProperty, ReadsAndStoresTwoBigEndianBytes) {
    const TWordProperty& p = GetParam();
    TIPTCData data;
    EXPECT_TRUE(p.get(data).MissingOrInvalid());
    Put(data, p.record, {{p.id, "\x12\x34"}});
    EXPECT_EQ(p.get(data), TWordTagValue(0x1234));

    // Written in number order, before the datasets with larger numbers.
    data.Section(p.record).Clear();
    Put(data, p.record, {{200, "z"}});
    p.set(data, TWordTagValue(4));
    // The value 4 is stored as bytes 00 04; the s suffix keeps the leading NUL inside the string.
    EXPECT_EQ(Stored(data, p.record), (TDatasets{{p.id, "\0\x04"s}, {200, "z"}}));
    p.set(data, TWordTagValue(0xFFFF));
    EXPECT_EQ(Stored(data, p.record), (TDatasets{{p.id, "\xFF\xFF"}, {200, "z"}}));
    p.set(data, TWordTagValue::CreateMissingOrInvalid());
    EXPECT_EQ(Stored(data, p.record), (TDatasets{{200, "z"}}));
}

INSTANTIATE_TEST_SUITE_P(Cases, WordProperty, testing::ValuesIn(WordProperties), TNameOf());

struct TWordCase {
    const char* name;
    std::optional<std::string> stored;
    TWordTagValue read;
};

// Only exactly two bytes make a number: none, one or three bytes read as the default value, the
// same as an absent dataset. "\0\0" reads as 0 and FF FF as 65535.
const TWordCase WordCases[] = {
    {"Absent", std::nullopt, {}},
    {"NoBytes", "", {}},
    {"OneByte", "\x04", {}},
    {"ThreeBytes", "\0\0\x04"s, {}},
    {"Zero", "\0\0"s, TWordTagValue(0)},
    {"Largest", "\xFF\xFF", TWordTagValue(65535)},
};

class WordAccess : public testing::TestWithParam<TWordCase> {};

TEST_P(WordAccess, OnlyTwoBytesMakeANumber) {
    const TWordCase& c = GetParam();
    TIPTCData data;
    if (c.stored) Put(data, 2, {{0, *c.stored}});
    EXPECT_EQ(data.Section(2).GetWordValue(0), c.read);
}

INSTANTIATE_TEST_SUITE_P(Cases, WordAccess, testing::ValuesIn(WordCases), TNameOf());

// ---------------------------------------------------------------------------------------------
// Dates.

struct TDateProperty {
    const char* name;
    TDateTimeTagValue (*get)(TIPTCData&);
    void (*set)(TIPTCData&, TDateTimeTagValue);
    TIPTCSectionID record;
    int id;
};

#define DATE_PROPERTY(P) \
#P, [](TIPTCData & d) { return d.P(); }, [](TIPTCData & d, TDateTimeTagValue v) { d.Set##P(v); }

const TDateProperty DateProperties[] = {
    {DATE_PROPERTY(DateSent), 1, 70},
    {DATE_PROPERTY(ReleaseDate), 2, 30},
    {DATE_PROPERTY(ExpirationDate), 2, 37},
    {DATE_PROPERTY(DateCreated), 2, 55},
    {DATE_PROPERTY(DigitalCreationDate), 2, 62},
};

class DateProperty : public testing::TestWithParam<TDateProperty> {};

TEST_P(DateProperty, ReadsAndStoresTheDay) {
    const TDateProperty& p = GetParam();
    TIPTCData data;
    EXPECT_EQ(Show(p.get(data)), "missing");
    Put(data, p.record, {{p.id, "20130501"}});
    // A date alone reads as midnight of that day.
    EXPECT_EQ(Show(p.get(data)), "2013-05-01 00:00:00.000");
    p.set(data, At(1999, 12, 31, 23, 59, 59));
    // The time of day 23:59:59 is dropped, and only the day is stored as eight digits YYYYMMDD.
    EXPECT_EQ(Stored(data, p.record), (TDatasets{{p.id, "19991231"}}));
    p.set(data, Missing);
    EXPECT_EQ(Stored(data, p.record), TDatasets{});
}

INSTANTIATE_TEST_SUITE_P(Cases, DateProperty, testing::ValuesIn(DateProperties), TNameOf());

struct TDateReadCase {
    const char* name;
    std::optional<std::string> stored;
    const char* read;
};

// The first eight characters must be digits forming a real day from year 1 onwards; anything after
// them is ignored. "20130231" fails because February has no 31st. "99999999999" fails because its
// first eight digits give month 99. "00000101" fails because year 0 is refused.
const TDateReadCase DateReadCases[] = {
    {"Absent", std::nullopt, "missing"},
    {"Empty", "", "missing"},
    {"Plain", "20130501", "2013-05-01 00:00:00.000"},
    {"NoSuchDay", "20130231", "missing"},
    {"Separators", "2013-05-", "missing"},
    {"TooShort", "201305", "missing"},
    {"TextAfterTheDayIgnored", "20130501T1200", "2013-05-01 00:00:00.000"},
    {"FirstDay", "00010101", "0001-01-01 00:00:00.000"},
    {"LastDay", "99991231", "9999-12-31 00:00:00.000"},
    {"YearZero", "00000101", "missing"},
    {"LongRunOfDigits", "99999999999", "missing"},
};

class DateRead : public testing::TestWithParam<TDateReadCase> {};

TEST_P(DateRead, NeedsACalendarDate) {
    const TDateReadCase& c = GetParam();
    TIPTCData data;
    if (c.stored) Put(data, 2, {{55, *c.stored}});
    EXPECT_EQ(Show(data.Section(2).GetDateValue(55)), c.read);
}

INSTANTIATE_TEST_SUITE_P(Cases, DateRead, testing::ValuesIn(DateReadCases), TNameOf());

struct TDateWriteCase {
    const char* name;
    TDateTimeTagValue value;
    TDatasets after;
};

// The old value "20000101" is replaced in place between datasets 5 and 90. A date before
// 1899-12-30, such as 1800-01-01, is still written as plain digits.
const TDateWriteCase DateWriteCases[] = {
    {"DropsTheTimeOfDay", At(2013, 5, 1, 14, 3, 27), {{5, "a"}, {55, "20130501"}, {90, "b"}}},
    {"FirstDay", At(1, 1, 1), {{5, "a"}, {55, "00010101"}, {90, "b"}}},
    {"BeforeDayZero", At(1800, 1, 1, 6), {{5, "a"}, {55, "18000101"}, {90, "b"}}},
    {"MissingRemoves", Missing, {{5, "a"}, {90, "b"}}},
};

class DateWrite : public testing::TestWithParam<TDateWriteCase> {};

TEST_P(DateWrite, StoresEightDigits) {
    const TDateWriteCase& c = GetParam();
    TIPTCData data;
    Put(data, 2, {{5, "a"}, {55, "20000101"}, {90, "b"}});
    data.Section(2).SetDateValue(55, c.value);
    EXPECT_EQ(Stored(data, 2), c.after);
}

INSTANTIATE_TEST_SUITE_P(Cases, DateWrite, testing::ValuesIn(DateWriteCases), TNameOf());

// ---------------------------------------------------------------------------------------------
// Dates with times.

struct TDateTimeReadCase {
    const char* name;
    // Values for dataset 55 (date) and dataset 60 (time, HHMMSS followed by a sign and HHMM);
    // nullopt leaves that dataset out.
    std::optional<std::string> date, time;
    // When true, the stored offset is subtracted to give UTC; when false, the offset is ignored
    // and the stored clock time is returned.
    bool asUtc;
    const char* read;
};

// Any fault in the time, such as a wrong length, a non-digit, no sign, a minute of 60 or a second
// of 60, leaves the date alone at midnight. A missing or impossible date makes the time fall on
// 1899-12-30. As UTC, 14:03:27 at +0200 gives 12:03:27, and at -0530 it gives 19:33:27. Carries
// cross days, years and 2016-02-29. Going below 0001-01-01 gives missing.
const TDateTimeReadCase DateTimeReadCases[] = {
    {"OffsetIgnored", "20130501", "140327+0200", false, "2013-05-01 14:03:27.000"},
    {"TimeOfWrongLength", "20130501", "1403+0200", false, "2013-05-01 00:00:00.000"},
    {"TimeAlone", std::nullopt, "140327+0200", false, "1899-12-30 14:03:27.000"},
    {"TimeWithInvalidDate", "20130231", "140327-0000", false, "1899-12-30 14:03:27.000"},
    {"DateAlone", "20130501", std::nullopt, false, "2013-05-01 00:00:00.000"},
    {"Neither", std::nullopt, std::nullopt, false, "missing"},
    {"BeforeDayZero", "18000101", "060000+0000", false, "1800-01-01 06:00:00.000"},
    {"UtcAheadGoesBack", "20130501", "140327+0200", true, "2013-05-01 12:03:27.000"},
    {"UtcMinutesBorrowAnHour", "20130501", "140327+0230", true, "2013-05-01 11:33:27.000"},
    {"UtcBehindGoesForward", "20130501", "140327-0530", true, "2013-05-01 19:33:27.000"},
    {"UtcPastMidnightIsTheNextDay", "20130501", "233000-0500", true, "2013-05-02 04:30:00.000"},
    {"UtcBeforeMidnightIsThePreviousDay", "20130501", "003000+0200", true, "2013-04-30 22:30:00.000"},
    {"UtcCarriesIntoTheNextYear", "20131231", "233000-0100", true, "2014-01-01 00:30:00.000"},
    {"UtcBorrowsFromLeapDay", "20160301", "000000+0001", true, "2016-02-29 23:59:00.000"},
    {"UtcOfTimeAloneLeavesDayZero", std::nullopt, "003000+0200", true, "1899-12-29 22:30:00.000"},
    {"UtcBeforeTheFirstDayIsMissing", "00010101", "003000+0200", true, "missing"},
    {"UtcOffsetMinutesBeyondAnHour", "20130501", "140327+0260", true, "2013-05-01 00:00:00.000"},
    {"NoSuchTimeEvenAsUtc", "20130501", "250000+0200", true, "2013-05-01 00:00:00.000"},
    {"NonDigit", "20130501", "14a327+0200", false, "2013-05-01 00:00:00.000"},
    {"NoSign", "20130501", "14032700200", false, "2013-05-01 00:00:00.000"},
    {"SignedOffsetDigits", "20130501", "140327+-200", false, "2013-05-01 00:00:00.000"},
    {"NoSuchTime", "20130501", "235960+0000", false, "2013-05-01 00:00:00.000"},
};

class DateTimeRead : public testing::TestWithParam<TDateTimeReadCase> {};

TEST_P(DateTimeRead, JoinsWhatIsReadable) {
    const TDateTimeReadCase& c = GetParam();
    TIPTCData data;
    if (c.date) Put(data, 2, {{55, *c.date}});
    if (c.time) Put(data, 2, {{60, *c.time}});
    // Datasets 55 and 60 are read together, so either one can supply part of the value.
    EXPECT_EQ(Show(data.Section(2).GetDateTimeValue(55, 60, c.asUtc)), c.read);
}

INSTANTIATE_TEST_SUITE_P(Cases, DateTimeRead, testing::ValuesIn(DateTimeReadCases), TNameOf());

struct TDateTimeWriteCase {
    const char* name;
    TDateTimeTagValue value;
    // Sign, hours and minutes of the offset written after the time: false with 5 and 30 gives
    // -0530.
    bool aheadOfUtc;
    uint8_t hours, minutes;
    TDatasets after;
};

// The date and time datasets are written from the value with the given offset. Milliseconds are
// dropped: 400 ms still stores "000000". Missing removes both datasets but keeps 90.
const TDateTimeWriteCase DateTimeWriteCases[] = {
    {"BehindUtc",
     At(2013, 5, 1, 14, 3, 27),
     false,
     5,
     30,
     {{55, "20130501"}, {60, "140327-0530"}, {90, "c"}}},
    {"AheadOfUtc", At(2013, 5, 1, 14, 3, 27), true, 2, 0, {{55, "20130501"}, {60, "140327+0200"}, {90, "c"}}},
    {"MillisecondsDropped",
     At(2013, 5, 1, 0, 0, 0, 400),
     true,
     0,
     0,
     {{55, "20130501"}, {60, "000000+0000"}, {90, "c"}}},
    {"MissingRemovesBoth", Missing, true, 0, 0, {{90, "c"}}},
};

class DateTimeWrite : public testing::TestWithParam<TDateTimeWriteCase> {};

TEST_P(DateTimeWrite, StoresDateAndTimeWithOffset) {
    const TDateTimeWriteCase& c = GetParam();
    TIPTCData data;
    // The placeholder bytes "a" and "b" are not a valid date or time; each case shows they are
    // overwritten in place ahead of 90.
    Put(data, 2, {{55, "a"}, {60, "b"}, {90, "c"}});
    data.Section(2).SetDateTimeValue(55, 60, c.value, c.aheadOfUtc, c.hours, c.minutes);
    EXPECT_EQ(Stored(data, 2), c.after);
}

INSTANTIATE_TEST_SUITE_P(Cases, DateTimeWrite, testing::ValuesIn(DateTimeWriteCases), TNameOf());

struct TDateTimeProperty {
    const char* name;
    TDateTimeTagValue (*get)(TIPTCData&);
    void (*set)(TIPTCData&, TDateTimeTagValue);
    // Setter taking an explicit offset; set without it uses the local zone's offset, which
    // WritesTheLocalZonesOffset checks.
    void (*setWithOffset)(TIPTCData&, TDateTimeTagValue, bool, uint8_t, uint8_t);
    TIPTCSectionID record;
    int dateID, timeID;
};

// DateTimeSent uses record 1, datasets 70 and 80; DateTimeCreated uses record 2, datasets 55 and
// 60.
const TDateTimeProperty DateTimeProperties[] = {
    {"DateTimeSent", [](TIPTCData& d) { return d.DateTimeSent(); },
     [](TIPTCData& d, TDateTimeTagValue v) { d.SetDateTimeSent(v); },
     [](TIPTCData& d, TDateTimeTagValue v, bool ahead, uint8_t h, uint8_t m) {
         d.SetDateTimeSent(v, ahead, h, m);
     },
     1, 70, 80},
    {"DateTimeCreated", [](TIPTCData& d) { return d.DateTimeCreated(); },
     [](TIPTCData& d, TDateTimeTagValue v) { d.SetDateTimeCreated(v); },
     [](TIPTCData& d, TDateTimeTagValue v, bool ahead, uint8_t h, uint8_t m) {
         d.SetDateTimeCreated(v, ahead, h, m);
     },
     2, 55, 60},
};

// Runs with a fixed local zone, restoring the one before.
class DateTimeProperty : public testing::TestWithParam<TDateTimeProperty> {
protected:
    // Acts only if UseZone ran. TZ is unset again when it was absent before, and tzset makes the C
    // library reread it.
    void TearDown() override {
        if (!FSaved) return;
        if (FOldZone) {
            setenv("TZ", FOldZone->c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
    }
    void UseZone(const char* zone) {
        // The original zone is captured only on the first call, so switching zones several times
        // in one test still restores the value from before the test.
        if (!FSaved) {
            const char* old = std::getenv("TZ");
            if (old != nullptr) FOldZone = old;
            FSaved = true;
        }
        setenv("TZ", zone, 1);
        tzset();
    }

private:
    // Kept apart from FOldZone because an empty FOldZone means TZ was unset, which must be told
    // apart from never having saved it.
    bool FSaved = false;
    std::optional<std::string> FOldZone;
};

TEST_P(DateTimeProperty, ReadsLocalTimeAndWritesTheOffset) {
    const TDateTimeProperty& p = GetParam();
    TIPTCData data;
    EXPECT_EQ(Show(p.get(data)), "missing");
    Put(data, p.record, {{p.dateID, "20130501"}, {p.timeID, "140327+0200"}});
    // The stored +0200 offset is ignored on reading; the local clock time is returned as stored.
    EXPECT_EQ(Show(p.get(data)), "2013-05-01 14:03:27.000");

    p.setWithOffset(data, At(2014, 6, 2, 9, 8, 7), false, 5, 30);
    EXPECT_EQ(Stored(data, p.record), (TDatasets{{p.dateID, "20140602"}, {p.timeID, "090807-0530"}}));
    p.set(data, Missing);
    EXPECT_EQ(Stored(data, p.record), TDatasets{});
}

// POSIX TZ strings without daylight rules fix the offset. "EST5" lies five hours behind UTC and so
// writes -0500, while "IST-5:30" lies ahead and writes +0530, the sign inverted.
TEST_P(DateTimeProperty, WritesTheLocalZonesOffset) {
    const TDateTimeProperty& p = GetParam();
    const std::pair<const char*, const char*> zones[] = {
        {"EST5", "090807-0500"}, {"IST-5:30", "090807+0530"}, {"UTC0", "090807+0000"}};
    for (const auto& [zone, time] : zones) {
        UseZone(zone);
        TIPTCData data;
        p.set(data, At(2014, 6, 2, 9, 8, 7));
        EXPECT_EQ(Stored(data, p.record), (TDatasets{{p.dateID, "20140602"}, {p.timeID, time}})) << zone;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, DateTimeProperty, testing::ValuesIn(DateTimeProperties), TNameOf());

// ---------------------------------------------------------------------------------------------
// Priorities.

struct TPriorityCase {
    const char* name;
    TIPTCPriority value;
    std::optional<std::string> stored;
};

// Each priority maps to one digit: highest 1 through lowest 8, user-defined 9, reserved 0; a
// missing tag means no dataset.
const TPriorityCase PriorityCases[] = {
    {"TagMissing", ipTagMissing, std::nullopt},
    {"Lowest", ipLowest, "8"},
    {"VeryLow", ipVeryLow, "7"},
    {"Low", ipLow, "6"},
    {"Normal", ipNormal, "5"},
    {"NormalHigh", ipNormalHigh, "4"},
    {"High", ipHigh, "3"},
    {"VeryHigh", ipVeryHigh, "2"},
    {"Highest", ipHighest, "1"},
    {"UserDefined", ipUserDefined, "9"},
    {"Reserved", ipReserved, "0"},
};

class PriorityAccess : public testing::TestWithParam<TPriorityCase> {};

TEST_P(PriorityAccess, OneDigitBothWays) {
    const TPriorityCase& c = GetParam();
    TIPTCData data;
    if (c.stored) Put(data, 2, {{10, *c.stored}});
    EXPECT_EQ(data.Section(2).GetPriorityValue(10), c.value);

    TIPTCData written;
    // The write starts from "5" so each case shows replacement in place. ipTagMissing removes
    // dataset 10 and leaves only 90.
    Put(written, 2, {{10, "5"}, {90, "b"}});
    written.Section(2).SetPriorityValue(10, c.value);
    TDatasets expected = {{90, "b"}};
    if (c.stored) expected.insert(expected.begin(), std::make_pair(10, *c.stored));
    EXPECT_EQ(Stored(written, 2), expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, PriorityAccess, testing::ValuesIn(PriorityCases), TNameOf());

// Only one byte that is one of the listed digits counts; "35", a NUL, a letter or a space all read
// as missing.
TEST(PriorityAccess, AnythingButOneListedByteIsMissing) {
    for (std::string stored : {""s, "35"s, "\0"s, "A"s, " "s}) {
        TIPTCData data;
        Put(data, 2, {{10, stored}});
        EXPECT_EQ(data.Section(2).GetPriorityValue(10), ipTagMissing) << stored;
    }
}

TEST(PriorityProperties, UrgencyAndEnvelopePriority) {
    TIPTCData data;
    data.SetUrgency(ipHigh);
    data.SetEnvelopePriority(ipLowest);
    // Urgency lives in record 2 as dataset 10 and EnvelopePriority in record 1 as dataset 60, so
    // neither setter touches the other record.
    EXPECT_EQ(Stored(data, 2), (TDatasets{{10, "3"}}));
    EXPECT_EQ(Stored(data, 1), (TDatasets{{60, "8"}}));
    EXPECT_EQ(data.Urgency(), ipHigh);
    EXPECT_EQ(data.EnvelopePriority(), ipLowest);
    data.SetUrgency(ipTagMissing);
    EXPECT_EQ(Stored(data, 2), TDatasets{});
}

// ---------------------------------------------------------------------------------------------
// Repeated datasets.

struct TListProperty {
    const char* name;
    TIPTCStringArray (*get)(TIPTCData&);
    void (*set)(TIPTCData&, const TIPTCStringArray&);
    // Every list property lives in record 2 under this dataset number.
    int id;
};

#define LIST_PROPERTY(P) \
#P, [](TIPTCData & d) { return d.P(); }, [](TIPTCData & d, const TIPTCStringArray& v) { d.Set##P(v); }

const TListProperty ListProperties[] = {
    {LIST_PROPERTY(SubjectRefs), 12},
    {LIST_PROPERTY(SupplementaryCategories), 20},
    {LIST_PROPERTY(Keywords), 25},
    {LIST_PROPERTY(ContentLocationCodes), 26},
    {LIST_PROPERTY(ContentLocationNames), 27},
    {LIST_PROPERTY(Bylines), 80},
    {LIST_PROPERTY(BylineTitles), 85},
    {LIST_PROPERTY(Contacts), 118},
    {LIST_PROPERTY(WritersOrEditors), 122},
};

class ListProperty : public testing::TestWithParam<TListProperty> {};

TEST_P(ListProperty, ReadsAndStoresEveryDataset) {
    const TListProperty& p = GetParam();
    TIPTCData data;
    EXPECT_EQ(p.get(data), TIPTCStringArray{});
    p.set(data, {"a", "b", "c"});
    // Each value becomes its own dataset, in the order given.
    EXPECT_EQ(Stored(data, 2), (TDatasets{{p.id, "a"}, {p.id, "b"}, {p.id, "c"}}));
    EXPECT_EQ(p.get(data), (TIPTCStringArray{"a", "b", "c"}));
    p.set(data, {});
    EXPECT_EQ(Stored(data, 2), TDatasets{});
}

INSTANTIATE_TEST_SUITE_P(Cases, ListProperty, testing::ValuesIn(ListProperties), TNameOf());

struct TListWriteCase {
    const char* name;
    TDatasets before;
    TIPTCStringArray values;
    TDatasets after;
};

// New values go where the first old one stood, scattered old ones included. Without old ones, the
// record is searched from its end for the last smaller number: in {90, 5} that is 5, so 25 lands
// last. Empty strings stay as datasets, unlike the text setter, where empty means remove.
const TListWriteCase ListWriteCases[] = {
    {"TakesThePlaceOfTheOld",
     {{5, ""}, {25, "x"}, {90, ""}},
     {"a", "b"},
     {{5, ""}, {25, "a"}, {25, "b"}, {90, ""}}},
    {"GoesBetweenItsNeighbours", {{5, ""}, {90, ""}}, {"a"}, {{5, ""}, {25, "a"}, {90, ""}}},
    {"GoesFirstWithoutSmallerNumber", {{90, ""}}, {"a"}, {{25, "a"}, {90, ""}}},
    {"ScatteredOldOnesGatherAtTheFirst",
     {{25, "x"}, {5, ""}, {25, "y"}},
     {"a", "b"},
     {{25, "a"}, {25, "b"}, {5, ""}}},
    {"UnsortedRecordSearchedFromTheEnd", {{90, ""}, {5, ""}}, {"a"}, {{90, ""}, {5, ""}, {25, "a"}}},
    {"EmptyListRemoves", {{5, ""}, {25, "x"}, {25, "y"}, {90, ""}}, {}, {{5, ""}, {90, ""}}},
    {"EmptyValuesAreKept", {}, {"", "a"}, {{25, ""}, {25, "a"}}},
};

class ListWrite : public testing::TestWithParam<TListWriteCase> {};

TEST_P(ListWrite, PlacesTheNewDatasets) {
    const TListWriteCase& c = GetParam();
    TIPTCData data;
    Put(data, 2, c.before);
    data.Section(2).SetRepeatableValue(25, c.values);
    EXPECT_EQ(Stored(data, 2), c.after);
}

INSTANTIATE_TEST_SUITE_P(Cases, ListWrite, testing::ValuesIn(ListWriteCases), TNameOf());

TEST(ListRead, AppendsOrReplacesTheDestination) {
    TIPTCData data;
    Put(data, 2, {{25, "a"}, {5, ""}, {25, "b"}});
    TIPTCStringArray dest = {"z"};
    // With false the values are appended after "z"; with true dest is cleared first. GetKeywords
    // replaces, so the "z" set again below is gone.
    data.Section(2).GetRepeatableValue(25, dest, false);
    EXPECT_EQ(dest, (TIPTCStringArray{"z", "a", "b"}));
    data.Section(2).GetRepeatableValue(25, dest, true);
    EXPECT_EQ(dest, (TIPTCStringArray{"a", "b"}));
    dest = {"z"};
    data.GetKeywords(dest);
    EXPECT_EQ(dest, (TIPTCStringArray{"a", "b"}));
}

TEST(ListAccess, NumericDatasetsTakeIntegers) {
    TIPTCData data;
    // Dataset 1:20 is read as a number: two bytes 00 07 give "7", and a single byte 01 gives "1".
    Put(data, 1, {{20, "\0\x07"s}, {20, "\x01"}});
    EXPECT_EQ(data.Section(1).GetRepeatableValue(20), (TIPTCStringArray{"7", "1"}));
    data.Section(1).SetRepeatableValue(20, {"258"});
    // "258" is stored big-endian in two bytes: 258 = 1 × 256 + 2, giving 01 02.
    EXPECT_EQ(Stored(data, 1), (TDatasets{{20, "\x01\x02"}}));
    // The refused value leaves no empty dataset behind.
    EXPECT_THROW(data.Section(1).SetRepeatableValue(20, {"3", "x"}), EConvertError);
    // The "3" before the refused "x" is still written, replacing the earlier 258.
    EXPECT_EQ(Stored(data, 1), (TDatasets{{20, "\0\x03"s}}));
}

// ---------------------------------------------------------------------------------------------
// Pairs of repeated datasets.

struct TPairsReadCase {
    const char* name;
    TDatasets stored;
    TIPTCRepeatablePairs pairs;
    TIPTCStringArray lines;
};

// Keys come from dataset 26 and values from 27, paired by position in each list, whatever the
// interleaving. The shorter side is padded with empty strings, and each pair also reads as a line
// "key=value".
const TPairsReadCase PairsReadCases[] = {
    {"MoreKeys",
     {{26, "DEU"}, {26, "FRA"}, {27, "Germany"}},
     {{"DEU", "Germany"}, {"FRA", ""}},
     {"DEU=Germany", "FRA="}},
    {"MoreValues",
     {{27, "Germany"}, {26, "DEU"}, {27, "France"}},
     {{"DEU", "Germany"}, {"", "France"}},
     {"DEU=Germany", "=France"}},
    {"None", {{5, "x"}}, {}, {}},
};

class PairsRead : public testing::TestWithParam<TPairsReadCase> {};

TEST_P(PairsRead, PadsTheShorterSide) {
    const TPairsReadCase& c = GetParam();
    TIPTCData data;
    Put(data, 2, c.stored);
    EXPECT_EQ(data.ContentLocations(), c.pairs);
    TIPTCStringArray lines = {"old"};
    // The flag works as for lists: true replaces the "old" entry, false appends after it.
    data.GetContentLocationValues(lines, true);
    EXPECT_EQ(lines, c.lines);
    lines = {"old"};
    data.GetContentLocationValues(lines, false);
    TIPTCStringArray appended = {"old"};
    appended.insert(appended.end(), c.lines.begin(), c.lines.end());
    EXPECT_EQ(lines, appended);
}

INSTANTIATE_TEST_SUITE_P(Cases, PairsRead, testing::ValuesIn(PairsReadCases), TNameOf());

struct TPairsWriteCase {
    const char* name;
    TDatasets before;
    TIPTCStringArray lines;
    TDatasets after;
};

// A line splits at its first "=" into byline 80 and title 85, written interleaved. A line with no
// "=" is all value, and an empty line or a lone "=" is skipped. Old 80 and 85 datasets are
// removed, and new ones go after the last smaller number. If no pair is left, all are removed.
const TPairsWriteCase PairsWriteCases[] = {
    {"Interleaves",
     {},
     {"Smith=Photographer", "=Editor"},
     {{80, "Smith"}, {85, "Photographer"}, {80, ""}, {85, "Editor"}}},
    {"SkipsEmptyPairs", {}, {"", "Smith=Photographer", "="}, {{80, "Smith"}, {85, "Photographer"}}},
    {"LineWithoutSeparatorIsAValue", {}, {"Editor"}, {{80, ""}, {85, "Editor"}}},
    {"SplitsAtTheFirstSeparator", {}, {"a=b=c"}, {{80, "a"}, {85, "b=c"}}},
    {"KeyWithoutValue", {}, {"Smith="}, {{80, "Smith"}, {85, ""}}},
    {"TakesThePlaceOfTheOld",
     {{5, ""}, {85, "t"}, {80, "s"}, {90, ""}},
     {"x=y"},
     {{5, ""}, {80, "x"}, {85, "y"}, {90, ""}}},
    {"GoesAfterTheSmallerNumber", {{5, ""}, {90, ""}}, {"x=y"}, {{5, ""}, {80, "x"}, {85, "y"}, {90, ""}}},
    {"NothingLeftRemovesAll", {{80, "s"}, {85, "t"}, {90, ""}}, {""}, {{90, ""}}},
};

class PairsWrite : public testing::TestWithParam<TPairsWriteCase> {};

TEST_P(PairsWrite, StoresKeyThenValue) {
    const TPairsWriteCase& c = GetParam();
    TIPTCData data;
    Put(data, 2, c.before);
    data.SetBylineDetails(c.lines);
    EXPECT_EQ(Stored(data, 2), c.after);
}

INSTANTIATE_TEST_SUITE_P(Cases, PairsWrite, testing::ValuesIn(PairsWriteCases), TNameOf());

TEST(PairsProperties, TheirFormsShareTheDatasets) {
    TIPTCData data;
    // The empty pair is skipped, while the pair with only a value is kept with an empty key.
    data.SetContentLocations({{"DEU", "Germany"}, {"", ""}, {"", "France"}});
    EXPECT_EQ(Stored(data, 2), (TDatasets{{26, "DEU"}, {27, "Germany"}, {26, ""}, {27, "France"}}));
    data.SetContentLocationValues(TIPTCStringArray{"ITA=Italy"});
    EXPECT_EQ(data.ContentLocations(), (TIPTCRepeatablePairs{{"ITA", "Italy"}}));

    data.SetBylineDetails(TIPTCRepeatablePairs{{"Smith", "Photographer"}});
    data.SetBylineValues(TIPTCStringArray{"Jones=Editor"});
    EXPECT_EQ(data.BylineDetails(), (TIPTCRepeatablePairs{{"Jones", "Editor"}}));
    // PSCreator values write the same 80 and 85 datasets as the byline forms, so both getters read
    // "Brown=Writer" back, and PSCreator and PSCreatorJobTitle give its first key and value.
    data.SetPSCreatorValues(TIPTCStringArray{"Brown=Writer"});
    TIPTCStringArray lines = {"old"};
    data.GetBylineValues(lines);
    EXPECT_EQ(lines, TIPTCStringArray{"Brown=Writer"});
    lines = {"old"};
    data.GetPSCreatorValues(lines);
    EXPECT_EQ(lines, TIPTCStringArray{"Brown=Writer"});
    lines = {"old"};
    data.GetBylineDetails(lines, false);
    EXPECT_EQ(lines, (TIPTCStringArray{"old", "Brown=Writer"}));
    EXPECT_EQ(data.PSCreator(), "Brown");
    EXPECT_EQ(data.PSCreatorJobTitle(), "Writer");
}

// ---------------------------------------------------------------------------------------------
// Action advised.

struct TActionReadCase {
    const char* name;
    std::optional<std::string> stored;
    int read;
};

// Two-digit text from 1 to 99 is accepted, and so is one digit ("2"); numbers without a named
// value, such as 57, pass through. Zero, three digits, negatives, non-digits, empty text and
// numbers too large for an int read as missing.
const TActionReadCase ActionReadCases[] = {
    {"Absent", std::nullopt, iaTagMissing},
    {"Kill", "01", iaObjectKill},
    {"Replace", "02", iaObjectReplace},
    {"Reference", "04", iaObjectReference},
    {"OneDigit", "2", iaObjectReplace},
    {"UnnamedNumber", "57", 57},
    {"Largest", "99", 99},
    {"Zero", "00", iaTagMissing},
    {"ThreeDigits", "100", iaTagMissing},
    {"Negative", "-1", iaTagMissing},
    {"NotANumber", "x", iaTagMissing},
    {"Empty", "", iaTagMissing},
    {"BeyondAnInteger", "99999999999", iaTagMissing},
};

class ActionRead : public testing::TestWithParam<TActionReadCase> {};

TEST_P(ActionRead, TakesOneToNinetyNine) {
    const TActionReadCase& c = GetParam();
    TIPTCData data;
    if (c.stored) Put(data, 2, {{42, *c.stored}});
    EXPECT_EQ(static_cast<int>(data.ActionAdvised()), c.read);
}

INSTANTIATE_TEST_SUITE_P(Cases, ActionRead, testing::ValuesIn(ActionReadCases), TNameOf());

TEST(ActionWrite, StoresTwoDigits) {
    TIPTCData data;
    Put(data, 2, {{40, "a"}, {42, "01"}, {55, "b"}});
    // iaObjectAppend is written with a leading zero as "03", replacing "01" in place between 40
    // and 55.
    data.SetActionAdvised(iaObjectAppend);
    EXPECT_EQ(Stored(data, 2), (TDatasets{{40, "a"}, {42, "03"}, {55, "b"}}));
    data.SetActionAdvised(static_cast<TIPTCActionAdvised>(57));
    EXPECT_EQ(Stored(data, 2), (TDatasets{{40, "a"}, {42, "57"}, {55, "b"}}));
    data.SetActionAdvised(iaTagMissing);
    EXPECT_EQ(Stored(data, 2), (TDatasets{{40, "a"}, {55, "b"}}));
}

// ---------------------------------------------------------------------------------------------
// A waiting block.

std::shared_ptr<TMetadataBlock> Block(const test::Bytes& bytes) {
    // Copies the bytes into a fresh metadata block's data, ready to be handed over for lazy
    // loading.
    auto block = std::make_shared<TMetadataBlock>();
    block->Data().WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
    return block;
}

TEST(PendingData, IsReadBeforeAnyPropertyIsReadOrWritten) {
    const test::Bytes headline = {0x1C, 0x02, 0x69, 0x00, 0x02, 'H', 'l'};
    TIPTCData read;
    // The block is not parsed yet; reading Headline triggers the load, after which DataToLazyLoad
    // is null.
    read.SetDataToLazyLoad(Block(headline));
    EXPECT_EQ(read.Headline(), "Hl");
    EXPECT_EQ(read.DataToLazyLoad(), nullptr);

    TIPTCData written;
    written.SetDataToLazyLoad(Block(headline));
    // Writing also loads the waiting block first, so the loaded 105 "Hl" is kept and the new 55
    // and 60 are placed before it in number order.
    written.SetDateTimeCreated(At(2013, 5, 1), true, 0, 0);
    EXPECT_EQ(written.DataToLazyLoad(), nullptr);
    EXPECT_EQ(Stored(written, 2), (TDatasets{{55, "20130501"}, {60, "000000+0000"}, {105, "Hl"}}));
}

}  // namespace
}  // namespace lumivo
