/*
 * Checks TWindowStream, a read-only view of a given number of bytes starting at an offset in
 * another stream. Positions count from the window's start and reads stop at the window's end.
 * Creating a window that reaches outside the base raises EReadError, and writing or resizing
 * raises EWriteError.
 */
#include "exif/platform/window_stream.h"

#include <gtest/gtest.h>

#include "exif/platform/exceptions.h"
#include "support/test_support.h"

namespace lumivo {
namespace {

using test::Bytes;

const Bytes Content = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};

TEST(WindowStream, ReadsOnlyItsPartCountingPositionsFromItsStart) {
    auto base = test::StreamOf(Content);
    TWindowStream window(*base, 3, 4);
    EXPECT_EQ(window.Size(), 4);
    uint8_t buffer[8] = {};
    EXPECT_EQ(window.Read(buffer, 8), 4);
    EXPECT_EQ(Bytes(buffer, buffer + 4), (Bytes{3, 4, 5, 6}));
    EXPECT_EQ(window.Read(buffer, 1), 0);
    // Seek returns the new position: one before the end of 4 is 3, where only the byte 6 remains.
    EXPECT_EQ(window.Seek(-1, TSeekOrigin::soEnd), 3);
    EXPECT_EQ(window.Read(buffer, 8), 1);
    EXPECT_EQ(buffer[0], 6);
    window.SetPosition(1);
    window.ReadBuffer(buffer, 2);
    // Position 1 of a window starting at 3 is base byte 4, so the second byte read is 5.
    EXPECT_EQ(buffer[1], 5);
    // Past the end is a position like any other, where nothing is read.
    EXPECT_EQ(window.Seek(10, TSeekOrigin::soCurrent), 13);
    EXPECT_EQ(window.Read(buffer, 1), 0);
    EXPECT_THROW(window.Seek(-1, TSeekOrigin::soBeginning), EStreamError);
}

TEST(WindowStream, ReadsWhereItsOwnPositionIsWhateverTheBaseStreamDid) {
    auto base = test::StreamOf(Content);
    TWindowStream window(*base, 5, 5);
    uint8_t byte = 0;
    window.ReadBuffer(&byte, 1);
    base->SetPosition(0);
    window.ReadBuffer(&byte, 1);
    // Moving the base to 0 has no effect: the read takes byte 6, which follows byte 5 where the
    // window stood.
    EXPECT_EQ(byte, 6);
}

TEST(WindowStream, RefusesAPartOutsideTheBaseStreamAndAnyChange) {
    auto base = test::StreamOf(Content);
    EXPECT_THROW((TWindowStream{*base, 8, 3}), EReadError);
    EXPECT_THROW((TWindowStream{*base, -1, 2}), EReadError);
    EXPECT_THROW((TWindowStream{*base, 2, -1}), EReadError);
    // An offset of INT64_MAX must be refused, even though offset plus size overflows int64_t.
    EXPECT_THROW((TWindowStream{*base, INT64_MAX, 2}), EReadError);
    // A zero-length window exactly at the base's end is allowed.
    EXPECT_NO_THROW((TWindowStream{*base, 10, 0}));
    TWindowStream window(*base, 0, 10);
    EXPECT_THROW(window.WriteBuffer(Content.data(), 1), EWriteError);
    EXPECT_THROW(window.SetSize(2), EWriteError);
    // The refused write and resize leave the base size at 10.
    EXPECT_EQ(base->Size(), 10);
}

}  // namespace
}  // namespace lumivo
