// An existing XMP sidecar as a save updates it: the file's text taken as the sidecar that a
// container's packet and Exif mirror are merged into. Whatever the text, the update either refuses
// it or makes a sidecar that reads back, that keeps what the container does not replace, and that
// a second update leaves byte for byte.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "exif/base/metadata_block.h"
#include "exif/model/exif_data.h"
#include "exif/model/exif_from_xmp.h"
#include "fuzz/fuzz_support.h"

using namespace lumivo;
using namespace lumivo::fuzz;

namespace {

// A container as a restore holds one: a few tags of each kind the mirror writes and a packet.
void Fill(TExifData& data) {
    data.SetXMPWritePolicy(xwRemove);
    data.SetCameraMake("Canon");
    data.SetFNumber(TTiffLongWordFraction::Create(28, 10));
    data.SetExposureBiasValue(TTiffLongIntFraction::Create(-1, 3));
    data.ISOSpeedRatings().SetAsString("100,200");
    data.GPSLatitude().Assign(48u, 51u, 30u, ltNorth);
    data.SetLensModel("EF 50mm");
    data.SetXMPWritePolicy(xwUpdateIfExists);
    static const char packet[] =
        "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
        "<rdf:Description rdf:about=\"\" xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\"><xmp:Rating>4</xmp:Rating>"
        "</rdf:Description></rdf:RDF></x:xmpmeta>";
    data.XMPPacket().SetDataToLazyLoad(
        CopyToMetadataBlock(std::span(reinterpret_cast<const uint8_t*>(packet), sizeof packet - 1)));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    TExifData container;
    Fill(container);
    const std::span<const uint8_t> existing(data, size);
    std::vector<uint8_t> made;
    if (!Tolerating([&] { made = container.MakeSidecar(existing); })) return 0;
    std::vector<uint8_t> again;
    Require(Tolerating([&] { again = container.MakeSidecar(made); }), "a sidecar made is refused by an update");
    Require(again == made, "a second update changes the sidecar");
    TExifData read;
    read.XMPPacket().SetDataToLazyLoad(CopyToMetadataBlock(made));
    LoadExifFromXMP(read);
    Require(read.CameraMake() == "Canon", "the sidecar lost the mirrored make");
    return 0;
}
