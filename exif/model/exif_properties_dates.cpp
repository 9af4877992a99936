// The date-time properties and their sub-second tags, and Rewrite, which re-stores every typed
// property in the form its setter writes.
#include "exif/model/custom_exif_data.h"
#include "exif/model/exif_section.h"
#include "exif/tiff/tag_ids.h"

namespace lumivo {

// The getter passes the sub-second tag alongside the main tag, so the section reads the two as one
// date-time value from the general section.
TDateTimeTagValue TCustomExifData::DateTime() const {
    return Section(esGeneral).GetDateTimeValue(ttDateTime, ttSubsecTime);
}
// The tag pair and the XMP property under the TIFF schema are written by the same call, so the
// packet stays in step with the Exif value.
void TCustomExifData::SetDateTime(TDateTimeTagValue value) {
    Section(esGeneral).SetDateTimeValue(ttDateTime, ttSubsecTime, value);
    FXMPPacket.UpdateDateTimeProperty(xsTIFF, "DateTime", value, false);
}

// The original and digitized times live in the details section and are mirrored under the Exif
// schema rather than the TIFF one.
TDateTimeTagValue TCustomExifData::DateTimeOriginal() const {
    return Section(esDetails).GetDateTimeValue(ttDateTimeOriginal, ttSubsecTimeOriginal);
}
void TCustomExifData::SetDateTimeOriginal(TDateTimeTagValue value) {
    Section(esDetails).SetDateTimeValue(ttDateTimeOriginal, ttSubsecTimeOriginal, value);
    FXMPPacket.UpdateDateTimeProperty(xsExif, "DateTimeOriginal", value, false);
}

TDateTimeTagValue TCustomExifData::DateTimeDigitized() const {
    return Section(esDetails).GetDateTimeValue(ttDateTimeDigitized, ttSubsecTimeDigitized);
}
void TCustomExifData::SetDateTimeDigitized(TDateTimeTagValue value) {
    Section(esDetails).SetDateTimeValue(ttDateTimeDigitized, ttSubsecTimeDigitized, value);
    FXMPPacket.UpdateDateTimeProperty(xsExif, "DateTimeDigitized", value, false);
}

// The bracket groups the three setters into one update; each writes its tag pair and its XMP
// mirror, so all three end up holding the same value.
void TCustomExifData::SetAllDateTimeValues(TDateTimeTagValue newValue) {
    TUpdateBracket bracket(this);
    SetDateTime(newValue);
    SetDateTimeOriginal(newValue);
    SetDateTimeDigitized(newValue);
}

// Each typed property is read through its getter and handed straight back to its setter, so it is
// stored again in the form that setter writes and its XMP mirror is refreshed. The bracket makes
// the whole pass one update. For the properties passed by address, the getter's result is handed
// over by address.
void TCustomExifData::Rewrite() {
    TUpdateBracket bracket(this);
    SetCameraMake(CameraMake());
    SetCameraModel(CameraModel());
    SetCopyright(Copyright());
    SetDateTime(DateTime());
    SetImageDescription(ImageDescription());
    SetOrientation(Orientation());
    SetResolution(&Resolution());
    SetSoftware(Software());
    SetAuthor(Author());
    SetComments(Comments());
    SetKeywords(Keywords());
    SetSubject(Subject());
    SetTitle(Title());
    // The getter falls back to the XMP Rating when the tag is absent, so this line can turn an
    // XMP-only rating into a stored tag.
    SetUserRating(UserRating());
    SetApertureValue(ApertureValue());
    SetBrightnessValue(BrightnessValue());
    SetColorSpace(ColorSpace());
    SetContrast(Contrast());
    SetCompressedBitsPerPixel(CompressedBitsPerPixel());
    SetDateTimeOriginal(DateTimeOriginal());
    SetDateTimeDigitized(DateTimeDigitized());
    SetDigitalZoomRatio(DigitalZoomRatio());
    SetExifVersion(&ExifVersion());
    SetExifImageWidth(ExifImageWidth());
    SetExifImageHeight(ExifImageHeight());
    SetExposureBiasValue(ExposureBiasValue());
    SetExposureIndex(ExposureIndex());
    SetExposureMode(ExposureMode());
    SetExposureProgram(ExposureProgram());
    SetExposureTime(ExposureTime());
    SetFileSource(FileSource());
    SetFlash(&Flash());
    SetFlashPixVersion(&FlashPixVersion());
    SetFNumber(FNumber());
    SetFocalLength(FocalLength());
    // When the tag is absent the getter derives a value from the focal length and the image size,
    // so this line can store a computed value as a new tag.
    SetFocalLengthIn35mmFilm(FocalLengthIn35mmFilm());
    SetFocalPlaneResolution(&FocalPlaneResolution());
    SetGainControl(GainControl());
    SetImageUniqueID(ImageUniqueID());
    SetLightSource(LightSource());
    SetMaxApertureValue(MaxApertureValue());
    SetMeteringMode(MeteringMode());
    SetRelatedSoundFile(RelatedSoundFile());
    SetCustomRendered(CustomRendered());
    SetSaturation(Saturation());
    SetSceneCaptureType(SceneCaptureType());
    SetSceneType(SceneType());
    SetSensingMethod(SensingMethod());
    SetSharpness(Sharpness());
    SetShutterSpeedValue(ShutterSpeedValue());
    SetSpectralSensitivity(SpectralSensitivity());
    SetSubjectDistance(SubjectDistance());
    SetSubjectDistanceRange(SubjectDistanceRange());
    SetSubjectLocation(SubjectLocation());
    SetGPSVersion(&GPSVersion());
    SetGPSLatitude(&GPSLatitude());
    SetGPSLongitude(&GPSLongitude());
    // A missing reference reads as 255, which the setter treats as a removal, so an absent tag
    // stays absent.
    SetGPSAltitudeRef(GPSAltitudeRef());
    SetGPSAltitude(GPSAltitude());
    SetGPSSatellites(GPSSatellites());
    SetGPSStatus(GPSStatus());
    SetGPSMeasureMode(GPSMeasureMode());
    SetGPSDOP(GPSDOP());
    SetGPSSpeedRef(GPSSpeedRef());
    SetGPSSpeed(GPSSpeed());
    SetGPSTrackRef(GPSTrackRef());
    SetGPSTrack(GPSTrack());
    SetGPSImgDirectionRef(GPSImgDirectionRef());
    SetGPSImgDirection(GPSImgDirection());
    SetGPSMapDatum(GPSMapDatum());
    SetGPSDestLatitude(&GPSDestLatitude());
    SetGPSDestLongitude(&GPSDestLongitude());
    SetGPSDestBearingRef(GPSDestBearingRef());
    SetGPSDestBearing(GPSDestBearing());
    SetGPSDestDistanceRef(GPSDestDistanceRef());
    SetGPSDestDistance(GPSDestDistance());
    SetGPSDifferential(GPSDifferential());
    // When only a time stamp exists, the getter borrows the day from DateTime or DateTimeOriginal.
    // When only a date stamp exists, it returns midnight. Writing the result back can therefore
    // add a date stamp, or a time stamp of 0/1, 0/1, 0/1, that was not stored before.
    SetGPSDateTimeUTC(GPSDateTimeUTC());
    SetThumbnailOrientation(ThumbnailOrientation());
    SetThumbnailResolution(&ThumbnailResolution());
}

}  // namespace lumivo
