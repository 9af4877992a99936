/*
 * Models an image resolution held as three tags: an X rational, a Y rational and a unit word. A
 * TLayout names where the tags live and how they are mirrored: the main image uses the general
 * section and the TIFF schema, the focal plane uses the details section and the Exif schema, and
 * the thumbnail has no XMP mirror. Every setter writes its tag through the owner's section first,
 * then hands the same value to Mirror, which updates the XMP property when a schema is set. Assign
 * copies all three values at once or removes them all.
 */
#include "exif/model/exif_resolution.h"

#include "exif/model/custom_exif_data.h"
#include "exif/model/exif_section.h"
#include "exif/platform/number_text.h"
#include "exif/tiff/tag_ids.h"

namespace lumivo {

namespace {

// These are the three unit codes that ToString recognises and that ResolutionUnit falls back to.
constexpr uint16_t UnitInch = 2, UnitCentimetre = 3, UnitNone = 1;

}  // namespace

TCustomExifResolution::TCustomExifResolution(TCustomExifData& owner, const TLayout& layout)
    : FOwner(owner), FLayout(layout) {}

TImageResolution::TImageResolution(TCustomExifData& owner)
    : TCustomExifResolution(owner, {esGeneral, ttXResolution, ttYResolution, ttResolutionUnit, xsTIFF,
                                    "XResolution", "YResolution", "ResolutionUnit"}) {}

TFocalPlaneResolution::TFocalPlaneResolution(TCustomExifData& owner)
    : TCustomExifResolution(
          owner, {esDetails, ttFocalPlaneXResolution, ttFocalPlaneYResolution, ttFocalPlaneResolutionUnit,
                  xsExif, "FocalPlaneXResolution", "FocalPlaneYResolution", "FocalPlaneResolutionUnit"}) {}

TThumbnailResolution::TThumbnailResolution(TCustomExifData& owner)
    : TCustomExifResolution(owner, {esThumbnail, ttXResolution, ttYResolution, ttResolutionUnit, xsUnknown,
                                    nullptr, nullptr, nullptr}) {}

TExifSection& TCustomExifResolution::Section() const {
    // The section is looked up on each call rather than cached, so it follows whatever section the
    // owner currently holds for this kind.
    return FOwner.GetSection(FLayout.Section);
}

void TCustomExifResolution::Assign(const TCustomExifResolution* source) {
    TUpdateBracket bracket(&FOwner);
    // A null source, or one without both rationals, clears X, Y and the unit together, plus their
    // XMP names when mirrored.
    if (source == nullptr || source->MissingOrInvalid()) {
        const TTiffTagID ids[] = {FLayout.XTagID, FLayout.YTagID, FLayout.UnitTagID};
        Section().Remove(ids);
        if (FLayout.Schema != xsUnknown)
            FOwner.XMPPacket().RemoveProperties(FLayout.Schema,
                                                {FLayout.XName, FLayout.YName, FLayout.UnitName});
        return;
    }
    // Read first: the source may be this very object.
    TTiffLongWordFraction x = source->X(), y = source->Y();
    uint16_t unit = source->ResolutionUnit();
    SetX(x);
    SetY(y);
    SetResolutionUnit(unit);
}

bool TCustomExifResolution::MissingOrInvalid() const {
    return !Section().TagExists(FLayout.XTagID, {tdRational}) ||
           !Section().TagExists(FLayout.YTagID, {tdRational});
}

std::string TCustomExifResolution::ToString() const {
    if (MissingOrInvalid()) return {};
    const char* suffix = "";
    // Units other than 2 and 3, including an absent unit, get no suffix. For example, 300/1 with
    // unit 2 gives 300" x 300".
    switch (ResolutionUnit()) {
        case UnitInch:
            suffix = "\"";
            break;
        case UnitCentimetre:
            suffix = "cm";
            break;
        default:
            break;
    }
    return FloatToStr(X().Quotient()) + suffix + " x " + FloatToStr(Y().Quotient()) + suffix;
}

TTiffLongWordFraction TCustomExifResolution::X() const {
    return Section().GetFractionValue(FLayout.XTagID, 0);
}

void TCustomExifResolution::SetX(TTiffLongWordFraction value) {
    Section().SetFractionValue(FLayout.XTagID, 0, value);
    Mirror(FLayout.XName, value.AsString());
}

TTiffLongWordFraction TCustomExifResolution::Y() const {
    return Section().GetFractionValue(FLayout.YTagID, 0);
}

void TCustomExifResolution::SetY(TTiffLongWordFraction value) {
    Section().SetFractionValue(FLayout.YTagID, 0, value);
    Mirror(FLayout.YName, value.AsString());
}

uint16_t TCustomExifResolution::ResolutionUnit() const {
    // With no unit tag, or a value that is not a byte or short integer, the result is 1 (no unit).
    return Section().GetWordValue(FLayout.UnitTagID, 0, UnitNone);
}

void TCustomExifResolution::SetResolutionUnit(uint16_t value) {
    Section().SetWordValue(FLayout.UnitTagID, 0, value);
    // No unit is the default, so XMP leaves it out.
    Mirror(FLayout.UnitName, value == UnitNone ? std::string() : std::to_string(value));
}

void TCustomExifResolution::Mirror(const char* name, const std::string& value) {
    // The thumbnail layout has no schema, so its values stay only in the tags.
    if (FLayout.Schema != xsUnknown) FOwner.XMPPacket().UpdateProperty(FLayout.Schema, name, value);
}

}  // namespace lumivo
