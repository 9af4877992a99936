// Runs lumivo-cli write as a script would.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "exif/model/exif_data.h"
#include "restore/picture_fixtures.h"
#include "support/cli_runner.h"
#include "support/test_support.h"

namespace lumivo {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::ordered_json;
using test::Bytes;

fs::path Corpus(const std::string& relative) {
    return test::CorpusDir() / relative;
}

test::TRun RunWrite(std::vector<std::string> args) {
    args.insert(args.begin(), "write");
    return test::RunCli(args);
}

std::string ModelIn(const fs::path& file) {
    TExifData data;
    EXPECT_TRUE(data.LoadFromGraphic(file.string()));
    return data.CameraModel();
}

TEST(WriteCommand, SavesIntoJpegAndPhotoshopTargets) {
    test::TScratchDir dir;
    const fs::path photo = dir / "photo.jpg", layered = dir / "layered.psd";
    test::WriteFile(photo, test::EncodePicture(test::Ramps(64, 48)));
    test::WriteFile(layered, test::ReadFile(Corpus("psd/exiv2-photoshop.psd")));
    const std::string source = Corpus("jpeg/Nikon_COOLPIX_P1.jpg").string();

    test::TRun run = RunWrite({"--json", source, photo.string(), layered.string()});

    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(json::parse(run.out), (json{{"source", source},
                                          {"results",
                                           {{{"file", photo.string()}, {"ok", true}, {"error", nullptr}},
                                            {{"file", layered.string()}, {"ok", true}, {"error", nullptr}}}},
                                          {"error", nullptr}}));
    EXPECT_EQ(ModelIn(photo), "COOLPIX P1");
    EXPECT_EQ(ModelIn(layered), "COOLPIX P1");
}

TEST(WriteCommand, OneFailedTargetGivesStatusOneAndItsReason) {
    test::TScratchDir dir;
    const fs::path photo = dir / "photo.jpg", text = dir / "notes.txt";
    test::WriteFile(photo, test::EncodePicture(test::Ramps(64, 48)));
    test::WriteFile(text, test::BytesOf("plain text\n"));
    const std::string source = Corpus("jpeg/Nikon_COOLPIX_P1.jpg").string();

    test::TRun json_run = RunWrite({"--json", source, text.string(), photo.string()});
    EXPECT_EQ(json_run.status, 1);
    json result = json::parse(json_run.out);
    EXPECT_TRUE(result["error"].is_null());
    EXPECT_EQ(result["results"][0],
              (json{{"file", text.string()}, {"ok", false}, {"error", "Unsupported graphic format"}}));
    EXPECT_EQ(result["results"][1]["ok"], true);
    EXPECT_EQ(test::ReadFile(text), test::BytesOf("plain text\n"));

    test::TRun text_run = RunWrite({source, photo.string(), text.string()});
    EXPECT_EQ(text_run.status, 1);
    EXPECT_EQ(text_run.out,
              photo.string() + ": written\n" + text.string() + ": failed: Unsupported graphic format\n");
}

TEST(WriteCommand, RefusesASourceWithoutExifData) {
    test::TScratchDir dir;
    const fs::path photo = dir / "photo.jpg";
    const Bytes content = test::EncodePicture(test::Ramps(64, 48));
    test::WriteFile(photo, content);
    // An XMP packet alone is no Exif data; written, it would take the target's Exif data away.
    const std::string source = Corpus("jpeg/image01137.jpg").string();

    test::TRun run = RunWrite({"--json", source, photo.string()});

    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(json::parse(run.out),
              (json{{"source", source}, {"results", json::array()}, {"error", "no Exif data in " + source}}));
    EXPECT_EQ(test::ReadFile(photo), content);
}

TEST(WriteCommand, WrongUsageGivesStatusTwoAndTouchesNothing) {
    test::TScratchDir dir;
    const fs::path photo = dir / "photo.jpg";
    const Bytes content = test::EncodePicture(test::Ramps(64, 48));
    test::WriteFile(photo, content);
    const std::string source = Corpus("jpeg/Canon_40D.jpg").string(), target = photo.string();
    // write has none of restore's options.
    for (const auto& args : std::vector<std::vector<std::string>>{
             {}, {source}, {"--jobs", "2", source, target}, {"--orientation", "keep", source, target}}) {
        EXPECT_EQ(RunWrite(args).status, 2) << (args.empty() ? "" : args[0]);
        EXPECT_EQ(test::ReadFile(photo), content);
    }
}

}  // namespace
}  // namespace lumivo
