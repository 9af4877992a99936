// The typed properties held as numbers: fractions, coded values, enumerations, pixel sizes and
// the values computed from several tags.
#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "exif/model/custom_exif_data.h"
#include "exif/model/exif_section.h"
#include "exif/platform/number_text.h"
#include "exif/tiff/tag_ids.h"

namespace lumivo {

namespace {

// Word codes use 0xFFFF as "no value". GetCode returns it when the tag is absent or fails the
// range test, and SetCode removes the tag and its XMP property when given it.
constexpr uint16_t MissingCode = 0xFFFF;
// Both bounds are the last enum members, so the range tests follow the enums.
constexpr uint8_t MaxOrientation = toLeftBottom;
constexpr uint8_t MaxStarRating = urFiveStars;

// A 16-bit code passes the range test when its low byte, read as a signed byte, is -1 to max.
bool LowByteInRange(uint16_t value, int max) {
    // Only the low byte is tested and the high byte is ignored. For example, 0x0102 has low byte 2
    // and passes for max 2, while 0x00FF reads as -1 and also passes.
    auto low = static_cast<int8_t>(value & 0xFF);
    return low >= -1 && low <= max;
}

std::string SignedLowByteText(uint16_t value) {
    // 0x00FF gives "-1" here, where std::to_string of the whole word would give "255".
    return std::to_string(static_cast<int8_t>(value & 0xFF));
}

TTiffLongIntFraction Signed(TTiffLongWordFraction value) {
    // The unsigned bits are reinterpreted as signed, so numerator 0xFFFFFFFF becomes -1.
    return TTiffLongIntFraction::Create(static_cast<int32_t>(value.Numerator),
                                        static_cast<int32_t>(value.Denominator));
}

}  // namespace

// Shared readers and writers.

TTiffLongWordFraction TCustomExifData::GetFraction(TExifSectionKind section, TTiffTagID id) const {
    return Section(section).GetFractionValue(id, 0);
}

void TCustomExifData::SetFraction(TExifSectionKind section, TTiffTagID id, TTiffLongWordFraction value,
                                  const char* xmpName) {
    Section(section).SetFractionValue(id, 0, value);
    // A null name writes only the tag and leaves the packet untouched; ExposureIndex and
    // FocalLength use this.
    if (xmpName != nullptr) FXMPPacket.UpdateProperty(xsExif, xmpName, value.AsString());
}

TTiffLongIntFraction TCustomExifData::GetSignedFraction(TTiffTagID id) const {
    // Signed fractions are read through the unsigned reader and reinterpreted, but written through
    // the signed writer. Both always use the details section.
    return Signed(Section(esDetails).GetFractionValue(id, 0));
}

void TCustomExifData::SetSignedFraction(TTiffTagID id, TTiffLongIntFraction value, const char* xmpName) {
    Section(esDetails).SetSignedFractionValue(id, 0, value);
    FXMPPacket.UpdateProperty(xsExif, xmpName, value.AsString());
}

uint16_t TCustomExifData::GetCode(TExifSectionKind section, TTiffTagID id, int maxLowByte) const {
    uint16_t value;
    // With range checking off, any stored word is returned unchanged.
    if (!Section(section).TryGetWordValue(id, 0, value)) return MissingCode;
    return !EnsureEnumsInRange() || LowByteInRange(value, maxLowByte) ? value : MissingCode;
}

void TCustomExifData::SetCode(TExifSectionKind section, TTiffTagID id, uint16_t value, const char* xmpName,
                              bool signedByte) {
    if (value == MissingCode) {
        Section(section).Remove(id);
        FXMPPacket.RemoveProperty(xsExif, xmpName);
        return;
    }
    Section(section).SetWordValue(id, 0, value);
    // The signedByte flag picks the XMP text: the low byte as a signed number, or the whole word
    // in decimal.
    FXMPPacket.UpdateProperty(xsExif, xmpName, signedByte ? SignedLowByteText(value) : std::to_string(value));
}

uint8_t TCustomExifData::GetByteCode(TTiffTagID id, uint8_t maxValue) const {
    uint8_t value;
    // Byte codes use 0 for missing, unlike word codes, which use 0xFFFF. An absent tag therefore
    // reads as 0 and the setter removes on 0.
    if (!Section(esDetails).TryGetByteValue(id, 0, value)) return 0;
    // With range checking on, a byte above the maximum also reads as 0. For FileSource, anything
    // above fsDigitalCamera becomes 0.
    return EnsureEnumsInRange() && value > maxValue ? 0 : value;
}

void TCustomExifData::SetByteCode(TTiffTagID id, uint8_t value, const char* xmpName) {
    if (value == 0) {
        Section(esDetails).Remove(id);
        FXMPPacket.RemoveProperty(xsExif, xmpName);
        return;
    }
    // The value is stored as one UNDEFINED element holding the single byte.
    Section(esDetails).SetElementValue(id, tdUndefined, 0, &value);
    FXMPPacket.UpdateProperty(xsExif, xmpName, std::to_string(value));
}

TTiffOrientation TCustomExifData::GetOrientation(TExifSectionKind section) const {
    uint16_t value;
    if (!Section(section).TryGetWordValue(ttOrientation, 0, value)) return toUndefined;
    // Only the low byte is kept, so 0x0103 reads as orientation 3. A low byte above MaxOrientation
    // reads as undefined when range checking is on.
    auto low = static_cast<uint8_t>(value & 0xFF);
    return EnsureEnumsInRange() && low > MaxOrientation ? toUndefined : static_cast<TTiffOrientation>(low);
}

void TCustomExifData::SetOrientation(TExifSectionKind section, TTiffOrientation value) {
    if (value == toUndefined) {
        Section(section).Remove(ttOrientation);
    } else {
        Section(section).SetWordValue(ttOrientation, 0, value);
    }
    // Only the general section is mirrored to XMP. An undefined value passes empty text to
    // UpdateProperty rather than removing the property.
    if (section == esGeneral)
        FXMPPacket.UpdateProperty(xsTIFF, "Orientation",
                                  value == toUndefined ? std::string() : std::to_string(value));
}

// IFD0.

TWindowsStarRating TCustomExifData::UserRating() const {
    uint16_t value;
    // A stored tag takes precedence over XMP and gets the same low-byte range test as orientation.
    if (Section(esGeneral).TryGetWordValue(ttUserRating, 0, value)) {
        auto low = static_cast<uint8_t>(value & 0xFF);
        return EnsureEnumsInRange() && low > MaxStarRating ? urUndefined
                                                           : static_cast<TWindowsStarRating>(low);
    }
    // Reading must neither change the packet nor fail on one that cannot be parsed; a block that
    // fails to parse is put back, so that the packet still travels unchanged when saved.
    std::string text;
    bool found = false;
    // The pending block is taken before the lookup, which may parse it, so that it can be restored
    // if parsing throws or leaves the packet empty.
    std::shared_ptr<IMetadataBlock> waiting = FXMPPacket.DataToLazyLoad();
    try {
        TXMPSchema* schema = FXMPPacket.FindSchema(xsXMPBasic);
        TXMPProperty* rating = schema != nullptr ? schema->FindProperty("Rating") : nullptr;
        if (rating != nullptr && rating->Kind() == xpSimple) {
            // Only a simple property counts; a property of any other kind leaves found false and
            // reads as undefined.
            text = rating->ReadValue(std::string());
            found = true;
        }
    } catch (const Exception&) {
        if (waiting) FXMPPacket.SetDataToLazyLoad(std::move(waiting));
        return urUndefined;
    }
    // A load-error handler may have swallowed the failure and left the packet empty.
    if (waiting && FXMPPacket.Empty()) FXMPPacket.SetDataToLazyLoad(std::move(waiting));
    if (!found) return urUndefined;
    int32_t number;
    if (!TryStrToInt(text, number)) return urUndefined;
    // With range checking on, text such as "7" or "-1" reads as undefined, while "3" becomes
    // member 3.
    if (EnsureEnumsInRange() && (number < 0 || number > MaxStarRating)) return urUndefined;
    // With the check off, the number is cut to its low byte, so 300 becomes 44.
    return static_cast<TWindowsStarRating>(static_cast<uint8_t>(number));
}

void TCustomExifData::SetUserRating(TWindowsStarRating value) {
    // The two schemas hold the same rating on different scales: index 1 to 5 maps to 1, 25, 50,
    // 75, 99 here and to 1 to 5 in XMP basic. Index 0 writes empty text.
    static const char* const MicrosoftPhotoRatings[] = {"", "1", "25", "50", "75", "99"};
    static const char* const XMPBasicRatings[] = {"", "1", "2", "3", "4", "5"};
    if (value == urUndefined) {
        Section(esGeneral).Remove(ttUserRating);
    } else {
        Section(esGeneral).SetWordValue(ttUserRating, 0, value);
    }
    // A value above MaxStarRating writes empty text to both schemas instead of indexing past the
    // tables.
    bool known = value <= MaxStarRating;
    FXMPPacket.UpdateProperty(xsMicrosoftPhoto, "Rating", known ? MicrosoftPhotoRatings[value] : "");
    FXMPPacket.UpdateProperty(xsXMPBasic, "Rating", known ? XMPBasicRatings[value] : "");
}

// The Exif sub-directory.

TTiffLongWordFraction TCustomExifData::ApertureValue() const {
    return GetFraction(esDetails, ttApertureValue);
}
void TCustomExifData::SetApertureValue(TTiffLongWordFraction value) {
    SetFraction(esDetails, ttApertureValue, value, "ApertureValue");
}
TTiffLongIntFraction TCustomExifData::BrightnessValue() const {
    return GetSignedFraction(ttBrightnessValue);
}
void TCustomExifData::SetBrightnessValue(TTiffLongIntFraction value) {
    SetSignedFraction(ttBrightnessValue, value, "BrightnessValue");
}
TTiffLongWordFraction TCustomExifData::CompressedBitsPerPixel() const {
    return GetFraction(esDetails, ttCompressedBitsPerPixel);
}
void TCustomExifData::SetCompressedBitsPerPixel(TTiffLongWordFraction value) {
    SetFraction(esDetails, ttCompressedBitsPerPixel, value, "CompressedBitsPerPixel");
}
TTiffLongWordFraction TCustomExifData::DigitalZoomRatio() const {
    return GetFraction(esDetails, ttDigitalZoomRatio);
}
void TCustomExifData::SetDigitalZoomRatio(TTiffLongWordFraction value) {
    SetFraction(esDetails, ttDigitalZoomRatio, value, "DigitalZoomRatio");
}
TTiffLongIntFraction TCustomExifData::ExposureBiasValue() const {
    return GetSignedFraction(ttExposureBiasValue);
}
void TCustomExifData::SetExposureBiasValue(TTiffLongIntFraction value) {
    SetSignedFraction(ttExposureBiasValue, value, "ExposureBiasValue");
}
TTiffLongWordFraction TCustomExifData::ExposureIndex() const {
    return GetFraction(esDetails, ttExposureIndex);
}
void TCustomExifData::SetExposureIndex(TTiffLongWordFraction value) {
    // ExposureIndex, like FocalLength below, passes no XMP name, so only the tag is written.
    SetFraction(esDetails, ttExposureIndex, value, nullptr);
}
TTiffLongWordFraction TCustomExifData::ExposureTime() const {
    return GetFraction(esDetails, ttExposureTime);
}
void TCustomExifData::SetExposureTime(TTiffLongWordFraction value) {
    SetFraction(esDetails, ttExposureTime, value, "ExposureTime");
}
TTiffLongWordFraction TCustomExifData::FNumber() const {
    return GetFraction(esDetails, ttFNumber);
}
void TCustomExifData::SetFNumber(TTiffLongWordFraction value) {
    SetFraction(esDetails, ttFNumber, value, "FNumber");
}
TTiffLongWordFraction TCustomExifData::FocalLength() const {
    return GetFraction(esDetails, ttFocalLength);
}
void TCustomExifData::SetFocalLength(TTiffLongWordFraction value) {
    SetFraction(esDetails, ttFocalLength, value, nullptr);
}
TTiffLongWordFraction TCustomExifData::MaxApertureValue() const {
    return GetFraction(esDetails, ttMaxApertureValue);
}
void TCustomExifData::SetMaxApertureValue(TTiffLongWordFraction value) {
    SetFraction(esDetails, ttMaxApertureValue, value, "MaxApertureValue");
}
TTiffLongIntFraction TCustomExifData::ShutterSpeedValue() const {
    return GetSignedFraction(ttShutterSpeedValue);
}
void TCustomExifData::SetShutterSpeedValue(TTiffLongIntFraction value) {
    SetSignedFraction(ttShutterSpeedValue, value, "ShutterSpeedValue");
}
TTiffLongWordFraction TCustomExifData::SubjectDistance() const {
    return GetFraction(esDetails, ttSubjectDistance);
}
void TCustomExifData::SetSubjectDistance(TTiffLongWordFraction value) {
    SetFraction(esDetails, ttSubjectDistance, value, "SubjectDistance");
}

long double TCustomExifData::ShutterSpeedInMSecs() const {
    TTiffLongIntFraction tv = ShutterSpeedValue();
    if (tv.MissingOrInvalid()) return 0;
    // The time in milliseconds is 1000 / 2^Tv, so Tv 6 gives 1000/64 ≈ 15.6 ms. A missing value
    // gives 0.
    return 1000.0L / std::pow(2.0L, tv.Quotient());
}

TLongWordTagValue TCustomExifData::ExifImageWidth() const {
    return Section(esDetails).GetLongWordValue(ttExifImageWidth, 0);
}
void TCustomExifData::SetExifImageWidth(TLongWordTagValue value) {
    SetPixelDimension(ttExifImageWidth, value, "PixelXDimension");
}
TLongWordTagValue TCustomExifData::ExifImageHeight() const {
    return Section(esDetails).GetLongWordValue(ttExifImageHeight, 0);
}
void TCustomExifData::SetExifImageHeight(TLongWordTagValue value) {
    SetPixelDimension(ttExifImageHeight, value, "PixelYDimension");
}

void TCustomExifData::SetPixelDimension(TTiffTagID id, TLongWordTagValue value, const char* xmpName) {
    TExifSection& details = Section(esDetails);
    if (value.MissingOrInvalid()) {
        details.Remove(id);
        if (xmpName != nullptr) FXMPPacket.RemoveProperty(xsExif, xmpName);
        return;
    }
    uint32_t number = value.Value();
    TExifTag* tag = details.Find(id);
    // A SHORT that can hold the size stays SHORT, so the block keeps its layout.
    if (tag != nullptr && number <= 0xFFFF && tag->DataType() == tdShort && tag->ElementCount() == 1) {
        auto word = static_cast<uint16_t>(number);
        tag->UpdateData(&word);
    } else if (tag != nullptr) {
        tag->UpdateData(tdLong, 1, &number);
    } else {
        // An absent tag is created as a single LONG.
        details.FindOrAdd(id, tdLong, 1)->UpdateData(&number);
    }
    if (xmpName != nullptr) FXMPPacket.UpdateProperty(xsExif, xmpName, std::to_string(number));
}

TWordTagValue TCustomExifData::FocalLengthIn35mmFilm() const {
    // A stored tag wins; a value is derived from focal length, image size and focal-plane
    // resolution only when the tag is absent.
    TWordTagValue stored = Section(esDetails).GetWordValue(ttFocalLengthIn35mmFilm, 0);
    if (!stored.MissingOrInvalid()) return stored;
    TTiffLongWordFraction focalLength = FocalLength();
    if (focalLength.MissingOrInvalid()) return {};
    TLongWordTagValue width = ExifImageWidth(), height = ExifImageHeight();
    if (width.MissingOrInvalid() || height.MissingOrInvalid() || width.Value() == 0 || height.Value() == 0)
        return {};
    long double millimetresPerUnit;
    // A missing unit defaults to 1. Any code other than 2 (25.4 mm per unit) or 3 (10 mm per unit)
    // gives no result.
    switch (Section(esDetails).GetWordValue(ttFocalPlaneResolutionUnit, 0, 1)) {
        case 2:
            millimetresPerUnit = 25.4L;
            break;
        case 3:
            millimetresPerUnit = 10.0L;
            break;
        default:
            return {};
    }
    // The resolution comes from the FFocalPlaneResolution field rather than being read from the
    // tag here. A zero on either axis gives no result, which avoids dividing by zero.
    long double rx = FFocalPlaneResolution.X().Quotient(), ry = FFocalPlaneResolution.Y().Quotient();
    if (rx == 0 || ry == 0) return {};
    // The sensor size in millimetres is pixels × millimetres per unit / pixels per unit.
    long double sensorWidth = width.Value() * millimetresPerUnit / rx;
    long double sensorHeight = height.Value() * millimetresPerUnit / ry;
    long double diagonal = std::sqrt(sensorWidth * sensorWidth + sensorHeight * sensorHeight);
    // The diagonal of a 36 x 24 mm frame.
    static const long double FullFrameDiagonal = std::sqrt(1872.0L);
    // Worked example: focal length 50/1, 6000 × 4000 pixels, unit 2 and 4000 pixels per unit on
    // both axes give a sensor of 38.1 × 25.4 mm. Its diagonal is about 45.79, against 43.27 for
    // full frame, so the result is about 47.24 and 47 is stored.
    long double result = focalLength.Quotient() * FullFrameDiagonal / diagonal;
    // The negated comparison also rejects NaN. The cast truncates, and anything outside 0 to 65535
    // gives no value.
    if (!(result >= 0 && result < 65536)) return {};
    return TWordTagValue(static_cast<uint16_t>(result));
}

void TCustomExifData::SetFocalLengthIn35mmFilm(TWordTagValue value) {
    if (value.MissingOrInvalid()) {
        Section(esDetails).Remove(ttFocalLengthIn35mmFilm);
        FXMPPacket.RemoveProperty(xsExif, "FocalLengthIn35mmFilm");
        return;
    }
    Section(esDetails).SetWordValue(ttFocalLengthIn35mmFilm, 0, value.Value());
    FXMPPacket.UpdateProperty(xsExif, "FocalLengthIn35mmFilm", std::to_string(value.Value()));
}

void TCustomExifData::SetISOSpeedRatings(const TISOSpeedRatings* value) {
    // Assigning the field to itself is skipped.
    if (value != &FISOSpeedRatings) FISOSpeedRatings.Assign(value);
}

TLongIntTagValue TCustomExifData::OffsetSchema() const {
    return Section(esDetails).GetLongIntValue(ttOffsetSchema, 0);
}

void TCustomExifData::SetOffsetSchema(TLongIntTagValue value) {
    // OffsetSchema has no XMP mirror; only the tag is removed or written.
    if (value.MissingOrInvalid()) {
        Section(esDetails).Remove(ttOffsetSchema);
        return;
    }
    int32_t number = value.Value();
    // The value is written as a signed LONG element.
    Section(esDetails).SetElementValue(ttOffsetSchema, tdSLong, 0, &number);
}

TExifFileSource TCustomExifData::FileSource() const {
    return static_cast<TExifFileSource>(GetByteCode(ttFileSource, fsDigitalCamera));
}
void TCustomExifData::SetFileSource(TExifFileSource value) {
    SetByteCode(ttFileSource, value, "FileSource");
}

TExifSceneType TCustomExifData::SceneType() const {
    return static_cast<TExifSceneType>(GetByteCode(ttSceneType, esDirectlyPhotographed));
}
void TCustomExifData::SetSceneType(TExifSceneType value) {
    SetByteCode(ttSceneType, value, "SceneType");
}

TSmallPoint TCustomExifData::SubjectLocation() const {
    TExifSection& details = Section(esDetails);
    // Unless the tag exists as TagExists checks it (SHORT or SSHORT, count 2), the result is (-1,
    // -1), the same pair the setter treats as absent.
    if (!details.TagExists(ttSubjectLocation, {tdShort, tdSShort}, 2)) return {-1, -1};
    uint16_t x = 0, y = 0;
    details.TryGetWordValue(ttSubjectLocation, 0, x);
    details.TryGetWordValue(ttSubjectLocation, 1, y);
    // The words are reinterpreted as signed, so 65535 reads as -1.
    return {static_cast<int16_t>(x), static_cast<int16_t>(y)};
}

void TCustomExifData::SetSubjectLocation(TSmallPoint value) {
    TExifSection& details = Section(esDetails);
    if (value == TSmallPoint{-1, -1}) {
        details.Remove(ttSubjectLocation);
        FXMPPacket.RemoveProperty(xsExif, "SubjectLocation");
        return;
    }
    // FindOrAdd makes sure a two-SHORT tag exists before either element is set. The bracket groups
    // the two element writes into one update.
    TUpdateBracket bracket(this);
    details.FindOrAdd(ttSubjectLocation, tdShort, 2);
    details.SetWordValue(ttSubjectLocation, 0, static_cast<uint16_t>(value.X));
    details.SetWordValue(ttSubjectLocation, 1, static_cast<uint16_t>(value.Y));
    // XMP gets the pair as an ordered sequence of the signed numbers.
    FXMPPacket.UpdateSeqProperty(xsExif, "SubjectLocation",
                                 std::vector<std::string>{std::to_string(value.X), std::to_string(value.Y)});
}

// Coded values.

uint16_t TCustomExifData::Contrast() const {
    // The last argument is the highest low byte accepted; 2 here allows low bytes -1 to 2.
    return GetCode(esDetails, ttContrast, 2);
}
void TCustomExifData::SetContrast(uint16_t value) {
    SetCode(esDetails, ttContrast, value, "Contrast", false);
}
uint16_t TCustomExifData::CustomRendered() const {
    return GetCode(esDetails, ttCustomRendered, 1);
}
void TCustomExifData::SetCustomRendered(uint16_t value) {
    SetCode(esDetails, ttCustomRendered, value, "CustomRendered", false);
}
uint16_t TCustomExifData::ExposureMode() const {
    return GetCode(esDetails, ttExposureMode, 2);
}
void TCustomExifData::SetExposureMode(uint16_t value) {
    SetCode(esDetails, ttExposureMode, value, "ExposureMode", false);
}
uint16_t TCustomExifData::ExposureProgram() const {
    return GetCode(esDetails, ttExposureProgram, 8);
}
void TCustomExifData::SetExposureProgram(uint16_t value) {
    SetCode(esDetails, ttExposureProgram, value, "ExposureProgram", false);
}
uint16_t TCustomExifData::GainControl() const {
    return GetCode(esDetails, ttGainControl, 4);
}
void TCustomExifData::SetGainControl(uint16_t value) {
    SetCode(esDetails, ttGainControl, value, "GainControl", false);
}
uint16_t TCustomExifData::LightSource() const {
    uint16_t value;
    if (!Section(esDetails).TryGetWordValue(ttLightSource, 0, value)) return MissingCode;
    // The one code tested on its whole value: 0 to 255, or the "other" code 0xFFFF.
    return !EnsureEnumsInRange() || value <= 255 || value == MissingCode ? value : MissingCode;
}
void TCustomExifData::SetLightSource(uint16_t value) {
    SetCode(esDetails, ttLightSource, value, "LightSource", false);
}
uint16_t TCustomExifData::MeteringMode() const {
    return GetCode(esDetails, ttMeteringMode, 6);
}
void TCustomExifData::SetMeteringMode(uint16_t value) {
    SetCode(esDetails, ttMeteringMode, value, "MeteringMode", false);
}
uint16_t TCustomExifData::Saturation() const {
    return GetCode(esDetails, ttSaturation, 2);
}
void TCustomExifData::SetSaturation(uint16_t value) {
    SetCode(esDetails, ttSaturation, value, "Saturation", false);
}
uint16_t TCustomExifData::SceneCaptureType() const {
    return GetCode(esDetails, ttSceneCaptureType, 3);
}
void TCustomExifData::SetSceneCaptureType(uint16_t value) {
    SetCode(esDetails, ttSceneCaptureType, value, "SceneCaptureType", false);
}
uint16_t TCustomExifData::SensingMethod() const {
    return GetCode(esDetails, ttSensingMethod, 8);
}
void TCustomExifData::SetSensingMethod(uint16_t value) {
    SetCode(esDetails, ttSensingMethod, value, "SensingMethod", false);
}
uint16_t TCustomExifData::Sharpness() const {
    return GetCode(esDetails, ttSharpness, 2);
}
void TCustomExifData::SetSharpness(uint16_t value) {
    SetCode(esDetails, ttSharpness, value, "Sharpness", false);
}
uint16_t TCustomExifData::SubjectDistanceRange() const {
    return GetCode(esDetails, ttSubjectDistanceRange, 3);
}
void TCustomExifData::SetSubjectDistanceRange(uint16_t value) {
    SetCode(esDetails, ttSubjectDistanceRange, value, "SubjectDistanceRange", false);
}
uint16_t TCustomExifData::GPSDifferential() const {
    return GetCode(esGPS, ttGPSDifferential, 1);
}
void TCustomExifData::SetGPSDifferential(uint16_t value) {
    // This is the only code written to XMP as a signed low byte, so 0x00FF mirrors as "-1".
    SetCode(esGPS, ttGPSDifferential, value, "GPSDifferential", true);
}

uint16_t TCustomExifData::ColorSpace() const {
    uint16_t value;
    if (!Section(esDetails).TryGetWordValue(ttColorSpace, 0, value)) return 0;
    // The values 1, 2 and 0xFFFD to 0xFFFF pass the test, and 0 stands for missing. With range
    // checking on, a stored 3 reads as 0.
    bool known = value == 1 || value == 2 || value >= 0xFFFD;
    return !EnsureEnumsInRange() || known ? value : 0;
}

void TCustomExifData::SetColorSpace(uint16_t value) {
    // A value of 0 removes the tag and its XMP property, matching the getter's missing value.
    if (value == 0) {
        Section(esDetails).Remove(ttColorSpace);
        FXMPPacket.RemoveProperty(xsExif, "ColorSpace");
        return;
    }
    Section(esDetails).SetWordValue(ttColorSpace, 0, value);
    FXMPPacket.UpdateProperty(xsExif, "ColorSpace", std::to_string(value));
}

}  // namespace lumivo
