// Copies between files keep holes as holes, over fresh and over existing content.
#include "exif/platform/sparse_copy.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "exif/platform/exceptions.h"
#include "exif/platform/file_stream.h"
#include "support/test_support.h"

namespace lumivo {
namespace {

using test::Bytes;
using test::TScratchDir;

constexpr int64_t MiB = 1 << 20;

// Bytes the file takes on the disk.
int64_t OnDisk(const std::string& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return static_cast<int64_t>(info.st_blocks) * 512;
}

// Data pieces at the given offsets, holes everywhere else, the given size in all.
void MakeSparse(const std::string& path, int64_t size, const std::vector<std::pair<int64_t, Bytes>>& pieces) {
    TFileStream file(path, fmCreate);
    for (const auto& [offset, bytes] : pieces) {
        file.SetPosition(offset);
        file.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
    }
    file.SetSize(size);
}

// In one read: a byte at a time takes long for files of this size.
Bytes Content(const std::string& path) {
    TFileStream file(path, fmOpenRead | fmShareDenyWrite);
    Bytes bytes(static_cast<size_t>(file.Size()));
    file.ReadBuffer(bytes.data(), file.Size());
    return bytes;
}

Bytes Filled(size_t count, uint8_t value) {
    return Bytes(count, value);
}

struct SparseCase {
    const char* name;
    // What the target holds before the copy (empty: a fresh file).
    int64_t targetSize;
    int64_t sourceSize;
    std::vector<std::pair<int64_t, Bytes>> pieces;
};

class CopyKeepingHolesCases : public testing::TestWithParam<SparseCase> {};

TEST_P(CopyKeepingHolesCases, CopiesTheBytesAndLeavesTheHolesUnallocated) {
    const SparseCase& c = GetParam();
    TScratchDir dir;
    const std::string from = dir / "from.bin", to = dir / "to.bin";
    MakeSparse(from, c.sourceSize, c.pieces);
    if (OnDisk(from) >= c.sourceSize / 2) GTEST_SKIP() << "this file system keeps no holes";
    // Old content everywhere: each hole must be punched out of it.
    {
        TFileStream target(to, fmCreate);
        const Bytes old = Filled(static_cast<size_t>(MiB), 0x5A);
        for (int64_t at = 0; at < c.targetSize; at += MiB)
            target.WriteBuffer(old.data(), std::min<int64_t>(MiB, c.targetSize - at));
    }
    {
        TFileStream source(from, fmOpenRead | fmShareDenyWrite);
        TFileStream target(to, fmOpenReadWrite | fmShareExclusive);
        bool touched = false;
        CopyKeepingHoles(source, target, c.sourceSize, touched);
        EXPECT_TRUE(touched);
        EXPECT_EQ(source.Position(), c.sourceSize);
        EXPECT_EQ(target.Position(), c.sourceSize);
        if (target.Size() > c.sourceSize) target.SetSize(c.sourceSize);
    }
    EXPECT_EQ(Content(to), Content(from));
    EXPECT_LT(OnDisk(to), 2 * MiB) << "the holes were written out";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CopyKeepingHolesCases,
    testing::Values(
        SparseCase{"FreshTargetHoleAtTheEnd", 0, 24 * MiB, {{0, Filled(5000, 1)}}},
        SparseCase{"FreshTargetHoleInTheMiddle", 0, 24 * MiB, {{0, Filled(5000, 1)}, {18 * MiB, Filled(7000, 2)}}},
        SparseCase{"FreshTargetStartsWithAHole", 0, 24 * MiB, {{20 * MiB, Filled(100, 3)}}},
        SparseCase{"OverOldContent", 24 * MiB, 24 * MiB, {{0, Filled(5000, 1)}, {18 * MiB, Filled(7000, 2)}}},
        SparseCase{"OverShorterOldContent", 8 * MiB, 24 * MiB, {{0, Filled(5000, 1)}, {6 * MiB, Filled(10, 4)}}}),
    [](const auto& tc) { return tc.param.name; });

TEST(CopyKeepingHoles, CopiesARangeBetweenPositionsAsCopyFromDoes) {
    TScratchDir dir;
    const std::string from = dir / "from.bin", to = dir / "to.bin";
    MakeSparse(from, 16 * MiB, {{10, Filled(20, 7)}, {12 * MiB, Filled(30, 8)}});
    test::WriteFile(to, Filled(100, 9));
    {
        TFileStream source(from, fmOpenRead | fmShareDenyWrite);
        TFileStream target(to, fmOpenReadWrite | fmShareExclusive);
        source.SetPosition(15);
        target.SetPosition(50);
        // Through the streams' own copy, which the writers use.
        EXPECT_EQ(target.CopyFrom(source, 12 * MiB + 40 - 15), 12 * MiB + 25);
        EXPECT_EQ(target.Position(), 50 + 12 * MiB + 25);
        // Past the source's end: nothing is copied, as for a short memory source.
        source.SetPosition(16 * MiB - 5);
        bool touched = false;
        EXPECT_THROW(CopyKeepingHoles(source, target, 10, touched), EReadError);
        EXPECT_FALSE(touched);
    }
    Bytes expected = Filled(50, 9);
    expected.resize(static_cast<size_t>(50 + 12 * MiB + 25), 0);
    std::fill_n(expected.begin() + 50, 15, 7);
    std::fill_n(expected.begin() + 50 + (12 * MiB - 15), 30, 8);
    EXPECT_EQ(Content(to), expected);
    EXPECT_LT(OnDisk(to), 2 * MiB);
}

}  // namespace
}  // namespace lumivo
