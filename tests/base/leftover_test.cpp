// A cleanup deletes only the temporary files this program's saves left, never a user's file of a
// like name; and a saved picture never carries the mark those temporaries have.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "copy_back_fixtures.h"
#include "exif/base/file_keeping.h"
#include "exif/base/update_in_place.h"
#include "exif/platform/temp_file.h"
#include "support/test_support.h"

namespace lumivo {
namespace {

namespace fs = std::filesystem;
using test::Bytes;

// Sets the user attribute named TempFileMarker to "1" and reports success. HasMark only asks for
// the attribute's size, so any value counts as marked.
bool Mark(const fs::path& file) {
    return ::setxattr(file.c_str(), TempFileMarker.data(), "1", 1, 0) == 0;
}

bool HasMark(const fs::path& file) {
    return ::getxattr(file.c_str(), TempFileMarker.data(), nullptr, 0) >= 0;
}

struct TLeftoverCase {
    const char* name;
    const char* fileName;
    bool marked;
    bool removed;
};

class Leftover : public testing::TestWithParam<TLeftoverCase> {};

TEST_P(Leftover, IsRemovedOnlyWhenNamedAndMarkedAsASaveMakesIt) {
    const TLeftoverCase& c = GetParam();
    test::TScratchDir dir;
    const fs::path file = dir / c.fileName;
    test::WriteFile(file, test::BytesOf("x"));
    // File systems without user attributes skip the marked cases instead of failing them.
    if (c.marked && !Mark(file)) GTEST_SKIP() << "no user attributes here: " << std::strerror(errno);

    RemoveLeftoverTempFiles(dir.Path().string());

    EXPECT_EQ(fs::exists(file), !c.removed);
}

// Only the first case is removed: it is both marked and named with the prefix plus six letters or
// digits. A hyphen or dot in those six characters, only three characters, or a ".whole" suffix
// keeps a marked file.
INSTANTIATE_TEST_SUITE_P(
    Cases, Leftover,
    testing::Values(TLeftoverCase{"SavesTemporary", ".lumivo-a1B2c3", true, true},
                    TLeftoverCase{"UsersFileOfALikeName", ".lumivo-notes1", false, false},
                    TLeftoverCase{"UnmarkedFileOfASavesName", ".lumivo-a1B2c3", false, false},
                    TLeftoverCase{"MarkedButNotMkstempsLetters", ".lumivo-a1-2.3", true, false},
                    TLeftoverCase{"MarkedButTooShort", ".lumivo-abc", true, false},
                    TLeftoverCase{"MarkedWholeCopy", ".lumivo-zzzzzz.whole", true, false}),
    [](const auto& param) { return param.param.name; });

TEST(RemoveLeftoverTempFiles, TakesWhatAKilledSaveLeftButNotWhatARunningSaveHolds) {
    test::TScratchDir dir;
    const fs::path photo = dir / "photo.jpg";
    // The probe checks attribute support before forking, so the child never runs where marks
    // cannot be set.
    test::WriteFile(dir / "probe", test::BytesOf("x"));
    if (!Mark(dir / "probe")) GTEST_SKIP() << "no user attributes here: " << std::strerror(errno);
    fs::remove(dir / "probe");
    test::WriteFile(photo, test::LargePicture());
    // A save killed while it writes its temporary file.
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        test::TExifSaver saver;
        TGetSaveMethod dying = [&](TStream&) -> TSaveMethod {
            return [](TStream&, TStream& out) {
                out.WriteBuffer("partial", 7);
                ::_exit(0);
            };
        };
        try {
            UpdateFileInPlace(photo.string(), dying);
        } catch (...) {
        }
        ::_exit(1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ASSERT_EQ(dir.FileNames().size(), 2u) << "the killed save left its temporary file";
    const std::string left = dir.FileNames().front();
    // The name taken as the leftover must match the leftover pattern and carry the mark, or the
    // cleanup below proves nothing.
    ASSERT_TRUE(IsLeftoverName(left)) << left;
    EXPECT_TRUE(HasMark(dir / left));
    // A symlink with a leftover-like name and a marked temporary still held open must both survive
    // the cleanup alongside the photo.
    fs::create_symlink(photo, dir / ".lumivo-link00");
    auto held = std::make_unique<TTempFile>(dir.Path().string(), TempFilePrefix);
    ASSERT_TRUE(Mark(held->Path()));
    const std::string heldName = fs::path(held->Path()).filename().string();

    RemoveLeftoverTempFiles(dir.Path().string());

    std::vector<std::string> expected = {".lumivo-link00", heldName, "photo.jpg"};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(dir.FileNames(), expected) << "the killed save's leftover alone goes";
    // Destroying the held temporary only after the check keeps it open during
    // RemoveLeftoverTempFiles.
    held.reset();
}

struct TMarkCase {
    const char* name;
    bool hardLink;
};

class SavedPicture : public testing::TestWithParam<TMarkCase> {};

TEST_P(SavedPicture, NeverCarriesTheTemporaryFilesMark) {
    test::TOwnStateHome state;
    test::TScratchDir dir;
    const fs::path photo = dir / "photo.jpg", link = dir / "link.jpg";
    const Bytes original = test::LargePicture();
    test::WriteFile(photo, original);
    // A hard link gives the "CopiedBack" case; without one the case is "Renamed". In both, the
    // saved file must keep user.kept and lack the temporary mark.
    if (GetParam().hardLink) fs::create_hard_link(photo, link);
    if (::setxattr(photo.c_str(), "user.kept", "k", 1, 0) != 0)
        GTEST_SKIP() << "no user attributes here: " << std::strerror(errno);
    test::TExifSaver saver;
    UpdateFileInPlace(photo.string(), saver.Chooser());
    EXPECT_EQ(test::ReadFile(photo), test::Saved(original));
    EXPECT_FALSE(HasMark(photo));
    char value[2] = {};
    EXPECT_EQ(::getxattr(photo.c_str(), "user.kept", value, sizeof value), 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, SavedPicture,
                         testing::Values(TMarkCase{"Renamed", false}, TMarkCase{"CopiedBack", true}),
                         [](const auto& param) { return param.param.name; });

TEST(WriteBackupCopy, TheBackupNeverCarriesTheTemporaryFilesMark) {
    test::TScratchDir dir;
    const fs::path photo = dir / "photo.jpg";
    test::WriteFile(photo, test::BytesOf("picture"));
    // The backup goes next to the photo with "_original" before the extension, carries no mark,
    // and no other file is left behind.
    ASSERT_TRUE(WriteBackupCopy(photo.string()));
    EXPECT_EQ(test::ReadFile(dir / "photo_original.jpg"), test::BytesOf("picture"));
    EXPECT_FALSE(HasMark(dir / "photo_original.jpg"));
    EXPECT_EQ(dir.FileNames(), (std::vector<std::string>{"photo.jpg", "photo_original.jpg"}));
}

}  // namespace
}  // namespace lumivo
