/*
 * Exercises TMemoryStream together with the stream operations it shares with other streams. These
 * are growth on write, reads that stop at the size, Seek from each origin, SetSize, and the
 * whole-count transfers ReadBuffer, ReadFrom and CopyFrom, which raise EReadError when the source
 * is short. StreamOf builds a stream holding given bytes, and ContentOf returns all of a stream's
 * bytes for comparison.
 */
#include "exif/platform/memory_stream.h"

#include <gtest/gtest.h>

#include "exif/platform/exceptions.h"
#include "support/test_support.h"

namespace lumivo {
namespace {

using test::Bytes;
using test::ContentOf;
using test::StreamOf;

TEST(MemoryStream, WritesGrowTheBufferAndReadsStopAtTheEnd) {
    TMemoryStream stream;
    const char text[] = "abcdef";
    // 1000 writes of 6 bytes give a size of 6000. Capacity is only required to be at least the
    // size.
    for (int i = 0; i < 1000; ++i) stream.WriteBuffer(text, 6);
    EXPECT_EQ(stream.Size(), 6000);
    EXPECT_GE(stream.Capacity(), 6000);
    stream.SetPosition(5997);
    char buffer[8] = {};
    // From 5997 only 3 of the 6000 bytes remain, so Read returns 3 rather than the 8 asked for,
    // and returns 0 once the position is at the end.
    EXPECT_EQ(stream.Read(buffer, 8), 3);
    EXPECT_EQ(std::string(buffer, 3), "def");
    EXPECT_EQ(stream.Read(buffer, 8), 0);
}

TEST(MemoryStream, WritingPastTheEndFillsTheGapAndSeekingKeepsContent) {
    auto stream = StreamOf({1, 2, 3});
    stream->Seek(0, TSeekOrigin::soEnd);
    EXPECT_EQ(stream->Position(), 3);
    // The end is 3, so -2 from there lands at 1. The write then overwrites the 2 in place and
    // leaves the size at 3.
    stream->Seek(-2, TSeekOrigin::soCurrent);
    uint8_t b = 9;
    stream->WriteBuffer(&b, 1);
    EXPECT_EQ(ContentOf(*stream), (Bytes{1, 9, 3}));
}

TEST(MemoryStream, GrowthReadsAsZeros) {
    auto stream = StreamOf({1, 2});
    stream->SetSize(4);
    // Position 6 lies past the size of 4. The write fills bytes 4 and 5 with zeros, just as
    // SetSize zero-filled bytes 2 and 3.
    stream->SetPosition(6);
    uint8_t b = 9;
    stream->WriteBuffer(&b, 1);
    EXPECT_EQ(ContentOf(*stream), (Bytes{1, 2, 0, 0, 0, 0, 9}));
}

TEST(MemoryStream, SetSizeShrinksAndPullsThePositionBack) {
    auto stream = StreamOf({1, 2, 3, 4, 5});
    stream->SetPosition(5);
    stream->SetSize(2);
    EXPECT_EQ(stream->Position(), 2);
    EXPECT_EQ(ContentOf(*stream), (Bytes{1, 2}));
    stream->Clear();
    EXPECT_EQ(stream->Size(), 0);
    EXPECT_EQ(stream->Capacity(), 0);
}

TEST(MemoryStream, SeekBeforeTheStartRaises) {
    auto stream = StreamOf({1, 2});
    EXPECT_THROW(stream->Seek(-1, TSeekOrigin::soBeginning), EStreamError);
    EXPECT_THROW(stream->Seek(-3, TSeekOrigin::soEnd), EStreamError);
    // The failed Seek calls left the position where it was.
    EXPECT_EQ(stream->Position(), 0);
}

TEST(MemoryStream, WholeBufferTransfersRaiseOnShortReads) {
    auto stream = StreamOf({1, 2, 3});
    uint8_t buffer[4];
    // ReadBuffer needs the whole count: 4 of the 3 bytes present raises, and exactly 3 succeeds.
    EXPECT_THROW(stream->ReadBuffer(buffer, 4), EReadError);
    stream->SetPosition(0);
    EXPECT_NO_THROW(stream->ReadBuffer(buffer, 3));
}

TEST(MemoryStream, ReadFromTakesExactlyWhatTheSourceHolds) {
    struct TCase {
        const char* name;
        Bytes before;
        int64_t position;
        int64_t count;
        Bytes after;  // empty when the read must fail
    };
    // PastTheEndLeavesZeros puts position 3 in a 1-byte stream, so bytes 1 and 2 become zeros
    // before the one byte is read in. ShortSource asks for 6 of the source's 5 bytes.
    const TCase cases[] = {
        {"IntoAnEmptyStream", {}, 0, 3, {1, 2, 3}},
        {"Appending", {9, 9}, 2, 2, {9, 9, 1, 2}},
        {"OverwritingInside", {9, 9, 9, 9}, 1, 2, {9, 1, 2, 9}},
        {"PastTheEndLeavesZeros", {9}, 3, 1, {9, 0, 0, 1}},
        {"NothingAsked", {9}, 0, 0, {9}},
        {"ShortSource", {9}, 1, 6, {}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TMemoryStream stream;
        stream.WriteBuffer(c.before.data(), static_cast<int64_t>(c.before.size()));
        stream.SetPosition(c.position);
        auto source = StreamOf({1, 2, 3, 4, 5});
        // A failing ReadFrom must leave both the target's content and its position unchanged.
        if (c.after.empty()) {
            EXPECT_THROW(stream.ReadFrom(*source, c.count), EReadError);
            EXPECT_EQ(ContentOf(stream), c.before);
            EXPECT_EQ(stream.Position(), c.position);
        } else {
            stream.ReadFrom(*source, c.count);
            EXPECT_EQ(ContentOf(stream), c.after);
            EXPECT_EQ(stream.Position(), c.position + c.count);
        }
    }
}

TEST(StreamCopy, CountZeroCopiesTheWholeSourceFromItsStart) {
    auto source = StreamOf({1, 2, 3, 4});
    source->SetPosition(3);
    TMemoryStream target;
    // A count of 0 ignores the source position of 3. It copies all 4 bytes from offset 0 and
    // returns 4.
    EXPECT_EQ(target.CopyFrom(*source, 0), 4);
    EXPECT_EQ(ContentOf(target), (Bytes{1, 2, 3, 4}));
}

TEST(StreamCopy, CopiesFromThePositionAndRaisesOnAShortSource) {
    auto source = StreamOf({1, 2, 3, 4});
    source->SetPosition(1);
    TMemoryStream target;
    target.CopyFrom(*source, 2);
    EXPECT_EQ(ContentOf(target), (Bytes{2, 3}));
    // Copying 2 bytes from position 1 leaves the source at 3. A second 2-byte copy then finds only
    // 1 byte and raises.
    EXPECT_EQ(source->Position(), 3);
    EXPECT_THROW(target.CopyFrom(*source, 2), EReadError);
}

}  // namespace
}  // namespace lumivo
