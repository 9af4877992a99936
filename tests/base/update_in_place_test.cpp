#include "exif/base/update_in_place.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>

#include "exif/base/exif_exceptions.h"
#include "exif/base/jpeg_header_parser.h"
#include "exif/base/jpeg_writer.h"
#include "exif/platform/file_stream.h"
#include "support/test_support.h"

namespace fs = std::filesystem;

namespace lumivo {
namespace {

using test::Bytes;
using test::BytesOf;
using test::Jpeg;
using test::Segment;
using test::TScratchDir;

// Chooses a save method for JPEG pictures that puts a fixed Exif block into them.
class TExifSaver : public test::TFixedSource {
public:
    using TFixedSource::TFixedSource;

    TGetSaveMethod Chooser() {
        return [this](TStream& stream) -> TSaveMethod {
            if (!StreamIsJPEG(stream)) return {};
            return [this](TStream& in, TStream& out) { RewriteJPEGWithMetadata(in, out, this, nullptr); };
        };
    }
};

const Bytes NewTiff = {'I', 'I', 0x2A, 0, 8, 0, 0, 0, 0, 0};
const Bytes OldExif = Segment(0xE1, test::ExifPayload('M'));

Bytes Expected(const Bytes& input) {
    TExifSaver saver(NewTiff);
    auto in = test::StreamOf(input);
    TMemoryStream out;
    RewriteJPEGWithMetadata(*in, out, &saver, nullptr);
    return test::ContentOf(out);
}

TEST(UpdateFileInPlace, ReplacesTheFileAndLeavesNoTemporaryBehind) {
    TScratchDir dir;
    Bytes input = Jpeg({OldExif});
    test::WriteFile(dir / "photo.jpg", input);
    ::chmod((dir / "photo.jpg").c_str(), 0640);
    TExifSaver saver(NewTiff);
    UpdateFileInPlace((dir / "photo.jpg").string(), saver.Chooser());
    EXPECT_EQ(test::ReadFile(dir / "photo.jpg"), Expected(input));
    EXPECT_EQ(dir.FileNames(), std::vector<std::string>{"photo.jpg"});
    EXPECT_EQ(fs::status(dir / "photo.jpg").permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

TEST(UpdateFileInPlace, ReplacesTheFileALinkNamesAndKeepsTheLink) {
    TScratchDir dir;
    fs::create_directory(dir / "real");
    Bytes input = Jpeg({OldExif});
    test::WriteFile(dir / "real" / "photo.jpg", input);
    fs::create_symlink("real/photo.jpg", dir / "link.jpg");
    TExifSaver saver(NewTiff);
    UpdateFileInPlace((dir / "link.jpg").string(), saver.Chooser());
    EXPECT_TRUE(fs::is_symlink(dir / "link.jpg"));
    EXPECT_EQ(test::ReadFile(dir / "real" / "photo.jpg"), Expected(input));
    EXPECT_EQ(dir.FileNames(), (std::vector<std::string>{"link.jpg", "real"}));
}

TEST(UpdateFileInPlace, ATextFileIsUnsupportedAndStaysAsItWas) {
    TScratchDir dir;
    Bytes text = BytesOf("just some text\n");
    test::WriteFile(dir / "notes.txt", text);
    TExifSaver saver(NewTiff);
    try {
        UpdateFileInPlace((dir / "notes.txt").string(), saver.Chooser());
        FAIL() << "no exception";
    } catch (const EUnsupportedGraphicFormat& e) {
        EXPECT_EQ(e.Message(), "Unsupported graphic format");
    }
    EXPECT_EQ(test::ReadFile(dir / "notes.txt"), text);
    EXPECT_EQ(dir.FileNames(), std::vector<std::string>{"notes.txt"});
}

TEST(UpdateFileInPlace, AFailingSaveLeavesTheFileAndNoTemporary) {
    TScratchDir dir;
    Bytes input = Jpeg({OldExif});
    test::WriteFile(dir / "photo.jpg", input);
    TGetSaveMethod failing = [](TStream&) -> TSaveMethod {
        return [](TStream&, TStream& out) {
            out.WriteBuffer("partial", 7);
            throw EInvalidJPEGHeader();
        };
    };
    EXPECT_THROW(UpdateFileInPlace((dir / "photo.jpg").string(), failing), EInvalidJPEGHeader);
    EXPECT_EQ(test::ReadFile(dir / "photo.jpg"), input);
    EXPECT_EQ(dir.FileNames(), std::vector<std::string>{"photo.jpg"});
}

TEST(UpdateFileInPlace, AFileOpenElsewhereIsNotTouched) {
    TScratchDir dir;
    Bytes input = Jpeg({OldExif});
    test::WriteFile(dir / "photo.jpg", input);
    TFileStream reader((dir / "photo.jpg").string(), fmOpenRead | fmShareDenyWrite);
    TExifSaver saver(NewTiff);
    EXPECT_THROW(UpdateFileInPlace((dir / "photo.jpg").string(), saver.Chooser()), EFOpenError);
    EXPECT_EQ(test::ReadFile(dir / "photo.jpg"), input);
}

TEST(UpdateFileInPlace, AMissingFileRaises) {
    TScratchDir dir;
    TExifSaver saver(NewTiff);
    EXPECT_THROW(UpdateFileInPlace((dir / "missing.jpg").string(), saver.Chooser()), EFOpenError);
}

TEST(UpdateStreamInPlace, RewritesAStreamInMemory) {
    Bytes input = Jpeg({OldExif, Segment(0xDB, Bytes(5, 1))});
    auto stream = test::StreamOf(input);
    stream->SetPosition(7);
    TExifSaver saver(NewTiff);
    UpdateStreamInPlace(*stream, saver.Chooser());
    EXPECT_EQ(test::ContentOf(*stream), Expected(input));
    auto text = test::StreamOf(BytesOf("text"));
    EXPECT_THROW(UpdateStreamInPlace(*text, saver.Chooser()), EUnsupportedGraphicFormat);
    EXPECT_EQ(test::ContentOf(*text), BytesOf("text"));
}

TEST(UpdateStreamInPlace, LargeStreamsGoThroughATemporaryFileThatIsRemoved) {
    TScratchDir tmp;
    const char* previous = std::getenv("TMPDIR");
    std::string saved = previous != nullptr ? previous : "";
    ::setenv("TMPDIR", tmp.Path().c_str(), 1);
    Bytes scan(static_cast<size_t>(InPlaceMemoryLimit), 0x11);
    Bytes input = test::Concat({{0xFF, 0xD8}, OldExif, test::ScanAndEOI(scan)});
    auto stream = test::StreamOf(input);
    bool sawTemporary = false;
    TExifSaver saver(NewTiff);
    TGetSaveMethod watching = [&](TStream& s) -> TSaveMethod {
        TSaveMethod inner = saver.Chooser()(s);
        return [&, inner](TStream& in, TStream& out) {
            sawTemporary = dynamic_cast<TFileStream*>(&out) != nullptr && !tmp.FileNames().empty();
            inner(in, out);
        };
    };
    UpdateStreamInPlace(*stream, watching);
    if (previous != nullptr) {
        ::setenv("TMPDIR", saved.c_str(), 1);
    } else {
        ::unsetenv("TMPDIR");
    }
    EXPECT_TRUE(sawTemporary);
    EXPECT_TRUE(tmp.FileNames().empty());
    EXPECT_EQ(test::ContentOf(*stream), Expected(input));
}

using test::TPicture;

TEST(UpdateObjectInPlace, SavesUpdatesAndLoadsThePictureBack) {
    Bytes input = Jpeg({OldExif});
    TPicture picture(input);
    TExifSaver saver(NewTiff);
    UpdateObjectInPlace(picture, saver.Chooser());
    EXPECT_EQ(picture.Content, Expected(input));
}

}  // namespace
}  // namespace lumivo
