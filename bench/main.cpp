// Runs the benchmarks and prints the ratios they exist for: how many times faster Lumivo reads the
// sample pictures' metadata than libexiv2 (the JPEG files, and the HEIF and CR3 files apart), and
// how a restore compares with its floor.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

namespace {

// Stores the median real time of each benchmark under its function name, then prints each ratio
// whose benchmarks both ran. The key comes from Name(), for example RestoreFloorPNG.
class TRatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        // The median of the repetitions: a machine shared with other work disturbs single runs.
        for (const Run& run : runs) {
            // Only median aggregates are kept. A benchmark run without repetitions reports no
            // aggregate, so it never gets an entry and its ratio is not printed.
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
                FRealTimes[run.run_name.function_name] = run.GetAdjustedRealTime();
        }
    }

    // Each printer returns or skips quietly when its benchmarks were filtered out or skipped.
    void PrintRatios() const {
        PrintReadRatio();
        PrintIsoMediaReadRatio();
        PrintRestoreRatios();
        PrintContainerRestoreRatios();
        PrintPairingRatio();
    }

private:
    void PrintReadRatio() const {
        auto ours = FRealTimes.find("ReadMetadataLumivo"), theirs = FRealTimes.find("ReadMetadataExiv2");
        // The time on the denominator side must be positive to avoid dividing by zero.
        if (ours == FRealTimes.end() || theirs == FRealTimes.end() || ours->second <= 0) return;
        // The ratio is theirs over ours, so larger means faster: 300 us against 100 us prints
        // 3.00x.
        std::printf(
            "\nRead ratio: Lumivo reads the sample pictures' metadata %.2fx as fast as libexiv2 "
            "(medians of %.1f us against %.1f us per pass)\n",
            theirs->second / ours->second, ours->second, theirs->second);
        // The unparsed variant is optional and is printed only when it ran.
        auto unparsed = FRealTimes.find("ReadMetadataLumivoXMPUnparsed");
        if (unparsed == FRealTimes.end() || unparsed->second <= 0) return;
        std::printf(
            "Read ratio without the XMP packet parsed: %.2fx as fast as libexiv2 "
            "(medians of %.1f us against %.1f us per pass)\n",
            theirs->second / unparsed->second, unparsed->second, theirs->second);
    }

    void PrintIsoMediaReadRatio() const {
        auto ours = FRealTimes.find("ReadIsoMediaLumivo"), theirs = FRealTimes.find("ReadIsoMediaExiv2");
        if (ours == FRealTimes.end() || theirs == FRealTimes.end() || ours->second <= 0) return;
        std::printf(
            "HEIF and CR3 read ratio: Lumivo reads their metadata %.2fx as fast as libexiv2 "
            "(medians of %.1f us against %.1f us per pass)\n",
            theirs->second / ours->second, ours->second, theirs->second);
    }

    void PrintContainerRestoreRatios() const {
        for (const char* format : {"PNG", "WebP", "HEIF"}) {
            // Keys are formed as prefix plus format, so they must match the labels of the
            // container benchmarks exactly.
            auto formatFloor = FRealTimes.find(std::string("RestoreFloor") + format),
                 formatOne = FRealTimes.find(std::string("RestoreOne") + format);
            if (formatFloor == FRealTimes.end() || formatOne == FRealTimes.end() || formatFloor->second <= 0)
                continue;
            // Unlike the read ratios, this is ours over the floor, so larger means slower: 30 ms
            // against 20 ms prints 1.50x.
            std::printf("Restore ratio (%s): one restore of a 24 MP file takes %.2fx the floor (%.1f ms against %.1f ms)\n",
                        format, formatOne->second / formatFloor->second, formatOne->second, formatFloor->second);
        }
    }

    void PrintPairingRatio() const {
        auto floor = FRealTimes.find("PairingFloor"), pairing = FRealTimes.find("PairingByPicture");
        if (floor == FRealTimes.end() || pairing == FRealTimes.end() || floor->second <= 0) return;
        std::printf(
            "Pairing ratio: pairing 200 edits with 200 originals by picture on two threads takes %.2fx the floor "
            "of decoding each file once at 1/8 scale (%.0f ms against %.0f ms)\n",
            pairing->second / floor->second, pairing->second, floor->second);
    }

    void PrintRestoreRatios() const {
        auto floor = FRealTimes.find("RestoreFloor"), one = FRealTimes.find("RestoreOne"),
             batch = FRealTimes.find("RestoreBatchOnTwoThreads");
        // Without a floor time neither restore line can be printed.
        if (floor == FRealTimes.end() || floor->second <= 0) return;
        if (one != FRealTimes.end())
            std::printf(
                "Restore ratio: one restore on one thread takes %.2fx the floor (%.1f ms against %.1f ms)\n",
                one->second / floor->second, one->second, floor->second);
        if (batch != FRealTimes.end()) {
            // The batch median is divided by BatchSize. For example, 80 ms over 8 is 10 ms per
            // file, and against a 5 ms floor it prints 2.00x.
            double perFile = batch->second / BatchSize;
            std::printf(
                "Batch ratio: a batch of %d on two threads takes %.2fx the floor per file (%.1f ms)\n",
                BatchSize, perFile / floor->second, perFile);
        }
    }

    static constexpr int BatchSize = 8;
    std::map<std::string, double> FRealTimes;
};

}  // namespace

// Initialize removes the flags it knows from argv, and any argument left over ends the run with
// status 1. The ratios are printed only after every benchmark has finished.
int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    TRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios();
    benchmark::Shutdown();
    return 0;
}
