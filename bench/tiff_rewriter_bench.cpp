// Speed of rebuilding a TIFF structure: the time must grow linearly with the number of
// directories in the chain, and a chain that loops must end after one pass.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "exif/base/metadata_block.h"
#include "exif/tiff/tiff_rewriter.h"

namespace {

using namespace lumivo;

void Put16(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    b[at] = uint8_t(v);
    b[at + 1] = uint8_t(v >> 8);
}

void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(v >> (8 * i));
}

// A little-endian chain of directories with two tags each (one with out-of-line data); with
// loopBack the last directory points back to the first.
std::vector<uint8_t> Chain(int64_t directories, bool loopBack) {
    constexpr size_t DirSize = 2 + 2 * 12 + 4 + 8;
    std::vector<uint8_t> b(8 + DirSize * size_t(directories));
    b[0] = b[1] = 'I';
    Put16(b, 2, 42);
    Put32(b, 4, 8);
    for (size_t d = 0; d < size_t(directories); ++d) {
        size_t at = 8 + DirSize * d;
        Put16(b, at, 2);
        Put16(b, at + 2, 256);
        Put16(b, at + 4, 3);
        Put32(b, at + 6, 1);
        Put16(b, at + 10, uint32_t(d));
        Put16(b, at + 14, 282);
        Put16(b, at + 16, 5);
        Put32(b, at + 18, 1);
        Put32(b, at + 22, uint32_t(at + 30));
        bool last = d + 1 == size_t(directories);
        Put32(b, at + 26, last ? (loopBack ? 8u : 0u) : uint32_t(at + DirSize));
        Put32(b, at + 30, 72);
        Put32(b, at + 34, 1);
    }
    return b;
}

void RebuildChain(benchmark::State& state, bool loopBack) {
    std::vector<uint8_t> bytes = Chain(state.range(0), loopBack);
    for (auto _ : state) {
        TUserMemoryStream input(bytes.data(), int64_t(bytes.size()));
        TMemoryStream output;
        TTiffRebuildResult result = RebuildTiffStream(input, output, nullptr);
        benchmark::DoNotOptimize(result.DirectoriesWritten);
        if (result.DirectoriesWritten != state.range(0)) state.SkipWithError("directories lost");
    }
    state.SetComplexityN(state.range(0));
}

void RebuildLongChain(benchmark::State& state) {
    RebuildChain(state, false);
}
BENCHMARK(RebuildLongChain)->RangeMultiplier(10)->Range(1000, 100000)->Complexity(benchmark::oN);

void RebuildLoopingChain(benchmark::State& state) {
    RebuildChain(state, true);
}
BENCHMARK(RebuildLoopingChain)->Arg(100000);

}  // namespace
