// Texts that cameras pad with zeros and follow with stray bytes: the typed properties end at the
// first zero, while the tag listing and what a save writes keep every stored byte.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "exif/model/exif_data.h"
#include "exif/model/exif_section.h"
#include "exif/tiff/tag_ids.h"
#include "restore/picture_fixtures.h"
#include "support/cli_runner.h"
#include "support/test_support.h"
#include "support/tiff_builder.h"

namespace lumivo {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

// Eight stored bytes: six letters, a zero and a stray byte. The description is nine letters and
// four zeros, thirteen bytes.
const std::string PaddedModel("ION230\0F", 8);
const std::string PaddedDescription("CYBERSHOT\0\0\0\0", 13);

// The count is the full byte length, zeros included, so nothing is trimmed when the TIFF is built.
test::TTiffEntry Stored(uint16_t id, const std::string& bytes) {
    return {id, tdAscii, static_cast<int32_t>(bytes.size()), test::BytesOf(bytes)};
}

// Wraps a TIFF holding the two padded entries in an APP1 segment behind the six-byte Exif header.
test::Bytes PaddedTextsJpeg() {
    test::Bytes tiff = test::BuildTiff(
        false, {{{Stored(ttImageDescription, PaddedDescription), Stored(ttModel, PaddedModel)}}});
    return test::Jpeg(
        {test::Segment(0xE1, test::Concat({test::BytesOf(std::string_view("Exif\0\0", 6)), tiff}))});
}

// Loads the file with the library's own reader and returns the tag's bytes in full, zeros
// included. Returns "(none)" when the general section lacks the tag.
std::string StoredBytes(const fs::path& file, TTiffTagID id) {
    TExifData data;
    EXPECT_TRUE(data.LoadFromGraphic(file.string()));
    TExifTag* tag = data.GetSection(esGeneral).Find(id);
    if (tag == nullptr) return "(none)";
    return std::string(reinterpret_cast<const char*>(tag->DataBytes()), static_cast<size_t>(tag->DataSize()));
}

// exiv2's count of a tag's elements, as "exiv2 -pv" lists it.
int Exiv2Count(const fs::path& file, const std::string& name) {
    // Scans the lines of exiv2 -pv for the Image entry with the given tag name and returns its
    // count. Returns -1 when no line matches.
    std::istringstream lines(test::RunCommand("exiv2 -q -pv " + test::ShellQuote(file.string())).out);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string id, group, tagName, type;
        int count = 0;
        // Fields are read in order: id, group, tag name, type, count. A line that fails before the
        // count is skipped.
        if (fields >> id >> group >> tagName >> type >> count && group == "Image" && tagName == name)
            return count;
    }
    return -1;
}

// Typed properties stop at the first zero, so "ION230\0F" shows as ION230 and the description
// loses its zeros.
TEST(PaddedText, PropertiesEndAtTheFirstZero) {
    test::TScratchDir dir;
    test::WriteFile(dir / "camera.jpg", PaddedTextsJpeg());
    Json json = Json::parse(test::RunCli({"show", "--json", (dir / "camera.jpg").string()}).out);
    EXPECT_EQ(json["properties"]["CameraModel"], "ION230");
    EXPECT_EQ(json["properties"]["ImageDescription"], "CYBERSHOT");
    for (const char* form : {"--raw", "--all"}) {
        SCOPED_TRACE(form);
        auto text = test::RunCli({"show", form, (dir / "camera.jpg").string()});
        // A newline is prepended so that a match on the first output line can still start with
        // "\n".
        EXPECT_NE(("\n" + text.out).find("\nCameraModel: ION230\nImageDescription: CYBERSHOT\n"),
                  std::string::npos)
            << text.out;
    }
}

TEST(PaddedText, TagsListEveryStoredByte) {
    test::TScratchDir dir;
    test::WriteFile(dir / "camera.jpg", PaddedTextsJpeg());
    Json json = Json::parse(test::RunCli({"tags", "--json", (dir / "camera.jpg").string()}).out);
    std::map<int, Json> general;
    for (const auto& tag : json["sections"]["general"]["tags"]) general[tag["id"].get<int>()] = tag;
    // The listed counts are the stored ones, 8 and 13.
    EXPECT_EQ(general[ttModel]["count"], 8);
    EXPECT_EQ(general[ttModel]["value"], PaddedModel);
    EXPECT_EQ(general[ttImageDescription]["count"], 13);
    // The one terminating zero is not part of the listed value.
    EXPECT_EQ(general[ttImageDescription]["value"], PaddedDescription.substr(0, 12));
    auto text = test::RunCli({"tags", (dir / "camera.jpg").string()});
    // The text form shows the model with its zero and stray byte.
    EXPECT_NE(text.out.find("0x0110 Model 2 8 " + PaddedModel + "\n"), std::string::npos);
}

// Both write and restore, into fresh generated 64 by 48 JPEGs, must keep all 8 and 13 bytes. This
// is checked by the library's reader and by exiv2's counts.
TEST(PaddedText, SavesWriteEveryStoredByte) {
    test::TScratchDir dir;
    const fs::path source = dir / "camera.jpg", written = dir / "written.jpg",
                   restored = dir / "restored.jpg";
    test::WriteFile(source, PaddedTextsJpeg());
    test::WriteFile(written, test::EncodePicture(test::Ramps(64, 48)));
    test::WriteFile(restored, test::EncodePicture(test::Ramps(64, 48)));
    EXPECT_EQ(test::RunCli({"write", source.string(), written.string()}).status, 0);
    EXPECT_EQ(test::RunCli({"restore", "--quiet", source.string(), restored.string()}).status, 0);
    for (const fs::path& file : {written, restored}) {
        SCOPED_TRACE(file.filename().string());
        EXPECT_EQ(StoredBytes(file, ttModel), PaddedModel);
        EXPECT_EQ(StoredBytes(file, ttImageDescription), PaddedDescription);
        // Unlike the IPTC tests, this one fails rather than skips when exiv2 is absent.
        ASSERT_EQ(test::RunCommand("command -v exiv2").status, 0) << "exiv2 is the outside reader here";
        EXPECT_EQ(Exiv2Count(file, "Model"), 8);
        EXPECT_EQ(Exiv2Count(file, "ImageDescription"), 13);
    }
}

}  // namespace
}  // namespace lumivo
