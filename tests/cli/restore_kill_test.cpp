// lumivo-cli restore killed at random moments: no picture is ever lost or half written, and the
// next run clears what the killed one left.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "exif/base/update_in_place.h"
#include "exif/model/exif_data.h"
#include "restore/picture_fixtures.h"
#include "support/jpeg_fixtures.h"
#include "support/cli_runner.h"
#include "support/picture_makers.h"
#include "support/shell.h"
#include "support/test_support.h"

namespace lumivo {
namespace {

namespace fs = std::filesystem;
using test::Bytes;

// Starts lumivo-cli restore on one worker, its output thrown away; killAt > 0 has the test build
// kill it at that file operation.
pid_t StartRestore(const std::string& source, const std::vector<fs::path>& destinations,
                   const std::vector<std::string>& options = {}, uint64_t killAt = 0) {
    std::vector<std::string> args = {LUMIVO_CLI, "restore", "--quiet", "--jobs", "1"};
    args.insert(args.end(), options.begin(), options.end());
    args.push_back(source);
    for (const auto& d : destinations) args.push_back(d.string());
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = ::fork();
    if (pid == 0) {
        if (killAt > 0) ::setenv("LUMIVO_KILL_AT_FILE_OP", std::to_string(killAt).c_str(), 1);
        std::freopen("/dev/null", "w", stdout);
        std::freopen("/dev/null", "w", stderr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    return pid;
}

int Wait(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
}

std::vector<std::string> Leftovers(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) {
        std::string name = entry.path().filename().string();
        if (name.starts_with(TempFilePrefix)) names.push_back(name);
    }
    return names;
}

// What exiv2 reads as the camera's make; empty when it reads none.
std::string Exiv2Make(const fs::path& file) {
    return test::RunCommand("exiv2 -q -K Exif.Image.Make -Pv " + test::ShellQuote(file.string())).out;
}

TEST(RestoreKilled, EveryPictureIsUntouchedOrWholeAndTheNextRunClearsTheLeftovers) {
    if (test::RunCommand("command -v exiv2").status != 0) GTEST_SKIP() << "exiv2 is not installed";
    const fs::path source = test::CorpusDir() / "jpeg/Canon_40D.jpg";
    const std::string make = Exiv2Make(source);
    ASSERT_FALSE(make.empty());
    test::TScratchDir dir;
    std::vector<fs::path> destinations;
    std::vector<Bytes> originals;
    for (unsigned i = 0; i < 6; ++i) {
        destinations.push_back(dir / ("large" + std::to_string(i) + ".jpg"));
        originals.push_back(test::NoiseJPEG(2400, 1600, 90, i + 1));
        test::WriteFile(destinations.back(), originals.back());
    }

    // How long an unhindered run takes sets the span the kills fall into; no time is checked.
    test::TScratchDir calibration;
    std::vector<fs::path> copies;
    for (size_t i = 0; i < destinations.size(); ++i) {
        copies.push_back(calibration / destinations[i].filename().string());
        test::WriteFile(copies.back(), originals[i]);
    }
    const auto started = std::chrono::steady_clock::now();
    ASSERT_EQ(Wait(StartRestore(source.string(), copies)), 0);
    const auto span = std::chrono::steady_clock::now() - started;

    std::mt19937 random(20261216);
    std::uniform_int_distribution<int64_t> moment(
        0, std::chrono::duration_cast<std::chrono::microseconds>(span).count());
    for (int round = 0; round < 8; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        pid_t pid = StartRestore(source.string(), destinations);
        std::this_thread::sleep_for(std::chrono::microseconds(moment(random)));
        ::kill(pid, SIGKILL);
        Wait(pid);
        for (size_t i = 0; i < destinations.size(); ++i) {
            SCOPED_TRACE(destinations[i].filename().string());
            const Bytes now = test::ReadFile(destinations[i]);
            if (now == originals[i]) continue;
            EXPECT_EQ(test::CompressedData(now), test::CompressedData(originals[i]));
            EXPECT_EQ(Exiv2Make(destinations[i]), make);
        }
        // One worker writes one temporary file at a time.
        EXPECT_LE(Leftovers(dir.Path()).size(), 1u);
    }

    ASSERT_EQ(Wait(StartRestore(source.string(), destinations)), 0);
    EXPECT_TRUE(Leftovers(dir.Path()).empty());
    for (size_t i = 0; i < destinations.size(); ++i) {
        SCOPED_TRACE(destinations[i].filename().string());
        const Bytes now = test::ReadFile(destinations[i]);
        EXPECT_EQ(test::CompressedData(now), test::CompressedData(originals[i]));
        EXPECT_EQ(Exiv2Make(destinations[i]), make);
    }
}

// The same, stopped at each file operation in turn instead of at random moments, along the ways a
// save can go: renamed over the original, copied back over a file with two names, with a backup.
// The picture formats other than JPEG take the plain rename path: their writers differ, the file
// operations around them do not.
struct TKillCase {
    const char* name;
    bool hardLink;
    bool backup;
    // A picture editors export (see PlainPicture), or nullptr for a JPEG.
    const char* kind = nullptr;
    const char* extension = ".jpg";
};

class RestoreKilledAtEveryStep : public testing::TestWithParam<TKillCase> {};

// The camera's make, as the library reads it; empty when the file holds no readable Exif data.
std::string MakeOf(const fs::path& file) {
    TExifData data;
    try {
        if (!data.LoadFromGraphic(file.string())) return {};
    } catch (const Exception&) {
        return {};
    }
    return data.CameraMake();
}

TEST_P(RestoreKilledAtEveryStep, LeavesEachPictureUntouchedOrWhole) {
    const char* kind = GetParam().kind;
    if (kind != nullptr && !test::PictureToolsInstalled()) GTEST_SKIP() << "the picture tools make the pictures";
    const fs::path source = test::CorpusDir() / "jpeg/Canon_40D.jpg";
    const std::string make = MakeOf(source);
    const Bytes original =
        kind != nullptr ? test::PlainPicture(kind) : test::EditedCopy(test::CorpusDir() / "jpeg/DSCN0010.jpg");
    test::TScratchDir dir;
    const std::string extension = GetParam().extension;
    const fs::path photo = dir / ("photo" + extension), link = dir / ("link" + extension),
                   backup = dir / ("photo_original" + extension);
    // The same picture, told by its decoded pixels where the file is no JPEG.
    std::string originalPixels;
    if (kind != nullptr) {
        test::WriteFile(dir / ("first" + extension), original);
        originalPixels = test::DecodedPixelsDigest(dir / ("first" + extension));
        fs::remove(dir / ("first" + extension));
    }
    auto samePicture = [&](const Bytes& bytes, const fs::path& file) {
        return kind != nullptr ? test::DecodedPixelsDigest(file) == originalPixels
                               : test::CompressedData(bytes) == test::CompressedData(original);
    };
    std::vector<std::string> options;
    if (GetParam().backup) options.push_back("--backup");
    bool completed = false;
    uint64_t at = 1;
    for (; at <= 2000 && !completed; ++at) {
        SCOPED_TRACE("killed at file operation " + std::to_string(at));
        for (const auto& entry : fs::directory_iterator(dir.Path())) fs::remove(entry.path());
        test::WriteFile(photo, original);
        if (GetParam().hardLink) fs::create_hard_link(photo, link);

        int status = Wait(StartRestore(source.string(), {photo}, options, at));
        completed = WIFEXITED(status);
        if (completed) {
            EXPECT_EQ(WEXITSTATUS(status), 0);
            EXPECT_TRUE(Leftovers(dir.Path()).empty());
        } else {
            ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
        }
        Bytes now = test::ReadFile(photo);
        auto whole = [&] { return now == original || (samePicture(now, photo) && MakeOf(photo) == make); };
        // A copy-back stopped midway leaves the original partly written; the new content is then
        // whole under a name no cleanup deletes, and the next cleanup finishes the copy with it.
        std::vector<std::string> kept;
        for (const auto& name : Leftovers(dir.Path())) {
            if (name.ends_with(WholeCopySuffix)) kept.push_back(name);
        }
        if (!whole()) {
            ASSERT_TRUE(GetParam().hardLink) << "only a copy-back writes over the original";
            ASSERT_EQ(kept.size(), 1u);
            const Bytes copy = test::ReadFile(dir / kept[0]);
            EXPECT_TRUE(samePicture(copy, dir / kept[0]));
            RemoveLeftoverTempFiles(dir.Path().string());
            now = test::ReadFile(photo);
            EXPECT_EQ(now, copy);
            EXPECT_TRUE(Leftovers(dir.Path()).empty());
        }
        EXPECT_TRUE(whole());
        if (fs::exists(backup)) {
            EXPECT_EQ(test::ReadFile(backup), original) << "no half backup under its name";
        }
        EXPECT_LE(Leftovers(dir.Path()).size(), 1u);
        if (GetParam().hardLink) {
            EXPECT_EQ(test::ReadFile(link), now) << "both names see one file";
        }
    }
    EXPECT_TRUE(completed) << "the run never got through all its file operations";
    EXPECT_GT(at, 10u) << "a run was stopped at each of its steps";
    // What a stopped run left goes with the next one.
    test::WriteFile(dir / ".lumivo-a1b2c3", original);
    ASSERT_EQ(::setxattr((dir / ".lumivo-a1b2c3").c_str(), TempFileMarker.data(), "1", 1, 0), 0);
    ASSERT_EQ(Wait(StartRestore(source.string(), {photo}, options)), 0);
    EXPECT_TRUE(Leftovers(dir.Path()).empty());
}

INSTANTIATE_TEST_SUITE_P(RestoreKilled, RestoreKilledAtEveryStep,
                         testing::Values(TKillCase{"Rename", false, false},
                                         TKillCase{"CopyBack", true, false},
                                         TKillCase{"Backup", false, true},
                                         TKillCase{"Png", false, false, "png", ".png"},
                                         TKillCase{"WebP", false, false, "webp", ".webp"},
                                         TKillCase{"Heif", false, false, "heic", ".heic"},
                                         TKillCase{"Tiff", false, false, "tif", ".tif"}),
                         [](const testing::TestParamInfo<TKillCase>& param) { return param.param.name; });

TEST(RestoreLeftovers, AWholeCopyThatProvesNothingIsNamedInAWarningAndLeftAlone) {
    // Named as an interrupted copy-back names its whole copy, but with no record behind it.
    const fs::path source = test::CorpusDir() / "jpeg/Canon_40D.jpg";
    test::TScratchDir dir;
    const fs::path photo = dir / "photo.jpg", whole = dir / ".lumivo-Ab12Cd.whole";
    const Bytes original = test::EditedCopy(test::CorpusDir() / "jpeg/DSCN0010.jpg");
    test::WriteFile(photo, original);
    test::WriteFile(whole, test::BytesOf("not what the picture should hold"));
    for (const char* command : {"restore", "write"}) {
        SCOPED_TRACE(command);
        const test::TRunWithErrors run = test::RunCliWithErrors(dir.Path(), {command, source.string(), photo.string()});
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_NE(run.err.find("warning: " + whole.string() + " was not applied"), std::string::npos) << run.err;
        EXPECT_EQ(test::ReadFile(whole), test::BytesOf("not what the picture should hold"));
        EXPECT_EQ(MakeOf(photo), MakeOf(source));
    }
}

}  // namespace
}  // namespace lumivo
