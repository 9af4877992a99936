// The extension a packet names: found by the GUID in xmpNote:HasExtendedXMP among the
// extended-XMP segments read with it.
#include "exif/base/xmp_extension.h"
#include "exif/xmp/xmp_packet.h"

namespace lumivo {

namespace {

constexpr const char* XMPNoteNamespace = "http://ns.adobe.com/xmp/note/";

}  // namespace

std::string TXMPPacket::ExtendedXMPGUID() {
    if (FDataToLazyLoad) {
        // Parsing the waiting block itself would drop it when it fails, and the save would then
        // lose a packet it must carry as stored.
        TXMPPacket aside;
        TCustomMemoryStream& data = FDataToLazyLoad->Data();
        data.SetPosition(0);
        return aside.TryLoadFromStream(data) ? aside.ExtendedXMPGUID() : std::string();
    }
    TXMPSchema* note = FindSchema(XMPNoteNamespace);
    TXMPProperty* guid = note != nullptr ? note->FindProperty("HasExtendedXMP") : nullptr;
    return guid != nullptr && guid->Kind() == xpSimple ? guid->ReadValue(std::string()) : std::string();
}

std::vector<std::shared_ptr<IMetadataBlock>> TXMPPacket::OwnExtensionParts() {
    std::vector<std::shared_ptr<IMetadataBlock>> own;
    if (FExtensionParts.empty()) return own;
    const std::string guid = ExtendedXMPGUID();
    if (guid.empty()) return own;
    for (const auto& part : FExtensionParts) {
        std::optional<TXMPExtensionPart> header = ReadXMPExtensionPart(*part);
        if (header && header->GUID == guid) own.push_back(part);
    }
    return own;
}

}  // namespace lumivo
