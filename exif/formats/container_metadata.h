// The metadata of picture containers that keep it in their own boxes and chunks (HEIF and AVIF,
// CR3, RAF, PNG, WebP) and of XMP sidecars, copied out as the bytes the Exif, XMP and IPTC loaders
// take. Every reader treats the file as hostile: sizes and offsets are checked before use, and
// damage raises EInvalidContainer naming the format and what is wrong.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "exif/formats/picture_format.h"
#include "exif/platform/stream.h"

namespace lumivo {

// A CR3's Canon box keeps the Exif data as four TIFF structures of their own (header first, each
// one's offsets counted from its own start): IFD0, the Exif directory, the Canon maker note and
// the GPS directory. Missing ones are empty.
struct TCanonRawMetadata {
    std::vector<uint8_t> IFD0;       // CMT1
    std::vector<uint8_t> Exif;       // CMT2
    std::vector<uint8_t> MakerNote;  // CMT3
    std::vector<uint8_t> GPS;        // CMT4
};

struct TContainerMetadata {
    // One TIFF structure, header first (no "Exif\0\0" before it); empty when the file has none.
    std::vector<uint8_t> Exif;
    // A CR3's parts, instead of Exif.
    std::optional<TCanonRawMetadata> CanonRaw;
    // The packet's text as stored.
    std::vector<uint8_t> XMP;
    // IIM datasets (records of 0x1C-tagged datasets), without any Photoshop wrapper.
    std::vector<uint8_t> IPTC;
};

// Reads from the stream's start; format is what DetectPictureFormat said, one of the formats
// IsContainerFormat accepts.
TContainerMetadata ReadContainerMetadata(TStream& stream, TPictureFormat format);

// One reader per format, each in its own file.
TContainerMetadata ReadHEIFMetadata(TStream& stream);
TContainerMetadata ReadCR3Metadata(TStream& stream);
TContainerMetadata ReadRAFMetadata(TStream& stream);
TContainerMetadata ReadPNGMetadata(TStream& stream);
TContainerMetadata ReadWebPMetadata(TStream& stream);
TContainerMetadata ReadXMPSidecar(TStream& stream);

}  // namespace lumivo
