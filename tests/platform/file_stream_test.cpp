/*
 * Checks TFileStream. A randomised run compares its reads, seeks, writes and resizes against a
 * TMemoryStream holding the same bytes. Other tests read a pipe by descriptor, refuse anything but
 * regular files opened by name, and apply share-mode locks between openers. TTempFile is checked
 * for creating its file in the given folder and removing it unless Keep() was called.
 */
#include "exif/platform/file_stream.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <random>

#include "exif/platform/exceptions.h"
#include "exif/platform/memory_stream.h"
#include "exif/platform/temp_file.h"
#include "support/test_support.h"

namespace lumivo {
namespace {

using test::Bytes;
using test::ReadFile;
using test::TScratchDir;
using test::WriteFile;

// SetSize(4) after five bytes leaves the position at the new end, 4. A read of 8 then returns 4,
// and Seek(-3, soEnd) lands on 1.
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

// The read-ahead must be invisible: a file stream answers every mix of reads, seeks, writes and
// size changes as a memory stream with the same content does. Reads cross the read-ahead's edges,
// exceed its size, start beyond the end, and follow writes into what it holds.
TEST(FileStream, ReadAheadAnswersAsAMemoryStreamDoes) {
    struct TCase {
        const char* name;
        uint16_t mode;
    };
    // Both a locking and a non-locking mode are run, so each opening path must match the model.
    const TCase cases[] = {{"Locked", fmOpenReadWrite | fmShareExclusive},
                           {"Unlocked", fmOpenReadWrite | fmShareDenyNone}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TScratchDir dir;
        // A fixed seed makes every run take the same steps, and the step trace names the step that
        // fails.
        std::mt19937 random(20261216);
        Bytes content(300 * 1024);
        for (auto& b : content) b = static_cast<uint8_t>(random());
        WriteFile(dir / "a.bin", content);
        TFileStream file((dir / "a.bin").string(), c.mode);
        TMemoryStream model;
        model.WriteBuffer(content.data(), static_cast<int64_t>(content.size()));
        model.SetPosition(0);
        auto sizes = std::uniform_int_distribution<int64_t>(0, 200 * 1024);
        auto small = std::uniform_int_distribution<int64_t>(0, 64);
        for (int step = 0; step < 2000; ++step) {
            SCOPED_TRACE(step);
            // Every third step draws a count of up to 200 KiB; the others draw at most 64.
            int64_t count = step % 3 == 0 ? sizes(random) : small(random);
            // Two of the six values read. The others seek to an absolute position, seek backwards,
            // write, or check size and position, occasionally after a resize.
            switch (random() % 6) {
                case 0:
                case 1: {
                    // Each buffer has a spare zeroed byte, so storing more than count bytes shows
                    // in the comparison unless both streams do it.
                    Bytes got(static_cast<size_t>(count) + 1), expected(static_cast<size_t>(count) + 1);
                    ASSERT_EQ(file.Read(got.data(), count), model.Read(expected.data(), count));
                    ASSERT_EQ(got, expected);
                    break;
                }
                case 2: {
                    // Two draws reach up to 400 KiB, past the 300 KiB of content.
                    int64_t to = sizes(random) + sizes(random);  // sometimes beyond the end
                    ASSERT_EQ(file.Seek(to, TSeekOrigin::soBeginning),
                              model.Seek(to, TSeekOrigin::soBeginning));
                    break;
                }
                case 3: {
                    int64_t back = -small(random);
                    // A backward seek is capped at the start, since seeking before it throws; that
                    // case is checked after the loop.
                    if (model.Position() + back < 0) back = 0;
                    ASSERT_EQ(file.Seek(back, TSeekOrigin::soCurrent),
                              model.Seek(back, TSeekOrigin::soCurrent));
                    break;
                }
                case 4: {
                    // The fill byte comes from the step number, so the writes of different steps
                    // differ.
                    Bytes bytes(static_cast<size_t>(small(random)), static_cast<uint8_t>(step));
                    auto n = static_cast<int64_t>(bytes.size());
                    ASSERT_EQ(file.Write(bytes.data(), n), model.Write(bytes.data(), n));
                    break;
                }
                default:
                    // Every fiftieth step that lands here resizes to at least 100 KiB.
                    if (step % 50 == 0) {
                        int64_t size = sizes(random) + 100 * 1024;
                        file.SetSize(size);
                        model.SetSize(size);
                    }
                    ASSERT_EQ(file.Size(), model.Size());
                    ASSERT_EQ(file.Position(), model.Position());
            }
        }
        // After the mix, the whole file is read back and must equal the model's content.
        EXPECT_THROW(file.Seek(-1, TSeekOrigin::soBeginning), EStreamError);
        file.SetPosition(0);
        Bytes written(static_cast<size_t>(file.Size()));
        file.ReadBuffer(written.data(), file.Size());
        EXPECT_EQ(written, test::ContentOf(model));
    }
}

TEST(FileStream, ReadsAPipeAsItComes) {
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    ASSERT_EQ(::write(ends[1], "piped", 5), 5);
    ::close(ends[1]);
    TFileStream pipe(ends[0], "pipe");
    char buffer[16] = {};
    EXPECT_EQ(pipe.Read(buffer, 2), 2);  // only what was asked for, not a read-ahead
    EXPECT_EQ(pipe.Read(buffer + 2, sizeof buffer - 2), 3);
    EXPECT_EQ(std::string(buffer, 5), "piped");
    // A pipe has no positions to go to.
    for (auto origin : {TSeekOrigin::soBeginning, TSeekOrigin::soCurrent, TSeekOrigin::soEnd}) {
        EXPECT_THROW(pipe.Seek(1, origin), EStreamError);
    }
}

TEST(FileStream, OpeningWhatIsNotThereOrIsAFolderRaises) {
    TScratchDir dir;
    // Missing files and folders fail with EFOpenError, while a create in a missing folder fails
    // with EFCreateError.
    EXPECT_THROW(TFileStream((dir / "missing").string(), fmOpenRead), EFOpenError);
    EXPECT_THROW(TFileStream(dir.Path().string(), fmOpenRead | fmShareDenyWrite), EFOpenError);
    EXPECT_THROW(TFileStream((dir / "no" / "such" / "folder").string(), fmCreate), EFCreateError);
}

struct KindCase {
    const char* name;
    std::function<std::string(const TScratchDir&)> make;
};

class FileStreamKinds : public testing::TestWithParam<KindCase> {};

// Each mode's open fails, saying the path is not a regular file.
void ExpectRefusedAsNotRegular(const std::string& path, std::initializer_list<uint16_t> modes) {
    // Any mode that opens counts as a failure. A refusal must quote the path and say it is not a
    // regular file.
    for (uint16_t mode : modes) {
        try {
            TFileStream file(path, mode);
            ADD_FAILURE() << "opened in mode " << mode;
        } catch (const EFOpenError& e) {
            EXPECT_NE(e.Message().find("\"" + path + "\" is not a regular file"), std::string::npos)
                << e.Message();
        }
    }
}

// A FIFO without a writer would hang a blocking open or read, a device reads without end: every
// command opens what the user names through here, so this is where they are refused.
TEST_P(FileStreamKinds, OpensOnlyARegularFileByName) {
    TScratchDir dir;
    const std::string path = GetParam().make(dir);
    // These cover a deny-write reader, an unshared reader and an exclusive writer.
    ExpectRefusedAsNotRegular(path, {uint16_t(fmOpenRead | fmShareDenyWrite), uint16_t(fmOpenRead | fmShareDenyNone),
                                     uint16_t(fmOpenReadWrite | fmShareExclusive)});
}

const KindCase FifoCase{"Fifo", [](const TScratchDir& dir) {
                              std::string path = dir / "fifo";
                              EXPECT_EQ(::mkfifo(path.c_str(), 0600), 0);
                              return path;
                          }};
const KindCase FolderCase{"Folder", [](const TScratchDir& dir) { return dir.Path().string(); }};
// The link itself is named in the refusal, while the FIFO it points to decides the refusal.
const KindCase LinkToAFifoCase{"LinkToAFifo", [](const TScratchDir& dir) {
                                   std::string path = dir / "fifo";
                                   EXPECT_EQ(::mkfifo(path.c_str(), 0600), 0);
                                   std::filesystem::create_symlink(path, dir / "link");
                                   return (dir / "link").string();
                               }};

INSTANTIATE_TEST_SUITE_P(
    Cases, FileStreamKinds,
    testing::Values(FifoCase, FolderCase,
                    KindCase{"Device", [](const TScratchDir&) { return std::string("/dev/null"); }},
                    LinkToAFifoCase),
    [](const auto& tc) { return tc.param.name; });

class FileStreamLockedKinds : public testing::TestWithParam<KindCase> {};

// The lock is taken before the file is looked at: one that another opener holds must not turn the
// refusal of what is not a regular file into a "busy" one.
TEST_P(FileStreamLockedKinds, AreRefusedAsNotRegularWhileAnotherOpenerLocksThem) {
    TScratchDir dir;
    const std::string path = GetParam().make(dir);
    // O_NONBLOCK lets a FIFO with no writer open at once.
    const int holder = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);
    // Only locking modes are tried here, since fmShareDenyNone ignores locks (see
    // UnsharedOpenersIgnoreLocks).
    ExpectRefusedAsNotRegular(path,
                              {uint16_t(fmOpenRead | fmShareDenyWrite), uint16_t(fmOpenReadWrite | fmShareExclusive)});
    ::close(holder);
}

INSTANTIATE_TEST_SUITE_P(Cases, FileStreamLockedKinds, testing::Values(FifoCase, FolderCase, LinkToAFifoCase),
                         [](const auto& tc) { return tc.param.name; });

// A link to a regular file opens the target; the size is that of its three bytes.
TEST(FileStreamKinds, ALinkToARegularFileIsFollowed) {
    TScratchDir dir;
    WriteFile(dir / "real.bin", {1, 2, 3});
    std::filesystem::create_symlink(dir / "real.bin", dir / "link.bin");
    TFileStream file(dir / "link.bin", fmOpenRead | fmShareDenyWrite);
    EXPECT_EQ(file.Size(), 3);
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
        // The second stream is a temporary and closes again at once.
        EXPECT_NO_THROW(TFileStream(path, GetParam().second));
    } else {
        EXPECT_THROW(TFileStream(path, GetParam().second), EStreamError);
    }
}

// A deny-write reader keeps out writers and creators, but not other such readers. Deny-write and
// exclusive writers keep out readers.
INSTANTIATE_TEST_SUITE_P(
    ShareModes, FileStreamLocks,
    testing::Values(LockCase{"ReadersShare", fmOpenRead | fmShareDenyWrite, fmOpenRead | fmShareDenyWrite,
                             true},
                    LockCase{"ReaderKeepsWriterOut", fmOpenRead | fmShareDenyWrite,
                             fmOpenReadWrite | fmShareExclusive, false},
                    LockCase{"ExclusiveKeepsReaderOut", fmOpenReadWrite | fmShareExclusive,
                             fmOpenRead | fmShareDenyWrite, false},
                    LockCase{"ReaderKeepsCreatorOut", fmOpenRead | fmShareDenyWrite, fmCreate, false},
                    LockCase{"ReaderKeepsADenyingWriterOut", fmOpenRead | fmShareDenyWrite,
                             fmOpenReadWrite | fmShareDenyWrite, false},
                    LockCase{"DenyingWriterKeepsReaderOut", fmOpenReadWrite | fmShareDenyWrite,
                             fmOpenRead | fmShareDenyWrite, false},
                    LockCase{"UnsharedOpenersIgnoreLocks", fmOpenRead | fmShareDenyNone,
                             fmOpenReadWrite | fmShareExclusive, true}),
    [](const auto& tc) { return tc.param.name; });

TEST(FileStream, ARefusedCreateLeavesTheLockedFileWhole) {
    TScratchDir dir;
    std::string path = dir / "keep.bin";
    WriteFile(path, {1, 2, 3});
    TFileStream reader(path, fmOpenRead | fmShareDenyWrite);
    // The refused create must not truncate the file; the three bytes remain.
    EXPECT_THROW(TFileStream(path, fmCreate), EFCreateError);
    EXPECT_EQ(ReadFile(path), (Bytes{1, 2, 3}));
}

// The temporary file lies in the given folder and its name starts with the prefix.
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
    // The empty folder shows that the unkept file was removed.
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
    // A missing folder raises EInOutError.
    EXPECT_THROW(TTempFile((dir / "missing").string(), "tmp"), EInOutError);
}

}  // namespace
}  // namespace lumivo
