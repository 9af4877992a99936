// A whole shoot restored by one command, and what restore and write keep of the files they save
// into (their times, their old content).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "exif/model/exif_data.h"
#include "restore/picture_fixtures.h"
#include "support/cli_runner.h"
#include "support/raw_fixtures.h"
#include "support/shell.h"
#include "support/test_support.h"

namespace lumivo {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::ordered_json;
using test::Bytes;

// The `command -v` lookup exits with status 0 only when exiv2 is on the PATH.
bool HaveExiv2() {
    return test::RunCommand("command -v exiv2").status == 0;
}

// Trims trailing newlines and spaces from exiv2's output. A file with no Artist gives an empty
// string, which the link test relies on.
std::string Exiv2Artist(const fs::path& file) {
    std::string out =
        test::RunCommand("exiv2 -q -K Exif.Image.Artist -Pv " + test::ShellQuote(file.string())).out;
    while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
    return out;
}

// A copy of a sample photo whose Artist names it, so that each edit shows which original it took.
void WriteOriginal(const fs::path& sample, const fs::path& original, const std::string& artist) {
    // Without overwrite_existing, copy_file fails when the target already exists.
    fs::copy_file(sample, original, fs::copy_options::overwrite_existing);
    TExifData data;
    // An ASSERT in a void helper returns only from the helper; the calling test goes on.
    ASSERT_TRUE(data.LoadFromGraphic(original.string()));
    data.SetAuthor(artist);
    data.SaveToGraphic(original.string());
}

// Each original is read once however many edits it has; the --debug lines at the end of this test
// count the reads.
TEST(RestoreShoot, TwoHundredEditsOfFiftyOriginalsTakeTheirOwnOriginalsMetadataReadingEachOnce) {
    if (!HaveExiv2()) GTEST_SKIP() << "exiv2 is not installed";
    test::TScratchDir dir;
    const fs::path originals = dir / "originals", edits = dir / "edits";
    fs::create_directories(originals);
    fs::create_directories(edits / "day2");
    // Originals cycle through these samples by n % 3, so neighbouring originals carry different
    // camera data.
    const std::vector<fs::path> samples = {test::CorpusDir() / "jpeg/Canon_40D.jpg",
                                           test::CorpusDir() / "jpeg/DSCN0010.jpg",
                                           test::CorpusDir() / "jpeg/Kodak_CX7530.jpg"};
    // Every edit gets the same small picture, so only names can pair them here.
    const Bytes picture = test::EncodePicture(test::Ramps(64, 48));
    struct TExpected {
        std::string Artist;
        std::string Original;
    };
    std::map<std::string, TExpected> expected;  // by edit
    for (int n = 1; n <= 50; ++n) {
        // "IMG_%04d" takes eight characters for n up to 50, well inside the buffer.
        char name[16];
        std::snprintf(name, sizeof name, "IMG_%04d", n);
        const std::string artist = "Original " + std::to_string(n);
        const fs::path original = originals / (std::string(name) + ".jpg");
        WriteOriginal(samples[static_cast<size_t>(n) % samples.size()], original, artist);
        // The suffixes editors add, another letter case, and a sub-folder.
        const std::string lower = "img_" + std::string(name + 4);
        // There are four edits per original: the suffixes "-edit", "_1" and " (2)", plus a
        // lower-case name with ".JPG" in day2. That makes 50 × 4 = 200 results.
        for (const fs::path& edit :
             {edits / (std::string(name) + "-edit.jpg"), edits / (std::string(name) + "_1.jpg"),
              edits / (std::string(name) + " (2).jpg"), edits / "day2" / (lower + ".JPG")}) {
            test::WriteFile(edit, picture);
            expected[edit.string()] = {artist, original.string()};
        }
    }
    // DSC_9999 matches no original's name, which gives the single unpaired entry below.
    test::WriteFile(edits / "DSC_9999.jpg", picture);

    // --recursive is what reaches day2. --debug writes "debug: read <path>" lines to stderr.
    // --jobs 2 runs work in parallel while reads must still not repeat.
    test::TRunWithErrors run =
        test::RunCliWithErrors(dir.Path(), {"restore", "--pair", "--recursive", "--json", "--debug", "--jobs",
                                            "2", originals.string(), edits.string()});
    ASSERT_EQ(run.status, 0) << run.err;
    json result = json::parse(run.out);
    EXPECT_TRUE(result["error"].is_null());
    ASSERT_EQ(result["results"].size(), 200u);
    for (const json& entry : result["results"]) {
        const std::string file = entry["file"];
        SCOPED_TRACE(file);
        EXPECT_EQ(entry["ok"], true) << entry.dump();
        // expected.at throws if the tool reports a file the test never made.
        EXPECT_EQ(entry["source"], expected.at(file).Original);
        EXPECT_EQ(Exiv2Artist(file), expected.at(file).Artist);
    }
    ASSERT_EQ(result["unpaired"].size(), 1u);
    EXPECT_EQ(result["unpaired"][0]["file"], (edits / "DSC_9999.jpg").string());
    EXPECT_EQ(result["unpaired"][0]["reason"], "no original named like it");

    // Each original was read once, however many edits it has.
    std::map<std::string, int> reads;
    // substr(12) strips the twelve characters of "debug: read ", leaving the original's path.
    std::istringstream lines(run.err);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("debug: read ", 0) == 0) ++reads[line.substr(12)];
    }
    // Fifty distinct paths, each counted once: each original was read a single time for its four
    // edits, even with two jobs.
    EXPECT_EQ(reads.size(), 50u);
    for (const auto& [original, count] : reads) EXPECT_EQ(count, 1) << original;
}

// The same plan must come out with and without --strict. Only the exit status differs, and a dry
// run leaves the edit's bytes as they were.
TEST(RestoreShoot, DryRunChangesNothingAndStrictFailsForAnEditWithoutAnOriginal) {
    test::TScratchDir dir;
    const fs::path originals = dir / "originals", edits = dir / "edits";
    fs::create_directories(originals);
    fs::create_directories(edits);
    // IMG_0002 exists as both DNG and JPEG.
    fs::copy_file(test::CorpusDir() / "jpeg/Canon_40D.jpg", originals / "IMG_0001.jpg");
    // The raw wins over the JPEG of its name.
    fs::copy_file(test::CorpusDir() / "raw/IMG_1361.dng", originals / "IMG_0002.dng");
    fs::copy_file(test::CorpusDir() / "jpeg/Canon_40D.jpg", originals / "IMG_0002.jpg");
    const Bytes picture = test::EncodePicture(test::Ramps(64, 48));
    test::WriteFile(edits / "IMG_0001-edit.jpg", picture);
    test::WriteFile(edits / "IMG_0002_1.jpg", picture);
    test::WriteFile(edits / "other.jpg", picture);

    for (bool strict : {false, true}) {
        SCOPED_TRACE(strict ? "strict" : "lenient");
        std::vector<std::string> args = {"restore", "--pair", "--dry-run"};
        if (strict) args.push_back("--strict");
        args.insert(args.end(), {originals.string(), edits.string()});
        test::TRun text = test::RunCli(args);
        EXPECT_EQ(text.status, strict ? 1 : 0);
        // The whole output is compared, so the order of lines and the exact reason text are fixed.
        EXPECT_EQ(text.out,
                  (edits / "IMG_0001-edit.jpg").string() + ": from " + (originals / "IMG_0001.jpg").string() +
                      "\n" + (edits / "IMG_0002_1.jpg").string() + ": from " +
                      (originals / "IMG_0002.dng").string() + "\n" + (edits / "other.jpg").string() +
                      ": no original: no original named like it\n");
        EXPECT_EQ(test::ReadFile(edits / "IMG_0001-edit.jpg"), picture);
    }
    test::TRun asJson =
        test::RunCli({"restore", "--pair", "--dry-run", "--json", originals.string(), edits.string()});
    json plan = json::parse(asJson.out);
    // Whole-array equality means each name-matched pair holds only source and files, with no
    // matches or sidecar key.
    EXPECT_EQ(plan["pairs"], json::array({{{"source", (originals / "IMG_0001.jpg").string()},
                                           {"files", json::array({(edits / "IMG_0001-edit.jpg").string()})}},
                                          {{"source", (originals / "IMG_0002.dng").string()},
                                           {"files", json::array({(edits / "IMG_0002_1.jpg").string()})}}}));
    EXPECT_EQ(plan["unpaired"][0]["file"], (edits / "other.jpg").string());

    test::TRun strictRun = test::RunCli(
        {"restore", "--pair", "--strict", "--backup", "--quiet", originals.string(), edits.string()});
    EXPECT_EQ(strictRun.status, 1) << "the pair is restored, and the edit without an original fails the run";
    EXPECT_NE(test::ReadFile(edits / "IMG_0001-edit.jpg"), picture);
    // The backup's name is the edit's stem plus "_original" and its extension. It holds the bytes
    // from before the restore.
    EXPECT_EQ(test::ReadFile(edits / "IMG_0001-edit_original.jpg"), picture);
    EXPECT_NE(strictRun.out.find((edits / "IMG_0001-edit.jpg").string() + ": restored from " +
                                 (originals / "IMG_0001.jpg").string() + ", 64 x 48, thumbnail 160 x 120\n"),
              std::string::npos)
        << strictRun.out;
    // The edit's camera Make must come from the raw, which shows the DNG was the source.
    TExifData fromRaw;
    ASSERT_TRUE(fromRaw.LoadFromGraphic((edits / "IMG_0002_1.jpg").string()));
    EXPECT_EQ(fromRaw.CameraMake(), "Apple");
    // Status 2 marks a usage error: a second folder is missing, or a pairing option is given
    // without --pair. A missing originals folder is a run failure with status 1.
    EXPECT_EQ(test::RunCli({"restore", "--pair", originals.string()}).status, 2);
    EXPECT_EQ(test::RunCli({"restore", "--recursive", originals.string(), edits.string()}).status, 2)
        << "the pairing options need --pair";
    EXPECT_EQ(test::RunCli({"restore", "--pair", (dir / "missing").string(), edits.string()}).status, 1);
}

// A raw's sidecar goes with it: the edit gets the raw's Exif data and the sidecar's packet.
TEST(RestoreShoot, ASidecarBesideARawGivesTheEditItsPacket) {
    // A raw and an XMP sidecar share the stem P1000042, both with upper-case extensions.
    test::TScratchDir dir;
    const fs::path originals = dir / "originals", edits = dir / "edits";
    fs::create_directories(originals);
    fs::create_directories(edits);
    test::WriteFile(originals / "P1000042.RW2", test::CameraRawWithMagic(test::RW2Signature));
    test::WriteFile(originals / "P1000042.XMP",
                    test::BytesOf("<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
                                  "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"><rdf:Description "
                                  "rdf:about=\"\" xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\" xmp:Label=\"Red\" "
                                  "xmp:Rating=\"4\"/></rdf:RDF></x:xmpmeta>"));
    test::WriteFile(edits / "P1000042-edit.jpg", test::EncodePicture(test::Ramps(64, 48)));

    // The sidecar is named after " with " in the text plan and under "sidecar" in the JSON plan.
    test::TRun plan = test::RunCli({"restore", "--pair", "--dry-run", originals.string(), edits.string()});
    EXPECT_EQ(plan.out, (edits / "P1000042-edit.jpg").string() + ": from " + (originals / "P1000042.RW2").string() +
                            " with " + (originals / "P1000042.XMP").string() + "\n");
    json planned =
        json::parse(test::RunCli({"restore", "--pair", "--dry-run", "--json", originals.string(), edits.string()}).out);
    EXPECT_EQ(planned["pairs"][0]["sidecar"], (originals / "P1000042.XMP").string());

    test::TRun run = test::RunCli({"restore", "--pair", "--quiet", originals.string(), edits.string()});
    ASSERT_EQ(run.status, 0) << run.out;
    const std::string edit = test::ShellQuote((edits / "P1000042-edit.jpg").string());
    // Make comes from the raw and Xmp.xmp.Label from the sidecar, one value per line in the order
    // the keys were asked for.
    EXPECT_EQ(test::RunCommand("exiv2 -q -K Exif.Image.Make -K Xmp.xmp.Label -Pv " + edit).out, "Panasonic\nRed\n");
}

// Returns the nanosecond modification time. A failed stat is a non-fatal expectation, and the
// zeroed struct is returned then.
timespec ModificationTime(const fs::path& file) {
    struct stat info {};
    EXPECT_EQ(::stat(file.c_str(), &info), 0);
    return info.st_mtim;
}

// Sorted so comparisons do not depend on the order the directory lists its entries in.
std::vector<std::string> NamesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Not trimmed: an empty string means the file has no GPS latitude at all.
std::string Exiv2Latitude(const fs::path& file) {
    return test::RunCommand("exiv2 -q -K Exif.GPSInfo.GPSLatitude -Pv " + test::ShellQuote(file.string()))
        .out;
}

// Another user (nobody) who may write in the shared folders plants links there to the private files
// of the one who runs the restore: an edit that leads to a private picture, and an original that
// leads to a private photo with its GPS position, beside an edit of the planter's own.
TEST(RestoreShoot, LinksPlantedInSharedFoldersAreSkippedAndWhatTheyLeadToIsUntouched) {
    if (!HaveExiv2()) GTEST_SKIP() << "exiv2 is not installed";
    if (::geteuid() != 0) GTEST_SKIP() << "acting as another user needs root";
    if (test::RunCommand("command -v setpriv").status != 0) GTEST_SKIP() << "setpriv is not installed";
    test::TScratchDir dir;
    // 0755 lets the other user go through the scratch folder to reach the shared folders inside.
    ASSERT_EQ(::chmod(dir.Path().c_str(), 0755), 0);
    const fs::path originals = dir / "originals", edits = dir / "edits", own = dir / "private";
    for (const fs::path& folder : {originals, edits, own}) fs::create_directories(folder);
    // Shared: anyone may write, and without the sticky bit the system does not guard its links.
    ASSERT_EQ(::chmod(originals.c_str(), 0777), 0);
    ASSERT_EQ(::chmod(edits.c_str(), 0777), 0);
    // 0700 on the private folder and 0600 on its files keep the other user from reading them.
    ASSERT_EQ(::chmod(own.c_str(), 0700), 0);
    const Bytes picture = test::EncodePicture(test::Ramps(64, 48));
    const fs::path family = own / "family.jpg", located = own / "located.jpg";
    test::WriteFile(family, picture);
    fs::copy_file(test::CorpusDir() / "jpeg/DSCN0010.jpg", located);
    ASSERT_EQ(::chmod(family.c_str(), 0600), 0);
    ASSERT_EQ(::chmod(located.c_str(), 0600), 0);
    WriteOriginal(test::CorpusDir() / "jpeg/Canon_40D.jpg", originals / "IMG_0001.jpg", "Original 1");
    test::WriteFile(edits / "IMG_0001-edit.jpg", picture);
    const fs::path linkedEdit = edits / "IMG_0001_1.jpg", linkedOriginal = originals / "IMG_0002.jpg",
                   plantersEdit = edits / "IMG_0002-edit.jpg";
    // Runs a shell command as user and group 65534 with no extra groups and returns its exit
    // status.
    auto asNobody = [](const std::string& command) {
        return test::RunCommand("setpriv --reuid=65534 --regid=65534 --clear-groups " + command).status;
    };
    // The link in edits is named like an edit of IMG_0001 and points at the private picture. The
    // link in originals is named IMG_0002 and points at the photo that carries a GPS position.
    ASSERT_EQ(
        asNobody("ln -s " + test::ShellQuote(family.string()) + " " + test::ShellQuote(linkedEdit.string())),
        0);
    ASSERT_EQ(asNobody("ln -s " + test::ShellQuote(located.string()) + " " +
                       test::ShellQuote(linkedOriginal.string())),
              0);
    // cp failing proves the other user cannot read the private file, so any copy would have to
    // come from the restore.
    ASSERT_EQ(
        asNobody("cp " + test::ShellQuote(family.string()) + " " + test::ShellQuote(plantersEdit.string())),
        1)
        << "the planter cannot read the private files";
    // The planter's edit is written by this process, then handed to the other user. Its name pairs
    // it with the linked IMG_0002 original if that link were followed.
    test::WriteFile(plantersEdit, picture);
    ASSERT_EQ(::chown(plantersEdit.c_str(), 65534, 65534), 0);

    // The dry run already reports the linked edit as skipped.
    test::TRun dryRun = test::RunCli({"restore", "--pair", "--dry-run", originals.string(), edits.string()});
    EXPECT_NE(dryRun.out.find(linkedEdit.string() + ": skipped: is a symbolic link\n"), std::string::npos)
        << dryRun.out;

    test::TRun run = test::RunCli(
        {"restore", "--pair", "--backup", "--json", "--quiet", originals.string(), edits.string()});
    EXPECT_EQ(run.status, 0) << run.out;
    json result = json::parse(run.out);
    // Only the real edit is restored: neither link gives a pair.
    ASSERT_EQ(result["results"].size(), 1u) << run.out;
    EXPECT_EQ(result["results"][0]["file"], (edits / "IMG_0001-edit.jpg").string());
    EXPECT_EQ(Exiv2Artist(edits / "IMG_0001-edit.jpg"), "Original 1");
    // The planter's edit is unpaired because the linked original was skipped, not read.
    EXPECT_EQ(result["unpaired"],
              json::array({{{"file", linkedEdit.string()}, {"reason", "is a symbolic link"}},
                           {{"file", plantersEdit.string()}, {"reason", "no original named like it"}}}));
    // The private picture is as it was and has no copy in the shared folder; the planter's edit
    // got no position from the private photo.
    EXPECT_EQ(test::ReadFile(family), picture);
    // Nothing was written through the link into the private picture.
    EXPECT_EQ(Exiv2Artist(family), "");
    // No backup was made of the linked edit, and IMG_0001_1.jpg is still there.
    EXPECT_EQ(NamesIn(edits), (std::vector<std::string>{"IMG_0001-edit.jpg", "IMG_0001-edit_original.jpg",
                                                        "IMG_0001_1.jpg", "IMG_0002-edit.jpg"}));
    EXPECT_EQ(test::ReadFile(plantersEdit), picture);
    // The planter's edit got no GPS position, while the private photo still has one.
    EXPECT_EQ(Exiv2Latitude(plantersEdit), "");
    EXPECT_NE(Exiv2Latitude(located), "");
}

// --preserve-time and --backup on both forms of restore and on write, into JPEG and TIFF files.
TEST(KeepingFlags, PreserveTimeKeepsTheModificationTimeAndBackupKeepsTheFirstContent) {
    // pair defaults to false, so only the shoot case sets it.
    struct {
        const char* name;
        std::vector<std::string> command;
        fs::path sample;
        const char* fileName;
        const char* backupName;
        // The shoot form: the source goes into a folder of originals named like the edit.
        bool pair = false;
    } const cases[] = {
        {"restore",
         {"restore", "--quiet"},
         test::CorpusDir() / "jpeg/DSCN0010.jpg",
         "edited.jpg",
         "edited_original.jpg"},
        {"restore a shoot",
         {"restore", "--pair", "--quiet"},
         test::CorpusDir() / "jpeg/DSCN0010.jpg",
         "IMG_0007-edit.jpg",
         "IMG_0007-edit_original.jpg",
         true},
        {"write into a TIFF file",
         {"write"},
         test::CorpusDir() / "tiff/Arbitro.tiff",
         "picture.tiff",
         "picture_original.tiff"},
    };
    // In the pair case the source is copied as IMG_0007.jpg, which IMG_0007-edit.jpg pairs with by
    // name.
    const std::string source = (test::CorpusDir() / "jpeg/Canon_40D.jpg").string();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::TScratchDir dir;
        const fs::path originals = dir / "originals", edits = dir / "edits";
        fs::create_directories(originals);
        fs::create_directories(edits);
        fs::copy_file(source, originals / "IMG_0007.jpg");
        const fs::path file = edits / c.fileName;
        // restore cases start from an edited copy of the sample. write starts from the sample's
        // own bytes.
        const Bytes first = c.command[0] == "restore" ? test::EditedCopy(c.sample) : test::ReadFile(c.sample);
        test::WriteFile(file, first);
        // The time has a non-zero nanosecond part, so both fields are checked after the run.
        const timespec old = {978307200, 123456789};  // 2001-01-01
        const timespec times[2] = {old, old};
        // Sets both access and modification time, following links.
        ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
        // The shoot form passes the two folders; the others pass the source and the file.
        auto withFlags = [&](std::vector<std::string> flags) {
            std::vector<std::string> args = c.command;
            args.insert(args.end(), flags.begin(), flags.end());
            if (c.pair) {
                args.insert(args.end(), {originals.string(), edits.string()});
            } else {
                args.insert(args.end(), {source, file.string()});
            }
            return args;
        };

        // With both flags the content changes, the old time stays to the nanosecond, and the
        // backup holds the first content.
        ASSERT_EQ(test::RunCli(withFlags({"--preserve-time", "--backup"})).status, 0);
        EXPECT_NE(test::ReadFile(file), first);
        EXPECT_EQ(ModificationTime(file).tv_sec, old.tv_sec);
        EXPECT_EQ(ModificationTime(file).tv_nsec, old.tv_nsec);
        EXPECT_EQ(test::ReadFile(edits / c.backupName), first);

        // Once more: the backup holds the first content still, and without --preserve-time the
        // file's time moves on.
        ASSERT_EQ(test::RunCli(withFlags({"--backup"})).status, 0);
        EXPECT_EQ(test::ReadFile(edits / c.backupName), first);
        EXPECT_GT(ModificationTime(file).tv_sec, old.tv_sec);
        // Exactly two names: the second --backup run made no other backup file.
        EXPECT_EQ(NamesIn(edits), (std::vector<std::string>{c.fileName, c.backupName}));
    }
}

}  // namespace
}  // namespace lumivo
