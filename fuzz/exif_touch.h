// Reads everything a loaded Exif container offers, the way `lumivo-cli show` and `tags` do: every
// section's tags, the maker note, the thumbnail, the embedded IPTC data and every typed property.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string>

#include "exif/model/exif_data.h"
#include "exif/model/exif_section.h"
#include "fuzz/fuzz_support.h"

namespace lumivo::fuzz {

// Each Touched overload turns a value into a size that callers add into one running sum; a string
// counts as its length.
inline size_t Touched(const std::string& text) {
    return text.size();
}

// A fraction counts as the length of its text form, so AsString runs on every fraction whatever
// its value.
template <class T>
size_t Touched(TTiffFraction<T> value) {
    return value.AsString().size();
}

// A missing or invalid value counts 0 and is never converted; only a present value goes through
// ToString.
template <class T>
size_t Touched(TIntegerTagValue<T> value) {
    return value.MissingOrInvalid() ? 0 : value.ToString().size();
}

// As with integer values, ToString runs only on a date-time that is present and valid.
inline size_t Touched(TDateTimeTagValue value) {
    return value.MissingOrInvalid() ? 0 : value.ToString().size();
}

// Adds the text lengths of the whole coordinate and of its degrees, minutes and seconds, plus the
// direction as a number, so each part's conversion runs; it takes any type with these members, as
// used for the GPS and destination latitude and longitude.
template <class TCoordinate>
size_t TouchedCoordinate(const TCoordinate& coordinate) {
    return coordinate.AsString().size() + coordinate.Degrees().AsString().size() +
           coordinate.Minutes().AsString().size() + coordinate.Seconds().AsString().size() +
           static_cast<size_t>(coordinate.Direction());
}

// Starts from the section's load error bits, then adds for each tag its ID, data type, element
// count, text length, element texts, IPTC flag and the byte sum of its data.
inline size_t TouchTags(TExifSection& section) {
    size_t sum = section.LoadErrors().Bits();
    for (TExifTag* tag : section.Tags()) {
        sum += tag->ID() + tag->DataType() + static_cast<size_t>(tag->ElementCount());
        sum += tag->AsString().size();
        // Element texts are what `tags` prints for long values; a few show the conversion.
        int shown = std::min(tag->ElementCount(), 16);
        for (int i = 0; i < shown; ++i) {
            // Each element conversion has its own Tolerating, so one that throws the library's
            // exception skips only that element, not the rest of the tag.
            Tolerating([&] { sum += tag->GetElementAsString(i).size(); });
        }
        sum += static_cast<size_t>(tag->IsIPTCBlock());
        // ReadAll rewinds the tag's data stream to 0 and reads all of it through the stream.
        sum += ReadAll(tag->Data());
    }
    return sum;
}

// The whole walk sits in one Tolerating: an exception in any record ends the walk, but what was
// already added to sum stays, as sum is captured by reference; empty data counts 0.
inline size_t TouchIPTC(TIPTCData& iptc) {
    size_t sum = 0;
    Tolerating([&] {
        if (iptc.Empty()) return;
        auto records = iptc.GetEnumerator();
        for (TIPTCSection* record : records) {
            for (TIPTCTag* tag : record->Tags()) sum += tag->ID() + tag->AsString().size();
        }
    });
    return sum;
}

// Each getter on its own, as `show` runs them: one that fails must not hide the others.
inline size_t TouchProperties(TExifData& d) {
    size_t sum = 0;
    // Wraps each getter in its own Tolerating; a getter that throws adds nothing and the next one
    // still runs.
    auto read = [&sum](auto&& getter) { Tolerating([&] { sum += getter(); }); };
    read([&] { return Touched(d.CameraMake()); });
    read([&] { return Touched(d.CameraModel()); });
    read([&] { return Touched(d.ImageDescription()); });
    read([&] { return Touched(d.Software()); });
    read([&] { return Touched(d.Copyright()); });
    read([&] { return Touched(d.DateTime()); });
    read([&] { return static_cast<size_t>(d.Orientation()); });
    read([&] { return Touched(d.Resolution().ToString()); });
    read([&] { return Touched(d.Author()); });
    read([&] { return Touched(d.Comments()); });
    read([&] { return Touched(d.Title()); });
    // Keywords count twice: as one text and as the size of the list GetKeywords gives.
    read([&] { return Touched(d.Keywords()) + d.GetKeywords().size(); });
    read([&] { return Touched(d.Subject()); });
    read([&] { return static_cast<size_t>(d.UserRating()); });
    read([&] { return Touched(d.ApertureValue()); });
    read([&] { return Touched(d.BrightnessValue()); });
    read([&] { return Touched(d.CompressedBitsPerPixel()); });
    read([&] { return Touched(d.DateTimeOriginal()); });
    read([&] { return Touched(d.DateTimeDigitized()); });
    read([&] { return Touched(d.DigitalZoomRatio()); });
    read([&] { return Touched(d.ExifVersion().AsString()); });
    read([&] { return Touched(d.ExifImageWidth()); });
    read([&] { return Touched(d.ExifImageHeight()); });
    read([&] { return Touched(d.ExposureBiasValue()); });
    read([&] { return Touched(d.ExposureIndex()); });
    read([&] { return Touched(d.ExposureTime()); });
    read([&] { return static_cast<size_t>(d.FileSource()); });
    // All flash parts are read in one step, so an exception from any part drops the whole flash
    // sum.
    read([&] {
        TExifFlashInfo& flash = d.Flash();
        return static_cast<size_t>(flash.Fired()) + static_cast<size_t>(flash.Mode()) +
               static_cast<size_t>(flash.Present()) + static_cast<size_t>(flash.RedEyeReduction()) +
               static_cast<size_t>(flash.StrobeLight()) + Touched(flash.StrobeEnergy()) +
               static_cast<size_t>(flash.MissingOrInvalid());
    });
    read([&] { return Touched(d.FlashPixVersion().AsString()); });
    read([&] { return Touched(d.FNumber()); });
    read([&] { return Touched(d.FocalLength()); });
    read([&] { return Touched(d.FocalLengthIn35mmFilm()); });
    read([&] { return Touched(d.FocalPlaneResolution().ToString()); });
    read([&] { return Touched(d.ImageUniqueID()); });
    // Adds the ratings' text length and then every rating value, indices 0 to Count() - 1; a count
    // of 0 adds only the text.
    read([&] {
        TISOSpeedRatings& ratings = d.ISOSpeedRatings();
        size_t n = Touched(ratings.AsString());
        for (int i = 0; i < ratings.Count(); ++i) n += ratings[i];
        return n;
    });
    read([&] { return Touched(d.LensMake()); });
    read([&] { return Touched(d.LensModel()); });
    read([&] { return Touched(d.LensSerialNumber()); });
    read([&] { return Touched(d.BodySerialNumber()); });
    read([&] { return Touched(d.CameraOwnerName()); });
    read([&] { return Touched(d.MaxApertureValue()); });
    read([&] { return Touched(d.OffsetSchema()); });
    read([&] { return Touched(d.RelatedSoundFile()); });
    read([&] { return static_cast<size_t>(d.SceneType()); });
    read([&] { return Touched(d.ShutterSpeedValue()); });
    read([&] { return Touched(d.SpectralSensitivity()); });
    read([&] { return Touched(d.SubjectDistance()); });
    // The point counts as the sum of its two coordinates.
    read([&] {
        TSmallPoint point = d.SubjectLocation();
        return static_cast<size_t>(point.X + point.Y);
    });
    read([&] { return Touched(d.SubsecTime()); });
    read([&] { return Touched(d.SubsecTimeOriginal()); });
    read([&] { return Touched(d.SubsecTimeDigitized()); });
    read([&] { return Touched(d.InteropTypeName()); });
    read([&] { return Touched(d.InteropVersion().AsString()); });
    read([&] { return Touched(d.GPSVersion().AsString()); });
    read([&] { return TouchedCoordinate(d.GPSLatitude()); });
    read([&] { return TouchedCoordinate(d.GPSLongitude()); });
    read([&] { return Touched(d.GPSAltitude()); });
    read([&] { return Touched(d.GPSSatellites()); });
    read([&] { return static_cast<size_t>(d.GPSStatus()); });
    read([&] { return static_cast<size_t>(d.GPSMeasureMode()); });
    read([&] { return Touched(d.GPSDOP()); });
    read([&] { return static_cast<size_t>(d.GPSSpeedRef()); });
    read([&] { return Touched(d.GPSSpeed()); });
    read([&] { return static_cast<size_t>(d.GPSTrackRef()); });
    read([&] { return Touched(d.GPSTrack()); });
    read([&] { return static_cast<size_t>(d.GPSImgDirectionRef()); });
    read([&] { return Touched(d.GPSImgDirection()); });
    read([&] { return Touched(d.GPSMapDatum()); });
    read([&] { return TouchedCoordinate(d.GPSDestLatitude()); });
    read([&] { return TouchedCoordinate(d.GPSDestLongitude()); });
    read([&] { return static_cast<size_t>(d.GPSDestBearingRef()); });
    read([&] { return Touched(d.GPSDestBearing()); });
    read([&] { return static_cast<size_t>(d.GPSDestDistanceRef()); });
    read([&] { return Touched(d.GPSDestDistance()); });
    read([&] { return Touched(d.GPSDateStamp()); });
    read([&] { return Touched(d.GPSTimeStampHour()); });
    read([&] { return Touched(d.GPSTimeStampMinute()); });
    read([&] { return Touched(d.GPSTimeStampSecond()); });
    read([&] { return Touched(d.GPSDateTimeUTC()); });
    read([&] { return static_cast<size_t>(d.ThumbnailOrientation()); });
    read([&] { return Touched(d.ThumbnailResolution().ToString()); });
    read([&] {
        // The sum starts as size_t, so the other enumerated getters are added in size_t rather
        // than in their own type.
        return size_t{d.Contrast()} + d.CustomRendered() + d.ExposureMode() + d.ExposureProgram() +
               d.GainControl() + d.LightSource() + d.MeteringMode() + d.Saturation() + d.SceneCaptureType() +
               d.SensingMethod() + d.Sharpness() + d.SubjectDistanceRange() + d.GPSDifferential() +
               d.ColorSpace() + d.GPSAltitudeRef();
    });
    // Shutter speed in milliseconds counts only as whether it is positive: 1 or 0.
    read([&] { return static_cast<size_t>(d.ShutterSpeedInMSecs() > 0); });
    return sum;
}

// The sections (the maker note's last, parsed on first access), the note and the thumbnail.
inline size_t TouchContainer(TExifData& data) {
    // Starts from the byte order and the empty flag, which are read outside any Tolerating.
    size_t sum = static_cast<size_t>(data.Endianness()) + static_cast<size_t>(data.Empty());
    // Each section is read in its own Tolerating, so a section that throws does not stop the ones
    // after it; the maker note comes last in the list.
    for (TExifSectionKind kind : {esGeneral, esDetails, esInterop, esGPS, esThumbnail, esMakerNote}) {
        Tolerating([&] { sum += TouchTags(data.GetSection(kind)); });
    }
    Tolerating([&] {
        // MakerNote() is asked for only after HasMakerNote says there is one; any exception in
        // this step drops only the note's part of the sum.
        if (!data.HasMakerNote()) return;
        TExifMakerNote& note = data.MakerNote();
        sum += static_cast<size_t>(note.DataOffsetsType()) + static_cast<size_t>(note.Endianness());
        sum += std::string(note.Class()->Name).size();
    });
    // The thumbnail is read outside any Tolerating, so an exception from it reaches this
    // function's caller.
    if (data.HasThumbnail()) {
        TJPEGImage& thumbnail = data.Thumbnail();
        sum += static_cast<size_t>(thumbnail.Width() + thumbnail.Height()) + thumbnail.Bytes().size();
    }
    // TouchIPTC and TouchProperties catch the library's exceptions themselves, so nothing is
    // wrapped here.
    sum += TouchIPTC(data.EmbeddedIPTC());
    sum += TouchProperties(data);
    return sum;
}

}  // namespace lumivo::fuzz
