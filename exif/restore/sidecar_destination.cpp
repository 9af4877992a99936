// PLACEHOLDER: replaced by the sidecar writer.
#include "exif/restore/sidecar_destination.h"

namespace lumivo {

void SaveSidecarDestination(TExifData&, bool, TRestoreResult&) {
    throw EUnsupportedGraphicFormat("writing XMP sidecars is not built yet");
}

}  // namespace lumivo
