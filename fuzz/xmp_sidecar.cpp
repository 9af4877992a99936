// An XMP sidecar as a restore reads it: the packet file loaded as a picture's metadata, the Exif
// values its properties carry taken into the Exif data, everything read, and the Exif block
// written and loaded again.
#include <cstddef>
#include <cstdint>

#include "exif/formats/container_metadata.h"
#include "exif/formats/picture_format.h"
#include "exif/model/exif_data.h"
#include "exif/model/exif_from_xmp.h"
#include "fuzz/exif_touch.h"
#include "fuzz/fuzz_support.h"

using namespace lumivo;
using namespace lumivo::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TUserMemoryStream stream(data, static_cast<int64_t>(size));
    if (DetectPictureFormat(stream) != pfXMP) return 0;
    TContainerMetadata found;
    if (!Tolerating([&] { found = ReadXMPSidecar(stream); })) return 0;
    Require(found.XMP.size() == size && found.Exif.empty() && found.IPTC.empty(),
            "a sidecar's metadata is not its whole text as the packet");

    stream.SetPosition(0);
    TExifData exif;
    bool loaded = false;
    Tolerating([&] { loaded = exif.LoadFromGraphic(stream); });
    Require(loaded, "a sidecar is not taken as a picture's metadata");
    LoadExifFromXMP(exif);
    // The packet travels as the file holds it, whatever was taken from it.
    const std::shared_ptr<IMetadataBlock>& waiting = exif.XMPPacket().DataToLazyLoad();
    Require(waiting != nullptr && BytesOf(waiting->Data()) == found.XMP,
            "taking the Exif values changed the packet");
    TouchContainer(exif);

    TMemoryStream block;
    if (!Tolerating([&] { exif.SaveToStream(block); }) || block.Size() == 0) return 0;
    TExifData reloaded;
    block.SetPosition(0);
    Require(Tolerating([&] { reloaded.LoadFromStream(block); }), "a saved Exif block does not load");
    TouchContainer(reloaded);
    return 0;
}
