// The restore run on real photos: what a destination holds afterwards, what a failing one keeps,
// and that destinations never affect each other.
#include "exif/restore/restore_engine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "exif/graphics/thumbnail_maker.h"
#include "exif/model/exif_data.h"
#include "exif/model/exif_section.h"
#include "exif/tiff/tag_ids.h"
#include "restore/picture_fixtures.h"
#include "support/test_support.h"
#include "support/tiff_builder.h"

namespace lumivo {
namespace {

namespace fs = std::filesystem;
using namespace std::string_view_literals;
using test::Bytes;
using test::TPixels;
using test::TScratchDir;

using ::lumivo::test::Corpus;

// A failed load is recorded as a test failure but the object is still returned, so the caller goes
// on and reports later mismatches too.
std::unique_ptr<TExifData> Load(const fs::path& file) {
    auto data = std::make_unique<TExifData>();
    EXPECT_TRUE(data->LoadFromGraphic(file.string())) << file;
    return data;
}

// Paths become strings in the same order, as RestoreMetadata and WriteMetadata take them.
std::vector<std::string> Names(const std::vector<fs::path>& files) {
    std::vector<std::string> names;
    for (const auto& file : files) names.push_back(file.string());
    return names;
}

// Unless a test says otherwise, the source's Orientation is kept and two workers run; one result
// comes back per destination.
std::vector<TRestoreResult> Restore(const fs::path& source, const std::vector<fs::path>& destinations,
                                    TOrientationPolicy policy = TOrientationPolicy::Keep, unsigned jobs = 2) {
    TRestoreOptions options;
    options.Jobs = jobs;
    options.Orientation = policy;
    return RestoreMetadata(source.string(), Names(destinations), options);
}

// Tags whose value is the destination's own or only says where other data lies in the block.
bool CarriedAsItIs(TExifSectionKind kind, TTiffTagID id) {
    // In the main section the Exif and GPS pointers are skipped; in the details section the pixel
    // size, the interop pointer and OffsetSchema are skipped; padding is skipped everywhere. For
    // example, the source's ttExifImageWidth is not compared, since a restored destination gets
    // its own width.
    switch (kind) {
        case esGeneral:
            return id != ttExifOffset && id != ttGPSOffset && id != PaddingTagID;
        case esDetails:
            return id != ttExifImageWidth && id != ttExifImageHeight && id != ttInteropOffset &&
                   id != PaddingTagID && id != ttOffsetSchema;
        default:
            return id != PaddingTagID;
    }
}

// Every tag of the source's sections is in the copy with the same type, count and value.
void ExpectSameTags(TExifData& source, TExifData& copy, bool orientationToo) {
    // Only these four sections are walked, and only the source's tags: extra tags in the copy are
    // not looked at. With orientationToo false the Orientation tag is left out, for tests whose
    // policy may rewrite it.
    for (TExifSectionKind kind : {esGeneral, esDetails, esInterop, esGPS}) {
        for (TExifTag* tag : source[kind].Tags()) {
            if (!CarriedAsItIs(kind, tag->ID()) || (!orientationToo && tag->ID() == ttOrientation)) continue;
            SCOPED_TRACE("section " + std::to_string(kind) + " tag " + std::to_string(tag->ID()));
            TExifTag* copied = copy[kind].Find(tag->ID());
            ASSERT_NE(copied, nullptr);
            EXPECT_EQ(copied->DataType(), tag->DataType());
            EXPECT_EQ(copied->ElementCount(), tag->ElementCount());
            // The value is compared as text once type and count have matched.
            EXPECT_EQ(copied->AsString(), tag->AsString());
        }
    }
    // The getters are checked as well as the raw tags, as a second route to the same values.
    EXPECT_EQ(copy.CameraMake(), source.CameraMake());
    EXPECT_EQ(copy.CameraModel(), source.CameraModel());
    EXPECT_EQ(copy.DateTime(), source.DateTime());
    EXPECT_EQ(copy.DateTimeOriginal(), source.DateTimeOriginal());
    EXPECT_EQ(copy.DateTimeDigitized(), source.DateTimeDigitized());
    EXPECT_EQ(copy.ExposureTime(), source.ExposureTime());
    EXPECT_EQ(copy.FNumber(), source.FNumber());
}

// A restored destination: the source's tags, its own size and a thumbnail of its own picture,
// the compressed picture as it was.
void ExpectRestored(const TRestoreResult& result, TExifData& source, const Bytes& before,
                    bool orientationToo) {
    SCOPED_TRACE(result.FileName);
    // ASSERT stops here on failure, since every file check below would only repeat it.
    ASSERT_TRUE(result.Ok) << result.Error;
    EXPECT_EQ(result.Error, "");
    Bytes after = test::ReadFile(result.FileName);
    // Only the compressed picture data must be byte-identical; the metadata around it may change.
    EXPECT_EQ(test::CompressedData(after), test::CompressedData(before));
    // The expected sizes come from decoding the destination as it was before, not from anything
    // the restore reports.
    TPixels picture = test::DecodePicture(before);
    // The thumbnail must fit within 160 × 120, and FitThumbnailSize gives the expected sides for
    // this picture.
    TThumbnailSize fitted = FitThumbnailSize(picture.Width, picture.Height, 160, 120);
    EXPECT_EQ(result.Width, static_cast<uint32_t>(picture.Width));
    EXPECT_EQ(result.Height, static_cast<uint32_t>(picture.Height));
    EXPECT_EQ(result.ThumbnailWidth, fitted.Width);
    EXPECT_EQ(result.ThumbnailHeight, fitted.Height);

    auto restored = Load(result.FileName);
    // The destination started with no metadata, so any Exif found now came from the restore.
    EXPECT_TRUE(restored->MetadataInSource().Contains(mkExif));
    ExpectSameTags(source, *restored, orientationToo);
    // The pixel-size tags are the destination's own, not the source's, which is why CarriedAsItIs
    // leaves them out.
    EXPECT_EQ(restored->ExifImageWidth(), TLongWordTagValue(static_cast<uint32_t>(picture.Width)));
    EXPECT_EQ(restored->ExifImageHeight(), TLongWordTagValue(static_cast<uint32_t>(picture.Height)));
    // An empty result.Orientation means no tag was written at all, not a tag with some default
    // value.
    if (result.Orientation) {
        EXPECT_EQ(restored->Orientation(), *result.Orientation);
    } else {
        EXPECT_EQ(restored->GetSection(esGeneral).Find(ttOrientation), nullptr);
    }
    ASSERT_TRUE(restored->HasThumbnail());
    TPixels thumbnail = test::DecodePicture(restored->Thumbnail().Bytes());
    EXPECT_EQ(thumbnail.Width, fitted.Width);
    EXPECT_EQ(thumbnail.Height, fitted.Height);
    // A coarse difference below 8.0 ties the thumbnail to this destination's picture, not merely
    // to its size.
    EXPECT_LT(test::CoarseDifference(thumbnail, picture), 8.0);
}

// A test name from a case's file name.
template <class TCase>
std::string CaseName(const testing::TestParamInfo<TCase>& param) {
    // gtest takes only letters, digits and underscores in a name, so "no frame.jpg" becomes
    // "no_frame_jpg". The cast to unsigned char keeps isalnum defined for bytes above 127.
    std::string name = param.param.name;
    std::replace_if(
        name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
    return name;
}

struct TDestination {
    const char* name;
    Bytes content;
};

// Pictures of different sizes and shapes, as an editor leaves them: no metadata at all.
std::vector<TDestination> EditedPhotos() {
    // Four different sizes: one picture is odd on both sides (97 × 203), and one file name has a
    // space in it.
    return {{"wide.jpg", test::EditedCopy(Corpus("jpeg/DSCN0010.jpg"))},
            {"tall.jpg", test::EditedCopy(Corpus("jpeg/landscape_6.jpg"))},
            {"banner.jpg", test::EditedCopy(Corpus("jpeg/BlueSquare.jpg"))},
            {"odd size.jpeg", test::EncodePicture(test::Ramps(97, 203))}};
}

// Each destination is written under its own name into dir, and the returned paths keep the same
// order.
std::vector<fs::path> WriteAll(const TScratchDir& dir, const std::vector<TDestination>& destinations) {
    std::vector<fs::path> files;
    for (const auto& destination : destinations) {
        files.push_back(dir / destination.name);
        test::WriteFile(files.back(), destination.content);
    }
    return files;
}

class RestoreFromSample : public testing::TestWithParam<const char*> {};

// This runs for every sample listed below, so JPEG, Photoshop, TIFF and DNG sources are each read.
TEST_P(RestoreFromSample, GivesEachDestinationTheTagsWithItsOwnSizeAndThumbnail) {
    TScratchDir dir;
    const fs::path source = Corpus(GetParam());
    std::vector<TDestination> destinations = EditedPhotos();
    std::vector<fs::path> files = WriteAll(dir, destinations);
    auto loaded = Load(source);

    // The default policy is Keep, with two workers.
    std::vector<TRestoreResult> results = Restore(source, files);

    // Results are matched to destinations by index, so they must come back in the order given.
    ASSERT_EQ(results.size(), files.size());
    std::vector<TPixels> pictures;
    for (const auto& destination : destinations) pictures.push_back(test::DecodePicture(destination.content));
    for (size_t i = 0; i < files.size(); ++i) {
        EXPECT_EQ(results[i].FileName, files[i].string());
        ExpectRestored(results[i], *loaded, destinations[i].content, true);
        // Each thumbnail is made from its own destination's picture, not from another's.
        TPixels thumbnail = test::DecodePicture(Load(files[i])->Thumbnail().Bytes());
        // The thumbnail must be closer to its own destination's picture than to any other. A
        // thumbnail made from the wrong file fails here even when the sizes agree.
        for (size_t other = 0; other < files.size(); ++other) {
            if (other == i) continue;
            EXPECT_LT(test::CoarseDifference(thumbnail, pictures[i]),
                      test::CoarseDifference(thumbnail, pictures[other]))
                << destinations[i].name << " against " << destinations[other].name;
        }
        // Under Keep the result reports the source's orientation, or nothing when the source has
        // none.
        TTiffOrientation orientation = loaded->Orientation();
        if (orientation == toUndefined) {
            EXPECT_FALSE(results[i].Orientation);
        } else {
            EXPECT_EQ(results[i].Orientation, orientation);
        }
    }
    // The directory holds just the destinations, so no temporary file from saving stays behind.
    EXPECT_EQ(dir.FileNames().size(), files.size()) << "no temporary file stays behind";
}

INSTANTIATE_TEST_SUITE_P(Samples, RestoreFromSample,
                         testing::Values("jpeg/Canon_40D.jpg", "jpeg/Nikon_COOLPIX_P1.jpg",
                                         "jpeg/DSCN0010.jpg", "jpeg/Konica_Minolta_DiMAGE_Z3.jpg",
                                         "jpeg/Kodak_CX7530.jpg", "jpeg/nikon-e950.jpg",
                                         "psd/exiv2-photoshop.psd", "tiff/Arbitro.tiff",
                                         "tiff/Picoawards.tiff", "raw/IMG_1361.dng"));

// Eight destinations run on three workers: six good ones, a text file under a JPEG name at index
// 2, and a path that does not exist at index 5.
TEST(RestoreEngine, OneDestinationFailingStopsNoOther) {
    TScratchDir dir;
    const fs::path source = Corpus("jpeg/Canon_40D.jpg");
    std::vector<TDestination> photos = EditedPhotos();
    // This second destination has the same bytes as the first, so equal content under two names is
    // restored twice.
    photos.push_back({"second wide.jpg", photos[0].content});
    photos.push_back({"small.jpg", test::EncodePicture(test::Ramps(40, 30))});
    std::vector<fs::path> good = WriteAll(dir, photos);
    const fs::path text = dir / "notes.jpg", missing = dir / "gone.jpg";
    const Bytes textContent = test::BytesOf("not a picture, whatever the name says\n");
    test::WriteFile(text, textContent);
    // The bad ones among the good, so that their neighbours on every worker are seen to go on.
    std::vector<fs::path> files = {good[0], good[1], text, good[2], good[3], missing, good[4], good[5]};

    std::mutex seenLock;
    std::vector<size_t> doneCounts;
    std::multiset<std::string> finished;
    TRestoreOptions options;
    options.Jobs = 3;
    // The callback may run from several workers, so what it records is guarded by seenLock; total
    // must be 8 on every call.
    options.OnProgress = [&](size_t done, size_t total, const TRestoreResult& result) {
        std::lock_guard guard(seenLock);
        EXPECT_EQ(total, 8u);
        doneCounts.push_back(done);
        finished.insert(result.FileName);
    };
    std::vector<TRestoreResult> results = RestoreMetadata(source.string(), Names(files), options);

    ASSERT_EQ(results.size(), files.size());
    auto loaded = Load(source);
    for (size_t i = 0; i < files.size(); ++i) {
        EXPECT_EQ(results[i].FileName, files[i].string());
        if (files[i] == text || files[i] == missing) continue;
        // The original content is found by the file's place in good, because files mixes the bad
        // ones in.
        const Bytes& before =
            photos[static_cast<size_t>(std::find(good.begin(), good.end(), files[i]) - good.begin())].content;
        ExpectRestored(results[i], *loaded, before, true);
    }
    EXPECT_FALSE(results[2].Ok);
    // The refusal leaves the result without size, thumbnail size or orientation, and the text file
    // keeps its bytes.
    EXPECT_EQ(results[2].Error, "not a JPEG, PNG, WebP, TIFF, HEIF or AVIF file");
    EXPECT_FALSE(results[2].Width);
    EXPECT_FALSE(results[2].ThumbnailWidth);
    EXPECT_FALSE(results[2].Orientation);
    EXPECT_EQ(test::ReadFile(text), textContent);
    EXPECT_FALSE(results[5].Ok);
    EXPECT_NE(results[5].Error.find(missing.string()), std::string::npos) << results[5].Error;
    // A failed restore of a missing path must not create it.
    EXPECT_FALSE(fs::exists(missing));

    // The done counts recorded under the lock run from 1 to 8 with no gap or repeat, failures
    // included.
    EXPECT_EQ(doneCounts, (std::vector<size_t>{1, 2, 3, 4, 5, 6, 7, 8}));
    const std::vector<std::string> names = Names(files);
    // A multiset, so that each of the eight names, the two failing ones as well, is reported
    // exactly once.
    EXPECT_EQ(finished, std::multiset<std::string>(names.begin(), names.end()));
}

struct TBadDestination {
    const char* name;
    Bytes content;
    const char* error;  // how the message starts
};

// scan is the count of bytes outside the compressed data, and the file keeps those plus half the
// compressed data. For example, at 4600 bytes with 4000 compressed, scan is 600 and the file is
// cut to 600 + 2000 = 2600 bytes.
Bytes TruncatedScan() {
    Bytes picture = test::EncodePicture(test::Ramps(120, 90));
    size_t scan = picture.size() - test::CompressedData(picture).size();
    picture.resize(scan + (picture.size() - scan) / 2);
    return picture;
}

// Tables and frame header, and the scan's first bytes only.
Bytes HeaderOnly() {
    // For this 8 × 8 picture, the length becomes the bytes outside the compressed data plus 20
    // bytes of it.
    Bytes picture = test::EncodePicture(test::Ramps(8, 8));
    picture.resize(picture.size() - test::CompressedData(picture).size() + 20);
    return picture;
}

class RestoreIntoBadDestination : public testing::TestWithParam<TBadDestination> {};

// Each bad destination sits next to a good one, so the failure is also shown not to stop or spoil
// its neighbour.
TEST_P(RestoreIntoBadDestination, FailsWithItsReasonAndStaysUntouched) {
    const TBadDestination& bad = GetParam();
    TScratchDir dir;
    const fs::path file = dir / bad.name, good = dir / "good.jpg";
    test::WriteFile(file, bad.content);
    const Bytes goodContent = test::EncodePicture(test::Ramps(64, 48));
    test::WriteFile(good, goodContent);
    const std::vector<std::string> namesBefore = dir.FileNames();

    std::vector<TRestoreResult> results = Restore(Corpus("jpeg/DSCN0010.jpg"), {file, good});

    ASSERT_EQ(results.size(), 2u);
    EXPECT_FALSE(results[0].Ok);
    // rfind from position 0 is a starts-with test: the message must begin with bad.error and may
    // go on with detail.
    EXPECT_EQ(results[0].Error.rfind(bad.error, 0), 0u) << results[0].Error;
    // A failed result has none of its size, thumbnail or orientation fields set.
    EXPECT_FALSE(results[0].Width || results[0].Height || results[0].ThumbnailWidth ||
                 results[0].Orientation);
    EXPECT_EQ(test::ReadFile(file), bad.content);
    auto loaded = Load(Corpus("jpeg/DSCN0010.jpg"));
    ExpectRestored(results[1], *loaded, goodContent, true);
    // Comparing the listing before and after shows that no temporary file was left and nothing was
    // renamed.
    EXPECT_EQ(dir.FileNames(), namesBefore) << "no temporary file stays behind";
}

// A Photoshop file is refused as a destination with the same message as plain text, although
// Photoshop files serve as sources above. "no frame.jpg" holds only the JPEG start-of-image and
// end-of-image markers.
INSTANTIATE_TEST_SUITE_P(
    Cases, RestoreIntoBadDestination,
    testing::Values(
        TBadDestination{"text.jpg", test::BytesOf("plain text\n"), "not a JPEG, PNG, WebP, TIFF, HEIF or AVIF file"},
        TBadDestination{"empty.jpg", {}, "not a JPEG, PNG, WebP, TIFF, HEIF or AVIF file"},
        TBadDestination{"photo.psd", test::ReadFile(Corpus("psd/exiv2-photoshop.psd")), "not a JPEG, PNG, WebP, TIFF, HEIF or AVIF file"},
        TBadDestination{"no frame.jpg", {0xFF, 0xD8, 0xFF, 0xD9}, "no frame header in the JPEG file"},
        // libjpeg would fill the missing half grey; the thumbnail maker refuses it.
        TBadDestination{"truncated.jpg", TruncatedScan(), "Cannot decode the picture: "},
        // A header that promises a frame its scan never delivers.
        TBadDestination{"header only.jpg", HeaderOnly(), "Cannot decode the picture: "}),
    CaseName<TBadDestination>);

// Neither a missing path nor a folder with a picture's name can be a destination. Each error names
// its file, nothing new appears in the directory, and the folder stays empty.
TEST(RestoreEngine, MissingAndFolderDestinationsFailWithoutCreatingAnything) {
    TScratchDir dir;
    const fs::path missing = dir / "missing.jpg", folder = dir / "folder.jpg";
    fs::create_directory(folder);
    std::vector<TRestoreResult> results = Restore(Corpus("jpeg/Canon_40D.jpg"), {missing, folder});
    for (const auto& result : results) {
        SCOPED_TRACE(result.FileName);
        EXPECT_FALSE(result.Ok);
        EXPECT_NE(result.Error.find(result.FileName), std::string::npos) << result.Error;
    }
    EXPECT_EQ(dir.FileNames(), std::vector<std::string>{"folder.jpg"});
    EXPECT_TRUE(fs::is_empty(folder));
}

// A TIFF whose maker note lies 100 KB into the file: a JPEG segment cannot reach that far, so the
// note moves and the OffsetSchema tag records by how much.
Bytes TiffWithFarMakerNote() {
    // The note is "NOTE" followed by the bytes 0 to 59, 64 bytes in all.
    Bytes note = test::BytesOf("NOTE");
    for (uint8_t i = 0; i < 60; ++i) note.push_back(i);
    // Tag 50000 holds 100000 zero bytes of type 7, which is what places the later note so far into
    // the file.
    return test::BuildTiff(false, {{{{ttMake, 2, 5, test::Ascii("Test")},
                                     {ttExifOffset, 4, 1, {}, 1},
                                     {50000, 7, 100000, Bytes(100000)}}},
                                   {{{ttDateTimeOriginal, 2, 20, test::Ascii("2020:01:02 03:04:05")},
                                     {ttMakerNote, 7, static_cast<int32_t>(note.size()), note}},
                                    false}});
}

// One container serves all destinations of a worker; each must come out as if it were the only one.
TEST(RestoreEngine, DestinationsComeOutAsIfEachWereAlone) {
    // For each source, every destination restored in one shared call must equal, byte for byte,
    // the same destination restored in a call of its own.
    TScratchDir sources;
    test::WriteFile(sources / "far note.tiff", TiffWithFarMakerNote());
    for (const fs::path& source :
         {Corpus("jpeg/Kodak_CX7530.jpg"), Corpus("jpeg/Nikon_COOLPIX_P1.jpg"),
          Corpus("jpeg/landscape_6.jpg"), Corpus("raw/IMG_1361.dng"), sources / "far note.tiff"}) {
        SCOPED_TRACE(source.filename().string());
        TScratchDir together, alone;
        std::vector<TDestination> destinations = EditedPhotos();
        // Turned pictures among unturned ones, so that the orientation differs from file to file.
        destinations.push_back({"turned.jpg", test::EditedCopy(Corpus("jpeg/landscape_6.jpg"), true)});
        std::vector<fs::path> files = WriteAll(together, destinations);
        // Auto, so the written orientation depends on each destination's shape; one job, so all
        // five destinations share a single worker.
        std::vector<TRestoreResult> all = Restore(source, files, TOrientationPolicy::Auto, 1);
        for (size_t i = 0; i < files.size(); ++i) {
            ASSERT_TRUE(all[i].Ok) << all[i].Error;
            const fs::path single = alone / destinations[i].name;
            test::WriteFile(single, destinations[i].content);
            std::vector<TRestoreResult> one = Restore(source, {single}, TOrientationPolicy::Auto, 1);
            ASSERT_TRUE(one[0].Ok) << one[0].Error;
            // Whole files are compared, so anything one destination leaves behind for the next
            // shows up.
            EXPECT_EQ(test::ReadFile(files[i]), test::ReadFile(single)) << destinations[i].name;
        }
    }
}

// The moved note's offsets still lead to its data: where it now lies, less the recorded move, is
// where it lay in the source. The same for every destination of one container.
TEST(RestoreEngine, MovedMakerNoteKeepsItsOffsetRecordInEveryDestination) {
    TScratchDir dir;
    const fs::path source = dir / "far note.tiff";
    test::WriteFile(source, TiffWithFarMakerNote());
    std::vector<fs::path> files = WriteAll(dir, EditedPhotos());
    auto loaded = Load(source);
    TExifTag* sourceNote = loaded->GetSection(esDetails).Find(ttMakerNote);
    ASSERT_NE(sourceNote, nullptr);

    // One worker, so all four destinations pass through the same one.
    std::vector<TRestoreResult> results = Restore(source, files, TOrientationPolicy::Keep, 1);

    for (const auto& result : results) {
        SCOPED_TRACE(result.FileName);
        ASSERT_TRUE(result.Ok) << result.Error;
        auto restored = Load(result.FileName);
        TLongIntTagValue schema = restored->OffsetSchema();
        // A missing OffsetSchema here would mean the note was not moved, which its 100 KB distance
        // rules out.
        ASSERT_FALSE(schema.MissingOrInvalid()) << "the note had to move";
        TExifTag* note = restored->GetSection(esDetails).Find(ttMakerNote);
        ASSERT_NE(note, nullptr);
        // For example, a note that now lies 0x200 further on records 0x200, and subtracting it
        // gives the source's own offset.
        EXPECT_EQ(note->OriginalDataOffset64() - schema.Value(), sourceNote->OriginalDataOffset64());
        EXPECT_EQ(note->AsString(), sourceNote->AsString());
    }
}

// The list names photo.jpg three times, once through a symlink, and also the source itself. With
// four workers all four can be at work at once, and each must still succeed.
TEST(RestoreEngine, NamesOfOneFileAreRestoredInTurn) {
    TScratchDir dir;
    const fs::path source = dir / "source.jpg", photo = dir / "photo.jpg", link = dir / "link.jpg";
    test::WriteFile(source, test::ReadFile(Corpus("jpeg/Canon_40D.jpg")));
    const Bytes content = test::EditedCopy(Corpus("jpeg/DSCN0010.jpg"));
    test::WriteFile(photo, content);
    // The link's target is the bare file name, which resolves within the link's own directory.
    fs::create_symlink(photo.filename(), link);

    // The same file three times and the source itself: each save would lock out another at once.
    std::vector<TRestoreResult> results =
        Restore(source, {photo, link, source, photo}, TOrientationPolicy::Keep, 4);

    for (const auto& result : results) EXPECT_TRUE(result.Ok) << result.FileName << ": " << result.Error;
    auto loaded = Load(Corpus("jpeg/Canon_40D.jpg"));
    // Only the last write of photo.jpg is checked in full; the earlier ones only have to succeed.
    ExpectRestored(results[3], *loaded, content, true);
    // The restore writes through the link rather than replacing it with a plain file.
    EXPECT_TRUE(fs::is_symlink(link));
    auto restoredSource = Load(source);
    // Restoring the source into itself keeps its Exif data.
    EXPECT_EQ(restoredSource->CameraModel(), loaded->CameraModel());
}

TEST(RestoreShootEngine, ReadsEachSourceOnceAndASourceThatFailsFailsOnlyItsOwnDestinations) {
    TScratchDir dir;
    const Bytes edit = test::EditedCopy(Corpus("jpeg/DSCN0010.jpg"));
    std::vector<std::string> canonEdits, missingEdits;
    for (int i = 0; i < 3; ++i) {
        canonEdits.push_back((dir / ("canon" + std::to_string(i) + ".jpg")).string());
        missingEdits.push_back((dir / ("lost" + std::to_string(i) + ".jpg")).string());
        test::WriteFile(canonEdits.back(), edit);
        test::WriteFile(missingEdits.back(), edit);
    }
    const std::string canon = Corpus("jpeg/Canon_40D.jpg").string(), missing = (dir / "missing.jpg").string();
    // The group with the missing source comes first, so its failure is seen not to stop the Canon
    // group after it.
    const std::vector<TRestoreGroup> groups = {{missing, missingEdits}, {canon, canonEdits}};
    std::map<std::string, int> reads;
    TRestoreOptions options;
    options.Jobs = 2;
    // Each read is counted per source path, to show that a source is read once however many
    // destinations its group has.
    options.OnSourceRead = [&](const std::string& source) { ++reads[source]; };

    std::vector<TRestoreResult> results = RestoreShoot(groups, options);

    ASSERT_EQ(results.size(), 6u);
    // The missing source counts one read too: the attempt that fails.
    EXPECT_EQ(reads, (std::map<std::string, int>{{canon, 1}, {missing, 1}}));
    for (size_t i = 0; i < results.size(); ++i) {
        // Results come back group by group, so indexes 0 to 2 belong to the missing source.
        const bool lost = i < 3;
        SCOPED_TRACE(results[i].FileName);
        EXPECT_EQ(results[i].FileName, lost ? missingEdits[i] : canonEdits[i - 3])
            << "results come group by group";
        EXPECT_EQ(results[i].Source, lost ? missing : canon);
        EXPECT_EQ(results[i].Ok, !lost);
        if (lost) {
            // Lost destinations carry the source's error, which names the file, and keep their
            // bytes; the others get the Canon model.
            EXPECT_NE(results[i].Error.find("missing.jpg"), std::string::npos) << results[i].Error;
            EXPECT_EQ(test::ReadFile(results[i].FileName), edit);
        } else {
            EXPECT_EQ(Load(results[i].FileName)->CameraModel(), Load(canon)->CameraModel());
        }
    }
}

struct TRefusedSource {
    const char* name;
    Bytes content;
};

class RestoreFromRefusedSource : public testing::TestWithParam<TRefusedSource> {};

// A source without Exif data is refused before any destination changes, by restore and by write
// alike.
TEST_P(RestoreFromRefusedSource, TouchesNoDestination) {
    TScratchDir dir;
    const fs::path source = dir / GetParam().name, destination = dir / "photo.jpg";
    test::WriteFile(source, GetParam().content);
    const Bytes content = test::EncodePicture(test::Ramps(64, 48));
    test::WriteFile(destination, content);
    const std::vector<std::string> names = {destination.string()};

    for (bool restore : {true, false}) {
        SCOPED_TRACE(restore ? "restore" : "write");
        try {
            if (restore) {
                // The return value is ignored: the call must throw ERestoreSourceError, and
                // reaching ADD_FAILURE means it did not.
                RestoreMetadata(source.string(), names, {});
            } else {
                WriteMetadata(source.string(), names, {});
            }
            ADD_FAILURE() << "the source was taken";
        } catch (const ERestoreSourceError& e) {
            EXPECT_EQ(std::string(e.what()), "no Exif data in " + source.string());
        }
        EXPECT_EQ(test::ReadFile(destination), content);
    }
}

// Text, an empty file, a picture without metadata, a JPEG with only XMP and a PNG without Exif all
// get the same refusal.
INSTANTIATE_TEST_SUITE_P(
    Cases, RestoreFromRefusedSource,
    testing::Values(TRefusedSource{"text.jpg", test::BytesOf("no picture\n")},
                    TRefusedSource{"empty.jpg", {}},
                    TRefusedSource{"edited.jpg", test::EncodePicture(test::Ramps(32, 32))},
                    // An XMP packet alone is no Exif data.
                    TRefusedSource{"xmp only.jpg", test::ReadFile(Corpus("jpeg/image01137.jpg"))},
                    // A 1 x 1 PNG: the format is a source, this file has no Exif data.
                    TRefusedSource{"png.png", {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D',
                                               'R', 0, 0, 0, 1, 0, 0, 0, 1, 8, 6, 0, 0, 0, 0x1F, 0x15, 0xC4, 0x89,
                                               0, 0, 0, 10, 'I', 'D', 'A', 'T', 0x78, 0x9C, 0x63, 0, 1, 0, 0, 5, 0,
                                               1, 0x0D, 0x0A, 0x2D, 0xB4, 0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE,
                                               0x42, 0x60, 0x82}}),
    CaseName<TRefusedSource>);

// A source that cannot be loaded throws as well. The message starts with "cannot load", the path
// and a colon, with the reason after.
TEST(RestoreEngine, SourceThatCannotBeReadIsNamedInTheRefusal) {
    TScratchDir dir;
    const fs::path destination = dir / "photo.jpg";
    test::WriteFile(destination, test::EncodePicture(test::Ramps(16, 16)));
    const std::string source = (dir / "missing.jpg").string();
    try {
        RestoreMetadata(source, std::vector<std::string>{destination.string()}, {});
        ADD_FAILURE() << "the source was taken";
    } catch (const ERestoreSourceError& e) {
        EXPECT_EQ(std::string(e.what()).rfind("cannot load " + source + ": ", 0), 0u) << e.what();
    }
}

// An empty destination list gives an empty result and throws nothing, even with a valid source.
TEST(RestoreEngine, NoDestinationsIsNoWork) {
    EXPECT_TRUE(
        RestoreMetadata(Corpus("jpeg/Canon_40D.jpg").string(), std::vector<std::string>{}, {}).empty());
}

// A copy of a sample with its Orientation changed (toUndefined removes it), optionally without the
// pixel-size tags, so that the size must come from the frame.
fs::path SourceWithOrientation(const TScratchDir& dir, TTiffOrientation orientation, bool pixelTags) {
    // The file name carries the orientation number, plus "-frame" when the pixel tags are dropped,
    // so each variant has its own name.
    const fs::path file =
        dir / ("source-" + std::to_string(orientation) + (pixelTags ? "" : "-frame") + ".jpg");
    test::WriteFile(file, test::ReadFile(Corpus("jpeg/landscape_6.jpg")));
    TExifData data;
    EXPECT_TRUE(data.LoadFromGraphic(file.string()));
    // SetOrientation(toUndefined) removes the tag, which gives the tagless cases below.
    data.SetOrientation(orientation);
    if (!pixelTags) {
        // Empty values remove the pixel-size tags, so Auto must read the source's size from its
        // frame instead.
        data.SetExifImageWidth({});
        data.SetExifImageHeight({});
    }
    // The copy is saved in place; the corpus file is not touched.
    data.SaveToGraphic(file.string());
    return file;
}

struct TOrientationCase {
    TOrientationPolicy policy;
    TTiffOrientation source;
    bool turned;  // the destination is the source's 450 x 600 picture turned to 600 x 450
    bool pixelTags;
    // The number expected in the destination's tag, or nullopt for no tag.
    std::optional<int> written;
};

class OrientationPolicy : public testing::TestWithParam<TOrientationCase> {};

// The destination is a 450 × 600 picture, or the same picture turned to 600 × 450, freshly encoded
// without metadata.
TEST_P(OrientationPolicy, WritesTheExpectedOrientation) {
    const TOrientationCase& c = GetParam();
    TScratchDir dir;
    const fs::path source = SourceWithOrientation(dir, c.source, c.pixelTags);
    const fs::path destination = dir / "photo.jpg";
    TPixels picture = test::Ramps(450, 600);
    test::WriteFile(destination, test::EncodePicture(c.turned ? test::Turned(picture) : picture));

    std::vector<TRestoreResult> results = Restore(source, {destination}, c.policy);

    ASSERT_TRUE(results[0].Ok) << results[0].Error;
    // Both the reported orientation and the tag stored in the file must match the table.
    EXPECT_EQ(results[0].Orientation, c.written);
    auto restored = Load(destination);
    TExifTag* tag = restored->GetSection(esGeneral).Find(ttOrientation);
    if (c.written) {
        ASSERT_NE(tag, nullptr);
        EXPECT_EQ(restored->Orientation(), *c.written);
    } else {
        EXPECT_EQ(tag, nullptr);
    }
}

// Short names for the table below.
constexpr auto Keep = TOrientationPolicy::Keep, Auto = TOrientationPolicy::Auto,
               Reset = TOrientationPolicy::Reset;

// Keep writes the source's 6 whatever the destination's shape, and Reset always writes 1, even
// when the source has no tag. Auto writes 1 only when the destination's sides are swapped against
// the source's, for example a 450 × 600 source with a 600 × 450 destination.
INSTANTIATE_TEST_SUITE_P(Table, OrientationPolicy,
                         testing::Values(TOrientationCase{Keep, toRightTop, true, true, 6},
                                         TOrientationCase{Keep, toRightTop, false, true, 6},
                                         TOrientationCase{Auto, toRightTop, true, true, 1},
                                         TOrientationCase{Auto, toRightTop, false, true, 6},
                                         TOrientationCase{Reset, toRightTop, true, true, 1},
                                         TOrientationCase{Reset, toRightTop, false, true, 1},
                                         TOrientationCase{Keep, toTopLeft, true, true, 1},
                                         TOrientationCase{Auto, toTopLeft, true, true, 1},
                                         TOrientationCase{Reset, toTopLeft, false, true, 1},
                                         // 5 to 8 all swap the sides; 3 (upside down) does not.
                                         TOrientationCase{Auto, toLeftTop, true, true, 1},
                                         TOrientationCase{Auto, toLeftBottom, true, true, 1},
                                         TOrientationCase{Auto, toBottomRight, true, true, 3},
                                         // Without the pixel-size tags the source's frame tells.
                                         TOrientationCase{Auto, toRightTop, true, false, 1},
                                         TOrientationCase{Auto, toRightTop, false, false, 6},
                                         // A source without the tag gives none, unless reset.
                                         TOrientationCase{Keep, toUndefined, true, true, std::nullopt},
                                         TOrientationCase{Auto, toUndefined, true, true, std::nullopt},
                                         TOrientationCase{Reset, toUndefined, false, true, 1}));

// The inputs OrientationToWrite takes under Auto: the source's tag, its pixel size if known, and
// the destination's sides.
struct TAutoCase {
    const char* name;
    TTiffOrientation source;
    std::optional<TSourcePixelSize> sourceSize;
    uint32_t width, height;
    TTiffOrientation written;
};

// gtest prints a failing parameter through this, so the case name appears instead of raw bytes.
void PrintTo(const TAutoCase& c, std::ostream* os) {
    *os << c.name;
}

class AutoOrientation : public testing::TestWithParam<TAutoCase> {};

// OrientationToWrite is called directly, without any files.
TEST_P(AutoOrientation, UprightWhenTheSidesHaveTheSwappedRatio) {
    const TAutoCase& c = GetParam();
    EXPECT_EQ(OrientationToWrite(Auto, c.source, c.sourceSize, c.width, c.height), c.written);
}

// The largest 32-bit side, used to show that the ratio test does not overflow.
constexpr uint32_t Max32 = 0xFFFFFFFF;

// 6000 × 4000 swapped is 4000 × 6000; 1200 × 1800 has that ratio and is written upright, while
// 1800 × 1200 keeps 6. Square, 2 × 3 and 0 × 0 destinations, and zero or unknown source sizes, all
// keep the tag. Max32 × Max32/2 swapped is 1 : 2, and 32767 × 65535 lies within rounding of it, so
// the comparison must not overflow 32 bits.
INSTANTIATE_TEST_SUITE_P(
    Table, AutoOrientation,
    testing::Values(
        TAutoCase{"SwappedExactly", toRightTop, TSourcePixelSize{450, 600}, 600, 450, toTopLeft},
        TAutoCase{"SwappedAndScaledDown", toRightTop, TSourcePixelSize{450, 600}, 300, 225, toTopLeft},
        TAutoCase{"PortraitExportOfALandscapeSensor", toRightTop, TSourcePixelSize{6000, 4000}, 1200, 1800,
                  toTopLeft},
        TAutoCase{"ScaledButNotTurned", toRightTop, TSourcePixelSize{6000, 4000}, 1800, 1200, toRightTop},
        TAutoCase{"EverySwappingOrientation", toLeftBottom, TSourcePixelSize{6000, 4000}, 1200, 1800,
                  toTopLeft},
        TAutoCase{"UpsideDownSwapsNoSides", toBottomRight, TSourcePixelSize{6000, 4000}, 1200, 1800,
                  toBottomRight},
        TAutoCase{"SquareExportOfASquareSensor", toRightTop, TSourcePixelSize{4000, 4000}, 1000, 1000,
                  toRightTop},
        TAutoCase{"SquareCropOfAnOblongSensor", toRightTop, TSourcePixelSize{6000, 4000}, 1000, 1000,
                  toRightTop},
        // 4000 x 6000 scaled to a height of 1600 is 1066.67 wide: 1066 and 1067 are rounding, 1065
        // still reaches within a pixel, 1064 does not.
        TAutoCase{"RoundedDown", toRightTop, TSourcePixelSize{6000, 4000}, 1066, 1600, toTopLeft},
        TAutoCase{"RoundedUp", toRightTop, TSourcePixelSize{6000, 4000}, 1067, 1600, toTopLeft},
        TAutoCase{"OffByAPixelMore", toRightTop, TSourcePixelSize{6000, 4000}, 1065, 1600, toTopLeft},
        TAutoCase{"CroppedBeyondRounding", toRightTop, TSourcePixelSize{6000, 4000}, 1064, 1600, toRightTop},
        TAutoCase{"TooSmallToTell", toRightTop, TSourcePixelSize{6000, 4000}, 2, 3, toRightTop},
        TAutoCase{"EmptyPicture", toRightTop, TSourcePixelSize{6000, 4000}, 0, 0, toRightTop},
        TAutoCase{"SourceSizeZero", toRightTop, TSourcePixelSize{0, 0}, 1200, 1800, toRightTop},
        TAutoCase{"SourceSizeUnknown", toRightTop, std::nullopt, 600, 450, toRightTop},
        TAutoCase{"HugeSourceWithoutOverflow", toRightTop, TSourcePixelSize{Max32, Max32 / 2}, 32767, 65535,
                  toTopLeft},
        TAutoCase{"HugeSidesEverywhere", toRightTop, TSourcePixelSize{Max32, Max32}, Max32, Max32,
                  toRightTop},
        TAutoCase{"HugeDestinationNotTurned", toRightTop, TSourcePixelSize{Max32, Max32 / 2}, Max32,
                  Max32 / 2, toRightTop}),
    [](const testing::TestParamInfo<TAutoCase>& tested) { return std::string(tested.param.name); });

// A packet that cannot be parsed travels as it was, and the Exif data still reaches the destination.
TEST(RestoreEngine, SourceWithAnUnreadableXMPPacketStillRestores) {
    TScratchDir dir;
    const fs::path source = dir / "source.jpg", destination = dir / "photo.jpg";
    const Bytes original = test::ReadFile(Corpus("jpeg/Canon_40D.jpg"));
    const Bytes packet =
        test::BytesOf("http://ns.adobe.com/xap/1.0/\0<?xpacket begin=\"\"?><x:xmpmeta><broken"sv);
    // An APP1 segment holding the standard XMP identifier and a packet cut off mid-element goes
    // straight after the Canon sample's first two bytes, the start-of-image marker.
    Bytes broken = test::Concat({Bytes(original.begin(), original.begin() + 2), test::Segment(0xE1, packet),
                                 Bytes(original.begin() + 2, original.end())});
    test::WriteFile(source, broken);
    const Bytes content = test::EditedCopy(Corpus("jpeg/DSCN0010.jpg"));
    test::WriteFile(destination, content);

    // Reset, so Orientation is 1 and is left out of the tag comparison below.
    std::vector<TRestoreResult> results = Restore(source, {destination}, TOrientationPolicy::Reset);

    auto loaded = Load(Corpus("jpeg/Canon_40D.jpg"));
    ExpectRestored(results[0], *loaded, content, false);
    EXPECT_EQ(results[0].Orientation, 1);
    Bytes restored = test::ReadFile(destination);
    // The unreadable packet's bytes appear unchanged somewhere in the destination.
    EXPECT_NE(std::search(restored.begin(), restored.end(), packet.begin(), packet.end()), restored.end());
}

// WriteMetadata copies the source's data into each target but makes no thumbnail of the target's
// picture, so its results carry no size, thumbnail size or orientation.
TEST(WriteEngine, SavesTheSourcesDataAsItIsIntoEveryTarget) {
    TScratchDir dir;
    const fs::path source = Corpus("jpeg/Kodak_CX7530.jpg");
    const fs::path first = dir / "first.jpg", psd = dir / "photo.psd", text = dir / "notes.txt",
                   second = dir / "second.jpg";
    const Bytes firstContent = test::EditedCopy(Corpus("jpeg/DSCN0010.jpg"));
    const Bytes secondContent = test::EncodePicture(test::Ramps(50, 70));
    const Bytes psdContent = test::ReadFile(Corpus("psd/exiv2-photoshop.psd"));
    test::WriteFile(first, firstContent);
    test::WriteFile(psd, psdContent);
    test::WriteFile(text, test::BytesOf("text\n"));
    test::WriteFile(second, secondContent);
    auto loaded = Load(source);

    // One worker: each target must get the source's data, not what the save before left.
    TRestoreOptions options;
    options.Jobs = 1;
    std::vector<TRestoreResult> results =
        WriteMetadata(source.string(), Names({first, psd, text, second}), options);

    ASSERT_EQ(results.size(), 4u);
    // Indexes 0, 1 and 3 are the two JPEGs and the Photoshop file; index 2 is the text file.
    for (size_t i : {0u, 1u, 3u}) {
        SCOPED_TRACE(results[i].FileName);
        EXPECT_TRUE(results[i].Ok) << results[i].Error;
        EXPECT_FALSE(results[i].Width || results[i].ThumbnailWidth || results[i].Orientation);
        auto written = Load(results[i].FileName);
        ExpectSameTags(*loaded, *written, true);
        // The source's own thumbnail, not one of the target's picture.
        ASSERT_TRUE(written->HasThumbnail());
        // The thumbnail is the source's own, byte for byte.
        EXPECT_EQ(written->Thumbnail().Bytes(), loaded->Thumbnail().Bytes());
    }
    // The save brings a JPEG's pixel size up to date from its frame; a Photoshop file keeps the source's.
    EXPECT_EQ(Load(first)->ExifImageWidth(), TLongWordTagValue(640));
    EXPECT_EQ(Load(second)->ExifImageHeight(), TLongWordTagValue(70));
    EXPECT_EQ(Load(psd)->ExifImageWidth(), loaded->ExifImageWidth());
    EXPECT_EQ(Load(psd)->ExifImageHeight(), loaded->ExifImageHeight());
    EXPECT_EQ(test::CompressedData(test::ReadFile(first)), test::CompressedData(firstContent));
    EXPECT_EQ(test::CompressedData(test::ReadFile(second)), test::CompressedData(secondContent));
    // The text file fails with a different message from the restore's refusal, and it keeps its
    // bytes.
    EXPECT_FALSE(results[2].Ok);
    EXPECT_EQ(results[2].Error, "Unsupported graphic format");
    EXPECT_EQ(test::ReadFile(text), test::BytesOf("text\n"));
}

// WriteMetadata carries the source's XMP packet into a target that had no metadata.
TEST(WriteEngine, CarriesTheXMPPacketAlong) {
    TScratchDir dir;
    const fs::path target = dir / "photo.jpg";
    test::WriteFile(target, test::EncodePicture(test::Ramps(30, 20)));
    std::vector<TRestoreResult> results =
        WriteMetadata(Corpus("jpeg/BlueSquare.jpg").string(), Names({target}), {});
    ASSERT_TRUE(results[0].Ok) << results[0].Error;
    auto source = Load(Corpus("jpeg/BlueSquare.jpg"));
    auto written = Load(target);
    EXPECT_TRUE(written->MetadataInSource().Contains(mkXMP));
    // The packet as the source has it, but for the pixel size the save itself brings up to date.
    source->SetExifImageWidth(30);
    source->SetExifImageHeight(20);
    EXPECT_EQ(written->XMPPacket().RawXML(), source->XMPPacket().RawXML());
}

// A source whose maker note was once moved: its offsets hold 0x100 bytes before where it lies.
Bytes JpegWithShiftedMakerNote() {
    // The note is 48 bytes, where byte i is i * 5 + 3.
    Bytes note(48);
    for (size_t i = 0; i < note.size(); ++i) note[i] = static_cast<uint8_t>(i * 5 + 3);
    // The maker note's offset and an OffsetSchema of 0x100 go into the details section.
    Bytes tiff = test::BuildTiff(false, {{{{ttMake, 2, 5, test::Ascii("Test")}, {ttExifOffset, 4, 1, {}, 1}}},
                                         {{{ttMakerNote, 7, static_cast<int32_t>(note.size()), {}, -1, 0x400},
                                           {ttOffsetSchema, 9, 1, test::Longs({0x100})}},
                                          false}});
    // The TIFF is padded to 0x400 and the note appended, so the note lies at 0x400.
    tiff.resize(0x400);
    tiff.insert(tiff.end(), note.begin(), note.end());
    // The TIFF goes after the Exif header in an APP1 segment, joined with an 8 × 8 picture.
    return test::Jpeg(
        {test::Segment(0xE1, test::Concat({test::BytesOf(std::string_view("Exif\0\0", 6)), tiff})),
         test::EncodePicture(test::Ramps(8, 8))});
}

// Each target's note sits where its offsets point once the recorded move is undone: 0x400 - 0x100
// = 0x300, with OffsetSchema 0. One worker, so the three targets follow one another through the
// same one.
TEST(WriteEngine, EveryTargetGetsTheMakerNoteWhereItsOffsetsHold) {
    TScratchDir dir;
    const fs::path source = dir / "source.jpg";
    test::WriteFile(source, JpegWithShiftedMakerNote());
    std::vector<fs::path> targets;
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg"}) {
        targets.push_back(dir / name);
        test::WriteFile(targets.back(), test::EncodePicture(test::Ramps(20, 10)));
    }
    TRestoreOptions options;
    options.Jobs = 1;
    for (const auto& result : WriteMetadata(source.string(), Names(targets), options)) {
        SCOPED_TRACE(result.FileName);
        ASSERT_TRUE(result.Ok) << result.Error;
        auto written = Load(result.FileName);
        TExifTag* note = written->GetSection(esDetails).Find(ttMakerNote);
        ASSERT_NE(note, nullptr);
        EXPECT_EQ(note->OriginalDataOffset64(), 0x300);
        EXPECT_EQ(written->OffsetSchema(), TLongIntTagValue(0));
    }
}

// Keep copies the raw value: 9 comes back in the result and is stored as the tag's word.
TEST(RestoreEngine, KeepCarriesAnOrientationTheGetterDoesNotKnow) {
    // 9 is no orientation the getter names; kept, it must still travel as it is.
    TScratchDir dir;
    const fs::path source = dir / "source.jpg";
    test::WriteFile(source, test::ReadFile(Corpus("jpeg/Canon_40D.jpg")));
    {
        TExifData data;
        ASSERT_TRUE(data.LoadFromGraphic(source.string()));
        // Written as a raw word, since 9 is not a TTiffOrientation value.
        data.GetSection(esGeneral).SetWordValue(ttOrientation, 0, 9);
        data.SaveToGraphic(source.string());
    }
    const fs::path destination = dir / "photo.jpg";
    test::WriteFile(destination, test::EncodePicture(test::Ramps(40, 30)));
    std::vector<TRestoreResult> results = Restore(source, {destination}, TOrientationPolicy::Keep);
    ASSERT_TRUE(results[0].Ok) << results[0].Error;
    EXPECT_EQ(results[0].Orientation, 9);
    auto restored = Load(destination);
    EXPECT_EQ(restored->GetSection(esGeneral).GetWordValue(ttOrientation, 0, 0), 9);
}

}  // namespace
}  // namespace lumivo
