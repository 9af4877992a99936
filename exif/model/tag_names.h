// Names of the standard TIFF, Exif, GPS and interoperability tags, as the Exif and TIFF
// standards call them.
#pragma once

#include <string_view>

#include "exif/model/exif_section_kind.h"
#include "exif/tiff/tiff_types.h"

namespace lumivo {

// The tag's name in a section of that kind, or an empty text when the tag is not a standard one.
std::string_view TagName(TExifSectionKindEx kind, TTiffTagID id);

}  // namespace lumivo
