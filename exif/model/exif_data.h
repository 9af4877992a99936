// The container the application uses: sections that take new tags, and loading from pictures.
#pragma once

#include <string>

#include "exif/model/custom_exif_data.h"
#include "exif/model/exif_section.h"

namespace lumivo {

class TExifData : public TCustomExifData {
public:
    TExifData();

    TExtendableExifSection& GetSection(TExifSectionKind kind) override;
    TExtendableExifSection& operator[](TExifSectionKind kind) { return GetSection(kind); }
    bool RemovePaddingTagsOnSave() const { return FRemovePaddingTagsOnSave; }
    void SetRemovePaddingTagsOnSave(bool value) { FRemovePaddingTagsOnSave = value; }

    // Copies the tags of every section; the thumbnail, XMP packet and IPTC data are not copied.
    void Assign(TCustomExifData* source);
    // Loads an Exif block; the XMP packet is left as it is.
    void LoadFromStream(TStream& stream);
    void RemoveMakerNote();
    void RemovePaddingTags();

    // The Exif data (and XMP packet) of a JPEG, PSD or TIFF file; false for other data.
    bool LoadFromGraphic(TStream& stream);
    bool LoadFromGraphic(IStreamPersist& graphic);
    bool LoadFromGraphic(const std::string& fileName);

private:
    bool FRemovePaddingTagsOnSave = true;
};

}  // namespace lumivo
