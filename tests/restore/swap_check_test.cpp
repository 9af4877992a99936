// Source and destination given the wrong way round: a destination that holds camera metadata its
// source lacks is refused untouched, unless forced or allowed; real originals and their exports
// pass the right way and are caught the wrong way.
#include "exif/restore/swap_check.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "exif/model/exif_data.h"
#include "exif/restore/restore_engine.h"
#include "exif/tiff/tag_ids.h"
#include "restore/picture_fixtures.h"
#include "support/test_support.h"

namespace lumivo {
namespace {

namespace fs = std::filesystem;
using test::TScratchDir;

using ::lumivo::test::Corpus;

// The entries an editor writes of its own into an export.
void AddEditorsTags(TExifData& data) {
    TExtendableExifSection& general = data.GetSection(esGeneral);
    general.SetFractionValue(ttXResolution, 0, TTiffLongWordFraction{72, 1});
    general.SetFractionValue(ttYResolution, 0, TTiffLongWordFraction{72, 1});
    general.SetWordValue(ttResolutionUnit, 0, 2);
    general.SetStringValue(ttSoftware, "Some Editor 1.0");
    general.SetStringValue(ttDateTime, "2026:01:02 03:04:05");
    TExtendableExifSection& details = data.GetSection(esDetails);
    details.SetStringValue(ttExifVersion, "0231");
    details.SetWordValue(ttColorSpace, 0, 1);
    details.SetWordValue(ttExifImageWidth, 0, 100);
    details.SetWordValue(ttExifImageHeight, 0, 100);
}

enum class TExport {
    // The picture alone, as most exports for the web leave it.
    Bare,
    // With the editor's own entries only.
    EditorsTags,
    // The original's metadata kept, without its maker note, plus the editor's entries.
    KeptWithoutMakerNote,
};

// What an editor saves of a photo.
fs::path MakeExport(const fs::path& photo, const fs::path& file, TExport kind) {
    test::WriteFile(file, test::EditedCopy(photo));
    if (kind == TExport::Bare) return file;
    TExifData data;
    if (kind == TExport::KeptWithoutMakerNote) {
        EXPECT_TRUE(data.LoadFromGraphic(photo.string()));
        data.RemoveMakerNote();
    }
    AddEditorsTags(data);
    data.SaveToGraphic(file.string());
    return file;
}

std::vector<TRestoreResult> Restore(const fs::path& source, const fs::path& destination,
                                    const TRestoreOptions& options = {}) {
    return RestoreMetadata(source.string(), std::vector<std::string>{destination.string()}, options);
}

TEST(SwapCheck, TheSwappedRestoreIsRefusedWithItsReasonAndTouchesNothing) {
    TScratchDir dir;
    const fs::path original = dir / "IMG_1.jpg";
    fs::copy_file(Corpus("jpeg/Canon_DIGITAL_IXUS_400.jpg"), original);
    const fs::path edit = MakeExport(original, dir / "IMG_1-edit.jpg", TExport::EditorsTags);
    const test::Bytes before = test::ReadFile(original);
    TExifData originalData;
    ASSERT_TRUE(originalData.LoadFromGraphic(original.string()));
    TExifData editData;
    ASSERT_TRUE(editData.LoadFromGraphic(edit.string()));
    const int entries = CameraEntryCount(originalData), editEntries = CameraEntryCount(editData);

    TRestoreOptions options;
    options.Backup = true;
    options.PreserveTime = true;
    std::vector<TRestoreResult> results = Restore(edit, original, options);

    ASSERT_EQ(results.size(), 1U);
    EXPECT_FALSE(results[0].Ok);
    EXPECT_EQ(results[0].Error, original.string() + " has camera metadata that " + edit.string() +
                                    " lacks (maker note, Make, Model, DateTimeOriginal, " + std::to_string(entries) +
                                    " Exif entries against " +
                                    std::to_string(editEntries) + "); were " + edit.string() + " and " +
                                    original.string() + " swapped? --force restores anyway");
    EXPECT_EQ(test::ReadFile(original), before);
    // No backup, no temporary file: the folder holds what it held.
    EXPECT_EQ(dir.FileNames(), (std::vector<std::string>{"IMG_1-edit.jpg", "IMG_1.jpg"}));

    // The right way round restores.
    results = Restore(original, edit);
    EXPECT_TRUE(results[0].Ok) << results[0].Error;
}

TEST(SwapCheck, ForceOrAnAllowingAnswerWritesAndARefusingOneDoesNot) {
    struct TCase {
        const char* name;
        bool force;
        // Unset: no question.
        std::function<bool(const TSuspectedSwap&)> answer;
        bool written;
        int questions;
    };
    const std::vector<TCase> cases = {
        {"no question", false, nullptr, false, 0},
        {"answered no", false, [](const TSuspectedSwap&) { return false; }, false, 1},
        {"answered yes", false, [](const TSuspectedSwap&) { return true; }, true, 1},
        {"forced", true, [](const TSuspectedSwap&) { return false; }, true, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TScratchDir dir;
        const fs::path original = dir / "IMG_1.jpg";
        fs::copy_file(Corpus("jpeg/Canon_DIGITAL_IXUS_400.jpg"), original);
        const fs::path edit = MakeExport(original, dir / "IMG_1-edit.jpg", TExport::EditorsTags);
        const test::Bytes before = test::ReadFile(original);

        std::vector<TSuspectedSwap> asked;
        std::mutex askedLock;
        TRestoreOptions options;
        options.Force = c.force;
        if (c.answer) {
            options.OnSuspectedSwap = [&](const TSuspectedSwap& suspected) {
                std::lock_guard guard(askedLock);
                asked.push_back(suspected);
                return c.answer(suspected);
            };
        }
        std::vector<TRestoreResult> results = Restore(edit, original, options);

        EXPECT_EQ(results[0].Ok, c.written) << results[0].Error;
        EXPECT_EQ(test::ReadFile(original) != before, c.written);
        ASSERT_EQ(asked.size(), static_cast<size_t>(c.questions));
        if (!asked.empty()) {
            EXPECT_EQ(asked[0].Source, edit.string());
            EXPECT_EQ(asked[0].Destination, original.string());
            EXPECT_TRUE(asked[0].Found.MakerNote);
            EXPECT_EQ(asked[0].Found.Tags, (std::vector<std::string>{"Make", "Model", "DateTimeOriginal"}));
        }
    }
}

// An original given under two names (a hard link) is one answer: a "no" for the first name keeps it
// untouched under the second too, and the user is asked once.
TEST(SwapCheck, AFileUnderTwoNamesIsAskedOnceAndRefusedUnderBoth) {
    TScratchDir dir;
    const fs::path original = dir / "IMG_1.jpg", second = dir / "IMG_1 link.jpg";
    fs::copy_file(Corpus("jpeg/Canon_DIGITAL_IXUS_400.jpg"), original);
    const fs::path edit = MakeExport(original, dir / "IMG_1-edit.jpg", TExport::EditorsTags);
    fs::create_hard_link(original, second);
    const test::Bytes before = test::ReadFile(original);

    int questions = 0;
    TRestoreOptions options;
    options.OnSuspectedSwap = [&](const TSuspectedSwap&) { return ++questions > 1; };
    const std::vector<std::string> destinations = {original.string(), second.string()};
    const std::vector<TRestoreResult> results = RestoreMetadata(edit.string(), destinations, options);

    EXPECT_EQ(questions, 1);
    ASSERT_EQ(results.size(), 2U);
    for (const TRestoreResult& result : results) {
        SCOPED_TRACE(result.FileName);
        EXPECT_FALSE(result.Ok);
        ASSERT_TRUE(result.SuspectedSwap.has_value());
        EXPECT_TRUE(result.SuspectedSwap->MakerNote);
        EXPECT_NE(result.Error.find(result.FileName + " has camera metadata"), std::string::npos) << result.Error;
    }
    EXPECT_EQ(test::ReadFile(original), before);
}

// Each kind of camera metadata alone is enough, and so is a destination with many more entries.
TEST(SwapCheck, NamesWhatTheDestinationHoldsThatTheSourceLacks) {
    struct TCase {
        const char* name;
        std::function<void(TExifData& destination, TExifData& source)> make;
        std::string found;
    };
    auto addEntries = [](TExifData& data, int count) {
        for (int i = 0; i < count; ++i)
            data.GetSection(esGPS).SetWordValue(static_cast<TTiffTagID>(0x1000 + i), 0, 1);
    };
    const std::vector<TCase> cases = {
        {"nothing", [](TExifData&, TExifData&) {}, ""},
        {"Make", [](TExifData& d, TExifData&) { d.GetSection(esGeneral).SetStringValue(ttMake, "Canon"); }, "Make"},
        {"Make on both sides",
         [](TExifData& d, TExifData& s) {
             d.GetSection(esGeneral).SetStringValue(ttMake, "Canon");
             s.GetSection(esGeneral).SetStringValue(ttMake, "Canon");
         },
         ""},
        {"Model", [](TExifData& d, TExifData&) { d.GetSection(esGeneral).SetStringValue(ttModel, "X"); }, "Model"},
        {"DateTimeOriginal",
         [](TExifData& d, TExifData&) {
             d.GetSection(esDetails).SetStringValue(ttDateTimeOriginal, "2020:01:01 00:00:00");
         },
         "DateTimeOriginal"},
        // 23 against 0: more than twice, but fewer than the margin more.
        {"a few more entries", [&](TExifData& d, TExifData&) { addEntries(d, 23); }, ""},
        {"many more entries", [&](TExifData& d, TExifData&) { addEntries(d, 24); }, "24 Exif entries against 0"},
        {"many more, but not twice",
         [&](TExifData& d, TExifData& s) {
             addEntries(d, 40);
             for (int i = 0; i < 20; ++i)
                 s.GetSection(esDetails).SetWordValue(static_cast<TTiffTagID>(0x2000 + i), 0, 1);
         },
         ""},
        {"twice and the margin",
         [&](TExifData& d, TExifData& s) {
             addEntries(d, 44);
             for (int i = 0; i < 20; ++i)
                 s.GetSection(esDetails).SetWordValue(static_cast<TTiffTagID>(0x2000 + i), 0, 1);
         },
         "44 Exif entries against 20"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TExifData destination, source;
        c.make(destination, source);
        EXPECT_EQ(FoundText(CameraMetadataOnlyIn(destination, source)), c.found);
    }
}

// Every sample photo with three kinds of export: restoring the export from the photo passes, and
// the swapped restore of an export that lost the camera's metadata is caught.
TEST(SwapCheck, RealPhotosAndTheirExportsPassTheRightWayAndAreCaughtTheWrongWay) {
    for (const fs::path& photo : test::CorpusJpegs()) {
        TExifData original;
        if (!original.LoadFromGraphic(photo.string()) || original.Empty()) continue;
        const bool camera = original.HasMakerNote() || original.GetSection(esGeneral).Find(ttMake) != nullptr;
        for (TExport kind : {TExport::Bare, TExport::EditorsTags, TExport::KeptWithoutMakerNote}) {
            SCOPED_TRACE(photo.filename().string() + " export " + std::to_string(static_cast<int>(kind)));
            TScratchDir dir;
            const fs::path originalFile = dir / "original.jpg";
            fs::copy_file(photo, originalFile);
            const fs::path exported = MakeExport(photo, dir / "export.jpg", kind);

            std::vector<TRestoreResult> right = Restore(originalFile, exported);
            EXPECT_TRUE(right[0].Ok) << right[0].Error;

            // The export before the restore above: what it holds decides.
            MakeExport(photo, exported, kind);
            const test::Bytes before = test::ReadFile(originalFile);
            TExifData exportData;
            const bool exportHasExif = exportData.LoadFromGraphic(exported.string()) && !exportData.Empty();
            if (!exportHasExif) continue;  // no source at all: refused for that before any check
            std::vector<TRestoreResult> wrong = Restore(exported, originalFile);
            if (kind != TExport::KeptWithoutMakerNote && camera) {
                EXPECT_FALSE(wrong[0].Ok);
                EXPECT_NE(wrong[0].Error.find("swapped?"), std::string::npos) << wrong[0].Error;
                EXPECT_EQ(test::ReadFile(originalFile), before);
            }
            if (kind == TExport::KeptWithoutMakerNote && original.HasMakerNote()) {
                EXPECT_NE(wrong[0].Error.find("(maker note)"), std::string::npos) << wrong[0].Error;
                EXPECT_EQ(test::ReadFile(originalFile), before);
            }
        }
    }
}

// The samples an editor wrote (no camera's name, no maker note) as destinations, every sample with
// Exif data as their source: none is taken for an original, not even Photoshop's with its many
// entries of its own against a source with few.
TEST(SwapCheck, FilesAnEditorWroteAreNeverTakenForOriginals) {
    std::vector<fs::path> sources, edits;
    for (const fs::path& sample : test::CorpusJpegs()) {
        TExifData data;
        if (!data.LoadFromGraphic(sample.string()) || data.Empty()) continue;
        sources.push_back(sample);
        if (!data.HasMakerNote() && data.GetSection(esGeneral).Find(ttMake) == nullptr) edits.push_back(sample);
    }
    ASSERT_GE(edits.size(), 3U);
    for (const fs::path& edit : edits) {
        for (const fs::path& source : sources) {
            SCOPED_TRACE(source.filename().string() + " into " + edit.filename().string());
            TExifData destination, from;
            ASSERT_TRUE(destination.LoadFromGraphic(edit.string()));
            ASSERT_TRUE(from.LoadFromGraphic(source.string()));
            TCameraMetadataFound found = CameraMetadataOnlyIn(destination, from);
            // Only a DateTimeOriginal an editor kept may stand against a source without one.
            found.Tags.erase(std::remove(found.Tags.begin(), found.Tags.end(), "DateTimeOriginal"), found.Tags.end());
            EXPECT_FALSE(found.Any()) << FoundText(found);
        }
    }
}

// A paired restore with the two folders swapped: each original is refused and stays as it was.
TEST(SwapCheck, ShootWithSwappedFoldersTouchesNoOriginal) {
    TScratchDir dir;
    fs::create_directories(dir / "o");
    fs::create_directories(dir / "e");
    std::vector<TRestoreGroup> swapped;
    std::vector<test::Bytes> before;
    for (const char* name : {"Canon_DIGITAL_IXUS_400.jpg", "Nikon_COOLPIX_P1.jpg"}) {
        const fs::path original = dir / "o" / name;
        fs::copy_file(Corpus(std::string("jpeg/") + name), original);
        const fs::path edit = MakeExport(original, dir / "e" / name, TExport::EditorsTags);
        swapped.push_back({edit.string(), {original.string()}});
        before.push_back(test::ReadFile(original));
    }
    TRestoreOptions options;
    options.Jobs = 2;
    options.Backup = true;
    std::vector<TRestoreResult> results = RestoreShoot(swapped, options);
    for (size_t i = 0; i < results.size(); ++i) {
        EXPECT_FALSE(results[i].Ok);
        EXPECT_NE(results[i].Error.find("were " + swapped[i].Source + " and "), std::string::npos)
            << results[i].Error;
        EXPECT_EQ(test::ReadFile(swapped[i].Destinations[0]), before[i]);
    }
    for (const char* folder : {"o", "e"})
        EXPECT_EQ(std::distance(fs::directory_iterator(dir / folder), fs::directory_iterator()), 2);
}

}  // namespace
}  // namespace lumivo
