// Runs the benchmarks and, when both read benchmarks ran, prints how many times faster Lumivo
// reads the sample pictures' metadata than libexiv2.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

namespace {

class TRatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        // The median of the repetitions: a machine shared with other work disturbs single runs.
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
                FRealTimes[run.run_name.function_name] = run.GetAdjustedRealTime();
        }
    }

    void PrintRatio() const {
        auto ours = FRealTimes.find("ReadMetadataLumivo"), theirs = FRealTimes.find("ReadMetadataExiv2");
        if (ours == FRealTimes.end() || theirs == FRealTimes.end() || ours->second <= 0) return;
        std::printf(
            "\nRead ratio: Lumivo reads the sample pictures' metadata %.2fx as fast as libexiv2 "
            "(medians of %.1f us against %.1f us per pass)\n",
            theirs->second / ours->second, ours->second, theirs->second);
    }

private:
    std::map<std::string, double> FRealTimes;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    TRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio();
    benchmark::Shutdown();
    return 0;
}
