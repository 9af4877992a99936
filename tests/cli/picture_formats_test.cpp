// The reading commands name the format of what they read, found by content whatever the name.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "support/cli_runner.h"
#include "support/test_support.h"

namespace lumivo {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

// One corpus sample, with the format word --json must report and the title that segments must name
// in its refusal.
struct TSample {
    const char* file;
    const char* format;
    const char* title;
};

// DNG is expected as tiff and AVIF as heif, so the format word follows the container, not the
// extension.
constexpr TSample Samples[] = {
    {"jpeg/Canon_40D.jpg", "jpeg", "JPEG"},
    {"psd/exiv2-photoshop.psd", "psd", "Photoshop (PSD)"},
    {"tiff/Picoawards.tiff", "tiff", "TIFF"},
    {"raw/IMG_1361.dng", "tiff", "TIFF"},
    {"heif/Stonehenge.heic", "heif", "HEIF"},
    {"heif/avif_exif_xmp.avif", "heif", "HEIF"},
    {"cr3/Canon-R6-pruned.CR3", "cr3", "CR3"},
    {"png/1343_exif.png", "png", "PNG"},
    {"png/ReaganSmallPng.png", "png", "PNG"},
    {"webp/exiv2-bug1199.webp", "webp", "WebP"},
    {"xmp/BlueSquare.xmp", "xmp", "XMP sidecar"},
};

TEST(PictureFormats, TagsAndShowNameTheFormatByContent) {
    test::TScratchDir dir;
    for (const TSample& sample : Samples) {
        SCOPED_TRACE(sample.file);
        // Under a name that says nothing of the format.
        const fs::path file = dir / (std::string(sample.format) + "-" + fs::path(sample.file).stem().string() + ".bin");
        fs::copy_file(test::Corpus(sample.file), file);
        for (const char* command : {"tags", "show"}) {
            SCOPED_TRACE(command);
            const test::TRunWithErrors run = test::RunCliWithErrors(dir.Path(), {command, "--json", file.string()});
            EXPECT_EQ(run.status, 0) << run.err;
            const Json result = Json::parse(run.out);
            EXPECT_EQ(result["format"], sample.format);
            EXPECT_TRUE(result["error"].is_null()) << result["error"];
        }
        const test::TRunWithErrors text = test::RunCliWithErrors(dir.Path(), {"tags", file.string()});
        // The text listing must name the format on a line of its own.
        EXPECT_NE(text.out.find(std::string("format ") + sample.format + "\n"), std::string::npos) << text.out;
    }
}

TEST(PictureFormats, SegmentsNamesAPictureOfAnotherFormat) {
    for (const TSample& sample : Samples) {
        // JPEG samples are skipped, since segments reads them rather than refusing them.
        if (std::string(sample.format) == "jpeg") continue;
        SCOPED_TRACE(sample.file);
        const std::string file = test::Corpus(sample.file).string();
        // Runs in the temp directory and reads the corpus files in place, without copying them.
        const test::TRunWithErrors run = test::RunCliWithErrors(fs::temp_directory_path(), {"segments", file});
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, "");
        EXPECT_NE(run.err.find(file + ": not a JPEG file (format: " + sample.title + "); segments reads JPEG files only"),
                  std::string::npos)
            << run.err;
    }
    // What is no picture at all is still called what it is not.
    test::TScratchDir dir;
    test::WriteFile(dir / "notes.txt", test::BytesOf("hello"));
    const test::TRunWithErrors unknown = test::RunCliWithErrors(dir.Path(), {"segments", (dir / "notes.txt").string()});
    EXPECT_EQ(unknown.status, 1);
    // A text file has no format to name, so its error must not contain the "not a JPEG file
    // (format:" wording.
    EXPECT_EQ(unknown.err.find("not a JPEG file (format:"), std::string::npos) << unknown.err;
}

}  // namespace
}  // namespace lumivo
