// What kind of picture file a stream holds, told by its first bytes, never by a file name.
#pragma once

#include <cstdint>

#include "exif/platform/stream.h"

namespace lumivo {

enum TPictureFormat : uint8_t { pfUnknown, pfJPEG, pfPSD, pfTIFF, pfHEIF, pfCR3, pfRAF, pfRW2, pfORF, pfPNG, pfWebP, pfXMP };

// Looks at the stream from its position, which it keeps. HEIF covers AVIF (both are HEIF brands);
// TIFF covers the raws built on plain TIFF (DNG, CR2, NEF, ARW, PEF); XMP is a bare packet file
// (a sidecar).
TPictureFormat DetectPictureFormat(TStream& stream);

// "jpeg", "psd", "tiff", "heif", "cr3", "raf", "rw2", "orf", "png", "webp", "xmp"; nullptr for Unknown.
const char* PictureFormatName(TPictureFormat format);

// The name people know the format by, for messages: "JPEG", "HEIF", "CR3", "PNG", "XMP sidecar", ...
const char* PictureFormatTitle(TPictureFormat format);

// "GIF" or "BMP" for a picture of a format that has no place for Exif metadata, else nullptr.
// Looks at the stream from its position, which it keeps.
const char* PictureWithoutMetadataTitle(TStream& stream);

// Whether the format's metadata is read by ReadContainerMetadata rather than by the JPEG, PSD or
// TIFF readers.
bool IsContainerFormat(TPictureFormat format);

}  // namespace lumivo
