/*
 * Exercises the TIFF reader end to end: header detection for plain TIFF and for camera raws whose
 * first four bytes differ from TIFF's, walking the directory chain, parsing entries and coping
 * with damaged counts, offsets and types, opening sub-directories, finding and loading a
 * thumbnail, reading a lone directory and free-standing tags. Most tests build a structure with
 * BuildTiff and open it through Parse, which keeps the stream, the parser and the collected chain
 * together. They then inspect the found directories' tags, counts and load errors. TSparseStream
 * fakes a 4 GiB file to reach offsets whose sign matters. A corpus test ends with randomly damaged
 * copies passed to ReadEverything, which tolerates only EInvalidTiffData.
 */
#include "exif/tiff/tiff_parser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>

#include "exif/base/exif_exceptions.h"
#include "support/test_support.h"
#include "support/tiff_builder.h"

namespace lumivo {
namespace {

using test::BuildTiff;
using test::Bytes;
using test::StreamOf;
using test::TTiffDir;
using test::TTiffEntry;

// One row of the header table: the bytes, what DetectTiffHeader answers, whether OpenTiffParser
// accepts them, and the byte order expected when it does. The case "NoOffset" separates detected
// from valid: five bytes are enough to be detected, but opening also needs the four-byte
// first-directory offset.
struct THeaderCase {
    const char* name;
    Bytes bytes;
    bool detected;
    bool valid;
    TEndianness endianness;
    int32_t firstOffset;
};

class TiffHeader : public testing::TestWithParam<THeaderCase> {};

TEST_P(TiffHeader, IsDetectedOrRefused) {
    const auto& c = GetParam();
    auto stream = StreamOf(c.bytes);
    // Only checked for valid rows, where DetectTiffHeader must have set it.
    TEndianness order = SmallEndian;
    EXPECT_EQ(DetectTiffHeader(*stream, order, false), c.detected);
    // Detection must leave the stream at 0, since OpenTiffParser below reads the same stream from
    // its start.
    EXPECT_EQ(stream->Position(), 0);
    if (!c.valid) {
        try {
            OpenTiffParser(*stream);
            FAIL() << "no exception";
        } catch (const EInvalidTiffData& e) {
            // The message is compared word for word, so a change to the exception text breaks this
            // test.
            EXPECT_EQ(e.Message(), "Invalid TIFF data");
        }
        return;
    }
    EXPECT_EQ(order, c.endianness);
    auto parser = OpenTiffParser(*stream);
    EXPECT_EQ(parser->Endianness(), c.endianness);
    // BasePosition 0: the header sits at the very start of the stream.
    EXPECT_EQ(parser->BasePosition(), 0);
}

// The byte order is taken from how 42 is stored, not from the two letters. In "OrderFromTheNumber"
// the bytes 0x2A 0x00 read as 42 only little-endian, so "MM" is overruled, while "WrongMark" with
// mixed letters is refused outright.
INSTANTIATE_TEST_SUITE_P(
    Cases, TiffHeader,
    testing::Values(THeaderCase{"Little", {'I', 'I', 0x2A, 0, 8, 0, 0, 0}, true, true, SmallEndian, 8},
                    THeaderCase{"Big", {'M', 'M', 0, 0x2A, 0, 0, 0, 8}, true, true, BigEndian, 8},
                    THeaderCase{
                        "OrderFromTheNumber", {'M', 'M', 0x2A, 0, 8, 0, 0, 0}, true, true, SmallEndian, 8},
                    THeaderCase{"ThreeBytes", {'I', 'I', 0x2A}, false, false, SmallEndian, 0},
                    THeaderCase{"Not42", {'I', 'I', 0x2B, 0, 8, 0, 0, 0}, false, false, SmallEndian, 0},
                    THeaderCase{"NoOffset", {'I', 'I', 0x2A, 0, 8}, true, false, SmallEndian, 0},
                    THeaderCase{"WrongMark", {'I', 'M', 0x2A, 0, 8, 0, 0, 0}, false, false, SmallEndian, 0}),
    [](const auto& tc) { return tc.param.name; });

// The raws that keep the TIFF layout behind numbers of their own are read only when asked for.
struct TRawHeaderCase {
    const char* name;
    Bytes bytes;
    // Whether the header is accepted once camera raws are asked for with
    // TTiffHeaderKinds::TiffOrCameraRaw.
    bool raw;
    TEndianness endianness;
};

class CameraRawHeader : public testing::TestWithParam<TRawHeaderCase> {};

TEST_P(CameraRawHeader, IsReadOnlyWhereRawsAreAccepted) {
    const auto& c = GetParam();
    auto stream = StreamOf(c.bytes);
    // Starting from the opposite byte order proves that the check at the end sees a value written
    // by DetectTiffHeader, not the initial one.
    TEndianness order = c.endianness == BigEndian ? SmallEndian : BigEndian;
    // With the default kinds every raw signature is refused, whatever the third argument.
    EXPECT_FALSE(DetectTiffHeader(*stream, order, true));
    EXPECT_THROW(OpenTiffParser(*stream), EInvalidTiffData);
    // A refused open must leave the stream at 0, or the detection below would read from the wrong
    // place.
    ASSERT_EQ(stream->Position(), 0);
    EXPECT_EQ(DetectTiffHeader(*stream, order, false, TTiffHeaderKinds::TiffOrCameraRaw), c.raw);
    EXPECT_EQ(stream->Position(), 0);
    if (!c.raw) {
        EXPECT_THROW(OpenTiffParser(*stream, TTiffHeaderKinds::TiffOrCameraRaw), EInvalidTiffData);
        return;
    }
    EXPECT_EQ(order, c.endianness);
    auto parser = OpenTiffParser(*stream, TTiffHeaderKinds::TiffOrCameraRaw);
    EXPECT_EQ(parser->Endianness(), c.endianness);
    auto directories = parser->GetEnumerator();
    ASSERT_TRUE(directories.MoveNext());
    // The single entry WithHeader builds, reached through the raw's header.
    EXPECT_EQ(directories.Current()->Count(), 1);
}

// One directory with one entry (an image width of 8) behind the header's first four bytes.
Bytes WithHeader(const char (&start)[5]) {
    // The first letter picks the byte order BuildTiff writes, so the kept offset and the entry
    // match the signature's order.
    const bool big = start[0] == 'M';
    Bytes file = BuildTiff(big, {{{{256, tdShort, 1, test::Shorts({8})}}}});
    // Only four bytes are copied: the byte order letters and the number are replaced, and the
    // first-directory offset BuildTiff wrote at 4 stays. The literal's fifth char, its terminator,
    // is not copied, so "IIU\0" copies 'I', 'I', 'U', 0.
    std::copy(start, start + 4, file.begin());
    return file;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CameraRawHeader,
    testing::Values(TRawHeaderCase{"Panasonic", WithHeader("IIU\0"), true, SmallEndian},
                    TRawHeaderCase{"Olympus", WithHeader("IIRO"), true, SmallEndian},
                    TRawHeaderCase{"OlympusS", WithHeader("IIRS"), true, SmallEndian},
                    TRawHeaderCase{"OlympusBigEndian", WithHeader("MMOR"), true, BigEndian},
                    // Only the four signatures: other numbers, and the raws' numbers in the other
                    // byte order, are no header.
                    TRawHeaderCase{"PanasonicBigEndian", WithHeader("MM\0U"), false, BigEndian},
                    TRawHeaderCase{"OlympusLittleEndianMark", WithHeader("MMRO"), false, BigEndian},
                    TRawHeaderCase{"OtherNumber", WithHeader("IIUU"), false, SmallEndian}),
    [](const auto& tc) { return tc.param.name; });

// StreamOf's result is passed itself rather than dereferenced, so the overload taking the stream
// is used. Two bytes are too short for any header.
TEST(TiffHeader, AnOwnedStreamIsFreedWhenTheHeaderIsBad) {
    EXPECT_THROW(OpenTiffParser(StreamOf({'X', 'X'})), EInvalidTiffData);
}

// Collects the directories in chain order by running the enumerator to its end.
std::vector<std::shared_ptr<IFoundTiffDirectory>> Chain(const std::shared_ptr<ITiffParser>& parser) {
    std::vector<std::shared_ptr<IFoundTiffDirectory>> dirs;
    for (const auto& d : parser->GetEnumerator()) dirs.push_back(d);
    return dirs;
}

// Keeps the stream beside the parser that was opened on a reference to it. Members are destroyed
// in reverse order, so dirs and parser go before the stream they read.
struct TFixture {
    std::unique_ptr<TMemoryStream> stream;
    std::shared_ptr<ITiffParser> parser;
    std::vector<std::shared_ptr<IFoundTiffDirectory>> dirs;
};

TFixture Parse(const Bytes& bytes) {
    TFixture f;
    f.stream = StreamOf(bytes);
    f.parser = OpenTiffParser(*f.stream);
    f.dirs = Chain(f.parser);
    return f;
}

// Returns an empty vector for a missing tag, so an absent tag and a tag with no data compare
// alike.
Bytes TagData(IFoundTiffDirectory& dir, TTiffTagID id) {
    std::shared_ptr<ITiffTag> tag;
    if (!dir.LookupTag(id, tag)) return {};
    return test::ContentOf(tag->Data());
}

// The expected data is built the same way for both byte orders, so Data() must return values in
// host order whatever the file's order. The six types mix values kept in the entry with
// out-of-line ones.
TEST(TiffParser, ReadsEntriesInBothByteOrders) {
    for (bool big : {false, true}) {
        SCOPED_TRACE(big ? "big-endian" : "little-endian");
        auto f = Parse(BuildTiff(big, {{{{256, tdShort, 1, test::Shorts({640})},
                                         {271, tdAscii, 6, test::Ascii("Canon")},
                                         {282, tdRational, 1, test::Rationals({{72, 1}})},
                                         {300, tdShort, 3, test::Shorts({1, 2, 0xABCD})},
                                         {301, tdDouble, 1, test::Doubles({1.5})},
                                         {302, tdSShort, 2, test::Shorts({0xFFFF, 2})}}}}));
        ASSERT_EQ(f.dirs.size(), 1u);
        auto& dir = *f.dirs[0];
        EXPECT_TRUE(dir.LoadErrors().IsEmpty());
        EXPECT_EQ(dir.Count(), 6);
        EXPECT_EQ(dir.DirIndex(), 0);
        EXPECT_TRUE(dir.IsLastInChain());
        EXPECT_EQ(TagData(dir, 256), test::Shorts({640}));
        EXPECT_EQ(TagData(dir, 271), test::Ascii("Canon"));
        EXPECT_EQ(TagData(dir, 282), test::Rationals({{72, 1}}));
        EXPECT_EQ(TagData(dir, 300), test::Shorts({1, 2, 0xABCD}));
        EXPECT_EQ(TagData(dir, 301), test::Doubles({1.5}));
        EXPECT_EQ(TagData(dir, 302), test::Shorts({0xFFFF, 2}));
    }
}

// An entry is 12 bytes: ID, type, count, then a four-byte value field at +8. Two SHORTs take 4
// bytes and fit there; three take 6 and go out of line. The first entry starts at 10, after the
// 8-byte header and the 2-byte entry count.
TEST(TiffParser, SmallDataLivesInTheEntryLargerDataElsewhere) {
    auto f = Parse(BuildTiff(
        false, {{{{300, tdShort, 2, test::Shorts({1, 2})}, {301, tdShort, 3, test::Shorts({1, 2, 3})}}}}));
    const auto& tags = *f.dirs[0]->TagInfo();
    EXPECT_EQ(tags[0].DataOffset, tags[0].HeaderOffset + 8);
    EXPECT_EQ(tags[0].HeaderOffset, 10u);
    EXPECT_NE(tags[1].DataOffset, tags[1].HeaderOffset + 8);
    EXPECT_EQ(TagData(*f.dirs[0], 301), test::Shorts({1, 2, 3}));
}

// Writing through Data() throws EStreamError. A found tag's Parent is the directory it was found
// in.
TEST(TiffParser, FoundTagsAreReadOnlyBlocks) {
    auto f = Parse(BuildTiff(
        false, {{{{700, tdByte, 4, {1, 2, 3, 4}}, {33723, tdLong, 2, {0x1C, 2, 0, 0, 0, 0, 0, 0}}}}}));
    std::shared_ptr<ITiffTag> xmp, iptc;
    ASSERT_TRUE(f.dirs[0]->LookupTag(700, xmp));
    ASSERT_TRUE(f.dirs[0]->LookupTag(33723, iptc));
    EXPECT_THROW(xmp->Data().WriteBuffer("x", 1), EStreamError);
    EXPECT_EQ(xmp->Parent(), f.dirs[0].get());
    EXPECT_TRUE(iptc->IsIPTCBlock(true));
    EXPECT_FALSE(xmp->IsIPTCBlock(true));
    EXPECT_FALSE(xmp->IsExifBlock(false));
}

// Five entries are written but a count of 100 is claimed, and the file is cut right after them at
// 8 + 2 + 5 * 12 + 4 = 74 bytes. The parser keeps the five that fit and records leBadTagCount.
TEST(TiffParser, AnEntryCountBeyondTheStreamIsCut) {
    std::vector<TTiffEntry> entries;
    for (uint16_t id = 1; id <= 5; ++id) entries.push_back({id, tdShort, 1, test::Shorts({id})});
    TTiffDir dir{entries};
    dir.countField = 100;
    dir.nextOffset = 0;
    Bytes tiff = BuildTiff(false, {dir});
    tiff.resize(8 + 2 + 5 * 12 + 4);
    auto f = Parse(tiff);
    EXPECT_EQ(f.dirs[0]->Count(), 5);
    EXPECT_EQ(f.dirs[0]->LoadErrors(), TMetadataLoadErrors{leBadTagCount});
}

// Type 14 makes an entry malformed. A single malformed entry is kept, with zero data size and
// leBadTagHeader. In the second file entries 2 and 3 are both malformed: entry 2 stays, the
// directory ends at 3, entry 4 is lost, and leBadTagCount joins leBadTagHeader.
TEST(TiffParser, OneMalformedEntryStaysTwoInARowCutTheDirectory) {
    auto one = Parse(BuildTiff(
        false, {{{{1, tdShort, 1, test::Shorts({1})}, {2, 14, 1}, {3, tdShort, 1, test::Shorts({3})}}}}));
    EXPECT_EQ(one.dirs[0]->Count(), 3);
    EXPECT_EQ(one.dirs[0]->LoadErrors(), TMetadataLoadErrors{leBadTagHeader});
    EXPECT_EQ((*one.dirs[0]->TagInfo())[1].DataSize(), 0);
    EXPECT_TRUE(TagData(*one.dirs[0], 2).empty());

    auto two = Parse(
        BuildTiff(false, {{{{1, tdShort, 1, test::Shorts({1})}, {2, 14, 1}, {3, 0, 1}, {4, tdShort, 1}}}}));
    EXPECT_EQ(two.dirs[0]->Count(), 2);
    EXPECT_EQ(two.dirs[0]->LoadErrors(), (TMetadataLoadErrors{leBadTagHeader, leBadTagCount}));
}

// The count of 50 already runs past the stream; then a single malformed entry is enough to end the
// directory, and since it is the first, nothing is left.
TEST(TiffParser, AMalformedFirstEntryAfterACutCountEmptiesTheDirectory) {
    TTiffDir dir{{{1, 14, 1}, {2, tdShort, 1}}};
    dir.countField = 50;
    Bytes tiff = BuildTiff(false, {dir});
    auto f = Parse(tiff);
    EXPECT_EQ(f.dirs[0]->Count(), 0);
    EXPECT_EQ(f.dirs[0]->LoadErrors(), (TMetadataLoadErrors{leBadTagHeader, leBadTagCount}));
}

// The sixth field writes a raw offset as given. Two LONGs need 8 bytes out of line: offset 4 would
// start inside the header, and 0xFFFFFF00 lies past the end. The first entry stays, marked by an
// ElementCount of -1.
TEST(TiffParser, DataOffsetsOutsideTheStreamMakeAnEntryMalformed) {
    auto f = Parse(BuildTiff(false, {{{{1, tdLong, 2, {}, -1, 4u},
                                       {2, tdLong, 2, {}, -1, 0xFFFFFF00u},
                                       {3, tdLong, 2, test::Longs({7, 8})}}}}));
    const auto& tags = *f.dirs[0]->TagInfo();
    ASSERT_EQ(tags.size(), 1u);  // the second malformed entry in a row is dropped with the rest
    EXPECT_EQ(tags[0].ElementCount, -1);
    EXPECT_EQ(f.dirs[0]->LoadErrors(), (TMetadataLoadErrors{leBadTagHeader, leBadTagCount}));
}

// 0x7FFFFFFF doubles of 8 bytes each would overflow a 32-bit size. The entry stays but is not well
// formed, and because it is the only bad one, the next entry is still read.
TEST(TiffParser, HugeCountsNeitherOverflowNorAllocate) {
    auto f = Parse(
        BuildTiff(false, {{{{1, tdDouble, 0x7FFFFFFF, {}, -1, 16u}, {2, tdShort, 1, test::Shorts({5})}}}}));
    const auto& tags = *f.dirs[0]->TagInfo();
    ASSERT_EQ(tags.size(), 2u);
    EXPECT_FALSE(tags[0].IsWellFormed());
    EXPECT_EQ(TagData(*f.dirs[0], 2), test::Shorts({5}));
}

// Byte 4 is the low byte of the little-endian first-directory offset: 0xF0 gives 240, far past
// this small file. A directory is still listed, empty and marked leBadOffset.
TEST(TiffParser, ADirectoryOutsideTheStreamIsEmptyWithABadOffset) {
    TTiffDir first{{{1, tdShort, 1}}};
    first.nextOffset = 0;
    Bytes tiff = BuildTiff(false, {first});
    tiff[4] = 0xF0;  // first directory far beyond the end
    auto f = Parse(tiff);
    ASSERT_EQ(f.dirs.size(), 1u);
    EXPECT_EQ(f.dirs[0]->Count(), 0);
    EXPECT_EQ(f.dirs[0]->LoadErrors(), TMetadataLoadErrors{leBadOffset});
    // With 0xFF in byte 7 the offset becomes 0xFF0000F8, negative as a signed 32-bit value, and
    // gets the same treatment.
    tiff[4] = 0xF8;  // negative
    tiff[7] = 0xFF;
    auto g = Parse(tiff);
    EXPECT_EQ(g.dirs[0]->LoadErrors(), TMetadataLoadErrors{leBadOffset});
}

// Two chained directories: the first is not last, and the second has index 1.
TEST(TiffParserChain, EndsAtZeroAtAnOffsetTooLargeAndAtALoop) {
    auto two = Parse(BuildTiff(false, {{{{1, tdShort, 1}}}, {{{2, tdShort, 1}}}}));
    ASSERT_EQ(two.dirs.size(), 2u);
    EXPECT_FALSE(two.dirs[0]->IsLastInChain());
    EXPECT_TRUE(two.dirs[1]->IsLastInChain());
    EXPECT_EQ(two.dirs[1]->DirIndex(), 1);

    // A next offset of 100000 lies past the end, so the chain stops there and the directory counts
    // as last.
    TTiffDir far{{{1, tdShort, 1}}};
    far.nextOffset = 100000;
    auto tooFar = Parse(BuildTiff(false, {far}));
    ASSERT_EQ(tooFar.dirs.size(), 1u);
    EXPECT_TRUE(tooFar.dirs[0]->IsLastInChain());

    // A loop back to 8 ends the chain after both directories; a directory pointing at itself
    // yields one.
    TTiffDir a{{{1, tdShort, 1}}}, b{{{2, tdShort, 1}}};
    b.nextOffset = 8;  // back to the first directory
    auto loop = Parse(BuildTiff(false, {a, b}));
    EXPECT_EQ(loop.dirs.size(), 2u);
    TTiffDir self{{{1, tdShort, 1}}};
    self.nextOffset = 8;
    EXPECT_EQ(Parse(BuildTiff(false, {self})).dirs.size(), 1u);
}

// 20000 directories, the last pointing back to the middle one at index 10000. Each is listed once,
// in order, and the loop ends the chain instead of repeating the second half.
TEST(TiffParserChain, ALongChainThatLoopsBackEndsAfterEveryDirectoryOnce) {
    constexpr int Length = 20000;
    std::vector<TTiffDir> dirs(Length, TTiffDir{{{1, tdShort, 1}}});
    dirs.back().nextOffset = static_cast<int32_t>(TiffDirOffset(dirs, Length / 2));
    auto f = Parse(BuildTiff(false, dirs));
    ASSERT_EQ(f.dirs.size(), static_cast<size_t>(Length));
    EXPECT_EQ(f.dirs.back()->DirIndex(), Length - 1);
}

// Entries are stored as 256, 305, 300. Looking for 300 reaches 305 first, which is larger, so the
// lookup gives up although 300 exists. TagExists also checks the type against the given set and
// the count against bounds: a count of 1 fails a minimum of 2.
TEST(TiffParser, LookupStopsAtTheFirstLargerID) {
    auto f = Parse(BuildTiff(false, {{{{256, tdShort, 1}, {305, tdShort, 1}, {300, tdShort, 1}}}}));
    std::shared_ptr<ITiffTag> tag;
    EXPECT_TRUE(f.dirs[0]->LookupTag(305, tag));
    EXPECT_FALSE(f.dirs[0]->LookupTag(300, tag));
    EXPECT_TRUE(f.dirs[0]->TagExists(256, {tdShort}, 1, 1));
    EXPECT_FALSE(f.dirs[0]->TagExists(256, {tdLong}));
    EXPECT_FALSE(f.dirs[0]->TagExists(256, {tdShort}, 2));
}

// The enumerator gives the tags in stored order, with their IDs and counts.
TEST(TiffParser, EnumeratesTheTagsOfADirectory) {
    auto f =
        Parse(BuildTiff(true, {{{{1, tdShort, 1, test::Shorts({10})}, {2, tdLong, 1, test::Longs({20})}}}}));
    std::vector<std::pair<int, int>> seen;
    auto tags = f.dirs[0]->GetEnumerator();
    while (tags->MoveNext()) seen.emplace_back(tags->Current()->ID(), tags->Current()->ElementCount());
    EXPECT_EQ(seen, (std::vector<std::pair<int, int>>{{1, 1}, {2, 1}}));
}

// Three LONG entries point at directory 1, which is built off the chain (the false). 273 is not
// taken as a pointer, while 278 and 34665 open it. The opened directory's DirIndex is the ID of
// the tag that led to it, and its ParentDirectory is the directory holding that tag.
TEST(TiffSubDirectory, OpensOnlyWhatMayBeAnOffset) {
    std::vector<TTiffDir> dirs = {
        {{{273, tdLong, 1, {}, 1}, {278, tdLong, 1, {}, 1}, {34665, tdLong, 1, {}, 1}}},
        {{{1, tdShort, 1, test::Shorts({1})}, {2, tdShort, 1}, {3, tdShort, 1}}, false}};
    auto f = Parse(BuildTiff(false, dirs));
    std::shared_ptr<ITiffTag> strips, rows, exif;
    ASSERT_TRUE(f.dirs[0]->LookupTag(273, strips));
    ASSERT_TRUE(f.dirs[0]->LookupTag(278, rows));
    ASSERT_TRUE(f.dirs[0]->LookupTag(34665, exif));
    std::shared_ptr<IFoundTiffDirectory> sub;
    EXPECT_FALSE(f.parser->OpenSubDirectory(*strips, sub));
    EXPECT_FALSE(sub);
    ASSERT_TRUE(f.parser->OpenSubDirectory(*rows, sub));
    EXPECT_EQ(sub->DirIndex(), 278);
    ASSERT_TRUE(f.parser->OpenSubDirectory(*exif, sub));
    EXPECT_EQ(sub->Count(), 3);
    EXPECT_EQ(sub->ParentDirectory(), f.dirs[0].get());
    std::shared_ptr<IFoundTiffDirectory> byRecord;
    // The second overload opens from the directory and the entry's record instead of a tag object.
    ASSERT_TRUE(f.parser->OpenSubDirectory(f.dirs[0], (*f.dirs[0]->TagInfo())[2], byRecord));
    EXPECT_EQ(byRecord->DirIndex(), 34665);
}

// A stream of 4 GiB that holds a TIFF structure at its start and one more directory at offset
// FarOffset, zeros between, without allocating them: where a pointer's sign, not the stream's end,
// decides whether it can be followed.
class TSparseStream : public TStream {
public:
    // As an unsigned 32-bit offset this lies inside the fake stream; read as SLONG it is -16.
    static constexpr int64_t FarOffset = 0xFFFFFFF0;

    TSparseStream(Bytes head, Bytes far) : FHead(std::move(head)), FFar(std::move(far)) {}
    // Zero-fills the read window, then copies over it whatever parts of FHead and FFar overlap it.
    // Reading 16 bytes at FarOffset - 8, for example, yields 8 zeros and then FFar's first 8
    // bytes.
    int64_t Read(void* buffer, int64_t count) override {
        // At or past the end, the count clamps to 0.
        int64_t n = std::clamp<int64_t>(Size() - FPosition, 0, count);
        auto* out = static_cast<uint8_t*>(buffer);
        std::fill(out, out + n, uint8_t{0});
        auto overlay = [&](const Bytes& part, int64_t at) {
            int64_t from = std::max(FPosition, at),
                    to = std::min<int64_t>(FPosition + n, at + std::ssize(part));
            for (int64_t i = from; i < to; ++i) out[i - FPosition] = part[static_cast<size_t>(i - at)];
        };
        overlay(FHead, 0);
        overlay(FFar, FarOffset);
        FPosition += n;
        return n;
    }
    int64_t Write(const void*, int64_t) override { return 0; }
    // Seeking past Size is allowed because reads there return 0; only a position before 0 throws.
    int64_t Seek(int64_t offset, TSeekOrigin origin) override {
        int64_t base = origin == TSeekOrigin::soBeginning ? 0
                       : origin == TSeekOrigin::soCurrent ? FPosition
                                                          : Size();
        if (base + offset < 0) throw EStreamError("before the start");
        return FPosition = base + offset;
    }
    // The far part ends the stream, so Size is a little over 4 GiB without those bytes being held.
    int64_t Size() override { return FarOffset + std::ssize(FFar); }
    void SetSize(int64_t) override { throw EStreamError("fixed size"); }

private:
    Bytes FHead, FFar;
    int64_t FPosition = 0;
};

// Some cameras write the Exif, GPS and interoperability pointers as SLONG.
struct TSignedPointerCase {
    const char* name;
    TTiffTagID id;
    uint16_t type;
    bool toFarOffset;  // the pointer holds FarOffset, a negative number as SLONG
    bool opens;
};

class TiffSignedPointer : public testing::TestWithParam<TSignedPointerCase> {};

TEST_P(TiffSignedPointer, OpensOnlyTheKnownPointersWithANonNegativeValue) {
    const TSignedPointerCase& c = GetParam();
    // A one-element pointer to directory 1, the sub built below.
    TTiffEntry pointer{c.id, c.type, 1, {}, 1};
    // Redirects the pointer to the copy of the sub placed at FarOffset.
    if (c.toFarOffset) pointer.rawValue = static_cast<uint32_t>(TSparseStream::FarOffset);
    TTiffDir sub{{{1, tdShort, 1}, {2, tdShort, 1}, {3, tdShort, 1}}, false};
    for (bool big : {false, true}) {
        SCOPED_TRACE(big ? "big-endian" : "little-endian");
        Bytes far = BuildTiff(big, {sub});
        // The far part is the sub built alone minus its 8-byte header, so its entry count lies
        // exactly at FarOffset. Directory 1 of the head is the same sub, the target of the
        // unchanged pointer.
        TSparseStream stream(BuildTiff(big, {{{pointer}}, sub}), Bytes(far.begin() + 8, far.end()));
        auto parser = OpenTiffParser(stream);
        auto dirs = Chain(parser);
        ASSERT_FALSE(dirs.empty());
        std::shared_ptr<ITiffTag> tag;
        ASSERT_TRUE(dirs[0]->LookupTag(c.id, tag));
        std::shared_ptr<IFoundTiffDirectory> byTag, byRecord;
        // Both ways of opening must agree, and an opened directory takes the pointer's ID as its
        // DirIndex.
        EXPECT_EQ(parser->OpenSubDirectory(*tag, byTag), c.opens);
        EXPECT_EQ(parser->OpenSubDirectory(dirs[0], (*dirs[0]->TagInfo())[0], byRecord), c.opens);
        if (c.opens) {
            EXPECT_EQ(byTag->Count(), 3);
            EXPECT_EQ(byRecord->DirIndex(), c.id);
        }
    }
}

// A LONG holding 0xFFFFFFF0 is followed into the sparse stream, while the same value as SLONG is
// negative and refused. SLONG is accepted for the three known pointers and not for 330; SSHORT is
// refused.
INSTANTIATE_TEST_SUITE_P(
    Cases, TiffSignedPointer,
    testing::Values(TSignedPointerCase{"ExifPointer", 34665, tdSLong, false, true},
                    TSignedPointerCase{"GPSPointer", 34853, tdSLong, false, true},
                    TSignedPointerCase{"InteropPointer", 40965, tdSLong, false, true},
                    TSignedPointerCase{"UnsignedPointerFarOut", 34853, tdLong, true, true},
                    TSignedPointerCase{"NegativeGPSPointer", 34853, tdSLong, true, false},
                    TSignedPointerCase{"NegativeExifPointer", 34665, tdSLong, true, false},
                    TSignedPointerCase{"OtherSignedTag", 330, tdSLong, false, false},
                    TSignedPointerCase{"SignedShortGPSPointer", 34853, tdSShort, false, false}),
    [](const auto& row) { return std::string(row.param.name); });

// A damaged sub-directory, with a type 14 entry, still opens when it has three entries and keeps
// leBadTagHeader. With two entries it is not opened.
TEST(TiffSubDirectory, DamagedOnesNeedThreeEntries) {
    auto build = [](std::vector<TTiffEntry> subEntries) {
        return BuildTiff(false, {{{{34665, tdLong, 1, {}, 1}}}, {subEntries, false}});
    };
    auto three = Parse(build({{1, 14, 1}, {2, tdShort, 1}, {3, tdShort, 1}}));
    auto two = Parse(build({{1, 14, 1}, {2, tdShort, 1}}));
    std::shared_ptr<ITiffTag> tag;
    std::shared_ptr<IFoundTiffDirectory> sub;
    ASSERT_TRUE(three.dirs[0]->LookupTag(34665, tag));
    ASSERT_TRUE(three.parser->OpenSubDirectory(*tag, sub));
    EXPECT_EQ(sub->LoadErrors(), TMetadataLoadErrors{leBadTagHeader});
    ASSERT_TRUE(two.dirs[0]->LookupTag(34665, tag));
    EXPECT_FALSE(two.parser->OpenSubDirectory(*tag, sub));
}

// Arguments are ID, type and count, and every accepted case has a count of 1. tdIfd passes with ID
// 1; LONG passes for 34665 but not for any of the listed IDs; SLONG passes for 34853 but not for
// 278.
TEST(MayPointToSubDirectory, SingleIFDsAndNonStructureLongs) {
    EXPECT_TRUE(MayPointToSubDirectory(1, tdIfd, 1));
    EXPECT_TRUE(MayPointToSubDirectory(34665, tdLong, 1));
    EXPECT_FALSE(MayPointToSubDirectory(34665, tdLong, 2));
    EXPECT_FALSE(MayPointToSubDirectory(34665, tdShort, 1));
    for (int id : {256, 257, 273, 279, 324, 325, 513, 514, 40962, 40963}) {
        EXPECT_FALSE(MayPointToSubDirectory(static_cast<TTiffTagID>(id), tdLong, 1)) << id;
    }
    EXPECT_TRUE(MayPointToSubDirectory(34853, tdSLong, 1));
    EXPECT_FALSE(MayPointToSubDirectory(34853, tdSLong, 2));
    EXPECT_FALSE(MayPointToSubDirectory(278, tdSLong, 1));
}

// The structure is built once to learn where it ends, the thumbnail offset is set to that end, and
// it is built again. The offset is a value kept in the entry, so the size does not change, and the
// JPEG is then appended exactly there.
TEST(TiffThumbnail, IsFoundInTheSecondDirectoryAndLoaded) {
    Bytes jpeg = test::Jpeg({test::Segment(0xE0, Bytes(14, 0))});
    std::vector<TTiffDir> dirs = {{{{1, tdShort, 1}}},
                                  {{{259, tdShort, 1, test::Shorts({6})},
                                    {513, tdLong, 1, {}, -1, 0u},
                                    {514, tdLong, 1, test::Longs({static_cast<uint32_t>(jpeg.size())})}}}};
    Bytes tiff = BuildTiff(false, dirs);
    uint32_t at = static_cast<uint32_t>(tiff.size());
    dirs[1].entries[1].rawValue = at;
    tiff = BuildTiff(false, dirs);
    tiff.insert(tiff.end(), jpeg.begin(), jpeg.end());
    Bytes trailing = {0xAA, 0xBB};
    for (bool withTrailing : {false, true}) {
        Bytes file = tiff;
        // Bytes after the JPEG must not end up in the loaded thumbnail; only the declared length
        // is read.
        if (withTrailing) file.insert(file.end(), trailing.begin(), trailing.end());
        auto f = Parse(file);
        ASSERT_EQ(f.dirs.size(), 2u);
        EXPECT_TRUE(f.dirs[1]->HoldsExifThumbnail());
        EXPECT_FALSE(f.dirs[0]->HoldsExifThumbnail());
        test::TPicture capture({});
        ASSERT_TRUE(f.dirs[1]->LoadThumbnailInto(capture));
        EXPECT_EQ(capture.Content, jpeg);
    }
}

// A directory with strip offsets is not taken to hold a thumbnail.
TEST(TiffThumbnail, StripsOrANonJPEGAreNotAThumbnail) {
    std::vector<TTiffDir> strips = {
        {{{1, tdShort, 1}}}, {{{273, tdLong, 1, test::Longs({8})}, {513, tdLong, 1, test::Longs({8})}}}};
    auto f = Parse(BuildTiff(false, strips));
    EXPECT_FALSE(f.dirs[1]->HoldsExifThumbnail());
    test::TPicture capture({});
    EXPECT_FALSE(f.dirs[1]->LoadThumbnailInto(capture));  // offset 8 holds a directory, not FF D8
    std::vector<TTiffDir> outside = {{{{1, tdShort, 1}}}, {{{513, tdLong, 1, test::Longs({0xFFFFFF})}}}};
    // A thumbnail offset beyond the file loads nothing either.
    EXPECT_FALSE(Parse(BuildTiff(false, outside)).dirs[1]->LoadThumbnailInto(capture));
}

TEST(ReadTiffDirectoryAt, ReadsOneDirectoryWithShiftedOffsets) {
    Bytes tiff = BuildTiff(true, {{{{1, tdLong, 2, test::Longs({5, 6})}}}});
    Bytes shifted = test::Concat({Bytes(3, 0xEE), tiff});
    auto stream = StreamOf(shifted);
    // Offsets counted from 3 bytes behind the TIFF header: the directory at 8 - 3, and every data
    // offset shifted by -3.
    auto dir = ReadTiffDirectoryAt(*stream, BigEndian, 6, 5, -3);
    // -1: the directory was read on its own, not reached through the chain.
    EXPECT_EQ(dir->DirIndex(), -1);
    EXPECT_TRUE(dir->LoadErrors().IsEmpty());
    EXPECT_EQ(TagData(*dir, 1), test::Longs({5, 6}));
}

// Five bytes read as SHORTs give an element count of 2, rounded down, while Data keeps all five.
// Without a source the tag holds one zeroed element: four bytes for a LONG, read back as the
// single word 0.
TEST(FoundTiffTag, FreeStandingTagsTakeTheirDataFromASource) {
    test::TFixedSource source(Bytes{1, 2, 3, 4, 5});
    TFoundTiffTag fromSource(700, tdShort, &source);
    EXPECT_EQ(fromSource.ElementCount(), 2);
    EXPECT_EQ(fromSource.Data().Size(), 5);
    TFoundTiffTag empty(1, tdLong, nullptr);
    EXPECT_EQ(empty.ElementCount(), 1);
    EXPECT_EQ(test::ContentOf(empty.Data()), (Bytes{0, 0, 0, 0}));
    EXPECT_EQ(ReadTagAsLongWords(empty), std::vector<uint32_t>{0});
}

// Loads every directory, sub-directory and tag of a structure, as a reader would.
void ReadEverything(const Bytes& bytes) {
    auto stream = StreamOf(bytes);
    // Only EInvalidTiffData is caught, so any other exception fails the test.
    try {
        auto parser = OpenTiffParser(*stream);
        for (const auto& dir : parser->GetEnumerator()) {
            auto tags = dir->GetEnumerator();
            while (tags->MoveNext()) {
                auto tag = tags->Current();
                std::shared_ptr<IFoundTiffDirectory> sub;
                if (parser->OpenSubDirectory(*tag, sub)) {
                    auto subTags = sub->GetEnumerator();
                    while (subTags->MoveNext()) subTags->Current();
                }
            }
            test::TPicture capture({});
            // The result is ignored; only the loading matters.
            dir->LoadThumbnailInto(capture);
        }
    } catch (const EInvalidTiffData&) {
    }
}

TEST(TiffCorpus, RealFilesAndTheirDamagedCopiesLoadWithoutCrashing) {
    // A fixed seed gives the same damage on every run.
    std::mt19937 random(316);
    std::vector<Bytes> samples;
    for (const char* name : {"Arbitro.tiff", "Picoawards.tiff"})
        samples.push_back(test::ReadFile(test::CorpusDir() / "tiff" / name));
    for (const auto& bytes : samples) {
        auto f = Parse(bytes);
        ASSERT_FALSE(f.dirs.empty());
        // The undamaged samples must load without errors and hold tag 256 as SHORT or LONG.
        EXPECT_TRUE(f.dirs[0]->LoadErrors().IsEmpty());
        EXPECT_TRUE(f.dirs[0]->TagExists(256, {tdShort, tdLong}));
        for (int round = 0; round < 300; ++round) {
            Bytes damaged = bytes;
            for (int k = 0; k < 6; ++k)
                damaged[random() % std::min<size_t>(damaged.size(), 600)] = static_cast<uint8_t>(random());
            ReadEverything(damaged);
            // A copy cut at a random length shorter than the file, down to empty, which the header
            // check refuses.
            ReadEverything(
                Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(random() % bytes.size())));
        }
    }
}

}  // namespace
}  // namespace lumivo
