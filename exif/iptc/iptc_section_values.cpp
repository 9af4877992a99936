// Typed reads and writes of a record's datasets: text, 16-bit numbers, dates, dates with a time
// in a second dataset, priority digits, repeated datasets and pairs of repeated datasets.
#include "exif/iptc/iptc_data.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <string_view>

#include "exif/platform/number_text.h"

namespace lumivo {

namespace {

// Indexed by TIPTCPriority; ipTagMissing has no stored form.
constexpr char PriorityChars[] = {'\0', '8', '7', '6', '5', '4', '3', '2', '1', '9', '0'};
// Counts the slot at index 0 too, so indices 1 up to PriorityCount - 1 are the stored forms;
// GetPriorityValue's search starts at 1.
constexpr size_t PriorityCount = sizeof PriorityChars;

bool TryNumberAt(std::string_view text, size_t start, size_t count, int& value) {
    // A start past the end fails, but a short tail is still parsed: text of seven digits reads its
    // day from one character.
    if (start >= text.size()) return false;
    int32_t number;
    if (!TryStrToInt(text.substr(start, count), number)) return false;
    value = number;
    return true;
}

bool TryReadDate(std::string_view text, TDateTimeParts& parts) {
    // Extra characters after the eighth are ignored because each substring is cut to its count.
    return TryNumberAt(text, 0, 4, parts.Year) && TryNumberAt(text, 4, 2, parts.Month) &&
           TryNumberAt(text, 6, 2, parts.Day) && IsValidDate(parts.Year, parts.Month, parts.Day);
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// hhmmss followed by the sign and hhmm of the offset from UTC. As UTC the time may fall on the day
// before or after the stored date; dayShift says which (-1, 0 or 1).
bool TryReadTime(std::string_view text, bool asUtc, TDateTimeParts& parts, int& dayShift) {
    // The text must be exactly 11 characters: six clock digits at 0 to 5, the sign at 6, and four
    // offset digits at 7 to 10.
    constexpr size_t SignAt = 6;
    constexpr int SecondsPerDay = 24 * 60 * 60;
    if (text.size() != 11 || (text[SignAt] != '+' && text[SignAt] != '-')) return false;
    for (size_t i = 0; i < text.size(); ++i) {
        if (i != SignAt && !IsDigit(text[i])) return false;
    }
    auto twoDigits = [text](size_t at) { return (text[at] - '0') * 10 + (text[at + 1] - '0'); };
    int hour = twoDigits(0), minute = twoDigits(2), second = twoDigits(4);
    // Rejects clock values such as hour 24 or minute 60 before any offset is applied.
    if (!IsValidTime(hour, minute, second, 0)) return false;
    int seconds = (hour * 60 + minute) * 60 + second;
    if (asUtc) {
        int offsetHours = twoDigits(7), offsetMinutes = twoDigits(9);
        // The offset is range-checked only when it is applied. With asUtc false these digits are
        // checked for being digits and nothing more.
        if (offsetHours > 23 || offsetMinutes > 59) return false;
        int offset = (offsetHours * 60 + offsetMinutes) * 60;
        // Ahead of UTC: going back by the offset gives UTC.
        seconds += text[SignAt] == '+' ? -offset : offset;
    }
    // Both values lie within a day, so the sum is at most one day off either way.
    dayShift = seconds < 0 ? -1 : seconds >= SecondsPerDay ? 1 : 0;
    // For 013000+0200 read as UTC, 5400 - 7200 = -1800 seconds. dayShift is -1, and -1800 + 86400
    // = 84600 gives 23:30:00.
    seconds -= dayShift * SecondsPerDay;
    parts.Hour = seconds / 3600;
    parts.Minute = seconds / 60 % 60;
    parts.Second = seconds % 60;
    return true;
}

// Moves the date of the parts by whole days, keeping their time.
bool TryShiftDate(TDateTimeParts& parts, int days) {
    // With zero days the date is not encoded, so it passes through unchanged.
    if (days == 0) return true;
    TDateTime date;
    TDateTimeParts shifted;
    // Adding days to the encoded date treats its whole-number part as a day count.
    if (!TryEncodeDate(parts.Year, parts.Month, parts.Day, date) || !TryDecodeDateTime(date + days, shifted))
        return false;
    parts.Year = shifted.Year;
    parts.Month = shifted.Month;
    parts.Day = shifted.Day;
    return true;
}

std::string DateText(const TDateTimeParts& p) {
    char text[16];
    // %.4d pads the year, so year 5 becomes 0005.
    std::snprintf(text, sizeof text, "%.4d%.2d%.2d", p.Year, p.Month, p.Day);
    return text;
}

// Inserting datasets with this number where none were: after the last one with a smaller number,
// searching from the end so that an unsorted record gets them next to their lower neighbour.
int InsertionPoint(const TIPTCSection& section, TIPTCTagID id) {
    // With datasets numbered 5, 25, 90 and id 80, the search meets 90 first, then 25 < 80, and
    // returns index 2.
    for (int i = section.Count(); i-- > 0;) {
        if (section.GetTag(i)->ID() < id) return i + 1;
    }
    return 0;
}

// A numeric dataset refusing the text leaves no empty dataset behind.
void InsertAt(TIPTCSection& section, int index, TIPTCTagID id, const std::string& value) {
    TIPTCTag* tag = section.Insert(index, id);
    try {
        tag->SetAsString(value);
    } catch (...) {
        section.Delete(index);
        throw;
    }
}

std::string PairLine(const TIPTCRepeatablePair& pair) {
    // The key is not escaped, so a key containing '=' splits at that '=' when the line is parsed
    // by SetRepeatablePairs.
    return pair.Key + '=' + pair.Value;
}

}  // namespace

std::string TIPTCSection::GetStringValue(TIPTCTagID id) const {
    TIPTCTag* tag = Find(id);
    return tag != nullptr ? tag->ReadString() : std::string();
}

void TIPTCSection::SetStringValue(TIPTCTagID id, const std::string& value) {
    // Empty text removes the dataset instead of storing an empty one.
    if (value.empty()) {
        Remove(id);
        return;
    }
    TIPTCTag* tag = Find(id);
    if (tag == nullptr) tag = Add(id);
    tag->WriteString(value);
}

TWordTagValue TIPTCSection::GetWordValue(TIPTCTagID id) const {
    TIPTCTag* tag = Find(id);
    // Any size other than two bytes reads as missing, not as a truncated number.
    if (tag == nullptr || tag->DataSize() != 2) return TWordTagValue::CreateMissingOrInvalid();
    const uint8_t* d = tag->Data();
    // High byte first: bytes 0x01 0x02 give 258.
    return TWordTagValue(static_cast<uint16_t>(d[0] << 8 | d[1]));
}

void TIPTCSection::SetWordValue(TIPTCTagID id, TWordTagValue value) {
    if (value.MissingOrInvalid()) {
        Remove(id);
        return;
    }
    uint8_t bytes[2] = {static_cast<uint8_t>(value.Value() >> 8), static_cast<uint8_t>(value.Value())};
    AddOrUpdate(id, 2, bytes);
}

TDateTimeTagValue TIPTCSection::GetDateValue(TIPTCTagID id) const {
    TDateTimeParts parts;
    TDateTime value;
    // Fails both when the text is not a valid yyyymmdd date and when the parts cannot be encoded.
    if (!TryReadDate(GetStringValue(id), parts) || !TryEncodeDateTime(parts, value)) {
        return TDateTimeTagValue::CreateMissingOrInvalid();
    }
    return value;
}

void TIPTCSection::SetDateValue(TIPTCTagID id, TDateTimeTagValue value) {
    if (value.MissingOrInvalid()) {
        Remove(id);
        return;
    }
    SetStringValue(id, DateText(DecodeDateTime(value.Value())));
}

bool TryReadIPTCTime(std::string_view text, TDateTimeParts& clock, int& offsetMinutes) {
    int dayShift;
    if (!TryReadTime(text, false, clock, dayShift)) return false;
    // The sign and digits at 6 to 10 were already checked by TryReadTime, so they can be read
    // directly.
    const int hours = (text[7] - '0') * 10 + (text[8] - '0'), minutes = (text[9] - '0') * 10 + (text[10] - '0');
    if (hours > 23 || minutes > 59) return false;
    // The sign is applied to the total, so -0530 gives -330 minutes.
    offsetMinutes = (text[6] == '-' ? -1 : 1) * (hours * 60 + minutes);
    return true;
}

TDateTimeTagValue TIPTCSection::GetDateTimeValue(TIPTCTagID dateID, TIPTCTagID timeID, bool asUtc) const {
    TDateTimeParts parts;
    int dayShift = 0;
    // The time is read first so dayShift is known before the date is read and shifted. With asUtc
    // true the clock may cross midnight and move the date by one day.
    bool hasTime = TryReadTime(GetStringValue(timeID), asUtc, parts, dayShift);
    bool hasDate = TryReadDate(GetStringValue(dateID), parts);
    if (!hasDate && !hasTime) return TDateTimeTagValue::CreateMissingOrInvalid();
    if (!hasDate) {
        // Day zero of the date-time scale.
        parts.Year = 1899;
        parts.Month = 12;
        parts.Day = 30;
    }
    TDateTime value;
    // With no date, a dayShift of -1 moves day zero back by one day.
    if (!TryShiftDate(parts, dayShift) || !TryEncodeDateTime(parts, value))
        return TDateTimeTagValue::CreateMissingOrInvalid();
    return value;
}

void TIPTCSection::SetDateTimeValue(TIPTCTagID dateID, TIPTCTagID timeID, TDateTimeTagValue value,
                                    bool aheadOfUtc, uint8_t utcOffsetHrs, uint8_t utcOffsetMins) {
    if (value.MissingOrInvalid()) {
        // Date and time are removed together, so no half of the pair is left behind.
        Remove(std::vector<TIPTCTagID>{dateID, timeID});
        return;
    }
    TDateTimeParts p = DecodeDateTime(value.Value());
    char time[32];
    std::snprintf(time, sizeof time, "%.2d%.2d%.2d%c%.2d%.2d", p.Hour, p.Minute, p.Second,
                  aheadOfUtc ? '+' : '-', utcOffsetHrs, utcOffsetMins);
    SetStringValue(dateID, DateText(p));
    SetStringValue(timeID, time);
}

void TIPTCSection::SetDateTimeValue(TIPTCTagID dateID, TIPTCTagID timeID, TDateTimeTagValue value) {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    // tm_gmtoff holds seconds east of UTC. If localtime_r fails, the offset is 0, which is written
    // as +0000.
    long offset = ::localtime_r(&now, &local) != nullptr ? local.tm_gmtoff : 0;
    long magnitude = offset < 0 ? -offset : offset;
    // An offset of -19800 seconds gives '-', 5 hours and 30 minutes.
    SetDateTimeValue(dateID, timeID, value, offset >= 0, static_cast<uint8_t>(magnitude / 3600),
                     static_cast<uint8_t>(magnitude / 60 % 60));
}

TIPTCPriority TIPTCSection::GetPriorityValue(TIPTCTagID id) const {
    TIPTCTag* tag = Find(id);
    if (tag == nullptr || tag->DataSize() != 1) return ipTagMissing;
    auto stored = static_cast<char>(tag->Data()[0]);
    // The search starts at 1, so a stored zero byte matches nothing and gives ipTagMissing.
    for (size_t i = 1; i < PriorityCount; ++i) {
        if (PriorityChars[i] == stored) return static_cast<TIPTCPriority>(i);
    }
    return ipTagMissing;
}

void TIPTCSection::SetPriorityValue(TIPTCTagID id, TIPTCPriority value) {
    if (value == ipTagMissing || static_cast<size_t>(value) >= PriorityCount) {
        Remove(id);
        return;
    }
    // Stores the single character at the priority's index in the table.
    AddOrUpdate(id, 1, &PriorityChars[value]);
}

TIPTCStringArray TIPTCSection::GetRepeatableValue(TIPTCTagID id) const {
    TIPTCStringArray values;
    for (const auto& tag : FTags) {
        if (tag->ID() == id) values.push_back(tag->AsString());
    }
    return values;
}

void TIPTCSection::GetRepeatableValue(TIPTCTagID id, TIPTCStringArray& dest, bool clearDestFirst) const {
    TIPTCStringArray values = GetRepeatableValue(id);
    if (clearDestFirst) dest.clear();
    dest.insert(dest.end(), values.begin(), values.end());
}

void TIPTCSection::SetRepeatableValue(TIPTCTagID id, const TIPTCStringArray& values) {
    // Remove reports where the old datasets were. A negative result means there were none, so the
    // position comes from InsertionPoint.
    int at = Remove(id);
    if (at < 0) at = InsertionPoint(*this, id);
    for (const std::string& value : values) InsertAt(*this, at++, id, value);
}

TIPTCRepeatablePairs TIPTCSection::GetRepeatablePairs(TIPTCTagID keyID, TIPTCTagID valueID) const {
    TIPTCStringArray keys = GetRepeatableValue(keyID);
    TIPTCStringArray values = GetRepeatableValue(valueID);
    // The shorter list is padded with empty strings to the longer count.
    size_t count = std::max(keys.size(), values.size());
    keys.resize(count);
    values.resize(count);
    TIPTCRepeatablePairs pairs;
    pairs.reserve(count);
    for (size_t i = 0; i < count; ++i) pairs.push_back({std::move(keys[i]), std::move(values[i])});
    return pairs;
}

void TIPTCSection::GetRepeatablePairs(TIPTCTagID keyID, TIPTCTagID valueID, TIPTCStringArray& dest,
                                      bool clearDestFirst) const {
    TIPTCRepeatablePairs pairs = GetRepeatablePairs(keyID, valueID);
    if (clearDestFirst) dest.clear();
    for (const TIPTCRepeatablePair& pair : pairs) dest.push_back(PairLine(pair));
}

void TIPTCSection::SetRepeatablePairs(TIPTCTagID keyID, TIPTCTagID valueID,
                                      const TIPTCRepeatablePairs& pairs) {
    int at = Remove(std::vector<TIPTCTagID>{keyID, valueID});
    if (at < 0) at = InsertionPoint(*this, keyID);
    for (const TIPTCRepeatablePair& pair : pairs) {
        // Skipped pairs leave no datasets, so reading back can return fewer pairs than were
        // written.
        if (pair.Key.empty() && pair.Value.empty()) continue;
        InsertAt(*this, at, keyID, pair.Key);
        InsertAt(*this, at + 1, valueID, pair.Value);
        at += 2;
    }
}

void TIPTCSection::SetRepeatablePairs(TIPTCTagID keyID, TIPTCTagID valueID, const TIPTCStringArray& lines) {
    TIPTCRepeatablePairs pairs;
    pairs.reserve(lines.size());
    for (const std::string& line : lines) {
        // Only the first '=' splits, so the value may itself contain '='.
        size_t separator = line.find('=');
        if (separator == std::string::npos) {
            pairs.push_back({std::string(), line});
        } else {
            pairs.push_back({line.substr(0, separator), line.substr(separator + 1)});
        }
    }
    SetRepeatablePairs(keyID, valueID, pairs);
}

}  // namespace lumivo
