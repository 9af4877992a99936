// The thumbnail that travels in the Exif block, made from the picture it stands for.
#include "exif/graphics/thumbnail_maker.h"
#include "exif/model/exif_data.h"

namespace lumivo {

namespace {

constexpr int StandardWidth = 160, StandardHeight = 120;

}  // namespace

void TExifData::CreateThumbnail(TStream& picture, int thumbnailWidth, int thumbnailHeight) {
    TJPEGImage thumbnail;
    MakeJPEGThumbnail(picture, thumbnailWidth, thumbnailHeight, thumbnail);
    SetThumbnail(&thumbnail);
}

void TExifData::CreateThumbnail(const TJPEGImage* picture, int thumbnailWidth, int thumbnailHeight) {
    if (picture == nullptr || picture->Empty()) {
        SetThumbnail(nullptr);
        return;
    }
    TJPEGImage thumbnail;
    MakeJPEGThumbnail(*picture, thumbnailWidth, thumbnailHeight, thumbnail);
    SetThumbnail(&thumbnail);
}

void TExifData::StandardizeThumbnail() {
    if (!HasThumbnail()) return;
    TJPEGImage& thumbnail = Thumbnail();
    if (thumbnail.Width() > StandardWidth || thumbnail.Height() > StandardHeight)
        CreateThumbnail(&thumbnail, StandardWidth, StandardHeight);
}

}  // namespace lumivo
