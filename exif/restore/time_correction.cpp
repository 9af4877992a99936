#include "exif/restore/time_correction.h"

#include <string>

#include "exif/platform/exceptions.h"

namespace lumivo {

int64_t ParseTimeShift(std::string_view text) {
    // PLACEHOLDER
    throw EConvertError("time shifts are not read yet: " + std::string(text));
}

int ParseTimeZone(std::string_view text) {
    // PLACEHOLDER
    throw EConvertError("time zones are not read yet: " + std::string(text));
}

void CorrectTimes(TExifData&, std::optional<std::vector<uint8_t>>&, const TTimeCorrection& correction) {
    // PLACEHOLDER
    if (!correction.Empty()) throw EInvalidOperation("times are not corrected yet");
}

}  // namespace lumivo
