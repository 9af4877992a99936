// Which metadata group each value belongs to, wherever it is written: an Exif tag, an XMP
// property, an entry of a maker's note. A value has one group: its kind (gps, serial, owner,
// thumbnail, makernote, the XMP copies of IPTC datasets) where it has one, else its place (exif
// for Exif tags, none for the XMP packet's own properties, which only the xmp group holds).
#pragma once

#include <string>

#include "exif/model/maker_notes.h"
#include "exif/model/exif_section_kind.h"
#include "exif/restore/metadata_groups.h"
#include "exif/tiff/tiff_types.h"

namespace lumivo {

// The group of a tag of one of the container's sections; 0 for the tags every destination keeps
// whatever is left out: the directory pointers, and what the picture needs to show as it did
// (Orientation, the resolution, ExifVersion, ColorSpace and the interoperability index that tells
// its colours, and the pixel size a restore sets to the destination's own).
TMetadataGroups GroupOfTag(TExifSectionKind section, TTiffTagID id);

// The group of a top-level XMP property by its schema's URI and its name; 0 for the packet's own.
TMetadataGroups GroupOfProperty(const std::string& schemaURI, const std::string& name);

// The group of an entry of a maker's note of that class; 0 for the entries no group names.
TMetadataGroups GroupOfMakerNoteEntry(TExifMakerNoteClass makerNoteClass, TTiffTagID id);

}  // namespace lumivo
