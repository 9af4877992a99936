/*
 * Google Test checks of ReadApp13Resources and MakeAdobeApp13Segments. Groups scans a JPEG's APP13
 * segments with ScanJPEGSegments and lets ReadApp13Resources join Photoshop segments into groups.
 * It reduces each resource to its ID, data size, clean flag and the index of the segment where it
 * begins. For each clean block it also saves the block again and expects exactly the bytes at its
 * offset in the group's stream. The read cases split one shared resource stream at chosen offsets,
 * and the last test checks how made segments share out data and join back to it.
 */
#include "exif/base/app13_resources.h"

#include <gtest/gtest.h>

#include <ostream>

#include "exif/base/jpeg_header_parser.h"
#include "exif/base/jpeg_writer.h"
#include "support/exif_fixtures.h"
#include "support/test_support.h"

namespace lumivo {
namespace {

using test::Bytes;
using test::BytesOf;
using test::Concat;
using test::Jpeg;
using test::Segment;
using test::SplitPhotoshopApp13;

// segment indexes the list of all scanned APP13 segments, including ones that are not Photoshop
// segments.
struct TFoundResource {
    int id;
    int64_t size;
    bool clean;
    size_t segment;
    bool operator==(const TFoundResource&) const = default;
};

// Gives Google Test a readable form on mismatch, with "cut" marking a block that did not load
// cleanly.
std::ostream& operator<<(std::ostream& os, const TFoundResource& r) {
    return os << "{" << r.id << " +" << r.size << (r.clean ? "" : " cut") << " in " << r.segment << "}";
}

struct TFoundGroup {
    std::vector<size_t> segments;
    std::vector<TFoundResource> resources;
    bool operator==(const TFoundGroup&) const = default;
};

std::ostream& operator<<(std::ostream& os, const TFoundGroup& g) {
    os << "segments";
    for (size_t s : g.segments) os << ' ' << s;
    for (const auto& r : g.resources) os << ' ' << r;
    return os;
}

std::vector<TFoundGroup> Groups(const Bytes& file) {
    auto stream = test::StreamOf(file);
    std::vector<std::shared_ptr<IFoundJPEGSegment>> segments;
    for (const auto& s : ScanJPEGSegments(*stream, {jmAPP13})) segments.push_back(s);
    std::vector<TFoundGroup> found;
    for (const auto& group : ReadApp13Resources(segments)) {
        TFoundGroup g{group.Segments, {}};
        for (const auto& r : group.Resources) {
            g.resources.push_back(
                {r.Block->TypeID(), r.Block->Data().Size(), r.Block->LoadedCleanly(), r.Segment});
            // The bytes of a whole block are the block as it is written.
            if (!r.Block->LoadedCleanly()) continue;
            TMemoryStream saved;
            r.Block->SaveToStream(saved);
            // r.Offset and r.Size locate the block inside group.Stream, where a block split across
            // segments appears whole.
            EXPECT_EQ(test::ContentOf(saved),
                      Bytes(group.Stream.begin() + r.Offset, group.Stream.begin() + r.Offset + r.Size));
        }
        found.push_back(std::move(g));
    }
    return found;
}

// Two IIM datasets give the IPTC block a known data size. PathAndIPTCResources reports where the
// path and IPTC blocks start in its bytes.
const Bytes IIM = Concat({test::IIMDataset(2, 25, "alpha"), test::IIMDataset(2, 25, "beta")});
const test::TPathAndIPTCResources Resources = test::PathAndIPTCResources(IIM);
const size_t Path = Resources.pathOffset;
const size_t IPTC = Resources.iptcOffset;
// Keeps only 20 bytes from the start of the IPTC block, so that block ends before its data is
// complete.
const Bytes Cut =
    Bytes(Resources.bytes.begin(), Resources.bytes.begin() + static_cast<std::ptrdiff_t>(IPTC + 20));

// The segments with another one behind the first of them.
Bytes AfterTheFirst(const Bytes& segments, const Bytes& other) {
    // Bytes 2 and 3 hold the big-endian segment length, which counts those two bytes, so the first
    // segment spans 2 marker bytes plus that length.
    const auto first = static_cast<std::ptrdiff_t>(2 + (segments[2] << 8 | segments[3]));
    return Concat({Bytes(segments.begin(), segments.begin() + first), other,
                   Bytes(segments.begin() + first, segments.end())});
}

// Expected group for the full stream, with four blocks and the first two always beginning in
// segment 0. iptcIn and lastIn say where the IPTC block and the last block begin.
TFoundGroup AllFour(std::vector<size_t> segments, size_t iptcIn, size_t lastIn) {
    return {segments,
            {{1005, 16, true, 0},
             {2000, 3978, true, 0},
             {1028, static_cast<int64_t>(IIM.size()), true, iptcIn},
             {1034, 1, true, lastIn}}};
}

struct TReadCase {
    const char* name;
    Bytes file;
    std::vector<TFoundGroup> groups;
};

// A cut at Path + 1000 falls inside the 3978-byte path block, so the later blocks begin in segment
// 1. A cut at Path + 5 falls inside the path block's header, yet that block still begins in
// segment 0. Trailing zeros are not reported as a block, whole Photoshop segments form separate
// groups, and a non-Photoshop APP13 yields none.
const TReadCase ReadCases[] = {
    {"OneSegment", Jpeg({SplitPhotoshopApp13(Resources.bytes, {})}), {AllFour({0}, 0, 0)}},
    {"CutInsideThePath",
     Jpeg({SplitPhotoshopApp13(Resources.bytes, {Path + 1000})}),
     {AllFour({0, 1}, 1, 1)}},
    {"CutInsideThePathAndTheIPTCBlock",
     Jpeg({SplitPhotoshopApp13(Resources.bytes, {Path + 1000, IPTC + 20})}),
     {AllFour({0, 1, 2}, 1, 2)}},
    {"CutInsideABlockHeader",
     Jpeg({SplitPhotoshopApp13(Resources.bytes, {Path + 5})}),
     {AllFour({0, 1}, 1, 1)}},
    {"CutBeforeThePadByte",
     Jpeg({SplitPhotoshopApp13(Resources.bytes, {Resources.bytes.size() - 1})}),
     {AllFour({0, 1}, 0, 0)}},
    {"OtherSegmentsBetweenTheParts",
     Jpeg({AfterTheFirst(SplitPhotoshopApp13(Resources.bytes, {Path + 1000}),
                         Segment(0xED, BytesOf("Not Photoshop")))}),
     {AllFour({0, 2}, 2, 2)}},
    {"WholeSegmentsStayApart",
     Jpeg({test::PhotoshopApp13({test::AdobeBlock(1005, Bytes(16, 7))}),
           test::PhotoshopApp13({test::AdobeBlock(1028, IIM)})}),
     {{{0}, {{1005, 16, true, 0}}}, {{1}, {{1028, static_cast<int64_t>(IIM.size()), true, 1}}}}},
    {"ZeroPaddingIsNoBlock",
     Jpeg({Segment(0xED, Concat({BytesOf(std::string_view("Photoshop 3.0\0", 14)),
                                 test::SavedBlocks({test::AdobeBlock(1005, Bytes(16, 7))}), Bytes(6, 0)})),
           test::PhotoshopApp13({test::AdobeBlock(1028, IIM)})}),
     {{{0}, {{1005, 16, true, 0}}}, {{1}, {{1028, static_cast<int64_t>(IIM.size()), true, 1}}}}},
    {"ABlockCutAtTheEndIsReportedOnce",
     Jpeg({SplitPhotoshopApp13(Cut, {Path + 1000})}),
     {{{0, 1}, {{1005, 16, true, 0}, {2000, 3978, true, 0}, {1028, 0, false, 1}}}}},
    {"NoPhotoshopSegment", Jpeg({Segment(0xED, BytesOf("Not Photoshop"))}), {}},
};

class App13ResourcesRead : public testing::TestWithParam<TReadCase> {};

TEST_P(App13ResourcesRead, FindsEveryBlockWhole) {
    EXPECT_EQ(Groups(GetParam().file), GetParam().groups);
}

INSTANTIATE_TEST_SUITE_P(Cases, App13ResourcesRead, testing::ValuesIn(ReadCases), test::TNameOf());

// Each segment carries MaxSegmentDataSize minus a 14-byte header. Sizes on both sides of one and
// two capacities check a count of ceil(size / perSegment), so 2 * perSegment + 5 needs 3 segments,
// and empty data still makes one.
TEST(App13Resources, SegmentsHoldAsMuchAsTheyCan) {
    const size_t perSegment = static_cast<size_t>(MaxSegmentDataSize) - 14;
    for (size_t size : {size_t{0}, size_t{100}, perSegment, perSegment + 1, 2 * perSegment + 5}) {
        SCOPED_TRACE(size);
        Bytes stream(size);
        // A repeating i % 253 pattern makes a misplaced or repeated chunk show up in the joined
        // compare.
        for (size_t i = 0; i < size; ++i) stream[i] = static_cast<uint8_t>(i % 253);
        auto segments = MakeAdobeApp13Segments(stream);
        EXPECT_EQ(segments.size(), size == 0 ? 1 : (size + perSegment - 1) / perSegment);
        Bytes joined;
        for (const auto& s : segments) {
            ASSERT_EQ(s->MarkerNum(), jmAPP13);
            TCustomMemoryStream& data = s->Data();
            ASSERT_LE(data.Size(), MaxSegmentDataSize);
            ASSERT_EQ(AdobeApp13HeaderSize(*s), 14);
            joined.insert(joined.end(), data.Memory() + 14, data.Memory() + data.Size());
        }
        EXPECT_EQ(joined, stream);
    }
}

}  // namespace
}  // namespace lumivo
