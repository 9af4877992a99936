/*
 * Decodes a PNG through libpng into a box-filtered RGB picture. DecodePNGScaled makes the read
 * struct with TPNGDecode as both error and I/O pointer. Read then checks the header against the
 * pixel caps and sets transforms so every row comes out as 8-bit RGBA. Each row passes through
 * ToRGB into a TRowReducer: row by row for a plain picture, after reading the whole picture for an
 * interlaced one. Any libpng error jumps back to the setjmp in DecodePNGScaled. There a stream
 * failure is raised again as it was, and anything else becomes EUndecodablePicture with libpng's
 * message.
 */
#include "exif/graphics/png_decode.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "exif/graphics/picture_reduce.h"

namespace lumivo {

namespace {

// Everything the decode keeps lives here, made before setjmp: libpng's errors jump back over the
// frames in between, which therefore hold nothing that needs destroying.
struct TPNGDecode {
    TStream* Stream = nullptr;
    std::exception_ptr StreamFailure;
    std::string Error;
    std::vector<uint8_t> Row, RGB, Whole;
    std::vector<png_bytep> WholeRows;
    std::optional<TRowReducer> Reducer;
    int BoxWidth = 0, BoxHeight = 0;
};

void OnError(png_structp png, png_const_charp message) {
    // Kept so that DecodePNGScaled can put libpng's reason into its exception; the jump means this
    // never returns to libpng.
    static_cast<TPNGDecode*>(png_get_error_ptr(png))->Error = message;
    png_longjmp(png, 1);
}

// Warnings are dropped; only errors stop the decode.
void OnWarning(png_structp, png_const_charp) {}

void ReadData(png_structp png, png_bytep data, size_t length) {
    auto* decode = static_cast<TPNGDecode*>(png_get_io_ptr(png));
    int64_t got = 0;
    try {
        got = decode->Stream->Read(data, static_cast<int64_t>(length));
    } catch (...) {
        decode->StreamFailure = std::current_exception();
    }
    // Raised outside the handler: the jump must not leave a caught exception behind.
    if (decode->StreamFailure) png_error(png, "the file could not be read");
    // A short read without an exception is an error too, since libpng is owed exactly length
    // bytes.
    if (got != static_cast<int64_t>(length)) png_error(png, "the file ends early");
}

// Straight alpha laid over white, so a transparent part looks as a viewer shows it.
void ToRGB(const uint8_t* rgba, uint8_t* rgb, png_uint_32 width) {
    for (png_uint_32 x = 0; x < width; ++x, rgba += 4, rgb += 3) {
        // Per channel, rgb = (c·a + 255·(255 − a) + 127) / 255: alpha 0 gives white 255, alpha 255
        // keeps c, and c = 0 at alpha 128 gives 127.
        const unsigned alpha = rgba[3];
        for (int channel = 0; channel < 3; ++channel)
            rgb[channel] = static_cast<uint8_t>((rgba[channel] * alpha + 255 * (255 - alpha) + 127) / 255);
    }
}

void Read(png_structp png, png_infop info, TPNGDecode& decode) {
    png_set_user_limits(png, PNG_USER_WIDTH_MAX, PNG_USER_HEIGHT_MAX);
    png_set_chunk_malloc_max(png, png_alloc_size_t{8} << 20);
    png_read_info(png, info);
    const png_uint_32 width = png_get_image_width(png, info), height = png_get_image_height(png, info);
    const bool interlaced = png_get_interlace_type(png, info) != PNG_INTERLACE_NONE;
    const int64_t pixels = static_cast<int64_t>(width) * static_cast<int64_t>(height);
    // Checked before any transform or buffer, so an oversized header fails before pixel memory is
    // taken; interlaced pictures get the tighter cap because they are held whole below.
    if (pixels > (interlaced ? MaxInterlacedPNGPixels : MaxPNGPixels)) {
        char message[160];
        std::snprintf(message, sizeof message, "the %spicture of %u x %u pixels is larger than decoded here",
                      interlaced ? "interlaced " : "", static_cast<unsigned>(width), static_cast<unsigned>(height));
        png_error(png, message);
    }
    // Together these give 8 bits per sample, RGB, and an opaque 0xFF alpha where none was stored,
    // so each row is width × 4 bytes, which the rowbytes check enforces.
    png_set_expand(png);
    png_set_scale_16(png);
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    // passes is 1 for a plain picture; otherwise png_read_image runs every pass over the whole
    // buffer.
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != static_cast<size_t>(width) * 4) png_error(png, "unexpected row layout");

    const auto w = static_cast<int>(width), h = static_cast<int>(height);
    decode.Reducer.emplace(w, h, CoveringReduction(w, h, decode.BoxWidth, decode.BoxHeight));
    decode.RGB.resize(static_cast<size_t>(width) * 3);
    if (passes == 1) {
        decode.Row.resize(static_cast<size_t>(width) * 4);
        for (png_uint_32 y = 0; y < height; ++y) {
            png_read_row(png, decode.Row.data(), nullptr);
            ToRGB(decode.Row.data(), decode.RGB.data(), width);
            decode.Reducer->AddRow(decode.RGB.data());
        }
        return;
    }
    // pixels × 4 bytes, which at MaxInterlacedPNGPixels is 128 MiB.
    decode.Whole.resize(static_cast<size_t>(pixels) * 4);
    decode.WholeRows.resize(height);
    for (png_uint_32 y = 0; y < height; ++y) decode.WholeRows[y] = decode.Whole.data() + static_cast<size_t>(y) * width * 4;
    png_read_image(png, decode.WholeRows.data());
    for (png_uint_32 y = 0; y < height; ++y) {
        ToRGB(decode.WholeRows[y], decode.RGB.data(), width);
        decode.Reducer->AddRow(decode.RGB.data());
    }
}

struct TPNGStructs {
    png_structp Png = nullptr;
    png_infop Info = nullptr;
    // Destroys both structs on every exit from DecodePNGScaled, the throws after the jump
    // included.
    ~TPNGStructs() { png_destroy_read_struct(&Png, &Info, nullptr); }
};

}  // namespace

TRGBPicture DecodePNGScaled(TStream& picture, int boxWidth, int boxHeight) {
    TPNGDecode decode;
    decode.Stream = &picture;
    decode.BoxWidth = boxWidth;
    decode.BoxHeight = boxHeight;
    TPNGStructs structs;
    structs.Png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &decode, OnError, OnWarning);
    if (structs.Png != nullptr) structs.Info = png_create_info_struct(structs.Png);
    // Info stays null when the read struct could not be made either, so this one check covers
    // both.
    if (structs.Info == nullptr) throw EUndecodablePicture("Cannot decode the PNG picture: out of memory");
    png_set_read_fn(structs.Png, &decode, ReadData);
    if (setjmp(png_jmpbuf(structs.Png)) != 0) {
        if (decode.StreamFailure) std::rethrow_exception(decode.StreamFailure);
        throw EUndecodablePicture("Cannot decode the PNG picture: " + decode.Error);
    }
    Read(structs.Png, structs.Info, decode);
    // Moves the finished picture out of the reducer.
    return decode.Reducer->Take();
}

}  // namespace lumivo
