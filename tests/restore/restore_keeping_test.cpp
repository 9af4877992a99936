// What a run keeps of the files it saves into: a backup of each name of one file holding the
// content from before the run, a file left alone under every name when one of its backups fails,
// and a run over paired folders that never follows a symbolic link.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "exif/model/exif_data.h"
#include "exif/restore/restore_engine.h"
#include "restore/picture_fixtures.h"
#include "support/test_support.h"

namespace lumivo {
namespace {

namespace fs = std::filesystem;
using test::Bytes;
using test::TScratchDir;

using ::lumivo::test::Corpus;

std::string CameraModelOf(const fs::path& file) {
    TExifData data;
    if (!data.LoadFromGraphic(file.string())) return {};
    return data.CameraModel();
}

// The edit and two more names of it: a hard link, and a symbolic link given with it.
struct TNames {
    fs::path Edit, HardLink, SymLink;
    std::vector<std::string> All() const { return {Edit.string(), HardLink.string(), SymLink.string()}; }
};

TNames MakeNames(const TScratchDir& dir, const Bytes& content) {
    TNames names{dir / "a.jpg", dir / "b.jpg", dir / "c.jpg"};
    test::WriteFile(names.Edit, content);
    fs::create_hard_link(names.Edit, names.HardLink);
    fs::create_symlink(names.Edit.filename(), names.SymLink);
    return names;
}

struct TNamesCase {
    const char* name;
    std::function<std::vector<TRestoreResult>(const TNames&, const TRestoreOptions&)> run;
};

void PrintTo(const TNamesCase& c, std::ostream* os) {
    *os << c.name;
}

class BackupsOfOneFile : public testing::TestWithParam<TNamesCase> {};

TEST_P(BackupsOfOneFile, AllHoldTheContentFromBeforeTheRun) {
    TScratchDir dir;
    const Bytes before = test::EditedCopy(Corpus("jpeg/DSCN0010.jpg"));
    const TNames names = MakeNames(dir, before);
    TRestoreOptions options;
    options.Jobs = 3;
    options.Backup = true;

    std::vector<TRestoreResult> results = GetParam().run(names, options);

    for (const TRestoreResult& result : results)
        EXPECT_TRUE(result.Ok) << result.FileName << ": " << result.Error;
    EXPECT_NE(test::ReadFile(names.Edit), before);
    EXPECT_FALSE(CameraModelOf(names.Edit).empty());
    for (const char* backup : {"a_original.jpg", "b_original.jpg", "c_original.jpg"})
        EXPECT_EQ(test::ReadFile(dir / backup), before) << backup;
}

INSTANTIATE_TEST_SUITE_P(
    Runs, BackupsOfOneFile,
    testing::Values(TNamesCase{"Restore",
                               [](const TNames& names, const TRestoreOptions& options) {
                                   return RestoreMetadata(Corpus("jpeg/Canon_40D.jpg").string(), names.All(),
                                                          options);
                               }},
                    TNamesCase{"Write",
                               [](const TNames& names, const TRestoreOptions& options) {
                                   return WriteMetadata(Corpus("jpeg/Canon_40D.jpg").string(), names.All(),
                                                        options);
                               }},
                    // Names of one file paired with different originals meet in different groups.
                    TNamesCase{"ShootWithEachNameFromAnotherOriginal",
                               [](const TNames& names, const TRestoreOptions& options) {
                                   const std::vector<TRestoreGroup> groups = {
                                       {Corpus("jpeg/Canon_40D.jpg").string(), {names.Edit.string()}},
                                       {Corpus("jpeg/Kodak_CX7530.jpg").string(), {names.HardLink.string()}},
                                       {Corpus("jpeg/Canon_40D.jpg").string(), {names.SymLink.string()}}};
                                   return RestoreShoot(groups, options);
                               }}),
    [](const auto& tc) { return std::string(tc.param.name); });

TEST(BackupsOfOneFile, OneThatCannotBeKeptLeavesTheFileAloneUnderEveryName) {
    TScratchDir dir;
    const Bytes before = test::EditedCopy(Corpus("jpeg/DSCN0010.jpg"));
    const TNames names = MakeNames(dir, before);
    const fs::path other = dir / "other.jpg";
    test::WriteFile(other, before);
    // No backup can take the hard link's backup name.
    fs::create_directory(dir / "b_original.jpg");
    TRestoreOptions options;
    options.Jobs = 2;
    options.Backup = true;
    std::vector<std::string> files = names.All();
    files.push_back(other.string());

    std::vector<TRestoreResult> results =
        RestoreMetadata(Corpus("jpeg/Canon_40D.jpg").string(), files, options);

    ASSERT_EQ(results.size(), 4u);
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(results[i].FileName);
        EXPECT_FALSE(results[i].Ok);
        EXPECT_NE(results[i].Error.find((dir / "b_original.jpg").string()), std::string::npos)
            << results[i].Error;
    }
    EXPECT_EQ(test::ReadFile(names.Edit), before);
    EXPECT_TRUE(results[3].Ok) << results[3].Error;
    EXPECT_EQ(test::ReadFile(dir / "other_original.jpg"), before);
}

// A run over paired folders works on what the pairing found: a link put in place of an edit or an
// original since (to someone's private file) fails its destinations, and nothing is followed.
TEST(RestoreShootEngine, LinksAreNotFollowedWhenAskedSo) {
    TScratchDir dir;
    const Bytes edit = test::EditedCopy(Corpus("jpeg/DSCN0010.jpg"));
    const fs::path privateEdit = dir / "private" / "family.jpg",
                   privateOriginal = dir / "private" / "gps.jpg";
    fs::create_directories(dir / "private");
    fs::create_directories(dir / "shared");
    test::WriteFile(privateEdit, edit);
    fs::copy_file(Corpus("jpeg/DSCN0010.jpg"), privateOriginal);
    const fs::path plain = dir / "shared" / "IMG_1-edit.jpg", linkedEdit = dir / "shared" / "IMG_1_1.jpg",
                   linkedOriginal = dir / "shared" / "IMG_2.jpg",
                   ofLinked = dir / "shared" / "IMG_2-edit.jpg";
    test::WriteFile(plain, edit);
    test::WriteFile(ofLinked, edit);
    fs::create_symlink(privateEdit, linkedEdit);
    fs::create_symlink(privateOriginal, linkedOriginal);
    const std::vector<TRestoreGroup> groups = {
        {Corpus("jpeg/Canon_40D.jpg").string(), {plain.string(), linkedEdit.string()}},
        {linkedOriginal.string(), {ofLinked.string()}}};
    TRestoreOptions options;
    options.Backup = true;
    options.RefuseLinks = true;

    std::vector<TRestoreResult> results = RestoreShoot(groups, options);

    ASSERT_EQ(results.size(), 3u);
    EXPECT_TRUE(results[0].Ok) << results[0].Error;
    EXPECT_FALSE(results[1].Ok);
    EXPECT_EQ(results[1].Error, "is a symbolic link, which a paired restore does not follow");
    EXPECT_FALSE(results[2].Ok);
    EXPECT_NE(results[2].Error.find(linkedOriginal.string() + " is a symbolic link"), std::string::npos)
        << results[2].Error;
    EXPECT_EQ(test::ReadFile(privateEdit), edit);
    EXPECT_EQ(test::ReadFile(ofLinked), edit);
    EXPECT_EQ(CameraModelOf(ofLinked), "");
    EXPECT_FALSE(fs::exists(dir / "shared" / "IMG_1_1_original.jpg"));
    EXPECT_FALSE(fs::exists(dir / "shared" / "IMG_2-edit_original.jpg"));
    EXPECT_TRUE(fs::exists(dir / "shared" / "IMG_1-edit_original.jpg"));

    // Without being asked, a link the caller names is followed as before.
    options.RefuseLinks = false;
    results = RestoreShoot(groups, options);
    for (const TRestoreResult& result : results)
        EXPECT_TRUE(result.Ok) << result.FileName << ": " << result.Error;
    EXPECT_NE(test::ReadFile(privateEdit), edit);
}

}  // namespace
}  // namespace lumivo
