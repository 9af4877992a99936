// Tag identifiers the library itself acts on, named once.
#pragma once

#include "exif/tiff/tiff_types.h"

namespace lumivo {

// Pointers from one directory to another.
inline constexpr TTiffTagID ttExifOffset = 34665;
inline constexpr TTiffTagID ttGPSOffset = 34853;
inline constexpr TTiffTagID ttInteropOffset = 40965;
// An array of offsets of child images' directories (DNG raw data, reduced images).
inline constexpr TTiffTagID ttSubIFDs = 330;

// Blocks of other metadata kinds carried in a TIFF directory.
inline constexpr TTiffTagID ttIPTC = 33723;
inline constexpr TTiffTagID ttXMP = 700;

inline constexpr TTiffTagID ttImageWidth = 256;
inline constexpr TTiffTagID ttImageLength = 257;
inline constexpr TTiffTagID ttBitsPerSample = 258;
inline constexpr TTiffTagID ttCompression = 259;
inline constexpr TTiffTagID ttPhotometricInterpretation = 262;
inline constexpr TTiffTagID ttStripOffsets = 273;
inline constexpr TTiffTagID ttSamplesPerPixel = 277;
inline constexpr TTiffTagID ttRowsPerStrip = 278;
inline constexpr TTiffTagID ttStripByteCounts = 279;
inline constexpr TTiffTagID ttPlanarConfiguration = 284;
inline constexpr TTiffTagID ttTileOffsets = 324;
inline constexpr TTiffTagID ttTileByteCounts = 325;
inline constexpr TTiffTagID ttJPEGInterchangeFormat = 513;
inline constexpr TTiffTagID ttJPEGInterchangeFormatLength = 514;
inline constexpr TTiffTagID ttExifImageWidth = 40962;
inline constexpr TTiffTagID ttExifImageHeight = 40963;
inline constexpr TTiffTagID ttMakerNote = 37500;
// Present in the main directory of every DNG file.
inline constexpr TTiffTagID ttDNGVersion = 50706;
// The camera's serial number, as a DNG file names it in its main directory.
inline constexpr TTiffTagID ttCameraSerialNumber = 50735;
// Data a raw converter kept from the original raw file, among it the camera's maker note.
inline constexpr TTiffTagID ttDNGPrivateData = 50740;
// A Panasonic RW2's main directory keeps its full-size JPEG preview in this one.
inline constexpr TTiffTagID ttPanasonicJpgFromRaw = 46;
// An Olympus maker note points to its camera settings, which say where an ORF's preview lies.
inline constexpr TTiffTagID ttOlympusCameraSettings = 0x2020;
inline constexpr TTiffTagID ttOlympusPreviewImageStart = 0x0101;
inline constexpr TTiffTagID ttOlympusPreviewImageLength = 0x0102;

// Tags of the main directory (IFD0) and of the thumbnail's (IFD1).
inline constexpr TTiffTagID ttImageDescription = 270;
inline constexpr TTiffTagID ttMake = 271;
inline constexpr TTiffTagID ttModel = 272;
inline constexpr TTiffTagID ttOrientation = 274;
inline constexpr TTiffTagID ttXResolution = 282;
inline constexpr TTiffTagID ttYResolution = 283;
inline constexpr TTiffTagID ttResolutionUnit = 296;
inline constexpr TTiffTagID ttSoftware = 305;
inline constexpr TTiffTagID ttDateTime = 306;
inline constexpr TTiffTagID ttArtist = 315;
inline constexpr TTiffTagID ttCopyright = 33432;
inline constexpr TTiffTagID ttUserRating = 18246;
inline constexpr TTiffTagID ttWindowsTitle = 40091;
inline constexpr TTiffTagID ttWindowsComments = 40092;
inline constexpr TTiffTagID ttWindowsAuthor = 40093;
inline constexpr TTiffTagID ttWindowsKeywords = 40094;
inline constexpr TTiffTagID ttWindowsSubject = 40095;

// Tags of the Exif sub-directory.
inline constexpr TTiffTagID ttExposureTime = 33434;
inline constexpr TTiffTagID ttFNumber = 33437;
inline constexpr TTiffTagID ttExposureProgram = 34850;
inline constexpr TTiffTagID ttSpectralSensitivity = 34852;
inline constexpr TTiffTagID ttISOSpeedRatings = 34855;
inline constexpr TTiffTagID ttExifVersion = 36864;
inline constexpr TTiffTagID ttDateTimeOriginal = 36867;
inline constexpr TTiffTagID ttDateTimeDigitized = 36868;
inline constexpr TTiffTagID ttOffsetTime = 36880;
inline constexpr TTiffTagID ttOffsetTimeOriginal = 36881;
inline constexpr TTiffTagID ttOffsetTimeDigitized = 36882;
inline constexpr TTiffTagID ttCompressedBitsPerPixel = 37122;
inline constexpr TTiffTagID ttShutterSpeedValue = 37377;
inline constexpr TTiffTagID ttApertureValue = 37378;
inline constexpr TTiffTagID ttBrightnessValue = 37379;
inline constexpr TTiffTagID ttExposureBiasValue = 37380;
inline constexpr TTiffTagID ttMaxApertureValue = 37381;
inline constexpr TTiffTagID ttSubjectDistance = 37382;
inline constexpr TTiffTagID ttMeteringMode = 37383;
inline constexpr TTiffTagID ttLightSource = 37384;
inline constexpr TTiffTagID ttFlash = 37385;
inline constexpr TTiffTagID ttFocalLength = 37386;
inline constexpr TTiffTagID ttUserComment = 37510;
inline constexpr TTiffTagID ttSubsecTime = 37520;
inline constexpr TTiffTagID ttSubsecTimeOriginal = 37521;
inline constexpr TTiffTagID ttSubsecTimeDigitized = 37522;
inline constexpr TTiffTagID ttFlashPixVersion = 40960;
inline constexpr TTiffTagID ttColorSpace = 40961;
inline constexpr TTiffTagID ttRelatedSoundFile = 40964;
inline constexpr TTiffTagID ttFlashEnergy = 41483;
inline constexpr TTiffTagID ttFocalPlaneXResolution = 41486;
inline constexpr TTiffTagID ttFocalPlaneYResolution = 41487;
inline constexpr TTiffTagID ttFocalPlaneResolutionUnit = 41488;
inline constexpr TTiffTagID ttSubjectLocation = 41492;
inline constexpr TTiffTagID ttExposureIndex = 41493;
inline constexpr TTiffTagID ttSensingMethod = 41495;
inline constexpr TTiffTagID ttFileSource = 41728;
inline constexpr TTiffTagID ttSceneType = 41729;
inline constexpr TTiffTagID ttCustomRendered = 41985;
inline constexpr TTiffTagID ttExposureMode = 41986;
inline constexpr TTiffTagID ttDigitalZoomRatio = 41988;
inline constexpr TTiffTagID ttFocalLengthIn35mmFilm = 41989;
inline constexpr TTiffTagID ttSceneCaptureType = 41990;
inline constexpr TTiffTagID ttGainControl = 41991;
inline constexpr TTiffTagID ttContrast = 41992;
inline constexpr TTiffTagID ttSaturation = 41993;
inline constexpr TTiffTagID ttSharpness = 41994;
inline constexpr TTiffTagID ttSubjectDistanceRange = 41996;
inline constexpr TTiffTagID ttImageUniqueID = 42016;
inline constexpr TTiffTagID ttCameraOwnerName = 42032;
inline constexpr TTiffTagID ttBodySerialNumber = 42033;
inline constexpr TTiffTagID ttLensMake = 42035;
inline constexpr TTiffTagID ttLensModel = 42036;
inline constexpr TTiffTagID ttLensSerialNumber = 42037;
inline constexpr TTiffTagID ttOffsetSchema = 59933;

// Tags of the interoperability directory.
inline constexpr TTiffTagID ttInteropIndex = 1;
inline constexpr TTiffTagID ttInteropVersion = 2;

// Tags of the GPS directory.
inline constexpr TTiffTagID ttGPSVersionID = 0;
inline constexpr TTiffTagID ttGPSLatitudeRef = 1;
inline constexpr TTiffTagID ttGPSLatitude = 2;
inline constexpr TTiffTagID ttGPSLongitudeRef = 3;
inline constexpr TTiffTagID ttGPSLongitude = 4;
inline constexpr TTiffTagID ttGPSAltitudeRef = 5;
inline constexpr TTiffTagID ttGPSAltitude = 6;
inline constexpr TTiffTagID ttGPSTimeStamp = 7;
inline constexpr TTiffTagID ttGPSSatellites = 8;
inline constexpr TTiffTagID ttGPSStatus = 9;
inline constexpr TTiffTagID ttGPSMeasureMode = 10;
inline constexpr TTiffTagID ttGPSDOP = 11;
inline constexpr TTiffTagID ttGPSSpeedRef = 12;
inline constexpr TTiffTagID ttGPSSpeed = 13;
inline constexpr TTiffTagID ttGPSTrackRef = 14;
inline constexpr TTiffTagID ttGPSTrack = 15;
inline constexpr TTiffTagID ttGPSImgDirectionRef = 16;
inline constexpr TTiffTagID ttGPSImgDirection = 17;
inline constexpr TTiffTagID ttGPSMapDatum = 18;
inline constexpr TTiffTagID ttGPSDestLatitudeRef = 19;
inline constexpr TTiffTagID ttGPSDestLatitude = 20;
inline constexpr TTiffTagID ttGPSDestLongitudeRef = 21;
inline constexpr TTiffTagID ttGPSDestLongitude = 22;
inline constexpr TTiffTagID ttGPSDestBearingRef = 23;
inline constexpr TTiffTagID ttGPSDestBearing = 24;
inline constexpr TTiffTagID ttGPSDestDistanceRef = 25;
inline constexpr TTiffTagID ttGPSDestDistance = 26;
inline constexpr TTiffTagID ttGPSDateStamp = 29;
inline constexpr TTiffTagID ttGPSDifferential = 30;

// IPTC-IIM datasets of the application record (2) that hold a date or a time of day.
inline constexpr uint8_t itDateCreated = 55;
inline constexpr uint8_t itTimeCreated = 60;
inline constexpr uint8_t itDigitalCreationDate = 62;
inline constexpr uint8_t itDigitalCreationTime = 63;

// Entries of makers' notes that name the camera's or lens's serial number or its owner.
inline constexpr TTiffTagID ttCanonOwnerName = 9;
inline constexpr TTiffTagID ttCanonSerialNumber = 12;
inline constexpr TTiffTagID ttCanonInternalSerialNumber = 150;
inline constexpr TTiffTagID ttNikonSerialNumber = 29;
inline constexpr TTiffTagID ttNikonCameraSerialNumber = 160;
inline constexpr TTiffTagID ttPanasonicInternalSerialNumber = 37;
inline constexpr TTiffTagID ttPentaxSerialNumber = 553;

}  // namespace lumivo
