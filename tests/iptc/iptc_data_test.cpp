/*
 * Tests the IPTC container and its records and datasets: loading and saving the raw dataset bytes,
 * how the UTF-8 marker dataset and the UTF8Encoded setting decide and convert text, extended and
 * damaged size fields, ordering and index rules within a record, numeric datasets, lazily held
 * blocks, Assign, and walking a record while deleting from it. Saved and Load send the data
 * through memory streams, so each test sees exactly the bytes written or read. Datasets are built
 * as byte arrays: a 0x1C tag byte, the record number, the dataset number, then the size and the
 * data.
 */
#include "exif/iptc/iptc_data.h"

#include <gtest/gtest.h>

#include <functional>

#include "exif/platform/exceptions.h"
#include "support/exif_fixtures.h"
#include "support/test_support.h"

namespace lumivo {
namespace {

using test::Bytes;

Bytes Saved(TIPTCData& data) {
    TMemoryStream out;
    data.SaveToStream(out);
    // The whole stream content, not just what follows the current position.
    return test::ContentOf(out);
}

void Load(TIPTCData& data, const Bytes& bytes) {
    auto stream = test::StreamOf(bytes);
    data.LoadFromStream(*stream);
}

std::vector<int> IDs(const TIPTCSection& section) {
    std::vector<int> ids;
    for (const auto& tag : section.Tags()) ids.push_back(tag->ID());
    return ids;
}

// Record 2, dataset 25 (0x19), a two-byte size of 3, then the three text bytes.
const Bytes Caption = {0x1C, 0x02, 0x19, 0x00, 0x03, 'a', 'b', 'c'};
// The dataset that SetUTF8Encoded(true) writes ahead of the others, and whose presence on load
// makes UTF8Encoded true.
const Bytes Marker = {0x1C, 0x01, 0x5A, 0x00, 0x03, 0x1B, 0x25, 0x47};

TEST(IPTCData, ReadsAndWritesDatasets) {
    TIPTCData data;
    Load(data, Caption);
    EXPECT_EQ(data.Section(2).Find(25)->AsString(), "abc");
    EXPECT_FALSE(data.UTF8Encoded());
    // Without the marker the data is read as 8-bit and saved back to exactly the same bytes.
    EXPECT_EQ(Saved(data), Caption);
    data.SetUTF8Encoded(true);
    EXPECT_EQ(Saved(data), test::Concat({Marker, Caption}));
}

TEST(IPTCData, TheMarkerOrTheSettingMakeTextUTF8) {
    TIPTCData marked;
    Load(marked, test::Concat({Marker, {0x1C, 0x02, 0x19, 0x00, 0x02, 0xC3, 0xA4}}));
    EXPECT_TRUE(marked.UTF8Encoded());
    // The expected strings are UTF-8 in the source file, so AsString always gives UTF-8, whatever
    // the container holds.
    EXPECT_EQ(marked.Section(2).Find(25)->AsString(), "ä");
    TIPTCData plain;
    Load(plain, {0x1C, 0x02, 0x19, 0x00, 0x01, 0xE4});
    // With no marker, the single byte 0xE4 is read as Windows-1252 text.
    EXPECT_EQ(plain.Section(2).Find(25)->AsString(), "ä");  // Windows-1252
    TIPTCData assumed;
    // Set before loading, so the two UTF-8 bytes are read as one character without any marker
    // present.
    assumed.AlwaysAssumeUTF8Encoding = true;
    Load(assumed, {0x1C, 0x02, 0x19, 0x00, 0x02, 0xC3, 0xA4});
    EXPECT_EQ(assumed.Section(2).Find(25)->AsString(), "ä");
}

TEST(IPTCData, SwitchingTheEncodingKeepsTheText) {
    TIPTCData data;
    Load(data, test::Concat({Marker, {0x1C, 0x02, 0x19, 0x00, 0x02, 0xC3, 0xA4}}));
    data.SetUTF8Encoded(false);
    // ReadUTF8String returns the stored bytes raw, so this shows they were converted to the single
    // 8-bit byte.
    EXPECT_EQ(data.Section(2).Find(25)->ReadUTF8String(), "\xE4");
    EXPECT_EQ(data.Section(2).Find(25)->AsString(), "ä");
    Bytes saved = Saved(data);
    // Saving after the switch drops the marker dataset along with the conversion.
    EXPECT_EQ(saved, (Bytes{0x1C, 0x02, 0x19, 0x00, 0x01, 0xE4}));  // the marker went too
}

struct TEncodingSwitchCase {
    const char* name;
    TIPTCSectionID record;
    TIPTCTagID dataset;
    Bytes utf8;  // as stored in a UTF-8 container
    Bytes ansi;  // as stored once the container is 8-bit
};

// Not valid UTF-8 and full of bytes a conversion would change, so any unwanted conversion of a
// binary dataset shows up.
const Bytes PreviewBytes = {0xFF, 0xD8, 0xC3, 0xA4, 0x80, 0x00, 0xE4};

// The first three cases are text datasets that get converted; the rest hold binary or numeric data
// and must come back byte for byte.
const TEncodingSwitchCase EncodingSwitchCases[] = {
    {"Keyword", 2, 25, {0xC3, 0xA4}, {0xE4}},
    {"Caption", 2, 120, {'a', 0xC3, 0xB6}, {'a', 0xF6}},
    {"PictureNumber", 3, 10, {0xC3, 0xA4}, {0xE4}},
    {"ObjectPreview", 2, 202, PreviewBytes, PreviewBytes},
    {"RasterizedCaption", 2, 125, PreviewBytes, PreviewBytes},
    {"PreviewFormat", 2, 200, {0x00, 0xE4}, {0x00, 0xE4}},
    {"ICCProfile", 3, 66, PreviewBytes, PreviewBytes},
    {"ObjectSizeAnnounced", 7, 90, {0x00, 0xC3, 0xA4, 0xFF}, {0x00, 0xC3, 0xA4, 0xFF}},
    {"Subfile", 8, 10, PreviewBytes, PreviewBytes},
    {"ConfirmedSize", 9, 10, {0x00, 0x00, 0xE4, 0x80}, {0x00, 0x00, 0xE4, 0x80}},
};

class IPTCEncodingSwitch : public testing::TestWithParam<TEncodingSwitchCase> {};

Bytes StoredBytes(TIPTCData& data, TIPTCSectionID record, TIPTCTagID dataset) {
    const std::string bytes = data.Section(record).Find(dataset)->ReadUTF8String();
    return Bytes(bytes.begin(), bytes.end());
}

TEST_P(IPTCEncodingSwitch, ConvertsOnlyText) {
    const TEncodingSwitchCase& c = GetParam();
    TIPTCData data;
    data.SetUTF8Encoded(true);
    // The bytes are written raw while the container is UTF-8, then it is switched off and back on,
    // so text datasets must survive a full round trip.
    data.Section(c.record).Add(c.dataset)->WriteBytes(std::string(c.utf8.begin(), c.utf8.end()));
    data.SetUTF8Encoded(false);
    EXPECT_EQ(StoredBytes(data, c.record, c.dataset), c.ansi);
    data.SetUTF8Encoded(true);
    EXPECT_EQ(StoredBytes(data, c.record, c.dataset), c.utf8);
}

INSTANTIATE_TEST_SUITE_P(Cases, IPTCEncodingSwitch, testing::ValuesIn(EncodingSwitchCases), test::TNameOf());

TEST(IPTCData, LongDatasetsUseTheExtendedSize) {
    TIPTCData data;
    data.SetUTF8Encoded(false);
    std::string big(40000, 'x');
    data.Section(2).Add(202)->WriteBytes(big);
    Bytes saved = Saved(data);
    // 40000 does not fit the plain two-byte size, so FF FC is followed by a four-byte size:
    // 0x00009C40 = 40000.
    EXPECT_EQ(Bytes(saved.begin(), saved.begin() + 9),
              (Bytes{0x1C, 0x02, 202, 0xFF, 0xFC, 0x00, 0x00, 0x9C, 0x40}));
    data.Section(2).Find(202)->WriteBytes(std::string(32767, 'y'));
    saved = Saved(data);
    // 32767 is the largest plain size (7F FF), so shrinking the dataset brings the short header
    // back.
    EXPECT_EQ(Bytes(saved.begin(), saved.begin() + 5), (Bytes{0x1C, 0x02, 202, 0x7F, 0xFF}));
    TIPTCData reread;
    Load(reread, saved);
    EXPECT_EQ(reread.Section(2).Find(202)->DataSize(), 32767);
}

TEST(IPTCData, NamedSectionsAreTheirRecords) {
    TIPTCData data;
    const struct {
        const char* name;
        TIPTCSection& (TIPTCData::*section)();
        TIPTCSectionID record;
    } named[] = {{"Envelope", &TIPTCData::EnvelopeSection, 1},
                 {"Application", &TIPTCData::ApplicationSection, 2},
                 {"FirstDescriptor", &TIPTCData::FirstDescriptorSection, 7},
                 {"ObjectData", &TIPTCData::ObjectDataSection, 8},
                 {"SecondDescriptor", &TIPTCData::SecondDescriptorSection, 9}};
    for (const auto& n : named) {
        SCOPED_TRACE(n.name);
        TIPTCSection& section = (data.*n.section)();
        // Each named accessor must return the same object as Section with that record number, not
        // a copy.
        EXPECT_EQ(&section, &data.Section(n.record));
        EXPECT_EQ(section.ID(), n.record);
    }
}

TEST(IPTCData, TrailingBytesAndShortDatasetsEndTheRead) {
    TIPTCData data;
    // Seven zero bytes after the last dataset do not form a dataset and end the read without an
    // error.
    Load(data, test::Concat({Caption, Bytes(7, 0)}));
    EXPECT_EQ(data.Section(2).Count(), 1);
    TIPTCData cut;
    Load(cut, {0x1C, 0x02, 0x19, 0x00, 0x06, 'a', 'b'});
    ASSERT_EQ(cut.Section(2).Count(), 1);
    // A declared size of 6 with only 2 bytes present keeps the size and pads with zeros.
    EXPECT_EQ(cut.Section(2).Find(25)->ReadUTF8String(), std::string("ab\0\0\0\0", 6));
    // A size that would ask for gigabytes is cut to the bytes there.
    TIPTCData hostile;
    // An extended size of 0x7FFFFFFF with one data byte present is cut to that one byte.
    Load(hostile, {0x1C, 0x02, 0x19, 0xFF, 0xFC, 0x7F, 0xFF, 0xFF, 0xFF, 'a'});
    EXPECT_EQ(hostile.Section(2).Find(25)->DataSize(), 1);
    // The largest size a plain header declares is kept; an extended one beyond the data is not.
    struct {
        Bytes header;
        int32_t kept;
    } const sizes[] = {{{0x1C, 0x02, 0x19, 0x7F, 0xFF}, 32767},
                       {{0x1C, 0x02, 0x19, 0xFF, 0xFE, 0x7F, 0xFF}, 32767},
                       {{0x1C, 0x02, 0x19, 0xFF, 0xFE, 0x80, 0x00}, 1},
                       {{0x1C, 0x02, 0x19, 0xFF, 0xFC, 0x00, 0xFF, 0xFF, 0xF0}, 1}};
    for (const auto& size : sizes) {
        TIPTCData loaded;
        Load(loaded, test::Concat({size.header, Bytes{'a'}}));
        ASSERT_EQ(loaded.Section(2).Count(), 1);
        EXPECT_EQ(loaded.Section(2).Find(25)->DataSize(), size.kept);
    }
}

TEST(IPTCSection, AddKeepsOrderAndPutsRepeatsFirst) {
    TIPTCData data;
    TIPTCSection& section = data.Section(2);
    TIPTCTag* first = section.Add(25);
    section.Add(5);
    TIPTCTag* second = section.Add(25);
    // Add keeps the record sorted by ID and puts a new dataset ahead of existing ones with the
    // same ID, so the second 25 comes before the first.
    EXPECT_EQ(IDs(section), (std::vector<int>{5, 25, 25}));
    EXPECT_EQ(section.GetTag(1), second);
    EXPECT_EQ(section.GetTag(2), first);
    // ID 0 sorts before everything else.
    section.Add(0);
    EXPECT_EQ(IDs(section), (std::vector<int>{0, 5, 25, 25}));
}

TEST(IPTCSection, MoveUnsortsAndSortRestores) {
    TIPTCData data;
    Load(data, {0x1C, 0x02, 0x05, 0x00, 0x00, 0x1C, 0x02, 0x19, 0x00, 0x00, 0x1C, 0x02, 0x37, 0x00, 0x00});
    TIPTCSection& section = data.Section(2);
    // Datasets loaded in ascending order leave the record flagged as sorted and unmodified.
    EXPECT_TRUE(section.DefinitelySorted());
    EXPECT_FALSE(section.Modified());
    section.Move(0, 2);
    EXPECT_FALSE(section.DefinitelySorted());
    EXPECT_EQ(IDs(section), (std::vector<int>{25, 55, 5}));
    // Once the record is not known to be sorted, Find cannot stop early and has to scan to the end
    // to find the dataset now at the end.
    EXPECT_NE(section.Find(5), nullptr);  // an unsorted record is searched to its end
    section.Sort();
    EXPECT_EQ(IDs(section), (std::vector<int>{5, 25, 55}));
    EXPECT_TRUE(section.Modified());
    // Remove returns the index the dataset had (1) and -1 when no dataset has that ID.
    EXPECT_EQ(section.Remove(25), 1);
    EXPECT_EQ(section.Remove(99), -1);
    EXPECT_TRUE(section.TagExists(5, 0));
    EXPECT_FALSE(section.TagExists(5, 1));
}

TEST(IPTCSection, IndexesOutOfRangeRaiseAListErrorAndChangeNothing) {
    TIPTCData data;
    TIPTCSection& section = data.Section(2);
    section.Append(5);
    section.Append(25);
    // Cleared so the loop can show that a failing call does not mark the record as modified.
    section.SetModified(false);
    struct {
        const char* name;
        std::function<void()> call;
    } const cases[] = {
        {"GetTag(-1)", [&] { section.GetTag(-1); }},
        {"GetTag(Count)", [&] { section.GetTag(2); }},
        {"Insert(-1)", [&] { section.Insert(-1, 7); }},
        {"Insert(Count + 1)", [&] { section.Insert(3, 7); }},
        {"Delete(Count)", [&] { section.Delete(2); }},
        {"Move from Count", [&] { section.Move(2, 0); }},
        {"Move to Count", [&] { section.Move(0, 2); }},
        {"Move to -1", [&] { section.Move(1, -1); }},
        {"Index := Count", [&] { section.GetTag(0)->SetIndex(2); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_THROW(c.call(), EListError);
        EXPECT_EQ(IDs(section), (std::vector<int>{5, 25}));
        EXPECT_FALSE(section.Modified());
    }
    // The edges themselves are in range.
    EXPECT_EQ(section.Insert(2, 90)->Index(), 2);
    section.Move(2, 0);
    EXPECT_EQ(IDs(section), (std::vector<int>{90, 5, 25}));
}

TEST(IPTCTag, UpdateDataMayCopyFromItsOwnBytes) {
    TIPTCData data;
    TIPTCTag* tag = data.Section(2).Add(25);
    tag->WriteBytes("abc");
    // The source pointer lies inside the dataset's own buffer, whole or offset by one, so
    // UpdateData must not invalidate it before copying.
    tag->UpdateData(3, tag->Data());
    EXPECT_EQ(tag->ReadUTF8String(), "abc");
    tag->UpdateData(2, tag->Data() + 1);
    EXPECT_EQ(tag->ReadUTF8String(), "bc");
    tag->UpdateData("xy");
    EXPECT_EQ(tag->ReadUTF8String(), "xy");
}

TEST(IPTCTag, NumericDatasetsReadAndWriteNumbers) {
    TIPTCData data;
    TIPTCTag* version = data.Section(2).Add(0);
    version->UpdateData(2, "\x00\x04");
    // Dataset 2:0 is numeric: the two bytes, high byte first, 00 04 read as 4.
    EXPECT_EQ(version->AsString(), "4");
    version->SetAsString("258");
    // 258 = 0x0102, stored as two bytes, high byte first.
    EXPECT_EQ(version->ReadUTF8String(), std::string("\x01\x02", 2));
    EXPECT_THROW(version->SetAsString("four"), EConvertError);
    // A string that is not a number throws EConvertError and leaves the old value.
    EXPECT_EQ(version->AsString(), "258");
    TIPTCTag* envelope = data.Section(1).Add(20);
    envelope->UpdateData(4, "\xFF\xFF\xFF\xFE");
    // The four bytes of 1:20 are read as a signed number, so FF FF FF FE is -2.
    EXPECT_EQ(envelope->AsString(), "-2");
    TIPTCTag* text = data.Section(2).Add(120);
    text->SetAsString("12");
    // A text dataset stores the characters themselves, not a binary number.
    EXPECT_EQ(text->ReadUTF8String(), "12");
}

TEST(IPTCData, LazyBlocksAreWrittenBackUntouched) {
    auto block = std::make_shared<TMetadataBlock>();
    Bytes bytes = test::Concat({Caption, Bytes(3, 0)});
    block->Data().WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
    TIPTCData data;
    // The block is kept unparsed until a section is touched; the data counts as present but
    // unmodified.
    data.SetDataToLazyLoad(block);
    EXPECT_FALSE(data.Empty());
    EXPECT_FALSE(data.Modified());
    // An untouched lazy block is saved byte for byte, including the three trailing zeros that
    // parsing would drop.
    EXPECT_EQ(Saved(data), bytes);
    TIPTCData shared;
    shared.Assign(&data);
    // Assign from a data object that is still lazy shares the same block pointer instead of
    // parsing it.
    EXPECT_EQ(shared.DataToLazyLoad(), block);
    EXPECT_EQ(data.Section(2).Find(25)->AsString(), "abc");
    // Touching a section parses the block and releases it.
    EXPECT_EQ(data.DataToLazyLoad(), nullptr);
}

struct TAssignCase {
    const char* name;
    Bytes source;
    std::vector<std::pair<int, std::string>> copied;  // record 2 after the copy, in order
    int found5;                                       // the index Find(5) gives in the copy
};

const TAssignCase AssignCases[] = {
    {"RepeatedKeywordsKeepTheirOrder",
     {0x1C, 0x02, 0x05, 0x00, 0x01, 't', 0x1C, 0x02, 0x19, 0x00, 0x01, 'a',
      0x1C, 0x02, 0x19, 0x00, 0x01, 'b', 0x1C, 0x02, 0x19, 0x00, 0x01, 'c'},
     {{5, "t"}, {25, "a"}, {25, "b"}, {25, "c"}},
     0},
    {"AnUnsortedRecordStaysAsItIs",
     {0x1C, 0x02, 0x19, 0x00, 0x01, 'x', 0x1C, 0x02, 0x05, 0x00, 0x01, 'y', 0x1C, 0x02, 0x19, 0x00, 0x01,
      'z'},
     {{25, "x"}, {5, "y"}, {25, "z"}},
     1},
};

class IPTCAssign : public testing::TestWithParam<TAssignCase> {};

TEST_P(IPTCAssign, CopiesEveryRecordInItsOrder) {
    const TAssignCase& c = GetParam();
    TIPTCData source;
    Load(source, c.source);
    TIPTCData copy;
    // A dataset in record 3 that Assign must wipe, shown by the count of 0 below.
    copy.Section(3).Add(1);
    copy.Assign(&source);
    EXPECT_EQ(copy.Section(3).Count(), 0);
    std::vector<std::pair<int, std::string>> copied;
    for (const auto& tag : copy.Section(2).Tags()) copied.emplace_back(tag->ID(), tag->ReadUTF8String());
    EXPECT_EQ(copied, c.copied);
    ASSERT_NE(copy.Section(2).Find(5), nullptr);
    // found5 is the index of dataset 5 in the copy, which depends on whether the record was
    // sorted.
    EXPECT_EQ(copy.Section(2).Find(5)->Index(), c.found5);
}

INSTANTIATE_TEST_SUITE_P(Cases, IPTCAssign, testing::ValuesIn(AssignCases), test::TNameOf());

TEST(IPTCData, AssigningNothingClears) {
    TIPTCData copy;
    Load(copy, Caption);
    copy.Assign(nullptr);
    EXPECT_TRUE(copy.Empty());
    // Record 10 does not exist, so Section throws EListError, even on cleared data.
    EXPECT_THROW(copy.Section(10), EListError);
}

TEST(IPTCSectionEnumerator, VisitsEveryDatasetOnceWhileTheCurrentIsDeleted) {
    TIPTCData iptc;
    TIPTCSection& section = iptc.Section(2);
    for (int id : {5, 25, 25, 80, 120}) {
        section.Append(static_cast<TIPTCTagID>(id))->WriteBytes(std::to_string(id));
    }
    std::vector<int> seen;
    for (TIPTCTag* tag : section.Tags()) {
        seen.push_back(tag->ID());
        // Deleting the current dataset must not skip the next one; the deleted object is still
        // readable and Section returns null for it.
        if (tag->ID() == 25 || tag->ID() == 120) tag->Delete();
        EXPECT_EQ(tag->ReadUTF8String(), std::to_string(tag->ID()));
        EXPECT_EQ(tag->Section(), tag->ID() == 25 || tag->ID() == 120 ? nullptr : &section);
    }
    // Every one of the five datasets was visited once, including the second 25 that followed a
    // deleted one.
    EXPECT_EQ(seen, (std::vector<int>{5, 25, 25, 80, 120}));
    EXPECT_EQ(section.Count(), 2);
    for (TIPTCTag* tag : section.Tags()) {
        // With 5 and 80 left, removing 80 while at 5 ends the walk, so only 5 is added.
        if (tag->ID() == 5) section.Remove(80);  // a later dataset goes: the walk ends early
        seen.push_back(tag->ID());
    }
    EXPECT_EQ(seen, (std::vector<int>{5, 25, 25, 80, 120, 5}));
}

}  // namespace
}  // namespace lumivo
