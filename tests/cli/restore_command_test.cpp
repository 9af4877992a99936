// Runs lumivo-cli restore as a script (and a person at a terminal) would.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "exif/graphics/thumbnail_maker.h"
#include "exif/model/exif_data.h"
#include "restore/picture_fixtures.h"
#include "support/cli_runner.h"
#include "support/shell.h"
#include "support/picture_makers.h"
#include "support/test_support.h"

namespace lumivo {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::ordered_json;
using test::Bytes;

using ::lumivo::test::Corpus;

using TCliRun = test::TRunWithErrors;

// Takes the arguments by value so that putting "restore" in front leaves the caller's vector as it
// was. The command runs in the scratch folder and returns its exit status, standard output and
// standard error.
TCliRun RunRestore(const test::TScratchDir& dir, std::vector<std::string> args) {
    args.insert(args.begin(), "restore");
    return test::RunCliWithErrors(dir.Path(), args);
}

// The document is an ordered_json, which keeps keys in the order the command printed them. The
// tests compare that list to check the field order of the output, not only which fields are
// present.
std::vector<std::string> Keys(const json& object) {
    std::vector<std::string> keys;
    for (const auto& item : object.items()) keys.push_back(item.key());
    return keys;
}

// The destinations are given tall first, then wide, and run with two jobs. The results must still
// come back in the order of the command line, not in the order the jobs finish.
TEST(RestoreCommand, ReportsEveryDestinationInTheOrderGiven) {
    test::TScratchDir dir;
    const fs::path wide = dir / "wide.jpg", tall = dir / "tall.jpg";
    const Bytes wideContent = test::EditedCopy(Corpus("jpeg/DSCN0010.jpg"));
    const Bytes tallContent = test::EncodePicture(test::Ramps(90, 200));
    test::WriteFile(wide, wideContent);
    test::WriteFile(tall, tallContent);
    const std::string source = Corpus("jpeg/Canon_40D.jpg").string();

    TCliRun run = RunRestore(dir, {"--json", "--jobs", "2", source, tall.string(), wide.string()});

    EXPECT_EQ(run.status, 0);
    // Standard error is not a terminal here, so no progress line is expected, only the closing
    // summary.
    EXPECT_EQ(run.err, "2 restored, 0 failed\n") << "no progress without a terminal, only the summary";
    json result = json::parse(run.out);
    EXPECT_EQ(Keys(result), (std::vector<std::string>{"source", "results", "error"}));
    EXPECT_EQ(result["source"], source);
    EXPECT_TRUE(result["error"].is_null());
    ASSERT_EQ(result["results"].size(), 2u);
    // Pairs each destination path with its expected bytes, in command-line order, so that result i
    // is checked against argument i.
    const std::array<std::pair<fs::path, const Bytes*>, 2> expected = {
        {{tall, &tallContent}, {wide, &wideContent}}};
    for (size_t i = 0; i < expected.size(); ++i) {
        const json& entry = result["results"][i];
        SCOPED_TRACE(entry.dump());
        EXPECT_EQ(Keys(entry), (std::vector<std::string>{"file", "ok", "width", "height", "thumbnail",
                                                         "orientation", "error"}));
        // Width and height are expected from the destination's own decoded pixels, not from the
        // source. The thumbnail is expected at the size FitThumbnailSize gives for those pixels
        // inside a 160 x 120 box.
        test::TPixels picture = test::DecodePicture(*expected[i].second);
        TThumbnailSize fitted = FitThumbnailSize(picture.Width, picture.Height, 160, 120);
        EXPECT_EQ(entry["file"], expected[i].first.string());
        EXPECT_EQ(entry["ok"], true);
        EXPECT_EQ(entry["width"], picture.Width);
        EXPECT_EQ(entry["height"], picture.Height);
        EXPECT_EQ(entry["thumbnail"], (json{{"width", fitted.Width}, {"height", fitted.Height}}));
        EXPECT_EQ(entry["orientation"], 1);
        EXPECT_TRUE(entry["error"].is_null());
        // Reads the written file back to confirm two things. The source's camera model went into
        // it, and the embedded thumbnail has the width the JSON reported.
        TExifData restored;
        ASSERT_TRUE(restored.LoadFromGraphic(expected[i].first.string()));
        EXPECT_EQ(restored.CameraModel(), "Canon EOS 40D");
        EXPECT_EQ(restored.Thumbnail().Width(), fitted.Width);
    }
}

// A run where one destination fails exits with status 1. The top-level error stays null, because
// that field is only for a failure of the whole run.
TEST(RestoreCommand, OneFailedDestinationGivesStatusOneAndItsReason) {
    test::TScratchDir dir;
    const fs::path good = dir / "good.jpg", text = dir / "text.jpg";
    test::WriteFile(good, test::EncodePicture(test::Ramps(64, 48)));
    test::WriteFile(text, test::BytesOf("plain text\n"));
    const std::string source = Corpus("jpeg/Canon_40D.jpg").string();

    TCliRun run = RunRestore(dir, {"--json", source, text.string(), good.string()});

    EXPECT_EQ(run.status, 1);
    json result = json::parse(run.out);
    EXPECT_TRUE(result["error"].is_null()) << "the run itself went through";
    // A failed entry keeps every key but sets each measured value to null. Its error field carries
    // the reason.
    EXPECT_EQ(result["results"][0], (json{{"file", text.string()},
                                          {"ok", false},
                                          {"width", nullptr},
                                          {"height", nullptr},
                                          {"thumbnail", nullptr},
                                          {"orientation", nullptr},
                                          {"error", "not a JPEG, PNG, WebP, TIFF, HEIF or AVIF file"}}));
    EXPECT_EQ(result["results"][1]["ok"], true);
    EXPECT_EQ(result["results"][1]["width"], 64);
    // The refused file must be left byte for byte as it was.
    EXPECT_EQ(test::ReadFile(text), test::BytesOf("plain text\n"));
}

// In text mode each destination gets one line on standard output, in argument order. A 64 x 48
// picture is reported with a 160 x 120 thumbnail.
TEST(RestoreCommand, PrintsOneLinePerDestinationAsText) {
    test::TScratchDir dir;
    const fs::path good = dir / "good.jpg", text = dir / "text.jpg";
    test::WriteFile(good, test::EncodePicture(test::Ramps(64, 48)));
    test::WriteFile(text, test::BytesOf("plain text\n"));

    TCliRun run = RunRestore(dir, {Corpus("jpeg/Canon_40D.jpg").string(), good.string(), text.string()});

    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, good.string() + ": restored, 64 x 48, thumbnail 160 x 120\n" + text.string() +
                           ": failed: not a JPEG, PNG, WebP, TIFF, HEIF or AVIF file\n");
}

// Pictures that cannot take the metadata, or that restore does not write into, are refused with
// the reason and left as they were, by restore and write alike.
TEST(RestoreCommand, RefusesPicturesItDoesNotWriteIntoAndLeavesThemAlone) {
    // ImageMagick's convert makes the GIF, BMP and PSD pictures, so without it the whole test is
    // skipped.
    if (!test::PictureToolsInstalled()) GTEST_SKIP() << "ImageMagick makes the pictures";
    struct TCase {
        const char* name;
        const char* restoreError;
        const char* writeError;
    };
    // A null writeError means the write command is not tried on that picture; only restore is
    // checked.
    const TCase cases[] = {
        {"picture.gif", "a GIF file cannot hold Exif metadata", "a GIF file cannot hold Exif metadata"},
        {"picture.bmp", "a BMP file cannot hold Exif metadata", "a BMP file cannot hold Exif metadata"},
        {"picture.psd", "not a JPEG, PNG, WebP, TIFF, HEIF or AVIF file (format: Photoshop (PSD))", nullptr},
    };
    const std::string source = Corpus("jpeg/Canon_40D.jpg").string();
    {
        // A raw is never rewritten, and the refusal names it.
        test::TScratchDir dir;
        const fs::path raw = dir / "IMG_1361.dng";
        fs::copy_file(Corpus("raw/IMG_1361.dng"), raw);
        const test::Bytes before = test::ReadFile(raw);
        // Forced: the raw's camera metadata would otherwise refuse it as a swapped original first.
        TCliRun restored = RunRestore(dir, {"--json", "--force", source, raw.string()});
        EXPECT_EQ(restored.status, 1);
        // The raw refusal message begins with the destination's own path.
        EXPECT_EQ(json::parse(restored.out)["results"][0]["error"],
                  raw.string() + " is a camera raw file; its maker's private structures are not rewritten");
        EXPECT_EQ(test::ReadFile(raw), before);
    }
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        test::TScratchDir dir;
        const fs::path picture = dir / c.name;
        // Makes a 16 x 16 red picture. convert picks the format from the file's extension, and the
        // path is shell-quoted because RunCommand goes through a shell.
        ASSERT_EQ(test::RunCommand("convert -size 16x16 xc:red " + test::ShellQuote(picture.string())).status, 0);
        const test::Bytes before = test::ReadFile(picture);
        TCliRun restored = RunRestore(dir, {"--json", source, picture.string()});
        EXPECT_EQ(restored.status, 1);
        EXPECT_EQ(json::parse(restored.out)["results"][0]["error"], c.restoreError);
        EXPECT_EQ(test::ReadFile(picture), before);
        if (c.writeError == nullptr) continue;
        const test::TRunWithErrors written = test::RunCliWithErrors(dir.Path(), {"write", source, picture.string()});
        EXPECT_EQ(written.status, 1);
        // Write's reason only has to appear somewhere in standard output. Both streams are printed
        // if it does not.
        EXPECT_NE(written.out.find(c.writeError), std::string::npos) << written.out << written.err;
        EXPECT_EQ(test::ReadFile(picture), before);
    }
}

// A source without Exif data fails the whole run before any destination is touched. The JSON
// therefore has an empty results array and the reason in the top-level error.
TEST(RestoreCommand, RefusesASourceWithoutExifData) {
    test::TScratchDir dir;
    const fs::path source = dir / "edited.jpg", destination = dir / "photo.jpg";
    test::WriteFile(source, test::EncodePicture(test::Ramps(32, 32)));
    const Bytes content = test::EncodePicture(test::Ramps(64, 48));
    test::WriteFile(destination, content);

    TCliRun json_run = RunRestore(dir, {"--json", source.string(), destination.string()});
    EXPECT_EQ(json_run.status, 1);
    EXPECT_EQ(json::parse(json_run.out), (json{{"source", source.string()},
                                               {"results", json::array()},
                                               {"error", "no Exif data in " + source.string()}}));

    TCliRun text_run = RunRestore(dir, {source.string(), destination.string()});
    EXPECT_EQ(text_run.status, 1);
    // In text mode nothing goes to standard output. The reason goes to standard error, prefixed
    // with the program's name.
    EXPECT_EQ(text_run.out, "");
    EXPECT_EQ(text_run.err, "lumivo-cli: no Exif data in " + source.string() + "\n");
    EXPECT_EQ(test::ReadFile(destination), content);
}

// Each case is a usage error and must give status 2 without writing. The cases are: no arguments,
// a source with no destination, a zero, negative or non-numeric job count, an unknown orientation
// policy, and an unknown option. In the case "--orientation source dest", the source path is taken
// as the policy's value.
TEST(RestoreCommand, WrongUsageGivesStatusTwoAndTouchesNothing) {
    test::TScratchDir dir;
    const fs::path destination = dir / "photo.jpg";
    const Bytes content = test::EncodePicture(test::Ramps(64, 48));
    test::WriteFile(destination, content);
    const std::string source = Corpus("jpeg/Canon_40D.jpg").string(), dest = destination.string();
    const std::vector<std::vector<std::string>> cases = {{},
                                                         {source},
                                                         {"--jobs", "0", source, dest},
                                                         {"--jobs", "-2", source, dest},
                                                         {"--jobs", "many", source, dest},
                                                         {"--orientation", "sideways", source, dest},
                                                         {"--orientation", source, dest},
                                                         {"--fast", source, dest}};
    for (const auto& args : cases) {
        // Joins the arguments into one string so a failing case names itself in the trace.
        std::string shown;
        for (const auto& arg : args) shown += arg + " ";
        SCOPED_TRACE(shown);
        EXPECT_EQ(RunRestore(dir, args).status, 2);
        EXPECT_EQ(test::ReadFile(destination), content);
    }
}

// Without an option, or with auto, the policy writes 1 when the destination is turned upright and
// keeps the source's 6 when it is not. keep always writes 6, and reset always writes 1. Each case
// checks both the JSON and the file itself.
TEST(RestoreCommand, OrientationOptionChoosesThePolicy) {
    // landscape_6.jpg: 450 x 600 pixels with Orientation 6; the editor turned them to 600 x 450.
    const std::string source = Corpus("jpeg/landscape_6.jpg").string();
    struct TCase {
        std::vector<std::string> option;
        bool turned;
        int written;
    };
    const std::vector<TCase> cases = {{{}, true, 1},
                                      {{}, false, 6},
                                      {{"--orientation", "auto"}, true, 1},
                                      {{"--orientation", "keep"}, true, 6},
                                      {{"--orientation=reset"}, false, 1},
                                      {{"--orientation", "keep"}, false, 6}};
    // asTaken has the source's 450 x 600 layout. upright is the same ramps passed through
    // test::Turned, standing for the editor's turned export.
    const test::TPixels upright = test::Turned(test::Ramps(450, 600)), asTaken = test::Ramps(450, 600);
    for (const TCase& c : cases) {
        SCOPED_TRACE((c.option.empty() ? std::string("default") : c.option.back()) +
                     (c.turned ? " turned" : ""));
        test::TScratchDir dir;
        const fs::path destination = dir / "photo.jpg";
        test::WriteFile(destination, test::EncodePicture(c.turned ? upright : asTaken));
        std::vector<std::string> args = c.option;
        // The policy options come first, then --json, the source and the destination.
        for (const std::string& arg : {std::string("--json"), source, destination.string()})
            args.push_back(arg);
        TCliRun run = RunRestore(dir, args);
        ASSERT_EQ(run.status, 0) << run.out;
        EXPECT_EQ(json::parse(run.out)["results"][0]["orientation"], c.written);
        TExifData restored;
        ASSERT_TRUE(restored.LoadFromGraphic(destination.string()));
        EXPECT_EQ(restored.Orientation(), c.written);
    }
}

// What the command writes on its standard error when that is a terminal; standard output goes to
// /dev/null. The terminal is raw, so a "\r" or "\n" seen is one the command wrote.
std::string StandardErrorOnATerminal(const std::vector<std::string>& args, int& status) {
    // execv needs mutable, null-terminated char pointers. They point into words, which must
    // outlive the call.
    std::vector<std::string> words = {LUMIVO_CLI, "restore"};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    int terminal = -1;
    // forkpty gives the child a new pseudo-terminal as its standard streams. The parent gets the
    // controlling side in terminal, and reads what the command writes from it.
    pid_t child = ::forkpty(&terminal, nullptr, nullptr, nullptr);
    // Returns text no test expects, so the comparison fails with this message shown.
    if (child < 0) return "forkpty failed";
    if (child == 0) {
        // Raw mode turns off output processing, so a "\n" is not turned into "\r\n" on the way
        // back.
        termios settings{};
        ::tcgetattr(STDERR_FILENO, &settings);
        ::cfmakeraw(&settings);
        ::tcsetattr(STDERR_FILENO, TCSANOW, &settings);
        // Only standard error stays on the terminal; the command's standard output is thrown away.
        int nowhere = ::open("/dev/null", O_WRONLY);
        ::dup2(nowhere, STDOUT_FILENO);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    std::string seen;
    std::array<char, 1024> buffer;
    ssize_t n;
    // The read fails (EIO) once the command has ended and its side of the terminal is closed.
    while ((n = ::read(terminal, buffer.data(), buffer.size())) > 0)
        seen.append(buffer.data(), static_cast<size_t>(n));
    ::close(terminal);
    // Reaps the child. An exit by signal reports -1, a status no test expects.
    int result = 0;
    ::waitpid(child, &result, 0);
    status = WIFEXITED(result) ? WEXITSTATUS(result) : -1;
    return seen;
}

// With one job the files finish in order, so the first progress update must read "1 of 2 files".
TEST(RestoreCommand, ShowsProgressOnlyOnATerminalAndNotWhenQuiet) {
    test::TScratchDir dir;
    const fs::path first = dir / "first.jpg", second = dir / "second.jpg";
    const std::string source = Corpus("jpeg/Canon_40D.jpg").string();
    // Rewrites both destinations before every run, so each of the three runs starts from the same
    // pictures without restored metadata.
    auto fresh = [&] {
        test::WriteFile(first, test::EncodePicture(test::Ramps(64, 48)));
        test::WriteFile(second, test::EncodePicture(test::Ramps(48, 64)));
    };

    fresh();
    int status = -1;
    std::string shown =
        StandardErrorOnATerminal({"--jobs", "1", source, first.string(), second.string()}, status);
    EXPECT_EQ(status, 0);
    // One line, rewritten after each file, then ended; the summary after it.
    const std::string summary = "2 restored, 0 failed\n";
    // The summary must follow a newline that ends the progress line. Once it is cut off, the text
    // should end with that newline.
    ASSERT_TRUE(shown.ends_with("\n" + summary)) << shown;
    shown.resize(shown.size() - summary.size());
    // rfind with position 0 tests whether the text starts with the given string: the output must
    // begin with the first update.
    EXPECT_EQ(shown.rfind("\r1 of 2 files", 0), 0u) << shown;
    EXPECT_NE(shown.find("\r2 of 2 files"), std::string::npos) << shown;
    EXPECT_NE(shown.find(" files/s, "), std::string::npos) << shown;
    EXPECT_NE(shown.find(" s left"), std::string::npos) << shown;
    // The only newline allowed is the last character, so every update rewrote the same line with
    // "\r".
    EXPECT_EQ(shown.find('\n'), shown.size() - 1) << shown;

    fresh();
    // With --quiet the terminal must stay completely empty: no progress line and no summary.
    EXPECT_EQ(StandardErrorOnATerminal({"--quiet", source, first.string(), second.string()}, status), "");
    EXPECT_EQ(status, 0);

    fresh();
    // Without a terminal the same run prints only the summary on standard error.
    TCliRun run = RunRestore(dir, {source, first.string(), second.string()});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "2 restored, 0 failed\n");
}

// Three jobs share eight destinations. Index 2 holds text and index 5 does not exist, and every
// other picture is 40 + i pixels wide, so a result attached to the wrong file shows.
TEST(RestoreCommand, EightDestinationsWithANonJPEGAndAMissingFile) {
    test::TScratchDir dir;
    std::vector<std::string> names;
    std::vector<Bytes> contents;
    for (int i = 0; i < 8; ++i) {
        const fs::path file = dir / ("photo" + std::to_string(i) + ".jpg");
        names.push_back(file.string());
        if (i == 2) {
            contents.push_back(test::BytesOf("not a picture\n"));
        } else if (i == 5) {
            // An empty entry keeps contents aligned with names, even though no file is written for
            // index 5.
            contents.push_back({});
            continue;  // never written: the file does not exist
        } else {
            contents.push_back(test::EncodePicture(test::Ramps(40 + i, 30)));
        }
        test::WriteFile(file, contents.back());
    }
    std::vector<std::string> args = {"--json", "--jobs", "3", Corpus("jpeg/Canon_40D.jpg").string()};
    args.insert(args.end(), names.begin(), names.end());

    TCliRun run = RunRestore(dir, args);

    EXPECT_EQ(run.status, 1);
    json result = json::parse(run.out);
    ASSERT_EQ(result["results"].size(), 8u);
    for (size_t i = 0; i < 8; ++i) {
        const json& entry = result["results"][i];
        SCOPED_TRACE(entry.dump());
        EXPECT_EQ(entry["file"], names[i]);
        if (i == 2 || i == 5) {
            EXPECT_EQ(entry["ok"], false);
            // The two failures only need some reason. The exact text is checked for index 2 after
            // the loop.
            EXPECT_FALSE(entry["error"].get<std::string>().empty());
        } else {
            EXPECT_EQ(entry["ok"], true);
            EXPECT_EQ(entry["width"], 40 + static_cast<int>(i));
            // The picture's compressed data must be unchanged; only the metadata around it may
            // differ.
            EXPECT_EQ(test::CompressedData(test::ReadFile(names[i])), test::CompressedData(contents[i]));
            TExifData restored;
            ASSERT_TRUE(restored.LoadFromGraphic(names[i]));
            EXPECT_EQ(restored.CameraModel(), "Canon EOS 40D");
            // The Exif pixel width must be the destination's own 40 + i, not the source camera's.
            EXPECT_EQ(restored.ExifImageWidth().Value(), 40u + static_cast<uint32_t>(i));
        }
    }
    EXPECT_EQ(result["results"][2]["error"], "not a JPEG, PNG, WebP, TIFF, HEIF or AVIF file");
    EXPECT_EQ(test::ReadFile(names[2]), test::BytesOf("not a picture\n"));
    // A missing destination is reported as failed and is not created.
    EXPECT_FALSE(fs::exists(names[5]));
}

}  // namespace
}  // namespace lumivo
