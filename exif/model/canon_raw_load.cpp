#include "exif/base/exif_exceptions.h"
#include "exif/model/custom_exif_data.h"

namespace lumivo {

// PLACEHOLDER: replaced by the CR3 work of this round.
void TCustomExifData::LoadCanonRawParts(const TCanonRawMetadata&) {
    throw EUnsupportedGraphicFormat();
}

}  // namespace lumivo
