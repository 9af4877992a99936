/*
 * Tests the thumbnail maker in three layers: the pure size rules (FitThumbnailSize, DCTScaleFor)
 * against tables, MakeJPEGThumbnail end to end on pictures this file encodes with libjpeg or reads
 * from the sample corpus, and its failures on damaged input, bad boxes and failing streams.
 * Pictures go from a TRaster through Encode or EncodeRows into JPEG bytes, then into
 * MakeJPEGThumbnail. The result is decoded back to RGB with DecodeRGB, and the mean colours of
 * windows are compared. Both libjpeg helpers turn a libjpeg error into a longjmp back to a setjmp
 * in the calling function, which then returns false instead of throwing.
 */
#include "exif/graphics/thumbnail_maker.h"

#include <gtest/gtest.h>

// libjpeg's header needs FILE and size_t declared first.
#include <csetjmp>
#include <cstddef>
#include <cstdio>

#include <jpeglib.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string>
#include <vector>

#include "exif/base/exif_exceptions.h"
#include "exif/platform/exceptions.h"
#include "exif/platform/memory_stream.h"
#include "support/test_support.h"

namespace lumivo {
namespace {

using test::Bytes;
using TRGB = std::array<int, 3>;

// The tests' own libjpeg calls, with the same rule as the library: a failure jumps back to a
// frame that holds only plain data.
struct TTestErrors {
    // Must stay the first member: libjpeg only holds a pointer to it, and TestErrorExit turns that
    // pointer back into the enclosing TTestErrors.
    jpeg_error_mgr Public;
    // Armed by setjmp in each helper before its libjpeg calls; TestErrorExit jumps here with 1.
    std::jmp_buf Return;
};

void TestErrorExit(j_common_ptr info) {
    // Because Public is at offset zero, the err pointer libjpeg passes is also the address of the
    // TTestErrors, so the jump reaches the setjmp of whichever helper armed it last.
    std::longjmp(reinterpret_cast<TTestErrors*>(info->err)->Return, 1);
}
// Drops libjpeg's text output. Warnings are still counted in num_warnings, which ReadTestPixels
// checks.
void TestSilence(j_common_ptr) {}

// A picture as samples, rows top to bottom.
struct TRaster {
    int Width = 0;
    int Height = 0;
    int Components = 0;
    Bytes Samples;

    // Sample index is (y × Width + x) × Components; for example x 2, y 1, Width 4, Components 3
    // gives 18. Only the first three samples are read, so this needs Components of at least 3.
    TRGB At(int x, int y) const {
        const uint8_t* p =
            &Samples[(static_cast<size_t>(y) * static_cast<size_t>(Width) + static_cast<size_t>(x)) *
                     static_cast<size_t>(Components)];
        return {p[0], p[1], p[2]};
    }
    // The mean colour of a window given in fractions of the picture.
    TRGB Mean(double left, double top, double right, double bottom) const {
        // Fractions are truncated to pixel indices, and the max keeps each window at least one
        // pixel wide and high, so count below is never zero. For a width of 160, left 0.1 and
        // right 0.4 give columns 16 to 63.
        int x0 = static_cast<int>(left * Width), x1 = std::max(x0 + 1, static_cast<int>(right * Width));
        int y0 = static_cast<int>(top * Height), y1 = std::max(y0 + 1, static_cast<int>(bottom * Height));
        TRGB sum{};
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x) {
                TRGB c = At(x, y);
                for (int i = 0; i < 3; ++i) sum[static_cast<size_t>(i)] += c[static_cast<size_t>(i)];
            }
        }
        int count = (x1 - x0) * (y1 - y0);
        // Rounds to the nearest integer: with count 4 and a sum of 10 this gives (10 + 2) / 4 = 3.
        for (int& s : sum) s = (s + count / 2) / count;
        return sum;
    }
};

struct TTestDecoder {
    TTestDecoder() {
        // The error manager is set up here, before ReadTestHeader calls jpeg_create_decompress, so
        // even a failure inside creation jumps back instead of exiting.
        Info.err = jpeg_std_error(&Errors.Public);
        Errors.Public.error_exit = TestErrorExit;
        Errors.Public.output_message = TestSilence;
    }
    ~TTestDecoder() { jpeg_destroy_decompress(&Info); }
    jpeg_decompress_struct Info{};
    TTestErrors Errors{};
};

bool ReadTestHeader(TTestDecoder& decoder, const Bytes& jpeg) {
    // setjmp returns non-zero only when TestErrorExit jumps back, and the whole read then reports
    // false. It has to live in this frame, which is still active while libjpeg runs.
    // ReadTestPixels arms the buffer again because this frame will have returned by then.
    if (setjmp(decoder.Errors.Return) != 0) return false;
    jpeg_create_decompress(&decoder.Info);
    jpeg_mem_src(&decoder.Info, jpeg.data(), static_cast<unsigned long>(jpeg.size()));
    jpeg_read_header(&decoder.Info, TRUE);
    // Must be set between reading the header and starting the decompress, so that the rows come
    // out as three samples per pixel to match the raster DecodeRGB sizes.
    decoder.Info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&decoder.Info);
    return true;
}

bool ReadTestPixels(TTestDecoder& decoder, uint8_t* pixels) {
    if (setjmp(decoder.Errors.Return) != 0) return false;
    jpeg_decompress_struct& info = decoder.Info;
    while (info.output_scanline < info.output_height) {
        // Rows are written one by one at offset output_scanline × output_width × 3, so pixels must
        // hold output_height full RGB rows.
        JSAMPROW row = pixels + size_t{info.output_scanline} * info.output_width * 3;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    // A warning, such as corrupt data that libjpeg works around, also counts as failure, so
    // "decodes cleanly" means no error and no warning.
    return info.err->num_warnings == 0;
}

// The whole picture as RGB at full size; false when libjpeg-turbo finds anything wrong with it.
bool DecodeRGB(const Bytes& jpeg, TRaster& raster) {
    // Declared here so that jpeg_destroy_decompress runs on either return path.
    TTestDecoder decoder;
    if (!ReadTestHeader(decoder, jpeg)) return false;
    raster.Width = static_cast<int>(decoder.Info.output_width);
    raster.Height = static_cast<int>(decoder.Info.output_height);
    raster.Components = 3;
    // The buffer is sized and zeroed before ReadTestPixels writes through data(); a failed read
    // leaves the rest zero.
    raster.Samples.assign(static_cast<size_t>(raster.Width) * static_cast<size_t>(raster.Height) * 3, 0);
    return ReadTestPixels(decoder, raster.Samples.data());
}

struct TEncodeOptions {
    // Must describe the samples passed to EncodeRows; Components in the raster has to agree (1 for
    // grey, 3 for RGB, 4 for CMYK).
    J_COLOR_SPACE Input = JCS_RGB;
    // The colour space stored in the file when it differs from the input's (YCCK from CMYK).
    J_COLOR_SPACE Stored = JCS_UNKNOWN;
    bool Progressive = false;
    // When set, replaces the scan script; the vector must stay alive until encoding ends, because
    // libjpeg reads it during compression.
    const std::vector<jpeg_scan_info>* Scans = nullptr;
    int Quality = 95;
};

struct TTestEncoder {
    TTestEncoder() {
        Info.err = jpeg_std_error(&Errors.Public);
        Errors.Public.error_exit = TestErrorExit;
        Errors.Public.output_message = TestSilence;
    }
    ~TTestEncoder() {
        jpeg_destroy_compress(&Info);
        // jpeg_mem_dest allocates Output with malloc, so it is released with free after the
        // compressor is destroyed; it stays null if nothing was written.
        std::free(Output);
    }
    jpeg_compress_struct Info{};
    TTestErrors Errors{};
    // Owned by this struct; Encode copies the bytes out before the encoder goes out of scope.
    unsigned char* Output = nullptr;
    unsigned long OutputSize = 0;
};

// rowStride 0 repeats the first row, for large plain pictures without their samples in memory.
bool EncodeRows(TTestEncoder& encoder, int width, int height, int components, const uint8_t* rows,
                size_t rowStride, const TEncodeOptions& options) {
    jpeg_compress_struct& info = encoder.Info;
    // Armed before any libjpeg call, so a failure anywhere below returns false; the destructor
    // still cleans up.
    if (setjmp(encoder.Errors.Return) != 0) return false;
    jpeg_create_compress(&info);
    jpeg_mem_dest(&info, &encoder.Output, &encoder.OutputSize);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = components;
    info.in_color_space = options.Input;
    // jpeg_set_defaults reads in_color_space, so the input fields must be set first. The stored
    // colour space, quality and progression are applied after it because the defaults would
    // overwrite them.
    jpeg_set_defaults(&info);
    if (options.Stored != JCS_UNKNOWN) jpeg_set_colorspace(&info, options.Stored);
    jpeg_set_quality(&info, options.Quality, TRUE);
    // The progressive script is chosen for the colour space already set, so this follows
    // jpeg_set_colorspace.
    if (options.Progressive) jpeg_simple_progression(&info);
    if (options.Scans != nullptr) {
        info.scan_info = options.Scans->data();
        info.num_scans = static_cast<int>(options.Scans->size());
    }
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        // With rowStride 0 every scanline points at the same first row, which is how a 6000 × 4000
        // picture is written from one row. The const_cast is only for libjpeg's signature; the
        // rows are only read.
        auto row = const_cast<JSAMPROW>(rows + size_t{info.next_scanline} * rowStride);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    return true;
}

Bytes Encode(const TRaster& raster, const TEncodeOptions& options = {}) {
    TTestEncoder encoder;
    // Rows are tightly packed: Width × Components bytes each.
    size_t stride = static_cast<size_t>(raster.Width) * static_cast<size_t>(raster.Components);
    if (!EncodeRows(encoder, raster.Width, raster.Height, raster.Components, raster.Samples.data(), stride,
                    options)) {
        // Returning empty bytes lets callers stop with ASSERT_FALSE(picture.empty()) instead of
        // feeding garbage to the thumbnail maker.
        ADD_FAILURE() << "the test could not encode its picture";
        return {};
    }
    return Bytes(encoder.Output, encoder.Output + encoder.OutputSize);
}

// Four quadrants: top left, top right, bottom left, bottom right, each given as samples.
using TQuadrants = std::array<Bytes, 4>;

TRaster Quadrants(int width, int height, const TQuadrants& samples) {
    // Components is taken from the first quadrant's sample, so all four quadrants must carry the
    // same number of samples.
    TRaster raster{width, height, static_cast<int>(samples[0].size()), {}};
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Index 0 to 3 in the order top left, top right, bottom left, bottom right. For 640 ×
            // 480, pixel (400, 100) has y < 240 and x ≥ 320, so it lands in 1, top right. With an
            // odd width such as 5, columns 0 and 1 are left and 2 to 4 are right.
            size_t quadrant = (y < height / 2 ? 0u : 2u) + (x < width / 2 ? 0u : 1u);
            const Bytes& s = samples[quadrant];
            raster.Samples.insert(raster.Samples.end(), s.begin(), s.end());
        }
    }
    return raster;
}

// The defaults are the 160 × 120 box and quality 90 used by most tests.
TJPEGImage ThumbnailOf(const Bytes& picture, int boxWidth = 160, int boxHeight = 120, int quality = 90) {
    auto stream = test::StreamOf(picture);
    TJPEGImage thumbnail;
    MakeJPEGThumbnail(*stream, boxWidth, boxHeight, thumbnail, quality);
    return thumbnail;
}

TRaster Decoded(const TJPEGImage& image) {
    TRaster raster;
    // Fails the test but still returns the raster, so the following size assertions report what
    // came out.
    EXPECT_TRUE(DecodeRGB(image.Bytes(), raster)) << "the thumbnail does not decode cleanly";
    return raster;
}

void ExpectNear(const TRGB& actual, const TRGB& expected, int tolerance, const char* where) {
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_NEAR(actual[i], expected[i], tolerance)
            << where << ": channel " << i << " is " << actual[i] << ", expected " << expected[i];
    }
}

// Offsets of the frame's height and width in a JPEG: after FF C0 / FF C2, length and precision.
size_t FrameSizeOffset(const Bytes& jpeg) {
    // Starts after the two SOI bytes and returns the first FF C0 or FF C2 pair found. The height
    // sits 5 bytes past the marker (2 for the marker, 2 for the length, 1 for the precision) and
    // the width 2 bytes after it. The i + 9 bound keeps all four size bytes inside the buffer.
    for (size_t i = 2; i + 9 < jpeg.size(); ++i) {
        if (jpeg[i] == 0xFF && (jpeg[i + 1] == 0xC0 || jpeg[i + 1] == 0xC2)) return i + 5;
    }
    ADD_FAILURE() << "no frame header";
    // 0 marks failure; callers such as IsABaselineJPEGAtTheQualityGiven check for a value above 5
    // before using it.
    return 0;
}

Bytes WithFrameSize(Bytes jpeg, int width, int height) {
    size_t at = FrameSizeOffset(jpeg);
    // Each side is stored as two bytes, high byte first.
    jpeg[at] = static_cast<uint8_t>(height >> 8);
    jpeg[at + 1] = static_cast<uint8_t>(height);
    jpeg[at + 2] = static_cast<uint8_t>(width >> 8);
    jpeg[at + 3] = static_cast<uint8_t>(width);
    return jpeg;
}

Bytes Prefix(const Bytes& bytes, size_t count) {
    // Clamps count to the size, so asking for more than there is returns the whole buffer.
    return Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(std::min(count, bytes.size())));
}

// ---- The fitted size ----

struct TFitCase {
    int SourceWidth, SourceHeight, BoxWidth, BoxHeight;
    TThumbnailSize Expected;
};

// Each case fits by the smaller of the two ratios. For example, 3000 × 4000 in 160 × 120 gives
// min(160/3000, 120/4000) = 0.03, so 90 × 120. For 300 × 400 in 100 × 200 the width ratio 1/3 is
// smaller, giving 133.3, which rounds to 133. Any non-positive side, of the source or of the box,
// gives 0 × 0.
TEST(ThumbnailSize, FitsTheBoxKeepingTheAspectRatio) {
    const TFitCase cases[] = {
        {4000, 3000, 160, 120, {160, 120}},
        {3000, 4000, 160, 120, {90, 120}},
        {4000, 2000, 160, 120, {160, 80}},
        {2500, 2500, 160, 120, {120, 120}},
        {1, 1, 160, 120, {120, 120}},
        {100, 50, 160, 120, {160, 80}},      // enlarged
        {5000, 4000, 160, 120, {150, 120}},  // wider than tall, yet the height limits
        {300, 400, 100, 200, {100, 133}},    // taller than wide, yet the width limits
        {0, 3000, 160, 120, {0, 0}},
        {4000, 0, 160, 120, {0, 0}},
        {0, 0, 160, 120, {0, 0}},
        {-4, 3, 160, 120, {0, 0}},
        {4000, 3000, 0, 120, {0, 0}},
        {4000, 3000, 160, -1, {0, 0}},
        // Halves round to even: 160 / 64 = 2.5, 120 × 3/16 = 22.5, 120 × 5/16 = 37.5.
        {64, 1, 160, 120, {160, 2}},
        {3, 16, 160, 120, {22, 120}},
        {5, 16, 160, 120, {38, 120}},
        // Sides that would round to 0 are 1: a JPEG cannot be 0 pixels high.
        {320, 1, 160, 120, {160, 1}},
        {10000, 1, 160, 120, {160, 1}},
        {1, 10000, 160, 120, {1, 120}},
        {65500, 1, 1, 1, {1, 1}},
    };
    for (const TFitCase& c : cases) {
        TThumbnailSize size = FitThumbnailSize(c.SourceWidth, c.SourceHeight, c.BoxWidth, c.BoxHeight);
        EXPECT_EQ(size, c.Expected) << c.SourceWidth << " × " << c.SourceHeight << " in " << c.BoxWidth
                                    << " × " << c.BoxHeight << " gave " << size.Width << " × " << size.Height;
    }
}

struct TScaleCase {
    int SourceWidth, SourceHeight;
    TThumbnailSize Thumbnail;
    int Expected;
};

// The expected value is the numerator N of the N/8 scale: the smallest N whose scaled sides,
// rounded up, reach the thumbnail. 1200 × 900 at 1/8 is 150 × 113, below 160, so 2/8 is used. For
// 100 × 75, 12/8 gives only 150 wide, but 13/8 gives 163 × 122. When even 16/8 falls short (50 ×
// 25 reaches only 100) the result is 8. Invalid sizes give 0.
TEST(ThumbnailSize, DecodesAtTheSmallestDCTScaleThatCoversTheThumbnail) {
    const TScaleCase cases[] = {
        {4000, 3000, {160, 120}, 1},
        {1280, 960, {160, 120}, 1},
        {1279, 959, {160, 120}, 1},  // libjpeg rounds scaled sides up: 159.875 gives 160
        {1200, 900, {160, 120}, 2},  // 1/8 gives only 150 × 113
        {640, 480, {160, 120}, 2},
        {700, 500, {160, 114}, 2},
        {100, 75, {160, 120}, 13},  // enlarged by the DCT as far as 13/8, then filtered down
        {100, 50, {160, 80}, 13},
        {50, 25, {160, 80}, 8},  // not even 16/8 covers it: full size, the filter enlarges
        {10000, 1, {160, 1}, 1},
        {0, 480, {160, 120}, 0},
        {640, 480, {0, 0}, 0},
    };
    for (const TScaleCase& c : cases) {
        EXPECT_EQ(DCTScaleFor(c.SourceWidth, c.SourceHeight, c.Thumbnail), c.Expected)
            << c.SourceWidth << " × " << c.SourceHeight << " for " << c.Thumbnail.Width << " × "
            << c.Thumbnail.Height;
    }
}

// ---- Thumbnails of pictures built here ----

const Bytes Red{255, 0, 0}, Blue{0, 0, 255}, Green{0, 255, 0}, White{255, 255, 255};

struct TLayoutCase {
    const char* Name;
    int Width, Height;
    TQuadrants Samples;
    TEncodeOptions Options;
    TThumbnailSize Expected;
    std::array<TRGB, 4> Colours;  // what each quadrant of the thumbnail must show
};

// The expected thumbnail colours for quadrants filled with Red, Blue, Green and White, in that
// order.
const std::array<TRGB, 4> ColourQuadrants = {{{255, 0, 0}, {0, 0, 255}, {0, 255, 0}, {255, 255, 255}}};

// Photoshop's convention, which libjpeg leaves to its caller: CMYK stored inverted, so red
// (no cyan, full magenta and yellow, no black) is stored as 255 0 0 255.
const TQuadrants InvertedInks = {Bytes{255, 0, 0, 255}, Bytes{0, 0, 255, 255}, Bytes{0, 255, 0, 255},
                                 Bytes{255, 255, 255, 127}};
// The last quadrant holds no cyan, magenta or yellow ink and half of the black, so it is expected
// as a mid grey.
const std::array<TRGB, 4> InkColours = {{{255, 0, 0}, {0, 0, 255}, {0, 255, 0}, {127, 127, 127}}};

// Expected sizes follow FitThumbnailSize: 700 × 500 gives 500 × 160/700 = 114.3, so 114; 300 × 400
// is limited by the height at 90 × 120; 64 × 48 is enlarged to 160 × 120; 200 × 100 gives 160 ×
// 80.
const TLayoutCase LayoutCases[] = {
    // 1/4 scale gives the thumbnail exactly; no filter runs.
    {"640x480", 640, 480, {Red, Blue, Green, White}, {}, {160, 120}, ColourQuadrants},
    {"700x500 filtered", 700, 500, {Red, Blue, Green, White}, {}, {160, 114}, ColourQuadrants},
    {"portrait", 300, 400, {Red, Blue, Green, White}, {}, {90, 120}, ColourQuadrants},
    {"enlarged", 64, 48, {Red, Blue, Green, White}, {}, {160, 120}, ColourQuadrants},
    {"progressive", 800, 600, {Red, Blue, Green, White}, {.Progressive = true}, {160, 120}, ColourQuadrants},
    {"grey-scale",
     480,
     480,
     {Bytes{30}, Bytes{100}, Bytes{170}, Bytes{240}},
     {.Input = JCS_GRAYSCALE},
     {120, 120},
     {{{30, 30, 30}, {100, 100, 100}, {170, 170, 170}, {240, 240, 240}}}},
    {"grey-scale progressive",
     200,
     100,
     {Bytes{240}, Bytes{30}, Bytes{100}, Bytes{170}},
     {.Input = JCS_GRAYSCALE, .Progressive = true},
     {160, 80},
     {{{240, 240, 240}, {30, 30, 30}, {100, 100, 100}, {170, 170, 170}}}},
    {"CMYK", 320, 240, InvertedInks, {.Input = JCS_CMYK}, {160, 120}, InkColours},
    {"YCCK", 400, 300, InvertedInks, {.Input = JCS_CMYK, .Stored = JCS_YCCK}, {160, 120}, InkColours},
};

TEST(Thumbnail, ShowsThePictureLaidOutAsItIs) {
    for (const TLayoutCase& c : LayoutCases) {
        SCOPED_TRACE(c.Name);
        // Each case is encoded afresh with its own options, so a failed encode shows up as an
        // empty picture here.
        Bytes picture = Encode(Quadrants(c.Width, c.Height, c.Samples), c.Options);
        ASSERT_FALSE(picture.empty());

        TJPEGImage thumbnail = ThumbnailOf(picture);
        EXPECT_EQ(thumbnail.Width(), c.Expected.Width);
        EXPECT_EQ(thumbnail.Height(), c.Expected.Height);
        TRaster pixels = Decoded(thumbnail);
        ASSERT_EQ(pixels.Width, c.Expected.Width);
        ASSERT_EQ(pixels.Height, c.Expected.Height);
        // Windows well inside each quadrant, away from the blur at the borders.
        ExpectNear(pixels.Mean(0.1, 0.1, 0.4, 0.4), c.Colours[0], 16, "top left");
        ExpectNear(pixels.Mean(0.6, 0.1, 0.9, 0.4), c.Colours[1], 16, "top right");
        ExpectNear(pixels.Mean(0.1, 0.6, 0.4, 0.9), c.Colours[2], 16, "bottom left");
        ExpectNear(pixels.Mean(0.6, 0.6, 0.9, 0.9), c.Colours[3], 16, "bottom right");

        // From a picture already held the result is the same.
        TJPEGImage held, again;
        auto stream = test::StreamOf(picture);
        held.LoadFromStream(*stream);
        // The held-picture overload must give exactly the same bytes as the stream overload used
        // by ThumbnailOf.
        MakeJPEGThumbnail(held, 160, 120, again);
        EXPECT_EQ(again.Bytes(), thumbnail.Bytes());
    }
}

TEST(Thumbnail, IsABaselineJPEGAtTheQualityGiven) {
    // A gradient with a mixed third channel gives the encoder detail to spend bytes on, so the
    // quality setting visibly changes the size.
    TRaster gradient{320, 240, 3, {}};
    for (int y = 0; y < gradient.Height; ++y) {
        for (int x = 0; x < gradient.Width; ++x) {
            gradient.Samples.insert(gradient.Samples.end(),
                                    {static_cast<uint8_t>(x * 255 / 319), static_cast<uint8_t>(y * 255 / 239),
                                     static_cast<uint8_t>((x * y) % 256)});
        }
    }
    // A progressive source shows that the thumbnail is written as baseline regardless of the
    // input's form.
    Bytes picture = Encode(gradient, {.Progressive = true});
    TJPEGImage fine = ThumbnailOf(picture, 160, 120, 95);
    TJPEGImage coarse = ThumbnailOf(picture, 160, 120, 20);
    EXPECT_LT(coarse.Bytes().size(), fine.Bytes().size());
    for (const TJPEGImage* image : {&fine, &coarse}) {
        const Bytes& bytes = image->Bytes();
        size_t frame = FrameSizeOffset(bytes);
        // Guards the subtraction below: FrameSizeOffset returns 0 on failure and the marker byte
        // lies 4 before the offset.
        ASSERT_GT(frame, 5u);
        // frame − 4 is the second marker byte (offset = marker + 5), and C0 there means a baseline
        // frame.
        EXPECT_EQ(bytes[frame - 4], 0xC0) << "not a baseline frame";
    }
    TJPEGImage standard = ThumbnailOf(picture);
    // The default quality of ThumbnailOf (90) must give a size between quality 20 and quality 95.
    EXPECT_LT(standard.Bytes().size(), fine.Bytes().size());
    EXPECT_GT(standard.Bytes().size(), coarse.Bytes().size());
}

// 6000 × 4000 RGB is 72 MB, more than the decoder may allocate: only a scaled decode gets there.
TEST(Thumbnail, LargePictureIsDecodedScaledDown) {
    // One 6000-pixel row, red in its left half and blue in its right, repeated for every line by
    // the rowStride of 0 below.
    Bytes row;
    for (int x = 0; x < 6000; ++x) {
        const Bytes& c = x < 3000 ? Red : Blue;
        row.insert(row.end(), c.begin(), c.end());
    }
    TTestEncoder encoder;
    ASSERT_TRUE(EncodeRows(encoder, 6000, 4000, 3, row.data(), 0, {}));
    Bytes picture(encoder.Output, encoder.Output + encoder.OutputSize);

    TJPEGImage thumbnail = ThumbnailOf(picture);
    EXPECT_EQ(thumbnail.Width(), 160);
    // 4000 × 160/6000 = 106.7, which rounds to 107.
    EXPECT_EQ(thumbnail.Height(), 107);
    TRaster pixels = Decoded(thumbnail);
    ExpectNear(pixels.Mean(0.1, 0.1, 0.4, 0.9), {255, 0, 0}, 16, "left");
    ExpectNear(pixels.Mean(0.6, 0.1, 0.9, 0.9), {0, 0, 255}, 16, "right");
}

TEST(Thumbnail, ReadsThePictureFromTheStreamsPosition) {
    Bytes picture = Encode(Quadrants(64, 64, {Red, Blue, Green, White}));
    // "leading bytes" is 13 characters long, so position 13 is exactly where the JPEG starts.
    auto stream = test::StreamOf(test::Concat({test::BytesOf("leading bytes"), picture}));
    stream->SetPosition(13);
    TJPEGImage thumbnail;
    int changes = 0;
    // Counts notifications, so the test can require a single change event for the whole thumbnail
    // build.
    thumbnail.OnChange = [&](TJPEGImage&) { ++changes; };
    MakeJPEGThumbnail(*stream, 160, 120, thumbnail);
    // A square 64 × 64 source is limited by the box height: 120 × 120.
    EXPECT_EQ(thumbnail.Width(), 120);
    EXPECT_EQ(thumbnail.Height(), 120);
    EXPECT_EQ(changes, 1);
}

// Shrinking an oversized thumbnail where it is held.
TEST(Thumbnail, CanReplaceThePictureItIsMadeFrom) {
    Bytes picture = Encode(Quadrants(640, 480, {Red, Blue, Green, White}));
    TJPEGImage image;
    auto stream = test::StreamOf(picture);
    image.LoadFromStream(*stream);
    // Source and destination are the same object, so the maker must finish reading the source
    // before it replaces the contents.
    MakeJPEGThumbnail(image, 160, 120, image);
    EXPECT_EQ(image.Width(), 160);
    EXPECT_EQ(image.Height(), 120);
    TRaster pixels = Decoded(image);
    ExpectNear(pixels.Mean(0.1, 0.1, 0.4, 0.4), {255, 0, 0}, 16, "top left");
    ExpectNear(pixels.Mean(0.6, 0.6, 0.9, 0.9), {255, 255, 255}, 16, "bottom right");
}

// ---- The sample pictures ----

TEST(Thumbnail, OfEverySamplePictureFitsTheBoxAndLooksLikeIt) {
    for (const auto& path : test::CorpusJpegs()) {
        SCOPED_TRACE(path.filename().string());
        Bytes file = test::ReadFile(path);
        TRaster full;
        ASSERT_TRUE(DecodeRGB(file, full));

        TJPEGImage thumbnail = ThumbnailOf(file);
        // The corpus pictures are checked against the same fitting rule, using the size libjpeg
        // itself decodes.
        TThumbnailSize expected = FitThumbnailSize(full.Width, full.Height, 160, 120);
        EXPECT_EQ(thumbnail.Width(), expected.Width);
        EXPECT_EQ(thumbnail.Height(), expected.Height);
        // At least one side must touch the box and neither may exceed it.
        EXPECT_TRUE(thumbnail.Width() == 160 || thumbnail.Height() == 120);
        EXPECT_LE(thumbnail.Width(), 160);
        EXPECT_LE(thumbnail.Height(), 120);
        double sourceRatio = static_cast<double>(full.Width) / full.Height;
        double thumbnailRatio = static_cast<double>(thumbnail.Width()) / thumbnail.Height();
        // Rounding the sides to whole pixels may move the aspect ratio, but by no more than 2%.
        EXPECT_NEAR(thumbnailRatio / sourceRatio, 1.0, 0.02);

        TRaster pixels = Decoded(thumbnail);
        ASSERT_EQ(pixels.Width, thumbnail.Width());
        ASSERT_EQ(pixels.Height, thumbnail.Height());
        // The same scene: the mean colour of each half matches the picture's own.
        ExpectNear(pixels.Mean(0, 0, 0.5, 1), full.Mean(0, 0, 0.5, 1), 10, "left half");
        ExpectNear(pixels.Mean(0.5, 0, 1, 1), full.Mean(0.5, 0, 1, 1), 10, "right half");
        ExpectNear(pixels.Mean(0, 0, 1, 0.5), full.Mean(0, 0, 1, 0.5), 10, "top half");
    }
}

// ---- Pictures that cannot be decoded ----

struct TBadCase {
    std::string Name;
    Bytes Picture;
    std::string Reason;  // part of the message
};

std::vector<TBadCase> BadCases() {
    Bytes baseline = Encode(Quadrants(256, 192, {Red, Blue, Green, White}));
    Bytes progressive = Encode(Quadrants(256, 192, {Red, Blue, Green, White}), {.Progressive = true});
    size_t scan = 0;
    // The loop keeps the last FF DA pair found, so scan is the start of the last scan marker pair
    // in the file.
    for (size_t i = 2; i + 1 < baseline.size(); ++i) {
        if (baseline[i] == 0xFF && baseline[i + 1] == 0xDA) scan = i;
    }
    EXPECT_GT(scan, 0u);
    // Halfway between that scan marker and the end of the file, so cutting here lands inside the
    // entropy-coded data.
    size_t middle = scan + (baseline.size() - scan) / 2;
    // Each Reason is a fragment the error message must contain; the frame-size cases rewrite a
    // valid picture's header with WithFrameSize so only the declared size is wrong.
    return {
        {"empty", {}, "Empty input file"},
        {"garbage", test::BytesOf("this is not a picture at all"), "Not a JPEG file"},
        {"only SOI", {0xFF, 0xD8}, "Premature end of input file"},
        {"header cut", Prefix(baseline, 40), "Premature end of input file"},
        {"cut in the scan", Prefix(baseline, middle), "Premature end of input file"},
        {"cut before EOI", Prefix(baseline, baseline.size() - 2), "Premature end of input file"},
        {"progressive cut", Prefix(progressive, progressive.size() * 2 / 3), "Premature end of input file"},
        {"scan broken off by a marker", test::Concat({Prefix(baseline, middle), {0xFF, 0xD9}}),
         "premature end of data segment"},
        {"zero width", WithFrameSize(baseline, 0, 192), "Empty JPEG image"},
        {"zero height", WithFrameSize(baseline, 256, 0), "Empty JPEG image"},
        {"beyond libjpeg's sides", WithFrameSize(baseline, 65535, 192), "65500"},
        {"too large at 1/8", WithFrameSize(baseline, 65000, 65000), "too large (65000 × 65000 pixels)"},
        // Within the pixel limit at 1/8, but its coefficients would take gigabytes, which a few
        // hundred bytes of input are never given.
        {"progressive too large to buffer", WithFrameSize(progressive, 30000, 30000), "more than 128 MiB"},
    };
}

TEST(Thumbnail, UndecodablePictureRaisesWithTheReason) {
    for (const TBadCase& c : BadCases()) {
        SCOPED_TRACE(c.Name);
        TJPEGImage thumbnail;
        auto stream = test::StreamOf(c.Picture);
        try {
            MakeJPEGThumbnail(*stream, 160, 120, thumbnail);
            ADD_FAILURE() << "no exception";
        } catch (const EInvalidGraphic& e) {
            std::string message = e.what();
            // rfind with position 0 matches only at the start, so this checks that the message
            // begins with the prefix.
            EXPECT_EQ(message.rfind("Cannot decode the picture: ", 0), 0u) << message;
            EXPECT_NE(message.find(c.Reason), std::string::npos) << message;
        }
        // A failed build must leave the destination empty.
        EXPECT_TRUE(thumbnail.Empty());
    }
}

// The held-picture form meets the damage only past a readable header.
TEST(Thumbnail, DamagedHeldPictureRaisesAndKeepsTheOldThumbnail) {
    // A valid thumbnail is made first, so the test can show that a failure leaves those bytes in
    // place.
    TJPEGImage thumbnail = ThumbnailOf(Encode(Quadrants(64, 64, {Red, Blue, Green, White})));
    Bytes before = thumbnail.Bytes();
    for (const TBadCase& c : BadCases()) {
        TJPEGImage held;
        auto stream = test::StreamOf(c.Picture);
        try {
            held.LoadFromStream(*stream);
        } catch (const EInvalidGraphic&) {
            // Cases whose header already fails to load never reach the thumbnail call; the trace
            // below is only set for the rest.
            continue;
        }
        SCOPED_TRACE(c.Name);
        EXPECT_THROW(MakeJPEGThumbnail(held, 160, 120, thumbnail), EInvalidGraphic);
        EXPECT_EQ(thumbnail.Bytes(), before);
    }
}

TEST(Thumbnail, RefusesAPictureWithTooManyScans) {
    // Three components, each coefficient in its own scan, refined in three steps: 568 scans.
    std::vector<jpeg_scan_info> scans;
    scans.push_back({3, {0, 1, 2, 0}, 0, 0, 0, 0});
    for (int component = 0; component < 3; ++component) {
        for (int k = 1; k < 64; ++k) {
            // The fields are components in the scan, component indices, first and last
            // coefficient, and the high and low successive-approximation bits: first with Ah 0 and
            // Al 2, then 2 → 1, then 1 → 0.
            scans.push_back({1, {component, 0, 0, 0}, k, k, 0, 2});
            scans.push_back({1, {component, 0, 0, 0}, k, k, 2, 1});
            scans.push_back({1, {component, 0, 0, 0}, k, k, 1, 0});
        }
    }
    Bytes picture = Encode(Quadrants(16, 16, {Red, Blue, Green, White}), {.Scans = &scans});
    ASSERT_FALSE(picture.empty());
    TRaster check;
    // libjpeg itself decodes the picture cleanly, so the refusal below comes from the thumbnail
    // maker's own scan limit.
    ASSERT_TRUE(DecodeRGB(picture, check)) << "the test's picture itself is broken";
    try {
        ThumbnailOf(picture);
        ADD_FAILURE() << "no exception";
    } catch (const EInvalidGraphic& e) {
        EXPECT_NE(std::string(e.what()).find("more than 500 scans"), std::string::npos) << e.what();
    }
}

// A stream that fails part way: its own error comes through, not a decoding one.
class TFailingStream : public TMemoryStream {
public:
    int64_t Read(void* buffer, int64_t count) override {
        // The position is checked before reading and reads are capped at 64 bytes, so the calls
        // read 0 to 64, then 64 to 128, and the third call, at 128, throws. The failure arrives
        // after the decoder has started consuming data.
        if (Position() > 100) throw EReadError("the disk went away");
        return TMemoryStream::Read(buffer, std::min<int64_t>(count, 64));
    }
};

TEST(Thumbnail, PassesOnTheStreamsErrors) {
    Bytes picture = Encode(Quadrants(64, 64, {Red, Blue, Green, White}));
    TFailingStream stream;
    stream.WriteBuffer(picture.data(), static_cast<int64_t>(picture.size()));
    stream.SetPosition(0);
    TJPEGImage thumbnail;
    try {
        MakeJPEGThumbnail(stream, 160, 120, thumbnail);
        ADD_FAILURE() << "no exception";
    } catch (const EReadError& e) {
        EXPECT_STREQ(e.what(), "the disk went away");
    }
    // The stream's own exception type and text come through unchanged, and the destination stays
    // empty.
    EXPECT_TRUE(thumbnail.Empty());
}

TEST(Thumbnail, RefusesAnEmptyOrHugeBox) {
    Bytes picture = Encode(Quadrants(64, 64, {Red, Blue, Green, White}));
    // Zero, negative and very large boxes are all rejected with EInvalidOperation before anything
    // is written to the destination.
    const std::array<int, 2> boxes[] = {{0, 120}, {160, 0}, {-160, 120}, {10000, 10000}};
    for (const auto& box : boxes) {
        TJPEGImage thumbnail;
        auto stream = test::StreamOf(picture);
        EXPECT_THROW(MakeJPEGThumbnail(*stream, box[0], box[1], thumbnail), EInvalidOperation)
            << box[0] << " × " << box[1];
        EXPECT_TRUE(thumbnail.Empty());
    }
}

}  // namespace
}  // namespace lumivo
