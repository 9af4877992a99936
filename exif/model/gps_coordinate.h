// A GPS position part: degrees, minutes and seconds in one RATIONAL tag and the hemisphere letter
// in the ASCII tag before it (latitude 2 with reference 1, longitude 4 with 3, and the
// destination's 20 with 19 and 22 with 21).
#pragma once

#include <string>

#include "exif/model/exif_enums.h"
#include "exif/platform/currency.h"
#include "exif/tiff/tiff_fractions.h"
#include "exif/tiff/tiff_types.h"

namespace lumivo {

class TCustomExifData;

class TGPSCoordinate {
public:
    TGPSCoordinate(const TGPSCoordinate&) = delete;
    TGPSCoordinate& operator=(const TGPSCoordinate&) = delete;
    virtual ~TGPSCoordinate() = default;

    // Degrees or minutes missing, or no direction letter.
    bool MissingOrInvalid() const;
    // "48,51.5N" without seconds, "48,51,30N" with them, the reference as stored; empty when
    // degrees or minutes are missing.
    std::string AsString() const;
    std::string ToString() const { return AsString(); }

    TTiffLongWordFraction Degrees() const;
    TTiffLongWordFraction Minutes() const;
    // May be missing in a valid coordinate.
    TTiffLongWordFraction Seconds() const;
    // The reference letter, upper case; 0 when there is none.
    char DirectionChar() const;
    // 0 removes the reference tag and the XMP property.
    void SetDirectionChar(char value);

    TTiffTagID TagID() const { return FTagID; }
    TTiffTagID RefTagID() const { return FRefTagID; }
    // The name of the XMP property that mirrors the coordinate.
    const std::string& XMPName() const { return FXMPName; }
    TCustomExifData& Owner() const { return FOwner; }

protected:
    // The owner outlives the object (it owns it).
    TGPSCoordinate(TCustomExifData& owner, TTiffTagID tagID);
    // Copies the source's tag and direction; a null source or one without a tag removes both
    // tags and the XMP property.
    void AssignCoordinate(const TGPSCoordinate* source);
    // Seconds may be missing: the tag then holds two elements.
    void AssignParts(TTiffLongWordFraction degrees, TTiffLongWordFraction minutes,
                     TTiffLongWordFraction seconds, char direction);

private:
    TCustomExifData& FOwner;
    TTiffTagID FRefTagID;
    TTiffTagID FTagID;
    std::string FXMPName;
};

// A coordinate whose reference members 1 and 2 stand for the letters First and Second.
template <class TRef, char First, char Second>
class TGPSCoordinateOf : public TGPSCoordinate {
public:
    TGPSCoordinateOf(TCustomExifData& owner, TTiffTagID tagID) : TGPSCoordinate(owner, tagID) {}

    TRef Direction() const {
        char letter = DirectionChar();
        return letter == First ? TRef(1) : letter == Second ? TRef(2) : TRef(0);
    }
    void Assign(const TGPSCoordinateOf* source) { AssignCoordinate(source); }
    void Assign(TTiffLongWordFraction degrees, TTiffLongWordFraction minutes, TTiffLongWordFraction seconds,
                TRef direction) {
        AssignParts(degrees, minutes, seconds, direction == 1 ? First : direction == 2 ? Second : '\0');
    }
    void Assign(uint32_t degrees, uint32_t minutes, TTiffLongWordFraction seconds, TRef direction) {
        Assign(Whole(degrees), Whole(minutes), seconds, direction);
    }
    void Assign(uint32_t degrees, uint32_t minutes, TCurrency seconds, TRef direction) {
        Assign(Whole(degrees), Whole(minutes), TTiffLongWordFraction::Create(seconds), direction);
    }
    void Assign(uint32_t degrees, uint32_t minutes, uint32_t seconds, TRef direction) {
        Assign(Whole(degrees), Whole(minutes), Whole(seconds), direction);
    }
    // Seconds with a fraction go through TCurrency or a fraction, never silently truncated.
    void Assign(uint32_t degrees, uint32_t minutes, double seconds, TRef direction) = delete;

private:
    static TTiffLongWordFraction Whole(uint32_t value) { return TTiffLongWordFraction::Create(value, 1); }
};

class TGPSLatitude : public TGPSCoordinateOf<TGPSLatitudeRef, 'N', 'S'> {
public:
    using TGPSCoordinateOf::TGPSCoordinateOf;
};

class TGPSLongitude : public TGPSCoordinateOf<TGPSLongitudeRef, 'W', 'E'> {
public:
    using TGPSCoordinateOf::TGPSCoordinateOf;
};

// The XMP property name of a GPS tag; empty for tags without one.
const std::string& GPSTagXMPName(TTiffTagID tagID);

}  // namespace lumivo
