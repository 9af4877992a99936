// Small pictures of every format an edit or an original comes in: decoded covering the box, looking
// like the same picture's JPEG, raws by their embedded JPEG preview, damage refused.
#include "exif/restore/small_picture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "exif/platform/exceptions.h"
#include "formats/raf_fixture.h"
#include "support/jpeg_fixtures.h"
#include "support/picture_makers.h"
#include "support/shell.h"
#include "support/test_support.h"
#include "support/tiff_builder.h"

namespace lumivo::test {
namespace {

namespace fs = std::filesystem;

constexpr int Box = 160;
// Grey pictures compared on this grid.
constexpr int GridWidth = 32, GridHeight = 24;
// Mean absolute difference (of 255) under which two decodes show the same picture; a different
// picture (the same one mirrored) lies far above it.
constexpr double SamePicture = 8.0;

// The picture's grey levels averaged over a fixed grid, whatever its size.
std::vector<double> GreyGrid(const TRGBPicture& picture) {
    std::vector<double> sums(GridWidth * GridHeight, 0.0), counts(GridWidth * GridHeight, 0.0);
    for (int y = 0; y < picture.Height; ++y) {
        for (int x = 0; x < picture.Width; ++x) {
            const uint8_t* p = &picture.Pixels[(static_cast<size_t>(y) * static_cast<size_t>(picture.Width) + static_cast<size_t>(x)) * 3];
            const size_t cell = static_cast<size_t>(y * GridHeight / picture.Height) * GridWidth +
                                static_cast<size_t>(x * GridWidth / picture.Width);
            sums[cell] += 0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2];
            counts[cell] += 1;
        }
    }
    for (size_t i = 0; i < sums.size(); ++i) sums[i] /= counts[i];
    return sums;
}

double GreyDifference(const TRGBPicture& a, const TRGBPicture& b) {
    const std::vector<double> ga = GreyGrid(a), gb = GreyGrid(b);
    double total = 0;
    for (size_t i = 0; i < ga.size(); ++i) total += std::abs(ga[i] - gb[i]);
    return total / static_cast<double>(ga.size());
}

void RunTool(const std::string& command) {
    ASSERT_EQ(RunCommand(command).status, 0) << command;
}

// Whether decoding refuses the file the way callers handle: as an undecodable picture or a file error.
std::string Refusal(const fs::path& file) {
    try {
        const TRGBPicture picture = DecodeSmallPicture(file.string(), Box, Box);
        return "decoded " + std::to_string(picture.Width) + " x " + std::to_string(picture.Height);
    } catch (const EUndecodablePicture&) {
        return "";
    } catch (const EStreamError&) {
        return "";
    }
}

// A 640 x 480 picture made from a corpus photo, as an editor exports it in many formats.
class SmallPictureFormats : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (!PictureToolsInstalled()) return;
        Dir = std::make_unique<TScratchDir>();
        const std::string sample = ShellQuote(Corpus("jpeg/Canon_40D.jpg").string());
        RunTool("convert " + sample + " -strip -resize '640x480!' " + ShellQuote((*Dir / "picture.png").string()));
        RunTool("convert " + ShellQuote((*Dir / "picture.png").string()) + " -quality 95 " +
            ShellQuote((*Dir / "picture.jpg").string()));
    }
    static void TearDownTestSuite() { Dir.reset(); }

    void SetUp() override {
        if (!PictureToolsInstalled()) GTEST_SKIP() << "picture tools are not installed";
    }

    static fs::path Made(const std::string& name, const std::string& tool) {
        const fs::path out = *Dir / name;
        const std::string in = ShellQuote((*Dir / "picture.png").string());
        std::string command = tool;
        for (size_t at; (at = command.find("IN")) != std::string::npos;) command.replace(at, 2, in);
        for (size_t at; (at = command.find("OUT")) != std::string::npos;) command.replace(at, 3, ShellQuote(out.string()));
        RunTool(command);
        return out;
    }

    static inline std::unique_ptr<TScratchDir> Dir;
};

struct TFormatCase {
    const char* name;
    const char* file;
    const char* tool;  // IN and OUT stand for the files
};

const TFormatCase FormatCases[] = {
    {"png", "rgb.png", "cp IN OUT"},
    {"png interlaced", "interlaced.png", "convert IN -interlace PNG OUT"},
    {"png 16-bit with alpha", "deep.png", "convert IN -alpha set -depth 16 PNG64:OUT"},
    {"png palette", "palette.png", "convert IN -colors 256 PNG8:OUT"},
    {"png grey", "grey.png", "convert IN -colorspace Gray OUT"},
    {"webp lossy", "lossy.webp", "cwebp -quiet -q 80 IN -o OUT"},
    {"webp lossless", "lossless.webp", "cwebp -quiet -lossless IN -o OUT"},
    {"heif", "picture.heic", "heif-enc -q 70 IN -o OUT"},
    {"avif", "picture.avif", "convert IN OUT"},
    {"tiff", "plain.tif", "convert IN -compress none OUT"},
    {"tiff lzw tiled", "tiled.tif", "convert IN -compress lzw -define tiff:tile-geometry=128x128 OUT"},
    {"tiff jpeg-compressed", "jpeg.tif", "convert IN -compress jpeg OUT"},
};

TEST_F(SmallPictureFormats, EachFormatCoversTheBoxAndShowsThePicture) {
    const TRGBPicture reference = DecodeSmallPicture((*Dir / "picture.jpg").string(), Box, Box);
    ASSERT_EQ(reference.Width, 160);  // 1/4 of 640: the smallest DCT scale covering 160 x 120
    for (const TFormatCase& c : FormatCases) {
        SCOPED_TRACE(c.name);
        const fs::path file = Made(c.file, c.tool);
        const TRGBPicture picture = DecodeSmallPicture(file.string(), Box, Box);
        // Covers the 160 x 120 the 640 x 480 picture has in the box, shrunk well below full size.
        EXPECT_GE(picture.Width, 160);
        EXPECT_GE(picture.Height, 120);
        EXPECT_LE(picture.Width, 320);
        EXPECT_EQ(picture.Pixels.size(), static_cast<size_t>(picture.Width) * static_cast<size_t>(picture.Height) * 3);
        EXPECT_LT(GreyDifference(picture, reference), SamePicture);
    }
}

TEST_F(SmallPictureFormats, ADifferentPictureIsFarFromTheSame) {
    const TRGBPicture reference = DecodeSmallPicture((*Dir / "picture.jpg").string(), Box, Box);
    const TRGBPicture mirrored = DecodeSmallPicture(Made("mirrored.png", "convert IN -flop OUT").string(), Box, Box);
    EXPECT_GT(GreyDifference(mirrored, reference), 2 * SamePicture);
}

// Rows come as stored: libtiff would flip a picture whose Orientation tag says it is upside down.
TEST_F(SmallPictureFormats, ATiffOrientationIsNotApplied) {
    const TRGBPicture reference = DecodeSmallPicture((*Dir / "picture.jpg").string(), Box, Box);
    const fs::path turned = Made("turned.tif", "convert IN -orient BottomRight -compress none OUT");
    ASSERT_EQ(RunCommand("exiftool -s3 -n -Orientation " + ShellQuote(turned.string())).out, "3\n");
    EXPECT_LT(GreyDifference(DecodeSmallPicture(turned.string(), Box, Box), reference), SamePicture);
}

// A HEIF picture's own thumbnail is taken when it covers the box (200 x 150 here), not when it
// does not (100 x 75): then the 640 x 480 picture is decoded and shrunk by 4.
TEST_F(SmallPictureFormats, AHeifThumbnailIsTakenWhenLargeEnough) {
    struct TThumbnailCase {
        const char* thumbnail;
        int width, height;
    };
    const TRGBPicture reference = DecodeSmallPicture((*Dir / "picture.jpg").string(), Box, Box);
    for (const TThumbnailCase& c : {TThumbnailCase{"200", 200, 150}, TThumbnailCase{"100", 160, 120}}) {
        SCOPED_TRACE(c.thumbnail);
        const fs::path file = Made(std::string("thumbnail") + c.thumbnail + ".heic",
                                   std::string("heif-enc -q 70 -t ") + c.thumbnail + " IN -o OUT");
        const TRGBPicture picture = DecodeSmallPicture(file.string(), Box, Box);
        EXPECT_EQ(picture.Width, c.width);
        EXPECT_EQ(picture.Height, c.height);
        EXPECT_LT(GreyDifference(picture, reference), SamePicture);
    }
}

TEST_F(SmallPictureFormats, SmallPicturesComeAsTheyAreLargerOnesShrinkToCover) {
    struct TSizeCase {
        const char* kind;
        int width, height;
    };
    // The plain pictures are 64 x 48, smaller than the box, but for the TIFF, 320 x 240: halved
    // it still covers the 160 x 120 it has in the box.
    const TSizeCase cases[] = {{"png", 64, 48},  {"webp", 64, 48}, {"webp-lossless", 64, 48},
                               {"heic", 64, 48}, {"avif", 64, 48}, {"tif", 160, 120}};
    for (const TSizeCase& c : cases) {
        SCOPED_TRACE(c.kind);
        TScratchDir dir;
        const fs::path file = dir / (std::string("small.") + c.kind);
        WriteFile(file, PlainPicture(c.kind));
        const TRGBPicture picture = DecodeSmallPicture(file.string(), Box, Box);
        EXPECT_EQ(picture.Width, c.width);
        EXPECT_EQ(picture.Height, c.height);
    }
}

TEST_F(SmallPictureFormats, DamagedPicturesAreRefused) {
    struct TDamage {
        const char* name;
        const char* file;
        const char* tool;
        size_t keep;  // bytes kept of the made file; 0 keeps it whole
    };
    const TDamage damages[] = {
        {"png cut in its picture data", "cut.png", "cp IN OUT", 3000},
        {"png cut in its header", "head.png", "cp IN OUT", 20},
        {"interlaced png cut", "cut-interlaced.png", "convert IN -interlace PNG OUT", 5000},
        {"webp cut", "cut.webp", "cwebp -quiet IN -o OUT", 2000},
        {"heif cut", "cut.heic", "heif-enc -q 70 IN -o OUT", 3000},
        {"tiff cut", "cut.tif", "convert IN -compress none OUT", 100000},
        {"tiff header only", "head.tif", "convert IN -compress none OUT", 8},
    };
    for (const TDamage& d : damages) {
        SCOPED_TRACE(d.name);
        const fs::path file = Made(d.file, d.tool);
        Bytes bytes = ReadFile(file);
        ASSERT_GT(bytes.size(), d.keep);
        bytes.resize(d.keep);
        WriteFile(file, bytes);
        EXPECT_EQ(Refusal(file), "");
    }
}

// A PNG header claiming a picture far beyond the cap is refused before anything is allocated.
TEST(SmallPicture, AbsurdSizesAreRefused) {
    TScratchDir dir;
    Bytes png = ReadFile(Corpus("png/1343_exif.png"));
    // IHDR's width and height follow the signature and the chunk's length and type.
    for (size_t i = 16; i < 24; ++i) png[i] = i % 4 == 0 ? 0x00 : 0x7F;
    WriteFile(dir / "absurd.png", png);
    EXPECT_EQ(Refusal(dir / "absurd.png"), "");
}

TEST(SmallPicture, FilesOfNoPictureFormatAreRefused) {
    TScratchDir dir;
    WriteFile(dir / "empty.jpg", {});
    WriteFile(dir / "text.jpg", BytesOf("not a picture at all"));
    EXPECT_EQ(Refusal(dir / "empty.jpg"), "");
    EXPECT_EQ(Refusal(dir / "text.jpg"), "");
    EXPECT_EQ(Refusal(Corpus("xmp/BlueSquare.xmp")), "");
    EXPECT_THROW(DecodeSmallPicture((dir / "missing.png").string(), Box, Box), EStreamError);
}

// ---- camera raws ----------------------------------------------------------------------------

// What exiftool extracts of the file's tag (-b), the outside reader's view of its preview.
Bytes ExtractedBy(const std::string& tag, const fs::path& file) {
    const TRun run = RunCommand("exiftool -b -" + tag + " " + ShellQuote(file.string()));
    return Bytes(run.out.begin(), run.out.end());
}

bool HaveExiftoolHere() { return RunCommand("command -v exiftool").status == 0; }

void ExpectSameDecode(const TRGBPicture& picture, const Bytes& jpeg) {
    const TRGBPicture expected = DecodeJPEGScaled(jpeg, Box, Box);
    EXPECT_EQ(picture.Width, expected.Width);
    EXPECT_EQ(picture.Height, expected.Height);
    EXPECT_TRUE(picture.Pixels == expected.Pixels);
}

TEST(SmallPictureRaws, CR3GivesItsPreviewNotItsThumbnail) {
    const fs::path cr3 = Corpus("cr3/Canon-R6-pruned.CR3");
    const TRGBPicture picture = DecodeSmallPicture(cr3.string(), Box, Box);
    // The 1620 x 1080 preview at 1/8 scale; the 160 x 120 thumbnail would not be scaled at all.
    EXPECT_EQ(picture.Width, 203);
    EXPECT_EQ(picture.Height, 135);
    if (!HaveExiftoolHere()) GTEST_SKIP() << "exiftool is not installed";
    const Bytes preview = ExtractedBy("PreviewImage", cr3);
    ASSERT_GT(preview.size(), 100000u);
    ExpectSameDecode(picture, preview);
}

TEST(SmallPictureRaws, ADNGWhosePreviewLiesPastTheEndIsRefused) {
    // The corpus DNG was cut short: its preview's offset is the file's size.
    const fs::path dng = Corpus("raw/IMG_1361.dng");
    try {
        DecodeSmallPicture(dng.string(), Box, Box);
        ADD_FAILURE() << "decoded";
    } catch (const EUndecodablePicture& error) {
        EXPECT_NE(error.Message().find("outside the file"), std::string::npos) << error.Message();
    }
    if (HaveExiftoolHere()) {
        EXPECT_TRUE(ExtractedBy("PreviewImage", dng).empty());
    }
}

constexpr uint16_t NewSubFileType = 254, Photometric = 262, Compression = 259, StripOffsets = 273,
                   StripByteCounts = 279, SubIFDs = 330, JPEGOffset = 513, JPEGLength = 514,
                   DNGVersion = 50706, JpgFromRaw = 46;
constexpr uint16_t tShort = 3, tLong = 4, tByte = 1, tUndefined = 7;

TTiffEntry Long(uint16_t id, uint32_t value) { return {id, tLong, 1, Longs({value})}; }
TTiffEntry Short(uint16_t id, uint16_t value) { return {id, tShort, 1, Shorts({value})}; }

// The TIFF structure, then the blocks after it; entries naming an offset get the block's place.
// offsets[i] is the block index whose offset entry i of dirs[d] gets, as (d, entry, block).
struct TPlaced {
    size_t dir, entry, block;
};
Bytes TiffWithBlocks(bool bigEndian, std::vector<TTiffDir> dirs, const std::vector<Bytes>& blocks,
                     const std::vector<TPlaced>& places) {
    const size_t structure = BuildTiff(bigEndian, dirs).size();
    std::vector<uint32_t> at;
    size_t next = structure;
    for (const Bytes& block : blocks) {
        at.push_back(static_cast<uint32_t>(next));
        next += block.size();
    }
    for (const TPlaced& p : places) dirs[p.dir].entries[p.entry].data = Longs({at[p.block]});
    Bytes file = BuildTiff(bigEndian, dirs);
    for (const Bytes& block : blocks) file.insert(file.end(), block.begin(), block.end());
    return file;
}

Bytes Photo(int width, int height, unsigned seed) {
    return EncodeJPEG(width, height, [seed](int x, int y, uint8_t rgb[3]) {
        const auto ux = static_cast<unsigned>(x), uy = static_cast<unsigned>(y);
        rgb[0] = static_cast<uint8_t>((ux * 255) / (ux + uy + 1) + seed);
        rgb[1] = static_cast<uint8_t>(uy * 3 + seed * 7);
        rgb[2] = static_cast<uint8_t>((ux ^ uy) + seed);
    });
}

// A NEF-like raw: sensor data in the main directory, a small thumbnail, and the large preview in a
// SubIFD, whichever order they come in.
TEST(SmallPictureRaws, TiffRawsGiveTheirLargestPreview) {
    const Bytes thumbnail = Photo(160, 120, 1), preview = Photo(640, 480, 2), sensor(4096, 0x5A);
    std::vector<TTiffDir> dirs = {
        {{Short(NewSubFileType, 0), Short(Compression, 1), Short(Photometric, 32803), Long(StripOffsets, 0),
          Long(StripByteCounts, static_cast<uint32_t>(sensor.size())), {SubIFDs, tLong, 1, {}, 1},
          Long(JPEGOffset, 0), Long(JPEGLength, static_cast<uint32_t>(thumbnail.size()))}},
        {{Long(JPEGOffset, 0), Long(JPEGLength, static_cast<uint32_t>(preview.size()))}, false},
    };
    for (bool bigEndian : {false, true}) {
        SCOPED_TRACE(bigEndian ? "big-endian" : "little-endian");
        TScratchDir dir;
        const Bytes raw = TiffWithBlocks(bigEndian, dirs, {sensor, thumbnail, preview}, {{0, 3, 0}, {0, 6, 1}, {1, 0, 2}});
        WriteFile(dir / "raw.nef", raw);
        ExpectSameDecode(DecodeSmallPicture((dir / "raw.nef").string(), Box, Box), preview);
    }
}

// A DNG's preview in a JPEG-compressed strip, its sensor data losslessly JPEG-coded and larger:
// the sensor data is never taken for a preview.
TEST(SmallPictureRaws, DNGStripPreviewButNeverTheSensorData) {
    const Bytes preview = Photo(320, 240, 3), sensor = Photo(800, 600, 4);
    std::vector<TTiffDir> dirs = {
        {{Short(NewSubFileType, 1), Short(Compression, 7), Short(Photometric, 6), Long(StripOffsets, 0),
          Long(StripByteCounts, static_cast<uint32_t>(preview.size())), {SubIFDs, tLong, 1, {}, 1},
          {DNGVersion, tByte, 4, {1, 4, 0, 0}}}},
        {{Short(NewSubFileType, 0), Short(Compression, 7), Short(Photometric, 32803), Long(StripOffsets, 0),
          Long(StripByteCounts, static_cast<uint32_t>(sensor.size()))}, false},
    };
    TScratchDir dir;
    WriteFile(dir / "raw.dng", TiffWithBlocks(false, dirs, {preview, sensor}, {{0, 3, 0}, {1, 3, 1}}));
    ExpectSameDecode(DecodeSmallPicture((dir / "raw.dng").string(), Box, Box), preview);
}

// RW2 keeps its preview as the data of a tag; ORF files read by the same path as other TIFF raws.
TEST(SmallPictureRaws, RW2AndORFPreviews) {
    const Bytes preview = Photo(480, 320, 5), thumbnail = Photo(160, 120, 6);
    struct TCase {
        const char* name;
        std::string_view signature;
        std::vector<TTiffDir> dirs;
        const char* exiftoolTag;
    };
    const std::vector<TCase> cases = {
        {"rw2", {"IIU\0", 4},
         {{{Long(JPEGOffset, 0), Long(JPEGLength, static_cast<uint32_t>(thumbnail.size())),
            {JpgFromRaw, tUndefined, static_cast<int32_t>(preview.size()), preview}}}},
         "JpgFromRaw"},
        {"orf", {"IIRO", 4},
         {{{Long(JPEGOffset, 0), Long(JPEGLength, static_cast<uint32_t>(thumbnail.size()))}},
          {{Long(JPEGOffset, 0), Long(JPEGLength, static_cast<uint32_t>(preview.size()))}}},
         nullptr},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Bytes> blocks = {thumbnail};
        std::vector<TPlaced> places = {{0, 0, 0}};
        if (c.dirs.size() > 1) {
            blocks.push_back(preview);
            places.push_back({1, 0, 1});
        }
        Bytes raw = TiffWithBlocks(false, c.dirs, blocks, places);
        std::copy(c.signature.begin(), c.signature.end(), raw.begin());
        TScratchDir dir;
        const fs::path file = dir / (std::string("raw.") + c.name);
        WriteFile(file, raw);
        const TRGBPicture picture = DecodeSmallPicture(file.string(), Box, Box);
        ExpectSameDecode(picture, preview);
        if (c.exiftoolTag != nullptr && HaveExiftoolHere()) {
            EXPECT_TRUE(ExtractedBy(c.exiftoolTag, file) == preview);
        }
    }
}

// "OLYMPUS" 00, "II", version 3, a directory pointing to camera settings that say where the
// preview lies, counted from the note's start; the preview inside the note.
Bytes OlympusNoteWithPreview(const Bytes& jpeg) {
    Bytes note = BytesOf(std::string_view("OLYMPUS\0II\3\0", 12));
    auto add16 = [&](uint32_t v) { note.push_back(static_cast<uint8_t>(v)), note.push_back(static_cast<uint8_t>(v >> 8)); };
    auto add32 = [&](uint32_t v) { add16(v & 0xFFFF), add16(v >> 16); };
    add16(1);  // at 12: one entry, camera settings (IFD) at 30
    add16(0x2020), add16(13), add32(1), add32(30), add32(0);
    add16(2);  // at 30: preview start and length
    add16(0x0101), add16(tLong), add32(1), add32(60);
    add16(0x0102), add16(tLong), add32(1), add32(static_cast<uint32_t>(jpeg.size()));
    add32(0);
    note.insert(note.end(), jpeg.begin(), jpeg.end());
    return note;
}

TEST(SmallPictureRaws, ORFPreviewInTheOlympusMakerNote) {
    const Bytes preview = Photo(640, 480, 9), thumbnail = Photo(160, 120, 10);
    const Bytes note = OlympusNoteWithPreview(preview);
    const std::vector<TTiffDir> dirs = {
        {{{34665, tLong, 1, {}, 2}}},
        {{Long(JPEGOffset, 0), Long(JPEGLength, static_cast<uint32_t>(thumbnail.size()))}},
        {{{37500, tUndefined, static_cast<int32_t>(note.size()), note}}, false},
    };
    Bytes raw = TiffWithBlocks(false, dirs, {thumbnail}, {{1, 0, 0}});
    std::copy_n("IIRO", 4, raw.begin());
    TScratchDir dir;
    WriteFile(dir / "raw.orf", raw);
    ExpectSameDecode(DecodeSmallPicture((dir / "raw.orf").string(), Box, Box), preview);
    if (HaveExiftoolHere()) {
        EXPECT_TRUE(ExtractedBy("PreviewImage", dir / "raw.orf") == preview);
    }
}

TEST(SmallPictureRaws, RAFGivesItsJPEG) {
    const Bytes preview = Photo(480, 360, 7);
    TScratchDir dir;
    WriteFile(dir / "raw.raf", RafAround(preview));
    ExpectSameDecode(DecodeSmallPicture((dir / "raw.raf").string(), Box, Box), preview);
    if (HaveExiftoolHere()) {
        EXPECT_TRUE(ExtractedBy("PreviewImage", dir / "raw.raf") == preview);
    }
}

TEST(SmallPictureRaws, DamagedRawsAreRefused) {
    const Bytes preview = Photo(480, 360, 8);
    TScratchDir dir;
    // RAF: the offset past the end; the JPEG cut in half.
    WriteFile(dir / "past.raf", RafAround(preview, 0x7FFFFF00u));
    WriteFile(dir / "cut.raf", RafAround(Bytes(preview.begin(), preview.begin() + static_cast<long>(preview.size() / 2))));
    // A TIFF raw whose preview length runs past the end, and one without any preview.
    std::vector<TTiffDir> dirs = {{{Short(Photometric, 32803), {DNGVersion, tByte, 4, {1, 4, 0, 0}},
                                    Long(JPEGOffset, 0), Long(JPEGLength, 0xFFFFFFF0u)}}};
    WriteFile(dir / "past.dng", TiffWithBlocks(false, dirs, {preview}, {{0, 2, 0}}));
    WriteFile(dir / "none.dng", BuildTiff(false, {{{Short(Photometric, 32803), {DNGVersion, tByte, 4, {1, 4, 0, 0}}}}}));
    // A CR3 cut inside its preview.
    Bytes cr3 = ReadFile(Corpus("cr3/Canon-R6-pruned.CR3"));
    cr3.resize(200000);
    WriteFile(dir / "cut.cr3", cr3);
    for (const char* name : {"past.raf", "cut.raf", "past.dng", "none.dng", "cut.cr3"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(Refusal(dir / name), "");
    }
}

}  // namespace
}  // namespace lumivo::test
