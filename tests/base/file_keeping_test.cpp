/*
 * Tests BackupNameFor, WriteBackupCopy and the file-time helpers on real files in scratch folders.
 * WriteBackupCopy is checked for a first backup, for refusing to replace an earlier one, and,
 * through one parameterised case per kind of object, for whatever already stands at the backup
 * name. Those cases also check that the photo, any file a link points to, and the standing object
 * itself are left untouched. Other tests check that mode, owner, ACL and extended attributes carry
 * over to the copy, and that a copy which cannot be given the picture's owner is refused. Under
 * fault injection, a failure at any single file operation must leave nothing behind. Tests that
 * need root, user attributes or ACLs skip themselves where these are not available.
 */
#include "exif/base/file_keeping.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "exif/platform/exceptions.h"
#include "exif/platform/fault_injection.h"
#include "support/file_attributes.h"
#include "support/test_support.h"

namespace lumivo {
namespace {

namespace fs = std::filesystem;
using test::Bytes;
using namespace test::acl;

// Ids no account on the machine is expected to use: the owner of a picture, and a user who backs
// it up without being its owner.
constexpr uid_t OwnerId = 12345;
// Differs from OwnerId, so a process running as SaverId is not the picture's owner and, without
// root, cannot give a file to OwnerId.
constexpr uid_t SaverId = 23456;

// Uses lstat, so a symbolic link at the backup name is described as the link itself and not as its
// target. A failed lstat is recorded as a test failure, and the zeroed struct is returned.
struct stat StatOf(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
    return info;
}

// Only the last dot of the file name itself starts an extension: the dot in "my.photos" is in the
// folder and is ignored. In ".hidden" the suffix goes at the end, so a leading dot starts no
// extension. The extension's case is kept, as "JPG" shows.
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
    // The input name is streamed so that a failing case shows which one it was.
    for (const auto& c : cases) EXPECT_EQ(BackupNameFor(c.name), c.backup) << c.name;
}

TEST(WriteBackupCopy, KeepsTheFirstContentAndRefusesWhatIsNoBackup) {
    test::TScratchDir dir;
    const fs::path photo = dir / "photo.jpg", backup = dir / "photo_original.jpg";
    test::WriteFile(photo, test::BytesOf("first"));
    ::chmod(photo.c_str(), 0640);
    // True means a backup was written. The permission check below expects exactly the 0640 the
    // photo was given.
    EXPECT_TRUE(WriteBackupCopy(photo.string()));
    EXPECT_EQ(test::ReadFile(backup), test::BytesOf("first"));
    EXPECT_EQ(fs::status(backup).permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    // The photo changes, but the backup must still hold the first content.
    test::WriteFile(photo, test::BytesOf("second"));
    EXPECT_FALSE(WriteBackupCopy(photo.string())) << "an earlier backup is never replaced";
    EXPECT_EQ(test::ReadFile(backup), test::BytesOf("first"));
    // Exactly the two names are present, so no temporary file was left beside them.
    EXPECT_EQ(dir.FileNames(), (std::vector<std::string>{"photo.jpg", "photo_original.jpg"}));

    // Something under the name that is no file: no backup can be kept, and nothing is left.
    fs::remove(backup);
    // A folder at the backup name is refused with EInOutError, not taken as an earlier backup.
    fs::create_directory(backup);
    EXPECT_THROW(WriteBackupCopy(photo.string()), EInOutError);
    fs::remove(backup);
    // A dangling link is refused as well, so the check looks at the link itself rather than at
    // what it points to.
    fs::create_symlink(dir / "nowhere", backup);
    EXPECT_THROW(WriteBackupCopy(photo.string()), EInOutError);
    // The second name here is the dangling link from above; no copy or temporary file has
    // appeared.
    EXPECT_EQ(dir.FileNames(), (std::vector<std::string>{"photo.jpg", "photo_original.jpg"}));
    // A missing source fails with EFOpenError, a different type from a refusal of what stands at
    // the backup name.
    EXPECT_THROW(WriteBackupCopy((dir / "missing.jpg").string()), EFOpenError);
}

// What already stands at the backup name: only a regular file of its own is an earlier backup;
// anything else fails the backup with a message naming it, and nothing is written or followed.
struct TStandingCase {
    // Used both as the test's name, by the generator lambda of the instantiation, and by PrintTo.
    const char* name;
    // Puts something at the backup name of the photo.
    std::function<void(const fs::path& photo, const fs::path& backup, const fs::path& elsewhere)> make;
    // Empty: counts as an earlier backup.
    const char* refusal;
};

// Lets gtest print a case by its name instead of dumping the bytes of the struct and its
// std::function.
void PrintTo(const TStandingCase& c, std::ostream* os) {
    *os << c.name;
}

class WriteBackupCopyOverWhatStands : public testing::TestWithParam<TStandingCase> {};

// Each case plants its object, snapshots the folder and the backup name's lstat, and then checks
// that WriteBackupCopy changed none of them.
TEST_P(WriteBackupCopyOverWhatStands, CountsOnlyARegularFileOfItsOwn) {
    const TStandingCase& c = GetParam();
    test::TScratchDir dir;
    const fs::path photo = dir / "photo.jpg", backup = dir / "photo_original.jpg";
    // Lies outside the backup name, so that a write or copy made through a link to it would show
    // up in its content.
    const fs::path elsewhere = dir / "private" / "other.jpg";
    fs::create_directories(elsewhere.parent_path());
    test::WriteFile(photo, test::BytesOf("picture"));
    test::WriteFile(elsewhere, test::BytesOf("someone else's"));
    c.make(photo, backup, elsewhere);
    // GTEST_SKIP inside the make lambda returns only from the lambda, so the test has to check
    // IsSkipped itself before going on.
    if (IsSkipped()) return;
    const std::vector<std::string> names = dir.FileNames();
    // The inode and mode taken here show afterwards that the object was neither replaced nor
    // chmodded.
    const struct stat before = StatOf(backup);

    // A null refusal marks the case of an earlier backup: the call returns false and does not
    // throw.
    if (c.refusal == nullptr) {
        EXPECT_FALSE(WriteBackupCopy(photo.string()));
    } else {
        try {
            WriteBackupCopy(photo.string());
            // Reached only if WriteBackupCopy returned instead of throwing.
            ADD_FAILURE() << "no refusal";
        } catch (const EInOutError& e) {
            // The message must name the backup path and carry the case's refusal wording, for
            // example "a folder".
            EXPECT_NE(e.Message().find(backup.string()), std::string::npos) << e.Message();
            EXPECT_NE(e.Message().find(c.refusal), std::string::npos) << e.Message();
        }
    }
    // Also holds for the links that point at the photo itself.
    EXPECT_EQ(test::ReadFile(photo), test::BytesOf("picture"));
    EXPECT_EQ(test::ReadFile(elsewhere), test::BytesOf("someone else's"));
    EXPECT_EQ(dir.FileNames(), names);
    const struct stat after = StatOf(backup);
    // The same inode after the call means the standing object was not removed and created again.
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mode, before.st_mode);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WriteBackupCopyOverWhatStands,
    testing::Values(TStandingCase{"AnEarlierBackup",
                                  [](const fs::path&, const fs::path& backup, const fs::path&) {
                                      test::WriteFile(backup, test::BytesOf("older"));
                                  },
                                  nullptr},
                    TStandingCase{"ALinkToAFileElsewhere",
                                  [](const fs::path&, const fs::path& backup, const fs::path& elsewhere) {
                                      fs::create_symlink(elsewhere, backup);
                                  },
                                  "a symbolic link"},
                    TStandingCase{"ALinkToThePhotoItself",
                                  [](const fs::path& photo, const fs::path& backup, const fs::path&) {
                                      // A relative target, resolved inside dir, so the link leads
                                      // to the photo itself.
                                      fs::create_symlink(photo.filename(), backup);
                                  },
                                  "a symbolic link"},
                    TStandingCase{"ALinkToNowhere",
                                  [](const fs::path&, const fs::path& backup, const fs::path& elsewhere) {
                                      fs::create_symlink(elsewhere.parent_path() / "missing.jpg", backup);
                                  },
                                  "a symbolic link"},
                    TStandingCase{"AFolder",
                                  [](const fs::path&, const fs::path& backup, const fs::path&) {
                                      fs::create_directory(backup);
                                  },
                                  "a folder"},
                    TStandingCase{"APipe",
                                  [](const fs::path&, const fs::path& backup, const fs::path&) {
                                      // ASSERT_EQ inside the lambda only returns from the lambda;
                                      // a failure is still recorded for the test.
                                      ASSERT_EQ(::mkfifo(backup.c_str(), 0600), 0);
                                  },
                                  "no regular file"},
                    TStandingCase{"ThePhotoUnderAnotherName",
                                  [](const fs::path& photo, const fs::path& backup, const fs::path&) {
                                      // Same inode as the photo, so it is a regular file that is
                                      // in fact the picture itself.
                                      fs::create_hard_link(photo, backup);
                                  },
                                  "the file itself under another name"},
                    TStandingCase{"AHardLinkToAFileElsewhere",
                                  [](const fs::path&, const fs::path& backup, const fs::path& elsewhere) {
                                      fs::create_hard_link(elsewhere, backup);
                                  },
                                  "a hard link to another file"},
                    // Planted in a shared folder by someone else.
                    TStandingCase{"AnotherOwnersFile",
                                  [](const fs::path&, const fs::path& backup, const fs::path&) {
                                      test::WriteFile(backup, test::BytesOf("unrelated"));
                                      // chown to another uid fails without root, and the case is
                                      // then skipped.
                                      if (::chown(backup.c_str(), 65534, 65534) != 0)
                                          GTEST_SKIP() << "giving a file away needs root";
                                  },
                                  "another owner's file"}),
    [](const auto& tc) { return std::string(tc.param.name); });

// A backup anyone the picture keeps out could read would disclose it, and one that keeps out
// someone the picture lets in would not give it back as it was.
TEST(WriteBackupCopy, TheCopyHasThePicturesOwnerModeACLAndAttributes) {
    test::TScratchDir dir;
    const fs::path photo = dir / "photo.jpg", backup = dir / "photo_original.jpg";
    test::WriteFile(photo, test::BytesOf("private"));
    ASSERT_EQ(::chmod(photo.c_str(), 0600), 0);
    // The value is built with an explicit length of 5, so its trailing NUL is kept. The comparison
    // at the end therefore checks that binary values are copied whole.
    if (!test::SetAttribute(photo, "user.lumivo", std::string("kept\0", 5))) {
        GTEST_SKIP() << "no user attributes here";
    }
    // Read by one named user only, whatever the group bits of a file without it say.
    if (!test::SetAttribute(photo, "system.posix_acl_access",
                            test::Acl({{UserObj, 6, NoId},
                                       {User, 4, OwnerId + 1},
                                       {GroupObj, 0, NoId},
                                       {Mask, 4, NoId},
                                       {Other, 0, NoId}}))) {
        // The named user OwnerId + 1 gets read access. The mask of 4 lets that entry take effect,
        // while the group and others get nothing.
        GTEST_SKIP() << "no ACLs here";
    }
    // Only root can give the photo to OwnerId. Otherwise it stays the test user's, and the uid and
    // gid checks compare against that.
    const bool root = ::geteuid() == 0;
    if (root) {
        ASSERT_EQ(::chown(photo.c_str(), OwnerId, OwnerId), 0);
    }
    const struct stat original = StatOf(photo);

    ASSERT_TRUE(WriteBackupCopy(photo.string()));

    const struct stat copy = StatOf(backup);
    EXPECT_EQ(test::ReadFile(backup), test::BytesOf("private"));
    // Masking with 07777 drops the file-type bits. It compares the permission bits together with
    // setuid, setgid and sticky.
    EXPECT_EQ(copy.st_mode & 07777, original.st_mode & 07777);
    EXPECT_EQ(copy.st_uid, original.st_uid);
    EXPECT_EQ(copy.st_gid, original.st_gid);
    if (root) {
        EXPECT_EQ(copy.st_uid, OwnerId);
    }
    // The raw ACL attribute values are compared byte for byte.
    EXPECT_EQ(test::Attribute(backup, "system.posix_acl_access"),
              test::Attribute(photo, "system.posix_acl_access"));
    EXPECT_EQ(test::Attribute(backup, "user.lumivo"), std::string("kept\0", 5));
}

TEST(WriteBackupCopy, ACopyThatCannotBeGivenThePicturesOwnerIsNoBackup) {
    if (::geteuid() != 0) GTEST_SKIP() << "changing users needs root";
    test::TScratchDir dir;
    // The folder belongs to SaverId, so that user can create files in it.
    ASSERT_EQ(::chown(dir.Path().c_str(), SaverId, SaverId), 0);
    const fs::path photo = dir / "photo.jpg";
    test::WriteFile(photo, test::BytesOf("someone's"));
    // The photo belongs to OwnerId but is readable by everyone (0644). SaverId can therefore read
    // it, but cannot hand a copy over to its owner.
    ASSERT_EQ(::chown(photo.c_str(), OwnerId, OwnerId), 0);
    ASSERT_EQ(::chmod(photo.c_str(), 0644), 0);

    // RunAs returns the error text from the run as SaverId. Since the copy cannot be given to
    // OwnerId, that text must mention the owner.
    const std::string error = test::RunAs(SaverId, SaverId, [&] { WriteBackupCopy(photo.string()); });

    EXPECT_NE(error.find("owner"), std::string::npos) << error;
    // The refused copy is not left behind, and neither is any temporary file.
    EXPECT_EQ(dir.FileNames(), std::vector<std::string>{"photo.jpg"});
}

#ifdef LUMIVO_FAULT_INJECTION
// Whichever step fails (attributes the copy will not take among them), no backup and no
// temporary file are left, and the picture is as it was.
TEST(WriteBackupCopy, AFailingStepLeavesNoBackupAndNothingBehind) {
    test::TScratchDir dir;
    const fs::path photo = dir / "photo.jpg";
    test::WriteFile(photo, test::BytesOf("picture"));
    if (!test::SetAttribute(photo, "user.lumivo", "kept")) GTEST_SKIP() << "no user attributes here";
    std::set<TFileOp> failed;
    // Fails the nth file operation for nth = 1, 2, ... The loop ends at the first run in which the
    // fault never fired, that is, once nth exceeds the number of operations WriteBackupCopy
    // performs.
    for (uint64_t nth = 1;; ++nth) {
        SCOPED_TRACE("failing operation " + std::to_string(nth));
        // Each run starts without a backup, so every run goes through the whole creation.
        fs::remove(dir / "photo_original.jpg");
        ArmFileFault(nth, EIO);
        bool raised = false;
        try {
            WriteBackupCopy(photo.string());
        } catch (const Exception&) {
            raised = true;
        }
        // Whether the fault fired, and on which operation, is read before ArmFileFault(0, 0) is
        // called.
        const bool fired = FileFaultFired();
        const TFileOp op = FiredFileOp();
        ArmFileFault(0, 0);
        EXPECT_EQ(test::ReadFile(photo), test::BytesOf("picture"));
        // A run that completed must not have thrown, and its backup must carry the copied
        // attribute.
        if (!fired) {
            EXPECT_FALSE(raised);
            EXPECT_EQ(test::Attribute(dir / "photo_original.jpg", "user.lumivo"), "kept");
            break;
        }
        failed.insert(op);
        EXPECT_TRUE(raised);
        // A failed run leaves only the photo: no partial backup and no temporary file.
        EXPECT_EQ(dir.FileNames(), std::vector<std::string>{"photo.jpg"});
    }
    // The runs must have failed an attribute copy and a chmod too, so failures at those steps are
    // covered.
    EXPECT_TRUE(failed.contains(TFileOp::Xattr));
    EXPECT_TRUE(failed.contains(TFileOp::Chmod));
}
#endif

TEST(FileTimes, AreSetBackThroughALink) {
    test::TScratchDir dir;
    const fs::path photo = dir / "photo.jpg", link = dir / "link.jpg";
    test::WriteFile(photo, test::BytesOf("x"));
    fs::create_symlink(photo, link);
    TFileTimes old{{978307200, 5}, {978307200, 123456789}};
    // The times are set through the link, but read from the photo, to show that they reach the
    // target.
    SetFileTimes(link.string(), old);
    TFileTimes read = ReadFileTimes(photo.string());
    EXPECT_EQ(read.Modification.tv_sec, old.Modification.tv_sec);
    EXPECT_EQ(read.Modification.tv_nsec, old.Modification.tv_nsec);
    // Access is compared in whole seconds only. Modification is compared down to the nanosecond.
    EXPECT_EQ(read.Access.tv_sec, old.Access.tv_sec);
    // A missing file raises EInOutError instead of returning times.
    EXPECT_THROW(ReadFileTimes((dir / "missing.jpg").string()), EInOutError);
}

}  // namespace
}  // namespace lumivo
