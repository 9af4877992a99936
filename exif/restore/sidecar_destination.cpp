#include "exif/restore/sidecar_destination.h"

#include <sys/stat.h>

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

}  // namespace

void SaveSidecarDestination(TExifData& data, bool dryRun, TRestoreResult& result) {
    if (dryRun) {
        const std::vector<uint8_t> existing = ExistingSidecar(result.FileName);
        const std::vector<uint8_t> made = data.MakeSidecar(existing);
        TMetadataChanges changes;
        if (existing.empty())
            changes.XMP = TPartChange::Added;
        else if (made != existing)
            changes.XMP = TPartChange::Replaced;
        result.Changes = std::move(changes);
    } else {
        data.SaveToSidecar(result.FileName);
    }
    // The Orientation the sidecar's tiff:Orientation mirrors.
    uint16_t orientation;
    if (data.GetSection(esGeneral).TryGetWordValue(ttOrientation, 0, orientation)) result.Orientation = orientation;
}

}  // namespace lumivo
