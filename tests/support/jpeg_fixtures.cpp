/*
 * Encodes test pictures as JPEG in memory with libjpeg. EncodeJPEG asks the pixel source for every
 * pixel of a row, hands the rows to the compressor from top to bottom, and copies the library's
 * output buffer into Bytes. NoiseJPEG feeds it random colours from a seeded generator, so one seed
 * always yields the same file.
 */
#include "support/jpeg_fixtures.h"

// libjpeg's header needs FILE and size_t declared first.
#include <cstddef>
#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>

#include <random>
#include <stdexcept>
#include <vector>

namespace lumivo::test {

namespace {

// A test fixture that libjpeg refuses is a broken test: fail loudly rather than exit.
[[noreturn]] void FailEncoding(j_common_ptr) {
    std::abort();
}

}  // namespace

Bytes EncodeJPEG(int width, int height, const TPixelSource& pixels, int quality) {
    if (width <= 0 || height <= 0) throw std::invalid_argument("empty picture");
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    // libjpeg calls error_exit on any fatal error, and aborting there means this function never
    // goes on with a half-built compressor.
    errors.error_exit = FailEncoding;
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // libjpeg allocates and grows buffer itself and sets size when compression finishes; the
    // buffer is freed with free once it has been copied.
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    // One RGB row is reused for every scanline, 3 bytes per pixel, so a width of 4 needs 12 bytes.
    std::vector<uint8_t> row(static_cast<size_t>(width) * 3);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) pixels(x, y, &row[static_cast<size_t>(x) * 3]);
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    Bytes result(buffer, buffer + size);
    jpeg_destroy_compress(&info);
    std::free(buffer);
    return result;
}

Bytes NoiseJPEG(int width, int height, int quality, unsigned seed) {
    std::mt19937 random(seed);
    return EncodeJPEG(
        width, height,
        [&](int, int, uint8_t rgb[3]) {
            // There is one draw per channel, so the colours depend on the seed and on the
            // row-major order in which pixels are asked for.
            for (int c = 0; c < 3; ++c) rgb[c] = static_cast<uint8_t>(random() & 0xFF);
        },
        quality);
}

}  // namespace lumivo::test
