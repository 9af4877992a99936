/*
 * Tests loading IPTC data from JPEG, PSD and TIFF pictures built in memory or taken from samples,
 * and saving it back into them. The loading tests check which IPTC resource wins when a file has
 * several. They also check that ReadIPTCBytes returns the raw block, padding included, while the
 * datasets exclude it. DatasetsOf flattens a TIPTCData into comparable (record, dataset, text)
 * triples, so loaded, saved and exiv2-read results can be compared directly. Saving tests check
 * that other resources and the picture data survive, that saving twice is byte-stable, and that
 * unsupported targets throw EUnsupportedGraphicFormat without touching the file.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "exif/base/exif_exceptions.h"
#include "exif/base/jpeg_header_parser.h"
#include "exif/base/psd.h"
#include "exif/iptc/iptc_data.h"
#include "exif/tiff/tag_ids.h"
#include "exif/tiff/tiff_parser.h"
#include "support/exiv2_iptc.h"
#include "support/shell.h"
#include "support/test_support.h"
#include "support/tiff_builder.h"

namespace lumivo {
namespace {

namespace fs = std::filesystem;
using test::Bytes;
using test::IIMDataset;
using test::TIPTCDataset;

// Walks every section's tags into (section, tag, text) triples and passes them through
// test::InDatasetOrder, so the result does not depend on the order the sections are enumerated in.
std::vector<TIPTCDataset> DatasetsOf(TIPTCData& data) {
    std::vector<TIPTCDataset> datasets;
    for (TIPTCSection* section : data.GetEnumerator()) {
        for (TIPTCTag* tag : section->Tags()) datasets.push_back({section->ID(), tag->ID(), tag->AsString()});
    }
    return test::InDatasetOrder(std::move(datasets));
}

// Wraps IIM bytes in an Adobe resource block carrying the IPTC block id, the form both JPEG APP13
// segments and PSD files hold.
std::shared_ptr<IAdobeResBlock> IPTCBlock(const Bytes& iim) {
    return test::AdobeBlock(AdobeIPTCBlockID, iim);
}

// A resource block with id 1005 that is not IPTC; the cases put it beside or ahead of the IPTC
// block to show it is skipped when loading and kept when saving.
const std::shared_ptr<IAdobeResBlock> Resolution = test::AdobeBlock(1005, Bytes(16, 7));

// The directory always holds tag 256, so the TIFF stays valid when iptc is empty; only a non-empty
// argument adds the IPTC tag, typed UNDEFINED with a count equal to the byte length.
Bytes Tiff(const Bytes& iptc) {
    std::vector<test::TTiffEntry> entries = {{256, tdShort, 1, test::Shorts({1})}};
    if (!iptc.empty()) entries.push_back({ttIPTC, tdUndefined, static_cast<int32_t>(iptc.size()), iptc});
    return test::BuildTiff(false, {{entries}});
}

// Each case checks the LoadFromGraphic result, the datasets loaded, and the raw bytes from
// ReadIPTCBytes. In the PSD case block b comes before a, so b is expected, which shows that the
// first IPTC resource wins. In the little-endian LONG case the raw bytes end in two zeros after a
// that the datasets never show.
TEST(IPTCGraphics, LoadsTheFirstIPTCResourceOfEachFormat) {
    const Bytes a = IIMDataset(2, 25, "a"), b = IIMDataset(2, 25, "b");
    const Bytes ab = test::Concat({a, b});
    const test::TPathAndIPTCResources Split = test::PathAndIPTCResources(ab);
    struct {
        const char* name;
        Bytes file;
        bool isPicture;
        std::vector<TIPTCDataset> expected;
        // What ReadIPTCBytes answers.
        Bytes raw;
    } const cases[] = {
        {"JPEG: the first Photoshop segment with an IPTC resource",
         test::Jpeg({test::PhotoshopApp13({Resolution}), test::PhotoshopApp13({IPTCBlock(a)}),
                     test::PhotoshopApp13({IPTCBlock(b)})}),
         true,
         {{2, 25, "a"}},
         a},
        {"JPEG without IPTC", test::Jpeg({test::PhotoshopApp13({Resolution})}), true, {}, {}},
        {"JPEG: resources split inside a path and inside the IPTC resource",
         test::Jpeg(
             {test::SplitPhotoshopApp13(Split.bytes, {Split.pathOffset + 1000, Split.iptcOffset + 20})}),
         true,
         {{2, 25, "a"}, {2, 25, "b"}},
         ab},
        {"TIFF tag 33723 as LONG in a big-endian file",
         test::TiffWithLongIPTC(ab, true),
         true,
         {{2, 25, "a"}, {2, 25, "b"}},
         ab},
        {"TIFF tag 33723 as LONG in a little-endian file",
         test::TiffWithLongIPTC(a, false),
         true,
         {{2, 25, "a"}},
         test::Concat({a, {0, 0}})},
        {"PSD",
         test::PsdFile(test::SavedBlocks({Resolution, IPTCBlock(b), IPTCBlock(a)})),
         true,
         {{2, 25, "b"}},
         b},
        {"PSD without IPTC", test::PsdFile(test::SavedBlocks({Resolution})), true, {}, {}},
        {"TIFF tag 33723 with trailing zeros",
         Tiff(test::Concat({a, b, {0, 0, 0}})),
         true,
         {{2, 25, "a"}, {2, 25, "b"}},
         test::Concat({a, b, {0, 0, 0}})},
        {"TIFF tag 33723 holding no IIM data", Tiff(test::BytesOf("not IIM")), true, {}, {}},
        {"TIFF without the tag", Tiff({}), true, {}, {}},
        {"not a picture", test::BytesOf("GIF89a and more"), false, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TIPTCData data;
        // The leftover dataset shows that loading replaces the old content: every case without
        // IPTC, including the non-picture that returns false, expects no datasets at all.
        data.ApplicationSection().Add(5)->WriteBytes("left over");
        auto stream = test::StreamOf(c.file);
        EXPECT_EQ(data.LoadFromGraphic(*stream), c.isPicture);
        EXPECT_EQ(DatasetsOf(data), c.expected);
        // LoadFromGraphic has moved the stream, so it is rewound before ReadIPTCBytes reads the
        // same file from its start.
        stream->SetPosition(0);
        EXPECT_EQ(ReadIPTCBytes(*stream), c.raw);
    }
}

// Saving into the camera raw must throw before anything is written: the bytes stay equal and the
// scratch directory holds no other file afterwards.
TEST(IPTCGraphics, CameraRawsAreRefusedAsTargetsAndStayAsTheyWere) {
    test::TScratchDir dir;
    const fs::path raw = dir / "IMG_1361.dng";
    fs::copy_file(test::CorpusDir() / "raw/IMG_1361.dng", raw);
    const Bytes before = test::ReadFile(raw);
    TIPTCData data;
    data.ApplicationSection().Add(25)->WriteString("neu");
    EXPECT_THROW(data.SaveToGraphic(raw.string()), EUnsupportedGraphicFormat);
    EXPECT_EQ(test::ReadFile(raw), before);
    EXPECT_EQ(dir.FileNames(), std::vector<std::string>{"IMG_1361.dng"});
}

TEST(IPTCGraphics, SavesIntoEachFormatKeepingTheOtherResources) {
    const Bytes old = IIMDataset(2, 25, "old");
    struct {
        const char* name;
        Bytes file;
    } const cases[] = {
        {"JPEG", test::Jpeg({test::PhotoshopApp13({Resolution, IPTCBlock(old)})})},
        {"JPEG without a Photoshop segment", test::Jpeg({test::Segment(0xDB, Bytes(5, 1))})},
        {"PSD", test::PsdFile(test::SavedBlocks({Resolution, IPTCBlock(old)}))},
        {"TIFF", Tiff(old)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::TPicture picture(c.file);
        TIPTCData data;
        data.SetUTF8Encoded(false);
        // Append adds a second dataset 25 rather than replacing the first, so the reread expects
        // both "neu" and "zwei".
        data.ApplicationSection().Append(25)->WriteString("neu");
        data.ApplicationSection().Append(25)->WriteString("zwei");
        data.ApplicationSection().Add(120)->WriteString("Bildunterschrift");
        data.SaveToGraphic(picture);
        const Bytes once = picture.Content;
        // A second save onto the already saved picture must reproduce the same bytes, so the old
        // IPTC block is replaced rather than added to.
        data.SaveToGraphic(picture);
        EXPECT_EQ(picture.Content, once) << "saving twice gives the same bytes";

        TIPTCData reread;
        ASSERT_TRUE(reread.LoadFromGraphic(picture));
        EXPECT_EQ(DatasetsOf(reread),
                  (std::vector<TIPTCDataset>{{2, 25, "neu"}, {2, 25, "zwei"}, {2, 120, "Bildunterschrift"}}));
        auto stream = test::StreamOf(picture.Content);
        // For PSD files the saved resource order is checked: the IPTC block now comes before 1005,
        // although the source had 1005 first.
        if (StreamIsPSD(*stream)) {
            TPSDInfo info;
            std::vector<uint16_t> ids;
            for (const auto& block : ScanPSDResourceBlocks(*stream, info)) ids.push_back(block->TypeID());
            EXPECT_EQ(ids, (std::vector<uint16_t>{AdobeIPTCBlockID, 1005}));
        }

        // Empty data takes the IPTC data out and nothing else.
        TIPTCData empty;
        empty.SetUTF8Encoded(false);
        empty.SaveToGraphic(picture);
        // Loading into reread replaces its three datasets, so an empty result means the save
        // removed them.
        ASSERT_TRUE(reread.LoadFromGraphic(picture));
        EXPECT_TRUE(DatasetsOf(reread).empty());
    }
    // A GIF is not a supported target; the throw leaves the buffer exactly as it was.
    test::TPicture gif(test::BytesOf("GIF89a"));
    TIPTCData data;
    EXPECT_THROW(data.SaveToGraphic(gif), EUnsupportedGraphicFormat);
    EXPECT_EQ(gif.Content, test::BytesOf("GIF89a"));
}

// A TIFF IPTC tag whose bytes are not IIM loads as empty data. Saving that empty data must keep
// the foreign tag rather than delete it.
TEST(IPTCGraphics, ATIFFTagThatHoldsNoIPTCDataStaysWhenNothingReplacesIt) {
    const Bytes notIPTC = test::BytesOf("not IIM at all");
    test::TPicture picture(Tiff(notIPTC));
    TIPTCData data;
    ASSERT_TRUE(data.LoadFromGraphic(picture));
    EXPECT_TRUE(DatasetsOf(data).empty());
    data.SaveToGraphic(picture);
    auto stream = test::StreamOf(picture.Content);
    auto parser = OpenTiffParser(*stream);
    auto directories = parser->GetEnumerator();
    ASSERT_TRUE(directories.MoveNext());
    std::shared_ptr<ITiffTag> tag;
    EXPECT_TRUE(directories.Current()->LookupTag(ttIPTC, tag));
}

// The picture data of both files is the same: a JPEG's scan and what follows it, a PSD file's
// layers and image data, a TIFF file's decoded pictures as tiffcmp compares them.
bool SamePicture(const fs::path& a, const fs::path& b) {
    const Bytes first = test::ReadFile(a), second = test::ReadFile(b);
    // Gives the bytes to compare for each format. For JPEG the loop returns on its first match,
    // cutting from the first SOS segment to the end. For PSD it cuts from the layers section
    // onwards. Any other format gives an empty result.
    auto tail = [](const Bytes& file) -> Bytes {
        auto stream = test::StreamOf(file);
        if (StreamIsJPEG(*stream)) {
            for (const auto& segment : ScanJPEGSegments(*stream, {jmSOS}))
                return Bytes(file.begin() + segment->Offset(), file.end());
        } else if (StreamIsPSD(*stream)) {
            TPSDInfo info;
            // Run only for its side effect: scanning the resource blocks fills info, which
            // LayersSectionOffset needs.
            ScanPSDResourceBlocks(*stream, info);
            return Bytes(file.begin() + info.LayersSectionOffset(), file.end());
        }
        return {};
    };
    auto stream = test::StreamOf(first);
    // Only the first file's header decides the TIFF path; tiffcmp then compares the two files
    // itself, and empty output means no difference.
    if (TEndianness endianness; DetectTiffHeader(*stream, endianness, false)) {
        // Through cat, so that what tiffcmp says on either stream is read; it reports every difference.
        return test::RunCommand("tiffcmp -t " + test::ShellQuote(a.string()) + " " +
                                test::ShellQuote(b.string()) + " 2>&1 | cat")
            .out.empty();
    }
    Bytes tailA = tail(first);
    // An empty tail, from an unrecognised format or a JPEG without SOS, counts as different, so
    // such files can never pass as the same picture.
    return !tailA.empty() && tailA == tail(second);
}

// Pictures of every format from the samples, with new IPTC data saved into copies: exiv2 reads the
// datasets written, and the picture stays as it was.
TEST(IPTCGraphics, Exiv2ReadsWhatIsSavedIntoSamplePictures) {
    if (test::RunCommand("command -v exiv2").status != 0) GTEST_SKIP() << "exiv2 is not installed";
    test::TScratchDir dir;
    for (const char* sample : {"jpeg/BlueSquare.jpg", "jpeg/Canon_40D.jpg", "jpeg/nikon-e950.jpg",
                               "psd/exiv2-photoshop.psd", "tiff/Arbitro.tiff", "tiff/Picoawards.tiff"}) {
        SCOPED_TRACE(sample);
        const fs::path original = test::CorpusDir() / sample;
        const fs::path copy = dir / fs::path(sample).filename().string();
        fs::copy_file(original, copy, fs::copy_options::overwrite_existing);

        TIPTCData data;
        ASSERT_TRUE(data.LoadFromGraphic(copy.string()));
        // The unchanged original must load to exactly what exiv2 reports, before any edit is made.
        EXPECT_EQ(DatasetsOf(data), test::Exiv2IPTCDatasets(original).value());
        // exiv2 prints the bytes as they are: UTF-8 text, marked as such, reads alike.
        data.SetUTF8Encoded(true);
        // Remove drops every keyword, so after the Add the copy holds a single keyword 25.
        data.ApplicationSection().Remove(25);
        data.ApplicationSection().Add(25)->WriteString("Schlüsselwort");
        data.ApplicationSection().Add(116)->WriteString("© Lumivo");
        data.SaveToGraphic(copy.string());

        TIPTCData reread;
        ASSERT_TRUE(reread.LoadFromGraphic(copy.string()));
        // exiv2's reading of the saved copy must match our own reread of it, including the
        // datasets that were loaded and kept.
        EXPECT_EQ(test::Exiv2IPTCDatasets(copy).value(), DatasetsOf(reread));
        EXPECT_EQ(reread.ApplicationSection().Find(116)->AsString(), "© Lumivo");
        EXPECT_TRUE(SamePicture(original, copy));
    }
}

}  // namespace
}  // namespace lumivo
