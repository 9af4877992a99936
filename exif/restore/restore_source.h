// The source of a restore, read once before any destination is touched. Every destination starts
// from a container loaded afresh from it, so nothing one save changes in a container (pixel size,
// thumbnail, orientation, a used-up offset schema) reaches the next, and no load meets a save of
// the source file when it is a destination too.
//
// Only the bytes the source's metadata is read from are held (a JPEG's segments before its scan, a
// PSD's header and resources, the places a TIFF's directories lead to), never the picture data,
// and never more than a cap: a source whose metadata would need more is refused.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "exif/base/held_pages.h"
#include "exif/model/exif_data.h"
#include "exif/restore/restore_engine.h"

namespace lumivo {

// What one source may make the program hold of its file. Real metadata takes well under a
// megabyte; the largest XMP packet read is a third of this.
inline constexpr int64_t MaxSourceHeldBytes = int64_t{96} << 20;

// An XMP sidecar as the source has its packet alone: the Exif data it gives is what the packet's
// Exif properties carry (see exif_from_xmp.h). A sidecar beside a source (sidecarName) brings the
// packet the source's metadata takes in place of its own, its Exif data staying the source's.
class TRestoreSource {
public:
    // withIPTC reads the source's IPTC data too; damaged IPTC data then refuses the source. Raises
    // ERestoreSourceError naming the file.
    TRestoreSource(const std::string& fileName, bool withIPTC, int64_t holdLimit = MaxSourceHeldBytes,
                   const std::string& sidecarName = {});

    // Read-only use of the held bytes, so several workers may load at once.
    bool LoadInto(TExifData& data) const;
    TTiffOrientation Orientation() const { return FOrientation; }
    // The IIM bytes of the source's IPTC data; empty when it has none.
    std::span<const uint8_t> IPTC() const { return FIPTC; }
    const std::optional<TSourcePixelSize>& PixelSize() const { return FPixelSize; }
    // The bytes of the file held for the loads.
    int64_t HeldBytes() const { return FPages->HeldBytes(); }

private:
    void LoadSidecar(const std::string& sidecarName);
    // Everything a load of the held bytes needs on top: the Exif data of a sidecar source, the
    // packet of a sidecar beside the source.
    void Complete(TExifData& data) const;

    std::unique_ptr<THeldPages> FPages;
    bool FIsSidecar = false;
    std::vector<uint8_t> FSidecarXMP;
    TTiffOrientation FOrientation = toUndefined;
    std::optional<TSourcePixelSize> FPixelSize;
    std::vector<uint8_t> FIPTC;
};

}  // namespace lumivo
