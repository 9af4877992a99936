// Each file failure of the platform says what failed, on which file and with which errno, besides
// its message (the desktop program's wording), so that a program can word it in its own language.
#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <stdexcept>
#include <string>

#include "exif/platform/exceptions.h"
#include "exif/platform/fault_injection.h"
#include "exif/platform/file_stream.h"
#include "exif/platform/memory_stream.h"
#include "exif/platform/temp_file.h"
#include "support/test_support.h"

namespace lumivo {
namespace {

using test::TScratchDir;
using test::WriteFile;

// The next checked file operation fails with error, for one statement.
void FailNext(int error, const std::function<void()>& action) {
    // Arms one fault, then disarms it on both the normal and the exception path. Without that, a
    // fault the action did not use up would fail some later statement. The rethrow hands the
    // failure on to the test's catch.
    ArmFileFault(1, error);
    try {
        action();
    } catch (...) {
        ArmFileFault(0, 0);
        throw;
    }
    ArmFileFault(0, 0);
}

// One failure to raise, with the kind, file name and errno its TFailure must carry.
struct FailureCase {
    const char* name;
    // Raises the failure, having set file to the one it is about (left empty for none).
    std::function<void(const TScratchDir& dir, std::string& file)> raise;
    TFailureKind kind;
    int errorCode;
    // The message as the desktop program shows it, with FILE for the file's name.
    const char* message;
};

// Four bytes, so a request for eight runs short.
std::string Picture(const TScratchDir& dir) {
    std::string path = dir / "picture.jpg";
    WriteFile(path, {1, 2, 3, 4});
    return path;
}

const FailureCase FailureCases[] = {
    {"OpenOfAMissingFile",
     [](const TScratchDir& dir, std::string& file) {
         file = dir / "missing.jpg";
         TFileStream stream(file, fmOpenRead | fmShareDenyWrite);
     },
     TFailureKind::Open, ENOENT, "Datei \"FILE\" kann nicht geöffnet werden. No such file or directory"},
    {"CreateInAMissingFolder",
     [](const TScratchDir& dir, std::string& file) {
         file = dir / "no" / "new.jpg";
         TFileStream stream(file, fmCreate);
     },
     TFailureKind::Create, ENOENT, "Datei \"FILE\" kann nicht erstellt werden. No such file or directory"},
    {"CreateOfAFileAnotherOpenerHolds",
     [](const TScratchDir& dir, std::string& file) {
         file = Picture(dir);
         // This reader's deny-write share mode makes the create below fail with EBUSY.
         TFileStream reader(file, fmOpenRead | fmShareDenyWrite);
         TFileStream stream(file, fmCreate);
     },
     TFailureKind::Create, EBUSY, "Datei \"FILE\" kann nicht erstellt werden. Device or resource busy"},
    {"AFolderByName",
     [](const TScratchDir& dir, std::string& file) {
         // A folder is refused as not regular, with an errno of zero.
         file = dir.Path().string();
         TFileStream stream(file, fmOpenRead | fmShareDenyWrite);
     },
     TFailureKind::NotRegular, 0, "\"FILE\" is not a regular file; only regular files are used"},
    {"TemporaryFileInAMissingFolder",
     [](const TScratchDir& dir, std::string& file) {
         file = dir / "gone";
         TTempFile temp(file, "tmp");
     },
     TFailureKind::TempFile, ENOENT,
     "Temporäre Datei in \"FILE\" kann nicht erstellt werden. No such file or directory"},
    {"ReadTheSystemRefuses",
     [](const TScratchDir& dir, std::string& file) {
         file = Picture(dir);
         TFileStream stream(file, fmOpenRead | fmShareDenyWrite);
         char byte;
         FailNext(EIO, [&] { stream.Read(&byte, 1); });
     },
     TFailureKind::Read, EIO, "FILE: read failed: Input/output error"},
    {"WriteTheSystemRefuses",
     [](const TScratchDir& dir, std::string& file) {
         file = Picture(dir);
         TFileStream stream(file, fmOpenReadWrite | fmShareExclusive);
         FailNext(ENOSPC, [&] { stream.Write("x", 1); });
     },
     TFailureKind::Write, ENOSPC, "FILE: write failed: No space left on device"},
    {"ReadBeyondTheEnd",
     [](const TScratchDir& dir, std::string&) {
         // Which stream ran short is not known where the shortfall is seen.
         TFileStream stream(Picture(dir), fmOpenRead | fmShareDenyWrite);
         char bytes[8];
         // Only four of the eight bytes exist; the failure names no file.
         stream.ReadBuffer(bytes, sizeof bytes);
     },
     TFailureKind::ShortRead, 0, "Stream-Lesefehler"},
    {"ResizeTheSystemRefuses",
     [](const TScratchDir& dir, std::string& file) {
         file = Picture(dir);
         TFileStream stream(file, fmOpenReadWrite | fmShareExclusive);
         FailNext(EIO, [&] { stream.SetSize(1); });
     },
     TFailureKind::Resize, EIO, "Größe von \"FILE\" kann nicht geändert werden. Input/output error"},
    {"ResizeToANegativeSize",
     [](const TScratchDir& dir, std::string& file) {
         file = Picture(dir);
         TFileStream stream(file, fmOpenReadWrite | fmShareExclusive);
         // A negative size reports EINVAL, yet the message carries no system text.
         stream.SetSize(-1);
     },
     TFailureKind::Resize, EINVAL, "Größe von \"FILE\" kann nicht geändert werden"},
    {"SyncTheSystemRefuses",
     [](const TScratchDir& dir, std::string& file) {
         file = Picture(dir);
         TFileStream stream(file, fmOpenReadWrite | fmShareExclusive);
         FailNext(EIO, [&] { stream.Flush(); });
     },
     TFailureKind::Sync, EIO, "FILE: sync failed: Input/output error"},
    {"RenameIntoAMissingFolder",
     [](const TScratchDir& dir, std::string& file) {
         // The failure names the temporary file being renamed, not the missing target.
         TTempFile temp(dir.Path().string(), "tmp");
         file = temp.Path();
         temp.RenameTo(dir / "gone" / "x.jpg");
     },
     TFailureKind::Rename, ENOENT, "FILE: rename failed: No such file or directory"},
    {"SeekBeforeTheStart",
     [](const TScratchDir& dir, std::string& file) {
         file = Picture(dir);
         TFileStream stream(file, fmOpenRead | fmShareDenyWrite);
         // The failure names the file, although its message does not show it.
         stream.Seek(-1, TSeekOrigin::soBeginning);
     },
     TFailureKind::BadPosition, 0, "Ungültige Stream-Position"},
    {"MemorySizeBelowZero",
     [](const TScratchDir&, std::string&) {
         // A memory stream has no file, so the failure names none.
         TMemoryStream memory;
         memory.SetSize(-1);
     },
     TFailureKind::BadPosition, 0, "Ungültige Stream-Größe"},
};

class FileFailures : public testing::TestWithParam<FailureCase> {};

// The failure must be an Exception. Anything else escapes the catch, and gtest reports it as an
// error. FailureOf(e) must give the same kind as e.Failure().
TEST_P(FileFailures, CarryKindFileAndErrnoBesideTheMessage) {
    const FailureCase& c = GetParam();
    TScratchDir dir;
    std::string file;
    try {
        c.raise(dir, file);
        FAIL() << "nothing raised";
    } catch (const Exception& e) {
        const TFailure& failure = e.Failure();
        EXPECT_EQ(failure.Kind, c.kind);
        EXPECT_EQ(failure.FileName, file);
        EXPECT_EQ(failure.ErrorCode, c.errorCode);
        std::string message = c.message;
        // Only the first FILE is replaced; each message holds at most one.
        if (size_t at = message.find("FILE"); at != std::string::npos) message.replace(at, 4, file);
        EXPECT_EQ(e.what(), message);
        EXPECT_EQ(FailureOf(e).Kind, c.kind);
    }
}

INSTANTIATE_TEST_SUITE_P(Platform, FileFailures, testing::ValuesIn(FailureCases),
                         [](const testing::TestParamInfo<FailureCase>& param) { return param.param.name; });

// Exceptions built directly count as Other, even an EInOutError with an errno, and so does an
// exception from outside the library.
TEST(FileFailures, TheLibrarysOwnMessagesAndForeignExceptionsAreOther) {
    EXPECT_EQ(FailureOf(EInvalidOperation("not now")).Kind, TFailureKind::Other);
    EXPECT_EQ(FailureOf(EInOutError("cannot keep a backup", EPERM)).Kind, TFailureKind::Other);
    EXPECT_EQ(FailureOf(std::runtime_error("foreign")).Kind, TFailureKind::Other);
}

}  // namespace
}  // namespace lumivo
