// What lumivo-cli does with names that are no regular file (a FIFO without a writer, a folder, a
// device) and with huge sparse files: every command ends at once, as for any unreadable file, and
// none reads more of a file than its metadata.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "exif/platform/file_stream.h"
#include "restore/picture_fixtures.h"
#include "exif/tiff/tag_ids.h"
#include "exif/tiff/tiff_types.h"
#include "support/shell.h"
#include "support/tiff_builder.h"
#include "support/test_support.h"

namespace lumivo {
namespace {

namespace fs = std::filesystem;
using test::Bytes;

// Outcome of one run of the command line tool: the exit status, what it wrote to standard output,
// and what it wrote to standard error.
struct TCliRun {
    int status;
    std::string out;
    std::string err;
};

// Killed after a minute: a command that waits for a FIFO's writer would wait for ever. A single
// allocation of a gigabyte or more ends an instrumented run, as holding a huge file whole would.
TCliRun RunCli(const fs::path& folder, const std::vector<std::string>& args) {
    // The `${ASAN_OPTIONS:+...:}` form adds the allocation cap to any options already set, and
    // adds no stray colon when none are set. The cap is 1000 MB, so a gigabyte allocation ends the
    // run. `timeout -s KILL` stops a command that blocks, for example one opening a FIFO that no
    // writer ever opens.
    std::string command = "ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}max_allocation_size_mb=1000\" timeout -s KILL 60 " +
                          test::ShellQuote(LUMIVO_CLI);
    for (const auto& a : args) command += " " + test::ShellQuote(a);
    const fs::path errors = folder / ".stderr";
    // Standard error goes to a file inside the folder, because the run's result gives only the
    // status and standard output.
    test::TRun run = test::RunCommand("(" + command + " 2>" + test::ShellQuote(errors.string()) + ")");
    Bytes err = test::ReadFile(errors);
    // The stderr file is removed, so the folder's listing after the run matches the listing taken
    // before it.
    fs::remove(errors);
    return {run.status, run.out, std::string(err.begin(), err.end())};
}

using ::lumivo::test::Corpus;

// Sorted, so two listings compare equal whatever order the directory iterator gives.
std::vector<std::string> NamesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

struct TKind {
    const char* name;
    // Makes the thing in the folder and answers its name.
    std::function<std::string(const fs::path&)> make;
};

struct TUse {
    const char* name;
    // The command line with the special name in its place; source and destination are regular.
    std::function<std::vector<std::string>(const std::string& special, const std::string& source,
                                           const std::string& destination)>
        args;
};

// Each name ends in .jpg, so the extension gives no reason to skip it. Only the refusal of a file
// that is not regular can stop it. The device lies outside the folder, so it adds no name there.
const TKind Kinds[] = {
    {"Fifo",
     [](const fs::path& dir) {
         std::string path = (dir / "fifo.jpg").string();
         // EXPECT rather than ASSERT, because ASSERT needs a function that returns void, and this
         // lambda returns the path.
         EXPECT_EQ(::mkfifo(path.c_str(), 0600), 0);
         return path;
     }},
    {"Folder",
     [](const fs::path& dir) {
         fs::create_directory(dir / "folder.jpg");
         return (dir / "folder.jpg").string();
     }},
    {"Device", [](const fs::path&) { return std::string("/dev/null"); }},
};

// These printers let gtest show a parameter by its name instead of its raw bytes.
void PrintTo(const TKind& kind, std::ostream* out) {
    *out << kind.name;
}
void PrintTo(const TUse& use, std::ostream* out) {
    *out << use.name;
}

using Args = std::vector<std::string>;
// Each use puts the special name in exactly one role. The other argument slots get the regular
// Canon source or the regular edit.jpg.
const TUse Uses[] = {
    {"ShowInput", [](const std::string& s, const std::string&, const std::string&) { return Args{"show", s}; }},
    {"TagsInput", [](const std::string& s, const std::string&, const std::string&) { return Args{"tags", s}; }},
    {"XmpInput", [](const std::string& s, const std::string&, const std::string&) { return Args{"xmp", s}; }},
    {"IptcInput", [](const std::string& s, const std::string&, const std::string&) { return Args{"iptc", s}; }},
    {"SegmentsInput",
     [](const std::string& s, const std::string&, const std::string&) { return Args{"segments", s}; }},
    {"ThumbnailInput",
     [](const std::string& s, const std::string&, const std::string& d) {
         // The thumbnail goes to a new name. If the command made that file anyway, the listing
         // check at the end would catch it.
         return Args{"thumbnail", s, d + ".thumb.jpg"};
     }},
    {"RestoreSource",
     [](const std::string& s, const std::string&, const std::string& d) { return Args{"restore", s, d}; }},
    {"RestoreDestination",
     [](const std::string& s, const std::string& src, const std::string& d) {
         return Args{"restore", src, s, d};
     }},
    {"RestoreDestinationWithBackup",
     [](const std::string& s, const std::string& src, const std::string& d) {
         return Args{"restore", "--backup", "--preserve-time", src, s, d};
     }},
    {"WriteSource",
     [](const std::string& s, const std::string&, const std::string& d) { return Args{"write", s, d}; }},
    {"WriteTarget",
     [](const std::string& s, const std::string& src, const std::string& d) { return Args{"write", src, s, d}; }},
    {"WriteTargetWithBackup",
     [](const std::string& s, const std::string& src, const std::string& d) {
         return Args{"write", "--backup", "--preserve-time", src, s, d};
     }},
};

class NotARegularFile : public testing::TestWithParam<std::tuple<TKind, TUse>> {};

TEST_P(NotARegularFile, IsRefusedBeforeAnyReadAndTheRestGoesOn) {
    const auto& [kind, use] = GetParam();
    test::TScratchDir dir;
    const std::string special = kind.make(dir.Path());
    const fs::path destination = dir / "edit.jpg";
    const Bytes content = test::EditedCopy(Corpus("jpeg/DSCN0010.jpg"));
    test::WriteFile(destination, content);
    const std::vector<std::string> before = NamesIn(dir.Path());
    const Args args = use.args(special, Corpus("jpeg/Canon_40D.jpg").string(), destination.string());
    // Uses whose names end in "Source" feed the special name to restore or write as their source.
    // Input uses such as "ShowInput" do not match this.
    const bool sourceRole = std::string(use.name).ends_with("Source");
    // Examples: "RestoreDestinationWithBackup" (restore, not a source) gives true; "WriteSource"
    // gives false; "ThumbnailInput" gives false because its command is neither restore nor write.
    const bool destinationRole = args[0] == "restore" || args[0] == "write" ? !sourceRole : false;

    TCliRun run = RunCli(dir.Path(), args);

    // A refused name makes the whole run exit with status 1, even when a later argument succeeds.
    EXPECT_EQ(run.status, 1) << run.out << run.err;
    // The refusal names the path in double quotes, so the check needs the exact path the test
    // passed.
    const std::string refusal = "\"" + special + "\" is not a regular file";
    EXPECT_NE((run.out + run.err).find(refusal), std::string::npos) << run.out << run.err;
    if (destinationRole) {
        // The regular destination after it is done all the same.
        EXPECT_NE(run.out.find(destination.string() + ": "), std::string::npos) << run.out;
        EXPECT_EQ(run.out.find(destination.string() + ": failed"), std::string::npos) << run.out;
    } else {
        // When the special name is a source or an input, the regular destination must keep every
        // byte it had.
        EXPECT_EQ(test::ReadFile(destination), content);
    }
    std::vector<std::string> after = NamesIn(dir.Path());
    // Only the backup of the regular destination may add a name. Every other new entry, such as a
    // thumbnail, fails the comparison.
    if (destinationRole) std::erase(after, "edit_original.jpg");
    EXPECT_EQ(after, before) << "nothing made beside it";
}

// Three kinds times twelve uses gives 36 cases. Each case is named by joining the two names, for
// example "FifoShowInput".
INSTANTIATE_TEST_SUITE_P(Cases, NotARegularFile, testing::Combine(testing::ValuesIn(Kinds), testing::ValuesIn(Uses)),
                         [](const auto& tc) {
                             return std::string(std::get<0>(tc.param).name) + std::get<1>(tc.param).name;
                         });

// FIFOs found while walking the folders are passed over without error. b.jpg is skipped, so
// b-edit.jpg finds no original. The FIFO c.jpg among the edits is never reported, and the run
// still exits with 0.
TEST(NotARegularFile, APairedShootPassesOverFifosInBothFolders) {
    test::TScratchDir dir;
    const fs::path originals = dir / "originals", edits = dir / "edits";
    fs::create_directories(originals);
    fs::create_directories(edits);
    fs::copy_file(Corpus("jpeg/Canon_40D.jpg"), originals / "a.jpg");
    ASSERT_EQ(::mkfifo((originals / "b.jpg").c_str(), 0600), 0);
    test::WriteFile(edits / "a-edit.jpg", test::EditedCopy(Corpus("jpeg/DSCN0010.jpg")));
    test::WriteFile(edits / "b-edit.jpg", test::EditedCopy(Corpus("jpeg/DSCN0010.jpg")));
    ASSERT_EQ(::mkfifo((edits / "c.jpg").c_str(), 0600), 0);

    TCliRun run = RunCli(dir.Path(), {"restore", "--pair", originals.string(), edits.string()});

    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_NE(run.out.find((edits / "a-edit.jpg").string() + ": restored from "), std::string::npos) << run.out;
    EXPECT_NE(run.out.find((edits / "b-edit.jpg").string() + ": no original"), std::string::npos) << run.out;
    // "c.jpg" must not appear anywhere in the output, not even as a skipped entry.
    EXPECT_EQ(run.out.find("c.jpg"), std::string::npos) << run.out;
}

// A huge sparse file: the same picture with a 4 GiB hole after it gives what the picture gives,
// and one without any picture fails as a small unknown file does.
constexpr uintmax_t FourGiB = uintmax_t{4} << 30;

// The search goes on past each inserted text, so a replacement that contains `from` is not
// replaced again. For example, each sparse.jpg path in a JSON report becomes the photo.jpg path.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    for (size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size()) text.replace(at, from.size(), to);
    return text;
}

TEST(SparseInput, APictureFollowedByAHugeHoleReadsAsThePicture) {
    test::TScratchDir dir;
    const fs::path photo = dir / "photo.jpg", sparse = dir / "sparse.jpg";
    fs::copy_file(Corpus("jpeg/Kodak_CX7530.jpg"), photo);
    fs::copy_file(photo, sparse);
    // Extending the file leaves a hole after the picture, so the 4 GiB file takes almost no disk
    // space.
    fs::resize_file(sparse, FourGiB);
    for (const char* command : {"show", "tags", "xmp", "iptc", "segments"}) {
        SCOPED_TRACE(command);
        TCliRun plain = RunCli(dir.Path(), {command, "--json", photo.string()});
        TCliRun holed = RunCli(dir.Path(), {command, "--json", sparse.string()});
        EXPECT_EQ(holed.status, plain.status) << holed.err;
        // The reports may name the file, so the sparse path is renamed before the outputs are
        // compared.
        EXPECT_EQ(Replaced(holed.out, sparse.string(), photo.string()), plain.out);
    }
    // Used as the source of restore and write, the sparse picture is read as the picture alone,
    // and both commands succeed.
    for (const char* command : {"restore", "write"}) {
        SCOPED_TRACE(command);
        const fs::path edit = dir / (std::string(command) + ".jpg");
        test::WriteFile(edit, test::EditedCopy(Corpus("jpeg/DSCN0010.jpg")));
        TCliRun run = RunCli(dir.Path(), {command, sparse.string(), edit.string()});
        EXPECT_EQ(run.status, 0) << run.out << run.err;
    }
}

// The walk to the end of the image reads the scan for its EOI marker, but passes over holes.
TEST(SparseInput, TheWalkToTheEndOfTheImagePassesOverHoles) {
    test::TScratchDir dir;
    Bytes picture = test::ReadFile(Corpus("jpeg/Kodak_CX7530.jpg"));
    // The picture must end in D9. Cutting two bytes then removes the marker that ends the image.
    ASSERT_EQ(picture.back(), 0xD9);
    picture.resize(picture.size() - 2);
    const fs::path cut = dir / "cut.jpg", holed = dir / "holed.jpg", late = dir / "late.jpg";
    test::WriteFile(cut, picture);
    test::WriteFile(holed, picture);
    // 1 << 40 is one tebibyte of hole, with no end marker after it.
    fs::resize_file(holed, uintmax_t{1} << 40);
    // The end of the image only after a terabyte of nothing.
    test::WriteFile(late, picture);
    fs::resize_file(late, uintmax_t{1} << 40);
    {
        // The end marker is written at offset 1099511627776, so the file ends 2 bytes later with
        // the marker after a terabyte of nothing.
        TFileStream file(late.string(), fmOpenReadWrite | fmShareExclusive);
        file.Seek(0, TSeekOrigin::soEnd);
        const uint8_t eoi[] = {0xFF, 0xD9};
        file.WriteBuffer(eoi, 2);
    }

    TCliRun plain = RunCli(dir.Path(), {"segments", cut.string()});
    TCliRun withHole = RunCli(dir.Path(), {"segments", holed.string()});
    TCliRun endLate = RunCli(dir.Path(), {"segments", late.string()});

    EXPECT_EQ(withHole.status, plain.status) << withHole.err;
    EXPECT_EQ(withHole.out, plain.out);
    EXPECT_EQ(endLate.status, 0) << endLate.err;
    // The late file lists every segment of the cut file, then one more line starting with the
    // hole's length, 1099511627776, for the D9 marker of size 2.
    EXPECT_EQ(endLate.out, plain.out + std::to_string((uintmax_t{1} << 40)) + " D9 2 -\n");
}

TEST(SparseInput, AHugeFileWithoutAPictureFailsAtOnce) {
    test::TScratchDir dir;
    const fs::path small = dir / "small.jpg", huge = dir / "huge.jpg", edit = dir / "edit.jpg";
    // Both inputs are all zeros: 4096 written bytes, and 4 GiB of hole. Neither holds a picture,
    // so they differ only in size.
    test::WriteFile(small, Bytes(4096, 0));
    test::WriteFile(huge, {});
    fs::resize_file(huge, FourGiB);
    const Bytes content = test::EditedCopy(Corpus("jpeg/DSCN0010.jpg"));
    test::WriteFile(edit, content);
    const std::vector<Args> commands = {{"show"}, {"tags"}, {"xmp"}, {"iptc"}, {"segments"}, {"restore"}, {"write"}};
    for (const Args& command : commands) {
        SCOPED_TRACE(command[0]);
        auto run = [&](const fs::path& input) {
            Args args = command;
            args.push_back(input.string());
            // Restore and write take edit.jpg as their second argument. Show, tags, xmp, iptc and
            // segments take only the input.
            if (command[0] == "restore" || command[0] == "write") args.push_back(edit.string());
            return RunCli(dir.Path(), args);
        };
        TCliRun forSmall = run(small), forHuge = run(huge);
        EXPECT_EQ(forHuge.status, 1) << forHuge.err;
        EXPECT_EQ(forHuge.status, forSmall.status);
        // The error text must match the small file's text once the name is replaced, so size alone
        // changes nothing.
        EXPECT_EQ(Replaced(forHuge.err, huge.string(), small.string()), forSmall.err);
        // A failed restore or write leaves the edit byte for byte as it was.
        EXPECT_EQ(test::ReadFile(edit), content);
    }
}

// A value whose count claims more than a gigabyte of a sparse file is read only as far as a source
// may hold: the source is refused with the limit named, before a gigabyte is taken.
TEST(SparseInput, AValueClaimingMoreThanASourceMayHoldRefusesTheSource) {
    test::TScratchDir dir;
    // 1,500,000,000 bytes is more than a gigabyte. Reading a value that long would break the 1000
    // MB allocation cap set in RunCli.
    constexpr int32_t Claimed = 1500000000;
    const Bytes tiff = test::BuildTiff(false, {{{{ttMake, tdAscii, 6, test::Ascii("Canon")},
                                                 {ttXMP, tdByte, Claimed, {}, -1, 8u}}}});
    const fs::path source = dir / "claims.tif", edit = dir / "edit.jpg";
    test::WriteFile(source, tiff);
    // Growing the file to 2 GiB makes it bigger than the claimed count, so the file's size alone
    // does not refuse the value. The refusal has to come from the per-source limit.
    fs::resize_file(source, uintmax_t{2} << 30);
    const Bytes content = test::EditedCopy(Corpus("jpeg/DSCN0010.jpg"));
    test::WriteFile(edit, content);
    for (const char* command : {"restore", "write"}) {
        SCOPED_TRACE(command);
        TCliRun run = RunCli(dir.Path(), {command, source.string(), edit.string()});
        EXPECT_EQ(run.status, 1) << run.err;
        // The message must name the limit in MiB as the reason the source was refused.
        EXPECT_NE((run.out + run.err).find("MiB one source may hold"), std::string::npos) << run.out << run.err;
        EXPECT_EQ(test::ReadFile(edit), content);
    }
}

}  // namespace
}  // namespace lumivo
