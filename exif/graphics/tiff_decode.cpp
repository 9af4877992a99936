/*
 * Decodes a TIFF picture from a TStream through libtiff's client-open callbacks, converts it to
 * RGB band by band with libtiff's RGBA image interface, and feeds each row to a TRowReducer that
 * shrinks it to a size covering the box. All callbacks share one TTIFFSource. They catch the
 * stream's exceptions, keep the first in Fault and report failure to libtiff; the error handler
 * keeps libtiff's first message. Refuse rethrows a stored stream exception in preference to
 * EUndecodablePicture, so stream errors reach the caller unchanged. Caps on total pixels, band
 * pixels and single allocations bound the memory a picture can claim.
 */
#include "exif/graphics/tiff_decode.h"

#include <tiffio.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "exif/graphics/picture_reduce.h"
#include "exif/platform/checked_math.h"

namespace lumivo {

namespace {

// Rows converted at a time, at least; the band's pixels are all that is held at full size. A band
// is whole strips or tile rows, since libtiff decodes a strip from its start for every band that
// reaches into it (a picture in one strip is decoded in one band).
constexpr uint32_t BandRows = 64;
// The band buffer holds one uint32_t a pixel, so this cap keeps it at 256 MiB.
constexpr int64_t MaxBandPixels = int64_t{1} << 26;
// No single allocation libtiff makes for a picture decoded small needs more.
constexpr tmsize_t MaxTIFFAllocation = tmsize_t{256} << 20;

// Handed to libtiff both as the client handle and as the error handler's user data. Fault holds
// the first exception thrown by the stream, and Error holds libtiff's first error message.
struct TTIFFSource {
    TStream* Stream = nullptr;
    std::exception_ptr Fault;
    std::string Error;
};

// Exceptions must not pass through libtiff's C frames, so they are stored and reported as -1. Once
// a fault is stored, later reads fail without touching the stream.
tmsize_t ReadProc(thandle_t handle, void* buffer, tmsize_t size) {
    auto& source = *static_cast<TTIFFSource*>(handle);
    if (source.Fault) return -1;
    try {
        return static_cast<tmsize_t>(source.Stream->Read(buffer, static_cast<int64_t>(size)));
    } catch (...) {
        source.Fault = std::current_exception();
        return -1;
    }
}

// The file is opened read-only, so any write fails.
tmsize_t WriteProc(thandle_t, void*, tmsize_t) { return -1; }

// toff_t is unsigned, so a negative offset arrives wrapped; the cast to int64_t restores it. For
// example, SEEK_CUR at position 100 with a wrapped -20 gives 80. A target before 0 or past the
// size fails without moving the stream.
toff_t SeekProc(thandle_t handle, toff_t offset, int whence) {
    auto& source = *static_cast<TTIFFSource*>(handle);
    if (source.Fault) return static_cast<toff_t>(-1);
    try {
        const int64_t size = source.Stream->Size();
        const int64_t base = whence == SEEK_CUR ? source.Stream->Position() : whence == SEEK_END ? size : 0;
        // A backward move comes wrapped around; offsets outside the file are refused.
        int64_t target;
        if (!CheckedAdd(base, static_cast<int64_t>(offset), target) || target < 0 || target > size)
            return static_cast<toff_t>(-1);
        return static_cast<toff_t>(source.Stream->Seek(target, TSeekOrigin::soBeginning));
    } catch (...) {
        source.Fault = std::current_exception();
        return static_cast<toff_t>(-1);
    }
}

// The stream belongs to the caller, so closing does nothing.
int CloseProc(thandle_t) { return 0; }

// On an exception the size is reported as 0. The stored Fault then fails every later read and
// seek, and it is rethrown at the end.
toff_t SizeProc(thandle_t handle) {
    auto& source = *static_cast<TTIFFSource*>(handle);
    try {
        return static_cast<toff_t>(source.Stream->Size());
    } catch (...) {
        source.Fault = std::current_exception();
        return 0;
    }
}

// Only the first message is kept, cut to 255 characters by vsnprintf; later errors usually follow
// from it. Returning 1 marks the message as handled.
int OnError(TIFF*, void* user, const char*, const char* format, va_list arguments) {
    auto& source = *static_cast<TTIFFSource*>(user);
    if (source.Error.empty()) {
        char text[256];
        std::vsnprintf(text, sizeof text, format, arguments);
        source.Error = text;
    }
    return 1;
}

// Warnings are dropped.
int OnWarning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

// Deleters that let unique_ptr release libtiff's handle, open options and RGBA state on every
// exit, including Refuse's throws.
struct TTIFFCloser {
    void operator()(TIFF* tiff) const { TIFFClose(tiff); }
};
struct TOptionsFreer {
    void operator()(TIFFOpenOptions* options) const { TIFFOpenOptionsFree(options); }
};
struct TRGBAImageEnd {
    void operator()(TIFFRGBAImage* image) const { TIFFRGBAImageEnd(image); }
};

// A stream fault takes precedence, because libtiff's own message is then only a consequence of it.
[[noreturn]] void Refuse(const TTIFFSource& source, const std::string& why) {
    if (source.Fault) std::rethrow_exception(source.Fault);
    throw EUndecodablePicture("Cannot decode the TIFF picture: " + why +
                              (source.Error.empty() ? "" : " (" + source.Error + ")"));
}

}  // namespace

TRGBPicture DecodeTIFFScaled(TStream& picture, int boxWidth, int boxHeight) {
    TTIFFSource source;
    source.Stream = &picture;
    // libtiff expects the header at offset 0, whatever position the caller left the stream at.
    picture.SetPosition(0);
    std::unique_ptr<TIFFOpenOptions, TOptionsFreer> options(TIFFOpenOptionsAlloc());
    if (!options) Refuse(source, "out of memory");
    TIFFOpenOptionsSetMaxSingleMemAlloc(options.get(), MaxTIFFAllocation);
    TIFFOpenOptionsSetErrorHandlerExtR(options.get(), OnError, &source);
    TIFFOpenOptionsSetWarningHandlerExtR(options.get(), OnWarning, &source);
    // "m": no memory mapping, every read goes through the stream.
    std::unique_ptr<TIFF, TTIFFCloser> tiff(TIFFClientOpenExt("picture", "rm", &source, ReadProc, WriteProc, SeekProc,
                                                              CloseProc, SizeProc, nullptr, nullptr, options.get()));
    if (!tiff) Refuse(source, "its header or first directory is damaged");

    TIFFRGBAImage image{};
    char message[1024] = {};
    if (TIFFRGBAImageBegin(&image, tiff.get(), 0, message) == 0) Refuse(source, message);
    // This is made only after TIFFRGBAImageBegin has succeeded, so TIFFRGBAImageEnd is called only
    // for a begun image.
    std::unique_ptr<TIFFRGBAImage, TRGBAImageEnd> ending(&image);
    const uint32_t width = image.width, height = image.height;
    if (width == 0 || height == 0) Refuse(source, "the picture has no size");
    // The cap is 2^28 pixels. Both sides are widened before multiplying, so two large uint32 sides
    // cannot wrap.
    if (static_cast<int64_t>(width) * height > MaxTIFFPixels)
        Refuse(source, "the picture of " + std::to_string(width) + " x " + std::to_string(height) +
                           " pixels is larger than decoded here");
    // Asking for the picture's own orientation keeps libtiff from flipping it.
    image.req_orientation = image.orientation;

    // A tiled picture reports its tile length. A stripped one reports its rows per strip, which
    // can exceed the height when the whole picture is one strip; the clamp then cuts it to the
    // height.
    uint32_t unit = 0;
    if (TIFFIsTiled(tiff.get()) != 0) TIFFGetField(tiff.get(), TIFFTAG_TILELENGTH, &unit);
    else TIFFGetFieldDefaulted(tiff.get(), TIFFTAG_ROWSPERSTRIP, &unit);
    unit = std::clamp<uint32_t>(unit, 1, height);
    // BandRows is rounded up to whole strips or tile rows and capped at the height. Unit 16 gives
    // 64, unit 100 gives 100, and a single strip of 3000 rows gives 3000.
    const uint32_t bandRows = std::min(height, unit * ((BandRows + unit - 1) / unit));
    // For example, a 40000-pixel-wide picture in one strip of 3000 rows needs 120 million pixels
    // at once and is refused.
    if (static_cast<int64_t>(width) * bandRows > MaxBandPixels)
        Refuse(source, "its strips or tiles of " + std::to_string(unit) + " rows of " + std::to_string(width) +
                           " pixels are larger than decoded here");

    const auto w = static_cast<int>(width), h = static_cast<int>(height);
    TRowReducer reducer(w, h, CoveringReduction(w, h, boxWidth, boxHeight));
    std::vector<uint32_t> band(static_cast<size_t>(width) * bandRows);
    std::vector<uint8_t> row(static_cast<size_t>(width) * 3);
    // row_offset selects the band's first row. The last band is shorter when the height is not a
    // multiple of bandRows.
    for (uint32_t top = 0; top < height; top += bandRows) {
        const uint32_t rows = std::min(bandRows, height - top);
        image.row_offset = static_cast<int>(top);
        image.col_offset = 0;
        if (TIFFRGBAImageGet(&image, band.data(), width, rows) == 0) Refuse(source, "its picture data is damaged");
        for (uint32_t y = 0; y < rows; ++y) {
            const uint32_t* pixels = band.data() + static_cast<size_t>(y) * width;
            for (uint32_t x = 0; x < width; ++x) {
                // Each packed pixel is split into its R, G and B bytes; alpha is dropped.
                row[x * 3] = static_cast<uint8_t>(TIFFGetR(pixels[x]));
                row[x * 3 + 1] = static_cast<uint8_t>(TIFFGetG(pixels[x]));
                row[x * 3 + 2] = static_cast<uint8_t>(TIFFGetB(pixels[x]));
            }
            reducer.AddRow(row.data());
        }
    }
    // A fault can occur while libtiff still reports success (SizeProc, for one, returns 0 rather
    // than failing), so it is checked before the picture is returned.
    if (source.Fault) std::rethrow_exception(source.Fault);
    return reducer.Take();
}

}  // namespace lumivo
