// The container's value objects: flash bits, version numbers, resolutions, ISO speed ratings and
// GPS coordinates, each a view onto tags of one section and mirrored into the XMP packet.
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "exif/base/exif_exceptions.h"
#include "exif/model/custom_exif_data.h"
#include "exif/model/exif_data.h"
#include "exif/model/exif_section.h"
#include "exif/platform/format_settings.h"
#include "support/exif_fixtures.h"
#include "support/test_support.h"
#include "support/tiff_builder.h"

namespace lumivo {
namespace {

using test::Bytes;
using test::Put;
using test::PutAscii;
using test::PutRationals;
using test::PutShort;
using test::Show;
using test::StateOf;
using test::TMirroring;
using test::TNameOf;
using test::TTagState;
using test::Xmp;
using test::XmpProperty;

// Returns the text of one field of a structured property in the exif schema. Yields nothing when
// either the property or the field is absent, so callers can tell "no field" apart from an empty
// value.
std::optional<std::string> XmpField(TCustomExifData& data, const std::string& name,
                                    const std::string& field) {
    TXMPProperty* prop = XmpProperty(data, xsExif, name);
    TXMPProperty* sub = prop == nullptr ? nullptr : prop->FindSubProperty(field);
    if (sub == nullptr) return std::nullopt;
    return sub->ReadValue(std::string());
}

// Builds an unsigned rational. Fraction(0, 0) is used below as the "no value" rational: passing it
// to a setter removes the tag.
TTiffLongWordFraction Fraction(uint32_t numerator, uint32_t denominator) {
    return TTiffLongWordFraction::Create(numerator, denominator);
}

// Counts the container's change reports.
struct TChangeCounter {
    // Replaces any OnChange handler the container already has. The counter must stay alive while
    // the container can still report changes, because the handler writes through this pointer.
    explicit TChangeCounter(TCustomExifData& data) {
        data.OnChange = [this](TCustomExifData&) { ++Count; };
    }
    // Goes up by one per report. Tests use it to check that a multi-tag assignment reports once,
    // not once per tag.
    int Count = 0;
};

// Sets the process-wide decimal separator for one test.
class TDecimalSeparator {
public:
    // AsString and ToString of versions, resolutions and coordinates format with this process-wide
    // separator. The guard keeps the old value and puts it back when it leaves scope, so nested
    // guards unwind in order.
    explicit TDecimalSeparator(char separator) : FOld(FormatSettings().DecimalSeparator) {
        FormatSettings().DecimalSeparator = separator;
    }
    ~TDecimalSeparator() { FormatSettings().DecimalSeparator = FOld; }

private:
    char FOld;
};

// ---------------------------------------------------------------------------------------------
// Flash.

struct TFlashRead {
    uint16_t bits;
    bool fired;
    TExifFlashMode mode;
    TExifStrobeLight strobeLight;
    bool present;
    bool redEye;
};

// gtest prints a failing case with this overload; the flash word is shown in hex because the cases
// are written as bit masks.
void PrintTo(const TFlashRead& r, std::ostream* os) {
    *os << "0x" << std::hex << r.bits;
}

class FlashBits : public testing::TestWithParam<TFlashRead> {};

// Writes the raw word into the flash tag, then checks that each accessor reads only its own bits
// out of that one word.
TEST_P(FlashBits, SplitIntoFields) {
    const TFlashRead& r = GetParam();
    TExifData data;
    PutShort(data, esDetails, 37385, r.bits);
    TExifFlashInfo& flash = data.Flash();
    EXPECT_EQ(flash.BitSet(), r.bits);
    EXPECT_EQ(flash.Fired(), r.fired);
    EXPECT_EQ(flash.Mode(), r.mode);
    EXPECT_EQ(flash.StrobeLight(), r.strobeLight);
    EXPECT_EQ(flash.Present(), r.present);
    EXPECT_EQ(flash.RedEyeReduction(), r.redEye);
}

// Trace of the first case: 0x19 sets bits 0, 3 and 4. Bit 0 means fired, and bits 3 to 4 hold 3,
// which reads as efAuto. 0x08 (mode 1) reads as compulsory fire and 0x10 (mode 2) as suppression.
// Bits 1 to 2 hold the strobe light: 3 reads as detected, 2 as undetected, and 1 (0x02) reads the
// same as 0, no detection function. Bit 5 (0x20) clears Present and bit 6 (0x40) sets red-eye
// reduction.
INSTANTIATE_TEST_SUITE_P(
    Cases, FlashBits,
    testing::Values(TFlashRead{0x19, true, efAuto, esNoDetectionFunction, true, false},
                    TFlashRead{0x20, false, efUnknown, esNoDetectionFunction, false, false},
                    TFlashRead{0x07, true, efUnknown, esDetected, true, false},
                    TFlashRead{0x05, true, efUnknown, esUndetected, true, false},
                    TFlashRead{0x02, false, efUnknown, esNoDetectionFunction, true, false},
                    TFlashRead{0x08, false, efCompulsoryFire, esNoDetectionFunction, true, false},
                    TFlashRead{0x10, false, efCompulsorySuppression, esNoDetectionFunction, true, false},
                    TFlashRead{0x41, true, efUnknown, esNoDetectionFunction, true, true},
                    TFlashRead{0x5F, true, efAuto, esDetected, true, true}));

// A missing tag reads as the word 0. Present is true because bit 5 is clear, but MissingOrInvalid
// still reports the missing tag.
TEST(Flash, AnAbsentTagIsTheEmptySet) {
    TExifData data;
    EXPECT_EQ(data.Flash().BitSet(), 0);
    EXPECT_FALSE(data.Flash().Fired());
    EXPECT_TRUE(data.Flash().Present());
    EXPECT_EQ(data.Flash().Mode(), efUnknown);
    EXPECT_TRUE(data.Flash().MissingOrInvalid());
    EXPECT_TRUE(data.Flash().StrobeEnergy().MissingOrInvalid());
}

// One edit case: the starting word (or no tag), the setter to call, and the word expected
// afterwards (or no tag).
struct TFlashEdit {
    const char* name;
    std::optional<uint16_t> before;  // nothing: no tag
    void (*edit)(TExifFlashInfo&);
    std::optional<uint16_t> after;  // nothing: the tag is gone
};

void PrintTo(const TFlashEdit& e, std::ostream* os) {
    *os << e.name;
}

class FlashEdit : public testing::TestWithParam<TFlashEdit> {};

// Each setter rewrites only its own bit field and leaves the other bits as they were. A result of
// 0 removes the tag instead of storing a zero word.
TEST_P(FlashEdit, ChangesOnlyItsBits) {
    const TFlashEdit& e = GetParam();
    TExifData data;
    // Without a starting word the tag is never written, so "OnNothing" cases check that a setter
    // creates the tag as a single short.
    if (e.before) PutShort(data, esDetails, 37385, *e.before);
    e.edit(data.Flash());
    if (e.after) {
        EXPECT_EQ(StateOf(data, esDetails, 37385), (TTagState{tdShort, 1, test::Shorts({*e.after})}));
    } else {
        EXPECT_EQ(StateOf(data, esDetails, 37385), std::nullopt);
    }
}

// Traces: SetMode(efCompulsoryFire) on 0x18 replaces mode 3 with mode 1 and gives 0x08.
// SetMode(efUnknown) on 0x19 clears bits 3 to 4 and leaves fired, giving 0x01. SetPresent(true) on
// 0x21 clears bit 5 and gives 0x01. Clearing the only set bit of 0x01 or 0x20 leaves 0, so the tag
// is removed.
INSTANTIATE_TEST_SUITE_P(
    Cases, FlashEdit,
    testing::Values(
        TFlashEdit{"CompulsoryFireOnAuto", 0x18, [](TExifFlashInfo& f) { f.SetMode(efCompulsoryFire); },
                   0x08},
        TFlashEdit{"AutoOnNothing", std::nullopt, [](TExifFlashInfo& f) { f.SetMode(efAuto); }, 0x18},
        TFlashEdit{"SuppressionOnAuto", 0x18, [](TExifFlashInfo& f) { f.SetMode(efCompulsorySuppression); },
                   0x10},
        TFlashEdit{"UnknownModeOnAuto", 0x19, [](TExifFlashInfo& f) { f.SetMode(efUnknown); }, 0x01},
        TFlashEdit{"DetectedOnNothing", std::nullopt, [](TExifFlashInfo& f) { f.SetStrobeLight(esDetected); },
                   0x06},
        TFlashEdit{"UndetectedOnDetected", 0x06, [](TExifFlashInfo& f) { f.SetStrobeLight(esUndetected); },
                   0x04},
        TFlashEdit{"NoDetectionOnDetected", 0x07,
                   [](TExifFlashInfo& f) { f.SetStrobeLight(esNoDetectionFunction); }, 0x01},
        TFlashEdit{"FiredOnNothing", std::nullopt, [](TExifFlashInfo& f) { f.SetFired(true); }, 0x01},
        TFlashEdit{"NotFiredWithRedEye", 0x41, [](TExifFlashInfo& f) { f.SetFired(false); }, 0x40},
        TFlashEdit{"RedEyeOnNothing", std::nullopt, [](TExifFlashInfo& f) { f.SetRedEyeReduction(true); },
                   0x40},
        TFlashEdit{"NotPresent", std::nullopt, [](TExifFlashInfo& f) { f.SetPresent(false); }, 0x20},
        TFlashEdit{"PresentAgain", 0x21, [](TExifFlashInfo& f) { f.SetPresent(true); }, 0x01},
        TFlashEdit{"LastBitCleared", 0x01, [](TExifFlashInfo& f) { f.SetFired(false); }, std::nullopt},
        TFlashEdit{"PresentClearsTheLastBit", 0x20, [](TExifFlashInfo& f) { f.SetPresent(true); },
                   std::nullopt},
        TFlashEdit{"EmptySet", 0x19, [](TExifFlashInfo& f) { f.SetBitSet(0); }, std::nullopt},
        TFlashEdit{"WholeSet", std::nullopt, [](TExifFlashInfo& f) { f.SetBitSet(0x5F); }, 0x5F}),
    TNameOf());

// Under mirroring the flash word is written into the exif schema as a structure with one field per
// bit group, not as a number.
TEST(Flash, MirrorsTheBitsAsAStructure) {
    TMirroring data;
    data.Flash().SetBitSet(0x19);
    EXPECT_EQ(Xmp(data, xsExif, "Flash"), "<structure>");
    EXPECT_EQ(XmpField(data, "Flash", "Fired"), "True");
    EXPECT_EQ(XmpField(data, "Flash", "Function"), "False");
    EXPECT_EQ(XmpField(data, "Flash", "RedEyeMode"), "False");
    // Mode and Return hold the two-bit groups as numbers: 0x19 has mode 3 and strobe light 0.
    EXPECT_EQ(XmpField(data, "Flash", "Mode"), "3");
    EXPECT_EQ(XmpField(data, "Flash", "Return"), "0");

    // 0x67: bit 5 gives Function "True", bit 6 gives RedEyeMode "True", bits 1 to 2 give Return 3,
    // and bits 3 to 4 are clear, giving Mode 0.
    data.Flash().SetBitSet(0x67);  // bits 0, 1, 2, 5, 6
    EXPECT_EQ(XmpField(data, "Flash", "Function"), "True");
    EXPECT_EQ(XmpField(data, "Flash", "RedEyeMode"), "True");
    EXPECT_EQ(XmpField(data, "Flash", "Mode"), "0");
    EXPECT_EQ(XmpField(data, "Flash", "Return"), "3");
    // Changing only the strobe light also rewrites the mirrored structure: undetected is 2.
    data.Flash().SetStrobeLight(esUndetected);
    EXPECT_EQ(XmpField(data, "Flash", "Return"), "2");

    // The empty word removes the structure together with the tag.
    data.Flash().SetBitSet(0);
    EXPECT_EQ(XmpProperty(data, xsExif, "Flash"), nullptr);
}

// A plain TExifData uses xwUpdateIfExists, so setting the flash adds no XMP when the packet has no
// Flash property. It still writes the tag.
TEST(Flash, UpdateIfExistsTouchesOnlyWhatIsThere) {
    TExifData fresh;
    fresh.Flash().SetBitSet(0x19);
    EXPECT_EQ(XmpProperty(fresh, xsExif, "Flash"), nullptr);
    EXPECT_EQ(StateOf(fresh, esDetails, 37385), (TTagState{tdShort, 1, test::Shorts({0x19})}));

    TExifData data;
    TXMPProperty* flash = data.XMPPacket().FindOrAddSchema(xsExif)->AddProperty("Flash");
    flash->SetKind(xpStructure);
    flash->AddSubProperty("Fired")->WriteValue("False");
    // With a Flash structure already in the packet, only the fields it already has are rewritten.
    // Here Fired changes from "False" to "True", while Mode and Return are not added.
    data.Flash().SetBitSet(0x19);
    EXPECT_EQ(XmpField(data, "Flash", "Fired"), "True");
    EXPECT_EQ(XmpField(data, "Flash", "Mode"), std::nullopt);
    EXPECT_EQ(XmpField(data, "Flash", "Return"), std::nullopt);
}

// Under xwRemove, any change to the flash removes the mirrored structure, and the tag still gets
// the new word.
TEST(Flash, RemovePolicyDropsTheStructure) {
    TMirroring data;
    data.Flash().SetBitSet(0x19);
    data.SetXMPWritePolicy(xwRemove);
    data.Flash().SetFired(false);
    EXPECT_EQ(StateOf(data, esDetails, 37385), (TTagState{tdShort, 1, test::Shorts({0x18})}));
    EXPECT_EQ(XmpProperty(data, xsExif, "Flash"), nullptr);
}

// The strobe energy lives in its own rational tag. Setting it neither creates nor touches the
// flash word.
TEST(Flash, StrobeEnergyIsItsOwnTag) {
    TMirroring data;
    data.Flash().SetStrobeEnergy(Fraction(15, 1));
    EXPECT_EQ(StateOf(data, esDetails, 41483), (TTagState{tdRational, 1, test::Rationals({{15, 1}})}));
    EXPECT_EQ(Show(data.Flash().StrobeEnergy()), "15/1");
    // The mirror writes 15/1 as the whole number 15.
    EXPECT_EQ(Xmp(data, xsExif, "FlashEnergy"), "15");
    EXPECT_EQ(StateOf(data, esDetails, 37385), std::nullopt);
    // The zero-denominator fraction removes both the energy tag and its XMP property.
    data.Flash().SetStrobeEnergy(Fraction(0, 0));
    EXPECT_EQ(StateOf(data, esDetails, 41483), std::nullopt);
    EXPECT_EQ(Xmp(data, xsExif, "FlashEnergy"), std::nullopt);
}

// MissingOrInvalid is false as soon as either tag holds a usable value. The flash word must be a
// short or signed short with at least one element. The energy must be a rational or signed
// rational. A long flash word, a flash tag with no elements, or a short energy counts as missing.
TEST(Flash, MissingUnlessEitherTagIsUsable) {
    struct TRow {
        const char* what;
        TTiffTagID id;
        TTiffDataType type;
        int32_t count;
        Bytes bytes;
        bool missing;
    };
    const TRow rows[] = {
        {"flash short", 37385, tdShort, 1, test::Shorts({0}), false},
        {"flash signed short", 37385, tdSShort, 1, test::Shorts({1}), false},
        {"flash long", 37385, tdLong, 1, test::Longs({1}), true},
        {"flash without elements", 37385, tdShort, 0, {}, true},
        {"energy rational", 41483, tdRational, 1, test::Rationals({{1, 1}}), false},
        {"energy signed rational", 41483, tdSRational, 1, test::Rationals({{1, 1}}), false},
        {"energy short", 41483, tdShort, 1, test::Shorts({1}), true},
    };
    for (const TRow& row : rows) {
        TExifData data;
        Put(data, esDetails, row.id, row.type, row.count, row.bytes);
        EXPECT_EQ(data.Flash().MissingOrInvalid(), row.missing) << row.what;
    }
}

// SetFlash copies the flash word and the energy from another container's flash object.
TEST(Flash, AssignCopiesBothTagsInOneChange) {
    TExifData source;
    PutShort(source, esDetails, 37385, 0x19);
    PutRationals(source, esDetails, 41483, {{10, 1}});
    TExifData data;
    TChangeCounter changes(data);
    // Both tags are written, yet the change counter goes up only once.
    data.SetFlash(&source.Flash());
    EXPECT_EQ(changes.Count, 1);
    EXPECT_EQ(StateOf(data, esDetails, 37385), (TTagState{tdShort, 1, test::Shorts({0x19})}));
    EXPECT_EQ(StateOf(data, esDetails, 41483), (TTagState{tdRational, 1, test::Rationals({{10, 1}})}));

    TExifData empty;
    // Assigning from a container without either tag removes both tags here rather than leaving
    // them unchanged.
    data.Flash().Assign(&empty.Flash());
    EXPECT_EQ(StateOf(data, esDetails, 37385), std::nullopt);
    EXPECT_EQ(StateOf(data, esDetails, 41483), std::nullopt);

    data.SetFlash(&source.Flash());
    // A null source also removes both tags.
    data.SetFlash(nullptr);
    EXPECT_EQ(StateOf(data, esDetails, 37385), std::nullopt);
    EXPECT_EQ(StateOf(data, esDetails, 41483), std::nullopt);
}

// ---------------------------------------------------------------------------------------------
// Versions.

struct TVersionObject {
    const char* name;
    // Selects the version object of a container, so one parameterised test covers every version
    // tag.
    TCustomExifVersion& (*of)(TCustomExifData&);
    TExifSectionKind section;
    TTiffTagID id;
    TTiffDataType type;
    bool digits;  // elements stored as ASCII digits after a leading element
};

void PrintTo(const TVersionObject& v, std::ostream* os) {
    *os << v.name;
}

// The three undefined-type tags store their numbers as ASCII digits behind a leading element. The
// GPS tag stores plain bytes, one number per element, with no leading element.
const TVersionObject VersionObjects[] = {
    {"ExifVersion", [](TCustomExifData& d) -> TCustomExifVersion& { return d.ExifVersion(); }, esDetails,
     36864, tdUndefined, true},
    {"FlashPixVersion", [](TCustomExifData& d) -> TCustomExifVersion& { return d.FlashPixVersion(); },
     esDetails, 40960, tdUndefined, true},
    {"InteropVersion", [](TCustomExifData& d) -> TCustomExifVersion& { return d.InteropVersion(); },
     esInterop, 2, tdUndefined, true},
    {"GPSVersion", [](TCustomExifData& d) -> TCustomExifVersion& { return d.GPSVersion(); }, esGPS, 0, tdByte,
     false},
};

class VersionTag : public testing::TestWithParam<TVersionObject> {};

// With no tag, a version reads major 0, prints as the empty string and reports MissingOrInvalid.
TEST_P(VersionTag, ReadsItsElements) {
    const TVersionObject& v = GetParam();
    TDecimalSeparator dot('.');
    TExifData data;
    TCustomExifVersion& version = v.of(data);
    EXPECT_EQ(version.Major(), 0);
    EXPECT_EQ(version.AsString(), "");
    EXPECT_TRUE(version.MissingOrInvalid());
    EXPECT_EQ(&version.Owner(), &data);

    // The same version 2.3.0 in both encodings. "0230" has the leading element first, so the major
    // version is its second character.
    Bytes stored = v.digits ? test::BytesOf("0230") : Bytes{2, 3, 0, 0};
    Put(data, v.section, v.id, v.type, 4, stored);
    // AsString joins the major version, the separator and then the minor and release digits, so 2,
    // 3 and 0 print as "2.30".
    EXPECT_EQ(version.Major(), 2);
    EXPECT_EQ(version.Minor(), 3);
    EXPECT_EQ(version.Release(), 0);
    EXPECT_EQ(version.AsString(), "2.30");
    EXPECT_EQ(version.ToString(), "2.30");
    EXPECT_FALSE(version.MissingOrInvalid());
}

// SetAsString writes the encoding that belongs to the tag, keeping its data type, and reading back
// gives the same text.
TEST_P(VersionTag, WritesDigitsOrBytes) {
    const TVersionObject& v = GetParam();
    TDecimalSeparator dot('.');
    TExifData data;
    TCustomExifVersion& version = v.of(data);
    version.SetAsString("2.31");
    std::optional<TTagState> state = StateOf(data, v.section, v.id);
    ASSERT_NE(state, std::nullopt);
    EXPECT_EQ(state->type, v.type);
    if (v.digits) {
        // The leading element is written as the byte 0, not the character '0'. The three numbers
        // follow as digit characters.
        EXPECT_EQ(state, (TTagState{tdUndefined, 4, Bytes{0, '2', '3', '1'}}));
    } else {
        // Only the first three bytes are checked for the byte form, so its count is only required
        // to be at least 3.
        ASSERT_GE(state->count, 3);
        EXPECT_EQ(Bytes(state->data.begin(), state->data.begin() + 3), (Bytes{2, 3, 1}));
    }
    EXPECT_EQ(version.AsString(), "2.31");

    // An empty text removes the tag.
    version.SetAsString("");
    EXPECT_EQ(StateOf(data, v.section, v.id), std::nullopt);
}

TEST_P(VersionTag, SingleElementsGrowTheTag) {
    const TVersionObject& v = GetParam();
    TExifData data;
    TCustomExifVersion& version = v.of(data);
    Bytes stored = v.digits ? test::BytesOf("0220") : Bytes{2, 2, 0, 0};
    Put(data, v.section, v.id, v.type, 4, stored);
    // Changing the minor version rewrites just that element, in the tag's own encoding. Type and
    // count stay the same.
    version.SetMinor(3);
    Bytes expected = v.digits ? test::BytesOf("0230") : Bytes{2, 3, 0, 0};
    EXPECT_EQ(StateOf(data, v.section, v.id), (TTagState{v.type, 4, expected}));
    // Every element holds a single digit here, so 10 is rejected with ERangeError in both
    // encodings.
    EXPECT_THROW(version.SetRelease(10), ERangeError);
}

INSTANTIATE_TEST_SUITE_P(Cases, VersionTag, testing::ValuesIn(VersionObjects), TNameOf());

// The separator is read at each AsString call, not stored with the version. The same tag prints
// differently under each guard.
TEST(Version, FollowsTheDecimalSeparator) {
    TExifData data;
    Put(data, esDetails, 36864, tdUndefined, 4, test::BytesOf("0230"));
    {
        TDecimalSeparator comma(',');
        EXPECT_EQ(data.ExifVersion().AsString(), "2,30");
    }
    TDecimalSeparator dot('.');
    EXPECT_EQ(data.ExifVersion().AsString(), "2.30");
}

TEST(Version, ReadsPlainBytesAndDigitsAlike) {
    TExifData data;
    // An undefined-type tag holding plain bytes instead of digit characters reads the same
    // numbers: {0, 2, 3, 1} gives major 2 and release 1.
    Put(data, esDetails, 36864, tdUndefined, 4, Bytes{0, 2, 3, 1});
    EXPECT_EQ(data.ExifVersion().Major(), 2);
    EXPECT_EQ(data.ExifVersion().Release(), 1);
    // The reverse also holds: a byte-type GPS tag holding the digit characters "2200" reads as
    // major 2, minor 2.
    Put(data, esGPS, 0, tdByte, 4, test::BytesOf("2200"));
    EXPECT_EQ(data.GPSVersion().Major(), 2);
    EXPECT_EQ(data.GPSVersion().Minor(), 2);
    // "0010" reads major 0, and with major 0 the version counts as missing and prints nothing,
    // even though its minor digit is 1.
    Put(data, esDetails, 40960, tdUndefined, 4, test::BytesOf("0010"));
    EXPECT_TRUE(data.FlashPixVersion().MissingOrInvalid());
    EXPECT_EQ(data.FlashPixVersion().AsString(), "");
}

// SetAsString takes the first character as the major version and skips the character after it,
// whatever it is. Following characters are read as the minor and release digits, and absent digits
// read as 0. So "2-1" gives 2, 1, 0 and prints "2.10"; "3x45" gives 3, 4, 5.
TEST(Version, TextIsReadDigitByDigit) {
    struct TRow {
        const char* text;
        const char* expected;
    };
    TDecimalSeparator dot('.');
    for (TRow row : {TRow{"2", "2.00"}, TRow{"2-1", "2.10"}, TRow{"3x45", "3.45"}, TRow{"2.2", "2.20"}}) {
        TExifData data;
        data.ExifVersion().SetAsString(row.text);
        EXPECT_EQ(data.ExifVersion().AsString(), row.expected) << row.text;
    }
}

// A non-digit where the minor digit should be raises ERangeError. The major version has already
// been written by then, so "3.x" leaves major 3 behind. A non-digit first character raises before
// anything is written.
TEST(Version, ANonDigitRaisesAndKeepsWhatWasSet) {
    TExifData data;
    EXPECT_THROW(data.ExifVersion().SetAsString("3.x"), ERangeError);
    EXPECT_EQ(data.ExifVersion().Major(), 3);
    TExifData other;
    EXPECT_THROW(other.ExifVersion().SetAsString("x"), ERangeError);
    EXPECT_TRUE(other.ExifVersion().MissingOrInvalid());
}

// Assignment copies the numbers, not the bytes: an undefined-digit version assigned to another
// undefined tag keeps 2.2.1.
TEST(Version, AssignCopiesAPresentVersion) {
    TExifData source;
    Put(source, esDetails, 36864, tdUndefined, 4, test::BytesOf("0221"));
    Put(source, esGPS, 0, tdByte, 4, Bytes{2, 2, 0, 0});
    TExifData data;
    data.SetExifVersion(&source.ExifVersion());
    EXPECT_EQ(data.ExifVersion().Major(), 2);
    EXPECT_EQ(data.ExifVersion().Minor(), 2);
    EXPECT_EQ(data.ExifVersion().Release(), 1);

    // Assigning the GPS byte version to the FlashPix version converts it to the target's encoding.
    // The new tag is undefined-type, holding 2.2.0.
    data.SetFlashPixVersion(&source.GPSVersion());
    EXPECT_EQ(data.FlashPixVersion().Major(), 2);
    EXPECT_EQ(data.FlashPixVersion().Minor(), 2);
    EXPECT_EQ(data.FlashPixVersion().Release(), 0);
    EXPECT_EQ(data.GetSection(esDetails).Find(40960)->DataType(), tdUndefined);

    TExifData empty;
    // A source without its tag removes the target tag, and so does a null source.
    data.SetExifVersion(&empty.ExifVersion());
    EXPECT_EQ(StateOf(data, esDetails, 36864), std::nullopt);
    data.SetFlashPixVersion(nullptr);
    EXPECT_EQ(StateOf(data, esDetails, 40960), std::nullopt);
}

// ---------------------------------------------------------------------------------------------
// Resolutions.

struct TResolutionObject {
    const char* name;
    // Selects the resolution object of a container. Each object reads an X rational, a Y rational
    // and a unit short from one section.
    TCustomExifResolution& (*of)(TCustomExifData&);
    TExifSectionKind section;
    TTiffTagID xID, yID, unitID;
    TXMPNamespace schema;
    const char* xName;
    const char* yName;
    const char* unitName;
};

void PrintTo(const TResolutionObject& r, std::ostream* os) {
    *os << r.name;
}

// The thumbnail resolution uses the same tag numbers as the main one but in the thumbnail section.
// It has no XMP schema, so nothing of it is mirrored.
const TResolutionObject ResolutionObjects[] = {
    {"Resolution", [](TCustomExifData& d) -> TCustomExifResolution& { return d.Resolution(); }, esGeneral,
     282, 283, 296, xsTIFF, "XResolution", "YResolution", "ResolutionUnit"},
    {"FocalPlaneResolution",
     [](TCustomExifData& d) -> TCustomExifResolution& { return d.FocalPlaneResolution(); }, esDetails, 41486,
     41487, 41488, xsExif, "FocalPlaneXResolution", "FocalPlaneYResolution", "FocalPlaneResolutionUnit"},
    {"ThumbnailResolution",
     [](TCustomExifData& d) -> TCustomExifResolution& { return d.ThumbnailResolution(); }, esThumbnail, 282,
     283, 296, xsUnknown, nullptr, nullptr, nullptr},
};

class ResolutionTags : public testing::TestWithParam<TResolutionObject> {};

// An absent unit reads as 1. With no rationals the resolution is missing and ToString is empty.
TEST_P(ResolutionTags, ReadsItsThreeTags) {
    const TResolutionObject& r = GetParam();
    TExifData data;
    TCustomExifResolution& resolution = r.of(data);
    EXPECT_EQ(resolution.Section().Kind(), r.section);
    EXPECT_TRUE(resolution.MissingOrInvalid());
    EXPECT_EQ(resolution.ResolutionUnit(), 1);
    EXPECT_EQ(resolution.ToString(), "");

    PutRationals(data, r.section, r.xID, {{72, 1}});
    // Y is stored as 144/2 and reported unreduced. ToString divides it, so both sides print as 72.
    PutRationals(data, r.section, r.yID, {{144, 2}});
    PutShort(data, r.section, r.unitID, 3);
    EXPECT_EQ(Show(resolution.X()), "72/1");
    EXPECT_EQ(Show(resolution.Y()), "144/2");
    EXPECT_EQ(resolution.ResolutionUnit(), 3);
    EXPECT_FALSE(resolution.MissingOrInvalid());
    // Unit 3 adds "cm" to each number.
    EXPECT_EQ(resolution.ToString(), "72cm x 72cm");
}

// The setters write one tag each: rationals for X and Y, a short for the unit. Under mirroring
// each tag is also written to its own XMP property.
TEST_P(ResolutionTags, WritesAndMirrors) {
    const TResolutionObject& r = GetParam();
    TMirroring data;
    TCustomExifResolution& resolution = r.of(data);
    resolution.SetX(Fraction(300, 1));
    resolution.SetY(Fraction(600, 2));
    resolution.SetResolutionUnit(2);
    EXPECT_EQ(StateOf(data, r.section, r.xID), (TTagState{tdRational, 1, test::Rationals({{300, 1}})}));
    EXPECT_EQ(StateOf(data, r.section, r.yID), (TTagState{tdRational, 1, test::Rationals({{600, 2}})}));
    EXPECT_EQ(StateOf(data, r.section, r.unitID), (TTagState{tdShort, 1, test::Shorts({2})}));
    if (r.schema == xsUnknown) {
        EXPECT_EQ(data.XMPPacket().SchemaCount(), 0);
        return;
    }
    // In XMP, 300/1 becomes the whole number "300", while 600/2 keeps its fraction form.
    EXPECT_EQ(Xmp(data, r.schema, r.xName), "300");
    EXPECT_EQ(Xmp(data, r.schema, r.yName), "600/2");
    EXPECT_EQ(Xmp(data, r.schema, r.unitName), "2");
    // Unit 1 is still stored in the tag, but its XMP property is removed rather than rewritten.
    resolution.SetResolutionUnit(1);
    EXPECT_EQ(StateOf(data, r.section, r.unitID), (TTagState{tdShort, 1, test::Shorts({1})}));
    EXPECT_EQ(Xmp(data, r.schema, r.unitName), std::nullopt);
}

// Assign handles all three tags together and reports one change per call.
TEST_P(ResolutionTags, AssignCopiesOrRemovesAllThree) {
    const TResolutionObject& r = GetParam();
    TExifData source;
    PutRationals(source, r.section, r.xID, {{72, 1}});
    PutRationals(source, r.section, r.yID, {{96, 1}});
    PutShort(source, r.section, r.unitID, 2);
    TMirroring data;
    TChangeCounter changes(data);
    r.of(data).Assign(&r.of(source));
    EXPECT_EQ(changes.Count, 1);
    EXPECT_EQ(Show(r.of(data).X()), "72/1");
    EXPECT_EQ(Show(r.of(data).Y()), "96/1");
    EXPECT_EQ(r.of(data).ResolutionUnit(), 2);
    if (r.schema != xsUnknown) {
        EXPECT_EQ(Xmp(data, r.schema, r.yName), "96");
    }

    // A null source removes all three tags and, where there is a schema, all three XMP properties.
    r.of(data).Assign(nullptr);
    EXPECT_EQ(changes.Count, 2);
    for (TTiffTagID id : {r.xID, r.yID, r.unitID}) {
        EXPECT_EQ(StateOf(data, r.section, id), std::nullopt) << id;
    }
    if (r.schema != xsUnknown) {
        for (const char* name : {r.xName, r.yName, r.unitName}) {
            EXPECT_EQ(XmpProperty(data, r.schema, name), nullptr) << name;
        }
    }

    // Copying first makes the tags exist, so the next step shows that assigning from a container
    // without them removes them.
    r.of(data).Assign(&r.of(source));
    TExifData empty;
    r.of(data).Assign(&r.of(empty));
    EXPECT_EQ(StateOf(data, r.section, r.xID), std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(Cases, ResolutionTags, testing::ValuesIn(ResolutionObjects), TNameOf());

// The thumbnail section having both rationals does not make the main or focal-plane resolution
// usable.
TEST(Resolution, EachReadsOnlyItsOwnSection) {
    TExifData data;
    PutRationals(data, esThumbnail, 282, {{72, 1}});
    PutRationals(data, esThumbnail, 283, {{72, 1}});
    EXPECT_FALSE(data.ThumbnailResolution().MissingOrInvalid());
    EXPECT_TRUE(data.Resolution().MissingOrInvalid());
    EXPECT_TRUE(data.FocalPlaneResolution().MissingOrInvalid());
}

// ToString divides each rational and adds a unit suffix. Unit 3 gives "cm" and unit 2 gives an
// inch mark. No unit, unit 1 or unit 4 gives no suffix.
TEST(Resolution, ToStringNamesTheUnit) {
    struct TRow {
        std::pair<uint32_t, uint32_t> x, y;
        std::optional<uint16_t> unit;
        const char* expected;
    };
    TDecimalSeparator dot('.');
    // Traces: 300/2 is 150 and 5/4 is 1.25, so the result is "150cm x 1.25cm". 1/3 and 2/3 print
    // with fifteen digits after the point, the last digit rounded. A large whole number such as
    // 1234567 prints in full.
    const TRow rows[] = {
        {{72, 1}, {72, 1}, 3, "72cm x 72cm"},
        {{72, 1}, {72, 1}, std::nullopt, "72 x 72"},
        {{72, 1}, {72, 1}, 2, "72\" x 72\""},
        {{72, 1}, {72, 1}, 4, "72 x 72"},
        {{300, 2}, {5, 4}, 3, "150cm x 1.25cm"},
        {{1, 3}, {2, 3}, 1, "0.333333333333333 x 0.666666666666667"},
        {{1234567, 1}, {1, 8}, 2, "1234567\" x 0.125\""},
    };
    for (const TRow& row : rows) {
        TExifData data;
        PutRationals(data, esGeneral, 282, {row.x});
        PutRationals(data, esGeneral, 283, {row.y});
        if (row.unit) PutShort(data, esGeneral, 296, *row.unit);
        EXPECT_EQ(data.Resolution().ToString(), row.expected);
    }
}

// MissingOrInvalid needs both X and Y as unsigned rationals. With Y missing, ToString also gives
// an empty string.
TEST(Resolution, NeedsBothRationals) {
    TExifData onlyX;
    PutRationals(onlyX, esGeneral, 282, {{72, 1}});
    EXPECT_TRUE(onlyX.Resolution().MissingOrInvalid());
    EXPECT_EQ(onlyX.Resolution().ToString(), "");

    TExifData signedY;
    PutRationals(signedY, esGeneral, 282, {{72, 1}});
    // A signed-rational Y is not accepted here, unlike the flash energy, which takes either
    // signedness.
    Put(signedY, esGeneral, 283, tdSRational, 1, test::Rationals({{72, 1}}));
    EXPECT_TRUE(signedY.Resolution().MissingOrInvalid());
}

// ---------------------------------------------------------------------------------------------
// ISO speed ratings.

TEST(ISOSpeedRatings, ReadsShortsOnly) {
    // With no tag the list is empty: Count is 0 and AsString is the empty string.
    TExifData data;
    TISOSpeedRatings& iso = data.ISOSpeedRatings();
    EXPECT_EQ(iso.Count(), 0);
    EXPECT_EQ(iso.AsString(), "");
    // Item returns 0 for any index outside the list, including negative ones, instead of raising.
    EXPECT_EQ(iso.Item(0), 0);
    EXPECT_TRUE(iso.MissingOrInvalid());

    // AsString and ToString join the elements with commas.
    Put(data, esDetails, 34855, tdShort, 2, test::Shorts({100, 200}));
    EXPECT_EQ(iso.Count(), 2);
    EXPECT_EQ(iso.Item(0), 100);
    EXPECT_EQ(iso[1], 200);
    EXPECT_EQ(iso.Item(2), 0);
    EXPECT_EQ(iso.Item(-1), 0);
    EXPECT_EQ(iso.AsString(), "100,200");
    EXPECT_EQ(iso.ToString(), "100,200");
    EXPECT_FALSE(iso.MissingOrInvalid());

    // A signed short tag is read as well, with its own element count.
    Put(data, esDetails, 34855, tdSShort, 1, test::Shorts({400}));
    EXPECT_EQ(iso.Count(), 1);
    EXPECT_EQ(iso.Item(0), 400);

    // A long tag is not read at all: the list counts as empty even though the tag holds a value.
    Put(data, esDetails, 34855, tdLong, 1, test::Longs({100}));
    EXPECT_EQ(iso.Count(), 0);
    EXPECT_EQ(iso.AsString(), "");
    EXPECT_EQ(iso.Item(0), 0);
}

// SetAsString stores the numbers as shorts and mirrors them as an ordered XMP sequence. An empty
// text removes both the tag and the sequence.
TEST(ISOSpeedRatings, TextSetsTheListAndTheSequence) {
    TMirroring data;
    data.ISOSpeedRatings().SetAsString("100,400");
    EXPECT_EQ(StateOf(data, esDetails, 34855), (TTagState{tdShort, 2, test::Shorts({100, 400})}));
    EXPECT_EQ(Xmp(data, xsExif, "ISOSpeedRatings"), "100|400");
    EXPECT_EQ(XmpProperty(data, xsExif, "ISOSpeedRatings")->Kind(), xpSeqArray);
    data.ISOSpeedRatings().SetAsString("");
    EXPECT_EQ(StateOf(data, esDetails, 34855), std::nullopt);
    EXPECT_EQ(XmpProperty(data, xsExif, "ISOSpeedRatings"), nullptr);
}

// SetCount(3) on no tag creates three zero shorts. Shrinking keeps the leading elements, so 100,
// 200, 400 cut to 1 leaves 100.
TEST(ISOSpeedRatings, CountResizesOrClears) {
    TMirroring data;
    data.ISOSpeedRatings().SetCount(3);
    EXPECT_EQ(StateOf(data, esDetails, 34855), (TTagState{tdShort, 3, test::Shorts({0, 0, 0})}));
    Put(data, esDetails, 34855, tdShort, 3, test::Shorts({100, 200, 400}));
    data.ISOSpeedRatings().SetCount(1);
    EXPECT_EQ(StateOf(data, esDetails, 34855), (TTagState{tdShort, 1, test::Shorts({100})}));
    data.ISOSpeedRatings().SetAsString("100");
    // A count of zero removes the tag and, under mirroring, the XMP sequence too.
    data.ISOSpeedRatings().SetCount(0);
    EXPECT_EQ(StateOf(data, esDetails, 34855), std::nullopt);
    EXPECT_EQ(XmpProperty(data, xsExif, "ISOSpeedRatings"), nullptr);
}

// SetItem changes one element in place and writes the matching item of the XMP sequence.
TEST(ISOSpeedRatings, SetItemWritesTheElementAndItsSequenceItem) {
    TMirroring data;
    Put(data, esDetails, 34855, tdShort, 2, test::Shorts({100, 200}));
    data.ISOSpeedRatings().SetItem(1, 800);
    EXPECT_EQ(StateOf(data, esDetails, 34855), (TTagState{tdShort, 2, test::Shorts({100, 800})}));
    TXMPProperty* seq = XmpProperty(data, xsExif, "ISOSpeedRatings");
    ASSERT_NE(seq, nullptr);
    EXPECT_EQ(seq->Kind(), xpSeqArray);
    ASSERT_GE(seq->SubPropertyCount(), 2);
    EXPECT_EQ(seq->GetSubProperty(1)->ReadValue(std::string()), "800");
}

// Under the default policy, with no sequence in the packet, SetItem adds none.
TEST(ISOSpeedRatings, SetItemUnderTheOtherPolicies) {
    TExifData fresh;
    Put(fresh, esDetails, 34855, tdShort, 2, test::Shorts({100, 200}));
    fresh.ISOSpeedRatings().SetItem(0, 50);
    EXPECT_EQ(fresh.ISOSpeedRatings().Item(0), 50);
    EXPECT_EQ(XmpProperty(fresh, xsExif, "ISOSpeedRatings"), nullptr);

    TMirroring data;
    data.ISOSpeedRatings().SetAsString("100,200");
    // Under xwUpdateIfExists the existing sequence item is rewritten, so the value becomes 50 and
    // 200.
    data.SetXMPWritePolicy(xwUpdateIfExists);
    data.ISOSpeedRatings().SetItem(0, 50);
    EXPECT_EQ(Xmp(data, xsExif, "ISOSpeedRatings"), "50|200");
    // Under xwRemove the tag still takes the new value, but the sequence is removed.
    data.SetXMPWritePolicy(xwRemove);
    data.ISOSpeedRatings().SetItem(1, 25);
    EXPECT_EQ(data.ISOSpeedRatings().Item(1), 25);
    EXPECT_EQ(XmpProperty(data, xsExif, "ISOSpeedRatings"), nullptr);
}

// Each row tries to write index 800's slot outside what the list holds: past the end, negative,
// with no tag, or with a long tag the list does not read. Each row must raise EListError with the
// IndexOutOfBounds message for that index.
TEST(ISOSpeedRatings, SetItemOutsideTheListRaises) {
    struct TRow {
        const char* what;
        std::optional<TTiffDataType> type;
        int index;
    };
    for (const TRow& row : {TRow{"past the end", tdShort, 2}, TRow{"negative", tdShort, -1},
                            TRow{"no tag", std::nullopt, 0}, TRow{"long tag", tdLong, 0}}) {
        TExifData data;
        if (row.type) {
            Put(data, esDetails, 34855, *row.type, 2,
                *row.type == tdLong ? test::Longs({100, 200}) : test::Shorts({100, 200}));
        }
        // The tag is captured before the call, so the test can show that a failing SetItem leaves
        // the tag exactly as it was, or still absent.
        auto before = StateOf(data, esDetails, 34855);
        try {
            data.ISOSpeedRatings().SetItem(row.index, 800);
            ADD_FAILURE() << row.what << ": no exception";
        } catch (const EListError& e) {
            EXPECT_EQ(e.Message(), EListError::IndexOutOfBounds(row.index).Message()) << row.what;
        }
        EXPECT_EQ(StateOf(data, esDetails, 34855), before) << row.what;
    }
}

// Assignment replaces the target's signed-short list with the source's shorts, count and type
// included, and mirrors the new sequence.
TEST(ISOSpeedRatings, AssignCopiesAUsableList) {
    TExifData source;
    Put(source, esDetails, 34855, tdShort, 2, test::Shorts({100, 200}));
    TMirroring data;
    Put(data, esDetails, 34855, tdSShort, 1, test::Shorts({50}));
    data.SetISOSpeedRatings(&source.ISOSpeedRatings());
    EXPECT_EQ(StateOf(data, esDetails, 34855), (TTagState{tdShort, 2, test::Shorts({100, 200})}));
    EXPECT_EQ(Xmp(data, xsExif, "ISOSpeedRatings"), "100|200");

    // Assigning a list to itself leaves it unchanged.
    data.SetISOSpeedRatings(&data.ISOSpeedRatings());
    EXPECT_EQ(StateOf(data, esDetails, 34855), (TTagState{tdShort, 2, test::Shorts({100, 200})}));

    // A long-typed source is not usable, so assigning it removes the target tag and its sequence.
    TExifData longSource;
    Put(longSource, esDetails, 34855, tdLong, 1, test::Longs({100}));
    data.SetISOSpeedRatings(&longSource.ISOSpeedRatings());
    EXPECT_EQ(StateOf(data, esDetails, 34855), std::nullopt);
    EXPECT_EQ(XmpProperty(data, xsExif, "ISOSpeedRatings"), nullptr);

    data.SetISOSpeedRatings(&source.ISOSpeedRatings());
    // A null source removes the tag as well.
    data.SetISOSpeedRatings(nullptr);
    EXPECT_EQ(StateOf(data, esDetails, 34855), std::nullopt);
}

// ---------------------------------------------------------------------------------------------
// GPS coordinates.

TEST(GPSCoordinate, KnowsItsTagsAndXMPName) {
    // Each coordinate knows its rational tag, its reference-letter tag and its XMP property name.
    // The destination latitude reads tags 20 and 19, and the destination longitude uses 21 for its
    // letter.
    TExifData data;
    EXPECT_EQ(data.GPSLatitude().TagID(), 2);
    EXPECT_EQ(data.GPSLatitude().RefTagID(), 1);
    EXPECT_EQ(data.GPSLatitude().XMPName(), "GPSLatitude");
    EXPECT_EQ(data.GPSLongitude().TagID(), 4);
    EXPECT_EQ(data.GPSLongitude().RefTagID(), 3);
    EXPECT_EQ(data.GPSLongitude().XMPName(), "GPSLongitude");
    EXPECT_EQ(data.GPSDestLatitude().RefTagID(), 19);
    EXPECT_EQ(data.GPSDestLatitude().XMPName(), "GPSDestLatitude");
    EXPECT_EQ(data.GPSDestLongitude().RefTagID(), 21);
    EXPECT_EQ(data.GPSDestLongitude().XMPName(), "GPSDestLongitude");
    EXPECT_EQ(&data.GPSLatitude().Owner(), &data);
    // GPSTagXMPName maps a GPS tag number to its XMP property name. It gives "" for the
    // reference-letter tags, which have no property of their own, and also for 29.
    EXPECT_EQ(GPSTagXMPName(0), "GPSVersionID");
    EXPECT_EQ(GPSTagXMPName(7), "GPSTimeStamp");
    EXPECT_EQ(GPSTagXMPName(30), "GPSDifferential");
    EXPECT_EQ(GPSTagXMPName(1), "");
    EXPECT_EQ(GPSTagXMPName(29), "");
}

// One read case: the stored rationals, the stored reference text (nothing means no tag), the
// expected letter and hemisphere, and the expected text.
struct TCoordinateRead {
    const char* what;
    std::vector<std::pair<uint32_t, uint32_t>> parts;
    std::optional<std::string> ref;
    char directionChar;
    int direction;  // the latitude's enumeration
    const char* asString;
    bool missing;
};

void PrintTo(const TCoordinateRead& r, std::ostream* os) {
    *os << r.what;
}

class LatitudeRead : public testing::TestWithParam<TCoordinateRead> {};

// Rationals and letter are written straight into the section, then every accessor of the latitude
// is checked against them.
TEST_P(LatitudeRead, ReadsPartsAndReference) {
    const TCoordinateRead& r = GetParam();
    TDecimalSeparator dot('.');
    TExifData data;
    // The rationals are packed one after another into a single rational tag whose count is the
    // number of parts.
    if (!r.parts.empty()) {
        Bytes bytes;
        for (auto part : r.parts) {
            Bytes one = test::Rationals({part});
            bytes.insert(bytes.end(), one.begin(), one.end());
        }
        Put(data, esGPS, 2, tdRational, static_cast<int32_t>(r.parts.size()), bytes);
    }
    if (r.ref) PutAscii(data, esGPS, 1, *r.ref);
    TGPSLatitude& latitude = data.GPSLatitude();
    // DirectionChar upper-cases the first letter of the reference, and gives 0 when there is no
    // tag or the text is empty.
    EXPECT_EQ(latitude.DirectionChar(), r.directionChar);
    EXPECT_EQ(latitude.Direction(), r.direction);
    EXPECT_EQ(latitude.AsString(), r.asString);
    EXPECT_EQ(latitude.ToString(), r.asString);
    EXPECT_EQ(latitude.MissingOrInvalid(), r.missing);
    // Degrees and minutes are compared only when both were stored.
    if (r.parts.size() >= 2) {
        EXPECT_EQ(latitude.Degrees(), TTiffLongWordFraction::Create(r.parts[0].first, r.parts[0].second));
        EXPECT_EQ(latitude.Minutes(), TTiffLongWordFraction::Create(r.parts[1].first, r.parts[1].second));
    }
    // Seconds are missing exactly when fewer than three rationals are stored.
    EXPECT_EQ(latitude.Seconds().MissingOrInvalid(), r.parts.size() < 3);
}

// Traces: minutes 5130/100 print as the decimal 51.3, while seconds 301/10 keep their fraction
// form. The letter in AsString is the stored one, so "n" stays lower case even though
// DirectionChar is 'N'. With only degrees the text is empty and the value missing. An 'x'
// reference reads as no hemisphere, yet MissingOrInvalid stays false because a letter is present.
INSTANTIATE_TEST_SUITE_P(
    Cases, LatitudeRead,
    testing::Values(
        TCoordinateRead{
            "lower-case north, no seconds", {{48, 1}, {5130, 100}}, "n", 'N', ltNorth, "48,51.3n", false},
        TCoordinateRead{
            "south with seconds", {{48, 1}, {51, 1}, {30, 1}}, "S", 'S', ltSouth, "48,51,30S", false},
        TCoordinateRead{
            "fractional seconds", {{48, 1}, {51, 1}, {301, 10}}, "N", 'N', ltNorth, "48,51,301/10N", false},
        TCoordinateRead{
            "no reference", {{48, 1}, {51, 1}}, std::nullopt, 0, ltMissingOrInvalid, "48,51", true},
        TCoordinateRead{"a letter that is no hemisphere",
                        {{48, 1}, {51, 1}},
                        "x",
                        'X',
                        ltMissingOrInvalid,
                        "48,51x",
                        false},
        TCoordinateRead{"empty reference", {{48, 1}, {51, 1}}, "", 0, ltMissingOrInvalid, "48,51", true},
        TCoordinateRead{"degrees only", {{48, 1}}, "N", 'N', ltNorth, "", true},
        TCoordinateRead{
            "minutes in thirds", {{48, 1}, {1, 3}}, "N", 'N', ltNorth, "48,0.333333333333333N", false},
        TCoordinateRead{"nothing", {}, std::nullopt, 0, ltMissingOrInvalid, "", true}));

// The longitude reads 'e' and 'W' as east and west, and a latitude letter such as 'N' as invalid.
TEST(GPSCoordinate, TheLongitudeReadsEastAndWest) {
    TExifData data;
    PutRationals(data, esGPS, 4, {{2, 1}, {21, 1}, {0, 1}});
    PutAscii(data, esGPS, 3, "e");
    EXPECT_EQ(data.GPSLongitude().Direction(), lnEast);
    EXPECT_EQ(data.GPSLongitude().AsString(), "2,21,0e");
    PutAscii(data, esGPS, 3, "W");
    EXPECT_EQ(data.GPSLongitude().Direction(), lnWest);
    PutAscii(data, esGPS, 3, "N");
    EXPECT_EQ(data.GPSLongitude().Direction(), lnMissingOrInvalid);
    // The reference must be stored as ASCII: a byte-typed tag holding the same letter reads as no
    // letter at all.
    Put(data, esGPS, 3, tdByte, 2, Bytes{'E', 0});
    EXPECT_EQ(data.GPSLongitude().DirectionChar(), 0);
}

// One write case: the Assign call to run, the rationals and letter expected in the tags, and the
// expected XMP text (null: no property).
struct TLatitudeAssign {
    const char* name;
    void (*assign)(TGPSLatitude&);
    std::vector<std::pair<uint32_t, uint32_t>> parts;
    std::optional<std::string> ref;
    const char* xmp;  // null: absent
};

void PrintTo(const TLatitudeAssign& a, std::ostream* os) {
    *os << a.name;
}

class LatitudeAssign : public testing::TestWithParam<TLatitudeAssign> {};

TEST_P(LatitudeAssign, WritesRationalsAndTheLetter) {
    const TLatitudeAssign& a = GetParam();
    TDecimalSeparator dot('.');
    TMirroring data;
    a.assign(data.GPSLatitude());
    // The expected tag is rebuilt from the parts, so its count also shows whether a
    // zero-denominator second was left out.
    EXPECT_EQ(StateOf(data, esGPS, 2), (TTagState{tdRational, static_cast<int32_t>(a.parts.size()), [&] {
                                                      Bytes out;
                                                      for (auto part : a.parts) {
                                                          Bytes one = test::Rationals({part});
                                                          out.insert(out.end(), one.begin(), one.end());
                                                      }
                                                      return out;
                                                  }()}));
    if (a.ref) {
        // The reference is written as an ASCII tag with count 2 holding the single letter.
        EXPECT_EQ(StateOf(data, esGPS, 1), (TTagState{tdAscii, 2, test::Ascii(*a.ref)}));
    } else {
        EXPECT_EQ(StateOf(data, esGPS, 1), std::nullopt);
    }
    if (a.xmp != nullptr) {
        EXPECT_EQ(Xmp(data, xsExif, "GPSLatitude"), a.xmp);
    } else {
        EXPECT_EQ(XmpProperty(data, xsExif, "GPSLatitude"), nullptr);
    }
}

// Traces: seconds of 0/0 leave only two rationals. Whole numbers become n/1. The currency value
// 30.5 is stored as 61/2. With ltMissingOrInvalid the rationals are still written, but there is
// neither a letter tag nor an XMP property.
INSTANTIATE_TEST_SUITE_P(
    Cases, LatitudeAssign,
    testing::Values(
        TLatitudeAssign{
            "Fractions",
            [](TGPSLatitude& l) { l.Assign(Fraction(48, 1), Fraction(51, 1), Fraction(30, 1), ltNorth); },
            {{48, 1}, {51, 1}, {30, 1}},
            "N",
            "48,51,30N"},
        TLatitudeAssign{
            "FractionsWithoutSeconds",
            [](TGPSLatitude& l) { l.Assign(Fraction(48, 1), Fraction(5130, 100), Fraction(0, 0), ltSouth); },
            {{48, 1}, {5130, 100}},
            "S",
            "48,51.3S"},
        TLatitudeAssign{"WholeDegreesAndMinutes",
                        [](TGPSLatitude& l) { l.Assign(48u, 51u, Fraction(301, 10), ltSouth); },
                        {{48, 1}, {51, 1}, {301, 10}},
                        "S",
                        "48,51,301/10S"},
        TLatitudeAssign{"CurrencySeconds",
                        [](TGPSLatitude& l) { l.Assign(48u, 51u, TCurrency::FromDouble(30.5), ltNorth); },
                        {{48, 1}, {51, 1}, {61, 2}},
                        "N",
                        "48,51,61/2N"},
        TLatitudeAssign{"WholeNumbers",
                        [](TGPSLatitude& l) { l.Assign(48u, 51u, 30u, ltNorth); },
                        {{48, 1}, {51, 1}, {30, 1}},
                        "N",
                        "48,51,30N"},
        TLatitudeAssign{"NoHemisphere",
                        [](TGPSLatitude& l) { l.Assign(48u, 51u, 30u, ltMissingOrInvalid); },
                        {{48, 1}, {51, 1}, {30, 1}},
                        std::nullopt,
                        nullptr}),
    TNameOf());

// Assign replaces an existing tag outright, changing both its type and its element count: four
// signed rationals become two unsigned ones.
TEST(GPSCoordinate, AssignResetsAnExistingTag) {
    TExifData data;
    Put(data, esGPS, 2, tdSRational, 4, test::Rationals({{1, 1}, {2, 1}, {3, 1}, {4, 1}}));
    data.GPSLatitude().Assign(Fraction(10, 1), Fraction(20, 1), Fraction(0, 0), ltNorth);
    EXPECT_EQ(StateOf(data, esGPS, 2), (TTagState{tdRational, 2, test::Rationals({{10, 1}, {20, 1}})}));
}

// The longitude and both destinations write their own rational and letter tags and XMP properties.
TEST(GPSCoordinate, TheLongitudeAndDestinationsWriteTheirOwnTags) {
    TMirroring data;
    data.GPSLongitude().Assign(2u, 21u, 0u, lnEast);
    EXPECT_EQ(StateOf(data, esGPS, 4),
              (TTagState{tdRational, 3, test::Rationals({{2, 1}, {21, 1}, {0, 1}})}));
    EXPECT_EQ(StateOf(data, esGPS, 3), (TTagState{tdAscii, 2, test::Ascii("E")}));
    EXPECT_EQ(Xmp(data, xsExif, "GPSLongitude"), "2,21,0E");
    data.GPSDestLongitude().Assign(3u, 4u, 5u, lnWest);
    EXPECT_EQ(StateOf(data, esGPS, 21), (TTagState{tdAscii, 2, test::Ascii("W")}));
    EXPECT_EQ(Xmp(data, xsExif, "GPSDestLongitude"), "3,4,5W");
    data.GPSDestLatitude().Assign(6u, 7u, 8u, ltSouth);
    EXPECT_EQ(StateOf(data, esGPS, 20),
              (TTagState{tdRational, 3, test::Rationals({{6, 1}, {7, 1}, {8, 1}})}));
    EXPECT_EQ(StateOf(data, esGPS, 19), (TTagState{tdAscii, 2, test::Ascii("S")}));
    EXPECT_EQ(Xmp(data, xsExif, "GPSDestLatitude"), "6,7,8S");
    // None of these writes touches the latitude's rational tag.
    EXPECT_EQ(StateOf(data, esGPS, 2), std::nullopt);
}

// SetDirectionChar stores the letter upper-cased and replaces the letter at the end of the
// mirrored text.
TEST(GPSCoordinate, SettingTheDirectionRewritesTheLetterInXMP) {
    TMirroring data;
    data.GPSLatitude().Assign(48u, 51u, 30u, ltNorth);
    data.GPSLatitude().SetDirectionChar('s');
    EXPECT_EQ(StateOf(data, esGPS, 1), (TTagState{tdAscii, 2, test::Ascii("S")}));
    EXPECT_EQ(data.GPSLatitude().Direction(), ltSouth);
    EXPECT_EQ(Xmp(data, xsExif, "GPSLatitude"), "48,51,30S");

    // Every trailing letter is replaced.
    PutAscii(data, esGPS, 1, "NORTH");
    data.GPSLatitude().SetDirectionChar('N');
    EXPECT_EQ(Xmp(data, xsExif, "GPSLatitude"), "48,51,30N");

    // A zero letter removes the reference tag and the mirrored property.
    data.GPSLatitude().SetDirectionChar(0);
    EXPECT_EQ(StateOf(data, esGPS, 1), std::nullopt);
    EXPECT_EQ(XmpProperty(data, xsExif, "GPSLatitude"), nullptr);
}

// With no rationals there is no text to mirror, so only the letter tag is written.
TEST(GPSCoordinate, ADirectionWithoutCoordinateLeavesXMPAlone) {
    TMirroring data;
    data.GPSLongitude().SetDirectionChar('W');
    EXPECT_EQ(StateOf(data, esGPS, 3), (TTagState{tdAscii, 2, test::Ascii("W")}));
    EXPECT_EQ(XmpProperty(data, xsExif, "GPSLongitude"), nullptr);
}

// The XMP policy decides the mirror here exactly as for flash and ISO: a plain container adds
// nothing, xwUpdateIfExists rewrites, and xwRemove deletes.
TEST(GPSCoordinate, WritePoliciesApplyToTheMirror) {
    TExifData fresh;
    fresh.GPSLatitude().Assign(48u, 51u, 30u, ltNorth);
    EXPECT_EQ(XmpProperty(fresh, xsExif, "GPSLatitude"), nullptr);

    TMirroring data;
    data.GPSLatitude().Assign(1u, 2u, 3u, ltNorth);
    data.SetXMPWritePolicy(xwUpdateIfExists);
    data.GPSLatitude().Assign(48u, 51u, 30u, ltSouth);
    EXPECT_EQ(Xmp(data, xsExif, "GPSLatitude"), "48,51,30S");
    data.SetXMPWritePolicy(xwRemove);
    data.GPSLatitude().SetDirectionChar('N');
    EXPECT_EQ(XmpProperty(data, xsExif, "GPSLatitude"), nullptr);
}

// Copying within one container: the destination gets a copy of the latitude rationals and an
// upper-cased letter. The whole copy is reported as one change and mirrored under its own XMP
// name.
TEST(GPSCoordinate, AssigningTheLatitudeToTheDestinationCopiesTagAndLetter) {
    TMirroring data;
    PutRationals(data, esGPS, 2, {{48, 1}, {51, 1}, {30, 1}});
    PutAscii(data, esGPS, 1, "n");
    TChangeCounter changes(data);
    data.SetGPSDestLatitude(&data.GPSLatitude());
    EXPECT_EQ(changes.Count, 1);
    EXPECT_EQ(StateOf(data, esGPS, 20), StateOf(data, esGPS, 2));
    EXPECT_EQ(StateOf(data, esGPS, 19), (TTagState{tdAscii, 2, test::Ascii("N")}));
    EXPECT_EQ(data.GPSDestLatitude().Direction(), ltNorth);
    EXPECT_EQ(Xmp(data, xsExif, "GPSDestLatitude"), "48,51,30N");
}

// Assigning from another container copies the rationals with their count and the letter.
TEST(GPSCoordinate, AssignFromAnotherContainer) {
    TExifData source;
    PutRationals(source, esGPS, 4, {{2, 1}, {2150, 100}});
    PutAscii(source, esGPS, 3, "W");
    TExifData data;
    data.SetGPSLongitude(&source.GPSLongitude());
    EXPECT_EQ(StateOf(data, esGPS, 4), (TTagState{tdRational, 2, test::Rationals({{2, 1}, {2150, 100}})}));
    EXPECT_EQ(data.GPSLongitude().Direction(), lnWest);

    // A source without a letter takes the own letter away.
    TExifData unreferenced;
    PutRationals(unreferenced, esGPS, 4, {{5, 1}, {6, 1}});
    data.SetGPSLongitude(&unreferenced.GPSLongitude());
    EXPECT_EQ(StateOf(data, esGPS, 4), (TTagState{tdRational, 2, test::Rationals({{5, 1}, {6, 1}})}));
    EXPECT_EQ(StateOf(data, esGPS, 3), std::nullopt);
}

// A source without rationals removes both target tags and the mirror. So does a null source.
TEST(GPSCoordinate, AssignFromNothingRemovesBothTagsAndTheMirror) {
    TMirroring data;
    data.GPSDestLatitude().Assign(6u, 7u, 8u, ltSouth);
    TExifData empty;
    data.SetGPSDestLatitude(&empty.GPSLatitude());
    EXPECT_EQ(StateOf(data, esGPS, 20), std::nullopt);
    EXPECT_EQ(StateOf(data, esGPS, 19), std::nullopt);
    EXPECT_EQ(XmpProperty(data, xsExif, "GPSDestLatitude"), nullptr);

    data.GPSLatitude().Assign(1u, 2u, 3u, ltNorth);
    data.SetGPSLatitude(nullptr);
    EXPECT_EQ(StateOf(data, esGPS, 2), std::nullopt);
    EXPECT_EQ(StateOf(data, esGPS, 1), std::nullopt);
    EXPECT_EQ(XmpProperty(data, xsExif, "GPSLatitude"), nullptr);
}

// The default policy is xwUpdateIfExists. With an empty packet there is nothing to update, so the
// flash change leaves the packet empty.
TEST(Flash, UnderUpdateIfExistsAnEmptyPacketStaysEmpty) {
    // Nothing to update means nothing to add: an empty schema would put a packet into the file.
    TExifData data;
    ASSERT_EQ(data.XMPWritePolicy(), xwUpdateIfExists);
    data.Flash().SetFired(true);
    EXPECT_TRUE(data.Flash().Fired());
    EXPECT_TRUE(data.XMPPacket().Empty());
}

// A source tag with zero elements counts as no list, so assigning it removes the target tag.
TEST(ISOSpeedRatings, AssigningASourceWithoutNumbersClears) {
    TExifData source, target;
    Put(source, esDetails, 34855, tdShort, 0, {});
    PutShort(target, esDetails, 34855, 100);
    target.SetISOSpeedRatings(&source.ISOSpeedRatings());
    EXPECT_FALSE(StateOf(target, esDetails, 34855).has_value());
}

// Whitespace also separates numbers in SetAsString. The packet receives the numbers as stored, one
// sequence item each.
TEST(ISOSpeedRatings, ThePacketGetsTheNumbersAsStored) {
    TMirroring data;
    data.ISOSpeedRatings().SetAsString("100 200");
    EXPECT_EQ(data.ISOSpeedRatings().Count(), 2);
    EXPECT_EQ(Xmp(data, xsExif, "ISOSpeedRatings"), "100|200");
}

}  // namespace
}  // namespace lumivo
