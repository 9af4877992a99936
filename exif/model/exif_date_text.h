// The Exif text form of a date and time: "YYYY:MM:DD HH:MM:SS", exactly 19 characters.
#pragma once

#include <string>
#include <string_view>

#include "exif/platform/date_time.h"

namespace lumivo {

// 19 blanks for the value 0; milliseconds are dropped.
std::string DateTimeToExifText(TDateTime value);
// Needs 19 characters with ":" at the 5th and 8th; the separators at the 11th, 14th and 17th may
// be anything.
bool TryExifTextToDateTime(std::string_view text, TDateTime& value);
// The milliseconds as three digits.
std::string SubSecText(TDateTime value);

}  // namespace lumivo
