// The restore run against its floor: decoding a large edited picture at 1/8 scale with
// libjpeg-turbo and writing the file once (synced, as a safe in-place save must). Measured on one
// 6000 x 4000 picture of noise at quality 92: the floor, one restore on one thread, and a batch of
// eight restores on two threads (reported per file).
#include <benchmark/benchmark.h>

// libjpeg's header needs FILE and size_t declared first.
#include <cstddef>
#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "exif/restore/restore_engine.h"
#include "floor_io.h"

namespace {

using namespace lumivo;
using bench::ReadWhole;
using bench::WriteSynced;
namespace fs = std::filesystem;

// The picture is 6000 x 4000 RGB, so 72,000,000 noise samples are generated; BatchSize sets both
// how many destination files the work folder holds and the items counted per batch iteration.
constexpr int Width = 6000, Height = 4000, Quality = 92, BatchSize = 8;
const std::string SourcePath = std::string(LUMIVO_CORPUS_DIR) + "/jpeg/Canon_40D.jpg";

// Installed as libjpeg's error_exit, so any encode or decode error ends the process at once;
// libjpeg does not expect error_exit to return.
[[noreturn]] void Abort(j_common_ptr) {
    std::abort();
}

// Encodes rows of pseudo-random bytes into memory; noise compresses poorly, so the JPEG stays
// large. The fixed seed 7 makes every run produce the same bytes.
std::vector<uint8_t> NoisePicture() {
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    errors.error_exit = Abort;
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // jpeg_mem_dest allocates and grows buffer itself; after jpeg_finish_compress, buffer and size
    // describe the encoded file, which is copied into picture before the buffer is released with
    // std::free.
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = Width;
    info.image_height = Height;
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    // jpeg_set_defaults reads in_color_space, so it must come after that field is set;
    // jpeg_set_quality then overrides the default quantisation tables.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, Quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    std::mt19937 random(7);
    std::vector<uint8_t> row(static_cast<size_t>(Width) * 3);
    while (info.next_scanline < info.image_height) {
        for (uint8_t& sample : row) sample = static_cast<uint8_t>(random());
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    std::vector<uint8_t> picture(buffer, buffer + size);
    jpeg_destroy_compress(&info);
    std::free(buffer);
    return picture;
}

// The pictures live in a folder of their own for the whole run.
class TWorkFolder {
public:
    TWorkFolder() {
        // mkdtemp replaces the trailing XXXXXX in place, so pattern then holds the name of the
        // folder it created; a failure aborts the whole run.
        std::string pattern = (fs::temp_directory_path() / "lumivo-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) std::abort();
        FPath = pattern;
        FPicture = NoisePicture();
        for (int i = 0; i < BatchSize; ++i)
            FFiles.push_back((FPath / ("edit" + std::to_string(i) + ".jpg")).string());
        // Within this file Reset runs only here, before any benchmark, so later iterations work on
        // destinations that earlier iterations already wrote.
        Reset();
    }
    ~TWorkFolder() {
        // The error_code overload of remove_all keeps a cleanup failure from throwing out of the
        // destructor.
        std::error_code ignored;
        fs::remove_all(FPath, ignored);
    }
    // Every destination as the editor wrote it, without metadata.
    void Reset() const {
        for (const auto& file : FFiles) Write(file, FPicture);
    }
    static void Write(const std::string& file, const std::vector<uint8_t>& bytes) {
        // trunc drops any longer earlier content, so each file holds exactly the given bytes.
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    const std::vector<std::string>& Files() const { return FFiles; }
    fs::path Path() const { return FPath; }
    size_t PictureSize() const { return FPicture.size(); }

private:
    fs::path FPath;
    std::vector<uint8_t> FPicture;
    std::vector<std::string> FFiles;
};

// Function-local static: the folder and its noise picture are built on first use, shared by all
// three benchmarks, and removed at program exit.
TWorkFolder& Folder() {
    static TWorkFolder folder;
    return folder;
}

// Output is 750 x 500 at 1/8 scale (6000 / 8, 4000 / 8); rows are read one at a time into a reused
// buffer and discarded.
void DecodeAtOneEighth(const std::vector<uint8_t>& picture) {
    jpeg_decompress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    errors.error_exit = Abort;
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, picture.data(), static_cast<unsigned long>(picture.size()));
    jpeg_read_header(&info, TRUE);
    // Scaling must be set after jpeg_read_header and before jpeg_start_decompress, which computes
    // output_width and output_height from it.
    info.scale_num = 1;
    info.scale_denom = 8;
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    std::vector<uint8_t> row(static_cast<size_t>(info.output_width) * 3);
    while (info.output_scanline < info.output_height) {
        JSAMPROW rows[1] = {row.data()};
        jpeg_read_scanlines(&info, rows, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
}

// One iteration reads the first destination whole, decodes it at 1/8 and writes it synced to a
// separate copy; bytes processed counts one picture per iteration.
void RestoreFloor(benchmark::State& state) {
    TWorkFolder& folder = Folder();
    std::string copy = (folder.Path() / "floor.jpg").string();
    for (auto _ : state) {
        std::vector<uint8_t> picture = ReadWhole(folder.Files()[0]);
        DecodeAtOneEighth(picture);
        WriteSynced(copy, picture);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(folder.PictureSize()));
}
BENCHMARK(RestoreFloor)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->UseRealTime();

// One destination on one job; a failed result stops the benchmark with the restore's own message.
void RestoreOne(benchmark::State& state) {
    TWorkFolder& folder = Folder();
    TRestoreOptions options;
    options.Jobs = 1;
    std::vector<std::string> one = {folder.Files()[0]};
    for (auto _ : state) {
        auto results = RestoreMetadata(SourcePath, one, options);
        if (!results[0].Ok) state.SkipWithError(results[0].Error.c_str());
    }
}
BENCHMARK(RestoreOne)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->UseRealTime();

// The run reports the time per file, so that it compares with the floor directly.
void RestoreBatchOnTwoThreads(benchmark::State& state) {
    TWorkFolder& folder = Folder();
    TRestoreOptions options;
    options.Jobs = 2;
    for (auto _ : state) {
        // All eight destinations go through one call on two jobs; any failed result stops the
        // benchmark.
        auto results = RestoreMetadata(SourcePath, folder.Files(), options);
        for (const auto& result : results) {
            if (!result.Ok) state.SkipWithError(result.Error.c_str());
        }
    }
    // Eight items per iteration gives a per-file rate to set beside the floor.
    state.SetItemsProcessed(state.iterations() * BatchSize);
}
BENCHMARK(RestoreBatchOnTwoThreads)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true)
    ->UseRealTime();

}  // namespace
