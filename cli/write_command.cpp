/*
 * Implements the write subcommand, which copies the metadata of one SOURCE into each TARGET.
 * RunWrite turns the parsed flags into TRestoreOptions, runs WriteMetadata under RunGuarded, and
 * hands the outcome to ReportRun with DescribeWritten and WrittenLine as the per-file formatters
 * for JSON and for text, then prints a summary. RegisterWriteCommand shares one options object
 * between the parsed flags and the callback.
 */
#include "cli/write_command.h"

#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "cli/dry_run_report.h"
#include "cli/failure_text.h"
#include "cli/metadata_options.h"
#include "cli/restore_command.h"

namespace lumivo::cli {

namespace {

struct TWriteCommandOptions {
    bool Json = false;
    bool NoIPTC = false;
    bool PreserveTime = false;
    bool Backup = false;
    bool Force = false;
    bool DryRun = false;
    TMetadataOptions Metadata;
    std::string Source;
    std::vector<std::string> Targets;
};

json DescribeWritten(const TRestoreResult& result) {
    // error is null for a file that succeeded; a changes key appears only when the result carries
    // changes.
    json described = {{"file", result.FileName},
                      {"ok", result.Ok},
                      {"error", result.Ok ? json(nullptr) : json(FailureText(result))}};
    if (result.Changes) described["changes"] = DescribeChanges(*result.Changes);
    return described;
}

std::string WrittenLine(const TRestoreResult& result) {
    // A successful result that carries changes is worded as "would be written"; any other result
    // is either written or failed with its reason.
    if (result.Ok && result.Changes) return result.FileName + ": would be written" + ChangesText(*result.Changes);
    return result.FileName + (result.Ok ? ": written" : ": failed: " + FailureText(result));
}

int RunWrite(const TWriteCommandOptions& options) {
    TRestoreOptions run;
    run.Jobs = DefaultJobs();
    // The flag is inverted: IPTC data is carried unless --no-iptc is given.
    run.CarryIPTC = !options.NoIPTC;
    run.PreserveTime = options.PreserveTime;
    run.Backup = options.Backup;
    run.Force = options.Force;
    run.DryRun = options.DryRun;
    // Applied after the fields above, so anything it sets in run takes precedence over them.
    ApplyMetadataOptions(options.Metadata, run);
    // Warnings go to stderr as they arise, apart from the report that follows.
    run.OnWarning = [](const std::string& warning) { std::cerr << "warning: " << warning << '\n'; };
    TRunOutcome outcome = RunGuarded([&] { return WriteMetadata(options.Source, options.Targets, run); });
    // With --dry-run the JSON report gains "dryRun": true; the returned status is also the
    // command's exit status.
    const int status = ReportRun(options.Source, options.Json, outcome, DescribeWritten, WrittenLine,
                                 options.DryRun ? json{{"dryRun", true}} : json::object());
    // The summary counts files under the label that matches the mode.
    PrintSummary(outcome, {options.DryRun ? "would be written" : "written", std::nullopt, 0}, false, status != 0);
    return status;
}

}  // namespace

void RegisterWriteCommand(CLI::App& app, int& status) {
    auto options = std::make_shared<TWriteCommandOptions>();
    CLI::App* command = app.add_subcommand(
        "write",
        "Save the Exif data, XMP packet and IPTC data of SOURCE as they are into JPEG, PSD, TIFF, PNG, WebP, HEIF or AVIF files");
    command->add_flag("--json", options->Json, "print JSON instead of text");
    AddNoIPTCFlag(*command, options->NoIPTC);
    AddKeepingFlags(*command, options->PreserveTime, options->Backup);
    AddForceFlag(*command, options->Force);
    command->add_flag("--dry-run", options->DryRun, "change nothing: print what each TARGET would get");
    AddMetadataOptions(*command, options->Metadata);
    command
        ->add_option("SOURCE", options->Source,
                     "the picture to take the metadata from (JPEG, PSD, TIFF, HEIF/AVIF, PNG, WebP, a camera raw or an "
                     "XMP sidecar)")
        ->required();
    command
        ->add_option("TARGET", options->Targets,
                     "the JPEG, PSD, TIFF, PNG, WebP, HEIF or AVIF files to write into (NAME.xmp: an XMP sidecar, written or updated)")
        ->required();
    // status is captured by reference, so the caller's int must outlive the parse.
    command->callback([options, &status] { status = RunWrite(*options); });
}

}  // namespace lumivo::cli
