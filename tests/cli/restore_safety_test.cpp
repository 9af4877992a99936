// What keeps a restore from wrecking an original when used as real users use it: swapped
// arguments refused, --dry-run that writes nothing, backups of earlier runs never taken for edits,
// and upright exports that get an upright Orientation. exiv2 and exiftool read the results.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "exif/model/exif_data.h"
#include "exif/tiff/tag_ids.h"
#include "restore/picture_fixtures.h"
#include "support/cli_runner.h"
#include "support/shell.h"
#include "support/test_support.h"

namespace lumivo {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::ordered_json;
using test::Bytes;

using ::lumivo::test::Corpus;

void RequireCheckers() {
    ASSERT_EQ(test::RunCommand("command -v exiv2").status, 0) << "exiv2 is needed as the outside checker";
    ASSERT_EQ(test::RunCommand("command -v exiftool").status, 0) << "exiftool is needed as the outside checker";
}

// The entries of the Canon maker note as exiv2 reads them.
int Exiv2CanonEntries(const fs::path& file) {
    const std::string out =
        test::RunCommand("exiv2 -q -pa " + test::ShellQuote(file.string()) + " | grep -c '^Exif\\.Canon'").out;
    return std::stoi(out);
}

std::vector<std::string> NamesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// An original from a Canon camera and its edit as an editor that drops the camera's metadata saves
// it, with a few entries of its own.
struct TShot {
    fs::path Original, Edit;
};

TShot MakeShot(const fs::path& originals, const fs::path& edits, const std::string& name) {
    fs::create_directories(originals);
    fs::create_directories(edits);
    TShot shot{originals / (name + ".jpg"), edits / (name + ".jpg")};
    fs::copy_file(Corpus("jpeg/Canon_DIGITAL_IXUS_400.jpg"), shot.Original);
    test::WriteFile(shot.Edit, test::EditedCopy(shot.Original));
    TExifData editors;
    editors.GetSection(esGeneral).SetStringValue(ttSoftware, "Some Editor 1.0");
    editors.GetSection(esGeneral).SetStringValue(ttDateTime, "2026:01:02 03:04:05");
    editors.SaveToGraphic(shot.Edit.string());
    return shot;
}

TEST(SwappedArguments, AreRefusedUntouchedUnlessForced) {
    RequireCheckers();
    struct TCase {
        const char* name;
        std::vector<std::string> command;
        bool pair;
    };
    const std::vector<TCase> cases = {
        {"restore", {"restore"}, false}, {"write", {"write"}, false}, {"restore --pair", {"restore", "--pair"}, true}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        test::TScratchDir dir;
        const TShot shot = MakeShot(dir / "originals", dir / "edits", "IMG_0001");
        const Bytes before = test::ReadFile(shot.Original);
        const int canonEntries = Exiv2CanonEntries(shot.Original);
        ASSERT_GT(canonEntries, 20);
        const std::string source = c.pair ? (dir / "edits").string() : shot.Edit.string();
        const std::string destination = c.pair ? (dir / "originals").string() : shot.Original.string();

        std::vector<std::string> args = c.command;
        args.insert(args.end(), {"--backup", source, destination});
        test::TRunWithErrors refused = test::RunCliWithErrors(dir.Path(), args);

        EXPECT_EQ(refused.status, 1);
        // The entries counted are named too: many against the edit's two.
        EXPECT_NE(refused.out.find(shot.Original.string() + ": failed: " + shot.Original.string() +
                                   " has camera metadata that " + shot.Edit.string() +
                                   " lacks (maker note, Make, Model, DateTimeOriginal, "),
                  std::string::npos)
            << refused.out;
        EXPECT_NE(refused.out.find(" Exif entries against 2); were " + shot.Edit.string() + " and " +
                                   shot.Original.string() + " swapped? --force restores anyway\n"),
                  std::string::npos)
            << refused.out;
        EXPECT_EQ(test::ReadFile(shot.Original), before);
        EXPECT_EQ(Exiv2CanonEntries(shot.Original), canonEntries);
        EXPECT_EQ(NamesIn(dir / "originals"), std::vector<std::string>{"IMG_0001.jpg"}) << "no backup";

        args.insert(args.begin() + static_cast<std::ptrdiff_t>(c.command.size()), "--force");
        test::TRunWithErrors forced = test::RunCliWithErrors(dir.Path(), args);
        EXPECT_EQ(forced.status, 0) << forced.out;
        EXPECT_EQ(Exiv2CanonEntries(shot.Original), 0) << "what --force is for: the edit's metadata";
        EXPECT_EQ(test::ReadFile(dir / "originals" / "IMG_0001_original.jpg"), before);
    }
}

// exiftool's view of a file's metadata, for showing that a dry run left it as it was.
std::string ExiftoolView(const fs::path& file) {
    return test::RunCommand("exiftool -a -G1 -s -x FileAccessDate -x FileInodeChangeDate " +
                            test::ShellQuote(file.string()))
        .out;
}

TEST(DryRunCommand, TellsWhatEachDestinationWouldGetAndWritesNothing) {
    RequireCheckers();
    struct TCase {
        const char* name;
        std::string command;
        const char* sample;  // the target's content
        const char* verb;
    };
    const std::vector<TCase> cases = {{"restore", "restore", nullptr, "would be restored"},
                                      {"write", "write", nullptr, "would be written"},
                                      {"write into a TIFF", "write", "tiff/Picoawards.tiff", "would be written"}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        test::TScratchDir dir;
        const fs::path source = dir / "IMG_0001.jpg";
        fs::copy_file(Corpus("jpeg/Canon_DIGITAL_IXUS_400.jpg"), source);
        const fs::path target = dir / (c.sample ? "scan.tiff" : "edit.jpg");
        if (c.sample)
            fs::copy_file(Corpus(c.sample), target);
        else
            test::WriteFile(target, test::EditedCopy(source));
        const Bytes before = test::ReadFile(target);
        const std::string seenBefore = ExiftoolView(target);
        const std::vector<std::string> names = NamesIn(dir.Path());

        test::TRunWithErrors text = test::RunCliWithErrors(
            dir.Path(), {c.command, "--dry-run", "--backup", "--preserve-time", source.string(), target.string()});
        test::TRunWithErrors asJson = test::RunCliWithErrors(
            dir.Path(), {c.command, "--dry-run", "--json", source.string(), target.string()});

        EXPECT_EQ(text.status, 0) << text.err;
        EXPECT_EQ(text.out.rfind(target.string() + ": " + c.verb + "\n", 0), 0U) << text.out;
        EXPECT_NE(text.out.find("\n  Exif entries added: general.Make, general.Model"), std::string::npos)
            << text.out;
        EXPECT_NE(text.out.find("\n  maker note: added\n"), std::string::npos) << text.out;
        EXPECT_EQ(asJson.status, 0) << asJson.err;
        json report = json::parse(asJson.out);
        EXPECT_EQ(report["dryRun"], true);
        const json& changes = report["results"][0]["changes"];
        EXPECT_EQ(changes["makerNote"], "added");
        EXPECT_EQ(changes["added"][0], "general.Make");
        EXPECT_EQ(changes["thumbnail"], c.sample ? "unchanged" : "added");
        EXPECT_TRUE(changes["orientation"].contains("before"));

        EXPECT_EQ(test::ReadFile(target), before);
        EXPECT_EQ(ExiftoolView(target), seenBefore);
        EXPECT_EQ(NamesIn(dir.Path()), names) << "no backup, no temporary file";
    }
}

// A second run over a shoot finds the first run's backups beside the edits, in the letter case
// the folder's copies left them: none is restored, and no backup of a backup is made.
TEST(BackupsOfEarlierRuns, AreNeverRestoredAsEdits) {
    test::TScratchDir dir;
    const fs::path originals = dir / "originals", edits = dir / "edits";
    const TShot first = MakeShot(originals, edits, "IMG_0003");
    const TShot second = MakeShot(originals, edits, "IMG_0004");
    const Bytes firstEdit = test::ReadFile(first.Edit);
    const std::vector<std::string> args = {"restore", "--pair", "--backup", "--json", "--quiet", originals.string(),
                                           edits.string()};

    test::TRun run = test::RunCli(args);
    ASSERT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(json::parse(run.out)["results"].size(), 2U);
    EXPECT_EQ(NamesIn(edits), (std::vector<std::string>{"IMG_0003.jpg", "IMG_0003_original.jpg", "IMG_0004.jpg",
                                                        "IMG_0004_original.jpg"}));
    // As a copy through a system that changes letter case leaves them.
    fs::rename(edits / "IMG_0003_original.jpg", edits / "IMG_0003_ORIGINAL.JPG");
    fs::rename(edits / "IMG_0004_original.jpg", edits / "IMG_0004_Original.jpg");

    run = test::RunCli(args);
    ASSERT_EQ(run.status, 0) << run.out;
    json report = json::parse(run.out);
    ASSERT_EQ(report["results"].size(), 2U) << run.out;
    EXPECT_EQ(report["results"][0]["file"], first.Edit.string());
    EXPECT_EQ(report["results"][1]["file"], second.Edit.string());
    EXPECT_EQ(report["unpaired"], json::array());
    // Each edit got a new backup under the name the renamed one left free, and no backup of a
    // backup was made.
    EXPECT_EQ(NamesIn(edits),
              (std::vector<std::string>{"IMG_0003.jpg", "IMG_0003_ORIGINAL.JPG", "IMG_0003_original.jpg",
                                        "IMG_0004.jpg", "IMG_0004_Original.jpg", "IMG_0004_original.jpg"}));
    EXPECT_EQ(test::ReadFile(edits / "IMG_0003_ORIGINAL.JPG"), firstEdit);
}

// An upright export, scaled down, of a photo the camera stored on its side gets Orientation 1.
TEST(AutoOrientation, AScaledUprightExportIsWrittenUpright) {
    RequireCheckers();
    // landscape_6.jpg: 450 x 600 pixels with Orientation 6.
    struct TCase {
        int width, height;
        const char* orientation;
    };
    for (const TCase& c : {TCase{300, 225, "1"}, TCase{301, 225, "1"}, TCase{225, 300, "6"}}) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        test::TScratchDir dir;
        const fs::path edit = dir / "edit.jpg";
        test::WriteFile(edit, test::EncodePicture(test::Ramps(c.width, c.height)));
        test::TRun run = test::RunCli({"restore", Corpus("jpeg/landscape_6.jpg").string(), edit.string()});
        ASSERT_EQ(run.status, 0) << run.out;
        EXPECT_EQ(test::RunCommand("exiftool -s3 -n -Orientation " + test::ShellQuote(edit.string())).out,
                  std::string(c.orientation) + "\n");
        EXPECT_EQ(test::RunCommand("exiv2 -q -K Exif.Image.Orientation -Pv " + test::ShellQuote(edit.string())).out,
                  std::string(c.orientation) + "\n");
    }
}

}  // namespace
}  // namespace lumivo
