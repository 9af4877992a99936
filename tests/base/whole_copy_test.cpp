// Copy-backs stopped midway are finished by the next cleanup only over the very file they wrote
// over, in the state they left it; any other whole copy stays for the user, named in a warning.
#include "exif/base/whole_copy.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "copy_back_fixtures.h"
#include "exif/base/update_in_place.h"
#include "small_file_system.h"
#include "support/shell.h"
#include "support/test_support.h"

namespace lumivo {
namespace {

namespace fs = std::filesystem;
using test::Bytes;
using test::TScratchDir;
using test::TSmallFileSystem;
using test::TStopAt;

// A picture with a second name in the folder, so that a save copies back over it.
fs::path LinkedPicture(const fs::path& folder) {
    // The second name shares the picture's inode, so a copy-back written through one name shows
    // through the other, which is why the tests read link.jpg as well as photo.jpg.
    const fs::path photo = folder / "photo.jpg";
    test::WriteFile(photo, test::LargePicture());
    fs::create_hard_link(photo, folder / "link.jpg");
    return photo;
}

// One point at which a copy-back is stopped; name becomes the test's suffix through the printer
// lambda in the instantiation, so it must stay a valid identifier.
struct TStopCase {
    const char* name;
    TStopAt where;
};

class StoppedCopyBack : public testing::TestWithParam<TStopCase> {};

// For every stop point, the record and the whole copy left behind must be enough for the cleanup
// to write the new content, drop the copy and drop the record, with no warning.
TEST_P(StoppedCopyBack, IsFinishedByTheNextCleanup) {
    test::TOwnStateHome state;
    TScratchDir dir;
    const fs::path photo = LinkedPicture(dir.Path()), link = dir / "link.jpg";
    auto stopped = test::StopCopyBack(photo, GetParam().where);
    ASSERT_TRUE(stopped) << "the copy-back never stopped there";
    // The error of the stopped save has to name the whole copy, so a user who sees it can find the
    // file.
    EXPECT_NE(stopped->Error.find(stopped->Whole), std::string::npos) << stopped->Error;
    // Whatever point the copy-back stopped at, the whole copy already holds the full new content.
    EXPECT_EQ(test::ReadFile(dir / stopped->Whole), stopped->New);

    const std::vector<std::string> warnings = RemoveLeftoverTempFiles(dir.Path().string());

    // gtest evaluates the streamed message only when the check fails, so front() is reached only
    // when warnings is not empty.
    EXPECT_TRUE(warnings.empty()) << warnings.front();
    EXPECT_EQ(test::ReadFile(photo), stopped->New);
    EXPECT_EQ(test::ReadFile(link), stopped->New);
    // Only the two names of the picture remain: the whole copy has been removed after being
    // applied.
    EXPECT_EQ(dir.FileNames(), (std::vector<std::string>{"link.jpg", "photo.jpg"}));
    EXPECT_TRUE(test::CopyBackRecords().empty()) << "the record goes with its copy";
}

// Covers the start, the middle and the last step of the copy-back: the size is set after the bytes
// are written.
INSTANTIATE_TEST_SUITE_P(Cases, StoppedCopyBack,
                         testing::Values(TStopCase{"BeforeTheFirstWrite", TStopAt::BeforeTheFirstWrite},
                                         TStopCase{"Midway", TStopAt::Midway},
                                         TStopCase{"BeforeTheSizeIsSet", TStopAt::BeforeTheSize}),
                         [](const auto& param) { return param.param.name; });

// What happens to a picture or its whole copy after a copy-back stopped midway.
struct TChangeCase {
    const char* name;
    // Runs after the copy-back stopped and before the cleanup; it gets the picture, the whole copy
    // and the stopped save's old and new content.
    std::function<void(const fs::path& photo, const fs::path& whole, const test::TStoppedCopyBack&)> change;
    // What the warning gives as the reason.
    const char* reason;
};

// Reads one byte at the offset and writes it back XORed with a nonzero constant, so that byte
// always differs afterwards and the file keeps its size.
void FlipByte(const fs::path& file, std::streamoff at) {
    std::fstream stream(file, std::ios::in | std::ios::out | std::ios::binary);
    stream.seekg(at);
    char c = 0;
    stream.get(c);
    stream.seekp(at);
    stream.put(static_cast<char>(c ^ 0x5A));
}

// Each case disturbs the state a stopped copy-back left; the cleanup must then touch neither file
// and give exactly one warning naming the whole copy and the reason.
class ChangedAfterACopyBackStopped : public testing::TestWithParam<TChangeCase> {};

TEST_P(ChangedAfterACopyBackStopped, TheWholeCopyIsLeftForTheUserWithAWarning) {
    test::TOwnStateHome state;
    TScratchDir dir;
    const fs::path photo = LinkedPicture(dir.Path());
    auto stopped = test::StopCopyBack(photo, TStopAt::Midway);
    ASSERT_TRUE(stopped);
    const fs::path whole = dir / stopped->Whole;
    GetParam().change(photo, whole, *stopped);
    // When a case deleted the picture, before stays empty and is never compared; copy is taken
    // before the cleanup so any change to the whole copy shows.
    const Bytes before = fs::exists(photo) ? test::ReadFile(photo) : Bytes(), copy = test::ReadFile(whole);

    const std::vector<std::string> warnings = RemoveLeftoverTempFiles(dir.Path().string());

    // Only the deleting case removes the picture, and then there is nothing to compare.
    if (fs::exists(photo)) {
        EXPECT_EQ(test::ReadFile(photo), before) << "the picture is not touched";
    }
    EXPECT_EQ(test::ReadFile(whole), copy) << "the whole copy stays";
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find(whole.string()), std::string::npos) << warnings[0];
    EXPECT_NE(warnings[0].find(GetParam().reason), std::string::npos) << warnings[0];
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ChangedAfterACopyBackStopped,
    testing::Values(
        // The user put the picture back from a backup: the old content, in the same file.
        TChangeCase{"PictureRestoredFromABackup",
                    [](const fs::path& photo, const fs::path&, const test::TStoppedCopyBack& s) {
                        // The old content in the same inode still differs from the half-written
                        // state the stop left, so the cleanup counts it as changed rather than as
                        // the state it left.
                        test::WriteFile(photo, s.Old);
                    },
                    "was changed since the save began"},
        TChangeCase{"PictureEditedByAnotherProgram",
                    [](const fs::path& photo, const fs::path&, const test::TStoppedCopyBack&) {
                        FlipByte(photo, 300000);
                    },
                    "was changed since the save began"},
        TChangeCase{"PictureGrown",
                    [](const fs::path& photo, const fs::path&, const test::TStoppedCopyBack&) {
                        // Appending changes the size, which the stopped copy-back would not have
                        // set to this value.
                        std::ofstream(photo, std::ios::app | std::ios::binary) << "more";
                    },
                    "was changed since the save began"},
        TChangeCase{"PictureReplacedByAnotherFile",
                    [](const fs::path& photo, const fs::path&, const test::TStoppedCopyBack& s) {
                        // The new file under the old name gets its own inode, so its content
                        // matches the old picture but it is not the file the save wrote over.
                        fs::remove(photo);
                        test::WriteFile(photo.parent_path() / "other.jpg", s.Old);
                        fs::rename(photo.parent_path() / "other.jpg", photo);
                    },
                    "another file than the one the save wrote over"},
        TChangeCase{"PictureDeleted",
                    [](const fs::path& photo, const fs::path&, const test::TStoppedCopyBack&) {
                        // Both names go, so no file with the picture's inode is left to write to.
                        fs::remove(photo);
                        fs::remove(photo.parent_path() / "link.jpg");
                    },
                    "is gone, in use or cannot be written"},
        TChangeCase{"WholeCopyEdited",
                    [](const fs::path&, const fs::path& whole, const test::TStoppedCopyBack&) {
                        // Changes the whole copy itself, so its content no longer matches what the
                        // record holds about it.
                        FlipByte(whole, 70000);
                    },
                    "its content is not what was recorded"},
        TChangeCase{"RecordCutShort",
                    [](const fs::path&, const fs::path&, const test::TStoppedCopyBack&) {
                        // Records live under the state home the test set up; halving every one
                        // leaves each unreadable as a full record.
                        const fs::path folder = fs::path(std::getenv("XDG_STATE_HOME")) / "lumivo/copy-backs";
                        for (const auto& entry : fs::directory_iterator(folder))
                            fs::resize_file(entry.path(), fs::file_size(entry.path()) / 2);
                    },
                    "no record of this user's proves"},
        TChangeCase{"RecordGone",
                    [](const fs::path&, const fs::path&, const test::TStoppedCopyBack&) {
                        // With the whole folder gone, no record backs the whole copy at all.
                        fs::remove_all(fs::path(std::getenv("XDG_STATE_HOME")) / "lumivo/copy-backs");
                    },
                    "no record of this user's proves"}),
    [](const auto& param) { return param.param.name; });

// FNV-1a, as the name of a whole copy once carried the hash of its picture's name.
std::string NameHash(const std::string& name) {
    // 64-bit FNV-1a offset basis and prime; each byte is XORed in first, then multiplied, with the
    // char cast to unsigned so bytes above 127 hash the same on every platform.
    uint64_t hash = 14695981039346656037u;
    for (char c : name) {
        hash ^= static_cast<uint8_t>(c);
        hash *= 1099511628211u;
    }
    // Sixteen hex digits plus the terminator; %016llx pads with zeros so the name part always has
    // the same width.
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
    return text;
}

// Whole copies that no record backs must never be applied, however well their names match a
// picture; each is kept and reported.
TEST(FinishInterruptedCopyBacks, WholeCopiesUnpackedFromAnArchiveNeverTouchAPicture) {
    // Named as whole copies of family.jpg were once named, with inodes around its own and no
    // birth time; unpacked by the user, they are the user's own files.
    TScratchDir dir;
    const fs::path family = dir / "family.jpg";
    const Bytes picture = test::LargePicture();
    test::WriteFile(family, picture);
    struct stat info {};
    ASSERT_EQ(::stat(family.c_str(), &info), 0);
    std::vector<std::string> planted;
    // Plants one name per inode from 20 below to 20 above the picture's own; the min keeps the
    // unsigned start from wrapping, so for inode 7 the range is 0 to 27, 28 names instead of 41.
    for (ino_t inode = info.st_ino - std::min<ino_t>(info.st_ino, 20); inode <= info.st_ino + 20; ++inode) {
        // The counter from 1000 keeps every planted name distinct while the inode field walks the
        // range.
        planted.push_back(".lumivo-Ab" + std::to_string(planted.size() + 1000) + "." + std::to_string(inode) +
                          ".0." + NameHash("family.jpg") + ".whole");
        test::WriteFile(dir / planted.back(), test::BytesOf("the attacker's bytes"));
    }
    // A name without any inode or hash fields, to show that a bare whole-copy name is treated the
    // same way.
    planted.push_back(".lumivo-Zz9Yy8.whole");
    test::WriteFile(dir / planted.back(), test::BytesOf("the attacker's bytes"));

    const std::vector<std::string> warnings = RemoveLeftoverTempFiles(dir.Path().string());

    EXPECT_EQ(test::ReadFile(family), picture);
    // One warning per planted name, so each is named to the user and none is dropped in silence.
    EXPECT_EQ(warnings.size(), planted.size());
    for (const std::string& name : planted) EXPECT_TRUE(fs::exists(dir / name)) << name;
}

// Rewrites the birth time the record of the one copy-back holds.
void SetRecordedBirth(const std::string& birth) {
    // Exactly one copy-back was stopped, so exactly one record is expected.
    const std::vector<std::string> records = test::CopyBackRecords();
    ASSERT_EQ(records.size(), 1u);
    const fs::path record = fs::path(std::getenv("XDG_STATE_HOME")) / "lumivo/copy-backs" / records[0];
    std::ifstream in(record);
    std::stringstream text;
    std::string line;
    while (std::getline(in, line)) {
        // The line starting with "target " ends with the birth time; everything up to and
        // including its last space is kept and the new value appended, so "target x y 99" becomes
        // "target x y " plus birth.
        if (line.starts_with("target ")) line = line.substr(0, line.find_last_of(' ') + 1) + birth;
        text << line << '\n';
    }
    in.close();
    // Truncates the record and writes the rewritten lines back, after the reading stream is
    // closed.
    std::ofstream(record, std::ios::trunc) << text.str();
}

struct TBirthCase {
    const char* name;
    TSmallFileSystem::TKind fileSystem;
    // The birth time the record is made to hold; empty: as recorded.
    const char* recorded;
    bool applied;
};

class RecordedBirthTime : public testing::TestWithParam<TBirthCase> {};

// A record may be applied only if the birth time it holds matches what the file system reports for
// the picture, or both have none.
TEST_P(RecordedBirthTime, MustBeThePicturesOwn) {
    const TBirthCase& c = GetParam();
    test::TOwnStateHome state;
    TSmallFileSystem disk("32M", c.fileSystem);
    // Mounting a small file system needs rights the test machine may lack, in which case the test
    // is skipped rather than failed.
    if (!disk.Mounted()) GTEST_SKIP() << "this machine does not let the test mount a file system";
    const fs::path photo = LinkedPicture(disk.Dir().Path());
    auto stopped = test::StopCopyBack(photo, TStopAt::Midway);
    ASSERT_TRUE(stopped);
    // An empty recorded string leaves the record as the save wrote it.
    if (*c.recorded != '\0') SetRecordedBirth(c.recorded);
    const Bytes before = test::ReadFile(photo);

    const std::vector<std::string> warnings = RemoveLeftoverTempFiles(disk.Dir().Path().string());

    if (c.applied) {
        EXPECT_TRUE(warnings.empty()) << warnings.front();
        EXPECT_EQ(test::ReadFile(photo), stopped->New);
    } else {
        ASSERT_EQ(warnings.size(), 1u);
        // A birth time that does not match means the file at that inode may be a different file
        // made later, and the warning says so.
        EXPECT_NE(warnings[0].find("made anew"), std::string::npos) << warnings[0];
        EXPECT_EQ(test::ReadFile(photo), before);
        EXPECT_TRUE(fs::exists(disk / stopped->Whole));
    }
}

// tmpfs keeps birth times, so a record saying none or giving another value must be refused; on
// ext4 without birth times a record without one is the only kind that can be applied.
INSTANTIATE_TEST_SUITE_P(
    Cases, RecordedBirthTime,
    testing::Values(TBirthCase{"KeptAndRecorded", TSmallFileSystem::TKind::Tmpfs, "", true},
                    TBirthCase{"NoneWhereTheFileSystemKeepsOne", TSmallFileSystem::TKind::Tmpfs, "none", false},
                    TBirthCase{"AnotherOne", TSmallFileSystem::TKind::Tmpfs, "12345", false},
                    TBirthCase{"NoneWhereTheFileSystemKeepsNone", TSmallFileSystem::TKind::Ext4WithoutBirthTimes,
                               "", true}),
    [](const auto& param) { return param.param.name; });

// Without birth times, inode and name alone cannot tell the old picture from a new file that got
// the same inode; the owner must decide.
TEST(FinishInterruptedCopyBacks, AStaleCopyNeverLandsOnAnotherUsersFileUnderAReusedInode) {
    test::TOwnStateHome state;
    TSmallFileSystem disk("32M", TSmallFileSystem::TKind::Ext4WithoutBirthTimes);
    if (!disk.Mounted()) GTEST_SKIP() << "this machine does not let the test mount a file system";
    // Sticky and open to all, so another user can create a file in the folder while the test user
    // cannot remove it.
    ASSERT_EQ(::chmod(disk.Dir().Path().c_str(), 01777), 0);
    const fs::path photo = LinkedPicture(disk.Dir().Path()), link = disk / "link.jpg";
    auto stopped = test::StopCopyBack(photo, TStopAt::Midway);
    ASSERT_TRUE(stopped);
    struct stat info {};
    ASSERT_EQ(::stat(photo.c_str(), &info), 0);
    const ino_t inode = info.st_ino;
    fs::remove(photo);
    fs::remove(link);
    // Another user makes a private picture of that name; the file system hands out the freed inode.
    const std::string privatePicture = "another user's private picture";
    // Runs as another user with umask 077, so the new file under the picture's name is private to
    // that user.
    ASSERT_EQ(test::RunCommand("setpriv --reuid=12345 --regid=12345 --clear-groups sh -c " +
                               test::ShellQuote("umask 077; printf %s " + test::ShellQuote(privatePicture) +
                                                " > " + test::ShellQuote(photo.string())))
                  .status,
              0);
    ASSERT_EQ(::stat(photo.c_str(), &info), 0);
    ASSERT_EQ(info.st_uid, 12345u);
    // Only a reused inode makes the case the test is about; a different inode would be refused for
    // another reason.
    if (info.st_ino != inode) GTEST_SKIP() << "the file system gave the new file another inode";

    const std::vector<std::string> warnings = RemoveLeftoverTempFiles(disk.Dir().Path().string());

    // The other user's file keeps its content, and the stale whole copy stays, named in the one
    // warning.
    EXPECT_EQ(test::ReadFile(photo), test::BytesOf(privatePicture));
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find(stopped->Whole), std::string::npos) << warnings[0];
    EXPECT_TRUE(fs::exists(disk / stopped->Whole));
}

TEST(FinishInterruptedCopyBacks, FinishesACopyBackOverAnotherUsersFile) {
    // Not allowed to give a new file the owner, a save copies back over the file; finishing that
    // copy needs the right to write the file, not to own it.
    if (::geteuid() != 0) GTEST_SKIP() << "only root can give a file to another user";
    test::TOwnStateHome state;
    TScratchDir dir;
    const fs::path photo = LinkedPicture(dir.Path());
    // The picture stays owned by another user, so the copy-back writes into it in place; the
    // cleanup then succeeds with write permission alone.
    ASSERT_EQ(::chown(photo.c_str(), 4242, 4343), 0);
    auto stopped = test::StopCopyBack(photo, TStopAt::Midway);
    ASSERT_TRUE(stopped);

    const std::vector<std::string> warnings = RemoveLeftoverTempFiles(dir.Path().string());

    EXPECT_TRUE(warnings.empty());
    EXPECT_EQ(test::ReadFile(photo), stopped->New);
    EXPECT_EQ(dir.FileNames(), (std::vector<std::string>{"link.jpg", "photo.jpg"}));
}

// A file named as a whole copy but owned by someone else is neither applied, reported nor removed,
// while the real stopped copy is still finished.
TEST(FinishInterruptedCopyBacks, AnotherUsersFileNamedAsAWholeCopyIsNoneOfItsBusiness) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root can give a file to another user";
    test::TOwnStateHome state;
    TScratchDir dir;
    const fs::path photo = LinkedPicture(dir.Path()), planted = dir / ".lumivo-Zzzzzz.whole";
    auto stopped = test::StopCopyBack(photo, TStopAt::Midway);
    ASSERT_TRUE(stopped);
    test::WriteFile(planted, test::BytesOf("someone else's"));
    ASSERT_EQ(::chown(planted.c_str(), 4242, 4343), 0);

    const std::vector<std::string> warnings = RemoveLeftoverTempFiles(dir.Path().string());

    EXPECT_TRUE(warnings.empty());
    EXPECT_EQ(test::ReadFile(photo), stopped->New);
    EXPECT_EQ(test::ReadFile(planted), test::BytesOf("someone else's"));
}

TEST(FinishInterruptedCopyBacks, LeavesACopyBackThatARunningSaveHolds) {
    test::TOwnStateHome state;
    TScratchDir dir;
    const fs::path photo = LinkedPicture(dir.Path());
    auto stopped = test::StopCopyBack(photo, TStopAt::Midway);
    ASSERT_TRUE(stopped);
    const Bytes before = test::ReadFile(photo);
    // Held open exclusively, as a save still in progress would hold it; the cleanup must pass it
    // by without a warning and leave the picture as it is.
    TFileStream held((dir / stopped->Whole).string(), fmOpenRead | fmShareExclusive);

    const std::vector<std::string> warnings = RemoveLeftoverTempFiles(dir.Path().string());

    EXPECT_TRUE(warnings.empty());
    EXPECT_EQ(test::ReadFile(photo), before);
    EXPECT_TRUE(fs::exists(dir / stopped->Whole));
}

TEST(FinishInterruptedCopyBacks, ARecordWhoseCopyIsGoneIsDropped) {
    test::TOwnStateHome state;
    TScratchDir dir;
    const fs::path photo = LinkedPicture(dir.Path());
    auto stopped = test::StopCopyBack(photo, TStopAt::Midway);
    ASSERT_TRUE(stopped);
    // The record is left without its whole copy; the cleanup drops it silently since there is
    // nothing to apply or report.
    fs::remove(dir / stopped->Whole);
    ASSERT_FALSE(test::CopyBackRecords().empty());

    EXPECT_TRUE(RemoveLeftoverTempFiles(dir.Path().string()).empty());
    EXPECT_TRUE(test::CopyBackRecords().empty());
}

TEST(FinishInterruptedCopyBacks, WithoutAPrivateRecordFolderACopyIsNeverApplied) {
    // A record folder open to others could hold planted records.
    test::TOwnStateHome state;
    TScratchDir dir;
    const fs::path photo = LinkedPicture(dir.Path());
    // The record folder is made open to all before the save, so the cleanup must not trust
    // anything in it, leaving the picture unchanged and reporting the whole copy with one warning.
    fs::create_directories(state.Path() / "lumivo/copy-backs");
    ::chmod((state.Path() / "lumivo/copy-backs").c_str(), 0777);
    auto stopped = test::StopCopyBack(photo, TStopAt::Midway);
    ASSERT_TRUE(stopped);
    const Bytes before = test::ReadFile(photo);

    const std::vector<std::string> warnings = RemoveLeftoverTempFiles(dir.Path().string());

    // No record is left in the open folder after the cleanup.
    EXPECT_TRUE(fs::is_empty(state.Path() / "lumivo/copy-backs"));
    EXPECT_EQ(test::ReadFile(photo), before);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("no private record folder"), std::string::npos) << warnings[0];
}

}  // namespace
}  // namespace lumivo
