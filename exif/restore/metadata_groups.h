// Groups of a picture's metadata that a restore or a write can leave out of its destinations or
// take from the destination's own: for publishing without the location, or keeping an editor's
// caption while the camera data is restored.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "exif/model/exif_data.h"

namespace lumivo {

enum TMetadataGroup : uint16_t {
    // The GPS directory, and wherever else the location is written (XMP exif:GPS*).
    mgGPS = 1 << 0,
    mgMakerNote = 1 << 1,
    mgXMP = 1 << 2,
    mgIPTC = 1 << 3,
    mgThumbnail = 1 << 4,
    // The Exif data that none of the other groups holds.
    mgExif = 1 << 5,
    // Camera and lens serial numbers, wherever the Exif data and its mirrors name them.
    mgSerial = 1 << 6,
    // Artist, copyright and owner name.
    mgOwner = 1 << 7,
};
using TMetadataGroups = uint16_t;
inline constexpr TMetadataGroups AllMetadataGroups = 0xFF;

// "gps,serial" as groups. The words are gps, makernote, xmp, iptc, thumbnail, exif, serial and
// owner, in any letter case, with blanks around them allowed ("GPS, serial"); raises EConvertError
// naming a word that is none of them, or for an empty word or list.
TMetadataGroups ParseMetadataGroups(std::string_view list);
// The groups' words, as ParseMetadataGroups reads them: "gps, serial".
std::string MetadataGroupNames(TMetadataGroups groups);

// Which groups a destination gets from where: excluded ones from nowhere (they end absent from the
// destination), kept ones from the destination itself, the rest from the source. A group both
// excluded and kept is excluded.
struct TMetadataSelection {
    TMetadataGroups Excluded = 0;
    TMetadataGroups Kept = 0;

    bool Empty() const { return Excluded == 0 && Kept == 0; }
};

// Applies the selection to what a destination is about to get: data is the container loaded from
// the source, iptc the IPTC datasets (IIM) the save puts in place of the destination's (nullopt
// leaves the destination's own, empty removes them). The destination's own values of the kept
// groups are read from the file named destination.
//
// A value belongs to one group (see metadata_group_members.h) and lies in a place: the Exif data,
// the maker note, the XMP packet or the IPTC datasets. It goes when its group goes or its place
// does: with gps excluded, exif:GPSLatitude leaves the packet; with xmp excluded, the whole packet
// goes, whatever groups its properties belong to. A maker note's serial numbers and owner name
// (of the notes whose entries are known) are blanked where they lie, since removing them would
// move the note's other values. The IPTC datasets that name people (By-line, By-line Title,
// Credit, Copyright Notice, Contact) belong to owner. A destination whose XMP packet a group must
// be taken out of, but which cannot be parsed, fails with the reason.
//
// For an XMP sidecar, the save writes the excluded groups into it from nowhere, and a kept group
// is not written, so that the sidecar's own values of it stay (see RemoveGroupProperties).
void SelectMetadata(TExifData& data, std::optional<std::vector<uint8_t>>& iptc, const std::string& destination,
                    const TMetadataSelection& selection);

// Removes the top-level properties of the groups from the packet (for a sidecar's own values of
// excluded groups); true when there were any. Raises EInvalidXMPPacket for a packet that cannot be
// parsed.
bool RemoveGroupProperties(TXMPPacket& packet, TMetadataGroups groups);

}  // namespace lumivo
