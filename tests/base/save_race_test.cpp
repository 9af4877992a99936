// A save that finds its picture replaced by another program's file while it ran leaves that file
// alone and says so.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "copy_back_fixtures.h"
#include "exif/base/update_in_place.h"
#include "support/test_support.h"

namespace lumivo {
namespace {

namespace fs = std::filesystem;
using test::Bytes;

struct TRaceCase {
    const char* name;
    // Another name for the picture, which makes the save copy back over the original.
    bool hardLink;
};

class SaveRace : public testing::TestWithParam<TRaceCase> {};

TEST_P(SaveRace, AFileAnotherProgramPutInThePicturesPlaceIsKept) {
    test::TOwnStateHome state;
    test::TScratchDir dir;
    const fs::path photo = dir / "photo.jpg", link = dir / "link.jpg", theirs = dir / "theirs.jpg";
    const Bytes original = test::LargePicture(), replacement = test::LargePicture('a');
    test::WriteFile(photo, original);
    if (GetParam().hardLink) fs::create_hard_link(photo, link);
    test::TExifSaver saver;
    // Another program saves the picture its own way (a new file renamed over it) during this save.
    TGetSaveMethod racing = [&](TStream& stream) -> TSaveMethod {
        TSaveMethod inner = saver.Chooser()(stream);
        return [&, inner](TStream& in, TStream& out) {
            test::WriteFile(theirs, replacement);
            fs::rename(theirs, photo);
            inner(in, out);
        };
    };
    try {
        UpdateFileInPlace(photo.string(), racing);
        ADD_FAILURE() << "the save went through";
    } catch (const EInOutError& e) {
        EXPECT_NE(std::string(e.what()).find("changed while saving"), std::string::npos) << e.what();
    }
    EXPECT_EQ(test::ReadFile(photo), replacement) << "the other program's file is kept";
    std::vector<std::string> names = {"photo.jpg"};
    if (GetParam().hardLink) {
        EXPECT_EQ(test::ReadFile(link), original) << "the file the save had opened is not touched";
        names.insert(names.begin(), "link.jpg");
    }
    EXPECT_EQ(dir.FileNames(), names) << "no temporary file is left";
    EXPECT_TRUE(test::CopyBackRecords().empty());
}

INSTANTIATE_TEST_SUITE_P(UpdateFileInPlace, SaveRace,
                         testing::Values(TRaceCase{"Rename", false}, TRaceCase{"CopyBack", true}),
                         [](const auto& param) { return param.param.name; });

}  // namespace
}  // namespace lumivo
