#include "exif/restore/time_correction.h"

#include <cstdio>
#include <string>

#include "exif/base/exif_exceptions.h"
#include "exif/iptc/iptc_data.h"
#include "exif/model/exif_date_text.h"
#include "exif/platform/checked_math.h"
#include "exif/platform/exceptions.h"
#include "exif/platform/memory_stream.h"
#include "exif/restore/time_arithmetic.h"
#include "exif/tiff/tag_ids.h"

namespace lumivo {

namespace {

// Days of a shift at most: a camera whose clock was reset to its first day is years off, never
// centuries.
constexpr int64_t MaxShiftDays = 36500;
constexpr int MinZoneMinutes = -12 * 60, MaxZoneMinutes = 14 * 60;

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// The digits at the reading point, at least one and at most maxDigits; false for none or more.
bool TakeNumber(std::string_view text, size_t& at, size_t maxDigits, int64_t& value) {
    const size_t start = at;
    value = 0;
    while (at < text.size() && IsDigit(text[at])) {
        if (at - start == maxDigits) return false;
        value = value * 10 + (text[at++] - '0');
    }
    return at > start;
}

bool TakeTwoDigits(std::string_view text, size_t& at, int64_t& value) {
    return at + 2 <= text.size() && IsDigit(text[at]) && IsDigit(text[at + 1]) && TakeNumber(text, at, 2, value);
}

std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    return text;
}

[[noreturn]] void RefuseShift(std::string_view text, const std::string& why) {
    throw EConvertError("time shift \"" + std::string(text) + "\": " + why);
}

// Where a local date-time of the Exif data is, and the offset tag that says its zone.
struct TExifDateTimePlace {
    TExifSectionKind Section;
    TTiffTagID ID;
    TTiffTagID OffsetID;
    const char* Name;
};
constexpr TExifDateTimePlace ExifDateTimes[] = {
    {esGeneral, ttDateTime, ttOffsetTime, "DateTime"},
    {esDetails, ttDateTimeOriginal, ttOffsetTimeOriginal, "DateTimeOriginal"},
    {esDetails, ttDateTimeDigitized, ttOffsetTimeDigitized, "DateTimeDigitized"},
};

// The XMP properties that hold when the picture was taken or made, on the camera's clock.
// xmp:MetadataDate and the history's times are left out: software writes them with the clock of
// the computer it runs on, which the camera's error does not concern.
struct TXMPDatePlace {
    TXMPKnownNamespace Schema;
    const char* Name;
};
constexpr TXMPDatePlace XMPLocalDates[] = {
    {xsXMPBasic, "CreateDate"},     {xsXMPBasic, "ModifyDate"},       {xsExif, "DateTimeOriginal"},
    {xsExif, "DateTimeDigitized"},  {xsTIFF, "DateTime"},             {xsPhotoshop, "DateCreated"},
};
constexpr TXMPDatePlace XMPGPSTime = {xsExif, "GPSTimeStamp"};

template <class TChange>
auto Naming(const std::string& name, TChange change) {
    try {
        return change();
    } catch (const EConvertError& e) {
        throw EConvertError("cannot correct " + name + ": " + e.what());
    }
}

// The offset tags came with Exif 2.31; readers hold them invalid under an older ExifVersion.
void AllowOffsetTags(TExifData& data) {
    TCustomExifVersion& version = data.ExifVersion();
    if (version.MissingOrInvalid()) return;
    if (version.Major() * 100 + version.Minor() * 10 + version.Release() < 231) version.SetAsString("2.31");
}

void CorrectExifDateTimes(TExifData& data, const TTimeCorrection& correction) {
    bool zoned = false;
    for (const TExifDateTimePlace& place : ExifDateTimes) {
        TExifSection& section = data.GetSection(place.Section);
        std::string text;
        TDateTime value;
        if (!section.TryGetStringValue(place.ID, text) || !TryExifTextToDateTime(text, value)) continue;
        if (auto shifted = Naming(place.Name, [&] { return ShiftExifDateTime(text, correction.ShiftSeconds); }))
            section.SetStringValue(place.ID, *shifted);
        if (correction.ZoneMinutes) {
            data.GetSection(esDetails).SetStringValue(place.OffsetID, ZoneText(*correction.ZoneMinutes));
            zoned = true;
        }
    }
    if (zoned) AllowOffsetTags(data);
}

// The GPS time stamp as whole hours and minutes and seconds that may have a fraction, which is
// kept; false for any other form, which stays as it is.
struct TGPSTime {
    TDateTimeParts Clock;
    TTiffLongWordFraction Seconds;
};

bool TryReadGPSTime(const TExifSection& gps, TGPSTime& time) {
    const TTiffLongWordFraction hour = gps.GetFractionValue(ttGPSTimeStamp, 0),
                                minute = gps.GetFractionValue(ttGPSTimeStamp, 1),
                                second = gps.GetFractionValue(ttGPSTimeStamp, 2);
    if (hour.MissingOrInvalid() || minute.MissingOrInvalid() || second.MissingOrInvalid() ||
        hour.Numerator % hour.Denominator != 0 || minute.Numerator % minute.Denominator != 0)
        return false;
    const uint32_t h = hour.Numerator / hour.Denominator, m = minute.Numerator / minute.Denominator,
                   s = second.Numerator / second.Denominator;
    if (h > 23 || m > 59 || s > 59) return false;
    time.Clock.Hour = static_cast<int>(h);
    time.Clock.Minute = static_cast<int>(m);
    time.Clock.Second = static_cast<int>(s);
    time.Seconds = second;
    return true;
}

void WriteGPSTime(TExifSection& gps, const TGPSTime& before, const TDateTimeParts& after) {
    const uint32_t denominator = before.Seconds.Denominator;
    const uint32_t fraction = before.Seconds.Numerator % denominator;
    uint32_t seconds;
    // Within 60 times the denominator of a value that held at least the old whole seconds' share.
    if (!CheckedMultiply(static_cast<uint32_t>(after.Second), denominator, seconds) ||
        !CheckedAdd(seconds, fraction, seconds))
        throw EConvertError("the GPS time stamp's seconds do not fit their fraction");
    gps.SetFractionValue(ttGPSTimeStamp, 0, TTiffLongWordFraction::Create(static_cast<uint32_t>(after.Hour), 1));
    gps.SetFractionValue(ttGPSTimeStamp, 1, TTiffLongWordFraction::Create(static_cast<uint32_t>(after.Minute), 1));
    gps.SetFractionValue(ttGPSTimeStamp, 2, TTiffLongWordFraction::Create(seconds, denominator));
}

// The GPS date and time are UTC: they move with the camera's clock only when asked. A time stamp
// without a date stamp wraps around midnight; a date stamp alone moves by whole days.
void ShiftGPSDateTime(TExifData& data, int64_t seconds) {
    TExifSection& gps = data.GetSection(esGPS);
    std::string dateText;
    TDateTime date;
    const bool hasDate = gps.TryGetStringValue(ttGPSDateStamp, dateText) && dateText.size() == 10 &&
                         TryExifTextToDateTime(dateText + " 00:00:00", date);
    TGPSTime time;
    const bool hasTime = TryReadGPSTime(gps, time);
    if (hasDate && hasTime) {
        TDateTimeParts moment = DecodeDateTime(date);
        moment.Hour = time.Clock.Hour;
        moment.Minute = time.Clock.Minute;
        moment.Second = time.Clock.Second;
        Naming("GPSDateStamp", [&] { ShiftDateTime(moment, seconds); });
        gps.SetStringValue(ttGPSDateStamp, ExifDateTimeText(moment).substr(0, 10));
        WriteGPSTime(gps, time, moment);
    } else if (hasDate) {
        if (auto shifted = Naming("GPSDateStamp", [&] { return ShiftExifDate(dateText, WholeDays(seconds)); }))
            gps.SetStringValue(ttGPSDateStamp, *shifted);
    } else if (hasTime) {
        TDateTimeParts clock = time.Clock;
        clock.Year = 2000;
        clock.Month = clock.Day = 1;
        ShiftDateTime(clock, seconds % SecondsPerDay);
        WriteGPSTime(gps, time, clock);
    }
}

TXMPProperty* SimpleProperty(TXMPPacket& packet, const TXMPDatePlace& place) {
    TXMPSchema* schema = packet.FindSchema(place.Schema);
    TXMPProperty* property = schema != nullptr ? schema->FindProperty(place.Name) : nullptr;
    return property != nullptr && property->Kind() == xpSimple ? property : nullptr;
}

std::string XMPName(const TXMPDatePlace& place) {
    return KnownNamespacePrefix(place.Schema) + ":" + place.Name;
}

void CorrectXMPDate(TXMPPacket& packet, const TXMPDatePlace& place, int64_t seconds, std::optional<int> zone) {
    TXMPProperty* property = SimpleProperty(packet, place);
    if (property == nullptr) return;
    std::string text = property->ReadValue("");
    if (auto shifted = Naming(XMPName(place), [&] { return ShiftXMPDate(text, seconds); })) text = *shifted;
    if (zone) {
        if (auto zoned = ZonedXMPDate(text, *zone)) text = *zoned;
    }
    if (text != property->ReadValue("")) property->WriteValue(text);
}

void CorrectXMPDates(TXMPPacket& packet, const TTimeCorrection& correction) {
    if (packet.Empty()) return;
    try {
        for (const TXMPDatePlace& place : XMPLocalDates)
            CorrectXMPDate(packet, place, correction.ShiftSeconds, correction.ZoneMinutes);
        if (correction.ShiftGPS) CorrectXMPDate(packet, XMPGPSTime, correction.ShiftSeconds, std::nullopt);
    } catch (const EInvalidXMPPacket& e) {
        // Left as it was, the packet would contradict the corrected Exif dates.
        throw EConvertError(std::string("the XMP packet's dates cannot be corrected: ") + e.what());
    }
}

// A date dataset with the time dataset that goes with it.
struct TIPTCDateTimePlace {
    TIPTCTagID Date;
    TIPTCTagID Time;
    const char* Name;
};
constexpr TIPTCDateTimePlace IPTCDateTimes[] = {
    {itDateCreated, itTimeCreated, "IPTC DateCreated"},
    {itDigitalCreationDate, itDigitalCreationTime, "IPTC DigitalCreationDate"},
};

std::string IPTCDateText(const TDateTimeParts& p) {
    char text[16];
    std::snprintf(text, sizeof text, "%.4d%.2d%.2d", p.Year, p.Month, p.Day);
    return text;
}

std::string IPTCTimeText(const TDateTimeParts& p, int offsetMinutes) {
    const int magnitude = offsetMinutes < 0 ? -offsetMinutes : offsetMinutes;
    char text[32];
    std::snprintf(text, sizeof text, "%.2d%.2d%.2d%c%.2d%.2d", p.Hour, p.Minute, p.Second,
                  offsetMinutes < 0 ? '-' : '+', magnitude / 60, magnitude % 60);
    return text;
}

// A date and its time move together; a date alone moves by whole days, a time alone wraps around
// midnight. The zone, when given, replaces the time's offset from UTC.
bool CorrectIPTCDateTime(TIPTCSection& record, const TIPTCDateTimePlace& place, const TTimeCorrection& correction) {
    const std::string dateBefore = record.GetStringValue(place.Date), timeBefore = record.GetStringValue(place.Time);
    const TDateTimeTagValue date = record.GetDateValue(place.Date);
    TDateTimeParts moment;
    int offset = 0;
    const bool hasDate = !date.MissingOrInvalid() && TryDecodeDateTime(date.Value(), moment);
    TDateTimeParts clock;
    const bool hasTime = TryReadIPTCTime(timeBefore, clock, offset);
    if (!hasDate && !hasTime) return false;
    if (correction.ZoneMinutes) offset = *correction.ZoneMinutes;
    int64_t seconds = correction.ShiftSeconds;
    if (!hasDate) {
        moment.Year = 2000;
        moment.Month = moment.Day = 1;
        seconds %= SecondsPerDay;
    }
    if (hasTime) {
        moment.Hour = clock.Hour;
        moment.Minute = clock.Minute;
        moment.Second = clock.Second;
    } else {
        moment.Hour = moment.Minute = moment.Second = 0;
        seconds = WholeDays(seconds) * SecondsPerDay;
    }
    moment.MilliSecond = 0;
    Naming(place.Name, [&] { ShiftDateTime(moment, seconds); });
    bool changed = false;
    if (hasDate && IPTCDateText(moment) != dateBefore) {
        record.SetStringValue(place.Date, IPTCDateText(moment));
        changed = true;
    }
    if (hasTime && IPTCTimeText(moment, offset) != timeBefore) {
        record.SetStringValue(place.Time, IPTCTimeText(moment, offset));
        changed = true;
    }
    return changed;
}

bool CorrectIPTC(TIPTCData& iptc, const TTimeCorrection& correction) {
    bool changed = false;
    for (const TIPTCDateTimePlace& place : IPTCDateTimes)
        changed = CorrectIPTCDateTime(iptc.ApplicationSection(), place, correction) || changed;
    return changed;
}

// The datasets are rewritten only when a date or time changed, so that IPTC data without any
// keeps every byte.
bool CorrectIIM(std::vector<uint8_t>& iim, const TTimeCorrection& correction) {
    TMemoryStream stream;
    stream.WriteBuffer(iim.data(), static_cast<int64_t>(iim.size()));
    stream.SetPosition(0);
    TIPTCData iptc;
    iptc.LoadFromStream(stream);
    if (!CorrectIPTC(iptc, correction)) return false;
    TMemoryStream saved;
    iptc.SaveToStream(saved);
    iim.assign(saved.Memory(), saved.Memory() + saved.Size());
    return true;
}

void CorrectEmbeddedIPTC(TIPTCData& embedded, const TTimeCorrection& correction) {
    if (embedded.Empty()) return;
    TMemoryStream stored;
    embedded.SaveToStream(stored);
    std::vector<uint8_t> iim(stored.Memory(), stored.Memory() + stored.Size());
    if (!CorrectIIM(iim, correction)) return;
    TMemoryStream corrected;
    corrected.WriteBuffer(iim.data(), static_cast<int64_t>(iim.size()));
    corrected.SetPosition(0);
    embedded.LoadFromStream(corrected);
}

}  // namespace

int64_t ParseTimeShift(std::string_view text) {
    const std::string_view shift = Trimmed(text);
    const std::string form = "expected [+-][DAYS ]HH:MM[:SS], such as +1 02:00 or -00:30:15";
    size_t at = 0;
    int64_t sign = 1;
    if (at < shift.size() && (shift[at] == '+' || shift[at] == '-')) sign = shift[at++] == '-' ? -1 : 1;
    int64_t days = 0, hours = 0, minutes = 0, seconds = 0;
    const size_t start = at;
    if (!TakeNumber(shift, at, 5, hours)) RefuseShift(text, form);
    const bool withDays = at < shift.size() && shift[at] == ' ';
    if (withDays) {
        days = hours;
        while (at < shift.size() && shift[at] == ' ') ++at;
        if (!TakeNumber(shift, at, 2, hours)) RefuseShift(text, form);
    } else if (at - start > 2) {
        RefuseShift(text, form);
    }
    if (at >= shift.size() || shift[at++] != ':' || !TakeTwoDigits(shift, at, minutes)) RefuseShift(text, form);
    if (at < shift.size() && (shift[at++] != ':' || !TakeTwoDigits(shift, at, seconds))) RefuseShift(text, form);
    if (at != shift.size()) RefuseShift(text, form);
    if (days > MaxShiftDays) RefuseShift(text, "at most " + std::to_string(MaxShiftDays) + " days");
    if (withDays && hours > 23) RefuseShift(text, "hours must be below 24 after a day count");
    if (minutes > 59) RefuseShift(text, "minutes must be below 60");
    if (seconds > 59) RefuseShift(text, "seconds must be below 60");
    return sign * (((days * 24 + hours) * 60 + minutes) * 60 + seconds);
}

int ParseTimeZone(std::string_view text) {
    const std::string_view zone = Trimmed(text);
    if (zone == "Z") return 0;
    const std::string refused = "time zone \"" + std::string(text) + "\": ";
    size_t at = 1;
    int64_t hours = 0, minutes = 0;
    if (zone.size() != 6 || (zone[0] != '+' && zone[0] != '-') || !TakeTwoDigits(zone, at, hours) ||
        zone[at++] != ':' || !TakeTwoDigits(zone, at, minutes))
        throw EConvertError(refused + "expected +HH:MM or -HH:MM, such as +02:00, or Z");
    if (minutes > 59) throw EConvertError(refused + "minutes must be below 60");
    const int offset = static_cast<int>((zone[0] == '-' ? -1 : 1) * (hours * 60 + minutes));
    if (offset < MinZoneMinutes || offset > MaxZoneMinutes)
        throw EConvertError(refused + "zones run from -12:00 to +14:00");
    return offset;
}

void CorrectTimes(TExifData& data, std::optional<std::vector<uint8_t>>& iptc, const TTimeCorrection& correction) {
    if (correction.Empty()) return;
    // The packet first: one that cannot be read fails the destination before anything moved.
    CorrectXMPDates(data.XMPPacket(), correction);
    CorrectExifDateTimes(data, correction);
    if (correction.ShiftGPS && correction.ShiftSeconds != 0) ShiftGPSDateTime(data, correction.ShiftSeconds);
    if (iptc && !iptc->empty()) CorrectIIM(*iptc, correction);
    // A Photoshop destination takes the IPTC data of the Exif block too.
    CorrectEmbeddedIPTC(data.EmbeddedIPTC(), correction);
}

}  // namespace lumivo
