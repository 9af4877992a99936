// `lumivo-cli restore [--jobs N] [--json] [--quiet] [--orientation keep|auto|reset] [--no-iptc]
// [--preserve-time] [--backup] [--force] [--dry-run] SOURCE DEST...`: the metadata of SOURCE
// restored into every DEST, each with its own pixel size and thumbnail. With --pair [--recursive]
// [--strict] [--sidecars], SOURCE is a folder of originals and DEST a folder of edits, paired by
// name (or with --match picture by their pictures); --sidecars writes EDIT.xmp beside each edit
// instead of the edit. --exclude, --only, --keep, --shift-time and --time-zone shape what every
// destination gets (see metadata_options.h).
// Also what `write` shares with it: the worker count, the progress line and the report.
#pragma once

#include <CLI/CLI.hpp>
#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "cli/file_command.h"
#include "cli/metadata_options.h"
#include "exif/restore/restore_engine.h"

namespace lumivo::cli {

// Adds the command; when it runs, its exit status goes to status.
void RegisterRestoreCommand(CLI::App& app, int& status);

struct TRestoreCommandOptions {
    // The number of cores unless --jobs says otherwise.
    unsigned Jobs = 1;
    bool Json = false;
    bool Quiet = false;
    bool NoIPTC = false;
    bool PreserveTime = false;
    bool Backup = false;
    bool Pair = false;
    bool DryRun = false;
    bool Force = false;
    bool Recursive = false;
    bool Strict = false;
    bool Sidecars = false;
    bool Debug = false;
    std::string OrientationName = "auto";
    // With --pair: "name", "picture" or "name,picture".
    std::string Match = "name";
    TMetadataOptions Metadata;
    std::string Source;
    std::vector<std::string> Destinations;
};

// The number of cores, at least 1.
unsigned DefaultJobs();

// --no-iptc: the source's IPTC datasets are carried unless it is given.
void AddNoIPTCFlag(CLI::App& command, bool& noIPTC);
// --force, for restore and write: no refusal of a destination that looks like the original.
void AddForceFlag(CLI::App& command, bool& force);
// --preserve-time and --backup, for restore and write.
void AddKeepingFlags(CLI::App& command, bool& preserveTime, bool& backup);

// One line on standard error, rewritten after each file: files done of total, rate, time left.
// Shows nothing when not shown (no terminal, --quiet).
class TProgressLine {
public:
    explicit TProgressLine(bool shown) : FShown(shown), FStart(std::chrono::steady_clock::now()) {}
    void Update(size_t done, size_t total);
    // Ends the line, if there is one.
    void End();

private:
    bool FShown;
    std::chrono::steady_clock::time_point FStart;
    size_t FLastLength = 0;
};

// The results of a run, or why it did not start (worded for the user).
struct TRunOutcome {
    std::vector<TRestoreResult> Results;
    std::string Error;
};
TRunOutcome RunGuarded(const std::function<std::vector<TRestoreResult>()>& run);

// What the last line of a run counts.
struct TRunSummary {
    // "restored" or "written".
    std::string Done;
    // For a paired run: edits without an original, and links among the edits left alone.
    std::optional<size_t> WithoutOriginal;
    size_t Skipped = 0;
};
// "3 restored, 1 failed, 2 edits without original" on standard error, after a run that started;
// with --quiet only when the run failed.
void PrintSummary(const TRunOutcome& outcome, const TRunSummary& summary, bool quiet, bool failed);

// The engine's options from the command's; progress shows the run.
TRestoreOptions EngineOptions(const TRestoreCommandOptions& options, TProgressLine& progress);
// What a restored file now holds, as JSON and as one line; withSource names the picture the
// metadata came from.
json DescribeRestored(const TRestoreResult& result, bool withSource);
std::string RestoredLine(const TRestoreResult& result, bool withSource);

// Prints {"source": S, "results": [...], EXTRA..., "error": E} or one line per file, reports a run
// that did not start and each file that failed on standard error too (in text on a terminal, the
// lines already show there), and answers the exit status: 0 when every file succeeded, else 1.
int ReportRun(const std::string& source, bool asJson, const TRunOutcome& outcome,
              const std::function<json(const TRestoreResult&)>& describe,
              const std::function<std::string(const TRestoreResult&)>& line, json extra = json::object());

}  // namespace lumivo::cli
