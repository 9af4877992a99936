/*
 * Runs `restore --pair`: pairs a folder of originals with a folder of edits, then either prints
 * that pairing (dry run) or restores each original into its edits. PairShoot builds the plan of
 * pairs and unpaired edits. With --sidecars, WriteSidecarsInstead answers the edits left without a
 * sidecar of their own. The pairs become restore groups, carrying the turns found by picture
 * matching, which RestoreShoot runs. Edits without their own sidecar are appended to the results
 * as failures. The exit status is 2 for a wrong folder count, and otherwise 1 when any file failed
 * or when --strict meets an unpaired edit.
 */
#include "cli/restore_shoot.h"

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "cli/failure_text.h"
#include "exif/platform/exceptions.h"
#include "exif/restore/shoot_pairing.h"

namespace lumivo::cli {

namespace {

// One object per edit, with file and reason only; the JSON does not tell a skipped edit from one
// with no original.
json DescribeUnpaired(const std::vector<TUnpairedEdit>& unpaired) {
    json list = json::array();
    for (const auto& edit : unpaired) list.push_back({{"file", edit.Edit}, {"reason", edit.Reason}});
    return list;
}

// Text lines do tell them apart: "skipped" for edits left alone, "no original" for the rest.
void PrintUnpaired(const std::vector<TUnpairedEdit>& unpaired) {
    for (const auto& edit : unpaired)
        std::cout << edit.Edit << (edit.Skipped ? ": skipped: " : ": no original: ") << edit.Reason << '\n';
}

// Three decimals say how sure a pairing is; more would only show the noise of the decoders.
double RoundedDistance(double distance) {
    // For example, 0.12345 becomes 123.45, which rounds to 123 and is divided back to 0.123.
    return std::round(distance * 1000) / 1000;
}

std::string DistanceText(double distance) {
    char text[32];
    // Three decimals, so the text shows the same precision as RoundedDistance gives the JSON.
    std::snprintf(text, sizeof text, "%.3f", distance);
    return text;
}

// The edits a run over sidecars leaves without one, as the failed results they are.
std::vector<TRestoreResult> SharedSidecarResults(const std::vector<TSharedSidecar>& shared) {
    // Each failure names the sidecar as the file and the original as the source, and its error
    // says which edit went without.
    std::vector<TRestoreResult> failed;
    for (const TSharedSidecar& edit : shared) {
        TRestoreResult result;
        result.FileName = edit.Sidecar;
        result.Source = edit.Original;
        result.Error = "not written for " + edit.Edit + ": " + edit.Reason;
        failed.push_back(std::move(result));
    }
    return failed;
}

// Prints the pairing without restoring anything and answers the status: 1 under --strict with
// unpaired edits, or whenever an edit lacks its own sidecar.
int PrintPlan(const TRestoreCommandOptions& options, const TShootPlan& plan,
              const std::vector<TSharedSidecar>& shared) {
    if (options.Json) {
        json pairs = json::array();
        for (const auto& pair : plan.Pairs) {
            json described = {{"source", pair.Original}, {"files", pair.Edits}};
            if (!pair.Sidecar.empty()) described["sidecar"] = pair.Sidecar;
            if (!pair.ByPicture.empty()) {
                json matches = json::object();
                for (const auto& [edit, match] : pair.ByPicture)
                    matches[edit] = {{"distance", RoundedDistance(match.Distance)}, {"turn", static_cast<int>(match.Turn)}};
                described["matches"] = std::move(matches);
            }
            pairs.push_back(std::move(described));
        }
        json report = {{"source", options.Source},
                       {"pairs", std::move(pairs)},
                       {"unpaired", DescribeUnpaired(plan.Unpaired)}};
        // The sharedSidecars key appears only with --sidecars, and then even when the list is
        // empty.
        if (options.Sidecars) {
            json left = json::array();
            for (const auto& edit : shared)
                left.push_back({{"file", edit.Edit}, {"sidecar", edit.Sidecar}, {"reason", edit.Reason}});
            report["sharedSidecars"] = std::move(left);
        }
        PrintJson(std::move(report), "");
    } else {
        for (const auto& pair : plan.Pairs) {
            for (const auto& edit : pair.Edits) {
                std::cout << edit << ": from " << pair.Original;
                if (!pair.Sidecar.empty()) std::cout << " with " << pair.Sidecar;
                // Only edits matched by picture get the distance note; those paired by name print
                // none.
                if (auto match = pair.ByPicture.find(edit); match != pair.ByPicture.end())
                    std::cout << " (picture, distance " << DistanceText(match->second.Distance) << ')';
                std::cout << '\n';
            }
        }
        PrintUnpaired(plan.Unpaired);
        for (const auto& edit : shared) std::cout << edit.Edit << ": no sidecar of its own: " << edit.Reason << '\n';
    }
    return (options.Strict && !plan.Unpaired.empty()) || !shared.empty() ? 1 : 0;
}

}  // namespace

int RunRestoreShoot(const TRestoreCommandOptions& options) {
    // Exactly one DEST, the folder of edits; any other count is a usage error with status 2.
    if (options.Destinations.size() != 1) {
        std::cerr << "lumivo-cli: restore --pair takes two folders: ORIGINALS EDITS\n";
        return 2;
    }
    TShootPlan plan;
    try {
        TShootMatching matching;
        // "name" turns on only name matching, "picture" only picture matching, and "name,picture"
        // both.
        matching.ByName = options.Match != "picture";
        matching.ByPicture = options.Match != "name";
        matching.Jobs = options.Jobs;
        // Only the library's Exception is caught here; a std::exception of another kind escapes
        // this function.
        plan = PairShoot(options.Source, options.Destinations.front(), options.Recursive, matching);
    } catch (const Exception& e) {
        // Nothing was paired, so nothing ran: reported as a run that did not start.
        return ReportRun(
            options.Source, options.Json, TRunOutcome{{}, FailureText(e)},
            [](const TRestoreResult& r) { return DescribeRestored(r, true); },
            [](const TRestoreResult& r) { return RestoredLine(r, true); }, {{"unpaired", json::array()}});
    }
    // Beside each edit its sidecar, the edit itself untouched.
    const std::vector<TSharedSidecar> shared = options.Sidecars ? WriteSidecarsInstead(plan) : std::vector<TSharedSidecar>();
    // The dry run returns before any group is built or restored.
    if (options.DryRun) return PrintPlan(options, plan, shared);

    std::vector<TRestoreGroup> groups;
    for (const auto& pair : plan.Pairs) {
        TRestoreGroup group{pair.Original, pair.Edits, pair.Sidecar};
        // A turn seen in the pictures answers the orientation of the edit it was seen in.
        if (!pair.ByPicture.empty()) {
            // Turns stays parallel to Edits: nullopt for an edit paired by name. When no edit in
            // the pair was matched by picture, Turns is left empty.
            for (const std::string& edit : pair.Edits) {
                auto found = pair.ByPicture.find(edit);
                group.Turns.push_back(found != pair.ByPicture.end() ? std::optional(found->second.Turn)
                                                                    : std::nullopt);
            }
        }
        groups.push_back(std::move(group));
    }
    TProgressLine progress(!options.Quiet && ::isatty(STDERR_FILENO) == 1);
    TRestoreOptions run = EngineOptions(options, progress);
    // What the pairing found in the folders, not a link put there since.
    run.RefuseLinks = true;
    // RefuseLinks is set just before the run, after EngineOptions has filled the rest.
    TRunOutcome outcome = RunGuarded([&] { return RestoreShoot(groups, run); });
    // The shared-sidecar failures are added only to a run that started; otherwise the start error
    // is reported alone.
    if (outcome.Error.empty())
        for (TRestoreResult& failed : SharedSidecarResults(shared)) outcome.Results.push_back(std::move(failed));
    progress.End();
    // In text, the unpaired lines print before the results; in JSON they go into the report's
    // "unpaired" key instead.
    if (!options.Json) PrintUnpaired(plan.Unpaired);
    int status = ReportRun(
        options.Source, options.Json, outcome,
        [](const TRestoreResult& r) { return DescribeRestored(r, true); },
        [](const TRestoreResult& r) { return RestoredLine(r, true); },
        {{"unpaired", DescribeUnpaired(plan.Unpaired)}});
    // Under --strict, an otherwise successful run with any unpaired edit, skipped or not, ends
    // with status 1.
    const int ending = status == 0 && options.Strict && !plan.Unpaired.empty() ? 1 : status;
    TRunSummary summary{"restored", std::nullopt, 0};
    size_t withoutOriginal = 0;
    // Skipped edits and edits with no original are counted apart for the summary.
    for (const auto& edit : plan.Unpaired) {
        if (edit.Skipped)
            ++summary.Skipped;
        else
            ++withoutOriginal;
    }
    // Left unset when zero, so the summary line mentions no edits without original.
    if (withoutOriginal > 0) summary.WithoutOriginal = withoutOriginal;
    PrintSummary(outcome, summary, options.Quiet, ending != 0);
    return ending;
}

}  // namespace lumivo::cli
