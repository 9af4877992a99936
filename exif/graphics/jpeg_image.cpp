#include "exif/graphics/jpeg_image.h"

// libjpeg's header needs FILE and size_t declared first.
#include <csetjmp>
#include <cstddef>
#include <cstdio>

#include <jpeglib.h>

#include "exif/base/exif_exceptions.h"

namespace lumivo {

namespace {

// libjpeg reports fatal errors through error_exit, which must not return; it jumps back here
// instead of ending the process.
struct TErrorManager {
    jpeg_error_mgr Public;
    std::jmp_buf Return;
};

void ErrorExit(j_common_ptr info) {
    auto* manager = reinterpret_cast<TErrorManager*>(info->err);
    std::longjmp(manager->Return, 1);
}

void SilentMessage(j_common_ptr) {}

// Reads the frame size from the header; false when libjpeg-turbo cannot read it. Only plain data
// lives in this frame, so the jump skips no destructor.
bool ReadHeader(const std::vector<uint8_t>& bytes, int& width, int& height) {
    jpeg_decompress_struct info{};
    TErrorManager errors{};
    info.err = jpeg_std_error(&errors.Public);
    errors.Public.error_exit = ErrorExit;
    errors.Public.output_message = SilentMessage;
    if (setjmp(errors.Return) != 0) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, bytes.data(), static_cast<unsigned long>(bytes.size()));
    bool ok = jpeg_read_header(&info, TRUE) == JPEG_HEADER_OK;
    if (ok) {
        width = static_cast<int>(info.image_width);
        height = static_cast<int>(info.image_height);
    }
    jpeg_destroy_decompress(&info);
    return ok;
}

}  // namespace

void TJPEGImage::LoadFromStream(TStream& stream) {
    int64_t size = stream.Size() - stream.Position();
    std::vector<uint8_t> bytes(static_cast<size_t>(size > 0 ? size : 0));
    if (!bytes.empty()) stream.ReadBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
    int width = 0, height = 0;
    if (bytes.empty() || !ReadHeader(bytes, width, height)) throw EInvalidGraphic();
    FBytes = std::move(bytes);
    FWidth = width;
    FHeight = height;
    Changed();
}

void TJPEGImage::SaveToStream(TStream& stream) {
    if (!FBytes.empty()) stream.WriteBuffer(FBytes.data(), static_cast<int64_t>(FBytes.size()));
}

void TJPEGImage::Assign(const TJPEGImage& source) {
    if (&source == this) return;
    FBytes = source.FBytes;
    FWidth = source.FWidth;
    FHeight = source.FHeight;
    Changed();
}

void TJPEGImage::Clear() {
    if (FBytes.empty()) return;
    FBytes.clear();
    FWidth = FHeight = 0;
    Changed();
}

void TJPEGImage::Changed() {
    if (OnChange) OnChange(*this);
}

}  // namespace lumivo
