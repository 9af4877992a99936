/*
 * Makes and inspects JPEG pictures with libjpeg for the restore tests. DecodePicture and
 * EncodePicture move between JPEG bytes and packed RGB rows, each turning libjpeg's fatal errors
 * into a longjmp back into the calling frame and from there into std::runtime_error. EditedCopy
 * chains decode and encode, optionally through Turned, to stand for an editor's output. Ramps
 * makes pictures of any size, CompressedData cuts a file down to its scan data by walking segment
 * lengths, and CoarseDifference compares two pictures by 8 x 8 cell means. SampleIndex holds the
 * one pixel layout they all share.
 */
#include "restore/picture_fixtures.h"

// libjpeg's header needs FILE and size_t declared first.
#include <csetjmp>
#include <cstddef>
#include <cstdio>

#include <jpeglib.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <stdexcept>

namespace lumivo::test {

namespace {

// libjpeg's failures jump back to a frame that holds only plain data.
struct TErrors {
    // Public is the first member, so the jpeg_error_mgr pointer libjpeg hands back can be cast to
    // TErrors in ErrorExit.
    jpeg_error_mgr Public;
    std::jmp_buf Return;
};

// libjpeg's default error_exit ends the process; this one jumps back to the setjmp in the calling
// function and never returns.
void ErrorExit(j_common_ptr info) {
    std::longjmp(reinterpret_cast<TErrors*>(info->err)->Return, 1);
}
// Drops libjpeg's warnings and messages so test output stays quiet.
void Silence(j_common_ptr) {}

// jpeg_mem_dest's buffer is allocated with malloc, so it is released with free.
struct TFreeJpegBuffer {
    void operator()(unsigned char* buffer) const { std::free(buffer); }
};

// Three bytes per pixel, rows packed top to bottom: for width 480, pixel (2, 1) starts at (1 * 480
// + 2) * 3 = 1446. The casts come before the multiply so large pictures do not overflow int.
size_t SampleIndex(const TPixels& pixels, int x, int y) {
    return (static_cast<size_t>(y) * static_cast<size_t>(pixels.Width) + static_cast<size_t>(x)) * 3;
}

}  // namespace

TPixels DecodePicture(const Bytes& jpeg) {
    jpeg_decompress_struct info{};
    TErrors errors{};
    info.err = jpeg_std_error(&errors.Public);
    errors.Public.error_exit = ErrorExit;
    errors.Public.output_message = Silence;
    TPixels pixels;
    // setjmp gives 0 on the first pass. It gives nonzero when ErrorExit jumps back, and then the
    // struct is destroyed before throwing.
    if (setjmp(errors.Return) != 0) {
        jpeg_destroy_decompress(&info);
        throw std::runtime_error("libjpeg cannot decode the picture");
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, jpeg.data(), static_cast<unsigned long>(jpeg.size()));
    jpeg_read_header(&info, TRUE);
    // RGB output must be asked for between reading the header and starting decompression, so every
    // row has the three samples SampleIndex assumes.
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    // output_width and output_height are known only once jpeg_start_decompress has run.
    pixels.Width = static_cast<int>(info.output_width);
    pixels.Height = static_cast<int>(info.output_height);
    pixels.Rgb.resize(static_cast<size_t>(pixels.Width) * static_cast<size_t>(pixels.Height) * 3);
    // Each scanline is read straight into its place in Rgb, one row per call.
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = &pixels.Rgb[SampleIndex(pixels, 0, static_cast<int>(info.output_scanline))];
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return pixels;
}

Bytes EncodePicture(const TPixels& pixels, int quality) {
    jpeg_compress_struct info{};
    TErrors errors{};
    info.err = jpeg_std_error(&errors.Public);
    errors.Public.error_exit = ErrorExit;
    errors.Public.output_message = Silence;
    // jpeg_mem_dest fills these. out is freed on the error path too, since libjpeg may have
    // allocated it already.
    unsigned char* out = nullptr;
    unsigned long size = 0;
    if (setjmp(errors.Return) != 0) {
        jpeg_destroy_compress(&info);
        std::free(out);
        throw std::runtime_error("libjpeg cannot encode the picture");
    }
    jpeg_create_compress(&info);
    jpeg_mem_dest(&info, &out, &size);
    info.image_width = static_cast<JDIMENSION>(pixels.Width);
    info.image_height = static_cast<JDIMENSION>(pixels.Height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    // jpeg_set_defaults reads in_color_space, so the colour space and component count must be set
    // before it.
    jpeg_set_defaults(&info);
    // TRUE limits the quantisation tables to baseline values, giving the baseline file the header
    // promises.
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        // jpeg_write_scanlines takes non-const rows; it only reads them.
        auto row =
            const_cast<JSAMPROW>(&pixels.Rgb[SampleIndex(pixels, 0, static_cast<int>(info.next_scanline))]);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    // Owned only now, so the buffer is freed when the function returns, after its bytes are copied
    // into the result.
    std::unique_ptr<unsigned char, TFreeJpegBuffer> owned(out);
    return Bytes(out, out + size);
}

// Width and height swap, and pixel (x, y) lands at (Height - 1 - y, x). For a 3 x 2 picture, (0,
// 1) goes to (0, 0) and (0, 0) goes to (1, 0), the top right of the 2-wide result.
TPixels Turned(const TPixels& pixels) {
    TPixels turned{pixels.Height, pixels.Width, Bytes(pixels.Rgb.size())};
    for (int y = 0; y < pixels.Height; ++y) {
        for (int x = 0; x < pixels.Width; ++x) {
            // A quarter clockwise: the bottom-left corner comes to the top left.
            size_t from = SampleIndex(pixels, x, y), to = SampleIndex(turned, pixels.Height - 1 - y, x);
            for (size_t c = 0; c < 3; ++c) turned.Rgb[to + c] = pixels.Rgb[from + c];
        }
    }
    return turned;
}

// Red rises left to right and green top to bottom, while blue alternates 60 and 200 in a
// checkerboard. For width 480, x = 240 gives 255 * 240 / 479 = 127. The std::max keeps a width or
// height of 1 from dividing by zero.
TPixels Ramps(int width, int height) {
    TPixels pixels{width, height, Bytes(static_cast<size_t>(width) * static_cast<size_t>(height) * 3)};
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            size_t at = SampleIndex(pixels, x, y);
            pixels.Rgb[at] = static_cast<uint8_t>(255 * x / std::max(1, width - 1));
            pixels.Rgb[at + 1] = static_cast<uint8_t>(255 * y / std::max(1, height - 1));
            pixels.Rgb[at + 2] = static_cast<uint8_t>((x + y) % 2 == 0 ? 60 : 200);
        }
    }
    return pixels;
}

// Corpus JPEGs first, then each folder's files with the exact lower-case extension.
// directory_iterator gives no set order.
std::vector<std::filesystem::path> RestoreSources() {
    std::vector<std::filesystem::path> files = CorpusJpegs();
    for (const auto& [folder, extension] :
         {std::pair{"psd", ".psd"}, std::pair{"tiff", ".tiff"}, std::pair{"raw", ".dng"}}) {
        for (const auto& entry : std::filesystem::directory_iterator(CorpusDir() / folder))
            if (entry.path().extension() == extension) files.push_back(entry.path());
    }
    return files;
}

Bytes EditedCopy(const std::filesystem::path& photo, bool turned) {
    TPixels pixels = DecodePicture(ReadFile(photo));
    return EncodePicture(turned ? Turned(pixels) : pixels);
}

// The scan starts at 2 to step past SOI. Each segment is FF, a marker and a big-endian length that
// counts its own two bytes, so an APP1 at 2 with length 0x1234 (4660) puts the next marker at 2 +
// 2 + 4660 = 4664. An FF fill byte advances one. The walk throws once fewer than four bytes remain
// or the byte is not FF.
Bytes CompressedData(const Bytes& jpeg) {
    // Walks the segments, so that an FF DA inside a segment (a thumbnail's) is not taken for it.
    size_t at = 2;
    while (at + 4 <= jpeg.size() && jpeg[at] == 0xFF) {
        uint8_t marker = jpeg[at + 1];
        if (marker == 0xDA) return Bytes(jpeg.begin() + static_cast<std::ptrdiff_t>(at), jpeg.end());
        if (marker == 0xFF) {
            ++at;
            continue;
        }
        at += 2 + (static_cast<size_t>(jpeg[at + 2]) << 8 | jpeg[at + 3]);
    }
    throw std::runtime_error("no SOS marker in the JPEG data");
}

// Each picture is cut into cells by its own size, so pictures of different sizes compare. With
// width 480, cell 1 covers x 60 to 119. std::max gives every cell at least one pixel when a
// picture is narrower than eight.
double CoarseDifference(const TPixels& a, const TPixels& b) {
    constexpr int Cells = 8;
    auto cellMean = [](const TPixels& p, int cx, int cy, size_t channel) {
        int x0 = cx * p.Width / Cells, x1 = std::max(x0 + 1, (cx + 1) * p.Width / Cells);
        int y0 = cy * p.Height / Cells, y1 = std::max(y0 + 1, (cy + 1) * p.Height / Cells);
        double sum = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) sum += p.Rgb[SampleIndex(p, x, y) + channel];
        return sum / ((x1 - x0) * (y1 - y0));
    };
    double total = 0;
    for (int cy = 0; cy < Cells; ++cy)
        for (int cx = 0; cx < Cells; ++cx)
            for (size_t c = 0; c < 3; ++c) total += std::abs(cellMean(a, cx, cy, c) - cellMean(b, cx, cy, c));
    // The mean over 8 * 8 cells * 3 channels = 192 absolute differences of cell means.
    return total / (Cells * Cells * 3);
}

}  // namespace lumivo::test
