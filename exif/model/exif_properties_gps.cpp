// The typed properties of the GPS directory that are more than a plain tag: the one-letter
// references, the altitude reference, and the date and time stamps.
#include <cmath>
#include <cstdio>
#include <string>

#include "exif/model/custom_exif_data.h"
#include "exif/model/exif_section.h"
#include "exif/platform/date_time.h"
#include "exif/platform/number_text.h"
#include "exif/tiff/tag_ids.h"

namespace lumivo {

namespace {

// The getter returns 255 when the tag is absent or out of range. The setter treats 255 as a
// request to remove the tag.
constexpr uint8_t MissingAltitudeRef = 255;
constexpr size_t DateStampLength = 10;  // YYYY:MM:DD

// The letter a reference member stores; member 0 stores nothing, which removes the tag.
template <size_t N>
const char* LetterOf(uint8_t member, const char* const (&letters)[N]) {
    // A member past the end of the table gets the same empty string as member 0. For example,
    // member 5 with the three-entry StatusLetters writes "".
    return member < N ? letters[member] : "";
}

// The member whose letter the text starts with (either case); 0 for anything else.
template <size_t N>
uint8_t MemberOf(char first, const char* const (&letters)[N]) {
    // Only ASCII lower-case letters are folded; digits pass unchanged, so "3" still matches
    // MeasureModeLetters. Starting at 1 skips the empty entry 0, so a missing letter '\0' falls
    // through to 0.
    if (first >= 'a' && first <= 'z') first = static_cast<char>(first - 'a' + 'A');
    for (size_t i = 1; i < N; ++i) {
        if (first == letters[i][0]) return static_cast<uint8_t>(i);
    }
    return 0;
}

// The position of each letter is the enum member it decodes to and encodes from. Entry 0 is empty
// in every table, so member 0 always means absent.
constexpr const char* StatusLetters[] = {"", "A", "V"};
constexpr const char* MeasureModeLetters[] = {"", "2", "3"};
constexpr const char* SpeedLetters[] = {"", "K", "M", "N"};
constexpr const char* DirectionLetters[] = {"", "T", "M"};
constexpr const char* DistanceLetters[] = {"", "K", "M", "N"};

// The days of a YYYY:MM:DD date stamp; 0 when the text is not one.
TDateTime DateStampDays(const std::string& text) {
    // Only the three digit fields are parsed; the characters at positions 4 and 7 are skipped
    // over.
    if (text.size() != DateStampLength) return 0;
    int32_t year, month, day;
    if (!TryStrToInt(std::string_view(text).substr(0, 4), year) ||
        !TryStrToInt(std::string_view(text).substr(5, 2), month) ||
        !TryStrToInt(std::string_view(text).substr(8, 2), day))
        return 0;
    TDateTime date;
    // A date the calendar rejects, such as month 13, yields 0, the "no date" value that
    // GPSDateTimeUTC tests.
    return TryEncodeDate(year, month, day, date) ? date : 0;
}

}  // namespace

// An absent or empty tag gives '\0', which MemberOf maps to member 0.
char TCustomExifData::GetGPSLetter(TTiffTagID id) const {
    std::string text = GetString(esGPS, id);
    return text.empty() ? '\0' : text[0];
}

void TCustomExifData::SetGPSLetter(TTiffTagID id, const char* letter) {
    // The XMP name is looked up per tag; when it is empty, nullptr is passed in its place.
    SetString(esGPS, id, letter, xsExif, GPSTagXMPName(id).empty() ? nullptr : GPSTagXMPName(id).c_str());
}

TGPSStatus TCustomExifData::GPSStatus() const {
    return static_cast<TGPSStatus>(MemberOf(GetGPSLetter(ttGPSStatus), StatusLetters));
}
void TCustomExifData::SetGPSStatus(TGPSStatus value) {
    SetGPSLetter(ttGPSStatus, LetterOf(value, StatusLetters));
}

TGPSMeasureMode TCustomExifData::GPSMeasureMode() const {
    return static_cast<TGPSMeasureMode>(MemberOf(GetGPSLetter(ttGPSMeasureMode), MeasureModeLetters));
}
void TCustomExifData::SetGPSMeasureMode(TGPSMeasureMode value) {
    SetGPSLetter(ttGPSMeasureMode, LetterOf(value, MeasureModeLetters));
}

TGPSSpeedRef TCustomExifData::GPSSpeedRef() const {
    return static_cast<TGPSSpeedRef>(MemberOf(GetGPSLetter(ttGPSSpeedRef), SpeedLetters));
}
void TCustomExifData::SetGPSSpeedRef(TGPSSpeedRef value) {
    SetGPSLetter(ttGPSSpeedRef, LetterOf(value, SpeedLetters));
}

TGPSDirectionRef TCustomExifData::GPSTrackRef() const {
    return static_cast<TGPSDirectionRef>(MemberOf(GetGPSLetter(ttGPSTrackRef), DirectionLetters));
}
void TCustomExifData::SetGPSTrackRef(TGPSDirectionRef value) {
    SetGPSLetter(ttGPSTrackRef, LetterOf(value, DirectionLetters));
}

TGPSDirectionRef TCustomExifData::GPSImgDirectionRef() const {
    return static_cast<TGPSDirectionRef>(MemberOf(GetGPSLetter(ttGPSImgDirectionRef), DirectionLetters));
}
void TCustomExifData::SetGPSImgDirectionRef(TGPSDirectionRef value) {
    SetGPSLetter(ttGPSImgDirectionRef, LetterOf(value, DirectionLetters));
}

TGPSDirectionRef TCustomExifData::GPSDestBearingRef() const {
    return static_cast<TGPSDirectionRef>(MemberOf(GetGPSLetter(ttGPSDestBearingRef), DirectionLetters));
}
void TCustomExifData::SetGPSDestBearingRef(TGPSDirectionRef value) {
    SetGPSLetter(ttGPSDestBearingRef, LetterOf(value, DirectionLetters));
}

TGPSDistanceRef TCustomExifData::GPSDestDistanceRef() const {
    return static_cast<TGPSDistanceRef>(MemberOf(GetGPSLetter(ttGPSDestDistanceRef), DistanceLetters));
}
void TCustomExifData::SetGPSDestDistanceRef(TGPSDistanceRef value) {
    // Mirrored under the tag's own name, as the other references are.
    SetString(esGPS, ttGPSDestDistanceRef, LetterOf(value, DistanceLetters), xsExif, "GPSDestDistanceRef");
}

TTiffLongWordFraction TCustomExifData::GPSAltitude() const {
    return GetFraction(esGPS, ttGPSAltitude);
}
void TCustomExifData::SetGPSAltitude(TTiffLongWordFraction value) {
    // The GPS fractions go through SetFraction, which mirrors them under the Exif schema with the
    // name given.
    SetFraction(esGPS, ttGPSAltitude, value, "GPSAltitude");
}
TTiffLongWordFraction TCustomExifData::GPSDOP() const {
    return GetFraction(esGPS, ttGPSDOP);
}
void TCustomExifData::SetGPSDOP(TTiffLongWordFraction value) {
    SetFraction(esGPS, ttGPSDOP, value, "GPSDOP");
}
TTiffLongWordFraction TCustomExifData::GPSSpeed() const {
    return GetFraction(esGPS, ttGPSSpeed);
}
void TCustomExifData::SetGPSSpeed(TTiffLongWordFraction value) {
    SetFraction(esGPS, ttGPSSpeed, value, "GPSSpeed");
}
TTiffLongWordFraction TCustomExifData::GPSTrack() const {
    return GetFraction(esGPS, ttGPSTrack);
}
void TCustomExifData::SetGPSTrack(TTiffLongWordFraction value) {
    SetFraction(esGPS, ttGPSTrack, value, "GPSTrack");
}
TTiffLongWordFraction TCustomExifData::GPSImgDirection() const {
    return GetFraction(esGPS, ttGPSImgDirection);
}
void TCustomExifData::SetGPSImgDirection(TTiffLongWordFraction value) {
    SetFraction(esGPS, ttGPSImgDirection, value, "GPSImgDirection");
}
TTiffLongWordFraction TCustomExifData::GPSDestBearing() const {
    return GetFraction(esGPS, ttGPSDestBearing);
}
void TCustomExifData::SetGPSDestBearing(TTiffLongWordFraction value) {
    SetFraction(esGPS, ttGPSDestBearing, value, "GPSDestBearing");
}
TTiffLongWordFraction TCustomExifData::GPSDestDistance() const {
    return GetFraction(esGPS, ttGPSDestDistance);
}
void TCustomExifData::SetGPSDestDistance(TTiffLongWordFraction value) {
    SetFraction(esGPS, ttGPSDestDistance, value, "GPSDestDistance");
}

uint8_t TCustomExifData::GPSAltitudeRef() const {
    uint8_t value;
    // An absent tag reads as 255, the same value the setter removes.
    if (!Section(esGPS).TryGetByteValue(ttGPSAltitudeRef, 0, value)) return MissingAltitudeRef;
    // The values 0, 1 and 255 pass the test. With range checking off, any byte is returned, so a
    // stored 7 reads as 7; with it on, 7 reads as 255.
    bool known = value == 0 || value == 1 || value == MissingAltitudeRef;
    return !EnsureEnumsInRange() || known ? value : MissingAltitudeRef;
}

void TCustomExifData::SetGPSAltitudeRef(uint8_t value) {
    if (value == MissingAltitudeRef) {
        Section(esGPS).Remove(ttGPSAltitudeRef);
        FXMPPacket.RemoveProperty(xsExif, "GPSAltitudeRef");
        return;
    }
    Section(esGPS).SetByteValue(ttGPSAltitudeRef, 0, value);
    // The XMP text is the byte read as signed, so 1 writes "1" but 200 writes "-56".
    FXMPPacket.UpdateProperty(xsExif, "GPSAltitudeRef", std::to_string(static_cast<int8_t>(value)));
}

TTiffLongWordFraction TCustomExifData::GetGPSTimeStamp(int element) const {
    // The element indexes into the values of the time-stamp tag, one fraction each.
    return Section(esGPS).GetFractionValue(ttGPSTimeStamp, element);
}

void TCustomExifData::SetGPSTimeStamp(int element, TTiffLongWordFraction value) {
    Section(esGPS).SetFractionValue(ttGPSTimeStamp, element, value);
    // One element alone no longer matches the XMP time stamp; a whole update rewrites it.
    if (!Updating()) FXMPPacket.RemoveProperty(xsExif, "GPSTimeStamp");
}

TDateTimeTagValue TCustomExifData::GPSDateTimeUTC() const {
    TDateTime date = DateStampDays(GPSDateStamp());
    TTiffLongWordFraction hour = GPSTimeStampHour(), minute = GPSTimeStampMinute(),
                          second = GPSTimeStampSecond();
    TDateTime time;
    // Each part must be present and below 24, 60 or 60 before encoding. The int casts drop
    // fractions, so hour 14/1, minute 30/1 and second 45/2 give 14:30:22.
    if (!hour.MissingOrInvalid() && !minute.MissingOrInvalid() && !second.MissingOrInvalid() &&
        hour.Quotient() < 24 && minute.Quotient() < 60 && second.Quotient() < 60 &&
        TryEncodeTime(static_cast<int>(hour.Quotient()), static_cast<int>(minute.Quotient()),
                      static_cast<int>(second.Quotient()), 0, time)) {
        // With a valid time but no date stamp, the day comes from DateTime, then from
        // DateTimeOriginal. With neither, the result is missing even though the time is valid.
        if (date == 0) {
            TDateTimeTagValue day = DateTime();
            if (day.MissingOrInvalid()) day = DateTimeOriginal();
            if (day.MissingOrInvalid()) return {};
            // The trunc keeps only the whole-day part of the borrowed value.
            date = std::trunc(day.Value());
        }
        // For a negative day number the time is subtracted, so the fraction still counts into that
        // day: day -2 with 06:00 (0.25) gives -2.25.
        return TDateTimeTagValue(date < 0 ? date - time : date + time);
    }
    // With no usable time, the result is the date alone (midnight) if the stamp parsed, and
    // missing otherwise.
    return date != 0 ? TDateTimeTagValue(date) : TDateTimeTagValue();
}

void TCustomExifData::SetGPSDateTimeUTC(TDateTimeTagValue value) {
    // The bracket makes the date and the three time parts one update. SetGPSTimeStamp therefore
    // leaves the XMP property alone, and the last line writes it once.
    TUpdateBracket bracket(this);
    if (value.MissingOrInvalid()) {
        const TTiffTagID ids[] = {ttGPSDateStamp, ttGPSTimeStamp};
        // Clearing removes both tags in one call and drops the XMP time stamp with them.
        Section(esGPS).Remove(ids);
        FXMPPacket.RemoveProperty(xsExif, "GPSTimeStamp");
        return;
    }
    TDateTimeParts parts = DecodeDateTime(value.Value());
    char stamp[32];
    // %.4d pads with zeros, so year 987, month 3 and day 5 give "0987:03:05". Milliseconds are
    // dropped because only whole hour, minute and second are stored.
    std::snprintf(stamp, sizeof stamp, "%.4d:%.2d:%.2d", parts.Year, parts.Month, parts.Day);
    SetGPSDateStamp(stamp);
    SetGPSTimeStampHour(TTiffLongWordFraction::Create(static_cast<uint32_t>(parts.Hour), 1));
    SetGPSTimeStampMinute(TTiffLongWordFraction::Create(static_cast<uint32_t>(parts.Minute), 1));
    SetGPSTimeStampSecond(TTiffLongWordFraction::Create(static_cast<uint32_t>(parts.Second), 1));
    FXMPPacket.UpdateDateTimeProperty(xsExif, "GPSTimeStamp", value, false);
}

}  // namespace lumivo
