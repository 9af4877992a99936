// A sparse picture stays sparse through a restore: the new file, the copy written back over a file
// with several names, and the backup all keep the holes as holes and every byte that is no
// metadata.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "exif/base/file_keeping.h"
#include "exif/platform/file_stream.h"
#include "exif/restore/restore_engine.h"
#include "restore/picture_fixtures.h"
#include "support/test_support.h"

namespace lumivo {
namespace {

namespace fs = std::filesystem;
using test::Bytes;

constexpr int64_t MiB = 1 << 20;
constexpr int64_t SparseSize = 48 * MiB;

int64_t OnDisk(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return static_cast<int64_t>(info.st_blocks) * 512;
}

// In one read: a byte at a time takes long for files of this size.
Bytes Content(const fs::path& path) {
    TFileStream file(path.string(), fmOpenRead | fmShareDenyWrite);
    Bytes bytes(static_cast<size_t>(file.Size()));
    file.ReadBuffer(bytes.data(), file.Size());
    return bytes;
}

// The edited picture, then a hole, trailing data an application left, and a hole to the end.
void MakeSparsePicture(const fs::path& path) {
    const Bytes picture = test::EditedCopy(test::CorpusDir() / "jpeg/DSCN0010.jpg");
    TFileStream file(path.string(), fmCreate);
    file.WriteBuffer(picture.data(), static_cast<int64_t>(picture.size()));
    const Bytes trailer(5000, 0x7E);
    file.SetPosition(20 * MiB);
    file.WriteBuffer(trailer.data(), static_cast<int64_t>(trailer.size()));
    file.SetSize(SparseSize);
}

struct TSparseCase {
    const char* name;
    // A second name for the file sends the save through the copy back over its inode.
    bool hardLink;
};

class SparseDestination : public testing::TestWithParam<TSparseCase> {};

TEST_P(SparseDestination, KeepsItsHolesAndItsBackupHasThemToo) {
    test::TScratchDir dir;
    const fs::path photo = dir / "photo.jpg", link = dir / "link.jpg";
    MakeSparsePicture(photo);
    if (OnDisk(photo) > 8 * MiB) GTEST_SKIP() << "this file system keeps no holes";
    const Bytes before = Content(photo);
    if (GetParam().hardLink) fs::create_hard_link(photo, link);

    TRestoreOptions options;
    options.Backup = true;
    const std::vector<std::string> names = {photo.string()};
    const auto results = RestoreMetadata((test::CorpusDir() / "jpeg/Canon_40D.jpg").string(), names, options);

    ASSERT_EQ(results.size(), 1u);
    ASSERT_TRUE(results[0].Ok) << results[0].Error;
    const Bytes after = Content(photo);
    EXPECT_NE(after, before) << "the metadata was written";
    // From the scan on (the picture, the trailing data and the holes) nothing changed.
    EXPECT_EQ(test::CompressedData(after), test::CompressedData(before));
    EXPECT_LT(OnDisk(photo), 8 * MiB) << "the holes were filled";
    if (GetParam().hardLink) {
        EXPECT_TRUE(fs::equivalent(photo, link)) << "written back over its own inode";
    }
    const fs::path backup = BackupNameFor(photo.string());
    EXPECT_EQ(Content(backup), before);
    EXPECT_LT(OnDisk(backup), 8 * MiB) << "the backup's holes were filled";
}

INSTANTIATE_TEST_SUITE_P(Cases, SparseDestination,
                         testing::Values(TSparseCase{"Renamed", false}, TSparseCase{"CopiedBack", true}),
                         [](const auto& tc) { return tc.param.name; });

}  // namespace
}  // namespace lumivo
