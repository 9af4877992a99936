/*
 * Maps a tag number to its standard name by binary search in one of three sorted constant tables,
 * picked by the kind of section the tag sits in. IFD0, IFD1 and the Exif sub-directory share one
 * table. GPS and interoperability tags have tables of their own because their numbers overlap each
 * other's and the main ones. Maker-note sections always get an empty name. A compile-time check
 * keeps every table strictly ascending, which the binary search relies on.
 */
#include "exif/model/tag_names.h"

#include <algorithm>
#include <span>
#include <utility>

namespace lumivo {

namespace {

using TNamedTag = std::pair<TTiffTagID, std::string_view>;

// IFD0, IFD1 and the Exif sub-directory share one numbering; sorted by ID.
constexpr TNamedTag MainTags[] = {
    {0x00FE, "NewSubfileType"},
    {0x00FF, "SubfileType"},
    {0x0100, "ImageWidth"},
    {0x0101, "ImageLength"},
    {0x0102, "BitsPerSample"},
    {0x0103, "Compression"},
    {0x0106, "PhotometricInterpretation"},
    {0x0107, "Threshholding"},
    {0x010A, "FillOrder"},
    {0x010D, "DocumentName"},
    {0x010E, "ImageDescription"},
    {0x010F, "Make"},
    {0x0110, "Model"},
    {0x0111, "StripOffsets"},
    {0x0112, "Orientation"},
    {0x0115, "SamplesPerPixel"},
    {0x0116, "RowsPerStrip"},
    {0x0117, "StripByteCounts"},
    {0x0118, "MinSampleValue"},
    {0x0119, "MaxSampleValue"},
    {0x011A, "XResolution"},
    {0x011B, "YResolution"},
    {0x011C, "PlanarConfiguration"},
    {0x011D, "PageName"},
    {0x011E, "XPosition"},
    {0x011F, "YPosition"},
    {0x0122, "GrayResponseUnit"},
    {0x0123, "GrayResponseCurve"},
    {0x0128, "ResolutionUnit"},
    {0x0129, "PageNumber"},
    {0x012D, "TransferFunction"},
    {0x0131, "Software"},
    {0x0132, "DateTime"},
    {0x013B, "Artist"},
    {0x013C, "HostComputer"},
    {0x013D, "Predictor"},
    {0x013E, "WhitePoint"},
    {0x013F, "PrimaryChromaticities"},
    {0x0140, "ColorMap"},
    {0x0141, "HalftoneHints"},
    {0x0142, "TileWidth"},
    {0x0143, "TileLength"},
    {0x0144, "TileOffsets"},
    {0x0145, "TileByteCounts"},
    {0x014A, "SubIFDs"},
    {0x0152, "ExtraSamples"},
    {0x0153, "SampleFormat"},
    {0x0201, "JPEGInterchangeFormat"},
    {0x0202, "JPEGInterchangeFormatLength"},
    {0x0211, "YCbCrCoefficients"},
    {0x0212, "YCbCrSubSampling"},
    {0x0213, "YCbCrPositioning"},
    {0x0214, "ReferenceBlackWhite"},
    {0x02BC, "XMLPacket"},
    {0x4746, "Rating"},
    {0x4749, "RatingPercent"},
    {0x8298, "Copyright"},
    {0x829A, "ExposureTime"},
    {0x829D, "FNumber"},
    {0x83BB, "IPTCNAA"},
    {0x8649, "ImageResources"},
    {0x8769, "ExifIFDPointer"},
    {0x8773, "InterColorProfile"},
    {0x8822, "ExposureProgram"},
    {0x8824, "SpectralSensitivity"},
    {0x8825, "GPSInfoIFDPointer"},
    {0x8827, "ISOSpeedRatings"},
    {0x8828, "OECF"},
    {0x8830, "SensitivityType"},
    {0x8831, "StandardOutputSensitivity"},
    {0x8832, "RecommendedExposureIndex"},
    {0x8833, "ISOSpeed"},
    {0x8834, "ISOSpeedLatitudeyyy"},
    {0x8835, "ISOSpeedLatitudezzz"},
    {0x9000, "ExifVersion"},
    {0x9003, "DateTimeOriginal"},
    {0x9004, "DateTimeDigitized"},
    {0x9010, "OffsetTime"},
    {0x9011, "OffsetTimeOriginal"},
    {0x9012, "OffsetTimeDigitized"},
    {0x9101, "ComponentsConfiguration"},
    {0x9102, "CompressedBitsPerPixel"},
    {0x9201, "ShutterSpeedValue"},
    {0x9202, "ApertureValue"},
    {0x9203, "BrightnessValue"},
    {0x9204, "ExposureBiasValue"},
    {0x9205, "MaxApertureValue"},
    {0x9206, "SubjectDistance"},
    {0x9207, "MeteringMode"},
    {0x9208, "LightSource"},
    {0x9209, "Flash"},
    {0x920A, "FocalLength"},
    {0x9214, "SubjectArea"},
    {0x927C, "MakerNote"},
    {0x9286, "UserComment"},
    {0x9290, "SubSecTime"},
    {0x9291, "SubSecTimeOriginal"},
    {0x9292, "SubSecTimeDigitized"},
    {0x9C9B, "XPTitle"},
    {0x9C9C, "XPComment"},
    {0x9C9D, "XPAuthor"},
    {0x9C9E, "XPKeywords"},
    {0x9C9F, "XPSubject"},
    {0xA000, "FlashpixVersion"},
    {0xA001, "ColorSpace"},
    {0xA002, "PixelXDimension"},
    {0xA003, "PixelYDimension"},
    {0xA004, "RelatedSoundFile"},
    {0xA005, "InteroperabilityIFDPointer"},
    {0xA20B, "FlashEnergy"},
    {0xA20C, "SpatialFrequencyResponse"},
    {0xA20E, "FocalPlaneXResolution"},
    {0xA20F, "FocalPlaneYResolution"},
    {0xA210, "FocalPlaneResolutionUnit"},
    {0xA214, "SubjectLocation"},
    {0xA215, "ExposureIndex"},
    {0xA217, "SensingMethod"},
    {0xA300, "FileSource"},
    {0xA301, "SceneType"},
    {0xA302, "CFAPattern"},
    {0xA401, "CustomRendered"},
    {0xA402, "ExposureMode"},
    {0xA403, "WhiteBalance"},
    {0xA404, "DigitalZoomRatio"},
    {0xA405, "FocalLengthIn35mmFilm"},
    {0xA406, "SceneCaptureType"},
    {0xA407, "GainControl"},
    {0xA408, "Contrast"},
    {0xA409, "Saturation"},
    {0xA40A, "Sharpness"},
    {0xA40B, "DeviceSettingDescription"},
    {0xA40C, "SubjectDistanceRange"},
    {0xA420, "ImageUniqueID"},
    {0xA430, "CameraOwnerName"},
    {0xA431, "BodySerialNumber"},
    {0xA432, "LensSpecification"},
    {0xA433, "LensMake"},
    {0xA434, "LensModel"},
    {0xA435, "LensSerialNumber"},
    {0xA500, "Gamma"},
    {0xC4A5, "PrintImageMatching"},
    {0xEA1C, "Padding"},
    {0xEA1D, "OffsetSchema"},
};

// GPS IDs run without gaps from 0x00 to 0x1F. They reuse small numbers that also appear in
// InteropTags, so only the section kind can tell which name applies.
constexpr TNamedTag GPSTags[] = {
    {0x00, "GPSVersionID"},       {0x01, "GPSLatitudeRef"},
    {0x02, "GPSLatitude"},        {0x03, "GPSLongitudeRef"},
    {0x04, "GPSLongitude"},       {0x05, "GPSAltitudeRef"},
    {0x06, "GPSAltitude"},        {0x07, "GPSTimeStamp"},
    {0x08, "GPSSatellites"},      {0x09, "GPSStatus"},
    {0x0A, "GPSMeasureMode"},     {0x0B, "GPSDOP"},
    {0x0C, "GPSSpeedRef"},        {0x0D, "GPSSpeed"},
    {0x0E, "GPSTrackRef"},        {0x0F, "GPSTrack"},
    {0x10, "GPSImgDirectionRef"}, {0x11, "GPSImgDirection"},
    {0x12, "GPSMapDatum"},        {0x13, "GPSDestLatitudeRef"},
    {0x14, "GPSDestLatitude"},    {0x15, "GPSDestLongitudeRef"},
    {0x16, "GPSDestLongitude"},   {0x17, "GPSDestBearingRef"},
    {0x18, "GPSDestBearing"},     {0x19, "GPSDestDistanceRef"},
    {0x1A, "GPSDestDistance"},    {0x1B, "GPSProcessingMethod"},
    {0x1C, "GPSAreaInformation"}, {0x1D, "GPSDateStamp"},
    {0x1E, "GPSDifferential"},    {0x1F, "GPSHPositioningError"},
};

// IDs 0x0001 and 0x0002 here are the same numbers as GPSLatitudeRef and GPSLatitude in GPSTags, so
// a lookup must never search this table for a GPS section or the other way round.
constexpr TNamedTag InteropTags[] = {
    {0x0001, "InteroperabilityIndex"},  {0x0002, "InteroperabilityVersion"},
    {0x1000, "RelatedImageFileFormat"}, {0x1001, "RelatedImageWidth"},
    {0x1002, "RelatedImageLength"},
};

// lower_bound finds the first entry whose ID is not below id. The name is returned only when that
// entry's ID matches exactly. For example, 0x0104 in MainTags lands on 0x0106, and the lookup
// yields an empty view, the "no standard name" answer. The table must be sorted for this to work.
std::string_view Lookup(std::span<const TNamedTag> table, TTiffTagID id) {
    auto at = std::lower_bound(table.begin(), table.end(), id,
                               [](const TNamedTag& t, TTiffTagID v) { return t.first < v; });
    return at != table.end() && at->first == id ? at->second : std::string_view();
}

// A constexpr function so that the static_assert below can run it at compile time. It uses >=
// rather than >, so a duplicated ID fails as well as one out of order.
constexpr bool Sorted(std::span<const TNamedTag> table) {
    for (size_t i = 1; i < table.size(); ++i) {
        if (table[i - 1].first >= table[i].first) return false;
    }
    return true;
}

// Adding an entry in the wrong place or twice stops the build. Without this check lower_bound
// would skip past such names and return nothing, with no error.
static_assert(Sorted(MainTags) && Sorted(GPSTags) && Sorted(InteropTags));

}  // namespace

std::string_view TagName(TExifSectionKindEx kind, TTiffTagID id) {
    // Every kind not listed below, including the main image directories and the Exif
    // sub-directory, falls to the default branch and uses MainTags.
    switch (kind) {
        case esGPS:
            return Lookup(GPSTags, id);
        case esInterop:
            return Lookup(InteropTags, id);
        case esMakerNote:
            // Maker-note tag numbers are not looked up in any table, so every maker-note tag
            // reports no standard name.
            return {};
        default:
            return Lookup(MainTags, id);
    }
}

}  // namespace lumivo
