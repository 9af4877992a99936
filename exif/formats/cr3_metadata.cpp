// A CR3 keeps its Exif data in Canon's box inside 'moov', as four TIFF structures (CMT1 to CMT4),
// and its XMP packet in a box of its own at the top level.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "exif/formats/container_metadata.h"
#include "exif/formats/iso_boxes.h"

namespace lumivo {

namespace {

constexpr const char* Title = "CR3";
constexpr TBoxUUID CanonBox = {0x85, 0xc0, 0xb6, 0x87, 0x82, 0x0f, 0x11, 0xe0,
                               0x81, 0x11, 0xf4, 0xce, 0x46, 0x2b, 0x6a, 0x48};
constexpr TBoxUUID XMPBox = {0xbe, 0x7a, 0xcf, 0xcb, 0x97, 0xa9, 0x42, 0xe8,
                             0x9c, 0x71, 0x99, 0x94, 0x91, 0xe3, 0xaf, 0xac};
// A camera's part takes a few kilobytes, its maker note some ten; a packet may be long.
constexpr int64_t MaxPartBytes = int64_t{4} << 20;
constexpr int64_t MaxPacketBytes = int64_t{32} << 20;

bool StartsWithTiffHeader(const std::vector<uint8_t>& bytes) {
    constexpr std::string_view Little("II\x2A\0", 4), Big("MM\0\x2A", 4);
    if (bytes.size() < 8) return false;
    const std::string_view head(reinterpret_cast<const char*>(bytes.data()), 4);
    return head == Little || head == Big;
}

}  // namespace

TContainerMetadata ReadCR3Metadata(TStream& stream) {
    TIsoBoxWalker walker(stream, Title);
    TContainerMetadata found;
    TIsoBox moov, canon;
    bool hasMoov = false;
    for (const TIsoBox& box : walker.Children(nullptr)) {
        if (!hasMoov && box.Is("moov")) {
            moov = box;
            hasMoov = true;
        } else if (found.XMP.empty() && box.IsUUID(XMPBox)) {
            found.XMP = walker.ReadContent(box, MaxPacketBytes);
        }
    }
    if (!hasMoov) walker.Damaged("it has no moov box");
    if (!walker.FindUUIDChild(&moov, CanonBox, canon))
        walker.Damaged("its moov box holds no Canon metadata box");

    TCanonRawMetadata parts;
    bool any = false;
    const std::pair<const char*, std::vector<uint8_t> TCanonRawMetadata::*> Parts[] = {
        {"CMT1", &TCanonRawMetadata::IFD0},
        {"CMT2", &TCanonRawMetadata::Exif},
        {"CMT3", &TCanonRawMetadata::MakerNote},
        {"CMT4", &TCanonRawMetadata::GPS},
    };
    for (const TIsoBox& box : walker.Children(&canon)) {
        for (const auto& [type, member] : Parts) {
            // The first of each counts.
            if (!box.Is(type) || !(parts.*member).empty()) continue;
            std::vector<uint8_t> bytes = walker.ReadContent(box, MaxPartBytes);
            if (!StartsWithTiffHeader(bytes)) walker.Damaged(std::string(type) + " holds no TIFF structure");
            parts.*member = std::move(bytes);
            any = true;
        }
    }
    if (any) found.CanonRaw = std::move(parts);
    return found;
}

}  // namespace lumivo
