/*
 * Decodes the primary picture of a HEIF or AVIF file with libheif into a QImage. Each libheif
 * object is held by a unique_ptr whose deleter calls the matching free or release function, so
 * every early return frees what was taken so far. Decoding asks for interleaved RGBA, four bytes a
 * pixel, which maps straight onto QImage::Format_RGBA8888.
 */
#include "app/heif_picture.h"

#include <libheif/heif.h>

#include <QFile>
#include <memory>

namespace lumivo::app {

namespace {

// The locals are destroyed in reverse order, so the image is released before its handle and the
// handle before the context.
struct TContextFree {
    void operator()(heif_context* context) const { heif_context_free(context); }
};
struct THandleRelease {
    void operator()(heif_image_handle* handle) const { heif_image_handle_release(handle); }
};
struct TImageRelease {
    void operator()(heif_image* image) const { heif_image_release(image); }
};

}  // namespace

QImage ReadHEIFPicture(const QString& fileName) {
    std::unique_ptr<heif_context, TContextFree> context(heif_context_alloc());
    if (!context) return {};
    // Converted to the local 8-bit file name encoding, because libheif takes a char path.
    const QByteArray name = QFile::encodeName(fileName);
    if (heif_context_read_from_file(context.get(), name.constData(), nullptr).code != heif_error_Ok) return {};
    heif_image_handle* rawHandle = nullptr;
    if (heif_context_get_primary_image_handle(context.get(), &rawHandle).code != heif_error_Ok) return {};
    std::unique_ptr<heif_image_handle, THandleRelease> handle(rawHandle);
    heif_image* rawImage = nullptr;
    if (heif_decode_image(handle.get(), &rawImage, heif_colorspace_RGB, heif_chroma_interleaved_RGBA, nullptr).code !=
        heif_error_Ok)
        return {};
    std::unique_ptr<heif_image, TImageRelease> image(rawImage);
    int stride = 0;
    const uint8_t* pixels = heif_image_get_plane_readonly(image.get(), heif_channel_interleaved, &stride);
    const int width = heif_image_get_width(image.get(), heif_channel_interleaved);
    const int height = heif_image_get_height(image.get(), heif_channel_interleaved);
    // Each row must hold width RGBA pixels: a width of 100 needs a stride of at least 400 bytes,
    // or the copy would read past the plane.
    if (pixels == nullptr || width <= 0 || height <= 0 || stride < width * 4) return {};
    // Copied: the image's planes go with the libheif image.
    return QImage(pixels, width, height, stride, QImage::Format_RGBA8888).copy();
}

}  // namespace lumivo::app
