#include "exif/restore/sidecar_destination.h"

#include <sys/stat.h>

#include <cerrno>

#include "exif/base/metadata_block.h"
#include "exif/base/update_in_place.h"
#include "exif/formats/container_metadata.h"
#include "exif/platform/file_stream.h"
#include "exif/tiff/tag_ids.h"

namespace lumivo {

namespace {

// The sidecar's text as it stands; empty when there is no file yet. Raises, as the save would,
// for a file that is not a sidecar.
std::vector<uint8_t> ExistingSidecar(const std::string& fileName) {
    struct stat info {};
    if (::stat(fileName.c_str(), &info) != 0 && errno == ENOENT) return {};
    TFileStream file(fileName, fmOpenRead | fmShareDenyWrite);
    if (file.Size() > 0 && DetectPictureFormat(file) != pfXMP)
        throw EUnsupportedGraphicFormat(fileName + " is not an XMP sidecar, so it is left as it is");
    return ReadXMPSidecar(file).XMP;
}

// The sidecar's text without the properties of the excluded groups; as it is when it has none. Text
// that cannot be parsed is left for the sidecar's save to refuse with its reason.
std::vector<uint8_t> WithoutExcluded(std::vector<uint8_t> existing, TMetadataGroups excluded) {
    if (existing.empty() || excluded == 0) return existing;
    TXMPPacket packet;
    try {
        TUserMemoryStream text(existing.data(), static_cast<int64_t>(existing.size()));
        packet.LoadFromStream(text);
        if (!RemoveGroupProperties(packet, excluded)) return existing;
    } catch (const EInvalidXMPPacket&) {
        return existing;
    }
    TMemoryStream text;
    packet.SaveToStream(text);
    return {text.Memory(), text.Memory() + text.Size()};
}

// SaveToSidecar, with the excluded groups' properties taken out of the sidecar's own packet in the
// same pass.
void SaveWithoutExcluded(TExifData& data, const std::string& fileName, TMetadataGroups excluded) {
    struct stat info {};
    if (excluded == 0 || (::stat(fileName.c_str(), &info) != 0 && errno == ENOENT)) {
        data.SaveToSidecar(fileName);
        return;
    }
    UpdateFileInPlace(fileName, [&data, &fileName, excluded](TStream& stream) -> TSaveMethod {
        if (stream.Size() > 0 && DetectPictureFormat(stream) != pfXMP)
            throw EUnsupportedGraphicFormat(fileName + " is not an XMP sidecar, so it is left as it is");
        return [&data, excluded](TStream& in, TStream& out) {
            const std::vector<uint8_t> made = data.MakeSidecar(WithoutExcluded(ReadXMPSidecar(in).XMP, excluded));
            out.WriteBuffer(made.data(), static_cast<int64_t>(made.size()));
        };
    });
}

}  // namespace

void SaveSidecarDestination(TExifData& data, bool dryRun, TRestoreResult& result, TMetadataGroups excluded) {
    if (dryRun) {
        const std::vector<uint8_t> existing = ExistingSidecar(result.FileName);
        const std::vector<uint8_t> made = data.MakeSidecar(WithoutExcluded(existing, excluded));
        TMetadataChanges changes;
        if (existing.empty())
            changes.XMP = TPartChange::Added;
        else if (made != existing)
            changes.XMP = TPartChange::Replaced;
        result.Changes = std::move(changes);
    } else {
        SaveWithoutExcluded(data, result.FileName, excluded);
    }
    // The Orientation the sidecar's tiff:Orientation mirrors.
    uint16_t orientation;
    if (data.GetSection(esGeneral).TryGetWordValue(ttOrientation, 0, orientation)) result.Orientation = orientation;
}

}  // namespace lumivo
