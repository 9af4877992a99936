// Held pages: what a first reader read is there for every later one, and nothing beyond the cap.
#include "exif/base/held_pages.h"

#include <gtest/gtest.h>

#include "exif/platform/exceptions.h"
#include "support/test_support.h"

namespace lumivo {
namespace {

using test::Bytes;

constexpr int64_t Page = THeldPages::PageSize;

Bytes Counting(size_t count) {
    Bytes bytes(count);
    for (size_t i = 0; i < count; ++i) bytes[i] = static_cast<uint8_t>(i * 7 + i / 251);
    return bytes;
}

Bytes ReadAt(TStream& stream, int64_t offset, int64_t count) {
    Bytes bytes(static_cast<size_t>(count));
    stream.SetPosition(offset);
    bytes.resize(static_cast<size_t>(stream.Read(bytes.data(), count)));
    return bytes;
}

Bytes Slice(const Bytes& bytes, int64_t offset, int64_t count) {
    return Bytes(bytes.begin() + offset, bytes.begin() + offset + count);
}

TEST(HeldPages, LaterReadersGetWhatTheFirstReadWithoutTheFile) {
    const Bytes content = Counting(static_cast<size_t>(5 * Page + 123));
    auto file = test::StreamOf(content);
    THeldPages pages(file->Size(), 100 * Page);
    {
        THeldPagesStream first(pages, *file);
        EXPECT_EQ(first.Size(), file->Size());
        EXPECT_EQ(ReadAt(first, 10, 20), Slice(content, 10, 20));
        // Across a page boundary, and the short last page up to the end.
        EXPECT_EQ(ReadAt(first, 2 * Page - 5, 10), Slice(content, 2 * Page - 5, 10));
        EXPECT_EQ(ReadAt(first, 5 * Page + 100, 1000), Slice(content, 5 * Page + 100, 23));
        EXPECT_FALSE(first.MissedBytes());
    }
    // Pages 0, 1, 2 and the last one; page 3 and 4 were never asked for.
    EXPECT_EQ(pages.HeldBytes(), 3 * Page + 123);
    file.reset();

    const THeldPages& held = pages;
    THeldPagesStream later(held);
    EXPECT_EQ(ReadAt(later, 2 * Page - 5, 10), Slice(content, 2 * Page - 5, 10));
    EXPECT_EQ(ReadAt(later, 0, Page), Slice(content, 0, Page));
    EXPECT_EQ(ReadAt(later, 6 * Page, 10), Bytes{});
    EXPECT_FALSE(later.MissedBytes());
    // A place the first reader never read is no guess.
    later.SetPosition(3 * Page + 1);
    uint8_t byte;
    EXPECT_THROW(later.Read(&byte, 1), EReadError);
    EXPECT_TRUE(later.MissedBytes());
    EXPECT_THROW(later.WriteBuffer(&byte, 1), EStreamError);
    EXPECT_THROW(later.SetSize(0), EStreamError);
}

TEST(HeldPages, ARefusedPageBeyondTheCapIsRemembered) {
    const Bytes content = Counting(static_cast<size_t>(10 * Page));
    auto file = test::StreamOf(content);
    THeldPages pages(file->Size(), 2 * Page);
    THeldPagesStream stream(pages, *file);
    EXPECT_EQ(ReadAt(stream, 0, 2 * Page), Slice(content, 0, 2 * Page));
    EXPECT_FALSE(pages.LimitReached());
    uint8_t byte;
    stream.SetPosition(7 * Page);
    EXPECT_THROW(stream.Read(&byte, 1), EReadError);
    EXPECT_TRUE(pages.LimitReached());
    EXPECT_EQ(pages.HeldBytes(), 2 * Page);
    // What is held still reads.
    EXPECT_EQ(ReadAt(stream, Page, 4), Slice(content, Page, 4));
}

}  // namespace
}  // namespace lumivo
