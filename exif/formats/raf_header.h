// The header of a Fujifilm RAF file, read once for everything that needs it: where the embedded
// JPEG preview lies.
#pragma once

#include <cstdint>

#include "exif/platform/stream.h"

namespace lumivo {

struct TRAFPreviewPlace {
    int64_t Offset = 0;
    int64_t Length = 0;
};

// Reads the header from the stream's start. Raises EInvalidContainer when it is no RAF header or
// the JPEG it names does not lie inside the file.
TRAFPreviewPlace ReadRAFPreviewPlace(TStream& stream);

}  // namespace lumivo
