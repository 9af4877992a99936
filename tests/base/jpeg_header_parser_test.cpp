/*
 * Tests ScanJPEGSegments on in-memory and file streams, together with JPEGImageLength,
 * StreamIsJPEG, the SOF helpers and ReadJPEGFrameSize. The Walk helper flattens each reported
 * segment to its marker, offset and total size, so a whole walk compares as one vector. The cases
 * cover filtering by marker, fill bytes, stopping at the first scan and finding the EOI behind
 * scan data. They also cover EOI search across 64 KiB read chunks, read errors on cut-short input,
 * and release of a stream the walk owns.
 */
#include "exif/base/jpeg_header_parser.h"

#include <gtest/gtest.h>

#include "exif/base/exif_exceptions.h"
#include "exif/platform/file_stream.h"
#include "support/test_support.h"

namespace lumivo {
namespace {

using test::Bytes;
using test::Jpeg;
using test::Segment;
using test::StreamOf;

struct Found {
    uint8_t marker;
    int64_t offset;
    int32_t size;
    bool operator==(const Found&) const = default;
};

// Prints a Found in gtest failure messages, with the marker as a number.
std::ostream& operator<<(std::ostream& os, const Found& f) {
    return os << "{" << int(f.marker) << " @" << f.offset << " +" << f.size << "}";
}

std::vector<Found> Walk(TStream& stream, const TJPEGMarkers& markers) {
    std::vector<Found> found;
    for (const auto& s : ScanJPEGSegments(stream, markers))
        found.push_back({s->MarkerNum(), s->Offset(), s->TotalSize()});
    return found;
}

TEST(JPEGHeaderParser, ReportsOnlyTheMarkersAskedFor) {
    Bytes file = Jpeg(
        {Segment(0xE0, Bytes(14, 0)), Segment(0xE1, {1, 2}), Segment(0xDB, Bytes(5, 0)), Segment(0xE1, {3})});
    auto stream = StreamOf(file);
    // The total size is marker, length and payload. APP0 takes 4 + 14 = 18 bytes from offset 2, so
    // the first APP1 starts at 20 with 4 + 2 = 6; the 9-byte DB segment then puts the second APP1
    // at 35.
    EXPECT_EQ(Walk(*stream, {0xE1}), (std::vector<Found>{{0xE1, 20, 6}, {0xE1, 35, 5}}));
}

TEST(JPEGHeaderParser, SkipsFillBytesAndPointsAtTheLastFF) {
    Bytes file = test::Concat({{0xFF, 0xD8, 0xFF, 0xFF, 0xFF}, Segment(0xE1, {1, 2}), test::ScanAndEOI()});
    auto stream = StreamOf(file);
    auto found = Walk(*stream, {0xE1});
    ASSERT_EQ(found.size(), 1u);
    // Bytes 2 to 4 are FF fill, and 5 holds the FF just before E1, which is where the segment is
    // reported.
    EXPECT_EQ(found[0].offset, 5);
    stream->SetPosition(0);
    auto parser = ScanJPEGSegments(*stream, {0xE1});
    ASSERT_TRUE(parser->MoveNext());
    // The data starts 4 bytes after the marker (5 + 2 marker + 2 length), giving 9.
    EXPECT_EQ(parser->Current()->OffsetOfData(), 9);
}

TEST(JPEGHeaderParser, StopsAtTheFirstScanWithoutReadingTheScanData) {
    Bytes file = Jpeg({Segment(0xE1, {1})});
    // 2 + 5 + 2 + 2 + 6 = 17 bytes up to the end of the scan header.
    int64_t sosEnd = 2 + 5 + 2 + 2 + 6;  // SOI, APP1, SOS marker and length, scan header
    auto stream = StreamOf(file);
    auto parser = ScanJPEGSegments(*stream, {0xE1});
    EXPECT_TRUE(parser->MoveNext());
    EXPECT_FALSE(parser->MoveNext());
    EXPECT_EQ(stream->Position(), sosEnd + 1);  // just the one byte that told where the scan begins
    // Asking again after the end still answers false.
    EXPECT_FALSE(parser->MoveNext());
}

TEST(JPEGHeaderParser, FindsTheEOIBehindTheScanData) {
    // The stuffed FF 00, and the FF FF D8, must not be taken for an EOI.
    Bytes scan = {0x11, 0xFF, 0x00, 0xFF, 0xFF, 0xD8, 0x22};  // stuffed FF and an FF before FF D8
    Bytes file = test::Concat({{0xFF, 0xD8}, test::ScanAndEOI(scan), {0xAB}});
    auto stream = StreamOf(file);
    auto found = Walk(*stream, {0xDA, 0xD9});
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0], (Found{0xDA, 2, 10}));
    // The EOI is found three bytes before the end, ahead of the trailing 0xAB.
    EXPECT_EQ(found[1], (Found{0xD9, static_cast<int64_t>(file.size()) - 3, 2}));
}

TEST(JPEGHeaderParser, FindsTheEOIInAFileStreamToo) {
    test::TScratchDir dir;
    Bytes file = Jpeg({Segment(0xE1, {1})});
    test::WriteFile(dir / "a.jpg", file);
    TFileStream stream((dir / "a.jpg").string(), fmOpenRead | fmShareDenyWrite);
    auto found = Walk(stream, TJPEGMarkers::All());
    ASSERT_EQ(found.size(), 3u);
    EXPECT_EQ(found[2], (Found{0xD9, static_cast<int64_t>(file.size()) - 2, 2}));
}

TEST(JPEGHeaderParser, FileStreamsFindTheEOIAcrossChunkBoundaries) {
    test::TScratchDir dir;
    // The search reads files in 64 KiB chunks; an FF D9 pair may straddle two of them.
    for (size_t at : {65533u, 65534u, 65535u, 65536u, 65537u}) {
        SCOPED_TRACE(at);
        Bytes scan(70000, 0x11);
        scan[at] = 0xFF;
        scan[at + 1] = 0xD9;
        Bytes file = test::Concat({{0xFF, 0xD8}, test::ScanAndEOI(scan)});
        test::WriteFile(dir / "big.jpg", file);
        TFileStream onDisk((dir / "big.jpg").string(), fmOpenRead | fmShareDenyWrite);
        auto inMemory = StreamOf(file);
        auto fromFile = Walk(onDisk, {0xD9});
        auto fromMemory = Walk(*inMemory, {0xD9});
        ASSERT_EQ(fromFile.size(), 1u);
        EXPECT_EQ(fromFile, fromMemory);
        EXPECT_EQ(fromFile[0].offset, static_cast<int64_t>(12 + at));
    }
}

TEST(JPEGHeaderParser, WithoutAnEOIAfterTheScanTheWalkEnds) {
    Bytes file = test::Concat({{0xFF, 0xD8}, Segment(0xDA, {1, 2}), {0x10, 0x20, 0xFF}});
    auto stream = StreamOf(file);
    EXPECT_EQ(Walk(*stream, {0xDA, 0xD9}).size(), 1u);
    // With no EOI found, the search for it leaves the stream at its end.
    EXPECT_EQ(stream->Position(), stream->Size());
}

TEST(JPEGHeaderParser, EndsQuietlyWhereNoMarkerBegins) {
    // After the APP1, a 0x00 stands where a marker's FF should be. The walk stops there without
    // error and never sees the later FF E1.
    Bytes file = test::Concat({{0xFF, 0xD8}, Segment(0xE1, {1}), {0x00, 0xFF, 0xE1, 0x00, 0x02}});
    auto stream = StreamOf(file);
    EXPECT_EQ(Walk(*stream, TJPEGMarkers::All()).size(), 1u);
}

TEST(JPEGHeaderParser, StandaloneMarkersHaveNoLength) {
    Bytes file = test::Concat({{0xFF, 0xD8, 0xFF, 0x01, 0xFF, 0xD0}, Segment(0xE1, {1}), {0xFF, 0xD9}});
    auto stream = StreamOf(file);
    // FF 01 and FF D0 are two bytes each, with no length field, so the APP1 begins at 6.
    EXPECT_EQ(Walk(*stream, TJPEGMarkers::All()),
              (std::vector<Found>{{0x01, 2, 2}, {0xD0, 4, 2}, {0xE1, 6, 5}, {0xD9, 11, 2}}));
}

TEST(JPEGHeaderParser, RejectsWhatIsNotAJPEG) {
    EXPECT_THROW(ScanJPEGSegments(*StreamOf({0x89, 'P', 'N', 'G'}), {0xE1}), EInvalidJPEGHeader);
    EXPECT_THROW(ScanJPEGSegments(*StreamOf({0xFF}), {0xE1}), EReadError);
    // This overload takes the stream itself, and a file that starts with FF D9 is refused in the
    // same way.
    EXPECT_THROW(ScanJPEGSegments(StreamOf({0xFF, 0xD9}), {0xE1}), EInvalidJPEGHeader);
}

using Truncated = test::TNamedBytes;

class JPEGHeaderParserTruncated : public testing::TestWithParam<Truncated> {};

TEST_P(JPEGHeaderParserTruncated, RaisesAReadError) {
    auto stream = StreamOf(GetParam().bytes);
    auto parser = ScanJPEGSegments(*stream, TJPEGMarkers::All());
    // The while loop is the statement EXPECT_THROW runs; it must raise before the walk could end
    // normally.
    EXPECT_THROW(while (parser->MoveNext()){}, EReadError);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, JPEGHeaderParserTruncated,
    testing::Values(Truncated{"NothingAfterSOI", {0xFF, 0xD8}},
                    Truncated{"OnlyFillBytes", {0xFF, 0xD8, 0xFF, 0xFF}},
                    Truncated{"HalfALength", {0xFF, 0xD8, 0xFF, 0xE1, 0x00}},
                    Truncated{"ShortPayload", {0xFF, 0xD8, 0xFF, 0xE1, 0x00, 0x08, 1, 2}},
                    Truncated{"SkippedPastTheEnd", {0xFF, 0xD8, 0xFF, 0xDB, 0x10, 0x00, 1}}),
    [](const auto& tc) { return tc.param.name; });

TEST(JPEGHeaderParser, LengthsBelowTwoWrapAround) {
    // Length 0 stands for a 65534-byte payload, so a short file raises instead of looping.
    auto stream = StreamOf(test::Concat({{0xFF, 0xD8}, {0xFF, 0xE1, 0x00, 0x00}, Bytes(100, 0)}));
    auto parser = ScanJPEGSegments(*stream, {0xE1});
    // A short file like this one must raise rather than loop.
    EXPECT_THROW(parser->MoveNext(), EReadError);
}

TEST(JPEGHeaderParser, AnOwnedStreamIsReleasedWhenTheWalkEnds) {
    auto parser = ScanJPEGSegments(StreamOf(Jpeg({Segment(0xE1, {1})})), {0xE1});
    EXPECT_TRUE(parser->MoveNext());
    auto segment = parser->Current();
    EXPECT_FALSE(parser->MoveNext());
    EXPECT_FALSE(parser->MoveNext());
    // The segment's payload can still be read after the walk has ended and the owned stream is
    // gone.
    EXPECT_EQ(test::ContentOf(segment->Data()), (Bytes{1}));  // segments own their payload
    // The parser is its own enumerator.
    EXPECT_EQ(parser->GetEnumerator(), parser);
}

TEST(JPEGImageLength, CountsUpToAndIncludingTheEOI) {
    Bytes file = test::Concat({{0x00, 0x00}, Jpeg({Segment(0xE1, {1})}), {0x55, 0x66, 0x77}});
    auto stream = StreamOf(file);
    stream->SetPosition(2);
    int64_t jpegSize = static_cast<int64_t>(file.size()) - 5;
    // Counts from the current position. The two leading bytes and three trailing bytes are left
    // out, and the position is restored.
    EXPECT_EQ(JPEGImageLength(*stream, true), jpegSize);
    EXPECT_EQ(stream->Position(), 2);

    Bytes noEOI = {0xFF, 0xD8, 0xFF, 0xDA, 0x00, 0x02, 0x01, 0x02, 0x03};
    // With no EOI, true gives 0, while false gives all nine bytes.
    EXPECT_EQ(JPEGImageLength(*StreamOf(noEOI), true), 0);
    EXPECT_EQ(JPEGImageLength(*StreamOf(noEOI), false), 9);
    EXPECT_THROW(JPEGImageLength(*StreamOf({0x01, 0x02}), false), EInvalidJPEGHeader);
}

TEST(StreamIsJPEG, LooksWithoutMoving) {
    auto stream = StreamOf({0xFF, 0xD8, 0xFF});
    EXPECT_TRUE(StreamIsJPEG(*stream));
    EXPECT_EQ(stream->Position(), 0);
    EXPECT_FALSE(StreamIsJPEG(*StreamOf({0xFF})));
}

TEST(SOFFrame, GivesHeightAndWidth) {
    const uint8_t sof[] = {8, 0x01, 0xE0, 0x02, 0x80, 3};
    // A SOF payload holds precision 8, then height 0x01E0 = 480 and width 0x0280 = 640.
    EXPECT_EQ(SOFFrameHeight(sof), 480);
    EXPECT_EQ(SOFFrameWidth(sof), 640);
}

TEST(ReadJPEGFrameSize, FindsTheFirstFullFrameHeaderAndRestoresThePosition) {
    const Bytes sof0 = Segment(0xC0, {8, 0x01, 0xE0, 0x02, 0x80, 3});  // 640 x 480
    const Bytes sof2 = Segment(0xC2, {8, 0x00, 0x10, 0x00, 0x20, 3});  // 32 x 16
    struct {
        const char* name;
        Bytes file;
        bool found;
        uint16_t width, height;
    } const cases[] = {
        {"baseline", Jpeg({Segment(0xDB, Bytes(5, 0)), sof0}), true, 640, 480},
        {"progressive", Jpeg({sof2}), true, 32, 16},
        {"a frame header of five bytes is passed over", Jpeg({Segment(0xC0, Bytes(5, 9)), sof2}), true, 32,
         16},
        {"a DHT marker (C4) is no frame header", Jpeg({Segment(0xC4, Bytes(8, 1))}), false, 0, 0},
        {"no frame header before the scan", Jpeg({Segment(0xE1, {1, 2})}), false, 0, 0},
        {"not a JPEG", test::BytesOf("GIF89a......"), false, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The two prefix bytes show that the position is restored to 2 and not rewound to 0.
        Bytes prefixed = test::Concat({{0xAA, 0xBB}, c.file});
        auto stream = StreamOf(prefixed);
        stream->SetPosition(2);
        uint16_t width = 0, height = 0;
        EXPECT_EQ(ReadJPEGFrameSize(*stream, width, height), c.found);
        EXPECT_EQ(stream->Position(), 2);
        if (c.found) {
            EXPECT_EQ(width, c.width);
            EXPECT_EQ(height, c.height);
        }
    }
    // Cut short inside a segment: the walk raises, and the position is back all the same.
    Bytes cut = {0xFF, 0xD8, 0xFF, 0xDB, 0x00, 0x40, 1, 2};
    auto stream = StreamOf(cut);
    uint16_t width, height;
    // The DB segment claims 0x40 bytes but carries two, so the walk raises EReadError, and the
    // position is still back at 0.
    EXPECT_THROW(ReadJPEGFrameSize(*stream, width, height), EReadError);
    EXPECT_EQ(stream->Position(), 0);
}

}  // namespace
}  // namespace lumivo
