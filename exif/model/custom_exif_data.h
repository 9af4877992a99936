// The Exif container: one picture's Exif data as six sections of tags, with its thumbnail, its
// maker note, and the XMP packet and IPTC data that travel with it.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "exif/base/stream_helper.h"
#include "exif/formats/container_metadata.h"
#include "exif/graphics/jpeg_image.h"
#include "exif/iptc/iptc_data.h"
#include "exif/model/exif_enums.h"
#include "exif/model/exif_resolution.h"
#include "exif/model/exif_section_kind.h"
#include "exif/model/exif_version.h"
#include "exif/model/flash_info.h"
#include "exif/model/gps_coordinate.h"
#include "exif/model/iso_speed_ratings.h"
#include "exif/model/maker_notes.h"
#include "exif/tiff/tag_ids.h"
#include "exif/xmp/xmp_packet.h"

namespace lumivo {

class TExifSection;

enum TJPEGMetaDataKind : uint8_t { mkExif, mkIPTC, mkXMP };

// A set of metadata kinds.
class TJPEGMetadataKinds {
public:
    void Include(TJPEGMetaDataKind kind) { FBits = static_cast<uint8_t>(FBits | (1u << kind)); }
    bool Contains(TJPEGMetaDataKind kind) const { return (FBits >> kind) & 1u; }
    bool IsEmpty() const { return FBits == 0; }

private:
    uint8_t FBits = 0;
};

class TCustomExifData {
public:
    TCustomExifData();
    virtual ~TCustomExifData();
    TCustomExifData(const TCustomExifData&) = delete;
    TCustomExifData& operator=(const TCustomExifData&) = delete;

    // Settings.
    bool EnforceASCII() const { return FEnforceASCII; }
    void SetEnforceASCII(bool value) { FEnforceASCII = value; }
    bool EnsureEnumsInRange() const { return FEnsureEnumsInRange; }
    void SetEnsureEnumsInRange(bool value) { FEnsureEnumsInRange = value; }
    bool AlwaysWritePreciseTimes() const { return FAlwaysWritePreciseTimes; }
    void SetAlwaysWritePreciseTimes(bool value) { FAlwaysWritePreciseTimes = value; }
    TXMPWritePolicy XMPWritePolicy() const { return FXMPPacket.UpdatePolicy(); }
    void SetXMPWritePolicy(TXMPWritePolicy value) { FXMPPacket.SetUpdatePolicy(value); }

    // Changes between the two are reported once, at the outermost EndUpdate.
    void BeginUpdate() { ++FUpdateCount; }
    void EndUpdate();
    bool Updating() const { return FUpdateCount > 0; }
    bool Modified() const { return FModified; }
    void SetModified(bool value);
    TEndianness Endianness() const { return FEndianness; }
    void SetEndianness(TEndianness value);
    std::function<void(TCustomExifData&)> OnChange;

    // The IPTC block is not cleared.
    void Clear(bool xmpPacketToo = true);
    // No tag in any section and no thumbnail.
    bool Empty() const;
    // The maker-note section is parsed on its first access.
    virtual TExifSection& GetSection(TExifSectionKind kind);

    bool HasMakerNote() const;
    bool HasThumbnail() const { return FThumbnailOrNil && !FThumbnailOrNil->Empty(); }
    TExifMakerNote& MakerNote();
    TExifMakerNoteClass MakerNoteType() const { return FMakerNoteType; }
    // Created empty on first use.
    TJPEGImage& Thumbnail();
    // Null or an empty image drops the thumbnail; any other image is copied.
    void SetThumbnail(const TJPEGImage* value);

    TIPTCData& EmbeddedIPTC() { return FEmbeddedIPTC; }
    TXMPPacket& XMPPacket() const { return FXMPPacket; }
    TJPEGMetadataKinds MetadataInSource() const { return FMetadataInSource; }

    // Typed properties. Getters never raise: an absent or unreadable tag gives the missing value
    // ("" for text, 0/0 for fractions, the missing state of the tag-value records, the listed
    // code for coded values). Setters store the value in its fixed data type, remove the tag for
    // the missing value, and mirror the value into the XMP packet under XMPWritePolicy. Storing
    // text with a character above 127 in an ASCII tag raises ENotOnlyASCIIError while
    // EnforceASCII is on; creating a tag in a plain container raises EIllegalEditOfExifData.
    // The value objects are owned by the container and live as long as it; their setters copy
    // the given object's values (null removes them).

    // IFD0.
    std::string CameraMake() const;
    void SetCameraMake(const std::string& value);
    std::string CameraModel() const;
    void SetCameraModel(const std::string& value);
    std::string ImageDescription() const;
    void SetImageDescription(const std::string& value);
    std::string Software() const;
    void SetSoftware(const std::string& value);
    std::string Copyright() const;
    void SetCopyright(const std::string& value);
    TDateTimeTagValue DateTime() const;
    void SetDateTime(TDateTimeTagValue value);
    TTiffOrientation Orientation() const { return GetOrientation(esGeneral); }
    void SetOrientation(TTiffOrientation value) { SetOrientation(esGeneral, value); }
    TCustomExifResolution& Resolution() { return FResolution; }
    void SetResolution(const TCustomExifResolution* value) { FResolution.Assign(value); }
    // XPAuthor, or Artist when that is empty.
    std::string Author() const;
    void SetAuthor(const std::string& value);
    // XPComment, or the text of UserComment when that is empty.
    std::string Comments() const;
    void SetComments(const std::string& value);
    std::string Title() const;
    void SetTitle(const std::string& value);
    // Words separated by ';'.
    std::string Keywords() const;
    void SetKeywords(const std::string& value);
    // The pieces of Keywords between the ';' (an empty Keywords gives one empty piece).
    void GetKeywords(std::vector<std::string>& dest) const;
    std::vector<std::string> GetKeywords() const;
    void SetKeywords(std::span<const std::string> newWords);
    void SetKeywords(std::initializer_list<std::string> newWords) {
        SetKeywords(std::span<const std::string>(newWords.begin(), newWords.size()));
    }
    std::string Subject() const;
    void SetSubject(const std::string& value);
    // The tag, or the XMP packet's xmp:Rating when the tag is absent.
    TWindowsStarRating UserRating() const;
    void SetUserRating(TWindowsStarRating value);

    // The Exif sub-directory.
    TTiffLongWordFraction ApertureValue() const;
    void SetApertureValue(TTiffLongWordFraction value);
    TTiffLongIntFraction BrightnessValue() const;
    void SetBrightnessValue(TTiffLongIntFraction value);
    TTiffLongWordFraction CompressedBitsPerPixel() const;
    void SetCompressedBitsPerPixel(TTiffLongWordFraction value);
    TDateTimeTagValue DateTimeOriginal() const;
    void SetDateTimeOriginal(TDateTimeTagValue value);
    TDateTimeTagValue DateTimeDigitized() const;
    void SetDateTimeDigitized(TDateTimeTagValue value);
    TTiffLongWordFraction DigitalZoomRatio() const;
    void SetDigitalZoomRatio(TTiffLongWordFraction value);
    TCustomExifVersion& ExifVersion() { return FExifVersion; }
    void SetExifVersion(const TCustomExifVersion* value) { FExifVersion.Assign(value); }
    TLongWordTagValue ExifImageWidth() const;
    void SetExifImageWidth(TLongWordTagValue value);
    TLongWordTagValue ExifImageHeight() const;
    void SetExifImageHeight(TLongWordTagValue value);
    TTiffLongIntFraction ExposureBiasValue() const;
    void SetExposureBiasValue(TTiffLongIntFraction value);
    TTiffLongWordFraction ExposureIndex() const;
    void SetExposureIndex(TTiffLongWordFraction value);
    TTiffLongWordFraction ExposureTime() const;
    void SetExposureTime(TTiffLongWordFraction value);
    TExifFileSource FileSource() const;
    void SetFileSource(TExifFileSource value);
    TExifFlashInfo& Flash() { return FFlash; }
    void SetFlash(const TExifFlashInfo* value) { FFlash.Assign(value); }
    TCustomExifVersion& FlashPixVersion() { return FFlashPixVersion; }
    void SetFlashPixVersion(const TCustomExifVersion* value) { FFlashPixVersion.Assign(value); }
    TTiffLongWordFraction FNumber() const;
    void SetFNumber(TTiffLongWordFraction value);
    TTiffLongWordFraction FocalLength() const;
    void SetFocalLength(TTiffLongWordFraction value);
    // The tag, or computed from the focal length, pixel size and focal-plane resolution.
    TWordTagValue FocalLengthIn35mmFilm() const;
    void SetFocalLengthIn35mmFilm(TWordTagValue value);
    TCustomExifResolution& FocalPlaneResolution() { return FFocalPlaneResolution; }
    void SetFocalPlaneResolution(const TCustomExifResolution* value) { FFocalPlaneResolution.Assign(value); }
    std::string ImageUniqueID() const;
    void SetImageUniqueID(const std::string& value);
    TISOSpeedRatings& ISOSpeedRatings() { return FISOSpeedRatings; }
    void SetISOSpeedRatings(const TISOSpeedRatings* value);
    std::string LensMake() const;
    void SetLensMake(const std::string& value);
    std::string LensModel() const;
    void SetLensModel(const std::string& value);
    std::string LensSerialNumber() const;
    void SetLensSerialNumber(const std::string& value);
    std::string BodySerialNumber() const;
    void SetBodySerialNumber(const std::string& value);
    std::string CameraOwnerName() const;
    void SetCameraOwnerName(const std::string& value);
    TTiffLongWordFraction MaxApertureValue() const;
    void SetMaxApertureValue(TTiffLongWordFraction value);
    TLongIntTagValue OffsetSchema() const;
    void SetOffsetSchema(TLongIntTagValue value);
    std::string RelatedSoundFile() const;
    void SetRelatedSoundFile(const std::string& value);
    TExifSceneType SceneType() const;
    void SetSceneType(TExifSceneType value);
    TTiffLongIntFraction ShutterSpeedValue() const;
    void SetShutterSpeedValue(TTiffLongIntFraction value);
    std::string SpectralSensitivity() const;
    void SetSpectralSensitivity(const std::string& value);
    TTiffLongWordFraction SubjectDistance() const;
    void SetSubjectDistance(TTiffLongWordFraction value);
    // (-1, -1) when missing; setting (-1, -1) removes the tag.
    TSmallPoint SubjectLocation() const;
    void SetSubjectLocation(TSmallPoint value);
    std::string SubsecTime() const;
    void SetSubsecTime(const std::string& value);
    std::string SubsecTimeOriginal() const;
    void SetSubsecTimeOriginal(const std::string& value);
    std::string SubsecTimeDigitized() const;
    void SetSubsecTimeDigitized(const std::string& value);

    // 16-bit codes of the Exif sub-directory: 0xFFFF when missing or (with EnsureEnumsInRange)
    // out of range; setting 0xFFFF removes the tag.
    uint16_t Contrast() const;
    void SetContrast(uint16_t value);
    uint16_t CustomRendered() const;
    void SetCustomRendered(uint16_t value);
    uint16_t ExposureMode() const;
    void SetExposureMode(uint16_t value);
    uint16_t ExposureProgram() const;
    void SetExposureProgram(uint16_t value);
    uint16_t GainControl() const;
    void SetGainControl(uint16_t value);
    uint16_t LightSource() const;
    void SetLightSource(uint16_t value);
    uint16_t MeteringMode() const;
    void SetMeteringMode(uint16_t value);
    uint16_t Saturation() const;
    void SetSaturation(uint16_t value);
    uint16_t SceneCaptureType() const;
    void SetSceneCaptureType(uint16_t value);
    uint16_t SensingMethod() const;
    void SetSensingMethod(uint16_t value);
    uint16_t Sharpness() const;
    void SetSharpness(uint16_t value);
    uint16_t SubjectDistanceRange() const;
    void SetSubjectDistanceRange(uint16_t value);
    // 0 when missing or out of range; setting 0 removes the tag.
    uint16_t ColorSpace() const;
    void SetColorSpace(uint16_t value);

    // The interoperability directory.
    std::string InteropTypeName() const;
    void SetInteropTypeName(const std::string& value);
    TCustomExifVersion& InteropVersion() { return FInteropVersion; }
    void SetInteropVersion(const TCustomExifVersion* value) { FInteropVersion.Assign(value); }

    // The GPS directory.
    TCustomExifVersion& GPSVersion() { return FGPSVersion; }
    void SetGPSVersion(const TCustomExifVersion* value) { FGPSVersion.Assign(value); }
    TGPSLatitude& GPSLatitude() { return FGPSLatitude; }
    void SetGPSLatitude(const TGPSLatitude* value) { FGPSLatitude.Assign(value); }
    TGPSLongitude& GPSLongitude() { return FGPSLongitude; }
    void SetGPSLongitude(const TGPSLongitude* value) { FGPSLongitude.Assign(value); }
    // 255 when missing or out of range; setting 255 removes the tag.
    uint8_t GPSAltitudeRef() const;
    void SetGPSAltitudeRef(uint8_t value);
    TTiffLongWordFraction GPSAltitude() const;
    void SetGPSAltitude(TTiffLongWordFraction value);
    std::string GPSSatellites() const;
    void SetGPSSatellites(const std::string& value);
    TGPSStatus GPSStatus() const;
    void SetGPSStatus(TGPSStatus value);
    TGPSMeasureMode GPSMeasureMode() const;
    void SetGPSMeasureMode(TGPSMeasureMode value);
    TTiffLongWordFraction GPSDOP() const;
    void SetGPSDOP(TTiffLongWordFraction value);
    TGPSSpeedRef GPSSpeedRef() const;
    void SetGPSSpeedRef(TGPSSpeedRef value);
    TTiffLongWordFraction GPSSpeed() const;
    void SetGPSSpeed(TTiffLongWordFraction value);
    TGPSDirectionRef GPSTrackRef() const;
    void SetGPSTrackRef(TGPSDirectionRef value);
    TTiffLongWordFraction GPSTrack() const;
    void SetGPSTrack(TTiffLongWordFraction value);
    TGPSDirectionRef GPSImgDirectionRef() const;
    void SetGPSImgDirectionRef(TGPSDirectionRef value);
    TTiffLongWordFraction GPSImgDirection() const;
    void SetGPSImgDirection(TTiffLongWordFraction value);
    std::string GPSMapDatum() const;
    void SetGPSMapDatum(const std::string& value);
    TGPSLatitude& GPSDestLatitude() { return FGPSDestLatitude; }
    void SetGPSDestLatitude(const TGPSLatitude* value) { FGPSDestLatitude.Assign(value); }
    TGPSLongitude& GPSDestLongitude() { return FGPSDestLongitude; }
    void SetGPSDestLongitude(const TGPSLongitude* value) { FGPSDestLongitude.Assign(value); }
    TGPSDirectionRef GPSDestBearingRef() const;
    void SetGPSDestBearingRef(TGPSDirectionRef value);
    TTiffLongWordFraction GPSDestBearing() const;
    void SetGPSDestBearing(TTiffLongWordFraction value);
    TGPSDistanceRef GPSDestDistanceRef() const;
    void SetGPSDestDistanceRef(TGPSDistanceRef value);
    TTiffLongWordFraction GPSDestDistance() const;
    void SetGPSDestDistance(TTiffLongWordFraction value);
    uint16_t GPSDifferential() const;
    void SetGPSDifferential(uint16_t value);
    std::string GPSDateStamp() const;
    void SetGPSDateStamp(const std::string& value);
    TTiffLongWordFraction GPSTimeStampHour() const { return GetGPSTimeStamp(0); }
    void SetGPSTimeStampHour(TTiffLongWordFraction value) { SetGPSTimeStamp(0, value); }
    TTiffLongWordFraction GPSTimeStampMinute() const { return GetGPSTimeStamp(1); }
    void SetGPSTimeStampMinute(TTiffLongWordFraction value) { SetGPSTimeStamp(1, value); }
    TTiffLongWordFraction GPSTimeStampSecond() const { return GetGPSTimeStamp(2); }
    void SetGPSTimeStampSecond(TTiffLongWordFraction value) { SetGPSTimeStamp(2, value); }
    // The date stamp and time stamp together, in UTC.
    TDateTimeTagValue GPSDateTimeUTC() const;
    void SetGPSDateTimeUTC(TDateTimeTagValue value);

    // IFD1.
    TTiffOrientation ThumbnailOrientation() const { return GetOrientation(esThumbnail); }
    void SetThumbnailOrientation(TTiffOrientation value) { SetOrientation(esThumbnail, value); }
    TCustomExifResolution& ThumbnailResolution() { return FThumbnailResolution; }
    void SetThumbnailResolution(const TCustomExifResolution* value) { FThumbnailResolution.Assign(value); }

    // Reads every typed property and writes it back: values re-stored in their setters' form,
    // missing and out-of-range ones removed, everything mirrored into XMP under the policy.
    void Rewrite();
    // DateTime, DateTimeOriginal and DateTimeDigitized.
    void SetAllDateTimeValues(TDateTimeTagValue newValue);
    // 1000 / 2^ShutterSpeedValue; 0 when that is missing.
    long double ShutterSpeedInMSecs() const;

    // Called by every section on every change.
    virtual void Changed(TExifSection* section);
    // The maker note's data changes or goes: its parsed form no longer holds.
    virtual void ResetMakerNoteType();

    // Loads an Exif block (optionally behind "Exif" 00 00) or a TIFF file at the stream's position;
    // never reports a change. Raises EInvalidTiffData for a bad header.
    void LoadTiffStructure(TStream& stream, bool tiffFile);
    // Loads what a container's reader found (ReadContainerMetadata): its TIFF structure or a
    // CR3's parts, its packet and its IPTC data; never reports a change. Raises as
    // LoadTiffStructure does.
    void LoadContainerMetadata(const TContainerMetadata& found);
    // A CR3's four TIFF structures, into the general, details, GPS and maker note places as if
    // they had been one structure.
    void LoadCanonRawParts(const TCanonRawMetadata& parts);
    // The class of a loaded note: the first registered one, tested from the last, whose format
    // test it passes, else the headerless one.
    void DetectMakerNoteType(TExifTag& note);

    // Walks the six sections, the maker note's last.
    class TEnumerator {
    public:
        explicit TEnumerator(TCustomExifData& client) : FClient(&client) {}
        bool MoveNext();
        TExifSection* Current() const { return &FClient->GetSection(FSection); }

    private:
        TCustomExifData* FClient;
        bool FDoneFirst = false;
        TExifSectionKind FSection = esGeneral;
    };
    TEnumerator GetEnumerator() { return TEnumerator(*this); }

protected:
    // Sections are extendable in TExifData only.
    explicit TCustomExifData(bool extendableSections);
    void ThumbnailChanged(TJPEGImage& sender);
    // A JPEG thumbnail has no strips: the tags of an uncompressed one would point into whatever
    // bytes lie at their old offsets.
    void RemoveStripThumbnailTags();
    // Makes the thumbnail directory describe the JPEG thumbnail written with it: no strip tags, and
    // the resolution Exif requires of it (72 dpi where nothing says otherwise).
    void DescribeJPEGThumbnail();
    // Runs a load: never reports a change and always ends unmodified.
    template <class F>
    void Loading(F&& load);

    TJPEGMetadataKinds FMetadataInSource;

    // ExifImageWidth or ExifImageHeight; a null name leaves the XMP packet alone.
    void SetPixelDimension(TTiffTagID id, TLongWordTagValue value, const char* xmpName);

private:
    // The sections the typed properties read and write; never the maker note's.
    TExifSection& Section(TExifSectionKind kind) const { return *FSections[kind]; }
    std::string GetString(TExifSectionKind section, TTiffTagID id) const;
    void SetString(TExifSectionKind section, TTiffTagID id, const std::string& value, TXMPNamespace schema,
                   const char* xmpName, TXMPPropertyKind kind = xpSimple);
    void SetWindowsString(TTiffTagID id, const std::string& value, TXMPNamespace schema, const char* xmpName,
                          TXMPPropertyKind kind);
    TTiffLongWordFraction GetFraction(TExifSectionKind section, TTiffTagID id) const;
    void SetFraction(TExifSectionKind section, TTiffTagID id, TTiffLongWordFraction value,
                     const char* xmpName);
    TTiffLongIntFraction GetSignedFraction(TTiffTagID id) const;
    void SetSignedFraction(TTiffTagID id, TTiffLongIntFraction value, const char* xmpName);
    uint16_t GetCode(TExifSectionKind section, TTiffTagID id, int maxLowByte) const;
    void SetCode(TExifSectionKind section, TTiffTagID id, uint16_t value, const char* xmpName,
                 bool signedByte);
    uint8_t GetByteCode(TTiffTagID id, uint8_t maxValue) const;
    void SetByteCode(TTiffTagID id, uint8_t value, const char* xmpName);
    char GetGPSLetter(TTiffTagID id) const;
    void SetGPSLetter(TTiffTagID id, const char* letter);
    TTiffOrientation GetOrientation(TExifSectionKind section) const;
    void SetOrientation(TExifSectionKind section, TTiffOrientation value);
    TTiffLongWordFraction GetGPSTimeStamp(int element) const;
    void SetGPSTimeStamp(int element, TTiffLongWordFraction value);

    bool FAlwaysWritePreciseTimes = false;
    bool FChangedWhileUpdating = false;
    TIPTCData FEmbeddedIPTC;
    TEndianness FEndianness = SmallEndian;
    bool FEnforceASCII = true;
    bool FEnsureEnumsInRange = true;
    TExifMakerNoteClass FMakerNoteType = &TUnrecognizedMakerNote;
    std::unique_ptr<TExifMakerNote> FMakerNoteValue;
    bool FModified = false;
    std::array<std::unique_ptr<TExifSection>, 7> FSections;
    std::unique_ptr<TJPEGImage> FThumbnailOrNil;
    int FUpdateCount = 0;
    // Reading a property may parse the packet's waiting block.
    mutable TXMPPacket FXMPPacket;
    // Hold only a reference back to the container; declared after everything they read.
    TExifVersion FExifVersion{*this};
    TFlashPixVersion FFlashPixVersion{*this};
    TGPSVersion FGPSVersion{*this};
    TInteropVersion FInteropVersion{*this};
    TExifFlashInfo FFlash{*this};
    TImageResolution FResolution{*this};
    TFocalPlaneResolution FFocalPlaneResolution{*this};
    TThumbnailResolution FThumbnailResolution{*this};
    TISOSpeedRatings FISOSpeedRatings{*this};
    TGPSLatitude FGPSLatitude{*this, ttGPSLatitude};
    TGPSLongitude FGPSLongitude{*this, ttGPSLongitude};
    TGPSLatitude FGPSDestLatitude{*this, ttGPSDestLatitude};
    TGPSLongitude FGPSDestLongitude{*this, ttGPSDestLongitude};
};

// Brackets changes in the container's update count, when there is a container.
class TUpdateBracket {
public:
    explicit TUpdateBracket(TCustomExifData* owner) : FOwner(owner) {
        if (FOwner != nullptr) FOwner->BeginUpdate();
    }
    ~TUpdateBracket() {
        if (FOwner != nullptr) FOwner->EndUpdate();
    }
    TUpdateBracket(const TUpdateBracket&) = delete;
    TUpdateBracket& operator=(const TUpdateBracket&) = delete;

private:
    TCustomExifData* FOwner;
};

template <class F>
void TCustomExifData::Loading(F&& load) {
    BeginUpdate();
    try {
        load();
    } catch (...) {
        FChangedWhileUpdating = false;
        EndUpdate();
        FModified = false;
        throw;
    }
    FChangedWhileUpdating = false;
    EndUpdate();
    FModified = false;
}

}  // namespace lumivo
