// Restores into the formats editors export (PNG, WebP, HEIF) against their floor: reading the
// 24 MP file once and writing it once, synced, as a safe in-place save must. No thumbnail is made
// for these formats, so nothing is decoded. The pictures are made once by ImageMagick, cwebp and
// heif-enc; a format whose tool is missing is skipped.
#include <benchmark/benchmark.h>


#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "exif/restore/restore_engine.h"
#include "floor_io.h"

namespace {

using namespace lumivo;
using bench::ReadWhole;
using bench::WriteSynced;
namespace fs = std::filesystem;

const std::string SourcePath = std::string(LUMIVO_CORPUS_DIR) + "/jpeg/Canon_40D.jpg";

// A 6000 x 4000 picture with some grain, so that its encoders have work like a photo's.
constexpr const char* MakePNG =
    "convert -size 6000x4000 gradient:'#204060-#e0c080' -attenuate 0.4 +noise Gaussian -strip %s";
constexpr const char* MakeWebP = "cwebp -quiet -q 85 -metadata none %s -o %s";
constexpr const char* MakeHEIF = "heif-enc -q 60 %s -o %s";

std::string Quoted(const std::string& text) {
    return "'" + text + "'";
}

class TContainerFolder {
public:
    TContainerFolder() : FPath(fs::temp_directory_path() / ("lumivo-container-bench-" + std::to_string(::getpid()))) {
        fs::create_directories(FPath);
        FPng = Make("picture.png", MakePNG, {});
        if (!FPng.empty()) {
            FWebP = Make("picture.webp", MakeWebP, FPng);
            FHeif = Make("picture.heic", MakeHEIF, FPng);
        }
    }
    ~TContainerFolder() {
        std::error_code ignored;
        fs::remove_all(FPath, ignored);
    }
    const fs::path& Path() const { return FPath; }
    // Empty when the tool could not make it.
    const std::string& Picture(const std::string& format) const {
        return format == "png" ? FPng : format == "webp" ? FWebP : FHeif;
    }

private:
    std::string Make(const std::string& name, const char* pattern, const std::string& from) {
        const std::string file = (FPath / name).string();
        char command[1024];
        if (from.empty())
            std::snprintf(command, sizeof command, pattern, Quoted(file).c_str());
        else
            std::snprintf(command, sizeof command, pattern, Quoted(from).c_str(), Quoted(file).c_str());
        const std::string quiet = std::string(command) + " >/dev/null 2>&1";
        return std::system(quiet.c_str()) == 0 && fs::exists(file) ? file : std::string();
    }

    fs::path FPath;
    std::string FPng, FWebP, FHeif;
};

TContainerFolder& Folder() {
    static TContainerFolder folder;
    return folder;
}

void ContainerFloor(benchmark::State& state, const std::string& format) {
    const std::string& picture = Folder().Picture(format);
    if (picture.empty()) {
        state.SkipWithError(("no tool made the " + format + " picture").c_str());
        return;
    }
    const std::string copy = (Folder().Path() / ("floor." + format)).string();
    for (auto _ : state) WriteSynced(copy, ReadWhole(picture));
}

void ContainerRestore(benchmark::State& state, const std::string& format) {
    const std::string& picture = Folder().Picture(format);
    if (picture.empty()) {
        state.SkipWithError(("no tool made the " + format + " picture").c_str());
        return;
    }
    TRestoreOptions options;
    options.Jobs = 1;
    const std::vector<std::string> one = {picture};
    for (auto _ : state) {
        auto results = RestoreMetadata(SourcePath, one, options);
        if (!results[0].Ok) state.SkipWithError(results[0].Error.c_str());
    }
}

#define LUMIVO_CONTAINER_BENCH(label, function, format) \
    BENCHMARK_CAPTURE(function, label, std::string(format))   \
        ->Name(#label)                                        \
        ->Unit(benchmark::kMillisecond)                      \
        ->Repetitions(5)                                     \
        ->ReportAggregatesOnly(true)                         \
        ->UseRealTime()

LUMIVO_CONTAINER_BENCH(RestoreFloorPNG, ContainerFloor, "png");
LUMIVO_CONTAINER_BENCH(RestoreOnePNG, ContainerRestore, "png");
LUMIVO_CONTAINER_BENCH(RestoreFloorWebP, ContainerFloor, "webp");
LUMIVO_CONTAINER_BENCH(RestoreOneWebP, ContainerRestore, "webp");
LUMIVO_CONTAINER_BENCH(RestoreFloorHEIF, ContainerFloor, "heic");
LUMIVO_CONTAINER_BENCH(RestoreOneHEIF, ContainerRestore, "heic");

}  // namespace
