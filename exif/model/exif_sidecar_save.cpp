// XMP sidecars: the container's packet with its Exif values mirrored in, taken over what a sidecar
// already holds property by property, and written as a whole packet file.
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "exif/base/new_file.h"
#include "exif/base/update_in_place.h"
#include "exif/formats/container_metadata.h"
#include "exif/model/exif_data.h"
#include "exif/model/exif_from_xmp.h"
#include "exif/platform/format.h"
#include "exif/xmp/xmp_merge.h"

namespace lumivo {

namespace {

void LoadPacket(TXMPPacket& packet, std::span<const uint8_t> text) {
    TMemoryStream stream;
    stream.WriteBuffer(text.data(), static_cast<int64_t>(text.size()));
    stream.SetPosition(0);
    packet.LoadFromStream(stream);
}

bool HasProperty(TXMPPacket& packet, const std::string& uri, const std::string& name) {
    TXMPSchema* schema = packet.FindSchema(uri);
    return schema != nullptr && schema->FindProperty(name) != nullptr;
}

// Takes the properties into the sidecar, leaving out those the packet skip has; answers whether
// any changed.
bool TakeProperties(TXMPPacket& sidecar, TXMPPacket& from, TXMPPacket* skip) {
    bool changed = false;
    for (int s = 0; s < from.SchemaCount(); ++s) {
        TXMPSchema& schema = *from.GetSchema(s);
        for (int i = 0; i < schema.PropertyCount(); ++i) {
            TXMPProperty& property = *schema.GetProperty(i);
            if (skip != nullptr && HasProperty(*skip, schema.NamespaceInfo().URI(), property.Name())) continue;
            changed = ReplaceProperty(sidecar, schema, property) || changed;
        }
    }
    return changed;
}

}  // namespace

std::vector<uint8_t> TExifData::MakeSidecar(std::span<const uint8_t> existing) {
    TXMPPacket sidecar;
    if (!existing.empty()) {
        try {
            LoadPacket(sidecar, existing);
        } catch (const EInvalidXMPPacket& e) {
            throw EInvalidContainer(PictureFormatTitle(pfXMP),
                                    std::string("its packet cannot be read (") + e.what() + "), so it is left as it is");
        }
    }
    // A packet still waiting is read aside, so the container's own stays as it was loaded.
    TXMPPacket aside;
    TXMPPacket* own = &XMPPacket();
    if (std::shared_ptr<IMetadataBlock> waiting = own->DataToLazyLoad()) {
        aside.SetDataToLazyLoad(std::move(waiting));
        own = &aside;
    }
    TXMPPacket mirror;
    bool changed;
    try {
        MirrorExifIntoXMP(*this, mirror);
        // The packet's own values win over the mirror's: they may say more (a time zone, fractions
        // of seconds) than the Exif tags could.
        changed = TakeProperties(sidecar, *own, nullptr);
        changed = TakeProperties(sidecar, mirror, own) || changed;
    } catch (const EInvalidXMPPacket& e) {
        throw EVelkExifException(std::string("the XMP packet to write into the sidecar cannot be read: ") + e.what());
    }
    if (!existing.empty() && !changed) return {existing.begin(), existing.end()};
    if (sidecar.AboutAttributeValue().empty() && !own->AboutAttributeValue().empty())
        sidecar.SetAboutAttributeValue(own->AboutAttributeValue());
    TMemoryStream text;
    sidecar.SaveToStream(text);
    std::vector<uint8_t> made(text.Memory(), text.Memory() + text.Size());
    // Never a sidecar that its own reader would refuse.
    TXMPPacket check;
    LoadPacket(check, made);
    return made;
}

void TExifData::SaveToSidecar(const std::string& fileName) {
    struct stat info {};
    if (::stat(fileName.c_str(), &info) != 0) {
        const int error = errno;
        if (error != ENOENT)
            throw EInOutError(Format("%s: %s", {fileName, std::string(std::strerror(error))}), error);
        const std::vector<uint8_t> made = MakeSidecar({});
        CreateFileWhole(fileName, made);
        return;
    }
    UpdateFileInPlace(fileName, [this, &fileName](TStream& stream) -> TSaveMethod {
        // An empty file is a sidecar yet to be written; anything else must be one already.
        if (stream.Size() > 0 && DetectPictureFormat(stream) != pfXMP)
            throw EUnsupportedGraphicFormat(fileName + " is not an XMP sidecar, so it is left as it is");
        return [this](TStream& in, TStream& out) {
            const std::vector<uint8_t> existing = ReadXMPSidecar(in).XMP;
            const std::vector<uint8_t> made = MakeSidecar(existing);
            out.WriteBuffer(made.data(), static_cast<int64_t>(made.size()));
        };
    });
}

}  // namespace lumivo
