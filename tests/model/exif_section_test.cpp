/*
 * Tests for Exif sections: tag lists kept in ID order, what a plain loaded section may and may not
 * do compared with an extendable one, typed element reads and writes, string and date handling,
 * removal, and how sections report to their container. Sections are built alone with a null
 * container, or through TFakeExifData, which hands out the container's own sections and counts the
 * change reports and maker-note resets they cause. Loaded builds a one-directory TIFF in memory,
 * parses it and loads that directory into a plain section, so tests can compare what a file
 * carried with the edits allowed on it.
 */
#include "exif/model/exif_section.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>

#include "exif/base/exif_exceptions.h"
#include "exif/model/exif_data.h"
#include "exif/model/exif_date_text.h"
#include "support/test_support.h"
#include "support/tiff_builder.h"

namespace lumivo {
namespace {

using test::Bytes;

// Collects the IDs in the order Tags() yields them, so one expected vector checks both which tags
// exist and their order.
std::vector<int> IDs(const TExifSection& section) {
    std::vector<int> ids;
    for (TExifTag* tag : section.Tags()) ids.push_back(tag->ID());
    return ids;
}

// Copies DataSize bytes starting at DataBytes, so tests can compare a tag's stored data byte for
// byte.
Bytes DataOf(TExifTag& tag) {
    return Bytes(tag.DataBytes(), tag.DataBytes() + tag.DataSize());
}

// The real container, counting the changes it reports and the maker-note resets.
class TFakeExifData : public TExifData {
public:
    TFakeExifData() {
        // Each change report from a section increments Reports; tests compare counts before and
        // after an edit, since setting up a tag may already have reported.
        OnChange = [this](TCustomExifData&) { ++Reports; };
    }
    // Exposes the protected GetSection, so tests edit the very section objects the container owns
    // and hears from.
    TExtendableExifSection& Section(TExifSectionKind kind) { return GetSection(kind); }
    // Counts the reset, then still runs the base reset so the container behaves as usual.
    void ResetMakerNoteType() override {
        ++MakerNoteResets;
        TExifData::ResetMakerNoteType();
    }

    int Reports = 0;
    int MakerNoteResets = 0;
};

// IDs added as 305, 270, 300 come back sorted; a second Add of 300 throws ETagAlreadyExists with
// the ID quoted in the message.
TEST(ExifSection, KeepsTagsInIDOrderAndRefusesDuplicates) {
    TExtendableExifSection section(nullptr, esGeneral);
    section.Add(305, tdAscii, 1);
    section.Add(270, tdAscii, 1);
    section.Add(300, tdShort, 1);
    EXPECT_EQ(IDs(section), (std::vector<int>{270, 300, 305}));
    try {
        section.Add(300, tdShort, 1);
        FAIL() << "no exception";
    } catch (const ETagAlreadyExists& e) {
        EXPECT_EQ(e.Message(), "Tag with ID of \"300\" already exists in section");
    }
    EXPECT_TRUE(section.Modified());
}

// Type codes 0 and 14 lie outside the defined TIFF types: both throw ERangeError and add nothing,
// and a later bad SetDataType leaves the tag's type unchanged.
TEST(ExifSection, RefusesTagsOfAnUndefinedType) {
    TExtendableExifSection section(nullptr, esGeneral);
    EXPECT_THROW(section.Add(1, static_cast<TTiffDataType>(14), 1), ERangeError);
    EXPECT_THROW(section.Add(1, static_cast<TTiffDataType>(0), 1), ERangeError);
    EXPECT_EQ(section.Count(), 0);
    TExifTag* tag = section.Add(2, tdShort, 1);
    EXPECT_THROW(tag->SetDataType(static_cast<TTiffDataType>(99)), ERangeError);
    EXPECT_EQ(tag->DataType(), tdShort);
}

// Changing an ID moves the tag to its sorted place: 200 becoming 400 goes last, 300 becoming 50
// goes first. An ID another tag holds throws, and the order stays as it was.
TEST(ExifSection, IDChangesResortAndMustNotCollide) {
    TExtendableExifSection section(nullptr, esGeneral);
    for (int id : {100, 200, 300}) section.Add(static_cast<TTiffTagID>(id), tdShort, 1);
    section.Find(200)->SetID(400);
    EXPECT_EQ(IDs(section), (std::vector<int>{100, 300, 400}));
    section.Find(300)->SetID(50);
    EXPECT_EQ(IDs(section), (std::vector<int>{50, 100, 400}));
    EXPECT_THROW(section.Find(50)->SetID(100), ETagAlreadyExists);
    EXPECT_EQ(IDs(section), (std::vector<int>{50, 100, 400}));
}

// A plain section holding what a loaded directory gave it.
std::unique_ptr<TExifSection> Loaded(std::vector<test::TTiffEntry> entries,
                                     TExifSectionKindEx kind = esGeneral, bool tiffFile = false) {
    // The builder gets one directory holding the given entries; the stream and parser are local,
    // so the section keeps only what LoadFromDirectory took from them.
    Bytes tiff = test::BuildTiff(false, {{std::move(entries)}});
    auto stream = test::StreamOf(tiff);
    auto parser = OpenTiffParser(*stream);
    auto chain = parser->GetEnumerator();
    // A single MoveNext steps onto the one directory that was built.
    chain.MoveNext();
    auto section = std::make_unique<TExifSection>(nullptr, kind);
    // tiffFile marks the directory as a TIFF file's main one, which changes which tags are kept
    // (see the load tests at the end).
    section->LoadFromDirectory(*chain.Current(), tiffFile);
    return section;
}

// A loaded plain section is not extendable: values may change in place and an inline tag may grow,
// but adding a tag, growing the rational's count or changing its ID throws EIllegalEditOfExifData.
TEST(PlainExifSection, AllowsOnlyEditsThatKeepTheStructure) {
    auto section =
        Loaded({{274, tdShort, 1, test::Shorts({1})}, {282, tdRational, 1, test::Rationals({{72, 1}})}});
    EXPECT_FALSE(section->Modified());
    EXPECT_FALSE(section->IsExtendable());
    section->SetWordValue(274, 0, 6);
    EXPECT_EQ(section->GetWordValue(274, 0, 0), 6);
    EXPECT_THROW(section->SetWordValue(275, 0, 1), EIllegalEditOfExifData);
    TExifTag* rational = section->Find(282);
    EXPECT_THROW(rational->SetElementCount(2), EIllegalEditOfExifData);
    EXPECT_EQ(rational->ElementCount(), 1);
    EXPECT_THROW(rational->SetID(283), EIllegalEditOfExifData);
    // Two SHORTs are 4 bytes, which still fits inside the entry's own value field.
    section->Find(274)->SetElementCount(2);  // still inline: allowed
    EXPECT_TRUE(section->Modified());
    try {
        // Tag 999 does not exist, so writing it would add a tag; the exact message is checked.
        section->SetWordValue(999, 0, 1);
    } catch (const EIllegalEditOfExifData& e) {
        EXPECT_EQ(
            e.Message(),
            "Illegal attempt to edit the Exif data in such a way that it would change the file structure");
    }
}

// A loaded tag may shrink and grow back up to its loaded count of 4, whose bytes already have
// room, but 5 throws.
TEST(PlainExifSection, MayShrinkALoadedTag) {
    auto section = Loaded({{300, tdLong, 4, test::Longs({1, 2, 3, 4})}});
    section->Find(300)->SetElementCount(2);
    section->Find(300)->SetElementCount(4);  // back to the loaded size
    EXPECT_THROW(section->Find(300)->SetElementCount(5), EIllegalEditOfExifData);
}

// A write to a missing tag creates it with the setter's type, and a write of another width
// converts it: a LONG 274 becomes a SHORT holding 6. Writing index 2 of a new tag fills indices 0
// and 1 with zeros.
TEST(ExifSectionWrites, ElementSettersConvertAndGrow) {
    TExtendableExifSection section(nullptr, esGeneral);
    section.SetLongWordValue(274, 0, 1);
    section.SetWordValue(274, 0, 6);
    EXPECT_EQ(section.Find(274)->DataType(), tdShort);
    EXPECT_EQ(DataOf(*section.Find(274)), test::Shorts({6}));
    section.SetWordValue(500, 2, 9);
    EXPECT_EQ(DataOf(*section.Find(500)), test::Shorts({0, 0, 9}));
    section.SetByteValue(501, 0, 7);
    EXPECT_EQ(section.Find(501)->DataType(), tdByte);
}

// SetModified(false) clears the flag first, so the second, identical write can be seen to leave
// both the flag and the report count alone.
TEST(ExifSectionWrites, AnUnchangedValueReportsNoChange) {
    TFakeExifData data;
    TExtendableExifSection& section = data.Section(esGeneral);
    section.SetWordValue(274, 0, 6);
    int reports = data.Reports;
    section.SetModified(false);
    section.SetWordValue(274, 0, 6);
    EXPECT_EQ(data.Reports, reports);
    EXPECT_FALSE(section.Modified());
    section.SetWordValue(274, 0, 3);
    EXPECT_GT(data.Reports, reports);
}

// Here 0/0 removes rather than stores: as the only element it removes the tag, as the last of
// three it shrinks the count to 2, but as the first of two it is stored in place.
TEST(ExifSectionWrites, ZeroFractionsRemoveInsteadOfWriting) {
    TExtendableExifSection section(nullptr, esGPS);
    section.SetFractionValue(1, 0, {1, 2});
    section.SetFractionValue(1, 0, {0, 0});
    EXPECT_EQ(section.Find(1), nullptr);
    // Elements 0, 1 and 2 hold 1/1, 2/1 and 3/1.
    for (uint32_t k = 0; k < 3; ++k) section.SetFractionValue(2, static_cast<int>(k), {k + 1, 1});
    section.SetFractionValue(2, 2, {0, 0});
    EXPECT_EQ(section.Find(2)->ElementCount(), 2);
    section.SetFractionValue(2, 0, {0, 0});
    EXPECT_EQ(section.GetFractionValue(2, 0), (TTiffLongWordFraction{0, 0}));
    EXPECT_EQ(section.Find(2)->ElementCount(), 2);
    section.SetFractionValue(3, 5, {0, 0});  // nothing there: nothing happens
    EXPECT_EQ(section.Find(3), nullptr);
    section.SetSignedFractionValue(4, 0, TTiffLongIntFraction::Create(-1, 3));
    EXPECT_EQ(section.Find(4)->DataType(), tdSRational);
    // The numerator -1 is stored as its 32-bit two's complement and the denominator 3 follows,
    // each least significant byte first.
    EXPECT_EQ(DataOf(*section.Find(4)), (Bytes{0xFF, 0xFF, 0xFF, 0xFF, 3, 0, 0, 0}));
}

// Typed reads fall back to the default instead of converting across kinds: a LONG is not read as a
// word, a RATIONAL is not a long word, and a LONG read as a fraction gives 0/0. The SSHORT read as
// a long int gives 0xFFFE, not -2.
TEST(ExifSectionReads, CheckTypesAndIndexes) {
    auto section = Loaded({{100, tdByte, 2, {1, 0xFE}},
                           {101, tdSShort, 1, test::Shorts({0xFFFE})},
                           {102, tdLong, 1, test::Longs({70000})},
                           {103, tdRational, 1, test::Rationals({{1, 3}})},
                           {104, tdUndefined, 1, {9}}});
    uint8_t b = 0;
    EXPECT_TRUE(section->TryGetByteValue(100, 1, b));
    EXPECT_EQ(b, 0xFE);
    // Index 2 is past the two bytes of tag 100, so the read fails.
    EXPECT_FALSE(section->TryGetByteValue(100, 2, b));
    EXPECT_TRUE(section->TryGetByteValue(104, 0, b));
    EXPECT_EQ(section->GetSmallIntValue(101, 0, 0), -2);
    EXPECT_EQ(section->GetSmallIntValue(101, 0, 5, 0, 10), 5);  // out of the allowed range
    EXPECT_EQ(section->GetWordValue(102, 0, 7), 7);             // a LONG is no word
    EXPECT_EQ(section->GetLongWordValue(102, 0), TLongWordTagValue(70000));
    EXPECT_TRUE(section->GetLongWordValue(103, 0).MissingOrInvalid());
    EXPECT_EQ(section->GetLongIntValue(101, 0), TLongIntTagValue(0xFFFE));
    EXPECT_EQ(section->GetFractionValue(103, 0), TTiffLongWordFraction::Create(1, 3));
    EXPECT_EQ(section->GetFractionValue(102, 0), (TTiffLongWordFraction{0, 0}));
    // Element 1 holds 0xFE, 254, above the allowed 0..100, so the default 3 comes back.
    EXPECT_EQ(section->GetByteValue(100, 1, 3, 0, 100), 3);
    EXPECT_TRUE(section->GetWordValue(999, 0).MissingOrInvalid());
}

// One trailing blank is dropped from "Nikon ", a SHORT tag read as text gives the caller's
// default, and tag 0x9C9C is read as UTF-16 bytes through GetWindowsStringValue.
TEST(ExifSectionStrings, DropOneTrailingControlOrBlank) {
    auto section = Loaded({{271, tdAscii, 6, test::BytesOf("Nikon ")},
                           {272, tdAscii, 2, test::BytesOf("AB")},
                           {273, tdShort, 1},
                           {0x9C9C, tdByte, 6, {0x41, 0, 0x42, 0, 0, 0}}});
    EXPECT_EQ(section->GetStringValue(271), "Nikon");
    EXPECT_EQ(section->GetStringValue(272), "AB");
    EXPECT_EQ(section->GetStringValue(273, "none"), "none");
    EXPECT_EQ(section->GetWindowsStringValue(0x9C9C), "AB");
}

// Cameras pad a fixed-size field with zeros and leave stray bytes after them; what is read ends at
// the first zero, while the tag keeps every byte it was loaded with.
TEST(ExifSectionStrings, EndAtTheFirstZeroByte) {
    struct TCase {
        const char* name;
        std::string_view bytes;
        const char* text;
    };
    // Explicit lengths keep the embedded zeros inside each string_view.
    const TCase cases[] = {
        {"stray byte after the zero", {"ION230\0F", 8}, "ION230"},
        {"zero padding", {"CYBERSHOT\0\0\0\0", 13}, "CYBERSHOT"},
        {"plain terminator", {"Canon\0", 6}, "Canon"},
        {"zero first", {"\0ABC", 4}, ""},
        {"blank before the zero stays", {"Nikon \0", 7}, "Nikon "},
        {"no zero: a last blank goes", "Nikon ", "Nikon"},
        {"no zero: a last letter stays", "AB", "AB"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes stored = test::BytesOf(c.bytes);
        // The element count equals the byte count, so terminators and stray bytes are part of the
        // loaded tag.
        auto section = Loaded({{272, tdAscii, static_cast<int32_t>(stored.size()), stored}});
        std::string text;
        ASSERT_TRUE(section->TryGetStringValue(272, text));
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(DataOf(*section->Find(272)), stored);
    }
}

// Text is checked for ASCII only while the container enforces it, and the refused write leaves
// "Photo". With enforcement off the text round-trips; empty text removes each tag.
TEST(ExifSectionStrings, WritesAnsiTextAndUTF16AndRemovesOnEmpty) {
    TFakeExifData data;
    TExtendableExifSection& section = data.Section(esGeneral);
    section.SetStringValue(270, "Photo");
    EXPECT_EQ(DataOf(*section.Find(270)), test::Ascii("Photo"));
    EXPECT_THROW(section.SetStringValue(270, "Größe"), ENotOnlyASCIIError);
    EXPECT_EQ(section.GetStringValue(270), "Photo");
    data.SetEnforceASCII(false);
    section.SetStringValue(270, "Größe");
    EXPECT_EQ(section.GetStringValue(270), "Größe");
    section.SetWindowsStringValue(0x9C9B, "Tür");
    // T, ü (0xFC) and r as little-endian 16-bit units, then one zero unit as terminator.
    EXPECT_EQ(DataOf(*section.Find(0x9C9B)), (Bytes{'T', 0, 0xFC, 0, 'r', 0, 0, 0}));
    section.SetStringValue(270, "");
    section.SetWindowsStringValue(0x9C9B, "");
    EXPECT_TRUE(IDs(section).empty());
}

// A tag inside a container's section follows the container's ASCII rule even through SetAsString;
// a section with no container keeps "ä".
TEST(ExifSectionStrings, TagTextsHonourTheContainersASCIIRule) {
    TFakeExifData data;
    TExifTag* tag = data.Section(esGeneral).Add(270, tdAscii, 1);
    EXPECT_THROW(tag->SetAsString("ä"), ENotOnlyASCIIError);
    TExtendableExifSection alone(nullptr, esGeneral);
    alone.Add(270, tdAscii, 1)->SetAsString("ä");
    EXPECT_EQ(alone.GetStringValue(270), "ä");
}

// DateTimeToExifText writes "YYYY:MM:DD HH:MM:SS", 0 gives 19 blanks, and SubSecText gives the
// milliseconds as three digits (5 gives "005").
TEST(ExifDateText, FormatsAndParsesTheNineteenCharacterForm) {
    TDateTime when = EncodeDateTime({2013, 5, 17, 8, 30, 15, 5});
    EXPECT_EQ(DateTimeToExifText(when), "2013:05:17 08:30:15");
    EXPECT_EQ(DateTimeToExifText(0), std::string(19, ' '));
    EXPECT_EQ(SubSecText(when), "005");
    TDateTime parsed;
    // A "T" between date and time is accepted; the parsed value carries no milliseconds.
    ASSERT_TRUE(TryExifTextToDateTime("2013:05:17T08:30:15", parsed));
    EXPECT_DOUBLE_EQ(parsed, EncodeDateTime({2013, 5, 17, 8, 30, 15, 0}));
    // Dashes, a missing seconds field, month 13, all blanks and a trailing space are each refused.
    for (const char* bad : {"2013-05-17 08:30:15", "2013:05:17 08:30", "2013:13:17 08:30:15",
                            "    :  :     :  :  ", "2013:05:17 08:30:15 "}) {
        EXPECT_FALSE(TryExifTextToDateTime(bad, parsed)) << bad;
    }
}

// The sub-second text is read as a fraction of a second: "5" gives 500 ms, "047" gives 47, "12345"
// gives 123, and an unreadable "x" gives 0 while the date itself still reads.
TEST(ExifSectionDates, ReadTheSubSecondsFromTheDetailsSection) {
    struct Case {
        Bytes subSecs;
        int millis;
    };
    for (const auto& c : {Case{{'5', 0}, 500}, Case{{'0', '4', '7', 0}, 47},
                          Case{{'1', '2', '3', '4', '5', 0}, 123}, Case{{'x', 0}, 0}}) {
        TFakeExifData data;
        data.Section(esGeneral).SetStringValue(306, "2013:05:17 08:30:15");
        data.Section(esDetails).AddOrUpdate(37520, tdAscii, static_cast<int32_t>(c.subSecs.size()),
                                            c.subSecs.data());
        // Tag 306 in the general section gives the date and seconds; 37520 in the details section
        // gives the fraction.
        TDateTimeTagValue value = data.Section(esGeneral).GetDateTimeValue(306, 37520);
        ASSERT_FALSE(value.MissingOrInvalid());
        EXPECT_EQ(DecodeDateTime(value.Value()).MilliSecond, c.millis);
        EXPECT_EQ(DecodeDateTime(value.Value()).Second, 15);
    }
    TExtendableExifSection alone(nullptr, esGeneral);
    alone.SetStringValue(306, "garbage");
    // With no container and unparsable text, the value is missing.
    EXPECT_TRUE(alone.GetDateTimeValue(306, 0).MissingOrInvalid());
}

// The sub-second tag is written only once the container asks for precise times; writing a missing
// value removes both the date and its sub-second tag.
TEST(ExifSectionDates, WriteTheTextAndTheSubSeconds) {
    TFakeExifData data;
    TDateTime when = EncodeDateTime({2013, 5, 17, 8, 30, 15, 5});
    data.Section(esGeneral).SetDateTimeValue(306, 37520, when);
    EXPECT_EQ(data.Section(esGeneral).GetStringValue(306), "2013:05:17 08:30:15");
    EXPECT_EQ(data.Section(esDetails).Find(37520), nullptr);  // not added unless asked for
    data.SetAlwaysWritePreciseTimes(true);
    data.Section(esGeneral).SetDateTimeValue(306, 37520, when);
    ASSERT_NE(data.Section(esDetails).Find(37520), nullptr);
    EXPECT_EQ(data.Section(esDetails).GetStringValue(37520), "005");
    data.Section(esGeneral).SetDateTimeValue(306, 37520, TDateTimeTagValue::CreateMissingOrInvalid());
    EXPECT_EQ(data.Section(esGeneral).Find(306), nullptr);
    EXPECT_EQ(data.Section(esDetails).Find(37520), nullptr);
}

// Remove reports whether it found the tag; the list form skips 99, which is absent; the padding
// tag is removed only once. Delete on a tag takes it out of its section.
TEST(ExifSectionRemoval, RemovesByIDListAndPadding) {
    TExtendableExifSection section(nullptr, esGeneral);
    for (int id : {1, 2, 3, 4}) section.Add(static_cast<TTiffTagID>(id), tdByte, 1);
    section.Add(PaddingTagID, tdUndefined, 4)->SetAsPadding(4);
    EXPECT_TRUE(section.Remove(2));
    EXPECT_FALSE(section.Remove(2));
    const TTiffTagID ids[] = {1, 4, 99};
    section.Remove(ids);
    EXPECT_TRUE(section.RemovePaddingTag());
    EXPECT_FALSE(section.RemovePaddingTag());
    EXPECT_EQ(IDs(section), std::vector<int>{3});
    section.Find(3)->Delete();
    EXPECT_EQ(section.Count(), 0);
}

// Tags() copes with the current tag deleting itself: each of the four is visited once, in order,
// and none remain.
TEST(ExifSectionRemoval, DeletingWhileEnumeratingVisitsEveryTagOnce) {
    TExtendableExifSection section(nullptr, esGeneral);
    for (int id : {10, 20, 30, 40}) section.Add(static_cast<TTiffTagID>(id), tdByte, 1);
    std::vector<int> visited;
    for (TExifTag* tag : section.Tags()) {
        visited.push_back(tag->ID());
        tag->Delete();
    }
    EXPECT_EQ(visited, (std::vector<int>{10, 20, 30, 40}));
    EXPECT_EQ(section.Count(), 0);
}

// Clear brings exactly one report for all its removals. In the details section, adding 37500 and
// then growing it leaves one maker-note reset, and removing it a second.
TEST(ExifSectionContainer, ReportsChangesOncePerUpdateAndResetsTheMakerNote) {
    TFakeExifData data;
    TExtendableExifSection& general = data.Section(esGeneral);
    general.SetWordValue(274, 0, 1);
    EXPECT_GT(data.Reports, 0);
    general.Add(1, tdByte, 1);
    general.Add(2, tdByte, 1);
    int before = data.Reports;
    general.Clear();  // one bracket around all removals
    EXPECT_EQ(data.Reports, before + 1);
    TExtendableExifSection& details = data.Section(esDetails);
    details.Add(37500, tdUndefined, 4);
    details.Find(37500)->SetElementCount(8);
    EXPECT_EQ(data.MakerNoteResets, 1);
    details.Remove(37500);
    EXPECT_EQ(data.MakerNoteResets, 2);
    // A user-defined section built on the container raises no reports, yet still records that it
    // was modified.
    TExtendableExifSection user(&data, esUserDefined);
    before = data.Reports;
    user.Add(1, tdByte, 1);
    EXPECT_EQ(data.Reports, before);  // a user-defined section reports to nobody
    EXPECT_TRUE(user.Modified());
}

// Sections answer as TIFF directories: general is index 0, details 34665, interop's parent is
// details and GPS's is general, while a section with no container has no parent.
TEST(ExifSectionContainer, AnswersAsATiffDirectory) {
    TFakeExifData data;
    EXPECT_EQ(data.Section(esGeneral).DirIndex(), 0);
    EXPECT_EQ(data.Section(esDetails).DirIndex(), 34665);
    EXPECT_EQ(data.Section(esInterop).ParentDirectory(), &data.Section(esDetails));
    EXPECT_EQ(data.Section(esGPS).ParentDirectory(), &data.Section(esGeneral));
    EXPECT_EQ(data.Section(esGeneral).ParentDirectory(), nullptr);
    TExtendableExifSection alone(nullptr, esDetails);
    EXPECT_EQ(alone.ParentDirectory(), nullptr);
    alone.Add(5, tdShort, 2);
    std::shared_ptr<ITiffTag> tag;
    ASSERT_TRUE(alone.LookupTag(5, tag));
    EXPECT_EQ(tag->ElementCount(), 2);
    // LookupTag hands back a shared tag whose parent is this section.
    EXPECT_EQ(tag->Parent(), &alone);
    auto tags = alone.GetEnumerator();
    ASSERT_TRUE(tags->MoveNext());
    EXPECT_EQ(tags->Current()->ID(), 5);
    EXPECT_FALSE(tags->MoveNext());
    // A count of 2 lies within 2..2, while a minimum of 3 fails.
    EXPECT_TRUE(alone.TagExists(5, {tdShort}, 2, 2));
    EXPECT_FALSE(alone.TagExists(5, {tdShort}, 3));
}

// AddOrUpdate replaces an existing tag's type. Fed 3 bytes as SHORT it rounds up to 2 elements and
// zero-fills the fourth byte.
TEST(ExtendableExifSection, AddOrUpdateAssignAndCopy) {
    TExtendableExifSection section(nullptr, esGeneral);
    section.AddOrUpdate(1, tdShort, 2);
    section.AddOrUpdate(1, tdLong, 1);
    EXPECT_EQ(section.Find(1)->DataType(), tdLong);
    test::TFixedSource source(Bytes{1, 2, 3});
    section.AddOrUpdate(2, tdShort, &source);
    EXPECT_EQ(DataOf(*section.Find(2)), (Bytes{1, 2, 3, 0}));
    EXPECT_EQ(section.Find(2)->ElementCount(), 2);
    TExtendableExifSection copy(nullptr, esGeneral);
    copy.Add(99, tdByte, 1);
    // Assign replaces every tag of the target, so 99 goes, and Assign(nullptr) empties it.
    copy.Assign(&section);
    EXPECT_EQ(IDs(copy), (std::vector<int>{1, 2}));
    EXPECT_EQ(DataOf(*copy.Find(2)), DataOf(*section.Find(2)));
    copy.Assign(nullptr);
    EXPECT_EQ(copy.Count(), 0);
}

// As a TIFF file's main directory in the general section, only 271, 18246 and 34665 stay, and the
// two 18246 entries leave one tag. As a non-TIFF directory, or in the details section, all six
// entries stay, the duplicate included.
TEST(ExifSectionLoad, TakesOnlyExifTagsFromTheMainDirectoryOfATiffFile) {
    std::vector<test::TTiffEntry> entries = {{256, tdShort, 1},  {271, tdAscii, 2, test::Ascii("C")},
                                             {273, tdLong, 1},   {18246, tdShort, 1},
                                             {18246, tdByte, 1}, {34665, tdLong, 1}};
    auto tiffFile = Loaded(entries, esGeneral, true);
    EXPECT_EQ(IDs(*tiffFile), (std::vector<int>{271, 18246, 34665}));
    auto jpeg = Loaded(entries, esGeneral, false);
    EXPECT_EQ(jpeg->Count(), 6);
    auto details = Loaded(entries, esDetails, true);
    EXPECT_EQ(details->Count(), 6);
    EXPECT_EQ(tiffFile->FirstTagHeaderOffset(), 10);
}

// Entries written as 300, 100, 200 are sorted on load, and Find still locates 100.
TEST(ExifSectionLoad, SortsTheTagsOfAnUnorderedDirectory) {
    auto section = Loaded({{300, tdShort, 1}, {100, tdShort, 1}, {200, tdShort, 1}});
    EXPECT_EQ(IDs(*section), (std::vector<int>{100, 200, 300}));
    EXPECT_NE(section->Find(100), nullptr);
}

}  // namespace
}  // namespace lumivo
