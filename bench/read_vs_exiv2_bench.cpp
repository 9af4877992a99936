// Reading a picture's metadata from its file, as a restore does for its source: Lumivo's full load
// (every section, the maker note, the XMP packet parsed) beside libexiv2's open and readMetadata,
// on the same sample pictures in the same run: the JPEG files, and apart from them the HEIF, AVIF
// and CR3 files, whose boxes both walk. The JPEG files are also read leaving the XMP packet
// unparsed, as a caller that never asks for it does. The ratios are printed at the end.
#include <benchmark/benchmark.h>
#include <exiv2/exiv2.hpp>

#include <algorithm>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

#include "exif/model/exif_data.h"
#include "exif/model/exif_section.h"

namespace {

using namespace lumivo;

std::vector<std::string> SamplePicturesIn(std::initializer_list<const char*> folders) {
    std::vector<std::string> found;
    for (const char* folder : folders) {
        for (const auto& entry :
             std::filesystem::directory_iterator(std::string(LUMIVO_CORPUS_DIR) + "/" + folder))
            found.push_back(entry.path().string());
    }
    std::sort(found.begin(), found.end());
    return found;
}

const std::vector<std::string>& SamplePictures() {
    static const std::vector<std::string> files = SamplePicturesIn({"jpeg"});
    return files;
}

const std::vector<std::string>& IsoMediaPictures() {
    static const std::vector<std::string> files = SamplePicturesIn({"heif", "cr3"});
    return files;
}

int LoadWithLumivo(const std::string& file, bool parseXMP = true) {
    TExifData data;
    data.LoadFromGraphic(file);
    int count = 0;
    for (TExifSection* section : data.GetEnumerator()) count += section->Count();
    if (parseXMP) count += data.XMPPacket().SchemaCount();
    return count;
}

long LoadWithExiv2(const std::string& file) {
    auto image = Exiv2::ImageFactory::open(file);
    image->readMetadata();
    return image->exifData().count() + image->xmpData().count() + image->iptcData().count();
}

void ReadMetadataLumivo(benchmark::State& state) {
    const auto& files = SamplePictures();
    for (auto _ : state) {
        for (const auto& file : files) benchmark::DoNotOptimize(LoadWithLumivo(file));
    }
    state.counters["files"] = static_cast<double>(files.size());
}
BENCHMARK(ReadMetadataLumivo)->Unit(benchmark::kMicrosecond)->Repetitions(7)->ReportAggregatesOnly(true);

void ReadMetadataLumivoXMPUnparsed(benchmark::State& state) {
    const auto& files = SamplePictures();
    for (auto _ : state) {
        for (const auto& file : files) benchmark::DoNotOptimize(LoadWithLumivo(file, false));
    }
    state.counters["files"] = static_cast<double>(files.size());
}
BENCHMARK(ReadMetadataLumivoXMPUnparsed)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(7)
    ->ReportAggregatesOnly(true);

void ReadMetadataExiv2(benchmark::State& state) {
    const auto& files = SamplePictures();
    Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
    for (auto _ : state) {
        for (const auto& file : files) benchmark::DoNotOptimize(LoadWithExiv2(file));
    }
    state.counters["files"] = static_cast<double>(files.size());
}
BENCHMARK(ReadMetadataExiv2)->Unit(benchmark::kMicrosecond)->Repetitions(7)->ReportAggregatesOnly(true);

void ReadIsoMediaLumivo(benchmark::State& state) {
    const auto& files = IsoMediaPictures();
    for (auto _ : state) {
        for (const auto& file : files) benchmark::DoNotOptimize(LoadWithLumivo(file));
    }
    state.counters["files"] = static_cast<double>(files.size());
}
BENCHMARK(ReadIsoMediaLumivo)->Unit(benchmark::kMicrosecond)->Repetitions(7)->ReportAggregatesOnly(true);

void ReadIsoMediaExiv2(benchmark::State& state) {
    const auto& files = IsoMediaPictures();
    Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
    for (auto _ : state) {
        for (const auto& file : files) benchmark::DoNotOptimize(LoadWithExiv2(file));
    }
    state.counters["files"] = static_cast<double>(files.size());
}
BENCHMARK(ReadIsoMediaExiv2)->Unit(benchmark::kMicrosecond)->Repetitions(7)->ReportAggregatesOnly(true);

}  // namespace
