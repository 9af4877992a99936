// restore --pair --match picture: edits exported under new names, turned, mirrored, cropped and
// recoloured by ImageMagick, each restored from the original its picture shows, with the
// Orientation that shows it as the original is shown; read back with exiv2.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <regex>
#include <string>
#include <vector>

#include "exif/model/exif_data.h"
#include "support/cli_runner.h"
#include "support/shell.h"
#include "support/synthetic_shoot.h"
#include "support/test_support.h"

namespace lumivo {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::ordered_json;

// The `&&` chain exits with status 0 only when both exiv2 and ImageMagick's convert are found.
// SetUp skips every test otherwise.
bool HaveTools() {
    return test::RunCommand("command -v exiv2 && command -v convert").status == 0;
}

// Reads one key's printed value with exiv2 and trims trailing newlines and spaces, so it compares
// directly with plain strings. The stranger check at the end of the restore test expects an empty
// string here for a file with no Artist.
std::string Exiv2Value(const fs::path& file, const std::string& key) {
    std::string out = test::RunCommand("exiv2 -q -K " + key + " -Pv " + test::ShellQuote(file.string())).out;
    while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
    return out;
}

// Seed and Shift go to ScenePicture, so the same seed with a small shift gives two near pictures.
// The Artist and Orientation are written into the original's Exif, so a restored edit shows which
// original it took.
struct TOriginalCase {
    const char* File;
    uint32_t Seed;
    double Shift;
    TTiffOrientation Orientation;
    const char* Artist;
};
// The first two are frames of one burst.
const TOriginalCase Originals[] = {{"DSC_0001.jpg", 41, 0, toTopLeft, "first"},
                                   {"DSC_0002.jpg", 41, 0.04, toRightTop, "second"},
                                   {"DSC_0003.jpg", 42, 0, toRightTop, "third"},
                                   {"DSC_0004.jpg", 43, 0, toTopLeft, "fourth"}};

// Original indexes Originals. Convert holds ImageMagick arguments applied after -strip. Turn is
// the turn the JSON plan must report for this match.
struct TEditCase {
    const char* Name;
    const char* File;
    size_t Original;
    const char* Convert;
    int Turn;
    // The Orientation the restored edit shows: its pixels shown as the original's are.
    const char* Written;
};
// Worked example: DSC_0001 has Orientation 1 and its pixels are turned a quarter clockwise, so the
// edit needs 8 to be shown as the original. DSC_0002 is stored with 6, which is shown turned
// clockwise; the same pixel turn already matches that, so its edit gets 1.
const TEditCase Edits[] = {
    {"turned a quarter clockwise", "export_17.jpg", 0, "-rotate 90 -resize 50%", 6, "8"},
    {"turned upright by the editor", "IMG-20261216-WA0003.jpg", 1, "-rotate 90 -quality 80", 6, "1"},
    {"half a turn", "export_3.jpg", 2, "-rotate 180 -quality 70", 3, "8"},
    {"mirrored and lighter", "export_4.jpg", 3, "-flop -modulate 110,105", 2, "2"},
    {"cropped and darker", "export_5.jpg", 0, "-gravity center -crop 84%x86%+0+0 +repage -gamma 0.85", 1, "1"},
};

class RestoreByPicture : public testing::Test {
protected:
    // The skip comes before any folder is made. Each original is a synthetic scene encoded at
    // quality 92, then given the Canon sample's Exif with its own Artist and Orientation saved
    // over it.
    void SetUp() override {
        if (!HaveTools()) GTEST_SKIP() << "exiv2 or ImageMagick is not installed";
        fs::create_directories(OriginalsDir());
        fs::create_directories(EditsDir());
        for (const TOriginalCase& original : Originals) {
            const fs::path file = OriginalsDir() / original.File;
            test::WriteShootFile(file.string(), test::EncodeShootPicture(
                                                    test::ScenePicture(original.Seed, 480, 360, original.Shift), 92));
            TExifData data;
            ASSERT_TRUE(data.LoadFromGraphic((test::CorpusDir() / "jpeg/Canon_40D.jpg").string()));
            data.SetAuthor(original.Artist);
            data.SetOrientation(original.Orientation);
            data.SaveToGraphic(file.string());
        }
        // -strip drops all metadata, and the edit names share nothing with the originals' names,
        // so only the pictures can pair them.
        for (const TEditCase& edit : Edits)
            ASSERT_EQ(test::RunCommand("convert " + test::ShellQuote((OriginalsDir() / Originals[edit.Original].File).string()) +
                                       " -strip " + edit.Convert + " " + test::ShellQuote((EditsDir() / edit.File).string()))
                          .status,
                      0)
                << edit.Name;
        // Seed 44 is used by no original, so this file must stay unpaired.
        test::WriteShootFile((EditsDir() / "stranger.jpg").string(),
                             test::EncodeShootPicture(test::ScenePicture(44, 400, 300), 85));
    }
    fs::path OriginalsDir() const { return Dir / "originals"; }
    fs::path EditsDir() const { return Dir / "edits"; }

    test::TScratchDir Dir;
};

// Checks the text plan line by line, then the JSON plan for the same run.
TEST_F(RestoreByPicture, DryRunShowsEachPairWithItsDistance) {
    const test::TRun text = test::RunCli({"restore", "--pair", "--match", "picture", "--dry-run",
                                          OriginalsDir().string(), EditsDir().string()});
    EXPECT_EQ(text.status, 0);
    for (const TEditCase& edit : Edits) {
        SCOPED_TRACE(edit.Name);
        // The inner regex matches each regex metacharacter, and "\$&" puts a backslash before it,
        // so the paths match literally (for example "export_17.jpg" becomes "export_17\.jpg"). The
        // tail then requires a distance with exactly three decimals.
        const std::regex line(std::regex_replace((EditsDir() / edit.File).string() + ": from " +
                                                     (OriginalsDir() / Originals[edit.Original].File).string(),
                                                 std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)") +
                              R"( \(picture, distance 0\.\d{3}\)\n)");
        EXPECT_TRUE(std::regex_search(text.out, line)) << text.out;
    }
    EXPECT_NE(text.out.find((EditsDir() / "stranger.jpg").string() + ": no original: no original looks like it\n"),
              std::string::npos)
        << text.out;

    // The JSON plan groups pairs by source. Each pair lists its files and a matches map keyed by
    // edit path, giving turn and distance.
    const json plan = json::parse(test::RunCli({"restore", "--pair", "--match", "picture", "--dry-run", "--json",
                                                OriginalsDir().string(), EditsDir().string()})
                                      .out);
    for (const TEditCase& edit : Edits) {
        SCOPED_TRACE(edit.Name);
        const std::string original = (OriginalsDir() / Originals[edit.Original].File).string();
        const std::string file = (EditsDir() / edit.File).string();
        bool found = false;
        for (const json& pair : plan["pairs"]) {
            // DSC_0001 has two edits, so a source's pair is searched for each edit rather than
            // assumed unique.
            if (pair["source"] != original) continue;
            found = true;
            EXPECT_NE(std::find(pair["files"].begin(), pair["files"].end(), file), pair["files"].end());
            ASSERT_TRUE(pair["matches"].contains(file)) << pair.dump();
            EXPECT_EQ(pair["matches"][file]["turn"], edit.Turn);
            EXPECT_GE(pair["matches"][file]["distance"].get<double>(), 0);
            // A match counts only if its distance is under 0.2, whatever the edit did to the
            // pixels.
            EXPECT_LT(pair["matches"][file]["distance"].get<double>(), 0.2);
        }
        EXPECT_TRUE(found) << plan.dump();
    }
    // Exact equality: the stranger is the one and only unpaired file.
    EXPECT_EQ(plan["unpaired"], json::array({{{"file", (EditsDir() / "stranger.jpg").string()},
                                              {"reason", "no original looks like it"}}}));
}

TEST_F(RestoreByPicture, TurnedEditsAreRestoredWithTheOrientationThatShowsThemUpright) {
    const test::TRun run = test::RunCli({"restore", "--pair", "--match", "picture", "--quiet",
                                         OriginalsDir().string(), EditsDir().string()});
    EXPECT_EQ(run.status, 0) << run.out;
    for (const TEditCase& edit : Edits) {
        SCOPED_TRACE(edit.Name);
        const fs::path file = EditsDir() / edit.File;
        // The Artist proves which original each edit was restored from. The Orientation proves the
        // turn was taken into account.
        EXPECT_EQ(Exiv2Value(file, "Exif.Image.Artist"), Originals[edit.Original].Artist);
        EXPECT_EQ(Exiv2Value(file, "Exif.Image.Orientation"), edit.Written);
    }
    // The stranger got no metadata at all.
    EXPECT_EQ(Exiv2Value(EditsDir() / "stranger.jpg", "Exif.Image.Artist"), "");
}

TEST_F(RestoreByPicture, NameFirstThenPicture) {
    // Named like the fourth original, showing the third.
    fs::copy_file(EditsDir() / "export_3.jpg", EditsDir() / "DSC_0004-edit.jpg");
    const std::string named = (EditsDir() / "DSC_0004-edit.jpg").string() + ": from " +
                              (OriginalsDir() / "DSC_0004.jpg").string() + "\n";
    const test::TRun both = test::RunCli({"restore", "--pair", "--match", "name,picture", "--dry-run",
                                          OriginalsDir().string(), EditsDir().string()});
    EXPECT_NE(both.out.find(named), std::string::npos) << both.out;
    // export_17 matches no original by name, so with name,picture it falls through to the picture
    // match.
    EXPECT_NE(both.out.find((EditsDir() / "export_17.jpg").string() + ": from " +
                            (OriginalsDir() / "DSC_0001.jpg").string() + " (picture, distance "),
              std::string::npos)
        << both.out;
    // By name alone, as it always was.
    const test::TRun byName =
        test::RunCli({"restore", "--pair", "--dry-run", OriginalsDir().string(), EditsDir().string()});
    EXPECT_NE(byName.out.find(named), std::string::npos) << byName.out;
    EXPECT_NE(byName.out.find((EditsDir() / "export_17.jpg").string() + ": no original: no original named like it\n"),
              std::string::npos)
        << byName.out;
    // Nothing of picture matching may appear in name-only output.
    EXPECT_EQ(byName.out.find("picture"), std::string::npos) << byName.out;
    // --match needs --pair.
    EXPECT_NE(test::RunCli({"restore", "--match", "picture", (OriginalsDir() / "DSC_0001.jpg").string(),
                            (EditsDir() / "export_3.jpg").string()})
                  .status,
              0);
}

}  // namespace
}  // namespace lumivo
