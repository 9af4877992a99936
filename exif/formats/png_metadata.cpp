#include "exif/formats/container_metadata.h"

#include "exif/base/exif_exceptions.h"

namespace lumivo {

// PLACEHOLDER: replaced by the reader of this format in this round of work.
TContainerMetadata ReadPNGMetadata(TStream&) {
    throw EUnsupportedGraphicFormat();
}

}  // namespace lumivo
