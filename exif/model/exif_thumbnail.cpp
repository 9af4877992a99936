// The thumbnail that travels in the Exif block, made from the picture it stands for.
#include "exif/graphics/thumbnail_maker.h"
#include "exif/model/exif_data.h"
#include "exif/model/exif_section.h"
#include "exif/tiff/tag_ids.h"

namespace lumivo {

namespace {

// Bounds used by StandardizeThumbnail: a thumbnail wider than 160 or taller than 120 is remade
// with these as the requested width and height.
constexpr int StandardWidth = 160, StandardHeight = 120;
// Tags that describe an uncompressed strip thumbnail; DescribeJPEGThumbnail removes them so that
// the section describes only a JPEG thumbnail.
constexpr TTiffTagID StripThumbnailTags[] = {
    ttBitsPerSample, ttPhotometricInterpretation, ttStripOffsets,       ttSamplesPerPixel,
    ttRowsPerStrip,  ttStripByteCounts,           ttPlanarConfiguration};
constexpr uint32_t DefaultThumbnailDPI = 72;
constexpr uint16_t ResolutionUnitInch = 2;

}  // namespace

void TCustomExifData::RemoveStripThumbnailTags() {
    GetSection(esThumbnail).Remove(StripThumbnailTags);
}

// Existing resolution tags are kept, and only missing ones are added: 72/1 for each of X and Y
// resolution, and 2 (inch) for the unit.
void TCustomExifData::DescribeJPEGThumbnail() {
    RemoveStripThumbnailTags();
    TExifSection& section = GetSection(esThumbnail);
    for (TTiffTagID id : {ttXResolution, ttYResolution})
        if (section.Find(id) == nullptr)
            section.SetFractionValue(id, 0, TTiffLongWordFraction::Create(DefaultThumbnailDPI, 1));
    if (section.Find(ttResolutionUnit) == nullptr)
        section.SetWordValue(ttResolutionUnit, 0, ResolutionUnitInch);
}

void TExifData::CreateThumbnail(TStream& picture, int thumbnailWidth, int thumbnailHeight) {
    TJPEGImage thumbnail;
    MakeJPEGThumbnail(picture, thumbnailWidth, thumbnailHeight, thumbnail);
    SetThumbnail(&thumbnail);
}

// A null or empty picture clears the thumbnail rather than making one.
void TExifData::CreateThumbnail(const TJPEGImage* picture, int thumbnailWidth, int thumbnailHeight) {
    if (picture == nullptr || picture->Empty()) {
        SetThumbnail(nullptr);
        return;
    }
    TJPEGImage thumbnail;
    MakeJPEGThumbnail(*picture, thumbnailWidth, thumbnailHeight, thumbnail);
    SetThumbnail(&thumbnail);
}

// The new image is built into a local TJPEGImage before SetThumbnail runs, so the current
// thumbnail can be its own source. For example, 320x240 exceeds both bounds and is remade, while
// 160x100 is left alone.
void TExifData::StandardizeThumbnail() {
    if (!HasThumbnail()) return;
    TJPEGImage& thumbnail = Thumbnail();
    if (thumbnail.Width() > StandardWidth || thumbnail.Height() > StandardHeight)
        CreateThumbnail(&thumbnail, StandardWidth, StandardHeight);
}

}  // namespace lumivo
