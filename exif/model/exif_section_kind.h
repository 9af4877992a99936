// The kinds of directory an Exif container holds.
#pragma once

#include <cstdint>

namespace lumivo {

enum TExifSectionKindEx : uint8_t {
    esUserDefined = 0,  // belongs to no container's set; its changes are not reported
    esGeneral = 1,      // IFD0
    esDetails = 2,      // the Exif sub-directory
    esInterop = 3,      // the interoperability directory
    esGPS = 4,          // the GPS directory
    esThumbnail = 5,    // IFD1
    esMakerNote = 6,    // the camera maker's note
};

// The kinds a container has one section of each: esGeneral to esMakerNote.
using TExifSectionKind = TExifSectionKindEx;

}  // namespace lumivo
