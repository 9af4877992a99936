/*
 * Wires the `restore` subcommand to the restore engine and supplies the pieces that `write` and
 * the paired run reuse: the shared flags, the progress line, the guarded run, the per-file report
 * and the summary line. RegisterRestoreCommand fills one shared options record from the parsed
 * flags, and its callback runs RunRestore. RunRestore either hands `--pair` to RunRestoreShoot, or
 * builds engine options, runs RestoreMetadata inside RunGuarded, ends the progress line, reports
 * and summarises. ReportRun must come before PrintSummary, because the summary uses ReportRun's
 * status to decide whether `--quiet` still prints it.
 */
#include "cli/restore_command.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <memory>
#include <thread>

#include "cli/dry_run_report.h"
#include "cli/failure_text.h"
#include "cli/restore_shoot.h"

namespace lumivo::cli {

unsigned DefaultJobs() {
    // hardware_concurrency may answer 0 when the core count is unknown, so max keeps at least one
    // worker.
    return std::max(1u, std::thread::hardware_concurrency());
}

void AddKeepingFlags(CLI::App& command, bool& preserveTime, bool& backup) {
    command.add_flag("--preserve-time", preserveTime,
                     "keep each file's modification time as it was before the save");
    command.add_flag("--backup", backup,
                     "keep each file's old content beside it as NAME_original.EXT (an existing backup is "
                     "never overwritten)");
}

void AddForceFlag(CLI::App& command, bool& force) {
    command.add_flag("--force", force,
                     "write even into a file that holds camera metadata SOURCE lacks (by default taken for "
                     "the original, with SOURCE and the file swapped, and left untouched)");
}

void AddNoIPTCFlag(CLI::App& command, bool& noIPTC) {
    command.add_flag("--no-iptc", noIPTC,
                     "leave the destinations' IPTC data (captions, keywords, copyright) as it is instead of "
                     "carrying the source's");
}

void TProgressLine::Update(size_t done, size_t total) {
    // A hidden line keeps FLastLength at 0, so End never prints its newline either.
    if (!FShown) return;
    std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - FStart;
    std::string text = std::to_string(done) + " of " + std::to_string(total) + " files";
    // With nothing done the rate would be 0 and the time left a division by zero, so only the
    // count is shown.
    if (done > 0 && elapsed.count() > 0) {
        double rate = static_cast<double>(done) / elapsed.count();
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, ", %.1f files/s", rate);
        text += buffer;
        // Rounding up avoids showing "0 s left" while a fraction of a second remains; 150 s left
        // reads "2 min 30 s left".
        auto left = static_cast<long long>(std::ceil(static_cast<double>(total - done) / rate));
        text += ", " + (left >= 60 ? std::to_string(left / 60) + " min " : std::string()) +
                std::to_string(left % 60) + " s left";
    }
    // Spaces cover what a longer line before left behind.
    size_t length = text.size();
    // Only the unpadded length is recorded, since the padding itself is blank and needs no
    // covering next time.
    if (length < FLastLength) text.append(FLastLength - length, ' ');
    FLastLength = length;
    // The carriage return brings the cursor back to the start of the line, so each update
    // overwrites the previous one; standard output stays free of progress text.
    std::cerr << '\r' << text << std::flush;
}

void TProgressLine::End() {
    // The newline is written only after something was drawn, so the report that follows starts on
    // a fresh line. Resetting the length makes a second End print nothing.
    if (FShown && FLastLength > 0) std::cerr << '\n' << std::flush;
    FLastLength = 0;
}

// Any std::exception thrown by run becomes worded Error text with no Results; ReportRun and
// PrintSummary take a non-empty Error as a run that did not start.
TRunOutcome RunGuarded(const std::function<std::vector<TRestoreResult>()>& run) {
    TRunOutcome outcome;
    try {
        outcome.Results = run();
    } catch (const std::exception& e) {
        outcome.Error = FailureText(e);
    }
    return outcome;
}

void PrintSummary(const TRunOutcome& outcome, const TRunSummary& summary, bool quiet, bool failed) {
    // A run that did not start has already had its error printed by ReportRun, so no count line
    // follows it.
    if (!outcome.Error.empty() || (quiet && !failed)) return;
    size_t ok = 0;
    for (const TRestoreResult& result : outcome.Results) ok += result.Ok ? 1 : 0;
    // Two successes and one failure with Done "restored" give "2 restored, 1 failed"; the optional
    // parts are appended after it.
    std::string line = std::to_string(ok) + " " + summary.Done + ", " +
                       std::to_string(outcome.Results.size() - ok) + " failed";
    if (summary.WithoutOriginal) {
        line += ", " + std::to_string(*summary.WithoutOriginal) +
                (*summary.WithoutOriginal == 1 ? " edit" : " edits") + " without original";
    }
    if (summary.Skipped > 0) line += ", " + std::to_string(summary.Skipped) + " skipped";
    std::cerr << line << '\n';
}

int ReportRun(const std::string& source, bool asJson, const TRunOutcome& outcome,
              const std::function<json(const TRestoreResult&)>& describe,
              const std::function<std::string(const TRestoreResult&)>& line, json extra) {
    // A run that did not start counts as a failure even with no results, so the status is 1.
    bool allOk = outcome.Error.empty();
    json results = json::array();
    // In text on a terminal, failure lines printed to standard output already appear on screen, so
    // they are not repeated on standard error. In JSON mode, or when either stream is redirected,
    // each failure is also written there.
    const bool failuresShown = !asJson && ::isatty(STDOUT_FILENO) == 1 && ::isatty(STDERR_FILENO) == 1;
    for (const TRestoreResult& result : outcome.Results) {
        allOk = allOk && result.Ok;
        if (asJson) {
            results.push_back(describe(result));
        } else {
            std::cout << line(result) << '\n';
        }
        if (!result.Ok && !failuresShown) std::cerr << "lumivo-cli: " << line(result) << '\n';
    }
    if (asJson) {
        json report = {{"source", source}, {"results", std::move(results)}};
        // Keys from extra, such as "dryRun" or "unpaired", are added beside source and results; an
        // extra key of the same name would replace them.
        for (auto& [key, value] : extra.items()) report[key] = std::move(value);
        PrintJson(std::move(report), outcome.Error);
    }
    // The start error goes to standard error in both modes, after the JSON when there is one.
    if (!outcome.Error.empty()) std::cerr << "lumivo-cli: " << outcome.Error << '\n';
    return allOk ? 0 : 1;
}

namespace {

// An absent value becomes JSON null, so the key still appears in every file's object.
template <class T>
json OptionalNumber(const std::optional<T>& value) {
    return value ? json(*value) : json(nullptr);
}

}  // namespace

json DescribeRestored(const TRestoreResult& result, bool withSource) {
    json thumbnail = nullptr;
    // The thumbnail object is written only when both sides are known; otherwise it stays null.
    if (result.ThumbnailWidth && result.ThumbnailHeight)
        thumbnail = {{"width", *result.ThumbnailWidth}, {"height", *result.ThumbnailHeight}};
    json described = json::object();
    if (withSource) described["source"] = result.Source;
    json fields = {{"file", result.FileName},
                   {"ok", result.Ok},
                   {"width", OptionalNumber(result.Width)},
                   {"height", OptionalNumber(result.Height)},
                   {"thumbnail", std::move(thumbnail)},
                   {"orientation", OptionalNumber(result.Orientation)},
                   {"error", result.Ok ? json(nullptr) : json(FailureText(result))}};
    // Merged key by key into the object that may already hold "source", rather than replacing it.
    for (auto& [key, value] : fields.items()) described[key] = std::move(value);
    if (result.Changes) described["changes"] = DescribeChanges(*result.Changes);
    return described;
}

std::string RestoredLine(const TRestoreResult& result, bool withSource) {
    // A failure is worded first, even when the result also carries Changes.
    if (!result.Ok) return result.FileName + ": failed: " + FailureText(result);
    if (result.Changes)
        return result.FileName + ": would be restored" + (withSource ? " from " + result.Source : std::string()) +
               ChangesText(*result.Changes);
    std::string line = result.FileName + ": restored" + (withSource ? " from " + result.Source : std::string());
    // A sidecar has no pixels of its own, and only a JPEG gets a thumbnail.
    if (result.Width && result.Height)
        line += ", " + std::to_string(*result.Width) + " x " + std::to_string(*result.Height);
    if (result.ThumbnailWidth && result.ThumbnailHeight)
        line += ", thumbnail " + std::to_string(*result.ThumbnailWidth) + " x " +
                std::to_string(*result.ThumbnailHeight);
    return line;
}

// The orientation name is compared with "keep" and "reset" only; anything else means Auto, and the
// option's IsMember check admits just the three names.
TRestoreOptions EngineOptions(const TRestoreCommandOptions& options, TProgressLine& progress) {
    TRestoreOptions run;
    run.Jobs = options.Jobs;
    run.CarryIPTC = !options.NoIPTC;
    run.Backup = options.Backup;
    run.PreserveTime = options.PreserveTime;
    run.Force = options.Force;
    run.DryRun = options.DryRun;
    ApplyMetadataOptions(options.Metadata, run);
    run.Orientation = options.OrientationName == "keep"    ? TOrientationPolicy::Keep
                      : options.OrientationName == "reset" ? TOrientationPolicy::Reset
                                                           : TOrientationPolicy::Auto;
    // The callback holds progress by reference, so progress must outlive every use of the returned
    // options.
    run.OnProgress = [&progress](size_t done, size_t total, const TRestoreResult&) {
        progress.Update(done, total);
    };
    run.OnWarning = [](const std::string& warning) { std::cerr << "warning: " << warning << '\n'; };
    // Without --debug, OnSourceRead is left as the engine's default.
    if (options.Debug) {
        run.OnSourceRead = [](const std::string& source) { std::cerr << "debug: read " << source << '\n'; };
    }
    return run;
}

namespace {

int RunRestore(const TRestoreCommandOptions& options) {
    // The paired run builds its own progress line and report, so it is dispatched before either is
    // created here.
    if (options.Pair) return RunRestoreShoot(options);
    // Progress is drawn only on a terminal and without --quiet, so redirected standard error gets
    // no carriage-return lines.
    TProgressLine progress(!options.Quiet && ::isatty(STDERR_FILENO) == 1);
    TRestoreOptions run = EngineOptions(options, progress);
    TRunOutcome outcome =
        RunGuarded([&] { return RestoreMetadata(options.Source, options.Destinations, run); });
    // The progress line is ended before the report so that result lines do not share its line.
    progress.End();
    const int status = ReportRun(
        options.Source, options.Json, outcome,
        [](const TRestoreResult& r) { return DescribeRestored(r, false); },
        [](const TRestoreResult& r) { return RestoredLine(r, false); },
        options.DryRun ? json{{"dryRun", true}} : json::object());
    // Passing status != 0 as failed makes --quiet still print the summary when any file failed; a
    // plain run has no without-original count and nothing skipped.
    PrintSummary(outcome, {options.DryRun ? "would be restored" : "restored", std::nullopt, 0}, options.Quiet,
                 status != 0);
    return status;
}

}  // namespace

void RegisterRestoreCommand(CLI::App& app, int& status) {
    // Held in a shared_ptr because the callback that reads it runs after this function has
    // returned, once CLI11 has parsed the arguments.
    auto options = std::make_shared<TRestoreCommandOptions>();
    // The core count is set before parsing, so it remains the value unless --jobs replaces it.
    options->Jobs = DefaultJobs();
    CLI::App* command = app.add_subcommand("restore",
                                           "Restore the metadata of SOURCE into pictures in place (JPEG, PNG, "
                                           "WebP, TIFF, HEIF, AVIF; NAME.xmp: an XMP sidecar), each with its "
                                           "own pixel size and, in a JPEG, a thumbnail");
    command->add_option("--jobs", options->Jobs, "worker threads (default: the number of cores)")
        ->check(CLI::Validator(
            [](const std::string& text) {
                // Digits only: an unsigned conversion would take "-2" for a huge number.
                bool digits = !text.empty() && text.size() <= 6 &&
                              text.find_first_not_of("0123456789") == std::string::npos;
                // The length limit of six digits keeps stoul within range, and ">= 1" rejects "0";
                // for example, "1000000" and "0" both get the error text.
                return digits && std::stoul(text) >= 1 ? std::string()
                                                       : "--jobs takes a whole number from 1, not " + text;
            },
            "N"));
    command->add_flag("--json", options->Json, "print JSON instead of text");
    command->add_flag("--quiet", options->Quiet, "show no progress, and no summary when nothing failed");
    command
        ->add_option("--orientation", options->OrientationName,
                     "keep: the source's Orientation as it is; auto (default): 1 where the picture was "
                     "turned upright; reset: always 1")
        ->check(CLI::IsMember({"keep", "auto", "reset"}));
    AddNoIPTCFlag(*command, options->NoIPTC);
    AddKeepingFlags(*command, options->PreserveTime, options->Backup);
    CLI::Option* pair =
        command->add_flag("--pair", options->Pair,
                          "SOURCE is a folder of originals and DEST one folder of edits: each edit takes the "
                          "metadata of the original named like it");
    command->add_flag("--dry-run", options->DryRun,
                      "change nothing: print what each DEST would get, or with --pair the pairing");
    AddForceFlag(*command, options->Force);
    command->add_flag("--recursive", options->Recursive, "with --pair: search the folders' sub-folders too")
        ->needs(pair);
    command->add_flag("--strict", options->Strict, "with --pair: an edit without an original fails the run")
        ->needs(pair);
    command
        ->add_flag("--sidecars", options->Sidecars,
                   "with --pair: write each edit's XMP sidecar (EDIT.xmp, the edit's last extension replaced) "
                   "beside it instead of touching the edit")
        ->needs(pair);
    command
        ->add_option("--match", options->Match,
                     "with --pair: name (default): an edit takes the original named like it; picture: the "
                     "original whose picture it shows, whatever its name; name,picture: by name, and by picture "
                     "for the edits left")
        ->check(CLI::IsMember({"name", "picture", "name,picture"}))
        ->needs(pair);
    AddMetadataOptions(*command, options->Metadata);
    command->add_flag("--debug", options->Debug, "say on standard error each time a source file is read");
    command
        ->add_option("SOURCE", options->Source,
                     "the picture to take the metadata from (JPEG, PSD, TIFF, HEIF/AVIF, PNG, WebP, a camera raw "
                     "or an XMP sidecar), or with --pair the folder of originals")
        ->required();
    command
        ->add_option("DEST", options->Destinations,
                     "the pictures (JPEG, PNG, WebP, TIFF, HEIF, AVIF) or XMP sidecars to restore, or with --pair the folder of edits")
        ->required();
    // The exit status is written through the reference, so status must outlive the parse that runs
    // this callback.
    command->callback([options, &status] { status = RunRestore(*options); });
}

}  // namespace lumivo::cli
