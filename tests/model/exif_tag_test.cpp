/*
 * Tests for single Exif tags: the text form of each data type and parsing text back, type and
 * count changes, padding, typed element reads, writing entries and external data in both byte
 * orders, copying between tags, and loading from a parsed directory. The fixture's Tag adds or
 * updates a tag in one of two extendable sections with no container, general or details, working
 * out the element count from the byte count. Some tests place the same bytes in both sections,
 * since the section a tag lives in changes how its data is read.
 */
#include "exif/model/exif_tag.h"

#include <gtest/gtest.h>

#include <cstring>

#include "exif/base/exif_exceptions.h"
#include "exif/model/exif_section.h"
#include "support/test_support.h"
#include "support/tiff_builder.h"

namespace lumivo {
namespace {

using test::Bytes;

// The tag's stored bytes, DataSize of them from DataBytes, for byte-for-byte comparison.
Bytes DataOf(TExifTag& tag) {
    return Bytes(tag.DataBytes(), tag.DataBytes() + tag.DataSize());
}

class ExifTagTest : public testing::Test {
protected:
    TExtendableExifSection General{nullptr, esGeneral};
    TExtendableExifSection Details{nullptr, esDetails};

    // The count is the byte count divided by one element's size, with integer division: a RATIONAL
    // element is 8 bytes, so 16 bytes make 2. Tags go to the details section unless another is
    // given.
    TExifTag* Tag(TTiffTagID id, TTiffDataType type, const Bytes& data, TExifSection* section = nullptr) {
        auto* s = static_cast<TExtendableExifSection*>(section != nullptr ? section : &Details);
        int32_t size = TiffDataSize(type, 1);
        return s->AddOrUpdate(id, type, static_cast<int32_t>(data.size()) / size, data.data());
    }
};

// Text set on the tag is remembered and read back as written, blank included, while reading from
// data gives the compact comma list.
TEST_F(ExifTagTest, ShortsReadAsACommaListAndKeepTheTextAsWritten) {
    TExifTag* tag = Tag(300, tdShort, test::Shorts({1, 2, 3}));
    EXPECT_EQ(tag->AsString(), "1,2,3");
    tag->SetAsString("4, 5");
    EXPECT_EQ(tag->ElementCount(), 2);
    EXPECT_EQ(DataOf(*tag), test::Shorts({4, 5}));
    EXPECT_EQ(tag->AsString(), "4, 5");
    tag->UpdateData(tdShort, 2, test::Shorts({6, 7}).data());
    EXPECT_EQ(tag->AsString(), "6,7");  // a data change drops the remembered text
}

// The count includes the terminator, 6 for "Canon". Empty text leaves a zero-count ASCII tag
// rather than removing it, and non-ASCII text is stored one byte per character.
TEST_F(ExifTagTest, AsciiDropsItsTerminatorAndAnEmptyTextEmptiesTheTag) {
    TExifTag* tag = Tag(271, tdAscii, test::Ascii("Canon"));
    EXPECT_EQ(tag->ElementCount(), 6);
    EXPECT_EQ(tag->AsString(), "Canon");
    tag->SetAsString("");
    EXPECT_EQ(tag->ElementCount(), 0);
    EXPECT_EQ(tag->DataType(), tdAscii);
    EXPECT_EQ(tag->AsString(), "");
    tag->SetAsString("Größe");
    EXPECT_EQ(DataOf(*tag), (Bytes{'G', 'r', 0xF6, 0xDF, 'e', 0}));  // Windows-1252
    EXPECT_EQ(tag->AsString(), "Größe");
}

// With no terminator the last character is kept; of "A",0,0 only the final zero goes, so the text
// keeps one zero byte.
TEST_F(ExifTagTest, AsciiWithoutTerminatorKeepsItsLastCharacter) {
    EXPECT_EQ(Tag(306, tdAscii, test::BytesOf("2005:08:13 09:47:23"))->AsString(), "2005:08:13 09:47:23");
    EXPECT_EQ(Tag(307, tdAscii, {'A', 0, 0})->AsString(), std::string("A\0", 2));
}

// UNDEFINED reads as two hex digits per byte, and parsing takes either case. From a pair that is
// not hex onwards the bytes are 0, so "0AZZ11" gives 0A 00 00.
TEST_F(ExifTagTest, UndefinedIsHexText) {
    TExifTag* tag = Tag(37510, tdUndefined, {0x30, 0x32});
    EXPECT_EQ(tag->AsString(), "3032");
    tag->SetAsString("0a0B");
    EXPECT_EQ(DataOf(*tag), (Bytes{0x0A, 0x0B}));
    tag->SetAsString("0AZZ11");
    EXPECT_EQ(DataOf(*tag), (Bytes{0x0A, 0x00, 0x00}));
    tag->SetAsString("ABC");  // an odd last digit is ignored
    EXPECT_EQ(DataOf(*tag), (Bytes{0xAB}));
}

// In the general section tag 40092 holds UTF-16LE text: "AB" is written back at 6 bytes with a
// two-byte terminator, and € is the unit 0x20AC. The same bytes in details read as a plain BYTE
// list.
TEST_F(ExifTagTest, WindowsTextTagsHoldUTF16InTheGeneralSectionOnly) {
    TExifTag* tag = Tag(40092, tdByte, {0x41, 0, 0x42, 0, 0, 0}, &General);
    EXPECT_TRUE(tag->HasWindowsStringData());
    EXPECT_EQ(tag->AsString(), "AB");
    tag->SetAsString("AB");
    EXPECT_EQ(tag->DataSize(), 6);
    tag->SetAsString("ä€");
    EXPECT_EQ(DataOf(*tag), (Bytes{0xE4, 0, 0xAC, 0x20, 0, 0}));
    TExifTag* elsewhere = Tag(40092, tdByte, {0x41, 0, 0x42, 0, 0, 0}, &Details);
    EXPECT_FALSE(elsewhere->HasWindowsStringData());
    EXPECT_EQ(elsewhere->AsString(), "65,0,66,0,0,0");
}

struct TElementCase {
    const char* name;
    TTiffDataType type;
    Bytes data;
    const char* text;
};

class ExifTagElements : public ExifTagTest, public testing::WithParamInterface<TElementCase> {};

// The decimal separator is forced to "." so the expected float texts hold under any locale, then
// restored.
TEST_P(ExifTagElements, ReadAsText) {
    TFormatSettings saved = FormatSettings();
    FormatSettings().DecimalSeparator = '.';
    EXPECT_EQ(Tag(1000, GetParam().type, GetParam().data)->AsString(), GetParam().text);
    FormatSettings() = saved;
}

// Signed types read their two's complement as negative, a denominator of 1 is dropped ("5"), a
// zero denominator reads as empty, a FLOAT is widened to double before printing, and very large or
// small doubles use E notation.
INSTANTIATE_TEST_SUITE_P(
    Cases, ExifTagElements,
    testing::Values(TElementCase{"Byte", tdByte, {200}, "200"}, TElementCase{"SByte", tdSByte, {0xFF}, "-1"},
                    TElementCase{"SShort", tdSShort, test::Shorts({0xFFFE}), "-2"},
                    TElementCase{"Long", tdLong, test::Longs({4000000000u}), "4000000000"},
                    TElementCase{"SLong", tdSLong, test::Longs({0xFFFFFFFFu}), "-1"},
                    TElementCase{"Rational", tdRational, test::Rationals({{3, 4}, {5, 1}}), "3/4,5"},
                    TElementCase{"SRational", tdSRational, test::Rationals({{0xFFFFFFFFu, 3}}), "-1/3"},
                    TElementCase{"MissingRational", tdRational, test::Rationals({{1, 0}}), ""},
                    TElementCase{"FloatWidened", tdFloat,
                                 [] {
                                     float f = 0.1f;
                                     Bytes b(4);
                                     std::memcpy(b.data(), &f, 4);
                                     return b;
                                 }(),
                                 "0.100000001490116"},
                    TElementCase{"DoubleLarge", tdDouble, test::Doubles({1e20}), "1E20"},
                    TElementCase{"DoubleSmall", tdDouble, test::Doubles({-2.5e-7}), "-2.5E-7"},
                    TElementCase{"Double", tdDouble, test::Doubles({0.25, 3}), "0.25,3"}),
    [](const auto& tc) { return tc.param.name; });

// With "," as the decimal separator a number's text contains a comma, so the list quotes it, and
// parsing strips the quotes before reading the number.
TEST_F(ExifTagTest, FloatsUseTheLocaleDecimalSeparator) {
    TFormatSettings saved = FormatSettings();
    FormatSettings().DecimalSeparator = ',';
    TExifTag* tag = Tag(1000, tdDouble, test::Doubles({1.5, 2}));
    EXPECT_EQ(tag->AsString(), "\"1,5\",2");  // a separator comma is quoted in the list
    tag->SetAsString("\"2,5\",3");
    EXPECT_EQ(DataOf(*tag), test::Doubles({2.5, 3}));
    FormatSettings() = saved;
}

// Elements split on blanks and commas, quotes are stripped, and -4 is stored as the signed short
// 0xFFFC.
TEST_F(ExifTagTest, ListTextsSplitOnBlanksAndQuotes) {
    TExifTag* tag = Tag(1000, tdSShort, test::Shorts({0}));
    tag->SetAsString("  1 2,\"3\" ,-4");
    EXPECT_EQ(DataOf(*tag), test::Shorts({1, 2, 3, 0xFFFC}));
    TExifTag* rationals = Tag(1001, tdRational, test::Rationals({{0, 0}}));
    rationals->SetAsString("1/2,");  // a trailing comma adds an empty element, which is 0/0
    EXPECT_EQ(DataOf(*rationals), test::Rationals({{1, 2}, {0, 0}}));
}

struct TBadText {
    const char* name;
    TTiffDataType type;
    const char* text;
    bool range;
};

class ExifTagBadText : public ExifTagTest, public testing::WithParamInterface<TBadText> {};

TEST_P(ExifTagBadText, RaisesAndKeepsTheOldData) {
    // One element of the type, every byte set to 7, using the element size as the byte count.
    TExifTag* tag = Tag(1000, GetParam().type, Bytes(ElementSizeTable[GetParam().type], 7));
    Bytes before = DataOf(*tag);
    std::string textBefore = tag->AsString();
    // ERangeError covers out-of-range values of the unsigned and small signed types; non-numbers,
    // a too large SLONG and a malformed float throw EConvertError. Either way the data and text
    // stay, even when earlier elements were valid, as in "1,65536".
    if (GetParam().range) {
        EXPECT_THROW(tag->SetAsString(GetParam().text), ERangeError);
    } else {
        EXPECT_THROW(tag->SetAsString(GetParam().text), EConvertError);
    }
    EXPECT_EQ(DataOf(*tag), before);
    EXPECT_EQ(tag->AsString(), textBefore);
}

INSTANTIATE_TEST_SUITE_P(Cases, ExifTagBadText,
                         testing::Values(TBadText{"ByteTooBig", tdByte, "300", true},
                                         TBadText{"ByteNegative", tdByte, "-1", true},
                                         TBadText{"ShortTooBig", tdShort, "1,65536", true},
                                         TBadText{"LongTooBig", tdLong, "4294967296", true},
                                         TBadText{"SByteTooSmall", tdSByte, "-129", true},
                                         TBadText{"SShortTooBig", tdSShort, "32768", true},
                                         TBadText{"NotANumber", tdShort, "x", false},
                                         TBadText{"SLongTooBig", tdSLong, "2147483648", false},
                                         TBadText{"FloatText", tdFloat, "1.2.3", false}),
                         [](const auto& tc) { return tc.param.name; });

// Integer types convert element by element and keep the low bits when narrowing: 70000 - 65536 =
// 4464. Growing the count zero-fills, and a LONG turned RATIONAL holds 8 zero bytes.
TEST_F(ExifTagTest, IntegerTypeChangesConvertTheElements) {
    TExifTag* tag = Tag(1000, tdShort, test::Shorts({513}));
    tag->SetDataType(tdLong);
    EXPECT_EQ(DataOf(*tag), test::Longs({513}));
    TExifTag* big = Tag(1001, tdLong, test::Longs({70000}));
    big->SetDataType(tdShort);
    EXPECT_EQ(DataOf(*big), test::Shorts({4464}));
    TExifTag* two = Tag(1002, tdShort, test::Shorts({1, 2}));
    two->UpdateData(tdLong, 1, nullptr);  // same size, other element size: zero data
    EXPECT_EQ(DataOf(*two), test::Longs({0}));
    TExifTag* grow = Tag(1003, tdByte, {9});
    grow->SetElementCount(3);
    EXPECT_EQ(DataOf(*grow), (Bytes{9, 0, 0}));
    TExifTag* toRational = Tag(1004, tdLong, test::Longs({5}));
    toRational->SetDataType(tdRational);
    EXPECT_EQ(DataOf(*toRational), Bytes(8, 0));
}

// SetAsPadding moves the tag to PaddingTagID and fills it with a two-byte marker followed by
// zeros; asking for fewer than 2 bytes throws. A lone marker byte under another ID is not padding.
TEST_F(ExifTagTest, PaddingTags) {
    TExifTag* tag = Tag(1000, tdByte, {1});
    tag->SetAsPadding(2);
    EXPECT_EQ(tag->ID(), PaddingTagID);
    EXPECT_EQ(DataOf(*tag), (Bytes{0x1C, 0xEA}));
    EXPECT_TRUE(tag->IsPadding());
    tag->SetAsPadding(10);
    EXPECT_EQ(DataOf(*tag), test::Concat({{0x1C, 0xEA}, Bytes(8, 0)}));
    EXPECT_THROW(tag->SetAsPadding(1), ERangeError);
    TExifTag* single = Tag(1001, tdUndefined, {0x1C});
    single->SetID(1002);
    EXPECT_FALSE(single->IsPadding());
}

// Reads check type and index and return the default otherwise: a RATIONAL is no long word, a LONG
// is no word, and index 1 is past one element. An SBYTE's 0xFF reads unsigned as 255 through both
// word reads.
TEST_F(ExifTagTest, ElementReadsCheckTypeAndIndex) {
    TExifTag* rational = Tag(1000, tdRational, test::Rationals({{1, 2}}));
    EXPECT_EQ(rational->ReadLongWord(0, 7), 7u);
    EXPECT_EQ(rational->ReadFraction(0, {}), TTiffLongWordFraction::Create(1, 2));
    EXPECT_EQ(rational->ReadFraction(1, {9, 9}), TTiffLongWordFraction::Create(9, 9));
    TExifTag* sbyte = Tag(1001, tdSByte, {0xFF});
    EXPECT_EQ(sbyte->ReadLongWord(0, 7), 255u);
    EXPECT_EQ(sbyte->ReadWord(0, 7), 255u);
    TExifTag* longs = Tag(1002, tdLong, test::Longs({70000}));
    EXPECT_EQ(longs->ReadWord(0, 7), 7u);
    EXPECT_EQ(longs->ReadLongWord(1, 8), 8u);
    // Index 3 is one past the three SHORTs, so it throws EListError while index 2 reads "3".
    EXPECT_THROW(Tag(1003, tdShort, test::Shorts({1, 2, 3}))->GetElementAsString(3), EListError);
    EXPECT_EQ(Tag(1004, tdShort, test::Shorts({1, 2, 3}))->GetElementAsString(2), "3");
}

// Each entry is 12 bytes: ID, type, count, then the value inline or the given offset. The SHORT 6
// sits inline, padded to four bytes; the RATIONAL gets offset 0x1234 and its 8 bytes come from
// WriteExternalData, which writes nothing for the inline tag.
TEST_F(ExifTagTest, WritesEntriesAndExternalDataInEitherOrder) {
    TExifTag* inlineTag = Tag(0x0112, tdShort, test::Shorts({6}));
    TExifTag* external = Tag(0x011A, tdRational, test::Rationals({{72, 1}}));
    TMemoryStream little, big;
    inlineTag->WriteEntry(little, SmallEndian, 0);
    external->WriteEntry(little, SmallEndian, 0x1234);
    external->WriteExternalData(little, SmallEndian);
    inlineTag->WriteExternalData(little, SmallEndian);
    EXPECT_EQ(test::ContentOf(little), (Bytes{0x12, 0x01, 3, 0, 1, 0, 0, 0, 6,    0,    0, 0,  //
                                              0x1A, 0x01, 5, 0, 1, 0, 0, 0, 0x34, 0x12, 0, 0,  //
                                              72,   0,    0, 0, 1, 0, 0, 0}));
    inlineTag->WriteEntry(big, BigEndian, 0);
    external->WriteEntry(big, BigEndian, 0x1234);
    external->WriteExternalData(big, BigEndian);
    EXPECT_EQ(test::ContentOf(big), (Bytes{0x01, 0x12, 0, 3,  0, 0, 0, 1, 0, 6, 0,    0,     //
                                           0x01, 0x1A, 0, 5,  0, 0, 0, 1, 0, 0, 0x12, 0x34,  //
                                           0,    0,    0, 72, 0, 0, 0, 1}));
}

// Within one section Assign copies type and data but keeps the target's ID; from a tag in another
// section the ID comes too, and Assign(nullptr) empties the data.
TEST_F(ExifTagTest, AssignCopiesDataAndTheIDOnlyAcrossSections) {
    TExifTag* source = Tag(1000, tdShort, test::Shorts({1, 2}));
    TExifTag* target = Tag(1001, tdAscii, test::Ascii("x"));
    target->Assign(source);
    EXPECT_EQ(target->ID(), 1001);
    EXPECT_EQ(target->DataType(), tdShort);
    EXPECT_EQ(DataOf(*target), test::Shorts({1, 2}));
    TExifTag* other = Tag(2000, tdByte, {1}, &General);
    other->Assign(source);
    EXPECT_EQ(other->ID(), 1000);
    other->Assign(nullptr);
    EXPECT_EQ(other->ElementCount(), 0);
}

// With true, the IPTC data counts only as tag 33723 in the general section, while tag 1000 in
// details is refused; with false, the ID does not matter.
TEST_F(ExifTagTest, IsAnIPTCBlockOnlyAsTag33723WithAHeader) {
    Bytes iptc = {0x1C, 0x02, 0x05, 0x00, 0x01, 'x', 0, 0};
    EXPECT_TRUE(Tag(33723, tdLong, iptc, &General)->IsIPTCBlock(true));
    EXPECT_FALSE(Tag(1000, tdUndefined, iptc)->IsIPTCBlock(true));
    EXPECT_TRUE(Tag(1001, tdUndefined, iptc)->IsIPTCBlock(false));
    EXPECT_EQ(test::ContentOf(Tag(1002, tdByte, {1, 2})->Data()), (Bytes{1, 2}));
}

// An entry with type 14 loads as an empty, malformed UNDEFINED tag rather than stopping the load,
// and the section records leBadTagHeader; the tags around it load normally.
TEST(ExifTagLoad, TakesFoundEntriesAndMakesMalformedOnesEmpty) {
    Bytes tiff = test::BuildTiff(
        true,
        {{{{271, tdAscii, 6, test::Ascii("Canon")}, {300, 14, 1}, {301, tdShort, 2, test::Shorts({1, 2})}}}});
    auto stream = test::StreamOf(tiff);
    auto parser = OpenTiffParser(*stream);
    auto chain = parser->GetEnumerator();
    ASSERT_TRUE(chain.MoveNext());
    TExifSection section(nullptr, esGeneral);
    section.LoadFromDirectory(*chain.Current(), false);
    ASSERT_EQ(section.Count(), 3);
    EXPECT_EQ(section.Find(271)->AsString(), "Canon");
    TExifTag* bad = section.Find(300);
    EXPECT_FALSE(bad->WellFormed());
    EXPECT_EQ(bad->DataType(), tdUndefined);
    EXPECT_EQ(bad->ElementCount(), 0);
    EXPECT_EQ(section.Find(301)->AsString(), "1,2");
    // A loaded tag remembers the data offset the parser found for its entry.
    EXPECT_EQ(section.Find(271)->OriginalDataOffset(), (*chain.Current()->TagInfo())[0].DataOffset);
    EXPECT_EQ(section.LoadErrors(), TMetadataLoadErrors{leBadTagHeader});
}

}  // namespace
}  // namespace lumivo
