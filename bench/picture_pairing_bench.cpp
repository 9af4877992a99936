// Pairing a shoot's edits with their originals by picture against its floor: decoding every file
// once at 1/8 scale on the same two threads. The shoot is made once, outside the timed part: 200
// originals of 1600 x 1200 in bursts of four almost equal frames, and one edit of each, resized,
// recompressed, cropped, recoloured, turned or mirrored, under a name that says nothing. How far
// each edit lies from its own original, from the nearest burst frame and from a stranger is
// printed once as well: the numbers the pairing's threshold and margin come from.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "exif/graphics/thumbnail_maker.h"
#include "exif/platform/file_stream.h"
#include "exif/restore/picture_fingerprint.h"
#include "exif/restore/picture_pairing.h"
#include "exif/restore/shoot_pairing.h"
#include "support/synthetic_shoot.h"

namespace {

using namespace lumivo;
namespace fs = std::filesystem;

// 200 originals in bursts of 4 make 50 scenes, seeded from 1000 to 1049.
constexpr int Originals = 200, Burst = 4, Width = 1600, Height = 1200;
constexpr unsigned Jobs = 2;

// Eight recipes repeat with the index modulo 8. For example, index 13 gets case 5: turn 8, a left
// crop of 0.1 and a scale of 0.5.
test::TEditRecipe RecipeFor(int index) {
    test::TEditRecipe recipe;
    switch (index % 8) {
        case 0: recipe.Scale = 0.5; break;
        case 1: recipe.Quality = 50; break;
        case 2: recipe.CropLeft = recipe.CropTop = recipe.CropRight = recipe.CropBottom = 0.08, recipe.Scale = 0.6; break;
        case 3: recipe.Turn = 6, recipe.Scale = 0.75; break;
        case 4: recipe.Turn = 3, recipe.Gamma = 1.2; break;
        case 5: recipe.Turn = 8, recipe.CropLeft = 0.1, recipe.Scale = 0.5; break;
        case 6: recipe.Turn = 2, recipe.Gain = 1.1, recipe.Gamma = 0.85; break;
        default: recipe.CropTop = 0.05, recipe.CropRight = 0.07, recipe.Scale = 0.4, recipe.Quality = 70; break;
    }
    return recipe;
}

class TShoot {
public:
    // The worker threads are jthreads, which join when the vector goes out of scope. The
    // constructor therefore returns only after every original and edit is on disk. The atomic
    // counter hands each index to exactly one thread.
    TShoot() {
        std::string pattern = (fs::temp_directory_path() / "lumivo-pairing-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) std::abort();
        FPath = pattern;
        fs::create_directories(FPath / "originals");
        fs::create_directories(FPath / "edits");
        std::vector<std::jthread> makers;
        std::atomic<int> next{0};
        for (unsigned worker = 0; worker < Jobs; ++worker)
            makers.emplace_back([&] {
                for (int i; (i = next.fetch_add(1)) < Originals;) {
                    // Frames of one burst share the seed i / Burst and differ only in the last
                    // argument, which steps by 0.03: 0, 0.03, 0.06, 0.09.
                    const test::TShootPicture picture = test::ScenePicture(
                        static_cast<uint32_t>(1000 + i / Burst), Width, Height, 0.03 * (i % Burst));
                    test::WriteShootFile(OriginalPath(i), test::EncodeShootPicture(picture, 90));
                    const test::TEditRecipe recipe = RecipeFor(i);
                    // Each edit is encoded at its recipe's quality, while originals always use 90.
                    test::WriteShootFile(EditPath(i), test::EncodeShootPicture(test::EditedPicture(picture, recipe), recipe.Quality));
                }
            });
    }
    ~TShoot() {
        std::error_code ignored;
        fs::remove_all(FPath, ignored);
    }
    std::string OriginalsDir() const { return (FPath / "originals").string(); }
    std::string EditsDir() const { return (FPath / "edits").string(); }
    // Original i is DSC_ followed by 10000 + i, for example DSC_10005. Its edit is export_5, which
    // EditPath pairs by index alone.
    std::string OriginalPath(int i) const { return (FPath / "originals" / ("DSC_" + std::to_string(10000 + i) + ".jpg")).string(); }
    std::string EditPath(int i) const { return (FPath / "edits" / ("export_" + std::to_string(i) + ".jpg")).string(); }

private:
    fs::path FPath;
};

TShoot& Shoot() {
    static TShoot shoot;
    return shoot;
}

// How the edits lie from their own originals, the nearest burst frame and a stranger, once.
void PrintDistances() {
    TShoot& shoot = Shoot();
    std::vector<double> own, lookAlike, stranger;
    for (int i = 0; i < Originals; ++i) {
        const TPictureFingerprint edit = FingerprintOfFile(shoot.EditPath(i));
        const auto turn = static_cast<TTiffOrientation>(RecipeFor(i).Turn);
        own.push_back(PictureDistance(FingerprintOfFile(shoot.OriginalPath(i)), edit, turn));
        // The first frame of a burst is compared with the next frame and every other frame with
        // the previous one, so 4 gives 5 and 7 gives 6. The edit's own turn is applied in both
        // comparisons.
        const int neighbour = i % Burst == 0 ? i + 1 : i - 1;
        lookAlike.push_back(PictureDistance(FingerprintOfFile(shoot.OriginalPath(neighbour)), edit, turn));
        // Seven bursts on, wrapping at 200, always a different scene: 180 gives 8.
        const TPictureFingerprint other = FingerprintOfFile(shoot.OriginalPath((i + Burst * 7) % Originals));
        // The stranger's distance is the smallest over every turn whose aspect fits. It stays at 2
        // when no turn fits.
        double nearest = 2;
        for (int t = toTopLeft; t <= toLeftBottom; ++t)
            if (AspectFits(other, edit, static_cast<TTiffOrientation>(t)))
                nearest = std::min(nearest, PictureDistance(other, edit, static_cast<TTiffOrientation>(t)));
        stranger.push_back(nearest);
    }
    // A positive margin means the edit lies nearer its own original than the look-alike frame
    // does.
    std::vector<double> margin(own.size());
    for (size_t i = 0; i < own.size(); ++i) margin[i] = lookAlike[i] - own[i];
    // Takes its vector by copy so it can sort it. The median is element size / 2, which is the
    // 101st of 200.
    auto describe = [](const char* what, std::vector<double> values) {
        std::sort(values.begin(), values.end());
        std::printf("  %-26s min %.4f  median %.4f  max %.4f\n", what, values.front(), values[values.size() / 2],
                    values.back());
    };
    std::printf("Picture distances of %d edits (threshold %.3f, margin %.3f):\n", Originals, PictureMatchThreshold,
                PictureMatchMargin);
    describe("own original", own);
    describe("nearest burst frame", lookAlike);
    describe("burst frame - own", margin);
    describe("stranger (best turn)", stranger);
}

// The list interleaves originals and edits, 400 files in all, decoded with the same box and on the
// same number of threads as the pairing.
void PairingFloor(benchmark::State& state) {
    TShoot& shoot = Shoot();
    std::vector<std::string> files;
    for (int i = 0; i < Originals; ++i) {
        files.push_back(shoot.OriginalPath(i));
        files.push_back(shoot.EditPath(i));
    }
    for (auto _ : state) {
        std::atomic<size_t> next{0};
        std::vector<std::jthread> workers;
        for (unsigned worker = 0; worker < Jobs; ++worker)
            workers.emplace_back([&] {
                for (size_t i; (i = next.fetch_add(1)) < files.size();) {
                    TFileStream stream(files[i], fmOpenRead | fmShareDenyWrite);
                    benchmark::DoNotOptimize(DecodeJPEGScaled(stream, PictureDecodeBox, PictureDecodeBox));
                }
            });
    }
}
// Real time is used because the work runs on worker threads, which CPU time of the main thread
// would miss.
BENCHMARK(PairingFloor)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true)->UseRealTime();

void PairingByPicture(benchmark::State& state) {
    TShoot& shoot = Shoot();
    // The static initialiser prints the distances only on the first call and before the timed
    // loop, so repeated runs neither repeat nor time it.
    static const bool printed = (PrintDistances(), true);
    (void)printed;
    for (auto _ : state) {
        const TShootPlan plan = PairShoot(shoot.OriginalsDir(), shoot.EditsDir(), false, {false, true, Jobs});
        size_t right = 0;
        for (const TShootPair& pair : plan.Pairs)
            for (const std::string& edit : pair.Edits) {
                // The stem export_12 minus its seven-character prefix leaves 12, the index of the
                // original.
                const int i = std::stoi(fs::path(edit).stem().string().substr(7));
                // An edit counts as right only when both its original and the turn found by
                // picture match the recipe.
                right += pair.Original == shoot.OriginalPath(i) &&
                         static_cast<int>(pair.ByPicture.at(edit).Turn) == RecipeFor(i).Turn;
            }
        // The counters are overwritten each pass, so they report the last pass.
        state.counters["paired_right"] = static_cast<double>(right);
        state.counters["unpaired"] = static_cast<double>(plan.Unpaired.size());
    }
}
BENCHMARK(PairingByPicture)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true)->UseRealTime();

}  // namespace
