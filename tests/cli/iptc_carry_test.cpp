// IPTC data carried by lumivo-cli write and restore from and into files whose IPTC data other
// writers store in their own ways, read back by exiv2 and exiftool.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "exif/base/adobe_block.h"
#include "exif/base/jpeg_header_parser.h"
#include "exif/iptc/iptc_data.h"
#include "exif/tiff/tag_ids.h"
#include "restore/picture_fixtures.h"
#include "support/cli_runner.h"
#include "support/exiv2_iptc.h"
#include "support/shell.h"
#include "support/test_support.h"
#include "support/tiff_builder.h"

namespace lumivo {
namespace {

namespace fs = std::filesystem;
using test::Bytes;

using ::lumivo::test::Corpus;

void RequireCheckers() {
    ASSERT_EQ(test::RunCommand("command -v exiv2").status, 0) << "exiv2 is needed as the outside checker";
    ASSERT_EQ(test::RunCommand("command -v exiftool").status, 0)
        << "exiftool is needed as the outside checker";
}

// What exiftool reads of a group, one "Name: value" line each: every tag, or where a file holds a
// tag in two places (IPTC data in the Exif data too, resolutions in Exif and Photoshop resources)
// the one exiftool prefers.
std::vector<std::string> Exiftool(const fs::path& file, const std::string& group, bool every = false) {
    std::vector<std::string> lines;
    std::istringstream out(test::RunCommand("exiftool -s -s " + std::string(every ? "-a " : "") + "-" +
                                            group + ":all " + test::ShellQuote(file.string()))
                               .out);
    for (std::string line; std::getline(out, line);) lines.push_back(line);
    return lines;
}

std::vector<test::TIPTCDataset> LumivoDatasets(const fs::path& file) {
    TIPTCData data;
    EXPECT_TRUE(data.LoadFromGraphic(file.string()));
    std::vector<test::TIPTCDataset> datasets;
    for (TIPTCSection* section : data.GetEnumerator()) {
        for (TIPTCTag* tag : section->Tags()) datasets.push_back({section->ID(), tag->ID(), tag->AsString()});
    }
    return test::InDatasetOrder(std::move(datasets));
}

// A camera picture with IPTC data of its own, the source of the saves.
fs::path SourceWithIPTC(const test::TScratchDir& dir) {
    const fs::path source = dir / "source.jpg";
    fs::copy_file(Corpus("jpeg/Canon_40D.jpg"), source);
    TIPTCData data;
    data.ApplicationSection().Append(25)->WriteString("Quelle");
    data.ApplicationSection().Append(25)->WriteString("zweites Wort");
    data.ApplicationSection().Add(120)->WriteString("Bildunterschrift");
    data.SaveToGraphic(source.string());
    return source;
}

// BlueSquare.jpg, a Photoshop file, with a clipping path in front of its IPTC resource and its
// resources split across APP13 segments as Photoshop splits them: inside the path and inside the
// IPTC resource.
Bytes SplitResourcesPicture() {
    const Bytes blue = test::ReadFile(Corpus("jpeg/BlueSquare.jpg"));
    auto stream = test::StreamOf(blue);
    for (const auto& segment : ScanJPEGSegments(*stream, {jmAPP13})) {
        if (!segment->IsAdobeApp13()) continue;
        TCustomMemoryStream& data = segment->Data();
        const Bytes resources(data.Memory() + 14, data.Memory() + data.Size());
        size_t iptcAt = 0;
        auto blocks = test::StreamOf(resources);
        for (TAdobeResBlockEnumerator walk(blocks.get()); walk.MoveNext();) {
            if (walk.Current()->TypeID() == AdobeIPTCBlockID) break;
            iptcAt += static_cast<size_t>(walk.Current()->TotalSize());
        }
        Bytes path(3978);
        for (size_t i = 0; i < path.size(); ++i) path[i] = static_cast<uint8_t>(i * 13 + 5);
        const Bytes pathBlock = test::SavedBlocks({test::AdobeBlock(2000, path, "Path 1")});
        const auto at = static_cast<std::ptrdiff_t>(iptcAt);
        const Bytes withPath = test::Concat({Bytes(resources.begin(), resources.begin() + at), pathBlock,
                                             Bytes(resources.begin() + at, resources.end())});
        const auto begin = static_cast<std::ptrdiff_t>(segment->Offset());
        return test::Concat(
            {Bytes(blue.begin(), blue.begin() + begin),
             test::SplitPhotoshopApp13(withPath, {iptcAt + 1000, iptcAt + pathBlock.size() + 20}),
             Bytes(blue.begin() + begin + segment->TotalSize(), blue.end())});
    }
    ADD_FAILURE() << "BlueSquare.jpg has no Photoshop segment";
    return {};
}

TEST(IPTCCarry, WritesIntoPhotoshopResourcesSplitAcrossSegmentsChangingNothingElse) {
    RequireCheckers();
    test::TScratchDir dir;
    const fs::path target = dir / "split.jpg";
    test::WriteFile(target, SplitResourcesPicture());
    const std::vector<std::string> photoshop = Exiftool(target, "Photoshop", true);
    ASSERT_FALSE(photoshop.empty());
    const std::vector<test::TIPTCDataset> own = test::Exiv2IPTCDatasets(target).value();
    ASSERT_FALSE(own.empty());
    EXPECT_EQ(LumivoDatasets(target), own);

    const fs::path source = SourceWithIPTC(dir);
    test::TRun run = test::RunCli({"write", source.string(), target.string()});

    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(test::Exiv2IPTCDatasets(target).value(), test::Exiv2IPTCDatasets(source).value());
    EXPECT_EQ(Exiftool(target, "IPTC"), Exiftool(source, "IPTC"));
    EXPECT_EQ(Exiftool(target, "Photoshop", true), photoshop);
    // The digest of the IPTC data that Photoshop keeps beside it is a resource like any other: it
    // stays as it was, and exiftool notes that it no longer matches; damage it would name.
    EXPECT_EQ(test::RunCommand("exiftool -s -s -Warning " + test::ShellQuote(target.string())).out,
              "Warning: IPTCDigest is not current. XMP may be out of sync\n");
}

// Editors store tag 33723 as LONG; in a big-endian file its bytes are still the IIM data.
TEST(IPTCCarry, CarriesIPTCStoredAsLongInABigEndianTiff) {
    RequireCheckers();
    test::TScratchDir dir;
    const Bytes iim = test::Concat(
        {test::IIMDataset(2, 25, "Eins"), test::IIMDataset(2, 25, "Zwei"), test::IIMDataset(2, 90, "Bonn")});
    const fs::path source = dir / "source.tiff";
    test::WriteFile(source, test::TiffWithLongIPTC(iim, true,
                                                   {{ttImageWidth, tdShort, 1, test::Shorts({64})},
                                                    {ttImageLength, tdShort, 1, test::Shorts({48})},
                                                    {ttMake, tdAscii, 7, test::Ascii("Lumivo")},
                                                    {ttModel, tdAscii, 5, test::Ascii("Test")}}));
    const std::vector<std::string> iptc = Exiftool(source, "IPTC");
    ASSERT_EQ(iptc, (std::vector<std::string>{"Keywords: Eins, Zwei", "City: Bonn"}));

    const fs::path photo = dir / "photo.jpg", picture = dir / "picture.tiff";
    test::WriteFile(photo, test::EncodePicture(test::Ramps(64, 48)));
    fs::copy_file(Corpus("tiff/Picoawards.tiff"), picture);
    EXPECT_EQ(test::RunCli({"restore", "--quiet", source.string(), photo.string()}).status, 0);
    EXPECT_EQ(test::RunCli({"write", source.string(), picture.string()}).status, 0);
    for (const fs::path& file : {photo, picture}) {
        SCOPED_TRACE(file.filename().string());
        EXPECT_EQ(Exiftool(file, "IPTC"), iptc);
        EXPECT_EQ(test::Exiv2IPTCDatasets(file).value(), test::Exiv2IPTCDatasets(source).value());
    }
}

}  // namespace
}  // namespace lumivo
