/*
 * Reads and writes a version number of up to three single-digit elements, kept as bytes in one tag
 * of a section of the owning container. Each subclass fixes the section, the tag, the index of the
 * major element, the data type, and whether digits are stored as characters ('0' + value) or as
 * plain bytes. Getters go through GetElement, which looks the tag up again on every read. Setters
 * pass SetElement's 0..9 check and then reach StoreElement, which asks the section to set a single
 * element.
 */
#include "exif/model/exif_version.h"

#include "exif/model/custom_exif_data.h"
#include "exif/model/exif_section.h"
#include "exif/platform/format_settings.h"
#include "exif/tiff/tag_ids.h"

namespace lumivo {

namespace {

constexpr uint8_t DigitZero = '0';

// An index past the end reads as 0, so "2" at index 2 gives 0. A non-digit raises ERangeError.
TExifVersionElement DigitAt(std::string_view text, size_t index) {
    if (index >= text.size()) return 0;
    char c = text[index];
    if (c < '0' || c > '9') throw ERangeError();
    return static_cast<TExifVersionElement>(c - '0');
}

}  // namespace

TCustomExifVersion::TCustomExifVersion(TCustomExifData& owner, TExifSectionKind section, TTiffTagID tagID,
                                       int majorIndex, bool storeAsChar, TTiffDataType dataType)
    : FOwner(owner),
      FMajorIndex(majorIndex),
      FSectionKind(section),
      FStoreAsChar(storeAsChar),
      FTagID(tagID),
      FTiffDataType(dataType) {}

TExifVersion::TExifVersion(TCustomExifData& owner)
    : TCustomExifVersion(owner, esDetails, ttExifVersion, 1, true, tdUndefined) {}

TFlashPixVersion::TFlashPixVersion(TCustomExifData& owner)
    : TCustomExifVersion(owner, esDetails, ttFlashPixVersion, 1, true, tdUndefined) {}

TInteropVersion::TInteropVersion(TCustomExifData& owner)
    : TCustomExifVersion(owner, esInterop, ttInteropVersion, 1, true, tdUndefined) {}

TGPSVersion::TGPSVersion(TCustomExifData& owner)
    : TCustomExifVersion(owner, esGPS, ttGPSVersionID, 0, false, tdByte) {}

// A missing source is detected by a major element of 0. The three stores run under one
// TUpdateBracket on the owner.
void TCustomExifVersion::Assign(const TCustomExifVersion* source) {
    if (source == nullptr || source->MissingOrInvalid()) {
        FOwner.GetSection(FSectionKind).Remove(FTagID);
        return;
    }
    // Read first: the source may be this very object. Elements are copied as they read, so that
    // an odd loaded version is kept rather than refused.
    TExifVersionElement major = source->Major(), minor = source->Minor(), release = source->Release();
    TUpdateBracket bracket(&FOwner);
    StoreElement(FMajorIndex, major);
    StoreElement(FMajorIndex + 1, minor);
    StoreElement(FMajorIndex + 2, release);
}

std::string TCustomExifVersion::AsString() const {
    if (MissingOrInvalid()) return {};
    // Elements 2, 3, 0 with separator '.' give "2.30": minor and release are joined with no
    // separator between them.
    return std::to_string(Major()) + FormatSettings().DecimalSeparator + std::to_string(Minor()) +
           std::to_string(Release());
}

void TCustomExifVersion::SetAsString(std::string_view value) {
    if (value.empty()) {
        Assign(nullptr);
        return;
    }
    SetMajor(DigitAt(value, 0));
    if (value.size() == 1) {
        SetMinor(0);
        SetRelease(0);
        return;
    }
    // The second character is a separator of any kind.
    SetMinor(DigitAt(value, 2));
    SetRelease(DigitAt(value, 3));
}

TExifVersionElement TCustomExifVersion::GetElement(int index) const {
    TExifTag* tag = FOwner.GetSection(FSectionKind).Find(FTagID);
    // A missing tag or an index outside the data reads 0; a major of 0 makes MissingOrInvalid
    // true.
    if (tag == nullptr || index < 0 || index >= tag->DataSize()) return 0;
    uint8_t byte = tag->DataBytes()[index];
    // Digits stored as characters and as plain numbers both read as their value.
    return static_cast<TExifVersionElement>(byte >= DigitZero ? byte - DigitZero : byte);
}

void TCustomExifVersion::SetElement(int index, TExifVersionElement value) {
    if (value > 9) throw ERangeError();
    StoreElement(index, value);
}

void TCustomExifVersion::StoreElement(int index, TExifVersionElement value) {
    // With FStoreAsChar set, 3 is stored as '3'; for GPS it is stored as 3. Exif-style tags start
    // at index 1, so the leading byte at index 0 is never written here.
    auto byte = static_cast<uint8_t>(FStoreAsChar ? value + DigitZero : value);
    FOwner.GetSection(FSectionKind).SetElementValue(FTagID, FTiffDataType, index, &byte);
}

}  // namespace lumivo
