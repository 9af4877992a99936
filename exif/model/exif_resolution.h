// A resolution made of three tags: X, Y and the unit (1 none, 2 inch, 3 centimetre).
#pragma once

#include <cstdint>
#include <string>

#include "exif/model/exif_section_kind.h"
#include "exif/tiff/tiff_fractions.h"
#include "exif/tiff/tiff_types.h"
#include "exif/xmp/xmp_namespaces.h"

namespace lumivo {

class TCustomExifData;
class TExifSection;

class TCustomExifResolution {
public:
    TCustomExifResolution(const TCustomExifResolution&) = delete;
    TCustomExifResolution& operator=(const TCustomExifResolution&) = delete;
    virtual ~TCustomExifResolution() = default;

    // Copies X, Y and the unit; null or a missing source removes all three.
    void Assign(const TCustomExifResolution* source);
    // Not both X and Y stored as RATIONAL.
    bool MissingOrInvalid() const;
    // "72\" x 72\"", "72cm x 72cm" or "72 x 72"; empty when missing.
    std::string ToString() const;

    TTiffLongWordFraction X() const;
    void SetX(TTiffLongWordFraction value);
    TTiffLongWordFraction Y() const;
    void SetY(TTiffLongWordFraction value);
    // 1 when the unit tag is absent.
    uint16_t ResolutionUnit() const;
    void SetResolutionUnit(uint16_t value);
    TExifSection& Section() const;

protected:
    struct TLayout {
        TExifSectionKind Section;
        TTiffTagID XTagID, YTagID, UnitTagID;
        TXMPNamespace Schema;  // xsUnknown: not mirrored into XMP
        const char* XName;
        const char* YName;
        const char* UnitName;
    };
    // The owner outlives the object (it owns it).
    TCustomExifResolution(TCustomExifData& owner, const TLayout& layout);

private:
    void Mirror(const char* name, const std::string& value);

    TCustomExifData& FOwner;
    TLayout FLayout;
};

class TImageResolution : public TCustomExifResolution {
public:
    explicit TImageResolution(TCustomExifData& owner);
};

class TFocalPlaneResolution : public TCustomExifResolution {
public:
    explicit TFocalPlaneResolution(TCustomExifData& owner);
};

class TThumbnailResolution : public TCustomExifResolution {
public:
    explicit TThumbnailResolution(TCustomExifData& owner);
};

}  // namespace lumivo
