// Loading what the readers of HEIF, CR3, RAF, PNG and WebP files and of XMP sidecars copied out.
#include "exif/base/metadata_block.h"
#include "exif/model/custom_exif_data.h"

namespace lumivo {

void TCustomExifData::LoadContainerMetadata(const TContainerMetadata& found) {
    if (found.CanonRaw) {
        LoadCanonRawParts(*found.CanonRaw);
    } else if (!found.Exif.empty()) {
        TUserMemoryStream tiff(found.Exif.data(), static_cast<int64_t>(found.Exif.size()));
        LoadTiffStructure(tiff, false);
    }
    // The loaders parse blocks long after the load; each block keeps its own copy.
    // A packet inside the TIFF structure gives way to the container's own.
    if (!found.XMP.empty()) FXMPPacket.SetDataToLazyLoad(CopyToMetadataBlock(found.XMP));
    if (!found.IPTC.empty()) FEmbeddedIPTC.SetDataToLazyLoad(CopyToMetadataBlock(found.IPTC));
}

}  // namespace lumivo
