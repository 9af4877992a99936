#include "exif/base/file_keeping.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "exif/platform/exceptions.h"
#include "support/test_support.h"

namespace lumivo {
namespace {

namespace fs = std::filesystem;
using test::Bytes;

TEST(BackupNameFor, PutsTheSuffixBeforeTheExtension) {
    const struct {
        const char* name;
        const char* backup;
    } cases[] = {
        {"IMG_1.jpg", "IMG_1_original.jpg"},
        {"/photos/IMG_1-edit.JPG", "/photos/IMG_1-edit_original.JPG"},
        {"/photos/a.b.tiff", "/photos/a.b_original.tiff"},
        {"/photos/noext", "/photos/noext_original"},
        {"/photos/.hidden", "/photos/.hidden_original"},
        {"/my.photos/shot", "/my.photos/shot_original"},
    };
    for (const auto& c : cases) EXPECT_EQ(BackupNameFor(c.name), c.backup) << c.name;
}

TEST(WriteBackupCopy, KeepsTheFirstContentAndRefusesWhatIsNoBackup) {
    test::TScratchDir dir;
    const fs::path photo = dir / "photo.jpg", backup = dir / "photo_original.jpg";
    test::WriteFile(photo, test::BytesOf("first"));
    ::chmod(photo.c_str(), 0640);
    EXPECT_TRUE(WriteBackupCopy(photo.string()));
    EXPECT_EQ(test::ReadFile(backup), test::BytesOf("first"));
    EXPECT_EQ(fs::status(backup).permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    test::WriteFile(photo, test::BytesOf("second"));
    EXPECT_FALSE(WriteBackupCopy(photo.string())) << "an earlier backup is never replaced";
    EXPECT_EQ(test::ReadFile(backup), test::BytesOf("first"));
    EXPECT_EQ(dir.FileNames(), (std::vector<std::string>{"photo.jpg", "photo_original.jpg"}));

    // Something under the name that is no file: no backup can be kept, and nothing is left.
    fs::remove(backup);
    fs::create_directory(backup);
    EXPECT_THROW(WriteBackupCopy(photo.string()), EInOutError);
    fs::remove(backup);
    fs::create_symlink(dir / "nowhere", backup);
    EXPECT_THROW(WriteBackupCopy(photo.string()), EInOutError);
    EXPECT_EQ(dir.FileNames(), (std::vector<std::string>{"photo.jpg", "photo_original.jpg"}));
    EXPECT_THROW(WriteBackupCopy((dir / "missing.jpg").string()), EFOpenError);
}

TEST(FileTimes, AreSetBackThroughALink) {
    test::TScratchDir dir;
    const fs::path photo = dir / "photo.jpg", link = dir / "link.jpg";
    test::WriteFile(photo, test::BytesOf("x"));
    fs::create_symlink(photo, link);
    TFileTimes old{{978307200, 5}, {978307200, 123456789}};
    SetFileTimes(link.string(), old);
    TFileTimes read = ReadFileTimes(photo.string());
    EXPECT_EQ(read.Modification.tv_sec, old.Modification.tv_sec);
    EXPECT_EQ(read.Modification.tv_nsec, old.Modification.tv_nsec);
    EXPECT_EQ(read.Access.tv_sec, old.Access.tv_sec);
    EXPECT_THROW(ReadFileTimes((dir / "missing.jpg").string()), EInOutError);
}

}  // namespace
}  // namespace lumivo
