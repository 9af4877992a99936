// The container's typed properties: what each getter makes of the stored tag, what each setter
// stores, and what it mirrors into the XMP packet.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <optional>
#include <ostream>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "exif/base/exif_exceptions.h"
#include "exif/base/metadata_block.h"
#include "exif/model/custom_exif_data.h"
#include "exif/model/exif_data.h"
#include "exif/model/exif_section.h"
#include "exif/platform/date_time.h"
#include "support/exif_fixtures.h"
#include "support/test_support.h"
#include "support/tiff_builder.h"

namespace lumivo {
namespace {

using test::At;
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

// Tags and packet contents, inspected without going through the properties.

Bytes AsciiState(const std::string& text) {
    // Wraps test::Ascii so the expected tag data reads in the same terms as the text. The counts
    // beside it include one terminating zero: "Written" has seven letters and its tag has 8
    // elements.
    return test::Ascii(text);
}

// The Windows XP text form: UTF-16LE with a terminating zero.
Bytes Utf16(std::u16string_view text) {
    // Each UTF-16 unit becomes two bytes, low byte first, so u"Hi" yields 'H', 0, 'i', 0. No
    // terminator is added, which lets UserComment bodies and odd-length cases be built from this
    // helper.
    Bytes out;
    for (char16_t c : text) {
        out.push_back(static_cast<uint8_t>(c & 0xFF));
        out.push_back(static_cast<uint8_t>(c >> 8));
    }
    return out;
}

// Two zero bytes close the text, so a text of n units takes 2n + 2 bytes. For example, u"Hello"
// gives 12, the count the tests expect for a tdByte tag of that text.
Bytes WindowsText(std::u16string_view text) {
    Bytes out = Utf16(text);
    out.push_back(0);
    out.push_back(0);
    return out;
}

// Each signed pair is cast bit for bit to uint32_t and encoded by test::Rationals, so -10 is
// stored as its two's complement. The same bytes therefore stand for an SRATIONAL, and a setter's
// output can be compared with them directly.
Bytes SRationals(std::initializer_list<std::pair<int32_t, int32_t>> values) {
    Bytes out;
    for (auto [n, d] : values) {
        Bytes pair = test::Rationals({{static_cast<uint32_t>(n), static_cast<uint32_t>(d)}});
        out.insert(out.end(), pair.begin(), pair.end());
    }
    return out;
}

// Returns nullopt for an absent property, so comparing with an expected kind fails cleanly instead
// of dereferencing null.
std::optional<TXMPPropertyKind> XmpKind(TCustomExifData& data, TXMPNamespace ns, const std::string& name) {
    TXMPProperty* prop = XmpProperty(data, ns, name);
    if (prop == nullptr) return std::nullopt;
    return prop->Kind();
}

// Puts a property into the packet as another program would have left it.
void PutXmp(TCustomExifData& data, TXMPNamespace ns, const std::string& name, const std::string& value) {
    // Goes straight to the packet's schema and property, past every setter and the write policy.
    // Tests use it to see what getters and setters make of packet content they did not write.
    data.XMPPacket().FindOrAddSchema(ns)->FindOrAddProperty(name)->WriteValue(value);
}

// Names one packet property that a setter is expected to mirror into, together with the property
// kind it must end up with.
struct TXmpTarget {
    TXMPNamespace ns;
    const char* name;
    TXMPPropertyKind kind;
};

// ---------------------------------------------------------------------------------------------
// ASCII strings.

struct TStringCase {
    const char* name;
    // get and set are captureless lambdas produced by STRING_PROPERTY, so they fit plain function
    // pointers and one table can drive every string property through the same test bodies.
    std::string (*get)(TCustomExifData&);
    void (*set)(TCustomExifData&, const std::string&);
    // section and id name the tag the property reads and writes. The test stores raw data there by
    // hand to check the getter apart from the setter.
    TExifSectionKind section;
    TTiffTagID id;
    // Lists every packet property the setter writes, in any order; an empty list means the setter
    // must leave the packet without any schema.
    std::vector<TXmpTarget> xmp;
};

// gtest finds this overload when printing a failing parameter, so failures show the property name
// instead of the struct's raw bytes.
void PrintTo(const TStringCase& c, std::ostream* os) {
    *os << c.name;
}

// Expands to the first three initializers of a row: the property name as text, a getter lambda
// calling P() and a setter lambda calling SetP. The section, tag id and mirror list follow in the
// row itself.
#define STRING_PROPERTY(P)                                                 \
#P, [](TCustomExifData & d) { return d.P(); }, [](TCustomExifData & d, \
                                                      const std::string& v) { d.Set##P(v); }

// Each row pairs a property with its section and numeric tag. Software mirrors into two
// properties. The lens, serial, owner, sub-second, interop and GPS date strings mirror into none,
// which ReadsStoresAndMirrors checks through the schema count.
const TStringCase StringCases[] = {
    {STRING_PROPERTY(CameraMake), esGeneral, 271, {{xsTIFF, "Make", xpSimple}}},
    {STRING_PROPERTY(CameraModel), esGeneral, 272, {{xsTIFF, "Model", xpSimple}}},
    {STRING_PROPERTY(ImageDescription), esGeneral, 270, {{xsDublinCore, "description", xpAltArray}}},
    {STRING_PROPERTY(Software),
     esGeneral,
     305,
     {{xsXMPBasic, "creatortool", xpSimple}, {xsTIFF, "Software", xpSimple}}},
    {STRING_PROPERTY(Copyright), esGeneral, 33432, {{xsDublinCore, "rights", xpAltArray}}},
    {STRING_PROPERTY(ImageUniqueID), esDetails, 42016, {{xsExif, "ImageUniqueID", xpSimple}}},
    {STRING_PROPERTY(LensMake), esDetails, 42035, {}},
    {STRING_PROPERTY(LensModel), esDetails, 42036, {}},
    {STRING_PROPERTY(LensSerialNumber), esDetails, 42037, {}},
    {STRING_PROPERTY(BodySerialNumber), esDetails, 42033, {}},
    {STRING_PROPERTY(CameraOwnerName), esDetails, 42032, {}},
    {STRING_PROPERTY(RelatedSoundFile), esDetails, 40964, {{xsExif, "RelatedSoundFile", xpSimple}}},
    {STRING_PROPERTY(SpectralSensitivity), esDetails, 34852, {{xsExif, "SpectralSensitivity", xpSimple}}},
    {STRING_PROPERTY(SubsecTime), esDetails, 37520, {}},
    {STRING_PROPERTY(SubsecTimeOriginal), esDetails, 37521, {}},
    {STRING_PROPERTY(SubsecTimeDigitized), esDetails, 37522, {}},
    {STRING_PROPERTY(InteropTypeName), esInterop, 1, {}},
    {STRING_PROPERTY(GPSSatellites), esGPS, 8, {{xsExif, "GPSSatellites", xpSimple}}},
    {STRING_PROPERTY(GPSMapDatum), esGPS, 18, {{xsExif, "GPSMapDatum", xpSimple}}},
    {STRING_PROPERTY(GPSDateStamp), esGPS, 29, {}},
};

class StringProperty : public testing::TestWithParam<TStringCase> {};

// Runs one property through four states: absent, stored by hand, set and cleared. Setting an empty
// string is how a string property is removed, and the removal covers the tag and every mirror.
TEST_P(StringProperty, ReadsStoresAndMirrors) {
    const TStringCase& c = GetParam();
    TMirroring data;
    // With no tag the getter yields an empty string rather than raising.
    EXPECT_EQ(c.get(data), "");
    // PutAscii writes the tag directly, so this read tests the getter without relying on its own
    // setter.
    PutAscii(data, c.section, c.id, "Stored");
    EXPECT_EQ(c.get(data), "Stored");

    c.set(data, "Written");
    // The setter stores tdAscii with 8 elements for seven letters, so the stored form carries a
    // terminating zero.
    EXPECT_EQ(StateOf(data, c.section, c.id), (TTagState{tdAscii, 8, AsciiState("Written")}));
    EXPECT_EQ(c.get(data), "Written");
    // Each mirror must hold the same text and have the declared kind; for example, description and
    // rights are alt arrays while Make is a simple property.
    for (const TXmpTarget& t : c.xmp) {
        EXPECT_EQ(Xmp(data, t.ns, t.name), "Written") << t.name;
        EXPECT_EQ(XmpKind(data, t.ns, t.name), t.kind) << t.name;
    }
    // TMirroring would accept new properties, so an empty packet here shows the setter for an
    // unmirrored property never touches the packet.
    if (c.xmp.empty()) {
        EXPECT_EQ(data.XMPPacket().SchemaCount(), 0);
    }

    // An empty string removes the tag instead of storing a lone terminator, and the mirrors go
    // with it.
    c.set(data, "");
    EXPECT_EQ(StateOf(data, c.section, c.id), std::nullopt);
    EXPECT_EQ(c.get(data), "");
    for (const TXmpTarget& t : c.xmp) EXPECT_EQ(Xmp(data, t.ns, t.name), std::nullopt) << t.name;
}

// A SHORT holding 65 is stored under the string's tag id; the getter must answer empty for any
// type other than ASCII rather than convert the number to text.
TEST_P(StringProperty, AnotherTypeReadsAsEmpty) {
    const TStringCase& c = GetParam();
    TExifData data;
    PutShort(data, c.section, c.id, 65);
    EXPECT_EQ(c.get(data), "");
}

// Every row of StringCases runs both tests above, with test names taken from TNameOf.
INSTANTIATE_TEST_SUITE_P(Cases, StringProperty, testing::ValuesIn(StringCases), TNameOf());

// The check comes before any change, in the tag and in the packet alike.
class StringPropertyAsciiOnly : public testing::TestWithParam<TStringCase> {};

// The first set stores plain text. The second passes UTF-8 bytes outside ASCII and must raise
// ENotOnlyASCIIError with the given message while EnforceASCII holds.
TEST_P(StringPropertyAsciiOnly, RefusesOtherTextWhileEnforced) {
    const TStringCase& c = GetParam();
    TMirroring data;
    c.set(data, "Plain");
    // The tag state is captured here so the refused set can be shown to change nothing, count and
    // bytes included.
    auto before = StateOf(data, c.section, c.id);
    try {
        c.set(data, "Pl\xC3\xA4in");
        // Reaching this line means the setter accepted non-ASCII text, so the test fails.
        FAIL() << "no exception";
    } catch (const ENotOnlyASCIIError& e) {
        EXPECT_EQ(e.Message(), "Tag may contain only ASCII string data");
    }
    // The check comes before any write: the tag is exactly as before and each mirror still reads
    // "Plain".
    EXPECT_EQ(StateOf(data, c.section, c.id), before);
    for (const TXmpTarget& t : c.xmp) EXPECT_EQ(Xmp(data, t.ns, t.name), "Plain") << t.name;

    // With enforcement off, the same bytes are stored, read back unchanged and mirrored as given.
    data.SetEnforceASCII(false);
    c.set(data, "Pl\xC3\xA4in");
    EXPECT_EQ(c.get(data), "Pl\xC3\xA4in");
    for (const TXmpTarget& t : c.xmp) EXPECT_EQ(Xmp(data, t.ns, t.name), "Pl\xC3\xA4in") << t.name;
}

// Keeps only the esGeneral and esDetails rows, so the interop and GPS strings are not run through
// the ASCII check and nothing is asserted about them here.
std::vector<TStringCase> MainAndDetailStrings() {
    std::vector<TStringCase> cases;
    for (const TStringCase& c : StringCases) {
        if (c.section == esGeneral || c.section == esDetails) cases.push_back(c);
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Cases, StringPropertyAsciiOnly, testing::ValuesIn(MainAndDetailStrings()),
                         TNameOf());

// ---------------------------------------------------------------------------------------------
// Windows XP strings.

const TStringCase WindowsStringCases[] = {
    {STRING_PROPERTY(Title), esGeneral, 40091, {{xsDublinCore, "title", xpAltArray}}},
    {STRING_PROPERTY(Subject), esGeneral, 40095, {{xsDublinCore, "description", xpAltArray}}},
    {STRING_PROPERTY(Keywords),
     esGeneral,
     40094,
     {{xsDublinCore, "subject", xpBagArray}, {xsMicrosoftPhoto, "LastKeywordXMP", xpBagArray}}},
};

class WindowsStringProperty : public testing::TestWithParam<TStringCase> {};

// The three properties in this group keep UTF-16 text with a terminator in a tdByte tag in
// esGeneral, not an ASCII tag.
TEST_P(WindowsStringProperty, ReadsStoresAndMirrors) {
    const TStringCase& c = GetParam();
    TMirroring data;
    EXPECT_EQ(c.get(data), "");
    Bytes stored = WindowsText(u"Stored");
    // The count is the byte count: six units plus the terminator make 14 for "Stored".
    Put(data, esGeneral, c.id, tdByte, static_cast<int32_t>(stored.size()), stored);
    EXPECT_EQ(c.get(data), "Stored");

    // Windows text is not bound to ASCII, whatever EnforceASCII says.
    c.set(data,
          "Gr\xC3\xBC\xC3\x9F"
          "e");
    // Five UTF-16 units plus two terminator bytes give 12 byte elements. The text is stored even
    // though EnforceASCII is on by default.
    EXPECT_EQ(StateOf(data, esGeneral, c.id), (TTagState{tdByte, 12, WindowsText(u"Grüße")}));
    EXPECT_EQ(c.get(data),
              "Gr\xC3\xBC\xC3\x9F"
              "e");
    // Keywords mirrors into two bag arrays, while Title and Subject each mirror into one alt
    // array.
    for (const TXmpTarget& t : c.xmp) {
        EXPECT_EQ(Xmp(data, t.ns, t.name),
                  "Gr\xC3\xBC\xC3\x9F"
                  "e")
            << t.name;
        EXPECT_EQ(XmpKind(data, t.ns, t.name), t.kind) << t.name;
    }

    // An empty string removes the tag and each mirror, just as for ASCII strings.
    c.set(data, "");
    EXPECT_EQ(StateOf(data, esGeneral, c.id), std::nullopt);
    for (const TXmpTarget& t : c.xmp) EXPECT_EQ(Xmp(data, t.ns, t.name), std::nullopt) << t.name;

    // An ASCII tag under the same id reads as empty, because only tdByte UTF-16 data is decoded.
    PutAscii(data, esGeneral, c.id, "Ascii");
    EXPECT_EQ(c.get(data), "");
}

INSTANTIATE_TEST_SUITE_P(Cases, WindowsStringProperty, testing::ValuesIn(WindowsStringCases), TNameOf());

// ---------------------------------------------------------------------------------------------
// Fractions.

struct TFractionCase {
    const char* name;
    TExifSectionKind section;
    TTiffTagID id;
    // isSigned selects tdSRational and TTiffLongIntFraction; otherwise tdRational and
    // TTiffLongWordFraction are used.
    bool isSigned;
    // The getter widens both parts to int64_t so that signed and unsigned fractions can share one
    // table and one comparison.
    std::pair<int64_t, int64_t> (*get)(TCustomExifData&);
    void (*set)(TCustomExifData&, int64_t numerator, int64_t denominator);
    const char* xmpName;  // xsExif; null: not mirrored
};

void PrintTo(const TFractionCase& c, std::ostream* os) {
    *os << c.name;
}

// The getter lambda widens Numerator and Denominator to int64_t. The setter lambda narrows its two
// int64_t arguments to uint32_t before TTiffLongWordFraction::Create, so the values used in the
// tests must fit 32 bits.
#define UNSIGNED_FRACTION(P)                                                                               \
    [](TCustomExifData& d) {                                                                               \
        auto f = d.P();                                                                                    \
        return std::pair<int64_t, int64_t>(f.Numerator, f.Denominator);                                    \
    },                                                                                                     \
        [](TCustomExifData& d, int64_t n, int64_t den) {                                                   \
            d.Set##P(TTiffLongWordFraction::Create(static_cast<uint32_t>(n), static_cast<uint32_t>(den))); \
        }
// Same as UNSIGNED_FRACTION, but the arguments are narrowed to int32_t, so a negative numerator
// such as -1 reaches the fraction unchanged.
#define SIGNED_FRACTION(P)                                                                              \
    [](TCustomExifData& d) {                                                                            \
        auto f = d.P();                                                                                 \
        return std::pair<int64_t, int64_t>(f.Numerator, f.Denominator);                                 \
    },                                                                                                  \
        [](TCustomExifData& d, int64_t n, int64_t den) {                                                \
            d.Set##P(TTiffLongIntFraction::Create(static_cast<int32_t>(n), static_cast<int32_t>(den))); \
        }

// ExposureIndex and FocalLength carry no xmpName, so the test expects their setters to leave the
// packet without any schema.
const TFractionCase FractionCases[] = {
    {"ApertureValue", esDetails, 37378, false, UNSIGNED_FRACTION(ApertureValue), "ApertureValue"},
    {"CompressedBitsPerPixel", esDetails, 37122, false, UNSIGNED_FRACTION(CompressedBitsPerPixel),
     "CompressedBitsPerPixel"},
    {"DigitalZoomRatio", esDetails, 41988, false, UNSIGNED_FRACTION(DigitalZoomRatio), "DigitalZoomRatio"},
    {"ExposureIndex", esDetails, 41493, false, UNSIGNED_FRACTION(ExposureIndex), nullptr},
    {"ExposureTime", esDetails, 33434, false, UNSIGNED_FRACTION(ExposureTime), "ExposureTime"},
    {"FNumber", esDetails, 33437, false, UNSIGNED_FRACTION(FNumber), "FNumber"},
    {"FocalLength", esDetails, 37386, false, UNSIGNED_FRACTION(FocalLength), nullptr},
    {"MaxApertureValue", esDetails, 37381, false, UNSIGNED_FRACTION(MaxApertureValue), "MaxApertureValue"},
    {"SubjectDistance", esDetails, 37382, false, UNSIGNED_FRACTION(SubjectDistance), "SubjectDistance"},
    {"GPSAltitude", esGPS, 6, false, UNSIGNED_FRACTION(GPSAltitude), "GPSAltitude"},
    {"GPSDOP", esGPS, 11, false, UNSIGNED_FRACTION(GPSDOP), "GPSDOP"},
    {"GPSSpeed", esGPS, 13, false, UNSIGNED_FRACTION(GPSSpeed), "GPSSpeed"},
    {"GPSTrack", esGPS, 15, false, UNSIGNED_FRACTION(GPSTrack), "GPSTrack"},
    {"GPSImgDirection", esGPS, 17, false, UNSIGNED_FRACTION(GPSImgDirection), "GPSImgDirection"},
    {"GPSDestBearing", esGPS, 24, false, UNSIGNED_FRACTION(GPSDestBearing), "GPSDestBearing"},
    {"GPSDestDistance", esGPS, 26, false, UNSIGNED_FRACTION(GPSDestDistance), "GPSDestDistance"},
    {"BrightnessValue", esDetails, 37379, true, SIGNED_FRACTION(BrightnessValue), "BrightnessValue"},
    {"ExposureBiasValue", esDetails, 37380, true, SIGNED_FRACTION(ExposureBiasValue), "ExposureBiasValue"},
    {"ShutterSpeedValue", esDetails, 37377, true, SIGNED_FRACTION(ShutterSpeedValue), "ShutterSpeedValue"},
};

class FractionProperty : public testing::TestWithParam<TFractionCase> {};

TEST_P(FractionProperty, ReadsStoresAndMirrors) {
    const TFractionCase& c = GetParam();
    TTiffDataType type = c.isSigned ? tdSRational : tdRational;
    TMirroring data;
    // An absent tag reads as 0/0, the same pair that the setter treats as a request to remove.
    EXPECT_EQ(c.get(data), (std::pair<int64_t, int64_t>(0, 0)));

    // A negative numerator is only tried on signed tags. The signed read must return -10, not the
    // unsigned bit pattern of -10.
    if (c.isSigned) {
        Put(data, c.section, c.id, type, 1, SRationals({{-10, 4}}));
        EXPECT_EQ(c.get(data), (std::pair<int64_t, int64_t>(-10, 4)));
    } else {
        Put(data, c.section, c.id, type, 1, test::Rationals({{10, 4}}));
        EXPECT_EQ(c.get(data), (std::pair<int64_t, int64_t>(10, 4)));
    }

    c.set(data, 5, 2);
    // Rationals({{5, 2}}) serves for both types because 5 and 2 have the same bits whether signed
    // or unsigned.
    EXPECT_EQ(StateOf(data, c.section, c.id), (TTagState{type, 1, test::Rationals({{5, 2}})}));
    if (c.xmpName != nullptr) {
        // The mirror is numerator/denominator, but a denominator of 1 gives the numerator alone:
        // 5/2 mirrors as "5/2", while 3/1 mirrors as "3".
        EXPECT_EQ(Xmp(data, xsExif, c.xmpName), "5/2");
        c.set(data, 3, 1);
        EXPECT_EQ(Xmp(data, xsExif, c.xmpName), "3");
        if (c.isSigned) {
            c.set(data, -1, 3);
            // -1/3 is stored as the two's complement numerator over 3 and mirrored with a leading
            // minus.
            EXPECT_EQ(StateOf(data, c.section, c.id), (TTagState{type, 1, SRationals({{-1, 3}})}));
            EXPECT_EQ(c.get(data), (std::pair<int64_t, int64_t>(-1, 3)));
            EXPECT_EQ(Xmp(data, xsExif, c.xmpName), "-1/3");
        }
    } else {
        EXPECT_EQ(data.XMPPacket().SchemaCount(), 0);
    }

    // 0/0 removes the tag and the mirror, and the getter then answers 0/0 again.
    c.set(data, 0, 0);
    EXPECT_EQ(StateOf(data, c.section, c.id), std::nullopt);
    EXPECT_EQ(c.get(data), (std::pair<int64_t, int64_t>(0, 0)));
    if (c.xmpName != nullptr) {
        EXPECT_EQ(Xmp(data, xsExif, c.xmpName), std::nullopt);
    }

    // Text under a fraction's tag id is not parsed, so "5/2" stored as ASCII reads as 0/0.
    PutAscii(data, c.section, c.id, "5/2");
    EXPECT_EQ(c.get(data), (std::pair<int64_t, int64_t>(0, 0)));
}

INSTANTIATE_TEST_SUITE_P(Cases, FractionProperty, testing::ValuesIn(FractionCases), TNameOf());

// ---------------------------------------------------------------------------------------------
// 16-bit codes.

struct TCodeProperty {
    const char* name;
    TExifSectionKind section;
    TTiffTagID id;
    uint16_t (*get)(TCustomExifData&);
    void (*set)(TCustomExifData&, uint16_t);
};

void PrintTo(const TCodeProperty& c, std::ostream* os) {
    *os << c.name;
}

const TCodeProperty CodeProperties[] = {
    {"Contrast", esDetails, 41992, [](TCustomExifData& d) { return d.Contrast(); },
     [](TCustomExifData& d, uint16_t v) { d.SetContrast(v); }},
    {"CustomRendered", esDetails, 41985, [](TCustomExifData& d) { return d.CustomRendered(); },
     [](TCustomExifData& d, uint16_t v) { d.SetCustomRendered(v); }},
    {"ExposureMode", esDetails, 41986, [](TCustomExifData& d) { return d.ExposureMode(); },
     [](TCustomExifData& d, uint16_t v) { d.SetExposureMode(v); }},
    {"ExposureProgram", esDetails, 34850, [](TCustomExifData& d) { return d.ExposureProgram(); },
     [](TCustomExifData& d, uint16_t v) { d.SetExposureProgram(v); }},
    {"GainControl", esDetails, 41991, [](TCustomExifData& d) { return d.GainControl(); },
     [](TCustomExifData& d, uint16_t v) { d.SetGainControl(v); }},
    {"LightSource", esDetails, 37384, [](TCustomExifData& d) { return d.LightSource(); },
     [](TCustomExifData& d, uint16_t v) { d.SetLightSource(v); }},
    {"MeteringMode", esDetails, 37383, [](TCustomExifData& d) { return d.MeteringMode(); },
     [](TCustomExifData& d, uint16_t v) { d.SetMeteringMode(v); }},
    {"Saturation", esDetails, 41993, [](TCustomExifData& d) { return d.Saturation(); },
     [](TCustomExifData& d, uint16_t v) { d.SetSaturation(v); }},
    {"SceneCaptureType", esDetails, 41990, [](TCustomExifData& d) { return d.SceneCaptureType(); },
     [](TCustomExifData& d, uint16_t v) { d.SetSceneCaptureType(v); }},
    {"SensingMethod", esDetails, 41495, [](TCustomExifData& d) { return d.SensingMethod(); },
     [](TCustomExifData& d, uint16_t v) { d.SetSensingMethod(v); }},
    {"Sharpness", esDetails, 41994, [](TCustomExifData& d) { return d.Sharpness(); },
     [](TCustomExifData& d, uint16_t v) { d.SetSharpness(v); }},
    {"SubjectDistanceRange", esDetails, 41996, [](TCustomExifData& d) { return d.SubjectDistanceRange(); },
     [](TCustomExifData& d, uint16_t v) { d.SetSubjectDistanceRange(v); }},
    {"GPSDifferential", esGPS, 30, [](TCustomExifData& d) { return d.GPSDifferential(); },
     [](TCustomExifData& d, uint16_t v) { d.SetGPSDifferential(v); }},
};

// Finds a row by name for CodeRange, whose reads are keyed by property name. A name missing from
// the table throws logic_error, so a misspelt row fails instead of testing another property.
const TCodeProperty& Code(const char* name) {
    for (const TCodeProperty& c : CodeProperties) {
        if (std::string(c.name) == name) return c;
    }
    throw std::logic_error(name);
}

class CodeProperty : public testing::TestWithParam<TCodeProperty> {};

// 0xFFFF is the code for absent: the getter returns it when there is no tag, and setting it
// removes both the tag and the mirror.
TEST_P(CodeProperty, StoresAShortAndMirrorsTheNumber) {
    const TCodeProperty& c = GetParam();
    TMirroring data;
    EXPECT_EQ(c.get(data), 0xFFFF);
    c.set(data, 1);
    // A code is stored as one tdShort whatever its value.
    EXPECT_EQ(StateOf(data, c.section, c.id), (TTagState{tdShort, 1, test::Shorts({1})}));
    EXPECT_EQ(c.get(data), 1);
    // The mirror is the decimal number as a simple property in the exif namespace, named exactly
    // like the property.
    EXPECT_EQ(Xmp(data, xsExif, c.name), "1");
    EXPECT_EQ(XmpKind(data, xsExif, c.name), xpSimple);
    c.set(data, 0xFFFF);
    EXPECT_EQ(StateOf(data, c.section, c.id), std::nullopt);
    EXPECT_EQ(Xmp(data, xsExif, c.name), std::nullopt);
}

// Uses a plain TExifData, whose default policy creates no mirrors, so only the tag conversion is
// checked.
TEST_P(CodeProperty, ATagOfAnotherTypeBecomesAShort) {
    const TCodeProperty& c = GetParam();
    TExifData data;
    Put(data, c.section, c.id, tdLong, 1, test::Longs({7}));
    // The existing tdLong is replaced: setting 0 leaves one tdShort holding 0, which the getter
    // reads back as 0 rather than as missing.
    c.set(data, 0);
    EXPECT_EQ(StateOf(data, c.section, c.id), (TTagState{tdShort, 1, test::Shorts({0})}));
    EXPECT_EQ(c.get(data), 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, CodeProperty, testing::ValuesIn(CodeProperties), TNameOf());

struct TCodeRead {
    const char* property;
    uint16_t stored;
    uint16_t inRange;  // the answer while EnsureEnumsInRange is on; off, the stored value comes back
};

// Prints the property and the stored value, so that rows sharing a property name stay
// distinguishable in failure output.
void PrintTo(const TCodeRead& r, std::ostream* os) {
    *os << r.property << " " << r.stored;
}

// Contrast, ExposureProgram, MeteringMode and GPSDifferential are checked through the low byte
// read as signed. For Contrast, 0x00FF is -1 and passes, 0x00FE is -2 and fails, and 0x0102 has
// low byte 2, passes and comes back whole. LightSource compares the whole value instead: 255
// passes, 256 and 0x0102 fail.
const TCodeRead CodeReads[] = {
    {"Contrast", 0, 0},
    {"Contrast", 2, 2},
    {"Contrast", 3, 0xFFFF},
    {"Contrast", 0x00FF, 0x00FF},  // low byte -1 passes
    {"Contrast", 0x00FE, 0xFFFF},  // low byte -2 does not
    {"Contrast", 0x0102, 0x0102},  // only the low byte is tested; the value comes back whole
    {"CustomRendered", 1, 1},
    {"CustomRendered", 2, 0xFFFF},
    {"ExposureMode", 2, 2},
    {"ExposureMode", 3, 0xFFFF},
    {"ExposureProgram", 8, 8},
    {"ExposureProgram", 9, 0xFFFF},
    {"ExposureProgram", 0x0108, 0x0108},
    {"GainControl", 4, 4},
    {"GainControl", 5, 0xFFFF},
    {"LightSource", 17, 17},
    {"LightSource", 255, 255},
    {"LightSource", 256, 0xFFFF},
    {"LightSource", 0x0102, 0xFFFF},  // the whole value is tested here
    {"LightSource", 0xFFFF, 0xFFFF},
    {"MeteringMode", 6, 6},
    {"MeteringMode", 7, 0xFFFF},
    {"MeteringMode", 255, 255},
    {"MeteringMode", 0x0080, 0xFFFF},  // low byte -128
    {"Saturation", 2, 2},
    {"Saturation", 3, 0xFFFF},
    {"SceneCaptureType", 3, 3},
    {"SceneCaptureType", 4, 0xFFFF},
    {"SensingMethod", 8, 8},
    {"SensingMethod", 9, 0xFFFF},
    {"Sharpness", 2, 2},
    {"Sharpness", 3, 0xFFFF},
    {"SubjectDistanceRange", 3, 3},
    {"SubjectDistanceRange", 4, 0xFFFF},
    {"GPSDifferential", 1, 1},
    {"GPSDifferential", 2, 0xFFFF},
    {"GPSDifferential", 0x00FF, 0x00FF},
};

class CodeRange : public testing::TestWithParam<TCodeRead> {};

// Reads the same stored value twice. The first read uses the default setting, under which the
// range applies, and the second turns the check off, when the raw value must come back.
TEST_P(CodeRange, AppliesTheRangeOnlyWhileAsked) {
    const TCodeRead& r = GetParam();
    const TCodeProperty& c = Code(r.property);
    TExifData data;
    // PutShort writes the raw value past the setter, so out-of-range codes can be stored at all.
    PutShort(data, c.section, c.id, r.stored);
    EXPECT_EQ(c.get(data), r.inRange);
    data.SetEnsureEnumsInRange(false);
    EXPECT_EQ(c.get(data), r.stored);
}

INSTANTIATE_TEST_SUITE_P(Cases, CodeRange, testing::ValuesIn(CodeReads));

// Stored values are kept as written in each case; only the mirror text differs. MeteringMode 255
// mirrors as "255" and LightSource 0x0102 as "258", but GPSDifferential 0x00FF mirrors as "-1",
// its low byte read as signed.
TEST(CodeProperties, MirrorAsUnsignedExceptTheGPSDifferential) {
    TMirroring data;
    data.SetMeteringMode(255);
    EXPECT_EQ(Xmp(data, xsExif, "MeteringMode"), "255");
    data.SetLightSource(0x0102);
    EXPECT_EQ(StateOf(data, esDetails, 37384), (TTagState{tdShort, 1, test::Shorts({0x0102})}));
    EXPECT_EQ(Xmp(data, xsExif, "LightSource"), "258");
    data.SetGPSDifferential(0x00FF);
    EXPECT_EQ(StateOf(data, esGPS, 30), (TTagState{tdShort, 1, test::Shorts({0x00FF})}));
    EXPECT_EQ(Xmp(data, xsExif, "GPSDifferential"), "-1");
}

// The getter does not convert types: a tdLong Contrast and an ASCII MeteringMode both read as
// 0xFFFF, unlike the setter, which replaces another type.
TEST(CodeProperties, AMissingOrLongTagReadsAsMissing) {
    TExifData data;
    Put(data, esDetails, 41992, tdLong, 1, test::Longs({1}));
    EXPECT_EQ(data.Contrast(), 0xFFFF);
    Put(data, esDetails, 37383, tdAscii, 2, test::Ascii("1"));
    EXPECT_EQ(data.MeteringMode(), 0xFFFF);
}

// ColorSpace checks the whole value against its own list. 1, 2 and 0xFFFD to 0xFFFF pass; 3,
// 0x0101 and 0 read as 0, and an absent tag reads as 0 too, so 0 is its missing value rather than
// 0xFFFF.
TEST(ColorSpace, ReadsTheWholeValueAgainstItsOwnList) {
    struct TRow {
        uint16_t stored, inRange;
    };
    for (TRow row : {TRow{1, 1}, TRow{2, 2}, TRow{0xFFFD, 0xFFFD}, TRow{0xFFFE, 0xFFFE}, TRow{0xFFFF, 0xFFFF},
                     TRow{3, 0}, TRow{0x0101, 0}, TRow{0, 0}}) {
        TExifData data;
        PutShort(data, esDetails, 40961, row.stored);
        EXPECT_EQ(data.ColorSpace(), row.inRange) << row.stored;
        // With the check off, the stored value comes back, 3 and 0x0101 included.
        data.SetEnsureEnumsInRange(false);
        EXPECT_EQ(data.ColorSpace(), row.stored) << row.stored;
    }
    TExifData empty;
    EXPECT_EQ(empty.ColorSpace(), 0);
}

// 0xFFFF is an ordinary ColorSpace value, stored and mirrored as "65535"; only 0 removes the tag
// and the property.
TEST(ColorSpace, ZeroRemovesTagAndProperty) {
    TMirroring data;
    data.SetColorSpace(0xFFFF);
    EXPECT_EQ(StateOf(data, esDetails, 40961), (TTagState{tdShort, 1, test::Shorts({0xFFFF})}));
    EXPECT_EQ(Xmp(data, xsExif, "ColorSpace"), "65535");
    data.SetColorSpace(1);
    EXPECT_EQ(Xmp(data, xsExif, "ColorSpace"), "1");
    data.SetColorSpace(0);
    EXPECT_EQ(StateOf(data, esDetails, 40961), std::nullopt);
    EXPECT_EQ(Xmp(data, xsExif, "ColorSpace"), std::nullopt);
}

// Stored as one tdByte in esGPS. 0 and 1 pass; absence and 2 both read as 255, and with the range
// check off the stored 2 comes back.
TEST(GPSAltitudeRef, ReadsZeroOneOrMissing) {
    TExifData data;
    EXPECT_EQ(data.GPSAltitudeRef(), 255);
    for (uint8_t stored : {uint8_t{0}, uint8_t{1}}) {
        Put(data, esGPS, 5, tdByte, 1, {stored});
        EXPECT_EQ(data.GPSAltitudeRef(), stored);
    }
    Put(data, esGPS, 5, tdByte, 1, {2});
    EXPECT_EQ(data.GPSAltitudeRef(), 255);
    data.SetEnsureEnumsInRange(false);
    EXPECT_EQ(data.GPSAltitudeRef(), 2);
}

// The mirror reads the byte as signed, so 200 becomes 200 - 256 = -56. Setting 255, the getter's
// missing value, removes the tag and the mirror.
TEST(GPSAltitudeRef, StoresAByteAndMirrorsItSigned) {
    TMirroring data;
    data.SetGPSAltitudeRef(0);
    EXPECT_EQ(StateOf(data, esGPS, 5), (TTagState{tdByte, 1, {0}}));
    EXPECT_EQ(Xmp(data, xsExif, "GPSAltitudeRef"), "0");
    data.SetGPSAltitudeRef(200);
    EXPECT_EQ(StateOf(data, esGPS, 5), (TTagState{tdByte, 1, {200}}));
    EXPECT_EQ(Xmp(data, xsExif, "GPSAltitudeRef"), "-56");
    data.SetGPSAltitudeRef(255);
    EXPECT_EQ(StateOf(data, esGPS, 5), std::nullopt);
    EXPECT_EQ(Xmp(data, xsExif, "GPSAltitudeRef"), std::nullopt);
}

// ---------------------------------------------------------------------------------------------
// Enumerations.

TEST(Orientation, ReadsAndWritesTheMainImages) {
    // Orientation reads tag 274 of esGeneral: 6 maps to toRightTop, and 9 lies outside the
    // enumeration, so it reads as toUndefined until the range check is turned off.
    TMirroring data;
    EXPECT_EQ(data.Orientation(), toUndefined);
    PutShort(data, esGeneral, 274, 6);
    EXPECT_EQ(data.Orientation(), toRightTop);
    PutShort(data, esGeneral, 274, 9);
    EXPECT_EQ(data.Orientation(), toUndefined);
    data.SetEnsureEnumsInRange(false);
    EXPECT_EQ(data.Orientation(), 9);

    // toLeftBottom stores and mirrors 8 as a tiff property; toUndefined removes both.
    data.SetOrientation(toLeftBottom);
    EXPECT_EQ(StateOf(data, esGeneral, 274), (TTagState{tdShort, 1, test::Shorts({8})}));
    EXPECT_EQ(Xmp(data, xsTIFF, "Orientation"), "8");
    data.SetOrientation(toUndefined);
    EXPECT_EQ(StateOf(data, esGeneral, 274), std::nullopt);
    EXPECT_EQ(Xmp(data, xsTIFF, "Orientation"), std::nullopt);
}

// Tag 274 in esThumbnail is read and written apart from the main one. 3 maps to toBottomRight and
// 0x000C is out of range.
TEST(Orientation, TheThumbnailsIsNotMirrored) {
    TMirroring data;
    PutShort(data, esThumbnail, 274, 3);
    EXPECT_EQ(data.ThumbnailOrientation(), toBottomRight);
    EXPECT_EQ(data.Orientation(), toUndefined);
    PutShort(data, esThumbnail, 274, 0x000C);
    EXPECT_EQ(data.ThumbnailOrientation(), toUndefined);
    // Setting the thumbnail value leaves esGeneral untouched and creates no schema even under
    // TMirroring, so it has no mirror.
    data.SetThumbnailOrientation(toTopRight);
    EXPECT_EQ(StateOf(data, esThumbnail, 274), (TTagState{tdShort, 1, test::Shorts({2})}));
    EXPECT_EQ(StateOf(data, esGeneral, 274), std::nullopt);
    EXPECT_EQ(data.XMPPacket().SchemaCount(), 0);
    data.SetThumbnailOrientation(toUndefined);
    EXPECT_EQ(StateOf(data, esThumbnail, 274), std::nullopt);
}

// A single tdUndefined byte: 3 reads as fsDigitalCamera and 4 is out of range. fsFilmScanner
// stores 1, and fsUnknown removes the tag and the mirror.
TEST(FileSource, IsAnEightBitCode) {
    TMirroring data;
    EXPECT_EQ(data.FileSource(), fsUnknown);
    Put(data, esDetails, 41728, tdUndefined, 1, {3});
    EXPECT_EQ(data.FileSource(), fsDigitalCamera);
    Put(data, esDetails, 41728, tdUndefined, 1, {4});
    EXPECT_EQ(data.FileSource(), fsUnknown);
    data.SetEnsureEnumsInRange(false);
    EXPECT_EQ(data.FileSource(), 4);

    data.SetFileSource(fsFilmScanner);
    EXPECT_EQ(StateOf(data, esDetails, 41728), (TTagState{tdUndefined, 1, {1}}));
    EXPECT_EQ(Xmp(data, xsExif, "FileSource"), "1");
    data.SetFileSource(fsUnknown);
    EXPECT_EQ(StateOf(data, esDetails, 41728), std::nullopt);
    EXPECT_EQ(Xmp(data, xsExif, "FileSource"), std::nullopt);
}

// Same byte scheme as FileSource: 1 reads as esDirectlyPhotographed, 2 is out of range, and
// esUnknown removes the tag and the mirror.
TEST(SceneType, IsAnEightBitCode) {
    TMirroring data;
    EXPECT_EQ(data.SceneType(), esUnknown);
    Put(data, esDetails, 41729, tdUndefined, 1, {1});
    EXPECT_EQ(data.SceneType(), esDirectlyPhotographed);
    Put(data, esDetails, 41729, tdUndefined, 1, {2});
    EXPECT_EQ(data.SceneType(), esUnknown);
    data.SetEnsureEnumsInRange(false);
    EXPECT_EQ(data.SceneType(), 2);

    data.SetSceneType(esDirectlyPhotographed);
    EXPECT_EQ(StateOf(data, esDetails, 41729), (TTagState{tdUndefined, 1, {1}}));
    EXPECT_EQ(Xmp(data, xsExif, "SceneType"), "1");
    data.SetSceneType(esUnknown);
    EXPECT_EQ(StateOf(data, esDetails, 41729), std::nullopt);
    EXPECT_EQ(Xmp(data, xsExif, "SceneType"), std::nullopt);
}

// GPS references: one letter (or digit) of an ASCII tag.
struct TLetterCase {
    const char* name;
    TTiffTagID id;
    // get returns int and set takes int, so one table can hold properties of different enumeration
    // types; LETTER_PROPERTY casts the int back to E on the way in.
    int (*get)(TCustomExifData&);
    void (*set)(TCustomExifData&, int);
    std::vector<std::string> letters;  // by member; member 0 has none
};

void PrintTo(const TLetterCase& c, std::ostream* os) {
    *os << c.name;
}

// E is the property's enumeration type, used only to cast the int that the test passes in.
#define LETTER_PROPERTY(P, E)                                   \
    [](TCustomExifData& d) { return static_cast<int>(d.P()); }, \
        [](TCustomExifData& d, int v) { d.Set##P(static_cast<E>(v)); }

// A letter's index in its list is the value of the enumeration member it stands for. For example,
// "K" at index 1 of GPSSpeedRef is member 1.
const TLetterCase LetterCases[] = {
    {"GPSStatus", 9, LETTER_PROPERTY(GPSStatus, TGPSStatus), {"", "A", "V"}},
    {"GPSMeasureMode", 10, LETTER_PROPERTY(GPSMeasureMode, TGPSMeasureMode), {"", "2", "3"}},
    {"GPSSpeedRef", 12, LETTER_PROPERTY(GPSSpeedRef, TGPSSpeedRef), {"", "K", "M", "N"}},
    {"GPSTrackRef", 14, LETTER_PROPERTY(GPSTrackRef, TGPSDirectionRef), {"", "T", "M"}},
    {"GPSImgDirectionRef", 16, LETTER_PROPERTY(GPSImgDirectionRef, TGPSDirectionRef), {"", "T", "M"}},
    {"GPSDestBearingRef", 23, LETTER_PROPERTY(GPSDestBearingRef, TGPSDirectionRef), {"", "T", "M"}},
    {"GPSDestDistanceRef", 25, LETTER_PROPERTY(GPSDestDistanceRef, TGPSDistanceRef), {"", "K", "M", "N"}},
};

class LetterProperty : public testing::TestWithParam<TLetterCase> {};

// Each letter is stored both as given and lower-cased with trailing text, and both must read as
// the same member, so only the first character counts and case is ignored. An unknown letter or an
// empty string reads as 0.
TEST_P(LetterProperty, ReadsTheFirstCharacterInEitherCase) {
    const TLetterCase& c = GetParam();
    TExifData data;
    EXPECT_EQ(c.get(data), 0);
    for (size_t member = 1; member < c.letters.size(); ++member) {
        std::string upper = c.letters[member];
        std::string lower = upper;
        // The cast to unsigned char keeps std::tolower away from negative char values, which it
        // does not accept.
        lower[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(lower[0])));
        PutAscii(data, esGPS, c.id, upper);
        EXPECT_EQ(c.get(data), static_cast<int>(member)) << upper;
        PutAscii(data, esGPS, c.id, lower + "xyz");
        EXPECT_EQ(c.get(data), static_cast<int>(member)) << lower;
    }
    PutAscii(data, esGPS, c.id, "X");
    EXPECT_EQ(c.get(data), 0);
    PutAscii(data, esGPS, c.id, "");
    EXPECT_EQ(c.get(data), 0);
}

// Each member writes its letter as a two-element tdAscii tag (letter plus terminator) and a simple
// mirror, always in the upper-case form from the table; setting 0 removes both.
TEST_P(LetterProperty, WritesTheLetterAndMirrorsIt) {
    const TLetterCase& c = GetParam();
    TMirroring data;
    for (size_t member = 1; member < c.letters.size(); ++member) {
        c.set(data, static_cast<int>(member));
        EXPECT_EQ(StateOf(data, esGPS, c.id), (TTagState{tdAscii, 2, AsciiState(c.letters[member])}));
        EXPECT_EQ(Xmp(data, xsExif, c.name), c.letters[member]);
        EXPECT_EQ(XmpKind(data, xsExif, c.name), xpSimple);
    }
    c.set(data, 0);
    EXPECT_EQ(StateOf(data, esGPS, c.id), std::nullopt);
    EXPECT_EQ(Xmp(data, xsExif, c.name), std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(Cases, LetterProperty, testing::ValuesIn(LetterCases), TNameOf());

// ---------------------------------------------------------------------------------------------
// Date-times.

struct TDateCase {
    const char* name;
    TExifSectionKind section;
    TTiffTagID id;
    // The esDetails tag holding this date's sub-seconds. Its digits read as a decimal fraction, so
    // "25" means .250.
    TTiffTagID subSecsID;
    TDateTimeTagValue (*get)(TCustomExifData&);
    void (*set)(TCustomExifData&, TDateTimeTagValue);
    TXMPNamespace ns;
};

void PrintTo(const TDateCase& c, std::ostream* os) {
    *os << c.name;
}

const TDateCase DateCases[] = {
    {"DateTime", esGeneral, 306, 37520, [](TCustomExifData& d) { return d.DateTime(); },
     [](TCustomExifData& d, TDateTimeTagValue v) { d.SetDateTime(v); }, xsTIFF},
    {"DateTimeOriginal", esDetails, 36867, 37521, [](TCustomExifData& d) { return d.DateTimeOriginal(); },
     [](TCustomExifData& d, TDateTimeTagValue v) { d.SetDateTimeOriginal(v); }, xsExif},
    {"DateTimeDigitized", esDetails, 36868, 37522, [](TCustomExifData& d) { return d.DateTimeDigitized(); },
     [](TCustomExifData& d, TDateTimeTagValue v) { d.SetDateTimeDigitized(v); }, xsExif},
};

class DateProperty : public testing::TestWithParam<TDateCase> {};

// Text in "YYYY:MM:DD hh:mm:ss" form reads as that time. A sub-second tag of "25" adds 250 ms, and
// text that does not parse reads as missing.
TEST_P(DateProperty, ReadsTheTextAndItsSubSeconds) {
    const TDateCase& c = GetParam();
    TExifData data;
    EXPECT_EQ(Show(c.get(data)), "missing");
    PutAscii(data, c.section, c.id, "2013:05:17 10:30:15");
    EXPECT_EQ(Show(c.get(data)), "2013-05-17 10:30:15.000");
    // The sub-seconds live in esDetails even for DateTime, whose own tag is in esGeneral.
    PutAscii(data, esDetails, c.subSecsID, "25");
    EXPECT_EQ(Show(c.get(data)), "2013-05-17 10:30:15.250");
    PutAscii(data, c.section, c.id, "yesterday");
    EXPECT_EQ(Show(c.get(data)), "missing");
}

// The setter stores 19 characters plus a terminator (count 20) and, by default, no sub-second tag.
// The 500 ms therefore read back as .000, while the mirror keeps them.
TEST_P(DateProperty, WritesTheTextAndMirrorsTheValue) {
    const TDateCase& c = GetParam();
    TMirroring data;
    c.set(data, At(2014, 6, 1, 8, 9, 10, 500));
    EXPECT_EQ(StateOf(data, c.section, c.id), (TTagState{tdAscii, 20, AsciiState("2014:06:01 08:09:10")}));
    EXPECT_EQ(StateOf(data, esDetails, c.subSecsID), std::nullopt);
    EXPECT_EQ(Xmp(data, c.ns, c.name), "2014-06-01T08:09:10.500");
    EXPECT_EQ(Show(c.get(data)), "2014-06-01 08:09:10.000");

    // The missing value removes the tag and the mirror.
    c.set(data, TDateTimeTagValue::CreateMissingOrInvalid());
    EXPECT_EQ(StateOf(data, c.section, c.id), std::nullopt);
    EXPECT_EQ(Xmp(data, c.ns, c.name), std::nullopt);
}

// With SetAlwaysWritePreciseTimes(true) the setter stores the milliseconds as a three-digit
// sub-second tag, so 250 ms are kept as "250" and read back exactly.
TEST_P(DateProperty, KeepsTheSubSecondsInTheirTag) {
    const TDateCase& c = GetParam();
    TExifData data;
    data.SetAlwaysWritePreciseTimes(true);
    c.set(data, At(2014, 6, 1, 8, 9, 10, 250));
    EXPECT_EQ(data.GetSection(esDetails).GetStringValue(c.subSecsID), "250");
    EXPECT_EQ(Show(c.get(data)), "2014-06-01 08:09:10.250");

    // An existing sub-second tag is kept up to date without the setting.
    data.SetAlwaysWritePreciseTimes(false);
    c.set(data, At(2014, 6, 1, 8, 9, 11, 750));
    EXPECT_EQ(data.GetSection(esDetails).GetStringValue(c.subSecsID), "750");

    // Clearing the date removes its sub-second tag too, so no tag is left without its date.
    c.set(data, TDateTimeTagValue::CreateMissingOrInvalid());
    EXPECT_EQ(StateOf(data, c.section, c.id), std::nullopt);
    EXPECT_EQ(StateOf(data, esDetails, c.subSecsID), std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(Cases, DateProperty, testing::ValuesIn(DateCases), TNameOf());

// OnChange must fire once although three tags change, so the three writes are batched into one
// change.
TEST(SetAllDateTimeValues, SetsTheThreeInOneChange) {
    TExifData data;
    int changes = 0;
    data.OnChange = [&](TCustomExifData&) { ++changes; };
    data.SetAllDateTimeValues(At(2013, 5, 17, 10, 30, 15));
    EXPECT_EQ(changes, 1);
    for (auto [kind, id] : {std::pair{esGeneral, TTiffTagID{306}}, std::pair{esDetails, TTiffTagID{36867}},
                            std::pair{esDetails, TTiffTagID{36868}}}) {
        // DateTime, DateTimeOriginal and DateTimeDigitized each receive the same 20-element text.
        EXPECT_EQ(StateOf(data, kind, id), (TTagState{tdAscii, 20, AsciiState("2013:05:17 10:30:15")})) << id;
    }
    // The missing value clears all three dates in one call.
    data.SetAllDateTimeValues(TDateTimeTagValue::CreateMissingOrInvalid());
    EXPECT_EQ(Show(data.DateTime()), "missing");
    EXPECT_EQ(Show(data.DateTimeOriginal()), "missing");
    EXPECT_EQ(Show(data.DateTimeDigitized()), "missing");
}

// ---------------------------------------------------------------------------------------------
// GPS date and time.

void PutTimeStamp(TExifData& data, std::initializer_list<std::pair<uint32_t, uint32_t>> parts) {
    // Writes GPS tag 7 as one RATIONAL per part (hour, minute, second), with the count equal to
    // the number of parts.
    Put(data, esGPS, 7, tdRational, static_cast<int32_t>(parts.size()), test::Rationals(parts));
}

// The getter takes the day from tag 29 and the time from tag 7. When the date stamp is absent,
// malformed or impossible, the day comes from DateTime and then from DateTimeOriginal.
TEST(GPSDateTimeUTC, CombinesDateStampAndTimeStamp) {
    struct TRow {
        const char* what;
        const char* dateStamp;  // null: absent
        std::vector<std::pair<uint32_t, uint32_t>> time;
        const char* dateTime;          // DateTime, null: absent
        const char* dateTimeOriginal;  // null: absent
        const char* expected;
    };
    // Each time part is truncated to whole units, so 21/2, 61/2 and 155/10 give 10:30:15. A time
    // stamp that is absent, has two parts, a zero denominator or an hour of 25 leaves the day at
    // midnight. A day is required, and dates before 1900 are kept.
    const TRow rows[] = {
        {"both stamps",
         "2013:05:17",
         {{10, 1}, {30, 1}, {15, 1}},
         nullptr,
         nullptr,
         "2013-05-17 10:30:15.000"},
        {"fractions truncated",
         "2013:05:17",
         {{21, 2}, {61, 2}, {155, 10}},
         nullptr,
         nullptr,
         "2013-05-17 10:30:15.000"},
        {"short date stamp takes DateTime's day",
         "2013:5:17",
         {{10, 1}, {30, 1}, {15, 1}},
         "2020:01:02 08:00:00",
         "2019:03:04 08:00:00",
         "2020-01-02 10:30:15.000"},
        {"impossible date takes DateTime's day",
         "2013:02:30",
         {{10, 1}, {30, 1}, {15, 1}},
         "2020:01:02 23:59:59",
         nullptr,
         "2020-01-02 10:30:15.000"},
        {"no date stamp, no DateTime",
         nullptr,
         {{10, 1}, {30, 1}, {15, 1}},
         nullptr,
         "2019:03:04 08:00:00",
         "2019-03-04 10:30:15.000"},
        {"no date at all", nullptr, {{10, 1}, {30, 1}, {15, 1}}, nullptr, nullptr, "missing"},
        {"date without time stamp",
         "2013:05:17",
         {},
         "2020:01:02 08:00:00",
         nullptr,
         "2013-05-17 00:00:00.000"},
        {"two time elements", "2013:05:17", {{10, 1}, {30, 1}}, nullptr, nullptr, "2013-05-17 00:00:00.000"},
        {"missing time element",
         "2013:05:17",
         {{10, 1}, {30, 0}, {15, 1}},
         nullptr,
         nullptr,
         "2013-05-17 00:00:00.000"},
        {"impossible time",
         "2013:05:17",
         {{25, 1}, {30, 1}, {15, 1}},
         nullptr,
         nullptr,
         "2013-05-17 00:00:00.000"},
        {"letters in the date stamp", "2013:O5:17", {}, nullptr, nullptr, "missing"},
        {"before 1900", "1850:01:01", {{6, 1}, {0, 1}, {0, 1}}, nullptr, nullptr, "1850-01-01 06:00:00.000"},
        {"nothing", nullptr, {}, nullptr, nullptr, "missing"},
    };
    // Each row starts from a fresh TExifData, so no tag of one row leaks into the next.
    for (const TRow& row : rows) {
        TExifData data;
        if (row.dateStamp != nullptr) PutAscii(data, esGPS, 29, row.dateStamp);
        // An empty time list must leave tag 7 absent rather than zero-length, so the tag is only
        // written when there are parts.
        if (!row.time.empty()) {
            Bytes bytes;
            for (auto part : row.time) {
                Bytes one = test::Rationals({part});
                bytes.insert(bytes.end(), one.begin(), one.end());
            }
            Put(data, esGPS, 7, tdRational, static_cast<int32_t>(row.time.size()), bytes);
        }
        // DateTime and DateTimeOriginal are written only to give the getter a day to fall back on.
        if (row.dateTime != nullptr) PutAscii(data, esGeneral, 306, row.dateTime);
        if (row.dateTimeOriginal != nullptr) PutAscii(data, esDetails, 36867, row.dateTimeOriginal);
        EXPECT_EQ(Show(data.GPSDateTimeUTC()), row.expected) << row.what;
    }
}

// Both GPS tags change in one notification. The date stamp is 10 characters plus a terminator
// (count 11) and the time is three whole rationals, while the mirror is one combined date-time
// property.
TEST(GPSDateTimeUTC, WritesBothStampsAndTheXMPTime) {
    TMirroring data;
    int changes = 0;
    data.OnChange = [&](TCustomExifData&) { ++changes; };
    data.SetGPSDateTimeUTC(At(2013, 5, 17, 10, 30, 15));
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(StateOf(data, esGPS, 29), (TTagState{tdAscii, 11, AsciiState("2013:05:17")}));
    EXPECT_EQ(StateOf(data, esGPS, 7),
              (TTagState{tdRational, 3, test::Rationals({{10, 1}, {30, 1}, {15, 1}})}));
    EXPECT_EQ(Xmp(data, xsExif, "GPSTimeStamp"), "2013-05-17T10:30:15.000");
    EXPECT_EQ(Show(data.GPSDateTimeUTC()), "2013-05-17 10:30:15.000");

    // Milliseconds are dropped from the stored seconds, so 6.789 s is stored as 6/1.
    data.SetGPSDateTimeUTC(At(2001, 2, 3, 4, 5, 6, 789));
    EXPECT_EQ(data.GPSDateStamp(), "2001:02:03");
    EXPECT_EQ(Show(data.GPSTimeStampSecond()), "6/1");

    data.SetGPSDateTimeUTC(TDateTimeTagValue::CreateMissingOrInvalid());
    EXPECT_EQ(StateOf(data, esGPS, 29), std::nullopt);
    EXPECT_EQ(StateOf(data, esGPS, 7), std::nullopt);
    EXPECT_EQ(Xmp(data, xsExif, "GPSTimeStamp"), std::nullopt);
}

// Each part getter reads its own element of tag 7, and an absent tag reads 0/0.
TEST(GPSTimeStamp, EachPartIsAnElementAndDropsTheXMPTime) {
    TMirroring data;
    EXPECT_EQ(Show(data.GPSTimeStampHour()), "0/0");
    PutTimeStamp(data, {{1, 1}, {2, 1}, {3, 1}});
    EXPECT_EQ(Show(data.GPSTimeStampHour()), "1/1");
    EXPECT_EQ(Show(data.GPSTimeStampMinute()), "2/1");
    EXPECT_EQ(Show(data.GPSTimeStampSecond()), "3/1");
    // The tag is removed so the part setters below start from an absent time stamp.
    data.GetSection(esGPS).Remove(7);

    PutXmp(data, xsExif, "GPSTimeStamp", "2013-05-17T10:30:15.000");
    // The hour set inside a BeginUpdate/EndUpdate pair leaves the packet's combined GPSTimeStamp
    // as it was, while the minute set outside one removes it.
    data.BeginUpdate();
    data.SetGPSTimeStampHour(TTiffLongWordFraction::Create(10, 1));
    data.EndUpdate();
    EXPECT_EQ(Xmp(data, xsExif, "GPSTimeStamp"), "2013-05-17T10:30:15.000");
    data.SetGPSTimeStampMinute(TTiffLongWordFraction::Create(30, 1));
    EXPECT_EQ(Xmp(data, xsExif, "GPSTimeStamp"), std::nullopt);
    data.SetGPSTimeStampSecond(TTiffLongWordFraction::Create(31, 2));
    // After the three part setters the tag holds exactly the three values set, in order, as one
    // three-element RATIONAL.
    EXPECT_EQ(StateOf(data, esGPS, 7),
              (TTagState{tdRational, 3, test::Rationals({{10, 1}, {30, 1}, {31, 2}})}));
}

// ---------------------------------------------------------------------------------------------
// Pixel dimensions.

struct TDimensionCase {
    const char* name;
    TTiffTagID id;
    TLongWordTagValue (*get)(TCustomExifData&);
    void (*set)(TCustomExifData&, TLongWordTagValue);
    const char* xmpName;
};

void PrintTo(const TDimensionCase& c, std::ostream* os) {
    *os << c.name;
}

const TDimensionCase DimensionCases[] = {
    {"ExifImageWidth", 40962, [](TCustomExifData& d) { return d.ExifImageWidth(); },
     [](TCustomExifData& d, TLongWordTagValue v) { d.SetExifImageWidth(v); }, "PixelXDimension"},
    {"ExifImageHeight", 40963, [](TCustomExifData& d) { return d.ExifImageHeight(); },
     [](TCustomExifData& d, TLongWordTagValue v) { d.SetExifImageHeight(v); }, "PixelYDimension"},
};

class PixelDimension : public testing::TestWithParam<TDimensionCase> {};

// The setter keeps the tag's type while the value fits: a SHORT takes 800, becomes LONG for 70000
// (above 65535) and then stays LONG for 600.
TEST_P(PixelDimension, KeepsAShortWhileTheValueFits) {
    const TDimensionCase& c = GetParam();
    TMirroring data;
    EXPECT_TRUE(c.get(data).MissingOrInvalid());
    PutShort(data, esDetails, c.id, 640);
    EXPECT_EQ(c.get(data), TLongWordTagValue(640));
    c.set(data, 800);
    EXPECT_EQ(StateOf(data, esDetails, c.id), (TTagState{tdShort, 1, test::Shorts({800})}));
    EXPECT_EQ(Xmp(data, xsExif, c.xmpName), "800");
    c.set(data, 70000);
    EXPECT_EQ(StateOf(data, esDetails, c.id), (TTagState{tdLong, 1, test::Longs({70000})}));
    EXPECT_EQ(c.get(data), TLongWordTagValue(70000));
    EXPECT_EQ(Xmp(data, xsExif, c.xmpName), "70000");
    // Once LONG, a small value stays LONG.
    c.set(data, 600);
    EXPECT_EQ(StateOf(data, esDetails, c.id), (TTagState{tdLong, 1, test::Longs({600})}));

    // The missing value removes the tag and the PixelXDimension or PixelYDimension mirror.
    c.set(data, TLongWordTagValue::CreateMissingOrInvalid());
    EXPECT_EQ(StateOf(data, esDetails, c.id), std::nullopt);
    EXPECT_EQ(Xmp(data, xsExif, c.xmpName), std::nullopt);
}

// With no tag, the setter creates a LONG even for 800. A two-element SHORT is replaced by a single
// LONG, and a RATIONAL under the id reads as missing.
TEST_P(PixelDimension, CreatesALongAndReplacesOtherForms) {
    const TDimensionCase& c = GetParam();
    TExifData data;
    c.set(data, 800);
    EXPECT_EQ(StateOf(data, esDetails, c.id), (TTagState{tdLong, 1, test::Longs({800})}));
    Put(data, esDetails, c.id, tdShort, 2, test::Shorts({1, 2}));
    c.set(data, 300);
    EXPECT_EQ(StateOf(data, esDetails, c.id), (TTagState{tdLong, 1, test::Longs({300})}));
    Put(data, esDetails, c.id, tdRational, 1, test::Rationals({{1, 1}}));
    EXPECT_TRUE(c.get(data).MissingOrInvalid());
}

INSTANTIATE_TEST_SUITE_P(Cases, PixelDimension, testing::ValuesIn(DimensionCases), TNameOf());

// ---------------------------------------------------------------------------------------------
// FocalLengthIn35mmFilm.

// A 4000 x 3000 picture of a sensor with the given focal-plane resolution.
void PutSensor(TExifData& data, uint32_t resolution, uint16_t unit) {
    // The focal length is 50/1 mm and the picture 4000 x 3000 pixels; both resolution tags get the
    // same value, and the unit tag gets the unit code.
    Put(data, esDetails, 37386, tdRational, 1, test::Rationals({{50, 1}}));
    PutShort(data, esDetails, 40962, 4000);
    PutShort(data, esDetails, 40963, 3000);
    Put(data, esDetails, 41486, tdRational, 1, test::Rationals({{resolution, 1}}));
    Put(data, esDetails, 41487, tdRational, 1, test::Rationals({{resolution, 1}}));
    PutShort(data, esDetails, 41488, unit);
}

// At 1000 pixels per centimetre, 4000 x 3000 pixels span 4 x 3 cm. At 2540 per inch, 4000 / 2540
// in is again 40 mm. The result 43.27 is truncated to 43. Unit 1 and a zero resolution give no
// sensor size, hence missing.
TEST(FocalLengthIn35mmFilm, ComputedFromTheSensorWhenAbsent) {
    struct TRow {
        const char* what;
        uint32_t resolution;
        uint16_t unit;
        std::optional<uint16_t> expected;
    };
    // 40 x 30 mm either way: 50 mm across, so 50 mm reads as 50 x 43.27 / 50.
    for (const TRow& row :
         {TRow{"centimetres", 1000, 3, 43}, TRow{"inches", 2540, 2, 43},
          TRow{"no unit", 1000, 1, std::nullopt}, TRow{"zero resolution", 0, 3, std::nullopt}}) {
        TExifData data;
        PutSensor(data, row.resolution, row.unit);
        // The value is derived on each read from the tags put by PutSensor, since tag 41989 is
        // never written in this test.
        TWordTagValue value = data.FocalLengthIn35mmFilm();
        if (row.expected) {
            EXPECT_EQ(value, TWordTagValue(*row.expected)) << row.what;
        } else {
            EXPECT_TRUE(value.MissingOrInvalid()) << row.what;
        }
        EXPECT_EQ(StateOf(data, esDetails, 41989), std::nullopt) << "the getter stores nothing";
    }
}

// Removing the focal length or the width, or storing a zero height, each makes the result missing
// rather than raising or dividing by zero.
TEST(FocalLengthIn35mmFilm, NeedsEveryPartOfTheComputation) {
    TExifData noFocalLength;
    PutSensor(noFocalLength, 1000, 3);
    noFocalLength.GetSection(esDetails).Remove(37386);
    EXPECT_TRUE(noFocalLength.FocalLengthIn35mmFilm().MissingOrInvalid());

    TExifData noWidth;
    PutSensor(noWidth, 1000, 3);
    noWidth.GetSection(esDetails).Remove(40962);
    EXPECT_TRUE(noWidth.FocalLengthIn35mmFilm().MissingOrInvalid());

    TExifData zeroHeight;
    PutSensor(zeroHeight, 1000, 3);
    PutShort(zeroHeight, esDetails, 40963, 0);
    EXPECT_TRUE(zeroHeight.FocalLengthIn35mmFilm().MissingOrInvalid());

    // 100000 mm on that sensor would be 86533: beyond a word.
    TExifData tooLong;
    PutSensor(tooLong, 1000, 3);
    Put(tooLong, esDetails, 37386, tdRational, 1, test::Rationals({{100000, 1}}));
    // 100000 x 43.27 / 50 is about 86533, above 65535, so the word result is missing.
    EXPECT_TRUE(tooLong.FocalLengthIn35mmFilm().MissingOrInvalid());
}

// A stored tag overrides the computation (28, not 43). Once the tag is removed, the computed 43
// returns, so removing the tag restores the derived value.
TEST(FocalLengthIn35mmFilm, TheTagWinsAndIsWrittenAsAShort) {
    TMirroring data;
    PutSensor(data, 1000, 3);
    PutShort(data, esDetails, 41989, 28);
    EXPECT_EQ(data.FocalLengthIn35mmFilm(), TWordTagValue(28));
    data.SetFocalLengthIn35mmFilm(35);
    // The setter stores one tdShort and mirrors the number as FocalLengthIn35mmFilm.
    EXPECT_EQ(StateOf(data, esDetails, 41989), (TTagState{tdShort, 1, test::Shorts({35})}));
    EXPECT_EQ(Xmp(data, xsExif, "FocalLengthIn35mmFilm"), "35");
    data.SetFocalLengthIn35mmFilm(TWordTagValue::CreateMissingOrInvalid());
    EXPECT_EQ(StateOf(data, esDetails, 41989), std::nullopt);
    EXPECT_EQ(Xmp(data, xsExif, "FocalLengthIn35mmFilm"), std::nullopt);
    EXPECT_EQ(data.FocalLengthIn35mmFilm(), TWordTagValue(43));
}

// ---------------------------------------------------------------------------------------------
// OffsetSchema.

TEST(OffsetSchema, IsASignedLongWithoutMirror) {
    TMirroring data;
    EXPECT_TRUE(data.OffsetSchema().MissingOrInvalid());
    data.SetOffsetSchema(-3600);
    EXPECT_EQ(StateOf(data, esDetails, 59933),
              (TTagState{tdSLong, 1, test::Longs({static_cast<uint32_t>(-3600)})}));
    EXPECT_EQ(data.OffsetSchema(), TLongIntTagValue(-3600));
    EXPECT_EQ(data.XMPPacket().SchemaCount(), 0);
    data.SetOffsetSchema(TLongIntTagValue::CreateMissingOrInvalid());
    EXPECT_EQ(StateOf(data, esDetails, 59933), std::nullopt);
}

// ---------------------------------------------------------------------------------------------
// Author.

TEST(Author, PrefersTheWindowsText) {
    TExifData data;
    EXPECT_EQ(data.Author(), "");
    PutAscii(data, esGeneral, 315, "Artist");
    EXPECT_EQ(data.Author(), "Artist");
    Bytes wide = WindowsText(u"Windows");
    Put(data, esGeneral, 40093, tdByte, static_cast<int32_t>(wide.size()), wide);
    EXPECT_EQ(data.Author(), "Windows");
}

// When neither tag exists, ASCII text goes to both tags: 3 elements for "Jo" in 315 and 6 bytes in
// 40093. It is mirrored into a sequence-array creator and a simple tiff Artist.
TEST(Author, AsciiTextWritesBothTagsWhenArtistIsNew) {
    TMirroring data;
    data.SetAuthor("Jo");
    EXPECT_EQ(StateOf(data, esGeneral, 315), (TTagState{tdAscii, 3, AsciiState("Jo")}));
    EXPECT_EQ(StateOf(data, esGeneral, 40093), (TTagState{tdByte, 6, WindowsText(u"Jo")}));
    EXPECT_EQ(Xmp(data, xsDublinCore, "creator"), "Jo");
    EXPECT_EQ(XmpKind(data, xsDublinCore, "creator"), xpSeqArray);
    EXPECT_EQ(Xmp(data, xsTIFF, "Artist"), "Jo");
}

// When 315 already exists, only it is rewritten and 40093 stays absent. Once 40093 exists it is
// kept in step, with 8 bytes for "Ann".
TEST(Author, AsciiTextLeavesAnAbsentWindowsTagAbsentWhenArtistExists) {
    TExifData data;
    PutAscii(data, esGeneral, 315, "Someone else");
    data.SetAuthor("Jo");
    EXPECT_EQ(StateOf(data, esGeneral, 315), (TTagState{tdAscii, 3, AsciiState("Jo")}));
    EXPECT_EQ(StateOf(data, esGeneral, 40093), std::nullopt);

    Bytes wide = WindowsText(u"Old");
    Put(data, esGeneral, 40093, tdByte, static_cast<int32_t>(wide.size()), wide);
    data.SetAuthor("Ann");
    EXPECT_EQ(StateOf(data, esGeneral, 40093), (TTagState{tdByte, 8, WindowsText(u"Ann")}));
    EXPECT_EQ(data.Author(), "Ann");
}

// Under EnforceASCII, non-ASCII text cannot live in 315, so that tag is removed and only the
// UTF-16 tag holds it (six units plus terminator, 14 bytes). The Artist mirror still gets the full
// text, and with enforcement off both tags take it.
TEST(Author, OtherTextDropsArtistWhileASCIIIsEnforced) {
    TMirroring data;
    PutAscii(data, esGeneral, 315, "Juergen");
    data.SetAuthor("J\xC3\xBCrgen");
    EXPECT_EQ(StateOf(data, esGeneral, 315), std::nullopt);
    EXPECT_EQ(StateOf(data, esGeneral, 40093), (TTagState{tdByte, 14, WindowsText(u"Jürgen")}));
    EXPECT_EQ(data.Author(), "J\xC3\xBCrgen");
    EXPECT_EQ(Xmp(data, xsTIFF, "Artist"), "J\xC3\xBCrgen");

    data.SetEnforceASCII(false);
    data.SetAuthor("J\xC3\xB6rg");
    EXPECT_NE(StateOf(data, esGeneral, 315), std::nullopt);
    EXPECT_EQ(data.GetSection(esGeneral).GetStringValue(315), "J\xC3\xB6rg");
    EXPECT_EQ(StateOf(data, esGeneral, 40093), (TTagState{tdByte, 10, WindowsText(u"Jörg")}));
}

// An empty author removes both tags and both mirrors, and the getter then answers empty.
TEST(Author, EmptyRemovesBoth) {
    TMirroring data;
    data.SetAuthor("Jo");
    data.SetAuthor("");
    EXPECT_EQ(StateOf(data, esGeneral, 315), std::nullopt);
    EXPECT_EQ(StateOf(data, esGeneral, 40093), std::nullopt);
    EXPECT_EQ(Xmp(data, xsDublinCore, "creator"), std::nullopt);
    EXPECT_EQ(Xmp(data, xsTIFF, "Artist"), std::nullopt);
    EXPECT_EQ(data.Author(), "");
}

// ---------------------------------------------------------------------------------------------
// Comments.

Bytes UserComment(std::string_view prefix8, const Bytes& body) {
    // prefix8 is the 8-byte character-code header before the body. The sv literals used with it
    // keep their embedded zeros, which a plain const char* would cut off.
    Bytes out(prefix8.begin(), prefix8.end());
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

// A UNICODE body decodes as UTF-16LE whether the tag is tdUndefined or tdByte. A trailing odd byte
// is ignored, and trailing spaces and controls are trimmed, as from ASCII bodies. Another header,
// a nine-byte tag or a tdAscii tag reads as empty.
TEST(Comments, DecodesTheUserCommentWhenThereIsNoWindowsText) {
    struct TRow {
        const char* what;
        uint16_t type;
        Bytes data;
        const char* expected;
    };
    using namespace std::string_view_literals;
    const TRow rows[] = {
        {"unicode", tdUndefined, UserComment("UNICODE\0"sv, test::Concat({Utf16(u"Hi"), Bytes{0, 0}})), "Hi"},
        {"unicode as bytes", tdByte, UserComment("UNICODE\0"sv, Utf16(u"Hi")), "Hi"},
        {"unicode, odd last byte", tdUndefined,
         UserComment("UNICODE\0"sv, test::Concat({Utf16(u"Hi"), Bytes{'x'}})), "Hi"},
        {"unicode, trailing controls", tdUndefined, UserComment("UNICODE\0"sv, Utf16(u"Gr\u00fc\u00df \n\t")),
         "Gr\xC3\xBC\xC3\x9F"},
        {"ascii", tdUndefined, UserComment("ASCII\0\0\0"sv, test::BytesOf("Hi  ")), "Hi"},
        {"other prefix", tdUndefined, UserComment("JIS\0\0\0\0\0"sv, test::BytesOf("Hi")), ""},
        {"nine bytes only", tdUndefined, UserComment("ASCII\0\0\0"sv, test::BytesOf("H")), ""},
        {"ascii type", tdAscii, UserComment("ASCII\0\0\0"sv, test::BytesOf("Hi\0"sv)), ""},
    };
    for (const TRow& row : rows) {
        TExifData data;
        // The row keeps its type as uint16_t, so it is cast back to TTiffDataType here.
        Put(data, esDetails, 37510, static_cast<TTiffDataType>(row.type),
            static_cast<int32_t>(row.data.size()), row.data);
        EXPECT_EQ(data.Comments(), row.expected) << row.what;
    }
}

// When both exist, tag 40092 in esGeneral wins over the user comment.
TEST(Comments, TheWindowsTextWins) {
    TExifData data;
    Bytes comment = UserComment(std::string_view("ASCII\0\0\0", 8), test::BytesOf("From Exif"));
    Put(data, esDetails, 37510, tdUndefined, static_cast<int32_t>(comment.size()), comment);
    Bytes wide = WindowsText(u"From Windows");
    Put(data, esGeneral, 40092, tdByte, static_cast<int32_t>(wide.size()), wide);
    EXPECT_EQ(data.Comments(), "From Windows");
}

// An existing user comment is rewritten as tdByte with a UNICODE header and an unterminated UTF-16
// body, 8 + 10 = 18 bytes for "Hello". Tag 40092 gets 12 bytes with its terminator, and the mirror
// is an alt array.
TEST(Comments, RewritesAnExistingUserCommentAsUnicode) {
    TMirroring data;
    Bytes comment = UserComment(std::string_view("ASCII\0\0\0", 8), test::BytesOf("Old"));
    Put(data, esDetails, 37510, tdUndefined, static_cast<int32_t>(comment.size()), comment);
    data.SetComments("Hello");
    EXPECT_EQ(StateOf(data, esGeneral, 40092), (TTagState{tdByte, 12, WindowsText(u"Hello")}));
    EXPECT_EQ(StateOf(data, esDetails, 37510),
              (TTagState{tdByte, 18, UserComment(std::string_view("UNICODE\0", 8), Utf16(u"Hello"))}));
    EXPECT_EQ(Xmp(data, xsExif, "UserComment"), "Hello");
    EXPECT_EQ(XmpKind(data, xsExif, "UserComment"), xpAltArray);
}

// Without an existing user comment, only the UTF-16 tag is written, and the getter reads the text
// back from it.
TEST(Comments, CreatesNoUserComment) {
    TExifData data;
    data.SetComments("Hello");
    EXPECT_EQ(StateOf(data, esDetails, 37510), std::nullopt);
    EXPECT_EQ(data.Comments(), "Hello");
}

// An empty comment removes both tags and the UserComment mirror, and the getter then answers
// empty.
TEST(Comments, EmptyRemovesBothTags) {
    TMirroring data;
    Bytes comment = UserComment(std::string_view("ASCII\0\0\0", 8), test::BytesOf("Old"));
    Put(data, esDetails, 37510, tdUndefined, static_cast<int32_t>(comment.size()), comment);
    data.SetComments("Hello");
    data.SetComments("");
    EXPECT_EQ(StateOf(data, esGeneral, 40092), std::nullopt);
    EXPECT_EQ(StateOf(data, esDetails, 37510), std::nullopt);
    EXPECT_EQ(Xmp(data, xsExif, "UserComment"), std::nullopt);
    EXPECT_EQ(data.Comments(), "");
}

// ---------------------------------------------------------------------------------------------
// ImageDescription and Subject share dc:description.

TEST(ImageDescription, ClearingKeepsADescriptionThatCameFromTheSubject) {
    // ImageDescription and Subject both mirror into description. Clearing ImageDescription leaves
    // that property while a Subject tag with elements remains, even after ImageDescription had
    // overwritten it; only the xwRemove policy drops it then.
    TMirroring data;
    data.SetSubject("From subject");
    EXPECT_EQ(Xmp(data, xsDublinCore, "description"), "From subject");
    data.SetImageDescription("");
    EXPECT_EQ(Xmp(data, xsDublinCore, "description"), "From subject");
    data.SetImageDescription("Described");
    EXPECT_EQ(StateOf(data, esGeneral, 270), (TTagState{tdAscii, 10, AsciiState("Described")}));
    EXPECT_EQ(Xmp(data, xsDublinCore, "description"), "Described");
    data.SetImageDescription("");
    EXPECT_EQ(StateOf(data, esGeneral, 270), std::nullopt);
    EXPECT_EQ(Xmp(data, xsDublinCore, "description"), "Described");

    data.SetXMPWritePolicy(xwRemove);
    data.SetImageDescription("");
    EXPECT_EQ(Xmp(data, xsDublinCore, "description"), std::nullopt);
}

TEST(ImageDescription, ClearingRemovesTheDescriptionWithoutASubject) {
    TMirroring data;
    data.SetImageDescription("Described");
    // A subject tag without elements does not count.
    Put(data, esGeneral, 40095, tdByte, 0, {});
    // The subject tag has no elements, so clearing removes the shared description.
    data.SetImageDescription("");
    EXPECT_EQ(Xmp(data, xsDublinCore, "description"), std::nullopt);
}

// ---------------------------------------------------------------------------------------------
// Keywords.

TEST(Keywords, SplitsAtEverySemicolon) {
    struct TRow {
        const char* stored;
        std::vector<std::string> expected;
    };
    // Splitting keeps empty pieces and spaces. "a;b;" gives a, b and an empty last word, ";;"
    // gives three empty words, and no tag at all gives one empty word.
    for (const TRow& row : {TRow{"a;b;", {"a", "b", ""}}, TRow{"", {""}}, TRow{"one", {"one"}},
                            TRow{" a ; b", {" a ", " b"}}, TRow{";;", {"", "", ""}}}) {
        TExifData data;
        // The empty row sets nothing, so its case reads a container without the tag.
        if (*row.stored != '\0') data.SetKeywords(std::string(row.stored));
        EXPECT_EQ(data.GetKeywords(), row.expected) << row.stored;
        // dest starts with an entry, showing that the out-parameter form replaces its contents
        // rather than appending.
        std::vector<std::string> dest = {"left over"};
        data.GetKeywords(dest);
        EXPECT_EQ(dest, row.expected) << row.stored;
    }
}

// The list is joined with ';' into one UTF-16 tag. Each bag mirror holds one item per word, which
// the Xmp helper reports as "sea|sun|sand".
TEST(Keywords, JoinsAListWithSemicolons) {
    TMirroring data;
    std::vector<std::string> words = {"sea", "sun", "sand"};
    data.SetKeywords(std::span<const std::string>(words));
    EXPECT_EQ(data.Keywords(), "sea;sun;sand");
    Bytes wide = WindowsText(u"sea;sun;sand");
    EXPECT_EQ(StateOf(data, esGeneral, 40094), (TTagState{tdByte, static_cast<int32_t>(wide.size()), wide}));
    EXPECT_EQ(Xmp(data, xsDublinCore, "subject"), "sea|sun|sand");
    EXPECT_EQ(Xmp(data, xsMicrosoftPhoto, "LastKeywordXMP"), "sea|sun|sand");
    // An empty list removes the tag.
    std::vector<std::string> none;
    data.SetKeywords(std::span<const std::string>(none));
    EXPECT_EQ(StateOf(data, esGeneral, 40094), std::nullopt);
}

// ---------------------------------------------------------------------------------------------
// SubjectLocation.

TEST(SubjectLocation, IsTwoShorts) {
    // The getter reads the first two elements of a SHORT or SSHORT tag with at least two elements.
    // A single element or a LONG reads as {-1, -1}, the missing value.
    TMirroring data;
    EXPECT_EQ(data.SubjectLocation(), (TSmallPoint{-1, -1}));
    Put(data, esDetails, 41492, tdShort, 2, test::Shorts({10, 20}));
    EXPECT_EQ(data.SubjectLocation(), (TSmallPoint{10, 20}));
    Put(data, esDetails, 41492, tdSShort, 4, test::Shorts({30, 40, 50, 60}));
    EXPECT_EQ(data.SubjectLocation(), (TSmallPoint{30, 40}));
    Put(data, esDetails, 41492, tdShort, 1, test::Shorts({10}));
    EXPECT_EQ(data.SubjectLocation(), (TSmallPoint{-1, -1}));
    Put(data, esDetails, 41492, tdLong, 2, test::Longs({10, 20}));
    EXPECT_EQ(data.SubjectLocation(), (TSmallPoint{-1, -1}));
    data.GetSection(esDetails).Remove(41492);

    // The setter writes two tdShort elements and a sequence mirror. Negative coordinates
    // round-trip through the SHORT bits, and {-1, -1} removes the tag and the mirror.
    data.SetSubjectLocation({100, 200});
    EXPECT_EQ(StateOf(data, esDetails, 41492), (TTagState{tdShort, 2, test::Shorts({100, 200})}));
    EXPECT_EQ(Xmp(data, xsExif, "SubjectLocation"), "100|200");
    EXPECT_EQ(XmpKind(data, xsExif, "SubjectLocation"), xpSeqArray);
    data.SetSubjectLocation({-5, 7});
    EXPECT_EQ(data.SubjectLocation(), (TSmallPoint{-5, 7}));
    EXPECT_EQ(Xmp(data, xsExif, "SubjectLocation"), "-5|7");
    data.SetSubjectLocation({-1, -1});
    EXPECT_EQ(StateOf(data, esDetails, 41492), std::nullopt);
    EXPECT_EQ(Xmp(data, xsExif, "SubjectLocation"), std::nullopt);
}

// ---------------------------------------------------------------------------------------------
// UserRating.

TEST(UserRating, ReadsTheTag) {
    // Tag 18246 in esGeneral holds the star count and wins over the packet. 7 is beyond five stars
    // and reads as urUndefined unless the range check is off.
    TExifData data;
    PutXmp(data, xsXMPBasic, "Rating", "1");  // the tag wins over the packet
    PutShort(data, esGeneral, 18246, 4);
    EXPECT_EQ(data.UserRating(), urFourStars);
    PutShort(data, esGeneral, 18246, 7);
    EXPECT_EQ(data.UserRating(), urUndefined);
    data.SetEnsureEnumsInRange(false);
    EXPECT_EQ(data.UserRating(), 7);
}

// Without the tag, the xmp Rating text is parsed. "4" and "5" pass, while "0" and "7" read as
// urUndefined. Text that is not a number, or is empty, reads as 0 even with the check off.
TEST(UserRating, FallsBackToTheXMPRating) {
    struct TRow {
        const char* rating;
        TWindowsStarRating inRange;
        int unchecked;
    };
    for (const TRow& row : {TRow{"4", urFourStars, 4}, TRow{"0", urUndefined, 0}, TRow{"5", urFiveStars, 5},
                            TRow{"7", urUndefined, 7}, TRow{"x", urUndefined, 0}, TRow{"", urUndefined, 0}}) {
        TExifData data;
        PutXmp(data, xsXMPBasic, "Rating", row.rating);
        EXPECT_EQ(data.UserRating(), row.inRange) << row.rating;
        data.SetEnsureEnumsInRange(false);
        EXPECT_EQ(static_cast<int>(data.UserRating()), row.unchecked) << row.rating;
    }
}

// Reading the rating must not add a schema or a property, nor fire the packet's OnChange, whether
// the packet is empty or already holds another property of the same schema.
TEST(UserRating, ReadingChangesNothingInThePacket) {
    TExifData empty;
    int changes = 0;
    empty.XMPPacket().OnChange = [&](TXMPPacket&) { ++changes; };
    EXPECT_EQ(empty.UserRating(), urUndefined);
    EXPECT_EQ(empty.XMPPacket().SchemaCount(), 0);

    TExifData other;
    PutXmp(other, xsXMPBasic, "CreatorTool", "Tool");
    other.XMPPacket().OnChange = [&](TXMPPacket&) { ++changes; };
    EXPECT_EQ(other.UserRating(), urUndefined);
    EXPECT_EQ(XmpProperty(other, xsXMPBasic, "Rating"), nullptr);
    EXPECT_EQ(other.XMPPacket().FindSchema(xsXMPBasic)->PropertyCount(), 1);
    EXPECT_EQ(changes, 0);
}

TEST(UserRating, AnUnreadablePacketReadsAsUndefined) {
    TExifData data;
    // The block's text is not a valid packet and is handed over for lazy loading, so the parse
    // only happens when UserRating reads it.
    auto block = std::make_shared<TMetadataBlock>();
    block->Data().WriteBuffer("<?xpacket broken", 16);
    data.XMPPacket().SetDataToLazyLoad(block);
    TWindowsStarRating rating = urFiveStars;
    // The getter must swallow the parse failure and report urUndefined rather than throw.
    EXPECT_NO_THROW(rating = data.UserRating());
    EXPECT_EQ(rating, urUndefined);
    // The packet still holds its block, so that a save writes it back as it came.
    EXPECT_EQ(data.XMPPacket().DataToLazyLoad(), block);

    // A load-error handler that swallows the failure must not cost the block either.
    TExifData handled;
    handled.XMPPacket().OnLoadError = [](TXMPPacket&, TStream&) {};
    handled.XMPPacket().SetDataToLazyLoad(block);
    EXPECT_EQ(handled.UserRating(), urUndefined);
    EXPECT_EQ(handled.XMPPacket().DataToLazyLoad(), block);

    // Broken text is refused when it is given, and leaves nothing to read.
    TExifData refused;
    // SetRawXML parses at once and throws EInvalidXMPPacket, so the later read finds nothing and
    // again answers urUndefined.
    EXPECT_THROW(refused.XMPPacket().SetRawXML("not xml at all"), EInvalidXMPPacket);
    rating = urFiveStars;
    EXPECT_NO_THROW(rating = refused.UserRating());
    EXPECT_EQ(rating, urUndefined);
}

// Each star count from 1 to 5 stores one SHORT and writes two ratings: the xmp one as the count,
// and the other as the entry of the array above at that index. Index 0 is never used, and
// urUndefined removes the tag and both ratings.
TEST(UserRating, WritesTheTagAndBothXMPRatings) {
    const char* microsoft[] = {"", "1", "25", "50", "75", "99"};
    TMirroring data;
    for (int stars = 1; stars <= 5; ++stars) {
        data.SetUserRating(static_cast<TWindowsStarRating>(stars));
        EXPECT_EQ(StateOf(data, esGeneral, 18246),
                  (TTagState{tdShort, 1, test::Shorts({static_cast<uint16_t>(stars)})}));
        EXPECT_EQ(Xmp(data, xsMicrosoftPhoto, "Rating"), microsoft[stars]);
        EXPECT_EQ(Xmp(data, xsXMPBasic, "Rating"), std::to_string(stars));
        EXPECT_EQ(data.UserRating(), stars);
    }
    data.SetUserRating(urUndefined);
    EXPECT_EQ(StateOf(data, esGeneral, 18246), std::nullopt);
    EXPECT_EQ(Xmp(data, xsMicrosoftPhoto, "Rating"), std::nullopt);
    EXPECT_EQ(Xmp(data, xsXMPBasic, "Rating"), std::nullopt);
}

// ---------------------------------------------------------------------------------------------
// ShutterSpeedInMSecs.

TEST(ShutterSpeedInMSecs, IsThousandOverTwoToTheTv) {
    // The result is 1000 / 2^Tv: Tv 0 gives 1000, 7 gives 1000 / 128 = 7.8125, -1 gives 2000, and
    // 21/2 gives 1000 / 2^10.5. An absent tag or a zero denominator gives 0.
    struct TRow {
        std::optional<std::pair<int32_t, int32_t>> tv;
        long double expected;
    };
    for (const TRow& row : {TRow{std::nullopt, 0}, TRow{std::pair{0, 1}, 1000},
                            TRow{std::pair{7, 1}, 7.8125L}, TRow{std::pair{-1, 1}, 2000},
                            TRow{std::pair{21, 2}, 1000 / std::pow(2.0L, 10.5L)}, TRow{std::pair{5, 0}, 0}}) {
        TExifData data;
        if (row.tv) Put(data, esDetails, 37377, tdSRational, 1, SRationals({*row.tv}));
        // Compared within 1e-9 because the result is computed in floating point.
        EXPECT_NEAR(static_cast<double>(data.ShutterSpeedInMSecs()), static_cast<double>(row.expected), 1e-9)
            << (row.tv ? row.tv->first : -999);
    }
}

// ---------------------------------------------------------------------------------------------
// Write policies: at least one property of every family.

struct TPolicyCase {
    const char* name;
    // setOld writes a first value, which creates the mirror under TMirroring. setNew changes it,
    // and newText is what the mirror must then hold.
    void (*setOld)(TCustomExifData&);
    void (*setNew)(TCustomExifData&);
    TXMPNamespace ns;
    const char* xmpName;
    const char* newText;
};

void PrintTo(const TPolicyCase& c, std::ostream* os) {
    *os << c.name;
}

// Covers each family: ASCII and UTF-16 strings, keywords, both fraction kinds, codes,
// enumerations, letters, dates, dimensions, points, author, comments, and the nested resolution
// and flash values.
const TPolicyCase PolicyCases[] = {
    {"CameraMake", [](TCustomExifData& d) { d.SetCameraMake("Old"); },
     [](TCustomExifData& d) { d.SetCameraMake("New"); }, xsTIFF, "Make", "New"},
    {"Copyright", [](TCustomExifData& d) { d.SetCopyright("Old"); },
     [](TCustomExifData& d) { d.SetCopyright("New"); }, xsDublinCore, "rights", "New"},
    {"Title", [](TCustomExifData& d) { d.SetTitle("Old"); }, [](TCustomExifData& d) { d.SetTitle("New"); },
     xsDublinCore, "title", "New"},
    {"Keywords", [](TCustomExifData& d) { d.SetKeywords(std::string("old")); },
     [](TCustomExifData& d) { d.SetKeywords(std::string("a;b")); }, xsDublinCore, "subject", "a|b"},
    {"ExposureTime", [](TCustomExifData& d) { d.SetExposureTime(TTiffLongWordFraction::Create(1, 60)); },
     [](TCustomExifData& d) { d.SetExposureTime(TTiffLongWordFraction::Create(1, 250)); }, xsExif,
     "ExposureTime", "1/250"},
    {"ExposureBiasValue",
     [](TCustomExifData& d) { d.SetExposureBiasValue(TTiffLongIntFraction::Create(1, 3)); },
     [](TCustomExifData& d) { d.SetExposureBiasValue(TTiffLongIntFraction::Create(-2, 3)); }, xsExif,
     "ExposureBiasValue", "-2/3"},
    {"GPSSpeed", [](TCustomExifData& d) { d.SetGPSSpeed(TTiffLongWordFraction::Create(5, 1)); },
     [](TCustomExifData& d) { d.SetGPSSpeed(TTiffLongWordFraction::Create(9, 2)); }, xsExif, "GPSSpeed",
     "9/2"},
    {"MeteringMode", [](TCustomExifData& d) { d.SetMeteringMode(1); },
     [](TCustomExifData& d) { d.SetMeteringMode(5); }, xsExif, "MeteringMode", "5"},
    {"ColorSpace", [](TCustomExifData& d) { d.SetColorSpace(1); },
     [](TCustomExifData& d) { d.SetColorSpace(2); }, xsExif, "ColorSpace", "2"},
    {"GPSAltitudeRef", [](TCustomExifData& d) { d.SetGPSAltitudeRef(0); },
     [](TCustomExifData& d) { d.SetGPSAltitudeRef(1); }, xsExif, "GPSAltitudeRef", "1"},
    {"Orientation", [](TCustomExifData& d) { d.SetOrientation(toTopLeft); },
     [](TCustomExifData& d) { d.SetOrientation(toRightTop); }, xsTIFF, "Orientation", "6"},
    {"FileSource", [](TCustomExifData& d) { d.SetFileSource(fsFilmScanner); },
     [](TCustomExifData& d) { d.SetFileSource(fsDigitalCamera); }, xsExif, "FileSource", "3"},
    {"GPSSpeedRef", [](TCustomExifData& d) { d.SetGPSSpeedRef(srKnots); },
     [](TCustomExifData& d) { d.SetGPSSpeedRef(srKilometresPerHour); }, xsExif, "GPSSpeedRef", "K"},
    {"GPSDestDistanceRef", [](TCustomExifData& d) { d.SetGPSDestDistanceRef(dsMiles); },
     [](TCustomExifData& d) { d.SetGPSDestDistanceRef(dsKnots); }, xsExif, "GPSDestDistanceRef", "N"},
    {"UserRating", [](TCustomExifData& d) { d.SetUserRating(urOneStar); },
     [](TCustomExifData& d) { d.SetUserRating(urThreeStars); }, xsXMPBasic, "Rating", "3"},
    {"DateTimeOriginal", [](TCustomExifData& d) { d.SetDateTimeOriginal(At(2001, 1, 1)); },
     [](TCustomExifData& d) { d.SetDateTimeOriginal(At(2002, 2, 2, 12, 0, 0)); }, xsExif, "DateTimeOriginal",
     "2002-02-02T12:00:00.000"},
    {"GPSDateTimeUTC", [](TCustomExifData& d) { d.SetGPSDateTimeUTC(At(2001, 1, 1)); },
     [](TCustomExifData& d) { d.SetGPSDateTimeUTC(At(2002, 2, 2, 12, 0, 0)); }, xsExif, "GPSTimeStamp",
     "2002-02-02T12:00:00.000"},
    {"ExifImageWidth", [](TCustomExifData& d) { d.SetExifImageWidth(100); },
     [](TCustomExifData& d) { d.SetExifImageWidth(200); }, xsExif, "PixelXDimension", "200"},
    {"FocalLengthIn35mmFilm", [](TCustomExifData& d) { d.SetFocalLengthIn35mmFilm(28); },
     [](TCustomExifData& d) { d.SetFocalLengthIn35mmFilm(50); }, xsExif, "FocalLengthIn35mmFilm", "50"},
    {"SubjectLocation",
     [](TCustomExifData& d) {
         d.SetSubjectLocation({1, 2});
     },
     [](TCustomExifData& d) {
         d.SetSubjectLocation({3, 4});
     },
     xsExif, "SubjectLocation", "3|4"},
    {"Author", [](TCustomExifData& d) { d.SetAuthor("Old"); }, [](TCustomExifData& d) { d.SetAuthor("New"); },
     xsTIFF, "Artist", "New"},
    {"Comments", [](TCustomExifData& d) { d.SetComments("Old"); },
     [](TCustomExifData& d) { d.SetComments("New"); }, xsExif, "UserComment", "New"},
    {"ResolutionX", [](TCustomExifData& d) { d.Resolution().SetX(TTiffLongWordFraction::Create(72, 1)); },
     [](TCustomExifData& d) { d.Resolution().SetX(TTiffLongWordFraction::Create(300, 1)); }, xsTIFF,
     "XResolution", "300"},
    {"ResolutionUnit", [](TCustomExifData& d) { d.Resolution().SetResolutionUnit(2); },
     [](TCustomExifData& d) { d.Resolution().SetResolutionUnit(3); }, xsTIFF, "ResolutionUnit", "3"},
    {"FocalPlaneResolutionY",
     [](TCustomExifData& d) { d.FocalPlaneResolution().SetY(TTiffLongWordFraction::Create(10, 1)); },
     [](TCustomExifData& d) { d.FocalPlaneResolution().SetY(TTiffLongWordFraction::Create(7, 2)); }, xsExif,
     "FocalPlaneYResolution", "7/2"},
    {"FlashStrobeEnergy",
     [](TCustomExifData& d) { d.Flash().SetStrobeEnergy(TTiffLongWordFraction::Create(1, 1)); },
     [](TCustomExifData& d) { d.Flash().SetStrobeEnergy(TTiffLongWordFraction::Create(5, 2)); }, xsExif,
     "FlashEnergy", "5/2"},
};

class WritePolicy : public testing::TestWithParam<TPolicyCase> {};

// TExifData starts with xwUpdateIfExists, under which a setter never creates a schema.
TEST_P(WritePolicy, UpdateIfExistsCreatesNothing) {
    TExifData data;
    ASSERT_EQ(data.XMPWritePolicy(), xwUpdateIfExists);
    GetParam().setNew(data);
    EXPECT_EQ(data.XMPPacket().SchemaCount(), 0);
}

// Under the same policy, a property that already exists (created while TMirroring mirrored) is
// updated to the new text.
TEST_P(WritePolicy, UpdateIfExistsChangesWhatIsThere) {
    const TPolicyCase& c = GetParam();
    TMirroring data;
    c.setOld(data);
    ASSERT_NE(Xmp(data, c.ns, c.xmpName), std::nullopt);
    data.SetXMPWritePolicy(xwUpdateIfExists);
    c.setNew(data);
    EXPECT_EQ(Xmp(data, c.ns, c.xmpName), c.newText);
}

// Under xwRemove the next set drops the property, even though the tag itself is written.
TEST_P(WritePolicy, RemoveDropsTheProperty) {
    const TPolicyCase& c = GetParam();
    TMirroring data;
    c.setOld(data);
    data.SetXMPWritePolicy(xwRemove);
    c.setNew(data);
    EXPECT_EQ(Xmp(data, c.ns, c.xmpName), std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(Cases, WritePolicy, testing::ValuesIn(PolicyCases), TNameOf());

// ---------------------------------------------------------------------------------------------
// Rewrite.

TEST(Rewrite, RestoresValuesInTheirSettersForm) {
    // Rewrite reads each property and writes it back through its setter. Values out of range read
    // as missing and so are removed, values in range stay, and mirrors are created for them.
    TMirroring data;
    PutAscii(data, esGeneral, 271, "Canon");
    PutShort(data, esGeneral, 274, 9);                 // out of range
    PutShort(data, esGeneral, 18246, 9);               // out of range
    PutShort(data, esDetails, 41992, 7);               // Contrast, out of range
    PutShort(data, esDetails, 40961, 3);               // ColorSpace, out of range
    PutShort(data, esDetails, 37383, 5);               // MeteringMode, fine
    Put(data, esDetails, 41728, tdUndefined, 1, {9});  // FileSource, out of range
    Put(data, esDetails, 33434, tdRational, 1, test::Rationals({{1, 125}}));
    PutShort(data, esDetails, 40962, 640);
    PutShort(data, esDetails, 37385, 0x19);
    PutAscii(data, esDetails, 36867, "2013:05:17 10:30:15");
    // The lower-case "k" comes back as "K", the form the setter writes.
    PutAscii(data, esGPS, 12, "k");
    Put(data, esGPS, 2, tdRational, 3, test::Rationals({{48, 1}, {51, 1}, {30, 1}}));
    PutAscii(data, esGPS, 1, "N");
    PutShort(data, esDetails, 0xC000, 42);  // no property reads it
    int changes = 0;
    data.OnChange = [&](TCustomExifData&) { ++changes; };

    // The whole rewrite must raise exactly one change notification.
    data.Rewrite();

    EXPECT_EQ(changes, 1);
    EXPECT_EQ(StateOf(data, esGeneral, 271), (TTagState{tdAscii, 6, AsciiState("Canon")}));
    EXPECT_EQ(StateOf(data, esGeneral, 274), std::nullopt);
    EXPECT_EQ(StateOf(data, esGeneral, 18246), std::nullopt);
    EXPECT_EQ(StateOf(data, esDetails, 41992), std::nullopt);
    EXPECT_EQ(StateOf(data, esDetails, 40961), std::nullopt);
    EXPECT_EQ(StateOf(data, esDetails, 41728), std::nullopt);
    EXPECT_EQ(StateOf(data, esDetails, 37383), (TTagState{tdShort, 1, test::Shorts({5})}));
    EXPECT_EQ(StateOf(data, esDetails, 33434), (TTagState{tdRational, 1, test::Rationals({{1, 125}})}));
    EXPECT_EQ(StateOf(data, esDetails, 40962), (TTagState{tdShort, 1, test::Shorts({640})}));
    EXPECT_EQ(StateOf(data, esDetails, 37385), (TTagState{tdShort, 1, test::Shorts({0x19})}));
    EXPECT_EQ(StateOf(data, esGPS, 12), (TTagState{tdAscii, 2, AsciiState("K")}));
    // A tag no property reads is left exactly as stored.
    EXPECT_EQ(StateOf(data, esDetails, 0xC000), (TTagState{tdShort, 1, test::Shorts({42})}));

    EXPECT_EQ(Xmp(data, xsTIFF, "Make"), "Canon");
    EXPECT_EQ(Xmp(data, xsExif, "MeteringMode"), "5");
    EXPECT_EQ(Xmp(data, xsExif, "ExposureTime"), "1/125");
    EXPECT_EQ(Xmp(data, xsExif, "PixelXDimension"), "640");
    EXPECT_EQ(XmpKind(data, xsExif, "Flash"), xpStructure);
    EXPECT_EQ(Xmp(data, xsExif, "DateTimeOriginal"), "2013-05-17T10:30:15.000");
    EXPECT_EQ(Xmp(data, xsExif, "GPSSpeedRef"), "K");
    // The latitude is mirrored from its three rationals and the reference letter together, as
    // "48,51,30N".
    EXPECT_EQ(Xmp(data, xsExif, "GPSLatitude"), "48,51,30N");
    // Orientation 9 was out of range, so neither the tag nor a mirror remains.
    EXPECT_EQ(Xmp(data, xsTIFF, "Orientation"), std::nullopt);
}

// Under xwRemove the rewrite keeps the tags and their values but drops the mirrors that earlier
// setters created.
TEST(Rewrite, RemovesStaleMirrorsUnderTheRemovePolicy) {
    TMirroring data;
    data.SetCameraMake("Canon");
    data.SetExposureTime(TTiffLongWordFraction::Create(1, 125));
    data.SetXMPWritePolicy(xwRemove);
    data.Rewrite();
    EXPECT_EQ(data.CameraMake(), "Canon");
    EXPECT_EQ(Show(data.ExposureTime()), "1/125");
    EXPECT_EQ(Xmp(data, xsTIFF, "Make"), std::nullopt);
    EXPECT_EQ(Xmp(data, xsExif, "ExposureTime"), std::nullopt);
}

// ---------------------------------------------------------------------------------------------
// A plain container: its sections take no new tags.

// Loads IFD0 with the given tags and an Exif sub-directory with the others.
void LoadPlain(TCustomExifData& data, std::vector<test::TTiffEntry> main,
               std::vector<test::TTiffEntry> details) {
    // Appends one LONG entry with tag 34665 to IFD0, and BuildTiff writes the details entries as a
    // second directory.
    main.push_back({34665, tdLong, 1, {}, 1});
    Bytes tiff = test::BuildTiff(false, {{main}, {details, false}});
    auto stream = test::StreamOf(tiff);
    // After this load, the PlainContainerEdits tests show that edits may change tags only within
    // the size they were loaded with.
    data.LoadTiffStructure(*stream, false);
}

struct TPlainCase {
    const char* name;
    void (*edit)(TCustomExifData&);
};

void PrintTo(const TPlainCase& c, std::ostream* os) {
    *os << c.name;
}

const TPlainCase PlainCases[] = {
    {"CameraMake", [](TCustomExifData& d) { d.SetCameraMake("Canon"); }},
    {"Title", [](TCustomExifData& d) { d.SetTitle("Title"); }},
    {"ExposureTime", [](TCustomExifData& d) { d.SetExposureTime(TTiffLongWordFraction::Create(1, 125)); }},
    {"Contrast", [](TCustomExifData& d) { d.SetContrast(1); }},
    {"FileSource", [](TCustomExifData& d) { d.SetFileSource(fsDigitalCamera); }},
    {"Orientation", [](TCustomExifData& d) { d.SetOrientation(toTopLeft); }},
    {"GPSAltitudeRef", [](TCustomExifData& d) { d.SetGPSAltitudeRef(1); }},
    {"GPSStatus", [](TCustomExifData& d) { d.SetGPSStatus(stMeasurementActive); }},
    {"DateTime", [](TCustomExifData& d) { d.SetDateTime(At(2013, 5, 17)); }},
    {"ExifImageWidth", [](TCustomExifData& d) { d.SetExifImageWidth(640); }},
    {"SubjectLocation",
     [](TCustomExifData& d) {
         d.SetSubjectLocation({1, 2});
     }},
    {"UserRating", [](TCustomExifData& d) { d.SetUserRating(urOneStar); }},
    {"Author", [](TCustomExifData& d) { d.SetAuthor("Jo"); }},
    {"Comments", [](TCustomExifData& d) { d.SetComments("Hi"); }},
    {"GPSDateTimeUTC", [](TCustomExifData& d) { d.SetGPSDateTimeUTC(At(2013, 5, 17)); }},
    {"ExifVersion", [](TCustomExifData& d) { d.ExifVersion().SetAsString("2.31"); }},
    {"Flash", [](TCustomExifData& d) { d.Flash().SetFired(true); }},
    {"Resolution", [](TCustomExifData& d) { d.Resolution().SetX(TTiffLongWordFraction::Create(72, 1)); }},
    {"ISOSpeedRatings", [](TCustomExifData& d) { d.ISOSpeedRatings().SetCount(1); }},
    {"GPSLatitude", [](TCustomExifData& d) { d.GPSLatitude().Assign(48u, 51u, 30u, ltNorth); }},
};

class PlainContainer : public testing::TestWithParam<TPlainCase> {};

// A bare TCustomExifData has no tags, so each setter here would have to create one and must raise
// EIllegalEditOfExifData. Nested values such as Flash and GPSLatitude are included.
TEST_P(PlainContainer, RefusesToCreateATag) {
    TCustomExifData data;
    try {
        GetParam().edit(data);
        FAIL() << "no exception";
    } catch (const EIllegalEditOfExifData& e) {
        EXPECT_EQ(
            e.Message(),
            "Illegal attempt to edit the Exif data in such a way that it would change the file structure");
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, PlainContainer, testing::ValuesIn(PlainCases), TNameOf());

// Tag 271 was loaded with 6 elements, so "Leica" and "Sony" fit while a ten-letter name needs 11
// and raises. Existing shorts take new values, and 0xFFFF removes the MeteringMode tag.
TEST(PlainContainerEdits, EditsTagsWithinTheirSize) {
    TCustomExifData data;
    LoadPlain(data, {{271, tdAscii, 6, test::Ascii("Canon")}, {274, tdShort, 1, test::Shorts({1})}},
              {{37383, tdShort, 1, test::Shorts({2})}});
    EXPECT_EQ(data.CameraMake(), "Canon");
    data.SetCameraMake("Leica");
    EXPECT_EQ(data.CameraMake(), "Leica");
    data.SetCameraMake("Sony");
    EXPECT_EQ(data.CameraMake(), "Sony");
    EXPECT_THROW(data.SetCameraMake("Hasselblad"), EIllegalEditOfExifData);
    data.SetOrientation(toRightTop);
    EXPECT_EQ(data.Orientation(), toRightTop);
    data.SetMeteringMode(5);
    EXPECT_EQ(data.MeteringMode(), 5);
    data.SetMeteringMode(0xFFFF);
    EXPECT_EQ(data.GetSection(esDetails).Find(37383), nullptr);
}

// The user comment was loaded with 12 bytes. "Hi" needs 8 + 4 and fits, while "Hello" needs 8 +
// 10, so the tag is kept with zero elements instead of raising. The 44-byte UTF-16 tag still holds
// the text.
TEST(PlainContainerEdits, ATooLongCommentEmptiesTheUserComment) {
    Bytes comment = UserComment(std::string_view("ASCII\0\0\0", 8), test::BytesOf("1234"));  // 12 bytes
    Bytes wide = WindowsText(u"room for twenty chars");
    auto load = [&](TCustomExifData& data) {
        LoadPlain(data, {{40092, tdByte, static_cast<int32_t>(wide.size()), wide}},
                  {{37510, tdUndefined, static_cast<int32_t>(comment.size()), comment}});
    };

    TCustomExifData fits;
    load(fits);
    fits.SetComments("Hi");  // 8 + 4 bytes
    EXPECT_EQ(StateOf(fits, esDetails, 37510),
              (TTagState{tdByte, 12, UserComment(std::string_view("UNICODE\0", 8), Utf16(u"Hi"))}));
    EXPECT_EQ(fits.Comments(), "Hi");

    TCustomExifData tooLong;
    load(tooLong);
    tooLong.SetComments("Hello");  // 8 + 10 bytes
    ASSERT_NE(StateOf(tooLong, esDetails, 37510), std::nullopt);
    EXPECT_EQ(StateOf(tooLong, esDetails, 37510)->count, 0);
    EXPECT_EQ(tooLong.Comments(), "Hello");
}

// The tags have the wrong type or are too short to parse, so the getters answer empty or missing.
// None raises, even on a plain container.
TEST(PlainContainerEdits, GettersNeverRaise) {
    TCustomExifData data;
    LoadPlain(data, {{271, tdShort, 1, test::Shorts({1})}, {18246, tdAscii, 2, test::Ascii("5")}},
              {{33434, tdAscii, 2, test::Ascii("x")}, {36867, tdAscii, 5, test::Ascii("2013")}});
    EXPECT_EQ(data.CameraMake(), "");
    EXPECT_EQ(data.UserRating(), urUndefined);
    EXPECT_TRUE(data.ExposureTime().MissingOrInvalid());
    EXPECT_TRUE(data.DateTimeOriginal().MissingOrInvalid());
    EXPECT_TRUE(data.FocalLengthIn35mmFilm().MissingOrInvalid());
    EXPECT_TRUE(data.GPSDateTimeUTC().MissingOrInvalid());
    EXPECT_TRUE(data.Flash().MissingOrInvalid());
}

// The braced-list overload joins with ';' just like the span overload.
TEST(Keywords, TakesABracedListOfWords) {
    TExifData data;
    data.SetKeywords({"sea", "sky"});
    EXPECT_EQ(data.Keywords(), "sea;sky");
}

TEST(Rewrite, KeepsAVersionWithElementsAboveNine) {
    // Such a version reads, so it must write back too rather than stop the rewrite halfway.
    TExifData data;
    // 'A' minus '0' is 17, so the elements 0, 2, 17, 0 read as "2.170". The rewrite must write
    // that version back unchanged.
    Put(data, esDetails, 36864, tdUndefined, 4, test::BytesOf("02A0"));
    data.SetCameraMake("Canon");
    EXPECT_EQ(data.ExifVersion().AsString(), "2.170");
    EXPECT_NO_THROW(data.Rewrite());
    EXPECT_EQ(data.ExifVersion().AsString(), "2.170");
    EXPECT_EQ(data.CameraMake(), "Canon");
}

}  // namespace
}  // namespace lumivo
