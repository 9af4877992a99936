#include "exif/platform/file_stream.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

#include "exif/platform/exceptions.h"
#include "exif/platform/temp_file.h"
#include "support/test_support.h"

namespace lumivo {
namespace {

using test::Bytes;
using test::ReadFile;
using test::TScratchDir;
using test::WriteFile;

TEST(FileStream, CreatesWritesAndReadsBack) {
    TScratchDir dir;
    std::string path = dir / "a.bin";
    {
        TFileStream out(path, fmCreate);
        out.WriteBuffer("hello", 5);
        EXPECT_EQ(out.Size(), 5);
        out.SetSize(4);
        EXPECT_EQ(out.Position(), 4);
    }
    TFileStream in(path, fmOpenRead | fmShareDenyWrite);
    char buffer[8];
    EXPECT_EQ(in.Read(buffer, 8), 4);
    EXPECT_EQ(std::string(buffer, 4), "hell");
    in.Seek(-3, TSeekOrigin::soEnd);
    EXPECT_EQ(in.Position(), 1);
}

TEST(FileStream, OpeningWhatIsNotThereOrIsAFolderRaises) {
    TScratchDir dir;
    EXPECT_THROW(TFileStream((dir / "missing").string(), fmOpenRead), EFOpenError);
    EXPECT_THROW(TFileStream(dir.Path().string(), fmOpenRead | fmShareDenyWrite), EFOpenError);
    EXPECT_THROW(TFileStream((dir / "no" / "such" / "folder").string(), fmCreate), EFCreateError);
    // A FIFO without a writer neither hangs the open nor yields data.
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    TFileStream fifo((dir / "fifo").string(), fmOpenRead | fmShareDenyWrite);
    char c;
    EXPECT_EQ(fifo.Read(&c, 1), 0);
}

struct LockCase {
    const char* name;
    uint16_t first;
    uint16_t second;
    bool secondOpens;
};

class FileStreamLocks : public testing::TestWithParam<LockCase> {};

TEST_P(FileStreamLocks, KeepOtherOpenersOutAsTheShareModeSays) {
    TScratchDir dir;
    std::string path = dir / "locked.bin";
    WriteFile(path, {1, 2, 3});
    TFileStream first(path, GetParam().first);
    if (GetParam().secondOpens) {
        EXPECT_NO_THROW(TFileStream(path, GetParam().second));
    } else {
        EXPECT_THROW(TFileStream(path, GetParam().second), EStreamError);
    }
}

INSTANTIATE_TEST_SUITE_P(
    ShareModes, FileStreamLocks,
    testing::Values(LockCase{"ReadersShare", fmOpenRead | fmShareDenyWrite, fmOpenRead | fmShareDenyWrite,
                             true},
                    LockCase{"ReaderKeepsWriterOut", fmOpenRead | fmShareDenyWrite,
                             fmOpenReadWrite | fmShareExclusive, false},
                    LockCase{"ExclusiveKeepsReaderOut", fmOpenReadWrite | fmShareExclusive,
                             fmOpenRead | fmShareDenyWrite, false},
                    LockCase{"ReaderKeepsCreatorOut", fmOpenRead | fmShareDenyWrite, fmCreate, false},
                    LockCase{"UnsharedOpenersIgnoreLocks", fmOpenRead | fmShareDenyNone,
                             fmOpenReadWrite | fmShareExclusive, true}),
    [](const auto& tc) { return tc.param.name; });

TEST(FileStream, ARefusedCreateLeavesTheLockedFileWhole) {
    TScratchDir dir;
    std::string path = dir / "keep.bin";
    WriteFile(path, {1, 2, 3});
    TFileStream reader(path, fmOpenRead | fmShareDenyWrite);
    EXPECT_THROW(TFileStream(path, fmCreate), EFCreateError);
    EXPECT_EQ(ReadFile(path), (Bytes{1, 2, 3}));
}

TEST(TempFile, IsCreatedInItsFolderAndRemovedUnlessKept) {
    TScratchDir dir;
    std::string kept;
    {
        TTempFile temp(dir.Path().string(), "tmp");
        temp.Stream().WriteBuffer("x", 1);
        EXPECT_EQ(std::filesystem::path(temp.Path()).parent_path(), dir.Path());
        EXPECT_EQ(std::filesystem::path(temp.Path()).filename().string().substr(0, 3), "tmp");
        EXPECT_TRUE(std::filesystem::exists(temp.Path()));
    }
    EXPECT_TRUE(dir.FileNames().empty());
    {
        TTempFile temp(dir.Path().string(), "keep");
        kept = temp.Path();
        temp.Keep();
    }
    EXPECT_TRUE(std::filesystem::exists(kept));
}

TEST(TempFile, AMissingFolderRaisesAnInputOutputError) {
    TScratchDir dir;
    EXPECT_THROW(TTempFile((dir / "missing").string(), "tmp"), EInOutError);
}

}  // namespace
}  // namespace lumivo
