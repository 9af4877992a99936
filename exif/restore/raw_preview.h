// Camera raws are told apart by their JPEG previews, never by their sensor data: where each raw
// format keeps them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "exif/formats/picture_format.h"
#include "exif/platform/stream.h"

namespace lumivo {

// Previews larger than this are passed over.
inline constexpr int64_t MaxRawPreviewBytes = int64_t{64} << 20;

struct TRawPreviewPlace {
    int64_t Offset = 0;
    int64_t Length = 0;
};

struct TRawPreviews {
    // Each inside the file and of at most MaxRawPreviewBytes, largest first.
    std::vector<TRawPreviewPlace> Places;
    // How many previews the file names that lie outside it or are empty or too large.
    int Unusable = 0;
};

// The JPEG previews a raw keeps, not yet checked to be JPEGs. TIFF-based raws (and RW2 and ORF):
// JPEGInterchangeFormat, strips of JPEG compression holding a whole picture and RW2's
// JpgFromRaw, in the main directories and their SubIFDs; RAF: the JPEG its header names; CR3:
// the PRVW and THMB boxes. Raises EInvalidContainer or EInvalidTiffData when the file's own
// structure is damaged; the stream's errors pass on.
TRawPreviews FindRawPreviews(TStream& stream, TPictureFormat format);

}  // namespace lumivo
