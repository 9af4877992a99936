// Speed of the segment walk and of the JPEG rewrite on a 1 MB sample picture.
#include <benchmark/benchmark.h>

#include "exif/base/jpeg_header_parser.h"
#include "exif/base/jpeg_writer.h"
#include "exif/platform/file_stream.h"

namespace {

using namespace lumivo;

const std::string SamplePath = std::string(LUMIVO_CORPUS_DIR) + "/jpeg/35-empty.jpg";

// Loads the file into a static memory stream on the first call only. A zero size counts as not
// loaded yet. Every caller shares this stream and must rewind it before use.
TMemoryStream& Sample() {
    static TMemoryStream stream;
    if (stream.Size() == 0) {
        TFileStream file(SamplePath, fmOpenRead | fmShareDenyWrite);
        stream.CopyFrom(file, 0);
    }
    return stream;
}

void WalkHeaderInMemory(benchmark::State& state) {
    TMemoryStream& sample = Sample();
    for (auto _ : state) {
        sample.SetPosition(0);
        int count = 0;
        // Only APP1 segments are scanned, and the count adds one for each segment that is an Exif
        // block.
        for (const auto& segment : ScanJPEGSegments(sample, {jmAPP1})) count += segment->IsExifBlock(true);
        benchmark::DoNotOptimize(count);
    }
}
BENCHMARK(WalkHeaderInMemory);

// With fromFile, each pass also opens the file and reads it from disk. Otherwise it rewinds the
// shared in-memory sample.
void WalkToEOI(benchmark::State& state, bool fromFile) {
    for (auto _ : state) {
        int64_t last = 0;
        if (fromFile) {
            TFileStream file(SamplePath, fmOpenRead | fmShareDenyWrite);
            for (const auto& segment : ScanJPEGSegments(file, TJPEGMarkers::All())) last = segment->Offset();
        } else {
            Sample().SetPosition(0);
            for (const auto& segment : ScanJPEGSegments(Sample(), TJPEGMarkers::All()))
                last = segment->Offset();
        }
        benchmark::DoNotOptimize(last);
    }
    // Throughput is the sample's size for each pass, in both variants.
    state.SetBytesProcessed(state.iterations() * Sample().Size());
}
BENCHMARK_CAPTURE(WalkToEOI, Memory, false);
BENCHMARK_CAPTURE(WalkToEOI, File, true);

void RewriteKeepingMetadata(benchmark::State& state) {
    TMemoryStream out;
    for (auto _ : state) {
        Sample().SetPosition(0);
        out.SetPosition(0);
        // The output stream is reused and rewound each pass, so every rewrite starts at its
        // beginning.
        RewriteJPEGWithMetadata(Sample(), out, nullptr, nullptr);
    }
    state.SetBytesProcessed(state.iterations() * Sample().Size());
}
BENCHMARK(RewriteKeepingMetadata);

}  // namespace
