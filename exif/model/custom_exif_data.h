// What an Exif section needs of the container that owns it. The container implements these; a
// section without a container works on its own with the defaults the container would have.
#pragma once

#include "exif/model/exif_section_kind.h"

namespace lumivo {

class TExifSection;

class TCustomExifData {
public:
    virtual ~TCustomExifData() = default;

    // Text tags take only ASCII text when set.
    virtual bool EnforceASCII() const = 0;
    // Date-time writes add the sub-second tag when it is missing.
    virtual bool AlwaysWritePreciseTimes() const = 0;
    virtual TExifSection& GetSection(TExifSectionKind kind) = 0;
    // Changes made between the two are reported once, at the outermost EndUpdate.
    virtual void BeginUpdate() = 0;
    virtual void EndUpdate() = 0;
    // Called by every section on every change.
    virtual void Changed(TExifSection& section) = 0;
    // The maker note's data is about to change or go; its parsed form no longer holds.
    virtual void ResetMakerNoteType() = 0;
};

}  // namespace lumivo
