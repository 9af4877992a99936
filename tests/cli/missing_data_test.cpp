// What show and tags tell when a file cannot be loaded (nothing on standard output, the error on
// standard error) or holds no Exif data (said on standard error, not a failure).
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "support/cli_runner.h"
#include "support/test_support.h"

namespace lumivo {
namespace {

namespace fs = std::filesystem;

TEST(MissingData, AFileThatCannotBeLoadedListsNothing) {
    test::TScratchDir dir;
    test::WriteFile(dir / "notes.txt", test::BytesOf("hello"));
    test::WriteFile(dir / "header.tiff", {'I', 'I', 0x2A, 0});
    for (const char* command : {"tags", "show"}) {
        for (const char* name : {"missing.jpg", "notes.txt", "header.tiff"}) {
            SCOPED_TRACE(std::string(command) + " " + name);
            const std::string file = (dir / name).string();
            auto run = test::RunCliWithErrors(dir.Path(), {command, file});
            EXPECT_EQ(run.status, 1);
            EXPECT_EQ(run.out, "");
            EXPECT_NE(run.err.find(file), std::string::npos) << run.err;
            // JSON keeps its documented form, the error in it.
            auto json = test::RunCliWithErrors(dir.Path(), {command, "--json", file});
            EXPECT_EQ(json.status, 1);
            EXPECT_TRUE(nlohmann::json::parse(json.out)["error"].is_string());
        }
    }
}

TEST(MissingData, AFileWithoutExifDataSaysSo) {
    test::TScratchDir dir;
    test::WriteFile(dir / "empty.jpg", test::Jpeg({test::Segment(0xE1, test::ExifPayload())}));
    const std::vector<fs::path> files = {test::CorpusDir() / "jpeg" / "image01137.jpg", dir / "empty.jpg"};
    for (const fs::path& file : files) {
        for (const char* command : {"tags", "show"}) {
            for (bool json : {false, true}) {
                SCOPED_TRACE(std::string(command) + (json ? " --json " : " ") + file.filename().string());
                std::vector<std::string> args = {command, file.string()};
                if (json) args.insert(args.begin() + 1, "--json");
                auto run = test::RunCliWithErrors(dir.Path(), args);
                EXPECT_EQ(run.status, 0);
                EXPECT_EQ(run.err, file.string() + ": no Exif data\n");
            }
        }
    }
    // Still listed: what the file is and holds besides.
    auto tags = test::RunCliWithErrors(dir.Path(), {"tags", files[0].string()});
    EXPECT_EQ(tags.out.rfind("format jpeg\nmetadata xmp\n", 0), 0u) << tags.out;
    // A file with Exif data says nothing of the kind.
    for (const char* command : {"tags", "show"}) {
        auto run = test::RunCliWithErrors(dir.Path(),
                                          {command, (test::CorpusDir() / "jpeg" / "Canon_40D.jpg").string()});
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.err, "") << command;
    }
}

}  // namespace
}  // namespace lumivo
