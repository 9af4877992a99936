// Metadata written into picture containers that keep it in boxes and chunks of their own (PNG,
// WebP, HEIF and AVIF), and the pixel size each says its picture has. A writer copies the picture
// from the input to the output with the given parts in place of the file's own, the picture data
// byte for byte as it was; it reads the input as hostile, and raises before writing anything when
// the input is damaged (EInvalidContainer) or laid out in a way it does not fully understand
// (EUnsupportedGraphicFormat, with what it met), so a failed save never half writes.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "exif/platform/stream.h"

namespace lumivo {

// Each part is one of: absent (the file's own part of that kind stays as it is), empty (the
// file's own is removed), or bytes that replace it.
struct TContainerParts {
    // A TIFF structure, header first, without "Exif\0\0" before it and without a thumbnail.
    std::optional<std::span<const uint8_t>> Exif;
    // The packet's text.
    std::optional<std::span<const uint8_t>> XMP;
    // IIM datasets, without any Photoshop wrapper.
    std::optional<std::span<const uint8_t>> IPTC;
};

struct TPicturePixelSize {
    uint32_t Width = 0;
    uint32_t Height = 0;
};

// Inputs are read from their start; the output is written from its position.
// PNG: one eXIf chunk before the first IDAT (in place of every eXIf chunk and every text chunk
// carrying Exif data), XMP as an uncompressed iTXt chunk "XML:com.adobe.xmp", IPTC as the
// "Raw profile type iptc" text chunk.
void WritePNGMetadata(TStream& input, TStream& output, const TContainerParts& parts);
// WebP: EXIF and XMP chunks; a simple file becomes an extended one. WebP keeps no IPTC data, so
// the IPTC part is not written.
void WriteWebPMetadata(TStream& input, TStream& output, const TContainerParts& parts);
// HEIF and AVIF: the Exif and XMP items of the meta box replaced (added when missing), the item
// locations of whatever moves updated.
void WriteHEIFMetadata(TStream& input, TStream& output, const TContainerParts& parts);

// The picture's pixel size as the file states it (PNG: IHDR; WebP: the bitstream; HEIF: the
// primary item's ispe); empty when the file states none. Reads from the stream's start.
std::optional<TPicturePixelSize> ReadPNGPixelSize(TStream& stream);
std::optional<TPicturePixelSize> ReadWebPPixelSize(TStream& stream);
std::optional<TPicturePixelSize> ReadHEIFPixelSize(TStream& stream);

}  // namespace lumivo
