// XMP sidecars as what write and restore save into: NAME.xmp made or updated beside a picture,
// and with restore --pair --sidecars beside each edit instead of the edit.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/xattr.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "exif/model/exif_data.h"
#include "exif/model/exif_from_xmp.h"
#include "exif/base/metadata_block.h"
#include "restore/picture_fixtures.h"
#include "support/cli_runner.h"
#include "support/test_support.h"

namespace lumivo {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::ordered_json;
using test::Bytes;

// A packet with a label from its own namespace and an old camera model; the tests expect the model
// to be replaced and the label to survive.
const std::string Packet =
    "<?xpacket begin=\"\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?><x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
    "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"><rdf:Description rdf:about=\"\" "
    "xmlns:my=\"http://example.com/ns/my/\" xmlns:tiff=\"http://ns.adobe.com/tiff/1.0/\"><my:Label>keep "
    "me</my:Label><tiff:Model>Old model</tiff:Model></rdf:Description></rdf:RDF></x:xmpmeta><?xpacket end=\"w\"?>";

// The camera model a sidecar tells, read back as a source reads one.
std::string ModelIn(const fs::path& sidecar) {
    // Reads the sidecar the way a source reads one: the bytes are set as a lazily loaded XMP
    // packet and converted to Exif, and the model is returned.
    TExifData data;
    data.XMPPacket().SetDataToLazyLoad(CopyToMetadataBlock(test::ReadFile(sidecar)));
    LoadExifFromXMP(data);
    return data.CameraModel();
}

// A plain byte search of the whole file, with no XMP parsing.
bool Holds(const fs::path& file, const std::string& text) {
    const Bytes bytes = test::ReadFile(file);
    return std::string(bytes.begin(), bytes.end()).find(text) != std::string::npos;
}

const std::string Source = test::Corpus("jpeg/Canon_40D.jpg").string();

// Runs for both commands, with one source and two destinations: a sidecar path that does not exist
// yet and an existing sidecar.
TEST(SidecarDestination, WriteAndRestoreMakeANewSidecarAndUpdateAnExistingOne) {
    for (const char* command : {"write", "restore"}) {
        SCOPED_TRACE(command);
        test::TScratchDir dir;
        const fs::path made = dir / "new.xmp", existing = dir / "old.xmp";
        test::WriteFile(existing, test::BytesOf(Packet));
        test::TRun run = test::RunCli({command, "--json", Source, made.string(), existing.string()});
        ASSERT_EQ(run.status, 0) << run.out;
        const json report = json::parse(run.out);
        // One result per destination, in the order given.
        ASSERT_EQ(report["results"].size(), 2u);
        for (const json& result : report["results"]) {
            EXPECT_EQ(result["ok"], true) << result.dump();
            EXPECT_EQ(result["error"], nullptr);
        }
        EXPECT_EQ(ModelIn(made), "Canon EOS 40D");
        EXPECT_EQ(ModelIn(existing), "Canon EOS 40D");
        EXPECT_TRUE(Holds(existing, "keep me"));
        // A second save finds nothing to change.
        const Bytes before = test::ReadFile(made);
        ASSERT_EQ(test::RunCli({command, Source, made.string()}).status, 0);
        EXPECT_EQ(test::ReadFile(made), before);
        // No backup or temporary file may remain beside the sidecars.
        EXPECT_EQ(dir.FileNames(), (std::vector<std::string>{"new.xmp", "old.xmp"}));
    }
}

// The sidecar is cut off halfway through its packet; the run must exit with status 1, name the
// damage and leave the bytes as they were.
TEST(SidecarDestination, ADamagedSidecarFailsAndIsLeftAsItWas) {
    test::TScratchDir dir;
    const fs::path damaged = dir / "IMG_1.xmp";
    const Bytes content = test::BytesOf(Packet.substr(0, Packet.size() / 2));
    test::WriteFile(damaged, content);
    test::TRunWithErrors run = test::RunCliWithErrors(dir.Path(), {"write", Source, damaged.string()});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("XMP sidecar file is damaged: its packet cannot be read"), std::string::npos) << run.err;
    EXPECT_EQ(test::ReadFile(damaged), content);
}

// The dry run reports "added" for the new sidecar and "replaced" for the existing one without
// touching either; after a real restore both report "unchanged".
TEST(SidecarDestination, DryRunSaysWhatThePacketWouldGetAndWritesNothing) {
    test::TScratchDir dir;
    const fs::path made = dir / "new.xmp", existing = dir / "old.xmp";
    test::WriteFile(existing, test::BytesOf(Packet));
    auto xmpChanges = [&] {
        test::TRun run = test::RunCli({"restore", "--dry-run", "--json", Source, made.string(), existing.string()});
        EXPECT_EQ(run.status, 0) << run.out;
        const json report = json::parse(run.out);
        return std::vector<std::string>{report["results"][0]["changes"]["xmp"],
                                        report["results"][1]["changes"]["xmp"]};
    };
    EXPECT_EQ(xmpChanges(), (std::vector<std::string>{"added", "replaced"}));
    EXPECT_FALSE(fs::exists(made));
    EXPECT_EQ(test::ReadFile(existing), test::BytesOf(Packet));
    ASSERT_EQ(test::RunCli({"restore", Source, made.string(), existing.string()}).status, 0);
    EXPECT_EQ(xmpChanges(), (std::vector<std::string>{"unchanged", "unchanged"}));
}

// The second name reaches the same file through "./". With two jobs, the file is still made once
// and then updated, and only one file is left.
TEST(SidecarDestination, OneSidecarUnderTwoNamesIsMadeOnceThenUpdated) {
    test::TScratchDir dir;
    const fs::path name = dir / "IMG_1.xmp";
    const std::string other = (dir.Path() / "." / "IMG_1.xmp").string();
    test::TRun run = test::RunCli({"restore", "--jobs", "2", "--json", Source, name.string(), other});
    ASSERT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(ModelIn(name), "Canon EOS 40D");
    EXPECT_EQ(dir.FileNames(), std::vector<std::string>{"IMG_1.xmp"});
}

// The existing sidecar gets an old modification time, so that --preserve-time can be checked after
// its content changes.
TEST(SidecarDestination, PreserveTimeAndBackupOnANewAndAnExistingSidecar) {
    test::TScratchDir dir;
    const fs::path made = dir / "new.xmp", existing = dir / "old.xmp";
    test::WriteFile(existing, test::BytesOf(Packet));
    const timespec old = {978307200, 0};  // 2001-01-01
    const timespec times[2] = {old, old};
    ASSERT_EQ(::utimensat(AT_FDCWD, existing.c_str(), times, 0), 0);
    test::TRun run =
        test::RunCli({"restore", "--json", "--preserve-time", "--backup", Source, made.string(), existing.string()});
    ASSERT_EQ(run.status, 0) << run.out;
    // Nothing to back up of the new one, and no time of its own to keep.
    EXPECT_EQ(dir.FileNames(), (std::vector<std::string>{"new.xmp", "old.xmp", "old_original.xmp"}));
    EXPECT_EQ(test::ReadFile(dir / "old_original.xmp"), test::BytesOf(Packet));
    EXPECT_EQ(ModelIn(existing), "Canon EOS 40D");
    struct stat info {};
    ASSERT_EQ(::stat(existing.c_str(), &info), 0);
    // Only the seconds of the modification time are compared.
    EXPECT_EQ(info.st_mtim.tv_sec, old.tv_sec);
    EXPECT_EQ(ModelIn(made), "Canon EOS 40D");
}

// Pairs originals with edits by stem and writes each sidecar beside its edit. IMG_2-edit.jpg is
// paired with IMG_2.jpg, so its sidecar carries that original's model.
TEST(SidecarDestination, PairedSidecarsGoBesideTheEditsWhichStayUntouched) {
    test::TScratchDir dir;
    const fs::path originals = dir / "originals", edits = dir / "edits";
    fs::create_directories(originals);
    fs::create_directories(edits);
    fs::copy_file(Source, originals / "IMG_1.jpg");
    fs::copy_file(test::Corpus("jpeg/DSCN0010.jpg"), originals / "IMG_2.jpg");
    const Bytes edit = test::EditedCopy(test::Corpus("jpeg/Kodak_CX7530.jpg"));
    // Two edits of one stem would share IMG_1.xmp: the first in path order has it.
    for (const char* name : {"IMG_1.jpg", "IMG_1.tif", "IMG_2-edit.jpg"}) test::WriteFile(edits / name, edit);
    const std::string originalsDir = originals.string(), editsDir = edits.string();

    // The dry run already reports the conflict over IMG_1.xmp and exits with status 1, and it
    // writes nothing.
    test::TRun plan = test::RunCli({"restore", "--pair", "--sidecars", "--dry-run", originalsDir, editsDir});
    EXPECT_EQ(plan.status, 1);
    EXPECT_NE(plan.out.find((edits / "IMG_1.xmp").string() + ": from " + (originals / "IMG_1.jpg").string()),
              std::string::npos)
        << plan.out;
    EXPECT_NE(plan.out.find((edits / "IMG_1.tif").string() + ": no sidecar of its own: " +
                            (edits / "IMG_1.xmp").string() + " is the sidecar of " + (edits / "IMG_1.jpg").string()),
              std::string::npos)
        << plan.out;
    EXPECT_FALSE(fs::exists(edits / "IMG_1.xmp"));

    test::TRun run = test::RunCli({"restore", "--pair", "--sidecars", "--json", "--quiet", originalsDir, editsDir});
    EXPECT_EQ(run.status, 1) << run.out;
    const json report = json::parse(run.out);
    std::vector<std::string> ok, failed;
    for (const json& result : report["results"])
        (result["ok"] == true ? ok : failed).push_back(fs::path(result["file"].get<std::string>()).filename());
    EXPECT_EQ(ok, (std::vector<std::string>{"IMG_1.xmp", "IMG_2-edit.xmp"}));
    EXPECT_EQ(failed, std::vector<std::string>{"IMG_1.xmp"});
    EXPECT_EQ(ModelIn(edits / "IMG_1.xmp"), "Canon EOS 40D");
    EXPECT_EQ(ModelIn(edits / "IMG_2-edit.xmp"), "COOLPIX P6000");
    // Restoring into sidecars leaves every edit byte for byte as it was written.
    for (const char* name : {"IMG_1.jpg", "IMG_1.tif", "IMG_2-edit.jpg"}) EXPECT_EQ(test::ReadFile(edits / name), edit);
}

// Lists only entries whose names start with ".lumivo-", the prefix of the temporary files these
// checks look for.
std::vector<std::string> Leftovers(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with(".lumivo-")) names.push_back(name);
    }
    return names;
}

// Stopped at each file operation in turn, a new sidecar is absent or whole and an existing one
// old or whole; what a stopped run left goes with the next run.
TEST(SidecarDestination, KilledAtEveryStepASidecarIsNeverHalfWritten) {
    // Each pass stops the run at file operation 1, 2, 3 and so on, until a run completes or 500 is
    // reached.
    for (const bool exists : {false, true}) {
        SCOPED_TRACE(exists ? "existing sidecar" : "new sidecar");
        test::TScratchDir dir;
        const fs::path sidecar = dir / "IMG_1.xmp";
        bool completed = false;
        uint64_t at = 1;
        for (; at <= 500 && !completed; ++at) {
            SCOPED_TRACE("killed at file operation " + std::to_string(at));
            // Empties the folder before each try, so that what one stopped run left does not carry
            // into the next.
            for (const auto& entry : fs::directory_iterator(dir.Path())) fs::remove(entry.path());
            if (exists) test::WriteFile(sidecar, test::BytesOf(Packet));
            ::setenv("LUMIVO_KILL_AT_FILE_OP", std::to_string(at).c_str(), 1);
            completed = test::RunCli({"restore", "--quiet", Source, sidecar.string()}).status == 0;
            ::unsetenv("LUMIVO_KILL_AT_FILE_OP");
            // A missing sidecar is allowed only when it was new and the run was stopped.
            if (!fs::exists(sidecar)) {
                EXPECT_FALSE(exists || completed);
                continue;
            }
            // The sidecar is either the old packet or the full new one; an existing sidecar keeps
            // its label either way, and at most one temporary file may remain.
            const bool old = exists && test::ReadFile(sidecar) == test::BytesOf(Packet);
            EXPECT_TRUE(old || ModelIn(sidecar) == "Canon EOS 40D");
            EXPECT_TRUE(!exists || Holds(sidecar, "keep me"));
            EXPECT_LE(Leftovers(dir.Path()).size(), 1u);
        }
        EXPECT_TRUE(completed) << "the run never got through all its file operations";
        // The loop's ++at runs once more after the completing run, so a run that completed at
        // operation 5 leaves at at 6; the check therefore needs at least five tries.
        EXPECT_GT(at, 5u) << "a run was stopped at each of its steps";
        EXPECT_TRUE(Leftovers(dir.Path()).empty());
        // What a stopped run left in the folder of a sidecar yet to be made goes with the next run.
        fs::remove(sidecar);
        // A leftover with the user.lumivo.temp extended attribute; the next run in this folder
        // must remove it.
        const fs::path leftover = dir / ".lumivo-a1b2c3";
        test::WriteFile(leftover, test::BytesOf(Packet));
        ASSERT_EQ(::setxattr(leftover.c_str(), "user.lumivo.temp", "1", 1, 0), 0);
        ASSERT_EQ(test::RunCli({"restore", "--quiet", Source, sidecar.string()}).status, 0);
        EXPECT_TRUE(Leftovers(dir.Path()).empty());
    }
}

}  // namespace
}  // namespace lumivo
