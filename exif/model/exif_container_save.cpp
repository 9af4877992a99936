// Saving the container into pictures that keep their metadata in chunks or boxes of their own
// (PNG, WebP, HEIF and AVIF): the parts are made here, the format's writer puts them in place.
#include <optional>
#include <span>
#include <vector>

#include "exif/formats/container_writing.h"
#include "exif/model/exif_data.h"
#include "exif/platform/memory_stream.h"
#include "exif/tiff/tag_ids.h"

namespace lumivo {

namespace {

std::vector<uint8_t> BytesOf(IStreamPersistEx& part) {
    if (part.Empty()) return {};
    TMemoryStream stream;
    part.SaveToStream(stream);
    const auto* bytes = static_cast<const uint8_t*>(stream.Memory());
    return {bytes, bytes + stream.Size()};
}

std::optional<TPicturePixelSize> PixelSizeOf(TStream& picture, TPictureFormat format) {
    const int64_t start = picture.Position();
    std::optional<TPicturePixelSize> size;
    switch (format) {
        case pfPNG: size = ReadPNGPixelSize(picture); break;
        case pfWebP: size = ReadWebPPixelSize(picture); break;
        case pfHEIF: size = ReadHEIFPixelSize(picture); break;
        default: break;
    }
    picture.SetPosition(start);
    return size;
}

}  // namespace

void TExifData::SaveToPNG(TStream& source, TStream& output, IStreamPersistEx* fileIPTC) {
    SaveToContainer(source, output, fileIPTC, pfPNG);
}

void TExifData::SaveToWebP(TStream& source, TStream& output, IStreamPersistEx* fileIPTC) {
    SaveToContainer(source, output, fileIPTC, pfWebP);
}

void TExifData::SaveToHEIF(TStream& source, TStream& output, IStreamPersistEx* fileIPTC) {
    SaveToContainer(source, output, fileIPTC, pfHEIF);
}

void TExifData::SaveToContainer(TStream& source, TStream& output, IStreamPersistEx* fileIPTC,
                                TPictureFormat format) {
    TExtendableExifSection& details = GetSection(esDetails);
    if (details.Find(ttExifImageWidth) != nullptr || details.Find(ttExifImageHeight) != nullptr) {
        if (std::optional<TPicturePixelSize> size = PixelSizeOf(source, format))
            SetPixelSize(size->Width, size->Height);
    }
    // Readers of these formats take no Exif thumbnail; one would only be bytes nobody shows.
    SetThumbnail(nullptr);
    GetSection(esThumbnail).Clear();
    // The container carries these as parts of their own.
    const TTiffTagID carried[] = {ttXMP, ttIPTC};
    GetSection(esGeneral).Remove(carried);

    std::vector<uint8_t> exif;
    if (!Empty()) {
        TMemoryStream block;
        WriteExifBlockWithin(block, MaxPinnedBlockSize);
        const auto* bytes = static_cast<const uint8_t*>(block.Memory());
        exif.assign(bytes, bytes + block.Size());
    }
    const std::vector<uint8_t> xmp = BytesOf(XMPPacket());
    std::vector<uint8_t> iptc;
    if (fileIPTC != nullptr) iptc = BytesOf(*fileIPTC);

    TContainerParts parts;
    parts.Exif = std::span<const uint8_t>(exif);
    parts.XMP = std::span<const uint8_t>(xmp);
    if (fileIPTC != nullptr) parts.IPTC = std::span<const uint8_t>(iptc);
    switch (format) {
        case pfPNG: WritePNGMetadata(source, output, parts); break;
        case pfWebP: WriteWebPMetadata(source, output, parts); break;
        case pfHEIF: WriteHEIFMetadata(source, output, parts); break;
        default: throw EUnsupportedGraphicFormat();
    }
}

}  // namespace lumivo
