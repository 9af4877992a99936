/*
 * Makes synthetic photographs for tests and writes them out as JPEG files. ScenePicture draws a
 * seeded scene of soft colour waves, hard-edged shapes and a small subject disc that subjectShift
 * moves sideways. EditedPicture applies a recipe in a fixed order: crop, scale, orientation turn,
 * then a gain and gamma table. EncodeShootPicture compresses the packed RGB rows with libjpeg, and
 * WriteShootFile stores the bytes. Every picture is row-major with three bytes per pixel,
 * addressed through At.
 */
#include "support/synthetic_shoot.h"

// libjpeg's header needs FILE and size_t declared first.
#include <cstddef>
#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <numbers>
#include <random>
#include <stdexcept>

namespace lumivo::test {

namespace {

// Gives the offset of the red byte of pixel (x, y). In a 4-wide picture, pixel (2, 1) starts at (1
// * 4 + 2) * 3 = 18.
size_t At(const TShootPicture& picture, int x, int y) {
    return (static_cast<size_t>(y) * static_cast<size_t>(picture.Width) + static_cast<size_t>(x)) * 3;
}

// Any libjpeg error ends the process instead of returning a broken file.
[[noreturn]] void Abort(j_common_ptr) {
    std::abort();
}

// Where the stored pixel (x, y) of a width x height picture is shown under the Orientation tag,
// written from the tag's definition: where the stored row 0 and column 0 are shown.
void Shown(int turn, int x, int y, int width, int height, int& toX, int& toY) {
    // Turns 5 to 8 swap the sides, so toX ranges over height and toY over width. In a 4 x 2
    // picture, turn 6 sends stored (0, 0) to (1, 0).
    switch (turn) {
        case 2: toX = width - 1 - x, toY = y; break;                // row 0 top, column 0 right
        case 3: toX = width - 1 - x, toY = height - 1 - y; break;   // row 0 bottom, column 0 right
        case 4: toX = x, toY = height - 1 - y; break;               // row 0 bottom, column 0 left
        case 5: toX = y, toY = x; break;                            // row 0 left, column 0 top
        case 6: toX = height - 1 - y, toY = x; break;               // row 0 right, column 0 top
        case 7: toX = height - 1 - y, toY = width - 1 - x; break;   // row 0 right, column 0 bottom
        case 8: toX = y, toY = width - 1 - x; break;                // row 0 left, column 0 bottom
        // Turn 1, and any value outside 2 to 8, leaves each pixel where it is.
        default: toX = x, toY = y; break;
    }
}

TShootPicture Scaled(const TShootPicture& picture, int width, int height) {
    // Each new pixel the mean of the old ones it covers (the old ones it falls in when enlarging).
    TShootPicture scaled{width, height, std::vector<uint8_t>(static_cast<size_t>(width) * static_cast<size_t>(height) * 3)};
    // sx and sy are old pixels per new pixel: halving a width of 8 to 4 gives 2.
    const double sx = static_cast<double>(picture.Width) / width, sy = static_cast<double>(picture.Height) / height;
    for (int y = 0; y < height; ++y) {
        // y0 to y1 is the band of old rows covered. When enlarging, the band is less than one row,
        // so max keeps at least the row the new pixel falls in.
        const int y0 = static_cast<int>(y * sy), y1 = std::max(y0 + 1, static_cast<int>((y + 1) * sy));
        for (int x = 0; x < width; ++x) {
            const int x0 = static_cast<int>(x * sx), x1 = std::max(x0 + 1, static_cast<int>((x + 1) * sx));
            for (int c = 0; c < 3; ++c) {
                int sum = 0, count = 0;
                // min keeps the band inside the old picture when the rounded ratio runs past the
                // edge.
                for (int v = y0; v < std::min(y1, picture.Height); ++v)
                    for (int u = x0; u < std::min(x1, picture.Width); ++u, ++count) sum += picture.Rgb[At(picture, u, v) + static_cast<size_t>(c)];
                // The mean is an integer mean, rounded down; a band with no old pixels gives
                // black.
                scaled.Rgb[At(scaled, x, y) + static_cast<size_t>(c)] = static_cast<uint8_t>(count ? sum / count : 0);
            }
        }
    }
    return scaled;
}

}  // namespace

TShootPicture ScenePicture(uint32_t seed, int width, int height, double subjectShift) {
    // Every random draw comes from this one generator in a fixed order, and the number of draws
    // does not depend on the size. The same seed therefore gives the same scene, and subjectShift,
    // added after the draws, moves only the subject.
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> unit(0, 1);
    // Soft fields: products of waves along each side, a few cycles across the picture.
    constexpr int Waves = 10;
    struct TWave {
        std::vector<double> AlongX, AlongY;
        double Colour[3];
    };
    std::vector<TWave> waves(Waves);
    for (TWave& wave : waves) {
        // Each wave runs 0.5 to 4.5 cycles across each side, with a random phase.
        const double fx = 0.5 + 4 * unit(random), fy = 0.5 + 4 * unit(random);
        const double px = 2 * std::numbers::pi * unit(random), py = 2 * std::numbers::pi * unit(random);
        wave.AlongX.resize(static_cast<size_t>(width));
        wave.AlongY.resize(static_cast<size_t>(height));
        // Wave values are computed once per column and once per row, so each pixel costs one
        // product per wave.
        for (int x = 0; x < width; ++x) wave.AlongX[static_cast<size_t>(x)] = std::cos(2 * std::numbers::pi * fx * x / width + px);
        for (int y = 0; y < height; ++y) wave.AlongY[static_cast<size_t>(y)] = std::cos(2 * std::numbers::pi * fy * y / height + py);
        // Each wave shifts each channel by up to 20 either way. Ten of them on a base of 60 to 190
        // can leave 0 to 255, hence the clamp below.
        for (double& c : wave.Colour) c = 40 * (unit(random) - 0.5);
    }
    double base[3];
    for (double& c : base) c = 60 + 130 * unit(random);
    TShootPicture picture{width, height, std::vector<uint8_t>(static_cast<size_t>(width) * static_cast<size_t>(height) * 3)};
    // Shapes with hard edges: a few rectangles and discs, in fractions of the sides.
    struct TShape {
        bool Disc;
        double X, Y, W, H;
        uint8_t Colour[3];
    };
    std::vector<TShape> shapes(4);
    for (TShape& shape : shapes) {
        // In a braced list the draws happen left to right, so their order is fixed. The centre X,
        // Y is a fraction of the sides, and W and H are each 0.05 to 0.25.
        shape = {unit(random) < 0.5, unit(random), unit(random), 0.05 + 0.2 * unit(random), 0.05 + 0.2 * unit(random), {}};
        for (uint8_t& c : shape.Colour) c = static_cast<uint8_t>(255 * unit(random));
    }
    // The subject: a small dark disc with a bright core, where burst frames differ.
    const double subjectX = 0.3 + 0.3 * unit(random) + subjectShift, subjectY = 0.3 + 0.4 * unit(random);
    const double subjectRadius = 0.04;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            double rgb[3] = {base[0], base[1], base[2]};
            for (const TWave& wave : waves) {
                const double w = wave.AlongX[static_cast<size_t>(x)] * wave.AlongY[static_cast<size_t>(y)];
                for (int c = 0; c < 3; ++c) rgb[c] += w * wave.Colour[c];
            }
            // u and v are the pixel's centre as fractions of the sides.
            const double u = (x + 0.5) / width, v = (y + 0.5) / height;
            for (const TShape& shape : shapes) {
                const double dx = (u - shape.X) / shape.W, dy = (v - shape.Y) / shape.H;
                // A disc tests the ellipse inscribed in its W x H box (radius 0.5 in scaled
                // units); a rectangle tests the box itself.
                const bool inside = shape.Disc ? dx * dx + dy * dy < 0.25 : std::abs(dx) < 0.5 && std::abs(dy) < 0.5;
                if (inside)
                    for (int c = 0; c < 3; ++c) rgb[c] = 0.3 * rgb[c] + 0.7 * shape.Colour[c];
            }
            // du is scaled by width / height so the subject is round in pixels, with a radius of
            // 0.04 of the height.
            const double du = (u - subjectX) * width / height, dv = v - subjectY;
            const double r = std::sqrt(du * du + dv * dv) / subjectRadius;
            if (r < 1)
                for (double& c : rgb) c = r < 0.4 ? 245 : 15;
            for (int c = 0; c < 3; ++c)
                picture.Rgb[At(picture, x, y) + static_cast<size_t>(c)] = static_cast<uint8_t>(std::clamp(rgb[c], 0.0, 255.0));
        }
    }
    return picture;
}

TShootPicture EditedPicture(const TShootPicture& picture, const TEditRecipe& recipe) {
    // Crop fractions are rounded to whole pixels: CropLeft 0.1 on a width of 640 removes 64
    // columns.
    const int left = static_cast<int>(std::lround(recipe.CropLeft * picture.Width));
    const int top = static_cast<int>(std::lround(recipe.CropTop * picture.Height));
    const int width = picture.Width - left - static_cast<int>(std::lround(recipe.CropRight * picture.Width));
    const int height = picture.Height - top - static_cast<int>(std::lround(recipe.CropBottom * picture.Height));
    if (width <= 0 || height <= 0) throw std::invalid_argument("the crop leaves nothing");
    TShootPicture cropped{width, height, std::vector<uint8_t>(static_cast<size_t>(width) * static_cast<size_t>(height) * 3)};
    // Copies each kept row's span of width pixels, starting at column left.
    for (int y = 0; y < height; ++y)
        std::copy_n(picture.Rgb.begin() + static_cast<ptrdiff_t>(At(picture, left, top + y)), static_cast<size_t>(width) * 3,
                    cropped.Rgb.begin() + static_cast<ptrdiff_t>(At(cropped, 0, y)));
    // A scale of exactly 1 skips resampling. Any other scale rounds each side and keeps at least
    // one pixel.
    TShootPicture scaled = recipe.Scale == 1 ? std::move(cropped)
                                             : Scaled(cropped, std::max(1, static_cast<int>(std::lround(width * recipe.Scale))),
                                                      std::max(1, static_cast<int>(std::lround(height * recipe.Scale))));
    const bool swaps = recipe.Turn >= 5 && recipe.Turn <= 8;
    // For turns 5 to 8 the output's width and height swap; the pixel count stays the same.
    TShootPicture turned{swaps ? scaled.Height : scaled.Width, swaps ? scaled.Width : scaled.Height, {}};
    turned.Rgb.resize(scaled.Rgb.size());
    for (int y = 0; y < scaled.Height; ++y)
        for (int x = 0; x < scaled.Width; ++x) {
            int toX = 0, toY = 0;
            Shown(recipe.Turn, x, y, scaled.Width, scaled.Height, toX, toY);
            std::copy_n(scaled.Rgb.begin() + static_cast<ptrdiff_t>(At(scaled, x, y)), 3,
                        turned.Rgb.begin() + static_cast<ptrdiff_t>(At(turned, toX, toY)));
        }
    // When both are 1 the table is skipped. Otherwise each sample value i maps to 255 * Gain * (i
    // / 255)^Gamma, clamped; with Gain 1 and Gamma 2, 128 maps to 64.
    if (recipe.Gain != 1 || recipe.Gamma != 1) {
        uint8_t table[256];
        for (int i = 0; i < 256; ++i)
            table[i] = static_cast<uint8_t>(std::clamp(255 * recipe.Gain * std::pow(i / 255.0, recipe.Gamma), 0.0, 255.0));
        for (uint8_t& sample : turned.Rgb) sample = table[sample];
    }
    return turned;
}

std::vector<uint8_t> EncodeShootPicture(const TShootPicture& picture, int quality) {
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    errors.error_exit = Abort;
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = static_cast<JDIMENSION>(picture.Width);
    info.image_height = static_cast<JDIMENSION>(picture.Height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    // next_scanline advances with each written row, so this loop hands over every row exactly
    // once, top to bottom.
    while (info.next_scanline < info.image_height) {
        // Rows are passed straight from the picture. The const_cast is there because libjpeg's row
        // type is non-const.
        JSAMPROW rows[1] = {const_cast<JSAMPLE*>(&picture.Rgb[At(picture, 0, static_cast<int>(info.next_scanline))])};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    std::vector<uint8_t> bytes(buffer, buffer + size);
    jpeg_destroy_compress(&info);
    // libjpeg allocated the buffer in jpeg_mem_dest, so it is freed here with free after the copy.
    std::free(buffer);
    return bytes;
}

void WriteShootFile(const std::string& fileName, const std::vector<uint8_t>& bytes) {
    // trunc replaces any earlier file of that name.
    std::ofstream out(fileName, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // The stream's state covers both a failed open and a failed write.
    if (!out) throw std::runtime_error("cannot write " + fileName);
}

}  // namespace lumivo::test
