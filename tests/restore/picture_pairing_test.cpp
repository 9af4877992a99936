// Edits paired with their originals by what their pictures show, on a shoot made up in code:
// bursts of almost the same frame, unrelated pictures, and edits resized, recompressed, cropped,
// lighter or darker, turned and mirrored, under names that say nothing.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "exif/restore/picture_fingerprint.h"
#include "exif/restore/picture_pairing.h"
#include "exif/restore/shoot_pairing.h"
#include "support/picture_makers.h"
#include "support/shell.h"
#include "support/synthetic_shoot.h"
#include "support/test_support.h"

namespace lumivo {
namespace {

namespace fs = std::filesystem;
using test::TEditRecipe;

// The size of every generated original and of the unrelated scenes.
constexpr int Width = 480, Height = 360;

// Two bursts (a subject moved a little from frame to frame) and unrelated scenes.
struct TFrame {
    // Seed picks the scene; Shift moves its subject a little, making burst frames.
    uint32_t Seed;
    double Shift;
};
// Seed 11 gives a four-frame burst (indices 0 to 3) and seed 12 a two-frame burst (4 and 5); seeds
// 21 to 26 are unrelated scenes. Index i is saved as OriginalName(i).
const TFrame Frames[] = {{11, 0},    {11, 0.03}, {11, 0.06}, {11, 0.09}, {12, 0},  {12, 0.03},
                         {21, 0},    {22, 0},    {23, 0},    {24, 0},    {25, 0},   {26, 0}};

// Index 0 gives "DSC_0001.jpg": one-based and zero-padded to four digits.
std::string OriginalName(size_t index) {
    char name[32];
    std::snprintf(name, sizeof name, "DSC_%04zu.jpg", index + 1);
    return name;
}

// Original is an index into Frames and into the pictures made from them; Recipe says how the edit
// was made from that picture.
struct TEditCase {
    const char* Name;
    const char* File;
    size_t Original;
    TEditRecipe Recipe;
};

// Starts from a default recipe and lets the lambda change fields; the auto parameter makes this a
// function template.
TEditRecipe Recipe(auto change) {
    TEditRecipe recipe;
    change(recipe);
    return recipe;
}

// File names do not say which original an edit comes from. Several edits come from burst frames,
// whose next frame is a close look-alike. Turn is compared as an int with the match's Turn and
// cast to TTiffOrientation further down. The commas inside the lambdas are comma operators, so
// each assignment runs in turn.
const std::vector<TEditCase>& EditCases() {
    static const std::vector<TEditCase> cases = {
        {"resized to half", "export_1.jpg", 1, Recipe([](auto& r) { r.Scale = 0.5, r.Quality = 80; })},
        {"recompressed hard", "IMG-20261216-WA0003.jpg", 0, Recipe([](auto& r) { r.Quality = 25; })},
        {"cropped a tenth on every side", "export_3.jpg", 2,
         Recipe([](auto& r) { r.CropLeft = r.CropTop = r.CropRight = r.CropBottom = 0.1, r.Scale = 0.7; })},
        {"cropped on two sides", "export_4.jpg", 3, Recipe([](auto& r) { r.CropLeft = 0.1, r.CropBottom = 0.06; })},
        {"lighter, more contrast", "export_5.jpg", 4, Recipe([](auto& r) { r.Gain = 1.1, r.Gamma = 0.8; })},
        {"darker", "export_6.jpg", 5, Recipe([](auto& r) { r.Gain = 0.85, r.Gamma = 1.25; })},
        {"a quarter turn clockwise", "export_7.jpg", 6, Recipe([](auto& r) { r.Turn = 6; })},
        {"half a turn", "export_8.jpg", 7, Recipe([](auto& r) { r.Turn = 3, r.Scale = 0.8; })},
        {"a quarter turn anticlockwise", "export_9.jpg", 8, Recipe([](auto& r) { r.Turn = 8; })},
        {"mirrored", "export_10.jpg", 9, Recipe([](auto& r) { r.Turn = 2; })},
        {"flipped", "export_11.jpg", 10, Recipe([](auto& r) { r.Turn = 4; })},
        {"rows made columns", "export_12.jpg", 11, Recipe([](auto& r) { r.Turn = 5; })},
        {"rows made columns backwards, of a burst frame", "export_13.jpg", 1,
         Recipe([](auto& r) { r.Turn = 7, r.Scale = 0.6; })},
        {"everything at once, of a burst frame", "export_17.jpg", 3, Recipe([](auto& r) {
             r.CropLeft = 0.06, r.CropTop = 0.02, r.CropRight = 0.08, r.CropBottom = 0.05;
             r.Scale = 0.45, r.Turn = 6, r.Gamma = 1.15, r.Quality = 70;
         })},
    };
    return cases;
}

// Pictures made once for every test: generating them under the sanitizers takes a while.
class PictureShoot : public testing::Test {
protected:
    // Runs once for the suite. Dir must be set before Originals() and Edits() are used, and the
    // in-memory pictures let every edit start from exactly the pixels its original was encoded
    // from.
    static void SetUpTestSuite() {
        Dir = new test::TScratchDir();
        fs::create_directories(Originals());
        fs::create_directories(Edits());
        std::vector<test::TShootPicture> pictures;
        for (size_t i = 0; i < std::size(Frames); ++i) {
            pictures.push_back(test::ScenePicture(Frames[i].Seed, Width, Height, Frames[i].Shift));
            // Originals are encoded at quality 92.
            test::WriteShootFile((Originals() / OriginalName(i)).string(), test::EncodeShootPicture(pictures.back(), 92));
        }
        // An original that cannot be decoded takes no part.
        const std::vector<uint8_t> whole = test::EncodeShootPicture(test::ScenePicture(31, Width, Height), 90);
        test::WriteShootFile((Originals() / "DSC_0099.jpg").string(),
                             std::vector<uint8_t>(whole.begin(), whole.begin() + static_cast<ptrdiff_t>(whole.size() / 2)));
        // Each edit is encoded at its own recipe's quality.
        for (const TEditCase& edit : EditCases())
            test::WriteShootFile((Edits() / edit.File).string(),
                                 test::EncodeShootPicture(test::EditedPicture(pictures[edit.Original], edit.Recipe),
                                                          edit.Recipe.Quality));
        // Named like one original, showing another.
        test::WriteShootFile((Edits() / "DSC_0001-edit.jpg").string(), test::EncodeShootPicture(pictures[6], 85));
        // A scene none of the originals shows, and an edit broken off halfway.
        test::WriteShootFile((Edits() / "stranger.jpg").string(),
                             test::EncodeShootPicture(test::ScenePicture(99, Width, Height), 85));
        // Half an encoding of frame 0: an edit that cannot be decoded.
        const std::vector<uint8_t> edit = test::EncodeShootPicture(pictures[0], 85);
        test::WriteShootFile((Edits() / "broken.jpg").string(),
                             std::vector<uint8_t>(edit.begin(), edit.begin() + static_cast<ptrdiff_t>(edit.size() / 2)));
    }
    static void TearDownTestSuite() {
        delete Dir;
        Dir = nullptr;
    }
    static fs::path Originals() { return Dir->Path() / "originals"; }
    static fs::path Edits() { return Dir->Path() / "edits"; }

    // byName and byPicture are passed as the first two option fields; the edits folder can be
    // swapped for another directory.
    static TShootPlan Pair(bool byName, bool byPicture, const fs::path& edits = Edits()) {
        return PairShoot(Originals().string(), edits.string(), false, {byName, byPicture, 2});
    }

    // The original of each paired edit, with how it was paired by picture (none: by name).
    struct TFound {
        std::string Original;
        std::optional<TPictureMatch> Match;
    };
    // Each paired edit path maps to its original. Match is filled only when the pair lists the
    // edit in ByPicture, so an empty Match means it was paired by name.
    static std::map<std::string, TFound> Paired(const TShootPlan& plan) {
        std::map<std::string, TFound> found;
        for (const TShootPair& pair : plan.Pairs)
            for (const std::string& edit : pair.Edits) {
                auto match = pair.ByPicture.find(edit);
                found[edit] = {pair.Original, match != pair.ByPicture.end() ? std::optional(match->second) : std::nullopt};
            }
        return found;
    }
    // Each unpaired edit path maps to the reason given for it.
    static std::map<std::string, std::string> Unpaired(const TShootPlan& plan) {
        std::map<std::string, std::string> reasons;
        for (const TUnpairedEdit& edit : plan.Unpaired) reasons[edit.Edit] = edit.Reason;
        return reasons;
    }

    // Null outside the suite, between TearDownTestSuite and the next SetUpTestSuite.
    static inline test::TScratchDir* Dir = nullptr;
};

// By picture alone, every edit case must reach its own original, with the recipe's turn and a
// distance from 0 to PictureMatchThreshold. The misnamed edit must reach DSC_0007.
TEST_F(PictureShoot, EveryEditFindsItsOwnOriginalAndTurnAmongLookAlikes) {
    const std::map<std::string, TFound> paired = Paired(Pair(false, true));
    for (const TEditCase& edit : EditCases()) {
        SCOPED_TRACE(edit.Name);
        auto found = paired.find((Edits() / edit.File).string());
        ASSERT_NE(found, paired.end());
        EXPECT_EQ(found->second.Original, (Originals() / OriginalName(edit.Original)).string());
        ASSERT_TRUE(found->second.Match);
        EXPECT_EQ(static_cast<int>(found->second.Match->Turn), edit.Recipe.Turn);
        EXPECT_GE(found->second.Match->Distance, 0);
        EXPECT_LE(found->second.Match->Distance, PictureMatchThreshold);
    }
    // Whatever its name says, by its picture.
    auto named = paired.find((Edits() / "DSC_0001-edit.jpg").string());
    ASSERT_NE(named, paired.end());
    EXPECT_EQ(named->second.Original, (Originals() / OriginalName(6)).string());
}

// By picture alone, only the stranger and the broken edit stay unpaired. The count() checks let a
// missing entry fail the comparison instead of throwing from at().
TEST_F(PictureShoot, UnpairedEditsSayWhy) {
    const std::map<std::string, std::string> unpaired = Unpaired(Pair(false, true));
    EXPECT_EQ(unpaired.size(), 2u);
    EXPECT_EQ(unpaired.count((Edits() / "stranger.jpg").string()) ? unpaired.at((Edits() / "stranger.jpg").string()) : "",
              "no original looks like it");
    const std::string broken =
        unpaired.count((Edits() / "broken.jpg").string()) ? unpaired.at((Edits() / "broken.jpg").string()) : "";
    EXPECT_TRUE(broken.starts_with("cannot be decoded: ")) << broken;
}

// With both methods, the misnamed edit pairs with DSC_0001 by name and carries no match. Every
// edit case still pairs by picture, and the same two stay unpaired.
TEST_F(PictureShoot, ByNameFirstThenByPictureForTheRest) {
    const TShootPlan plan = Pair(true, true);
    const std::map<std::string, TFound> paired = Paired(plan);
    auto named = paired.find((Edits() / "DSC_0001-edit.jpg").string());
    ASSERT_NE(named, paired.end());
    EXPECT_EQ(named->second.Original, (Originals() / OriginalName(0)).string());
    EXPECT_FALSE(named->second.Match) << "paired by its name, not its picture";
    for (const TEditCase& edit : EditCases()) {
        SCOPED_TRACE(edit.Name);
        auto found = paired.find((Edits() / edit.File).string());
        ASSERT_NE(found, paired.end());
        EXPECT_EQ(found->second.Original, (Originals() / OriginalName(edit.Original)).string());
        EXPECT_TRUE(found->second.Match);
    }
    EXPECT_EQ(Unpaired(plan).size(), 2u);
}

// By name alone, only DSC_0001-edit.jpg pairs. Every other edit, the broken one included, gets the
// name reason.
TEST_F(PictureShoot, ByNameAloneLooksAtNoPicture) {
    const TShootPlan plan = Pair(true, false);
    const std::map<std::string, TFound> paired = Paired(plan);
    ASSERT_EQ(paired.size(), 1u);
    EXPECT_EQ(paired.begin()->second.Original, (Originals() / OriginalName(0)).string());
    const std::map<std::string, std::string> unpaired = Unpaired(plan);
    EXPECT_EQ(unpaired.at((Edits() / "export_17.jpg").string()), "no original named like it");
    // Never decoded: a broken picture is no reason here.
    EXPECT_EQ(unpaired.at((Edits() / "broken.jpg").string()), "no original named like it");
}

// a.jpg and b.jpg are identical copies of frame 7, the original of export_8.jpg. The edit stays
// unpaired, and the reason names a before b although b was copied first.
TEST_F(PictureShoot, TwoOriginalsOfOnePictureLeaveTheEditUnpaired) {
    test::TScratchDir dir;
    fs::create_directories(dir / "originals");
    fs::create_directories(dir / "edits");
    fs::copy_file(Originals() / OriginalName(7), dir / "originals" / "b.jpg");
    fs::copy_file(Originals() / OriginalName(7), dir / "originals" / "a.jpg");
    fs::copy_file(Originals() / OriginalName(8), dir / "originals" / "c.jpg");
    fs::copy_file(Edits() / "export_8.jpg", dir / "edits" / "export_8.jpg");
    const TShootPlan plan = PairShoot((dir / "originals").string(), (dir / "edits").string(), false, {false, true, 1});
    EXPECT_TRUE(plan.Pairs.empty());
    ASSERT_EQ(plan.Unpaired.size(), 1u);
    EXPECT_EQ(plan.Unpaired[0].Reason, "two originals look alike: " + (dir / "originals" / "a.jpg").string() + ", " +
                                           (dir / "originals" / "b.jpg").string());
}

// Edits exported in the other formats a restore writes into, made by ImageMagick from an original.
TEST_F(PictureShoot, EditsOfOtherFormatsFindTheirOriginals) {
    // The formats are made by running ImageMagick's convert, so the test skips without it.
    if (!test::PictureToolsInstalled()) GTEST_SKIP() << "the picture tools are not installed";
    test::TScratchDir dir;
    const fs::path original = Originals() / OriginalName(9);
    // Each file pairs an ImageMagick option string with the Turn the match must report. "-rotate
    // 90" expects 6, as does the quarter turn clockwise in EditCases, and "-flop" expects 2, as
    // does the mirrored case.
    const struct {
        const char* File;
        const char* Options;
        int Turn;
    } cases[] = {{"export.png", "-resize 50%", 1},
                 {"export.webp", "-rotate 90 -quality 80", 6},
                 {"export.tif", "-flop -resize 200x200", 2},
                 {"export.avif", "-rotate 180 -quality 60", 3}};
    for (const auto& c : cases)
        ASSERT_EQ(test::RunCommand("convert " + test::ShellQuote(original.string()) + " " + c.Options + " " +
                                   test::ShellQuote((dir / c.File).string()))
                      .status,
                  0)
            << c.File;
    // The same originals are paired against this directory of converted files.
    const TShootPlan plan = Pair(false, true, dir.Path());
    const std::map<std::string, TFound> paired = Paired(plan);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.File);
        auto found = paired.find((dir / c.File).string());
        ASSERT_NE(found, paired.end());
        EXPECT_EQ(found->second.Original, original.string());
        ASSERT_TRUE(found->second.Match);
        EXPECT_EQ(static_cast<int>(found->second.Match->Turn), c.Turn);
    }
}

// What the threshold and the margin were chosen from: an edit's distance from its own original
// against its distance from the nearest look-alike (the next burst frame).
TEST_F(PictureShoot, OwnOriginalIsNearerThanTheNextBurstFrameByTheMargin) {
    // Only edits of the seed-11 burst are measured, since each has a neighbouring frame to be
    // mistaken for. The neighbour is the previous frame, or frame 1 for frame 0. The printed
    // distances are what the threshold and margin are judged against.
    for (const TEditCase& edit : EditCases()) {
        if (Frames[edit.Original].Seed != 11) continue;
        SCOPED_TRACE(edit.Name);
        const TPictureFingerprint editPrint = FingerprintOfFile((Edits() / edit.File).string());
        const auto turn = static_cast<TTiffOrientation>(edit.Recipe.Turn);
        const double own = PictureDistance(FingerprintOfFile((Originals() / OriginalName(edit.Original)).string()), editPrint, turn);
        const size_t neighbour = edit.Original == 0 ? 1 : edit.Original - 1;
        const double lookAlike = PictureDistance(FingerprintOfFile((Originals() / OriginalName(neighbour)).string()), editPrint, turn);
        std::printf("%-50s own %.4f, look-alike %.4f\n", edit.Name, own, lookAlike);
        EXPECT_LE(own, PictureMatchThreshold);
        EXPECT_GE(lookAlike - own, PictureMatchMargin);
    }
}

}  // namespace
}  // namespace lumivo
