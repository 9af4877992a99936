// What lumivo-cli says when something goes wrong: every failure in English with the system's
// reason, on standard error too, a summary after each restore or write run, and help that finds
// the command or option meant.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "cli/failure_text.h"
#include "restore/picture_fixtures.h"
#include "support/cli_runner.h"
#include "support/test_support.h"

namespace lumivo {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::ordered_json;
using test::TScratchDir;

using ::lumivo::test::Corpus;

// A phrase of the platform's German messages, which the CLI never shows.
bool LooksGerman(const std::string& text) {
    // Each phrase is matched as a plain substring anywhere in the text, so a single hit in either
    // output stream is enough to return true.
    for (const char* word : {"Datei", "kann nicht", "Stream-", "Größe", "Temporäre", "ungültig"})
        if (text.find(word) != std::string::npos) return true;
    return false;
}

// Returns the last line without its newline. For "a\nb\n" the trailing newline is dropped first,
// giving "a\nb", and rfind then cuts out "b". Text with no newline comes back whole, and "" gives
// "".
std::string LastLine(const std::string& text) {
    std::string trimmed = text.ends_with('\n') ? text.substr(0, text.size() - 1) : text;
    size_t at = trimmed.rfind('\n');
    return at == std::string::npos ? trimmed : trimmed.substr(at + 1);
}

// --- Every failure in English ---------------------------------------------------------------

struct MissingFileCase {
    // INSTANTIATE_TEST_SUITE_P uses this as the test name suffix, so each name must be unique and
    // a valid gtest identifier.
    const char* name;
    // MISSING stands for a file that is not there, PHOTO for a picture with Exif data, EDIT for
    // one without, OUT for a file to be made.
    std::vector<std::string> args;
    // Where the JSON form puts the failure: "" for the top-level "error", else the first result's.
    const char* jsonError;
};

// A source failure is expected in the top-level "error", while a bad destination or target is
// expected only in results[0]. Xmp and Thumbnail carry nullptr, so their JSON form is never run.
const MissingFileCase MissingFileCases[] = {
    {"Show", {"show", "MISSING"}, ""},
    {"Tags", {"tags", "MISSING"}, ""},
    {"Segments", {"segments", "MISSING"}, ""},
    {"Iptc", {"iptc", "MISSING"}, ""},
    {"Xmp", {"xmp", "MISSING"}, nullptr},
    {"Thumbnail", {"thumbnail", "MISSING", "OUT"}, nullptr},
    {"RestoreSource", {"restore", "MISSING", "EDIT"}, ""},
    {"RestoreDestination", {"restore", "PHOTO", "MISSING"}, "results"},
    {"WriteSource", {"write", "MISSING", "EDIT"}, ""},
    {"WriteTarget", {"write", "PHOTO", "MISSING"}, "results"},
};

class MissingFile : public testing::TestWithParam<MissingFileCase> {};

// Replaces each placeholder word with a real path. Any other argument passes through as it is.
std::vector<std::string> Filled(const std::vector<std::string>& args, const TScratchDir& dir) {
    std::vector<std::string> filled;
    for (const std::string& arg : args) {
        if (arg == "MISSING") {
            // This file is never created. It must match the path the tests build from the same
            // scratch folder, or the expected message would name another file.
            filled.push_back((dir / "missing.jpg").string());
        } else if (arg == "PHOTO") {
            filled.push_back(Corpus("jpeg/Canon_40D.jpg").string());
        } else if (arg == "EDIT") {
            // The file is written anew on every call, so a test that fills the args twice rewrites
            // the same edit.jpg.
            const fs::path edit = dir / "edit.jpg";
            test::WriteFile(edit, test::EncodePicture(test::Ramps(32, 24)));
            filled.push_back(edit.string());
        } else if (arg == "OUT") {
            // This file is left absent; it is the one the thumbnail command would make.
            filled.push_back((dir / "out.jpg").string());
        } else {
            filled.push_back(arg);
        }
    }
    return filled;
}

// Each command given a missing file must exit 1 and name that file on standard error in English.
// Where the case allows it, the same run with --json is checked as well.
TEST_P(MissingFile, IsNamedInEnglishWithTheSystemsReason) {
    const MissingFileCase& c = GetParam();
    TScratchDir dir;
    const std::string missing = (dir / "missing.jpg").string();
    // This is the full expected wording, with the system's reason for ENOENT after the colon.
    const std::string said = "cannot open " + missing + ": No such file or directory";

    test::TRunWithErrors text = test::RunCliWithErrors(dir.Path(), Filled(c.args, dir));
    EXPECT_EQ(text.status, 1);
    EXPECT_NE(text.err.find(said), std::string::npos) << text.err;
    EXPECT_FALSE(LooksGerman(text.out + text.err)) << text.out << text.err;

    // A nullptr skips the JSON run, while both "" and "results" go on to it.
    if (c.jsonError == nullptr) return;
    std::vector<std::string> args = Filled(c.args, dir);
    // The option goes right after the command name, before any file argument.
    args.insert(args.begin() + 1, "--json");
    test::TRunWithErrors asJson = test::RunCliWithErrors(dir.Path(), args);
    EXPECT_EQ(asJson.status, 1);
    const json result = json::parse(asJson.out);
    // Picks the top-level "error" for "" and the first entry of the named array otherwise. The
    // JSON text must equal the plain one, and the failure must still reach standard error.
    const json& error = std::string(c.jsonError).empty() ? result["error"] : result[c.jsonError][0]["error"];
    EXPECT_EQ(error, said) << asJson.out;
    EXPECT_NE(asJson.err.find(said), std::string::npos) << asJson.err;
}

INSTANTIATE_TEST_SUITE_P(Commands, MissingFile, testing::ValuesIn(MissingFileCases),
                         [](const testing::TestParamInfo<MissingFileCase>& param) {
                             return std::string(param.param.name);
                         });

TEST(FailureText, WordsEveryFileFailureInEnglish) {
    const std::string german = "Datei \"x\" kann nicht geöffnet werden.";
    // Walks the kinds as integers from Open to InvalidPicture. Each kind is tried once with a file
    // name and once with an empty one.
    for (auto kind = static_cast<int>(TFailureKind::Open); kind <= static_cast<int>(TFailureKind::InvalidPicture);
         ++kind) {
        SCOPED_TRACE(kind);
        for (const std::string file : {"/photos/IMG_0042.jpg", ""}) {
            // The German text is passed as the platform's message, and the result must not simply
            // echo it.
            const std::string text =
                cli::FailureText(TFailure{static_cast<TFailureKind>(kind), file, EACCES}, german);
            EXPECT_NE(text, german);
            EXPECT_FALSE(LooksGerman(text)) << text;
            // BadPosition is the only kind whose text is not required to name the file.
            if (!file.empty() && kind != static_cast<int>(TFailureKind::BadPosition)) {
                EXPECT_NE(text.find(file), std::string::npos) << text;
            }
        }
    }
    // The errno reason follows the file name after a colon.
    EXPECT_EQ(cli::FailureText(TFailure{TFailureKind::Resize, "a.jpg", ENOSPC}, german),
              "cannot change the size of a.jpg: No space left on device");
    // With no file and errno 0, no reason is appended and the German message is not used.
    EXPECT_EQ(cli::FailureText(TFailure{TFailureKind::ShortRead, "", 0}, "Stream-Lesefehler"),
              "unexpected end of data");
    // A default-constructed TFailure must return the given message unchanged.
    EXPECT_EQ(cli::FailureText(TFailure{}, "not a JPEG, PNG, WebP, TIFF, HEIF or AVIF file"), "not a JPEG, PNG, WebP, TIFF, HEIF or AVIF file");
}

// --- Failures on standard error, and the summary ---------------------------------------------

struct SummaryCase {
    const char* name;
    std::vector<std::string> args;
    // The whole of standard error, with MISSING for the missing file's name.
    const char* err;
    int status;
};

const SummaryCase SummaryCases[] = {
    {"RestoreAllWell", {"restore", "PHOTO", "EDIT"}, "1 restored, 0 failed\n", 0},
    {"RestoreQuietAllWell", {"restore", "--quiet", "PHOTO", "EDIT"}, "", 0},
    {"RestoreOneFailed",
     {"restore", "PHOTO", "EDIT", "MISSING"},
     "lumivo-cli: MISSING: failed: cannot open MISSING: No such file or directory\n1 restored, 1 failed\n", 1},
    {"RestoreQuietOneFailed",
     {"restore", "--quiet", "PHOTO", "MISSING", "EDIT"},
     "lumivo-cli: MISSING: failed: cannot open MISSING: No such file or directory\n1 restored, 1 failed\n", 1},
    {"RestoreJsonOneFailed",
     {"restore", "--json", "PHOTO", "MISSING", "EDIT"},
     "lumivo-cli: MISSING: failed: cannot open MISSING: No such file or directory\n1 restored, 1 failed\n", 1},
    {"WriteOneFailed",
     {"write", "PHOTO", "EDIT", "MISSING"},
     "lumivo-cli: MISSING: failed: cannot open MISSING: No such file or directory\n1 written, 1 failed\n", 1},
    {"WriteAllWell", {"write", "--json", "PHOTO", "EDIT"}, "1 written, 0 failed\n", 0},
    {"RestoreDryRun", {"restore", "--dry-run", "PHOTO", "EDIT"}, "1 would be restored, 0 failed\n", 0},
    {"WriteDryRun", {"write", "--dry-run", "PHOTO", "EDIT"}, "1 would be written, 0 failed\n", 0},
    // A run that did not start says why and counts nothing.
    {"RestoreWithoutASource",
     {"restore", "MISSING", "EDIT"},
     "lumivo-cli: cannot open MISSING: No such file or directory\n", 1},
};

class RunSummary : public testing::TestWithParam<SummaryCase> {};

// The whole of standard error is compared, so any extra line, such as a progress message or a
// second summary, fails the case.
TEST_P(RunSummary, EndsTheRunOnStandardError) {
    const SummaryCase& c = GetParam();
    TScratchDir dir;
    test::TRunWithErrors run = test::RunCliWithErrors(dir.Path(), Filled(c.args, dir));
    EXPECT_EQ(run.status, c.status);
    std::string err = c.err;
    const std::string missing = (dir / "missing.jpg").string();
    // Swaps each "MISSING" (seven characters) for the scratch path, repeating until none is left.
    for (size_t at; (at = err.find("MISSING")) != std::string::npos;) err.replace(at, 7, missing);
    EXPECT_EQ(run.err, err);
    // The JSON on standard output stays whole.
    if (std::find(c.args.begin(), c.args.end(), "--json") != c.args.end()) {
        json parsed;
        EXPECT_NO_THROW(parsed = json::parse(run.out)) << run.out;
        EXPECT_TRUE(parsed.is_object()) << run.out;
    }
}

INSTANTIATE_TEST_SUITE_P(Runs, RunSummary, testing::ValuesIn(SummaryCases),
                         [](const testing::TestParamInfo<SummaryCase>& param) {
                             return std::string(param.param.name);
                         });

// Pairs the originals folder with the edits folder. The expected counts show both IMG_0001 edits
// restored and the two DSC edits counted as having no original.
TEST(RunSummary, APairedRunCountsTheEditsWithoutAnOriginal) {
    TScratchDir dir;
    const fs::path originals = dir / "originals", edits = dir / "edits";
    fs::create_directories(originals);
    fs::create_directories(edits);
    fs::copy_file(Corpus("jpeg/Canon_40D.jpg"), originals / "IMG_0001.jpg");
    const test::Bytes picture = test::EncodePicture(test::Ramps(32, 24));
    for (const char* name : {"IMG_0001-edit.jpg", "IMG_0001_2.jpg", "DSC_0001.jpg", "DSC_0002.jpg"})
        test::WriteFile(edits / name, picture);

    for (bool quiet : {false, true}) {
        SCOPED_TRACE(quiet ? "quiet" : "not quiet");
        std::vector<std::string> args = {"restore", "--pair", originals.string(), edits.string()};
        // --quiet goes right after "restore". When everything is restored, it silences the
        // summary.
        if (quiet) args.insert(args.begin() + 1, "--quiet");
        test::TRunWithErrors run = test::RunCliWithErrors(dir.Path(), args);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, quiet ? "" : "2 restored, 0 failed, 2 edits without original\n");
        // --strict is added on top of the same args. It turns edits without an original into exit
        // status 1, and the summary stays the last line even with --quiet.
        args.insert(args.begin() + 1, "--strict");
        run = test::RunCliWithErrors(dir.Path(), args);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(LastLine(run.err), "2 restored, 0 failed, 2 edits without original") << run.err;
    }
    // Every edit with its original: no count of edits without one.
    for (const char* name : {"DSC_0001.jpg", "DSC_0002.jpg"}) fs::remove(edits / name);
    // With only the IMG_0001 edits left, the summary loses its third count.
    test::TRunWithErrors run = test::RunCliWithErrors(dir.Path(), {"restore", "--pair", originals.string(), edits.string()});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "2 restored, 0 failed\n");
}

// --- Version, usage and help -----------------------------------------------------------------

TEST(Usage, VersionIsTheProjects) {
    test::TRun run = test::RunCli({"--version"});
    EXPECT_EQ(run.status, 0);
    // The expected line is the program name, a space, LUMIVO_VERSION and a newline.
    EXPECT_EQ(run.out, std::string("lumivo-cli ") + LUMIVO_VERSION + "\n");
}

struct TypoCase {
    const char* name;
    std::vector<std::string> args;
    // The hint's line, or the start of it where nothing is close.
    const char* hint;
};

// The cases cover a dropped letter, two swapped letters, a wrong case and an unrelated word.
// "--orientaton=auto" must be hinted without its value, and an option that belongs to another
// command gets no hint.
const TypoCase TypoCases[] = {
    {"CommandMissingALetter", {"restor", "a.jpg", "b.jpg"}, "unknown command 'restor'; did you mean 'restore'?"},
    {"CommandWithLettersSwapped", {"shwo", "a.jpg"}, "unknown command 'shwo'; did you mean 'show'?"},
    {"CommandOfAnotherCase", {"Tags", "a.jpg"}, "unknown command 'Tags'; did you mean 'tags'?"},
    {"CommandNothingLike", {"frobnicate"}, "unknown command 'frobnicate'"},
    {"OptionMisspelt", {"restore", "--jsno", "a.jpg", "b.jpg"}, "unknown option '--jsno'; did you mean '--json'?"},
    {"OptionWithAValue",
     {"restore", "--orientaton=auto", "a.jpg", "b.jpg"},
     "unknown option '--orientaton'; did you mean '--orientation'?"},
    {"OptionOfAnotherCommand", {"show", "--backup", "a.jpg"}, "unknown option '--backup'"},
};

class Typo : public testing::TestWithParam<TypoCase> {};

TEST_P(Typo, NamesTheClosestAndIsWrongUsage) {
    const TypoCase& c = GetParam();
    TScratchDir dir;
    test::TRunWithErrors run = test::RunCliWithErrors(dir.Path(), c.args);
    // Status 2 marks wrong usage, unlike the status 1 of a failed file.
    EXPECT_EQ(run.status, 2);
    const std::string line = LastLine(run.err);
    // rfind at position 0 is a starts-with test, which lets a hint with no suggestion run on past
    // the expected start.
    EXPECT_EQ(line.rfind(std::string("lumivo-cli: ") + c.hint, 0), 0u) << run.err;
    // The hint alone: the parser's own words ("A subcommand is required") would mislead.
    EXPECT_EQ(run.err, line + "\n");
    // The starts-with check alone would pass a line that adds a suggestion, so cases without one
    // forbid it outright.
    if (std::string(c.hint).find("did you mean") == std::string::npos) {
        EXPECT_EQ(line.find("did you mean"), std::string::npos) << run.err;
    }
    EXPECT_EQ(run.out, "");
}

INSTANTIATE_TEST_SUITE_P(Usage, Typo, testing::ValuesIn(TypoCases),
                         [](const testing::TestParamInfo<TypoCase>& param) { return std::string(param.param.name); });

// The commands the main help lists, in its own words.
std::vector<std::string> ListedCommands() {
    // Collects the first word of each two-space-indented line after the "Subcommands:" heading. It
    // stops at the first line that is neither, such as a blank line or the next heading.
    std::istringstream lines(test::RunCli({"--help"}).out);
    std::vector<std::string> commands;
    bool listing = false;
    for (std::string line; std::getline(lines, line);) {
        if (line.starts_with("Subcommands:")) {
            listing = true;
        } else if (listing && line.starts_with("  ")) {
            std::istringstream words(line);
            std::string name;
            // The extraction skips the leading spaces, so name holds the command alone.
            words >> name;
            commands.push_back(name);
        } else if (listing) {
            break;
        }
    }
    return commands;
}

TEST(Usage, EachCommandsHelpNamesTheProgramAndEndsWithExamples) {
    const std::vector<std::string> commands = ListedCommands();
    // Fewer than eight means the listing was misread or commands were dropped from it.
    EXPECT_GE(commands.size(), 8u) << "every command is listed";
    for (const std::string& command : commands) {
        SCOPED_TRACE(command);
        test::TRun run = test::RunCli({command, "--help"});
        EXPECT_EQ(run.status, 0);
        EXPECT_NE(run.out.find("Usage: lumivo-cli " + command), std::string::npos) << run.out;
        EXPECT_EQ(run.out.find(LUMIVO_CLI), std::string::npos) << "the path the program was run by";
        // rfind takes the last Examples heading. 11 is the length of "\nExamples:\n", so the
        // substring starts on the first example line.
        const size_t examples = run.out.rfind("\nExamples:\n");
        ASSERT_NE(examples, std::string::npos) << run.out;
        std::istringstream lines(run.out.substr(examples + 11));
        int count = 0;
        for (std::string line; std::getline(lines, line);) {
            if (line.empty()) continue;
            // Every non-empty line must begin with two spaces, the program name, this command and
            // a space, so an example of another command fails.
            EXPECT_EQ(line.rfind("  lumivo-cli " + command + " ", 0), 0u) << line;
            ++count;
        }
        // Each command must show one or two examples.
        EXPECT_GE(count, 1);
        EXPECT_LE(count, 2);
    }
}

}  // namespace
}  // namespace lumivo
