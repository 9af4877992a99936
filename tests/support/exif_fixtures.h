// Helpers for tests of the Exif container: tags put in and inspected without the typed
// properties, and the XMP packet's values read back.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <utility>

#include "exif/model/exif_data.h"
#include "support/test_support.h"

namespace lumivo::test {

// A tag as the section holds it.
struct TTagState {
    uint16_t type;
    int32_t count;
    Bytes data;
    bool operator==(const TTagState&) const = default;
};
void PrintTo(const TTagState& s, std::ostream* os);

std::optional<TTagState> StateOf(TCustomExifData& data, TExifSectionKind kind, TTiffTagID id);
void Put(TExifData& data, TExifSectionKind kind, TTiffTagID id, TTiffDataType type, int32_t count,
         const Bytes& bytes);
void PutAscii(TExifData& data, TExifSectionKind kind, TTiffTagID id, const std::string& text);
void PutShort(TExifData& data, TExifSectionKind kind, TTiffTagID id, uint16_t value);
void PutRationals(TExifData& data, TExifSectionKind kind, TTiffTagID id,
                  std::initializer_list<std::pair<uint32_t, uint32_t>> values);

TXMPProperty* XmpProperty(TCustomExifData& data, TXMPNamespace ns, const std::string& name);
// A property's text: the simple value, the default item of an Alt array, or the items of a Bag
// or Seq joined by '|'; nothing when the property is absent.
std::optional<std::string> Xmp(TCustomExifData& data, TXMPNamespace ns, const std::string& name);

// Numerator and denominator as they are, so that 2/4 and 1/2 differ.
template <class T>
std::string Show(TTiffFraction<T> f) {
    return std::to_string(f.Numerator) + "/" + std::to_string(f.Denominator);
}
// The local date-time of these parts.
TDateTime At(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0);
// YYYY-MM-DD hh:mm:ss.zzz, or "missing".
std::string Show(TDateTimeTagValue value);

// Names parameterised cases after their property.
struct TNameOf {
    template <class T>
    std::string operator()(const testing::TestParamInfo<T>& info) const {
        return info.param.name;
    }
};

// A container whose mirror creates what it needs, so that every mirrored value is visible.
struct TMirroring : TExifData {
    TMirroring() { SetXMPWritePolicy(xwAlwaysUpdate); }
};

}  // namespace lumivo::test
