// Version numbers kept in one tag: Exif, FlashPix and interoperability versions as ASCII digits
// after a leading '0' ("0230" is 2.30), the GPS version as plain bytes (2, 2, 0, 0).
#pragma once

#include <string>
#include <string_view>

#include "exif/model/exif_enums.h"
#include "exif/model/exif_section_kind.h"
#include "exif/tiff/tiff_types.h"

namespace lumivo {

class TCustomExifData;

class TCustomExifVersion {
public:
    TCustomExifVersion(const TCustomExifVersion&) = delete;
    TCustomExifVersion& operator=(const TCustomExifVersion&) = delete;
    virtual ~TCustomExifVersion() = default;

    // Copies a present version; null or a missing one removes the tag.
    void Assign(const TCustomExifVersion* source);
    bool MissingOrInvalid() const { return Major() == 0; }

    // Major, decimal separator, minor and release ("2.30"); empty when missing.
    std::string AsString() const;
    // "" removes the tag; a non-digit where a digit is read raises ERangeError, keeping the
    // elements already set.
    void SetAsString(std::string_view value);
    std::string ToString() const { return AsString(); }

    // Elements 0 to 9 (a tag may hold larger ones); setting a larger one raises ERangeError.
    TExifVersionElement Major() const { return GetElement(FMajorIndex); }
    void SetMajor(TExifVersionElement value) { SetElement(FMajorIndex, value); }
    TExifVersionElement Minor() const { return GetElement(FMajorIndex + 1); }
    void SetMinor(TExifVersionElement value) { SetElement(FMajorIndex + 1, value); }
    TExifVersionElement Release() const { return GetElement(FMajorIndex + 2); }
    void SetRelease(TExifVersionElement value) { SetElement(FMajorIndex + 2, value); }
    TCustomExifData& Owner() const { return FOwner; }

protected:
    // The owner outlives the object (it owns it).
    TCustomExifVersion(TCustomExifData& owner, TExifSectionKind section, TTiffTagID tagID, int majorIndex,
                       bool storeAsChar, TTiffDataType dataType);

private:
    TExifVersionElement GetElement(int index) const;
    void SetElement(int index, TExifVersionElement value);
    // Without the range check, for values read from a tag.
    void StoreElement(int index, TExifVersionElement value);

    TCustomExifData& FOwner;
    int FMajorIndex;
    TExifSectionKind FSectionKind;
    bool FStoreAsChar;
    TTiffTagID FTagID;
    TTiffDataType FTiffDataType;
};

class TExifVersion : public TCustomExifVersion {
public:
    explicit TExifVersion(TCustomExifData& owner);
};

class TFlashPixVersion : public TCustomExifVersion {
public:
    explicit TFlashPixVersion(TCustomExifData& owner);
};

class TInteropVersion : public TCustomExifVersion {
public:
    explicit TInteropVersion(TCustomExifData& owner);
};

class TGPSVersion : public TCustomExifVersion {
public:
    explicit TGPSVersion(TCustomExifData& owner);
};

}  // namespace lumivo
