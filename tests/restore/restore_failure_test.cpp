// A destination that fails says besides its message what failed, on which file and with which
// errno, so that each program words the reason in its own language; the library's own reasons
// come as Other with their message.
#include "exif/restore/restore_engine.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "restore/picture_fixtures.h"
#include "support/test_support.h"

namespace lumivo {
namespace {

namespace fs = std::filesystem;
using test::TScratchDir;

using ::lumivo::test::Corpus;

struct TDestinationFailure {
    const char* name;
    // Makes what fails in dir and runs on it; answers the one result and sets file to the name
    // the failure is about.
    std::function<TRestoreResult(const TScratchDir& dir, std::string& file)> run;
    TFailureKind kind;
    int errorCode;
    // The message as the library words it, with FILE for the file's name.
    const char* error;
};

// Restores into the one destination with default options and answers the engine's only result;
// at(0) throws if the engine answers none.
TRestoreResult RestoreOne(const fs::path& source, const std::string& destination) {
    std::vector<TRestoreResult> results =
        RestoreMetadata(source.string(), std::vector<std::string>{destination}, {});
    return results.at(0);
}

// Each case makes its failure inside a fresh scratch directory, so the file names differ from run
// to run and are reported back through the lambda's file argument.
const TDestinationFailure DestinationFailureCases[] = {
    {"RestoreIntoAMissingFile",
     [](const TScratchDir& dir, std::string& file) {
         file = dir / "missing.jpg";
         return RestoreOne(Corpus("jpeg/Canon_40D.jpg"), file);
     },
     TFailureKind::Open, ENOENT, "Datei \"FILE\" kann nicht geöffnet werden. No such file or directory"},
    {"RestoreIntoAFolder",
     [](const TScratchDir& dir, std::string& file) {
         file = dir / "folder.jpg";
         // The path exists but is a directory, which makes the failure NotRegular rather than
         // Open, with no errno.
         fs::create_directory(file);
         return RestoreOne(Corpus("jpeg/Canon_40D.jpg"), file);
     },
     TFailureKind::NotRegular, 0, "\"FILE\" is not a regular file; only regular files are used"},
    {"WriteIntoAMissingFile",
     [](const TScratchDir& dir, std::string& file) {
         // WriteMetadata fails in the same way as a restore when its target is missing: Open, with
         // ENOENT and the same message.
         file = dir / "missing.tif";
         return WriteMetadata(Corpus("jpeg/Canon_40D.jpg").string(), std::vector<std::string>{file}, {})
             .at(0);
     },
     TFailureKind::Open, ENOENT, "Datei \"FILE\" kann nicht geöffnet werden. No such file or directory"},
    {"PairedWithAMissingOriginal",
     [](const TScratchDir& dir, std::string& file) {
         // The original is never written; only its edit exists. The failure therefore names the
         // original, not the edit it was paired with.
         file = dir / "IMG_0042.CR2";
         const std::string edit = dir / "IMG_0042-edit.jpg";
         test::WriteFile(edit, test::EncodePicture(test::Ramps(32, 24)));
         const std::vector<TRestoreGroup> groups = {{file, {edit}}};
         // The message wraps the open failure in "cannot load FILE: ", so the expected text holds
         // FILE twice.
         return RestoreShoot(groups, {}).at(0);
     },
     TFailureKind::Open, ENOENT,
     "cannot load FILE: Datei \"FILE\" kann nicht geöffnet werden. No such file or directory"},
    {"RestoreIntoText",
     [](const TScratchDir& dir, std::string&) {
         // file stays empty here: the library's own reason names no file, so the expected FileName
         // is the empty string.
         const std::string text = dir / "notes.jpg";
         test::WriteFile(text, test::BytesOf("not a picture\n"));
         return RestoreOne(Corpus("jpeg/Canon_40D.jpg"), text);
     },
     TFailureKind::Other, 0, "not a JPEG, PNG, WebP, TIFF, HEIF or AVIF file"},
};

class DestinationFailures : public testing::TestWithParam<TDestinationFailure> {};

TEST_P(DestinationFailures, CarryTheFailureBesideTheMessage) {
    const TDestinationFailure& c = GetParam();
    TScratchDir dir;
    std::string file;
    // run fills file before the checks below compare it with FileName and put it into the expected
    // message.
    const TRestoreResult result = c.run(dir, file);
    EXPECT_FALSE(result.Ok);
    EXPECT_EQ(result.Failure.Kind, c.kind);
    EXPECT_EQ(result.Failure.FileName, file);
    EXPECT_EQ(result.Failure.ErrorCode, c.errorCode);
    std::string error = c.error;
    // Every FILE in the expected text becomes the file's name; the search starts again from the
    // front after each replacement.
    for (size_t at; (at = error.find("FILE")) != std::string::npos;) error.replace(at, 4, file);
    EXPECT_EQ(result.Error, error);
}

INSTANTIATE_TEST_SUITE_P(Engine, DestinationFailures, testing::ValuesIn(DestinationFailureCases),
                         [](const testing::TestParamInfo<TDestinationFailure>& param) {
                             return std::string(param.param.name);
                         });

// A source failure is not one of the per-destination results: RestoreMetadata throws
// ERestoreSourceError, and returning normally counts as a failure.
TEST(SourceFailure, ASourceThatCannotBeOpenedCarriesItsFailure) {
    TScratchDir dir;
    const std::string source = dir / "missing.jpg", destination = dir / "photo.jpg";
    test::WriteFile(destination, test::EncodePicture(test::Ramps(16, 16)));
    try {
        RestoreMetadata(source, std::vector<std::string>{destination}, {});
        ADD_FAILURE() << "the source was taken";
    } catch (const ERestoreSourceError& e) {
        EXPECT_EQ(e.Failure().Kind, TFailureKind::Open);
        EXPECT_EQ(e.Failure().FileName, source);
        EXPECT_EQ(e.Failure().ErrorCode, ENOENT);
    }
}

// A source that opens but holds no Exif data also throws, but as Other, with a message naming the
// source and no errno checked.
TEST(SourceFailure, ASourceWithoutExifDataIsTheLibrarysOwnReason) {
    TScratchDir dir;
    const std::string source = dir / "edited.jpg", destination = dir / "photo.jpg";
    test::WriteFile(source, test::EncodePicture(test::Ramps(16, 16)));
    test::WriteFile(destination, test::EncodePicture(test::Ramps(16, 16)));
    try {
        RestoreMetadata(source, std::vector<std::string>{destination}, {});
        ADD_FAILURE() << "the source was taken";
    } catch (const ERestoreSourceError& e) {
        EXPECT_EQ(e.Failure().Kind, TFailureKind::Other);
        EXPECT_EQ(std::string(e.what()), "no Exif data in " + source);
    }
}

}  // namespace
}  // namespace lumivo
