// The Exif values an XMP packet carries, for a source that has the packet alone (a sidecar): the
// typed properties' mirrors in the exif: and tiff: schemas read back the other way (dates,
// exposure, lens, GPS, orientation, resolution, make and model), and the lens and serial numbers
// of the aux: schema.
#pragma once

#include <string>
#include <vector>

#include "exif/model/custom_exif_data.h"
#include "exif/xmp/xmp_namespaces.h"
#include "exif/xmp/xmp_packet.h"

namespace lumivo {

class TExifData;

// The schemas the typed properties mirror Exif values into and LoadExifFromXMP reads: exif:,
// tiff: and the camera details of aux:.
bool IsExifMirrorSchema(TXMPNamespace schema);

// Puts the container's Exif values into the packet as the typed properties mirror them, and
// those without a mirror of their own where LoadExifFromXMP reads them; only those schemas'
// properties, each in place of the packet's property of its name. The container is left as it is.
void MirrorExifIntoXMP(TExifData& data, TXMPPacket& into);

// Sets the typed property of every property of the data's own packet that has one. A value that
// does not read as its property's kind, or that the property refuses, is skipped; a packet that
// cannot be parsed gives nothing. The packet itself is left as it is, unparsed if it was. Answers
// the number of properties taken.
int LoadExifFromXMP(TCustomExifData& data);

struct TXMPPropertyName {
    TXMPNamespace Schema = xsUnknown;
    std::string Name;

    auto operator<=>(const TXMPPropertyName&) const = default;
};

// The XMP properties LoadExifFromXMP reads, sorted.
std::vector<TXMPPropertyName> ExifPropertiesFromXMP();

}  // namespace lumivo
