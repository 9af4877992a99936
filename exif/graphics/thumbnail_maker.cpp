#include "exif/graphics/thumbnail_maker.h"

// libjpeg's header needs FILE and size_t declared first.
#include <csetjmp>
#include <cstddef>
#include <cstdio>

#include <jerror.h>
#include <jpeglib.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <new>
#include <string>
#include <vector>

// Compiled here, private to this file, so no other user of stb can clash with it.
#define STB_IMAGE_RESIZE_STATIC
#define STB_IMAGE_RESIZE_IMPLEMENTATION
#include <stb/stb_image_resize.h>

#include "exif/platform/checked_math.h"
#include "exif/platform/memory_stream.h"

namespace lumivo {

namespace {

// Pixel buffers an input may make us allocate: the scaled picture and the thumbnail.
constexpr uint64_t kMaxPixelBytes = uint64_t{64} << 20;
// libjpeg's own allocations; only multi-scan pictures come near them, with their coefficients. A
// progressive photo's coefficients take a few times its compressed size, so the limit grows with
// the input: a few crafted bytes cannot ask for a gigabyte, and the floor keeps pictures that
// compress extremely well decodable.
constexpr int64_t kMinDecoderMemory = int64_t{128} << 20, kMaxDecoderMemory = int64_t{1} << 30;
constexpr int64_t kDecoderMemoryPerInputByte = 128;

long DecoderMemoryFor(int64_t inputSize) {
    int64_t scaled = 0;
    if (inputSize < 0 || !CheckedMultiply(inputSize, kDecoderMemoryPerInputByte, scaled))
        scaled = kMaxDecoderMemory;
    return static_cast<long>(std::clamp(scaled, kMinDecoderMemory, kMaxDecoderMemory));
}
// Each scan of a progressive picture makes libjpeg pass over its coefficients once more.
constexpr int kMaxScans = 500;
constexpr size_t kReadChunk = 64 * 1024;

bool FitsPixelLimit(uint64_t width, uint64_t height, uint64_t components) {
    uint64_t pixels = 0, bytes = 0;
    return CheckedMultiply(width, height, pixels) && CheckedMultiply(pixels, components, bytes) &&
           bytes <= kMaxPixelBytes;
}

double NearestHalfEven(double x) {
    double whole = std::floor(x);
    double fraction = x - whole;
    if (fraction > 0.5 || (fraction == 0.5 && std::fmod(whole, 2.0) != 0.0)) whole += 1.0;
    return whole;
}

// libjpeg reports fatal errors through error_exit, which must not return: every failure jumps
// back to the setjmp of the phase that is running, with the reason in Message.
struct TErrorManager {
    jpeg_error_mgr Public;
    std::jmp_buf Return;
    char Message[JMSG_LENGTH_MAX + 64];
};

template <class... Arguments>
[[noreturn]] void Fail(j_common_ptr info, const char* format, Arguments... arguments) {
    auto* manager = reinterpret_cast<TErrorManager*>(info->err);
    std::snprintf(manager->Message, sizeof manager->Message, format, arguments...);
    std::longjmp(manager->Return, 1);
}

[[noreturn]] void ErrorExit(j_common_ptr info) {
    // With the memory limit set there is no backing store, so this is how the limit shows.
    if (info->err->msg_code == JERR_NO_BACKING_STORE) {
        Fail(info, "it needs more than %u MiB of memory",
             static_cast<unsigned>(info->mem->max_memory_to_use >> 20));
    }
    char text[JMSG_LENGTH_MAX];
    (*info->err->format_message)(info, text);
    Fail(info, "%s", text);
}

void SilentMessage(j_common_ptr) {}

// Warnings that mean part of the scan data is missing are failures: libjpeg would paint the
// rest grey. Other warnings (stray bytes before a marker and the like) leave the picture whole.
void EmitMessage(j_common_ptr info, int level) {
    if (level >= 0) return;
    ++info->err->num_warnings;
    if (info->err->msg_code == JWRN_HIT_MARKER) ErrorExit(info);
}

void CheckScanCount(j_common_ptr info) {
    if (!info->is_decompressor) return;
    if (reinterpret_cast<j_decompress_ptr>(info)->input_scan_number > kMaxScans) {
        Fail(info, "it has more than %d scans", kMaxScans);
    }
}

// Feeds libjpeg from a TStream a chunk at a time, or from bytes already in memory (Stream null).
// The stream's exceptions must not unwind through libjpeg, so they are kept and raised again
// once the decoder has jumped out.
struct TSource {
    jpeg_source_mgr Public;
    TStream* Stream = nullptr;
    JOCTET* Buffer = nullptr;
    bool Delivered = false;
    std::exception_ptr StreamError;
};

void InitSource(j_decompress_ptr) {}
void TermSource(j_decompress_ptr) {}

boolean FillInputBuffer(j_decompress_ptr info) {
    auto* source = reinterpret_cast<TSource*>(info->src);
    int64_t count = 0;
    if (source->Stream != nullptr) {
        try {
            count = source->Stream->Read(source->Buffer, static_cast<int64_t>(kReadChunk));
        } catch (...) {
            source->StreamError = std::current_exception();
        }
        if (source->StreamError)
            Fail(reinterpret_cast<j_common_ptr>(info), "%s", "reading the picture failed");
    }
    // The end of the data before EOI: see the header for why this is not papered over.
    if (count <= 0) ERREXIT(info, source->Delivered ? JERR_INPUT_EOF : JERR_INPUT_EMPTY);
    source->Public.next_input_byte = source->Buffer;
    source->Public.bytes_in_buffer = static_cast<size_t>(count);
    source->Delivered = true;
    return TRUE;
}

void SkipInputData(j_decompress_ptr info, long count) {
    if (count <= 0) return;
    auto remaining = static_cast<size_t>(count);
    jpeg_source_mgr& source = *info->src;
    while (remaining > source.bytes_in_buffer) {
        remaining -= source.bytes_in_buffer;
        source.bytes_in_buffer = 0;
        FillInputBuffer(info);
    }
    source.next_input_byte += remaining;
    source.bytes_in_buffer -= remaining;
}

// The decoder's state; the functions that call setjmp keep nothing else in their frames.
struct TDecoder {
    TDecoder() {
        Info.err = jpeg_std_error(&Errors.Public);
        Errors.Public.error_exit = ErrorExit;
        Errors.Public.emit_message = EmitMessage;
        Errors.Public.output_message = SilentMessage;
        Progress.progress_monitor = CheckScanCount;
        Source.Public.init_source = InitSource;
        Source.Public.fill_input_buffer = FillInputBuffer;
        Source.Public.skip_input_data = SkipInputData;
        Source.Public.resync_to_restart = jpeg_resync_to_restart;
        Source.Public.term_source = TermSource;
    }
    TDecoder(const TDecoder&) = delete;
    TDecoder& operator=(const TDecoder&) = delete;
    // Safe before jpeg_create_decompress too: the zeroed struct has no memory manager.
    ~TDecoder() { jpeg_destroy_decompress(&Info); }

    jpeg_decompress_struct Info{};
    TErrorManager Errors{};
    jpeg_progress_mgr Progress{};
    TSource Source{};
    long MemoryLimit = DecoderMemoryFor(0);
    // Filled by ReadHeader: the thumbnail, the decoded size, and how to read the samples.
    TThumbnailSize Thumbnail;
    unsigned Width = 0;
    unsigned Height = 0;
    unsigned Components = 0;
    bool Inks = false;
    bool InvertedInks = false;
};

bool ReadHeader(TDecoder& decoder, int boxWidth, int boxHeight) {
    jpeg_decompress_struct& info = decoder.Info;
    auto* common = reinterpret_cast<j_common_ptr>(&info);
    if (setjmp(decoder.Errors.Return) != 0) return false;
    jpeg_create_decompress(&info);
    info.src = &decoder.Source.Public;
    info.progress = &decoder.Progress;
    info.mem->max_memory_to_use = decoder.MemoryLimit;
    jpeg_read_header(&info, TRUE);

    if (info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK) {
        info.out_color_space = JCS_CMYK;
        decoder.Inks = true;
        decoder.InvertedInks = info.saw_Adobe_marker != 0;
    } else {
        info.out_color_space = JCS_RGB;
    }
    // The frame header stores its sides in 16 bits.
    int width = static_cast<int>(info.image_width), height = static_cast<int>(info.image_height);
    decoder.Thumbnail = FitThumbnailSize(width, height, boxWidth, boxHeight);
    info.scale_num = static_cast<unsigned>(DCTScaleFor(width, height, decoder.Thumbnail));
    info.scale_denom = 8;
    jpeg_calc_output_dimensions(&info);
    // The smallest scale is 1/8, so a picture refused here is one whose 1/8 would be too large.
    if (!FitsPixelLimit(info.output_width, info.output_height,
                        static_cast<unsigned>(info.out_color_components))) {
        Fail(common, "it is too large (%u × %u pixels)", info.image_width, info.image_height);
    }
    decoder.Width = info.output_width;
    decoder.Height = info.output_height;
    decoder.Components = static_cast<unsigned>(info.out_color_components);
    return true;
}

bool DecodeScaled(TDecoder& decoder, JSAMPLE* pixels) {
    jpeg_decompress_struct& info = decoder.Info;
    if (setjmp(decoder.Errors.Return) != 0) return false;
    jpeg_start_decompress(&info);
    // The buffer was sized from ReadHeader's answer; never write past it.
    if (info.output_width != decoder.Width || info.output_height != decoder.Height ||
        static_cast<unsigned>(info.output_components) != decoder.Components) {
        Fail(reinterpret_cast<j_common_ptr>(&info), "%s", "its scaled size changed");
    }
    size_t stride = size_t{decoder.Width} * decoder.Components;
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = pixels + size_t{info.output_scanline} * stride;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    return true;
}

[[noreturn]] void RaiseDecoderFailure(const TDecoder& decoder) {
    if (decoder.Source.StreamError) std::rethrow_exception(decoder.Source.StreamError);
    throw EUndecodablePicture(std::string("Cannot decode the picture: ") + decoder.Errors.Message);
}

// Plain subtractive inks, packed in place from 4 samples a pixel to 3.
void InksToRGB(std::vector<JSAMPLE>& pixels, bool inverted) {
    size_t count = pixels.size() / 4;
    for (size_t i = 0; i < count; ++i) {
        const JSAMPLE* ink = &pixels[i * 4];
        unsigned c = ink[0], m = ink[1], y = ink[2], k = ink[3];
        if (!inverted) c = 255 - c, m = 255 - m, y = 255 - y, k = 255 - k;
        JSAMPLE* rgb = &pixels[i * 3];
        rgb[0] = static_cast<JSAMPLE>((c * k + 127) / 255);
        rgb[1] = static_cast<JSAMPLE>((m * k + 127) / 255);
        rgb[2] = static_cast<JSAMPLE>((y * k + 127) / 255);
    }
    pixels.resize(count * 3);
}

std::vector<JSAMPLE> DecodeToRGB(TDecoder& decoder, int boxWidth, int boxHeight) {
    if (!ReadHeader(decoder, boxWidth, boxHeight)) RaiseDecoderFailure(decoder);
    std::vector<JSAMPLE> pixels(size_t{decoder.Width} * decoder.Height * decoder.Components);
    if (!DecodeScaled(decoder, pixels.data())) RaiseDecoderFailure(decoder);
    if (decoder.Inks) InksToRGB(pixels, decoder.InvertedInks);
    return pixels;
}

struct TEncoder {
    TEncoder() {
        Info.err = jpeg_std_error(&Errors.Public);
        Errors.Public.error_exit = ErrorExit;
        Errors.Public.output_message = SilentMessage;
    }
    TEncoder(const TEncoder&) = delete;
    TEncoder& operator=(const TEncoder&) = delete;
    // jpeg_mem_dest grows the output with malloc and leaves freeing it to its caller.
    ~TEncoder() {
        jpeg_destroy_compress(&Info);
        std::free(Output);
    }

    jpeg_compress_struct Info{};
    TErrorManager Errors{};
    unsigned char* Output = nullptr;
    unsigned long OutputSize = 0;
};

bool Encode(TEncoder& encoder, const JSAMPLE* rgb, TThumbnailSize size, int quality) {
    jpeg_compress_struct& info = encoder.Info;
    if (setjmp(encoder.Errors.Return) != 0) return false;
    jpeg_create_compress(&info);
    jpeg_mem_dest(&info, &encoder.Output, &encoder.OutputSize);
    info.image_width = static_cast<JDIMENSION>(size.Width);
    info.image_height = static_cast<JDIMENSION>(size.Height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    // The thumbnail travels inside the picture's APP1, which holds at most 64 KiB; a JFIF header
    // would only add bytes, and optimised Huffman tables keep the data baseline but smaller.
    info.write_JFIF_header = FALSE;
    info.optimize_coding = TRUE;
    jpeg_start_compress(&info, TRUE);
    size_t stride = size_t{info.image_width} * 3;
    while (info.next_scanline < info.image_height) {
        // libjpeg only reads the rows it is given.
        auto row = const_cast<JSAMPROW>(rgb + size_t{info.next_scanline} * stride);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    return true;
}

void CheckBox(int boxWidth, int boxHeight) {
    if (boxWidth <= 0 || boxHeight <= 0) {
        throw EInvalidOperation("The thumbnail box must have positive sides, not " +
                                std::to_string(boxWidth) + " × " + std::to_string(boxHeight));
    }
    if (!FitsPixelLimit(static_cast<uint64_t>(boxWidth), static_cast<uint64_t>(boxHeight), 3)) {
        throw EInvalidOperation("The thumbnail box " + std::to_string(boxWidth) + " × " +
                                std::to_string(boxHeight) + " is too large");
    }
}

void MakeThumbnail(TDecoder& decoder, int boxWidth, int boxHeight, TJPEGImage& thumbnail, int quality) {
    std::vector<JSAMPLE> scaled = DecodeToRGB(decoder, boxWidth, boxHeight);
    TThumbnailSize size = decoder.Thumbnail;
    std::vector<JSAMPLE> resized;
    const JSAMPLE* rgb = scaled.data();
    if (decoder.Width != static_cast<unsigned>(size.Width) ||
        decoder.Height != static_cast<unsigned>(size.Height)) {
        resized.resize(static_cast<size_t>(size.Width) * static_cast<size_t>(size.Height) * 3);
        // sRGB-aware, so that averaging happens on light rather than on gamma-encoded values.
        if (stbir_resize_uint8_srgb(scaled.data(), static_cast<int>(decoder.Width),
                                    static_cast<int>(decoder.Height), 0, resized.data(), size.Width,
                                    size.Height, 0, 3, STBIR_ALPHA_CHANNEL_NONE, 0) == 0) {
            throw std::bad_alloc();
        }
        rgb = resized.data();
    }

    TEncoder encoder;
    if (!Encode(encoder, rgb, size, std::clamp(quality, 1, 100))) {
        throw EUndecodablePicture(std::string("Cannot encode the thumbnail: ") + encoder.Errors.Message);
    }
    TMemoryStream encoded;
    encoded.WriteBuffer(encoder.Output, static_cast<int64_t>(encoder.OutputSize));
    encoded.SetPosition(0);
    thumbnail.LoadFromStream(encoded);
}

}  // namespace

TThumbnailSize FitThumbnailSize(int sourceWidth, int sourceHeight, int boxWidth, int boxHeight) {
    if (sourceWidth <= 0 || sourceHeight <= 0 || boxWidth <= 0 || boxHeight <= 0) return {};
    double ratio = static_cast<double>(sourceWidth) / sourceHeight;
    // Each rounded side is bounded by the box side it was compared with, so the casts are safe.
    int width = 0, height = 0;
    if (sourceHeight < sourceWidth) {
        width = boxWidth;
        height = static_cast<int>(NearestHalfEven(boxWidth / ratio));
        if (height > boxHeight) {
            height = boxHeight;
            width = static_cast<int>(NearestHalfEven(boxHeight * ratio));
        }
    } else {
        height = boxHeight;
        width = static_cast<int>(NearestHalfEven(boxHeight * ratio));
        if (width > boxWidth) {
            width = boxWidth;
            height = static_cast<int>(NearestHalfEven(boxWidth / ratio));
        }
    }
    return {std::max(width, 1), std::max(height, 1)};
}

int DCTScaleFor(int sourceWidth, int sourceHeight, TThumbnailSize thumbnail) {
    if (sourceWidth <= 0 || sourceHeight <= 0 || thumbnail.Width <= 0 || thumbnail.Height <= 0) return 0;
    auto scaled = [](int side, int eighths) { return (int64_t{side} * eighths + 7) / 8; };
    for (int eighths = 1; eighths <= 16; ++eighths) {
        if (scaled(sourceWidth, eighths) >= thumbnail.Width &&
            scaled(sourceHeight, eighths) >= thumbnail.Height) {
            return eighths;
        }
    }
    return 8;
}

void MakeJPEGThumbnail(TStream& picture, int boxWidth, int boxHeight, TJPEGImage& thumbnail, int quality) {
    CheckBox(boxWidth, boxHeight);
    std::vector<JOCTET> buffer(kReadChunk);
    TDecoder decoder;
    decoder.Source.Stream = &picture;
    decoder.Source.Buffer = buffer.data();
    decoder.MemoryLimit = DecoderMemoryFor(picture.Size() - picture.Position());
    MakeThumbnail(decoder, boxWidth, boxHeight, thumbnail, quality);
}

void MakeJPEGThumbnail(const TJPEGImage& picture, int boxWidth, int boxHeight, TJPEGImage& thumbnail,
                       int quality) {
    CheckBox(boxWidth, boxHeight);
    TDecoder decoder;
    // Read straight from the held bytes; FillInputBuffer only runs once they are used up.
    decoder.Source.Public.next_input_byte = picture.Bytes().data();
    decoder.Source.Public.bytes_in_buffer = picture.Bytes().size();
    decoder.Source.Delivered = !picture.Bytes().empty();
    decoder.MemoryLimit = DecoderMemoryFor(static_cast<int64_t>(picture.Bytes().size()));
    MakeThumbnail(decoder, boxWidth, boxHeight, thumbnail, quality);
}

namespace {

TRGBPicture DecodedPicture(TDecoder& decoder, int boxWidth, int boxHeight) {
    CheckBox(boxWidth, boxHeight);
    TRGBPicture decoded;
    decoded.Pixels = DecodeToRGB(decoder, boxWidth, boxHeight);
    // Both sides were checked against the pixel limit, so they fit an int.
    decoded.Width = static_cast<int>(decoder.Width);
    decoded.Height = static_cast<int>(decoder.Height);
    return decoded;
}

}  // namespace

TRGBPicture DecodeJPEGScaled(TStream& picture, int boxWidth, int boxHeight) {
    std::vector<JOCTET> buffer(kReadChunk);
    TDecoder decoder;
    decoder.Source.Stream = &picture;
    decoder.Source.Buffer = buffer.data();
    decoder.MemoryLimit = DecoderMemoryFor(picture.Size() - picture.Position());
    return DecodedPicture(decoder, boxWidth, boxHeight);
}

TRGBPicture DecodeJPEGScaled(std::span<const uint8_t> picture, int boxWidth, int boxHeight) {
    TDecoder decoder;
    decoder.Source.Public.next_input_byte = picture.data();
    decoder.Source.Public.bytes_in_buffer = picture.size();
    decoder.Source.Delivered = !picture.empty();
    decoder.MemoryLimit = DecoderMemoryFor(static_cast<int64_t>(picture.size()));
    return DecodedPicture(decoder, boxWidth, boxHeight);
}

}  // namespace lumivo
