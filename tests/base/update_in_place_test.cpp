/*
 * Tests UpdateFileInPlace, UpdateStreamInPlace and UpdateObjectInPlace with a saver that writes a
 * fixed Exif block into JPEG pictures. Expected runs the same rewrite in memory, so every test
 * compares the result with what the rewriter itself produces. A file is replaced in one of two
 * ways. Usually a new file is written and renamed over the old one, which gives it a new inode.
 * When the picture has hard links, or when its owner, group or security attribute cannot be
 * carried over, the original is rewritten and keeps its inode. Each test checks that ownership,
 * mode bits, extended attributes and ACLs survive, that no temporary file is left, and that a
 * failure leaves the picture whole.
 */
#include "exif/base/update_in_place.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>

#include "exif/base/exif_exceptions.h"
#include "exif/base/jpeg_header_parser.h"
#include "exif/base/jpeg_writer.h"
#include "exif/platform/fault_injection.h"
#include "exif/platform/file_stream.h"
#include "exif/platform/temp_file.h"
#include "small_file_system.h"
#include "support/file_attributes.h"
#include "support/test_support.h"

namespace fs = std::filesystem;

namespace lumivo {
namespace {

using test::Acl;
using test::Attribute;
using test::Bytes;
using test::BytesOf;
using test::Jpeg;
using test::RunAs;
using test::Segment;
using test::SetAttribute;
using test::TScratchDir;
using namespace test::acl;

// Chooses a save method for JPEG pictures that puts a fixed Exif block into them.
class TExifSaver : public test::TFixedSource {
public:
    using TFixedSource::TFixedSource;

    // A non-JPEG stream gets an empty TSaveMethod, which the update calls turn into
    // EUnsupportedGraphicFormat, as the text-file tests show. Both lambdas capture this, so the
    // saver must outlive any use of the function it returns.
    TGetSaveMethod Chooser() {
        return [this](TStream& stream) -> TSaveMethod {
            if (!StreamIsJPEG(stream)) return {};
            return [this](TStream& in, TStream& out) { RewriteJPEGWithMetadata(in, out, this, nullptr); };
        };
    }
};

// A little-endian TIFF header followed by two zero bytes: the Exif content that replaces the old
// block.
const Bytes NewTiff = {'I', 'I', 0x2A, 0, 8, 0, 0, 0, 0, 0};
// A big-endian Exif APP1 segment that the save has to replace.
const Bytes OldExif = Segment(0xE1, test::ExifPayload('M'));

// Builds a new saver and memory streams on each call, so nothing is shared with the saver of the
// test itself.
Bytes Expected(const Bytes& input) {
    TExifSaver saver(NewTiff);
    auto in = test::StreamOf(input);
    TMemoryStream out;
    RewriteJPEGWithMetadata(*in, out, &saver, nullptr);
    return test::ContentOf(out);
}

// Mode 0640, owner read-write and group read, must survive the rename of the new file.
TEST(UpdateFileInPlace, ReplacesTheFileAndLeavesNoTemporaryBehind) {
    TScratchDir dir;
    Bytes input = Jpeg({OldExif});
    test::WriteFile(dir / "photo.jpg", input);
    ::chmod((dir / "photo.jpg").c_str(), 0640);
    TExifSaver saver(NewTiff);
    UpdateFileInPlace((dir / "photo.jpg").string(), saver.Chooser());
    EXPECT_EQ(test::ReadFile(dir / "photo.jpg"), Expected(input));
    EXPECT_EQ(dir.FileNames(), std::vector<std::string>{"photo.jpg"});
    EXPECT_EQ(fs::status(dir / "photo.jpg").permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

// The save writes through the link to its target. The link stays a link, and no temporary file
// appears in the link's folder.
TEST(UpdateFileInPlace, ReplacesTheFileALinkNamesAndKeepsTheLink) {
    TScratchDir dir;
    fs::create_directory(dir / "real");
    Bytes input = Jpeg({OldExif});
    test::WriteFile(dir / "real" / "photo.jpg", input);
    fs::create_symlink("real/photo.jpg", dir / "link.jpg");
    TExifSaver saver(NewTiff);
    UpdateFileInPlace((dir / "link.jpg").string(), saver.Chooser());
    EXPECT_TRUE(fs::is_symlink(dir / "link.jpg"));
    EXPECT_EQ(test::ReadFile(dir / "real" / "photo.jpg"), Expected(input));
    EXPECT_EQ(dir.FileNames(), (std::vector<std::string>{"link.jpg", "real"}));
}

// The unsupported format is found before anything is written, so the text and the folder stay as
// they were.
TEST(UpdateFileInPlace, ATextFileIsUnsupportedAndStaysAsItWas) {
    TScratchDir dir;
    Bytes text = BytesOf("just some text\n");
    test::WriteFile(dir / "notes.txt", text);
    TExifSaver saver(NewTiff);
    try {
        UpdateFileInPlace((dir / "notes.txt").string(), saver.Chooser());
        FAIL() << "no exception";
    } catch (const EUnsupportedGraphicFormat& e) {
        EXPECT_EQ(e.Message(), "Unsupported graphic format");
    }
    EXPECT_EQ(test::ReadFile(dir / "notes.txt"), text);
    EXPECT_EQ(dir.FileNames(), std::vector<std::string>{"notes.txt"});
}

// The save method writes partial output and then throws. The exception passes through unchanged,
// the original keeps its bytes, and the partly written temporary file is removed.
TEST(UpdateFileInPlace, AFailingSaveLeavesTheFileAndNoTemporary) {
    TScratchDir dir;
    Bytes input = Jpeg({OldExif});
    test::WriteFile(dir / "photo.jpg", input);
    TGetSaveMethod failing = [](TStream&) -> TSaveMethod {
        return [](TStream&, TStream& out) {
            out.WriteBuffer("partial", 7);
            throw EInvalidJPEGHeader();
        };
    };
    EXPECT_THROW(UpdateFileInPlace((dir / "photo.jpg").string(), failing), EInvalidJPEGHeader);
    EXPECT_EQ(test::ReadFile(dir / "photo.jpg"), input);
    EXPECT_EQ(dir.FileNames(), std::vector<std::string>{"photo.jpg"});
}

// A reader that denies sharing for writing makes the save's open fail with EFOpenError before any
// change.
TEST(UpdateFileInPlace, AFileOpenElsewhereIsNotTouched) {
    TScratchDir dir;
    Bytes input = Jpeg({OldExif});
    test::WriteFile(dir / "photo.jpg", input);
    TFileStream reader((dir / "photo.jpg").string(), fmOpenRead | fmShareDenyWrite);
    TExifSaver saver(NewTiff);
    EXPECT_THROW(UpdateFileInPlace((dir / "photo.jpg").string(), saver.Chooser()), EFOpenError);
    EXPECT_EQ(test::ReadFile(dir / "photo.jpg"), input);
}

TEST(UpdateFileInPlace, AMissingFileRaises) {
    TScratchDir dir;
    TExifSaver saver(NewTiff);
    EXPECT_THROW(UpdateFileInPlace((dir / "missing.jpg").string(), saver.Chooser()), EFOpenError);
}

// Ids that no account on the machine is expected to use: the owner of a file, and a user who saves
// it without being its owner.
constexpr uid_t OtherId = 12345;
constexpr uid_t SaverId = 23456;

// A failed stat is recorded as a test failure but still returns a zeroed struct, so the caller
// goes on instead of crashing.
struct stat StatOf(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return info;
}

// A scratch folder the saver may write in, or a skip reason.
std::optional<std::string> GiveFolderToSaver(const TScratchDir& dir) {
    // Returns nullopt when the saver can use the folder, otherwise a reason to skip the test.
    if (::geteuid() != 0) return "changing users needs root";
    if (::chown(dir.Path().c_str(), SaverId, SaverId) != 0) return "the folder cannot be given away";
    // Checked as the saver, because access also needs search permission on every parent folder,
    // which handing over this folder does not give.
    std::string error = RunAs(SaverId, SaverId, [&] {
        if (::access(dir.Path().c_str(), W_OK | X_OK) != 0) throw std::runtime_error("no way to the folder");
    });
    if (!error.empty()) return "the saver cannot reach " + dir.Path().string() + ": " + error;
    return std::nullopt;
}

// Root can give the new file any owner, so the rename path is taken (new inode). The other user's
// owner, group, set-user-id and set-group-id bits all carry over.
TEST(UpdateFileInPlace, RootKeepsAnotherUsersOwnerGroupAndSetIdBits) {
    if (::geteuid() != 0) GTEST_SKIP() << "giving a file away needs root";
    TScratchDir dir;
    Bytes input = Jpeg({OldExif});
    fs::path photo = dir / "photo.jpg";
    test::WriteFile(photo, input);
    ASSERT_EQ(::chown(photo.c_str(), OtherId, OtherId), 0);
    ASSERT_EQ(::chmod(photo.c_str(), 06755), 0);
    ino_t before = StatOf(photo).st_ino;
    TExifSaver saver(NewTiff);
    UpdateFileInPlace(photo.string(), saver.Chooser());
    struct stat after = StatOf(photo);
    EXPECT_NE(after.st_ino, before) << "expected the renamed new file";
    EXPECT_EQ(after.st_uid, OtherId);
    EXPECT_EQ(after.st_gid, OtherId);
    EXPECT_EQ(after.st_mode & 07777, 06755u);
    EXPECT_EQ(test::ReadFile(photo), Expected(input));
    EXPECT_EQ(dir.FileNames(), std::vector<std::string>{"photo.jpg"});
}

// modeAfter is the mode expected after the save, which can differ from mode.
struct TForeignCase {
    const char* name;
    uid_t owner;
    gid_t group;
    mode_t mode;
    mode_t modeAfter;
};

// A saver who cannot give the new file the original's owner or group rewrites the original itself.
class UpdateFileInPlaceAsSaver : public testing::TestWithParam<TForeignCase> {};

// Run as SaverId, who cannot hand the new file to another owner or group, so the original is
// rewritten and the inode stays the same. RunAs returns an empty string when nothing failed.
TEST_P(UpdateFileInPlaceAsSaver, RewritesTheOriginalAndKeepsOwnerAndGroup) {
    const TForeignCase& c = GetParam();
    TScratchDir dir;
    if (auto reason = GiveFolderToSaver(dir)) GTEST_SKIP() << *reason;
    Bytes input = Jpeg({OldExif});
    fs::path photo = dir / "photo.jpg";
    test::WriteFile(photo, input);
    ASSERT_EQ(::chown(photo.c_str(), c.owner, c.group), 0);
    ASSERT_EQ(::chmod(photo.c_str(), c.mode), 0);
    ino_t before = StatOf(photo).st_ino;
    TExifSaver saver(NewTiff);
    EXPECT_EQ(RunAs(SaverId, SaverId, [&] { UpdateFileInPlace(photo.string(), saver.Chooser()); }), "");
    struct stat after = StatOf(photo);
    EXPECT_EQ(after.st_ino, before) << "expected the original rewritten in place";
    EXPECT_EQ(after.st_uid, c.owner);
    EXPECT_EQ(after.st_gid, c.group);
    EXPECT_EQ(after.st_mode & 07777, c.modeAfter);
    EXPECT_EQ(test::ReadFile(photo), Expected(input));
    EXPECT_EQ(dir.FileNames(), std::vector<std::string>{"photo.jpg"});
}

// In GroupTheSaverIsNotIn the saver owns the file, yet the group still cannot be passed to a new
// file.
INSTANTIATE_TEST_SUITE_P(Cases, UpdateFileInPlaceAsSaver,
                         testing::Values(TForeignCase{"OwnerIsAnotherUser", OtherId, OtherId, 0666, 0666},
                                         // The set-id bits must not end up on a file of the saver's.
                                         TForeignCase{"SetIdBitsOfAnotherUser", OtherId, OtherId, 06777,
                                                      0777},
                                         TForeignCase{"GroupTheSaverIsNotIn", SaverId, OtherId, 0644, 0644}),
                         [](const auto& tc) { return tc.param.name; });

// A rename would split the two names onto different inodes. Copying back keeps one inode with two
// links, and both names show the new content.
TEST(UpdateFileInPlace, EveryNameOfAHardLinkSeesTheNewContent) {
    TScratchDir dir;
    Bytes input = Jpeg({OldExif});
    test::WriteFile(dir / "photo.jpg", input);
    fs::create_hard_link(dir / "photo.jpg", dir / "other.jpg");
    ino_t before = StatOf(dir / "photo.jpg").st_ino;
    TExifSaver saver(NewTiff);
    UpdateFileInPlace((dir / "photo.jpg").string(), saver.Chooser());
    for (const char* name : {"photo.jpg", "other.jpg"}) {
        struct stat after = StatOf(dir / name);
        EXPECT_EQ(after.st_ino, before) << name;
        EXPECT_EQ(after.st_nlink, 2u) << name;
        EXPECT_EQ(test::ReadFile(dir / name), Expected(input)) << name;
    }
    EXPECT_EQ(dir.FileNames(), (std::vector<std::string>{"other.jpg", "photo.jpg"}));
}

// The attribute values include embedded NUL and 0xFF bytes and an empty value, so the copy must
// use explicit lengths. With an access ACL, the group bits of the mode come from its mask (4),
// which gives the 0640 checked below.
TEST(UpdateFileInPlace, ExtendedAttributesAndTheACLComeAlong) {
    TScratchDir dir;
    Bytes input = Jpeg({OldExif});
    fs::path photo = dir / "photo.jpg";
    test::WriteFile(photo, input);
    const std::pair<const char*, std::string> userAttributes[] = {
        {"user.lumivo", "kept"}, {"user.binary", std::string("a\0b\xFF", 4)}, {"user.empty", ""}};
    for (const auto& [name, value] : userAttributes) {
        if (!SetAttribute(photo, name, value))
            GTEST_SKIP() << "no user attributes here: " << std::strerror(errno);
    }
    if (!SetAttribute(photo, "system.posix_acl_access",
                      Acl({{UserObj, 6, NoId},
                           {User, 4, OtherId},
                           {GroupObj, 4, NoId},
                           {Mask, 4, NoId},
                           {Other, 0, NoId}}))) {
        GTEST_SKIP() << "no ACLs here: " << std::strerror(errno);
    }
    std::optional<std::string> acl = Attribute(photo, "system.posix_acl_access");
    ASSERT_TRUE(acl);
    ino_t before = StatOf(photo).st_ino;
    TExifSaver saver(NewTiff);
    UpdateFileInPlace(photo.string(), saver.Chooser());
    EXPECT_NE(StatOf(photo).st_ino, before) << "expected the renamed new file";
    for (const auto& [name, value] : userAttributes) EXPECT_EQ(Attribute(photo, name), value) << name;
    EXPECT_EQ(Attribute(photo, "system.posix_acl_access"), acl);
    EXPECT_EQ(StatOf(photo).st_mode & 07777, 0640u);
    EXPECT_EQ(test::ReadFile(photo), Expected(input));
    EXPECT_EQ(dir.FileNames(), std::vector<std::string>{"photo.jpg"});
}

// The new file is created in a folder whose default ACL it would inherit. The saved picture must
// end up with no access ACL and keep its original 0640.
TEST(UpdateFileInPlace, AnACLTheFolderWouldGiveANewFileIsNotAdded) {
    TScratchDir dir;
    fs::path photo = dir / "photo.jpg";
    test::WriteFile(photo, Jpeg({OldExif}));
    ASSERT_EQ(::chmod(photo.c_str(), 0640), 0);
    // Would let user OtherId write the new file once its group bits (the ACL's mask) are set.
    if (!SetAttribute(dir.Path(), "system.posix_acl_default",
                      Acl({{UserObj, 7, NoId},
                           {User, 7, OtherId},
                           {GroupObj, 5, NoId},
                           {Mask, 7, NoId},
                           {Other, 0, NoId}}))) {
        GTEST_SKIP() << "no ACLs here: " << std::strerror(errno);
    }
    TExifSaver saver(NewTiff);
    UpdateFileInPlace(photo.string(), saver.Chooser());
    EXPECT_EQ(Attribute(photo, "system.posix_acl_access"), std::nullopt);
    EXPECT_EQ(StatOf(photo).st_mode & 07777, 0640u);
}

// asSaver runs the save as SaverId. inPlace is whether the inode is expected to stay the same.
struct TLabelCase {
    const char* name;
    bool asSaver;
    bool inPlace;
};

// A security attribute is copied by whoever may set it; a saver who may not keeps it by rewriting
// the original.
class UpdateFileInPlaceSecurityAttribute : public testing::TestWithParam<TLabelCase> {};

// Root copies the security attribute onto the new file and renames it, giving a new inode. SaverId
// cannot set it and rewrites the original instead. In both cases the label and the owner SaverId
// remain.
TEST_P(UpdateFileInPlaceSecurityAttribute, Survives) {
    const TLabelCase& c = GetParam();
    TScratchDir dir;
    if (auto reason = GiveFolderToSaver(dir)) GTEST_SKIP() << *reason;
    Bytes input = Jpeg({OldExif});
    fs::path photo = dir / "photo.jpg";
    test::WriteFile(photo, input);
    ASSERT_EQ(::chown(photo.c_str(), SaverId, SaverId), 0);
    if (!SetAttribute(photo, "security.lumivo", "label")) {
        GTEST_SKIP() << "security attributes cannot be set here: " << std::strerror(errno);
    }
    ino_t before = StatOf(photo).st_ino;
    TExifSaver saver(NewTiff);
    auto save = [&] { UpdateFileInPlace(photo.string(), saver.Chooser()); };
    if (c.asSaver) {
        EXPECT_EQ(RunAs(SaverId, SaverId, save), "");
    } else {
        save();
    }
    EXPECT_EQ(StatOf(photo).st_ino == before, c.inPlace);
    EXPECT_EQ(Attribute(photo, "security.lumivo"), "label");
    EXPECT_EQ(StatOf(photo).st_uid, SaverId);
    EXPECT_EQ(test::ReadFile(photo), Expected(input));
    EXPECT_EQ(dir.FileNames(), std::vector<std::string>{"photo.jpg"});
}

INSTANTIATE_TEST_SUITE_P(Cases, UpdateFileInPlaceSecurityAttribute,
                         testing::Values(TLabelCase{"RootCopiesIt", false, false},
                                         TLabelCase{"ASaverWhoMayNotSetItRewritesInPlace", true, true}),
                         [](const auto& tc) { return tc.param.name; });

struct TSpecialCase {
    const char* name;
    std::function<void(const fs::path&)> make;
};

class UpdateFileInPlaceRefuses : public testing::TestWithParam<TSpecialCase> {};

// Each case must raise EFOpenError naming the resolved path, which is /dev/null for the link case,
// together with "not a regular file", and the folder must be left unchanged.
TEST_P(UpdateFileInPlaceRefuses, WhatIsNotARegularFile) {
    TScratchDir dir;
    fs::path special = dir / "special";
    GetParam().make(special);
    std::string resolved = fs::canonical(special).string();
    TExifSaver saver(NewTiff);
    // A FIFO without a writer would block a plain open for reading; this must return at once.
    try {
        UpdateFileInPlace(special.string(), saver.Chooser());
        FAIL() << "no exception";
    } catch (const EFOpenError& e) {
        EXPECT_NE(e.Message().find(resolved), std::string::npos) << e.Message();
        EXPECT_NE(e.Message().find("not a regular file"), std::string::npos) << e.Message();
    }
    EXPECT_EQ(dir.FileNames(), std::vector<std::string>{"special"});
}

// Binding a Unix socket creates its file, which stays after the handle is closed. The ASSERT
// returns early if the path does not fit sun_path.
void MakeSocket(const fs::path& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(path.string().size(), sizeof address.sun_path);
    std::strcpy(address.sun_path, path.c_str());
    int handle = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(handle, 0);
    EXPECT_EQ(::bind(handle, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::close(handle);
}

// The device case reaches a non-regular file only through a symbolic link, so the check must look
// at the resolved target.
INSTANTIATE_TEST_SUITE_P(
    Cases, UpdateFileInPlaceRefuses,
    testing::Values(TSpecialCase{"Fifo", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0666), 0); }},
                    TSpecialCase{"Folder", [](const fs::path& p) { fs::create_directory(p); }},
                    TSpecialCase{"LinkToADevice",
                                 [](const fs::path& p) { fs::create_symlink("/dev/null", p); }},
                    TSpecialCase{"Socket", MakeSocket}),
    [](const auto& tc) { return tc.param.name; });

// The save covers the whole stream even though it starts at position 7. A stream that is not a
// picture raises and keeps its bytes.
TEST(UpdateStreamInPlace, RewritesAStreamInMemory) {
    Bytes input = Jpeg({OldExif, Segment(0xDB, Bytes(5, 1))});
    auto stream = test::StreamOf(input);
    stream->SetPosition(7);
    TExifSaver saver(NewTiff);
    UpdateStreamInPlace(*stream, saver.Chooser());
    EXPECT_EQ(test::ContentOf(*stream), Expected(input));
    auto text = test::StreamOf(BytesOf("text"));
    EXPECT_THROW(UpdateStreamInPlace(*text, saver.Chooser()), EUnsupportedGraphicFormat);
    EXPECT_EQ(test::ContentOf(*text), BytesOf("text"));
}

// TMPDIR is pointed at a scratch folder so the test can see whether a temporary file exists while
// the save runs and after it ends. TMPDIR is restored before the checks, so a failing check cannot
// leave it changed.
TEST(UpdateStreamInPlace, LargeStreamsGoThroughATemporaryFileThatIsRemoved) {
    TScratchDir tmp;
    const char* previous = std::getenv("TMPDIR");
    std::string saved = previous != nullptr ? previous : "";
    ::setenv("TMPDIR", tmp.Path().c_str(), 1);
    // The scan alone is InPlaceMemoryLimit bytes, so the markers and Exif segment push the stream
    // above the limit and the output goes to a file.
    Bytes scan(static_cast<size_t>(InPlaceMemoryLimit), 0x11);
    Bytes input = test::Concat({{0xFF, 0xD8}, OldExif, test::ScanAndEOI(scan)});
    auto stream = test::StreamOf(input);
    bool sawTemporary = false;
    TExifSaver saver(NewTiff);
    TGetSaveMethod watching = [&](TStream& s) -> TSaveMethod {
        TSaveMethod inner = saver.Chooser()(s);
        return [&, inner](TStream& in, TStream& out) {
            // Recorded inside the save, the only time the temporary file exists; afterwards the
            // folder must be empty again.
            sawTemporary = dynamic_cast<TFileStream*>(&out) != nullptr && !tmp.FileNames().empty();
            inner(in, out);
        };
    };
    UpdateStreamInPlace(*stream, watching);
    if (previous != nullptr) {
        ::setenv("TMPDIR", saved.c_str(), 1);
    } else {
        ::unsetenv("TMPDIR");
    }
    EXPECT_TRUE(sawTemporary);
    EXPECT_TRUE(tmp.FileNames().empty());
    EXPECT_EQ(test::ContentOf(*stream), Expected(input));
}

using test::TPicture;

// The picture is saved, updated and loaded back, so its content must equal the in-memory rewrite.
TEST(UpdateObjectInPlace, SavesUpdatesAndLoadsThePictureBack) {
    Bytes input = Jpeg({OldExif});
    TPicture picture(input);
    TExifSaver saver(NewTiff);
    UpdateObjectInPlace(picture, saver.Chooser());
    EXPECT_EQ(picture.Content, Expected(input));
}

// Saves that fail at each of their file operations in turn.

struct TFaultCase {
    const char* name;
    // Another name for the picture, which makes the save copy back over the original.
    bool hardLink;
    // The picture belongs to another user (root only), which makes the save change its owner.
    bool foreignOwner;
};

// Makes gtest print only the case name when it reports a parameter.
void PrintTo(const TFaultCase& c, std::ostream* os) {
    *os << c.name;
}

// What a message says of each failing operation: the platform's own texts name opening, creating
// and resizing; the others name the operation.
std::vector<std::string> WordsFor(TFileOp op) {
    // Opening can be reported as failing to open or to create, and truncating as failing to change
    // or to create. Every other operation is named by FileOpName.
    switch (op) {
        case TFileOp::Open:
            return {"kann nicht geöffnet werden", "kann nicht erstellt werden"};
        case TFileOp::Truncate:
            return {"kann nicht geändert werden", "kann nicht erstellt werden"};
        default:
            return {FileOpName(op)};
    }
}

class SaveFaults : public testing::TestWithParam<TFaultCase> {};

// Each pass arms the nth file operation to fail with EIO and saves a fresh copy of the picture.
// The loop runs until a save finishes without any fault firing, which means every operation has
// been failed once. A save that succeeds even though a fault fired went around it, and must still
// produce the expected bytes.
TEST_P(SaveFaults, EveryFailureLeavesThePictureWholeNothingBehindAndSaysWhatFailed) {
    const TFaultCase& c = GetParam();
    if (c.foreignOwner && ::geteuid() != 0) GTEST_SKIP() << "only root can give a file to another user";
    TScratchDir dir;
    const fs::path photo = dir / "photo.jpg", link = dir / "link.jpg";
    const Bytes original = test::ReadFile(test::CorpusDir() / "jpeg/Canon_40D.jpg");
    const Bytes expected = Expected(original);
    const std::string ioError = std::strerror(EIO);
    std::set<TFileOp> failedOps;
    bool succeeded = false;
    // Whether the failure before the current one went unreported, and the current one.
    bool previousWentAround = false, wentAround = false;
    // Declared outside the loop so that its final count can be checked afterwards.
    uint64_t nth = 1;
    for (; nth <= 1000 && !succeeded; ++nth) {
        previousWentAround = wentAround;
        wentAround = false;
        SCOPED_TRACE("failing operation " + std::to_string(nth));
        // The link from the previous pass is removed, so a fresh file can be made and linked again
        // when the case needs one.
        fs::remove(link);
        test::WriteFile(photo, original);
        if (c.hardLink) fs::create_hard_link(photo, link);
        if (c.foreignOwner) {
            ASSERT_EQ(::chown(photo.c_str(), 4242, 4343), 0);
        }
        // The expected folder listing after this pass, taken before the save runs.
        std::vector<std::string> names = dir.FileNames();

        TExifSaver saver(NewTiff);
        std::string error;
        ArmFileFault(nth, EIO);
        try {
            UpdateFileInPlace(photo.string(), saver.Chooser());
            // A save that succeeded after a fault fired is not counted as done, so the loop
            // continues on to the later operations.
            succeeded = !FileFaultFired();
        } catch (const Exception& e) {
            error = e.what();
        }
        const bool fired = FileFaultFired();
        const TFileOp op = FiredFileOp();
        // Disarmed before the checks, so the test's own file reads cannot be the operation that
        // fails.
        ArmFileFault(0, 0);
        if (fired) failedOps.insert(op);
        const Bytes now = test::ReadFile(photo);
        if (c.foreignOwner) {
            struct stat info {};
            ASSERT_EQ(::stat(photo.c_str(), &info), 0);
            EXPECT_EQ(info.st_uid, 4242u);
            EXPECT_EQ(info.st_gid, 4343u);
        }
        if (error.empty()) {
            // Done, or the failure was one the save could go around (an owner or attribute the new
            // file would not take sends it the copy-back way).
            wentAround = fired;
            EXPECT_EQ(now, expected);
            EXPECT_EQ(dir.FileNames(), names);
            continue;
        }
        EXPECT_TRUE(fired) << error;
        EXPECT_NE(error.find(ioError), std::string::npos) << error;
        const std::vector<std::string> words = WordsFor(op);
        EXPECT_TRUE(std::any_of(words.begin(), words.end(),
                                [&](const std::string& w) { return error.find(w) != std::string::npos; }))
            << FileOpName(op) << ": " << error;
        // Without the whole-copy suffix in the message, the original must be exactly as it was and
        // nothing may be left over.
        if (error.find(WholeCopySuffix) == std::string::npos) {
            EXPECT_EQ(now, original);
            EXPECT_EQ(dir.FileNames(), names) << "no temporary file is left";
            continue;
        }
        // A copy-back that failed once it had begun to write over the original: the message names
        // the kept new content, which is whole, and the next cleanup finishes the copy with it.
        ASSERT_TRUE(c.hardLink) << error;
        // A failed copy-back leaves exactly one file carrying the suffix, holding the complete new
        // content. RemoveLeftoverTempFiles then finishes the copy into both names and removes that
        // file.
        std::vector<std::string> kept;
        for (const auto& name : dir.FileNames()) {
            if (name.ends_with(WholeCopySuffix)) kept.push_back(name);
        }
        ASSERT_EQ(kept.size(), 1u) << error;
        EXPECT_NE(error.find(kept[0]), std::string::npos) << error;
        EXPECT_EQ(test::ReadFile(dir / kept[0]), expected);
        RemoveLeftoverTempFiles(dir.Path().string());
        EXPECT_EQ(test::ReadFile(photo), expected);
        EXPECT_EQ(test::ReadFile(link), expected);
        EXPECT_EQ(dir.FileNames(), names);
    }
    // nth ends one past the successful pass, so a value above 5 means at least five operations
    // were failed along the way.
    EXPECT_TRUE(succeeded) << "the save never got through all its operations";
    // Opening, writing, syncing, renaming: a save that met no failure was not checked at all.
    EXPECT_GT(nth, 5u);
    EXPECT_EQ(test::ReadFile(photo), expected);
    // Counts in a set are 0 or 1, so these check that each operation was failed at least once.
    for (TFileOp op : {TFileOp::Open, TFileOp::Read, TFileOp::Write, TFileOp::Sync})
        EXPECT_EQ(failedOps.count(op), 1u) << FileOpName(op);
    // The hard-link case writes into the original and so allocates space, while the other cases
    // rename the new file into place.
    EXPECT_EQ(failedOps.count(c.hardLink ? TFileOp::Allocate : TFileOp::Rename), 1u);
    if (c.foreignOwner) {
        EXPECT_EQ(failedOps.count(TFileOp::Chown), 1u);
    }
    // The last step of a rename is syncing the folder; once renamed, the save has succeeded.
    if (!c.hardLink) {
        EXPECT_TRUE(previousWentAround) << "a failing folder sync failed the save";
    }
}

INSTANTIATE_TEST_SUITE_P(UpdateFileInPlace, SaveFaults,
                         testing::Values(TFaultCase{"Rename", false, false},
                                         TFaultCase{"CopyBack", true, false},
                                         TFaultCase{"ForeignOwner", false, true}),
                         [](const testing::TestParamInfo<TFaultCase>& param) { return param.param.name; });

using test::TSmallFileSystem;

// A 256k tmpfs is used. The three 60000-byte comment segments fill most of it, so the new content
// cannot be written beside the original. Both the rename and the copy-back paths must fail with
// the ENOSPC text and leave the picture and the folder unchanged.
TEST(UpdateFileInPlace, AFullDiskFailsTheSaveClearlyAndKeepsThePicture) {
    TSmallFileSystem disk("256k");
    if (!disk.Mounted()) GTEST_SKIP() << "this machine does not let the test mount a small file system";
    const fs::path photo = disk.Dir() / "photo.jpg", link = disk.Dir() / "link.jpg";
    // Most of the space: the new content cannot be written beside it.
    const Bytes original = Jpeg({OldExif, Segment(0xFE, Bytes(60000, 'x')), Segment(0xFE, Bytes(60000, 'y')),
                                 Segment(0xFE, Bytes(60000, 'z'))});
    // Runs the rename path first, then the copy-back path created by a hard link, each from a
    // freshly written picture.
    for (bool hardLink : {false, true}) {
        SCOPED_TRACE(hardLink ? "copy-back" : "rename");
        fs::remove(link);
        test::WriteFile(photo, original);
        if (hardLink) fs::create_hard_link(photo, link);
        const std::vector<std::string> names = disk.Dir().FileNames();
        TExifSaver saver(NewTiff);
        try {
            UpdateFileInPlace(photo.string(), saver.Chooser());
            ADD_FAILURE() << "the save went through on a full disk";
        } catch (const Exception& e) {
            EXPECT_NE(std::string(e.what()).find(std::strerror(ENOSPC)), std::string::npos) << e.what();
        }
        EXPECT_EQ(test::ReadFile(photo), original);
        EXPECT_EQ(disk.Dir().FileNames(), names);
    }
}

}  // namespace
}  // namespace lumivo
