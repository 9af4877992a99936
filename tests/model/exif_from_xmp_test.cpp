// The Exif values of a packet that stands alone (a sidecar's): each mirrored property read back
// into its typed property, a value that does not read skipped, and the packet left as it was.
#include "exif/model/exif_from_xmp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "exif/base/metadata_block.h"
#include "exif/tiff/tag_ids.h"
#include "support/exif_fixtures.h"
#include "support/test_support.h"

namespace lumivo {
namespace {

using D = TExifData;
using test::Show;

// The body is wrapped in an XMP packet that declares the exif, tiff, aux and dc prefixes on a
// single rdf:Description, so each case supplies only its property elements.
std::string Packet(const std::string& body) {
    return "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>"
           "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
           "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"><rdf:Description rdf:about=\"\" "
           "xmlns:exif=\"http://ns.adobe.com/exif/1.0/\" xmlns:tiff=\"http://ns.adobe.com/tiff/1.0/\" "
           "xmlns:aux=\"http://ns.adobe.com/exif/1.0/aux/\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\">" +
           body + "</rdf:Description></rdf:RDF></x:xmpmeta><?xpacket end=\"w\"?>";
}

// The data of a sidecar: the packet waits unparsed, as a load leaves it.
void LoadPacket(TExifData& data, const std::string& xml) {
    // The packet is stored as a block waiting to be parsed, not as parsed XML, which is the state
    // a load leaves and the one LoadExifFromXMP reads from.
    data.XMPPacket().SetDataToLazyLoad(CopyToMetadataBlock(
        std::span(reinterpret_cast<const uint8_t*>(xml.data()), xml.size())));
}

// Each case names the test, gives the property XML, renders the typed property as text through
// `value`, and compares that text with `expected`.
struct TReadCase {
    const char* name;
    std::string body;
    std::function<std::string(D&)> value;
    std::string expected;
    // False for text that is no value of its property's kind: the property stays missing.
    bool read = true;
};

class ExifFromXMP : public testing::TestWithParam<TReadCase> {};

// LoadExifFromXMP returns how many properties it took, so a readable case gives 1 and a skipped
// one gives 0. The typed property is checked in both cases.
TEST_P(ExifFromXMP, SetsTheTypedProperty) {
    const TReadCase& c = GetParam();
    TExifData data;
    LoadPacket(data, Packet(c.body));
    const int taken = LoadExifFromXMP(data);
    EXPECT_EQ(c.value(data), c.expected);
    EXPECT_EQ(taken, c.read ? 1 : 0);
}

// A simple property is one element whose text is the value.
std::string Element(const std::string& name, const std::string& value) {
    return "<" + name + ">" + value + "</" + name + ">";
}

// Ordered list properties wrap their items in rdf:Seq, with each rdf:li item supplied by the
// caller.
std::string Seq(const std::string& name, const std::string& items) {
    return "<" + name + "><rdf:Seq>" + items + "</rdf:Seq></" + name + ">";
}

// Worked readings: "2.8" becomes 28/10, and "720000/10000" is kept unreduced. A lowercase "s" is
// accepted and shown as "S". "N" for the speed unit gives the enum value 3. A date with no time
// reads as midnight. A zone on an Exif date leaves the clock time as written, while a zone on the
// GPS stamp shifts it to UTC.
INSTANTIATE_TEST_SUITE_P(
    Mirrors, ExifFromXMP,
    testing::Values(
        TReadCase{"Make", Element("tiff:Make", "Canon"), [](D& d) { return d.CameraMake(); }, "Canon"},
        TReadCase{"Model", Element("tiff:Model", "EOS R6"), [](D& d) { return d.CameraModel(); }, "EOS R6"},
        TReadCase{"Orientation", Element("tiff:Orientation", "6"),
                  [](D& d) { return std::to_string(d.Orientation()); }, "6"},
        TReadCase{"XResolution", Element("tiff:XResolution", "720000/10000"),
                  [](D& d) { return Show(d.Resolution().X()); }, "720000/10000"},
        TReadCase{"ResolutionUnit", Element("tiff:ResolutionUnit", "3"),
                  [](D& d) { return std::to_string(d.Resolution().ResolutionUnit()); }, "3"},
        TReadCase{"DateTime", Element("tiff:DateTime", "2020-01-02T03:04:05"),
                  [](D& d) { return Show(d.DateTime()); }, "2020-01-02 03:04:05.000"},
        // Exif keeps the clock time the zone belongs to.
        TReadCase{"DateTimeOriginalWithZone", Element("exif:DateTimeOriginal", "2020-01-02T03:04:05-07:00"),
                  [](D& d) { return Show(d.DateTimeOriginal()); }, "2020-01-02 03:04:05.000"},
        // The fraction of a second goes where the data's policy for precise times puts it.
        TReadCase{"DateTimeDigitizedInUTCWithFraction",
                  Element("exif:DateTimeDigitized", "2020-01-02T23:59:58.5Z"),
                  [](D& d) { return Show(d.DateTimeDigitized()); }, "2020-01-02 23:59:58.000"},
        TReadCase{"DateAlone", Element("exif:DateTimeOriginal", "2020-01-02"),
                  [](D& d) { return Show(d.DateTimeOriginal()); }, "2020-01-02 00:00:00.000"},
        TReadCase{"ExposureTime", Element("exif:ExposureTime", "1/250"),
                  [](D& d) { return Show(d.ExposureTime()); }, "1/250"},
        TReadCase{"FNumberAsDecimal", Element("exif:FNumber", "2.8"), [](D& d) { return Show(d.FNumber()); },
                  "28/10"},
        TReadCase{"ExposureBiasBelowZero", Element("exif:ExposureBiasValue", "-1/3"),
                  [](D& d) { return Show(d.ExposureBiasValue()); }, "-1/3"},
        TReadCase{"ShutterSpeedValue", Element("exif:ShutterSpeedValue", "7965784/1000000"),
                  [](D& d) { return Show(d.ShutterSpeedValue()); }, "7965784/1000000"},
        TReadCase{"ApertureValue", Element("exif:ApertureValue", "4970854/1000000"),
                  [](D& d) { return Show(d.ApertureValue()); }, "4970854/1000000"},
        TReadCase{"ISOSpeedRatings", Seq("exif:ISOSpeedRatings", "<rdf:li>400</rdf:li>"),
                  [](D& d) { return d.ISOSpeedRatings().AsString(); }, "400"},
        TReadCase{"ExposureProgram", Element("exif:ExposureProgram", "2"),
                  [](D& d) { return std::to_string(d.ExposureProgram()); }, "2"},
        TReadCase{"MeteringMode", Element("exif:MeteringMode", "5"),
                  [](D& d) { return std::to_string(d.MeteringMode()); }, "5"},
        TReadCase{"ExposureMode", Element("exif:ExposureMode", "1"),
                  [](D& d) { return std::to_string(d.ExposureMode()); }, "1"},
        TReadCase{"ColorSpace", Element("exif:ColorSpace", "1"),
                  [](D& d) { return std::to_string(d.ColorSpace()); }, "1"},
        TReadCase{"FocalLength", Element("exif:FocalLength", "50/1"),
                  [](D& d) { return Show(d.FocalLength()); }, "50/1"},
        TReadCase{"FocalLengthIn35mmFilm", Element("exif:FocalLengthIn35mmFilm", "75"),
                  [](D& d) { return d.FocalLengthIn35mmFilm().ToString(); }, "75"},
        TReadCase{"Lens", Element("aux:Lens", "EF24-105mm f/4L IS USM"), [](D& d) { return d.LensModel(); },
                  "EF24-105mm f/4L IS USM"},
        TReadCase{"LensSerialNumber", Element("aux:LensSerialNumber", "0000c1234"),
                  [](D& d) { return d.LensSerialNumber(); }, "0000c1234"},
        TReadCase{"BodySerialNumber", Element("aux:SerialNumber", "083024000123"),
                  [](D& d) { return d.BodySerialNumber(); }, "083024000123"},
        TReadCase{"GPSLatitudeInMinutes", Element("exif:GPSLatitude", "51,30.5N"),
                  [](D& d) { return d.GPSLatitude().AsString(); }, "51,30.5N"},
        TReadCase{"GPSLongitudeWithSeconds", Element("exif:GPSLongitude", "0,7,39W"),
                  [](D& d) { return d.GPSLongitude().AsString(); }, "0,7,39W"},
        TReadCase{"GPSDestLatitudeSouth", Element("exif:GPSDestLatitude", "33,52,4/10s"),
                  [](D& d) { return d.GPSDestLatitude().AsString(); }, "33,52,4/10S"},
        TReadCase{"GPSAltitude", Element("exif:GPSAltitude", "1234/10"),
                  [](D& d) { return Show(d.GPSAltitude()); }, "1234/10"},
        TReadCase{"GPSAltitudeRef", Element("exif:GPSAltitudeRef", "1"),
                  [](D& d) { return std::to_string(d.GPSAltitudeRef()); }, "1"},
        TReadCase{"GPSTimeStampInUTC", Element("exif:GPSTimeStamp", "2020-01-02T10:20:30Z"),
                  [](D& d) { return Show(d.GPSDateTimeUTC()); }, "2020-01-02 10:20:30.000"},
        // The GPS stamp is in UTC: a zone moves the time, here across midnight.
        TReadCase{"GPSTimeStampWithZone", Element("exif:GPSTimeStamp", "2020-01-02T00:20:30+01:00"),
                  [](D& d) { return Show(d.GPSDateTimeUTC()); }, "2020-01-01 23:20:30.000"},
        TReadCase{"GPSSpeedRef", Element("exif:GPSSpeedRef", "N"),
                  [](D& d) { return std::to_string(d.GPSSpeedRef()); }, "3"},
        TReadCase{"GPSMapDatum", Element("exif:GPSMapDatum", "WGS-84"), [](D& d) { return d.GPSMapDatum(); },
                  "WGS-84"}),
    test::TNameOf());

// Each text here breaks its kind's rules, and the property stays missing. "4294967296" is 2^32,
// one more than a 32-bit numerator can hold. Orientation 9 and month 13 are out of range, "+01"
// lacks zone minutes, and a latitude cannot point east or have 60 minutes. Missing rationals show
// 0/0, enums 0, dates "missing" and text empty.
INSTANTIATE_TEST_SUITE_P(
    Skipped, ExifFromXMP,
    testing::Values(
        TReadCase{"WordsForARational", Element("exif:ExposureTime", "fast"),
                  [](D& d) { return Show(d.ExposureTime()); }, "0/0", false},
        TReadCase{"ZeroDenominator", Element("exif:FNumber", "28/0"), [](D& d) { return Show(d.FNumber()); },
                  "0/0", false},
        TReadCase{"NumeratorTooLarge", Element("exif:FNumber", "4294967296/1"),
                  [](D& d) { return Show(d.FNumber()); }, "0/0", false},
        TReadCase{"OrientationOutOfRange", Element("tiff:Orientation", "9"),
                  [](D& d) { return std::to_string(d.Orientation()); }, "0", false},
        TReadCase{"MonthThirteen", Element("exif:DateTimeOriginal", "2020-13-01T00:00:00"),
                  [](D& d) { return Show(d.DateTimeOriginal()); }, "missing", false},
        TReadCase{"ZoneWithoutMinutes", Element("exif:DateTimeOriginal", "2020-01-01T00:00:00+01"),
                  [](D& d) { return Show(d.DateTimeOriginal()); }, "missing", false},
        TReadCase{"LatitudeTowardsEast", Element("exif:GPSLatitude", "51,30.5E"),
                  [](D& d) { return d.GPSLatitude().AsString(); }, "", false},
        TReadCase{"SixtyMinutes", Element("exif:GPSLatitude", "51,60N"),
                  [](D& d) { return d.GPSLatitude().AsString(); }, "", false},
        TReadCase{"UnknownSpeedUnit", Element("exif:GPSSpeedRef", "X"),
                  [](D& d) { return std::to_string(d.GPSSpeedRef()); }, "0", false},
        // The Exif tag takes ASCII only.
        TReadCase{"MakeNotInASCII", Element("tiff:Make", "Caño"), [](D& d) { return d.CameraMake(); }, "", false},
        // Not an Exif value: dc:title is no typed property's mirror read here.
        TReadCase{"OtherSchema", Element("dc:format", "image/jpeg"), [](D& d) { return d.CameraMake(); }, "", false}),
    test::TNameOf());

// "f/2.8" is not a rational, so only FNumber is skipped. The other two are still taken, and the
// count is 2.
TEST(ExifFromXMPPacket, AValueThatDoesNotReadStopsNoOther) {
    TExifData data;
    LoadPacket(data, Packet(Element("exif:FNumber", "f/2.8") + Element("tiff:Make", "Nikon") +
                            Element("exif:ExposureTime", "1/60")));
    EXPECT_EQ(LoadExifFromXMP(data), 2);
    EXPECT_EQ(data.CameraMake(), "Nikon");
    EXPECT_EQ(Show(data.ExposureTime()), "1/60");
    EXPECT_TRUE(data.FNumber().MissingOrInvalid());
}

// Setting xwAlwaysUpdate first shows that reading leaves the write policy untouched. The identical
// block pointer afterwards shows that the packet was neither parsed into the container's XMP nor
// replaced.
TEST(ExifFromXMPPacket, ThePacketStaysUnparsedAndAsItWas) {
    TExifData data;
    data.SetXMPWritePolicy(xwAlwaysUpdate);
    const std::string xml = Packet(Element("tiff:Make", "Nikon") + Element("exif:FNumber", "56/10"));
    LoadPacket(data, xml);
    const std::shared_ptr<IMetadataBlock> block = data.XMPPacket().DataToLazyLoad();
    EXPECT_EQ(LoadExifFromXMP(data), 2);
    EXPECT_EQ(data.XMPPacket().DataToLazyLoad(), block);
    EXPECT_EQ(data.XMPWritePolicy(), xwAlwaysUpdate);
    EXPECT_EQ(data.CameraMake(), "Nikon");
}

// A truncated packet that cannot be parsed yields zero properties without throwing. The container
// stays empty and the block is still waiting to be parsed.
TEST(ExifFromXMPPacket, APacketThatCannotBeParsedGivesNothing) {
    TExifData data;
    LoadPacket(data, "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF");
    EXPECT_EQ(LoadExifFromXMP(data), 0);
    EXPECT_TRUE(data.Empty());
    EXPECT_NE(data.XMPPacket().DataToLazyLoad(), nullptr);
}

// Whatever a typed property mirrors into the packet reads back as the same value: the read-back
// takes its names from the mirror itself.
struct TRoundTrip {
    // `set` writes a typed property on the container, and `value` renders the same property as
    // text on either container.
    const char* name;
    std::function<void(D&)> set;
    std::function<std::string(D&)> value;
};

class ExifThroughXMP : public testing::TestWithParam<TRoundTrip> {};

// Only the raw XML of the written packet reaches the reading container, so whatever reads back
// must have passed through that text. The assertion rejects an empty rendering, which could
// otherwise match an empty read. On failure the packet XML is printed.
TEST_P(ExifThroughXMP, ReadsBackWhatItsMirrorWrote) {
    const TRoundTrip& c = GetParam();
    test::TMirroring written;
    c.set(written);
    const std::string expected = c.value(written);
    ASSERT_FALSE(expected.empty());
    TExifData read;
    read.XMPPacket().SetRawXML(written.XMPPacket().RawXML());
    EXPECT_GE(LoadExifFromXMP(read), 1) << written.XMPPacket().RawXML();
    EXPECT_EQ(c.value(read), expected);
}

// The round trips cover a negative rational (-2/3), a list of two ISO values, a LightSource value
// of 255, GPS coordinates with and without seconds, a UTC GPS date and time, and two GPS reference
// enums.
INSTANTIATE_TEST_SUITE_P(
    Mirrors, ExifThroughXMP,
    testing::Values(
        TRoundTrip{"Model", [](D& d) { d.SetCameraModel("X-T5"); }, [](D& d) { return d.CameraModel(); }},
        TRoundTrip{"DateTime", [](D& d) { d.SetDateTime(test::At(2021, 7, 8, 9, 10, 11)); },
                   [](D& d) { return Show(d.DateTime()); }},
        TRoundTrip{"DateTimeOriginal", [](D& d) { d.SetDateTimeOriginal(test::At(1999, 12, 31, 23, 59, 59)); },
                   [](D& d) { return Show(d.DateTimeOriginal()); }},
        TRoundTrip{"ExposureBias",
                   [](D& d) { d.SetExposureBiasValue(TTiffLongIntFraction::Create(-2, 3)); },
                   [](D& d) { return Show(d.ExposureBiasValue()); }},
        TRoundTrip{"MaxApertureValue",
                   [](D& d) { d.SetMaxApertureValue(TTiffLongWordFraction::Create(30, 10)); },
                   [](D& d) { return Show(d.MaxApertureValue()); }},
        TRoundTrip{"ISOSpeedRatings", [](D& d) { d.ISOSpeedRatings().SetAsString("100,200"); },
                   [](D& d) { return d.ISOSpeedRatings().AsString(); }},
        TRoundTrip{"LightSource", [](D& d) { d.SetLightSource(255); },
                   [](D& d) { return std::to_string(d.LightSource()); }},
        TRoundTrip{"GPSLatitudeWithSeconds",
                   [](D& d) {
                       // Degrees, minutes and seconds are each a fraction: 48, 51 and 3015/100,
                       // which is 30.15 seconds.
                       d.GPSLatitude().Assign(TTiffLongWordFraction::Create(48, 1), TTiffLongWordFraction::Create(51, 1),
                                              TTiffLongWordFraction::Create(3015, 100), TGPSLatitudeRef(1));
                   },
                   [](D& d) { return d.GPSLatitude().AsString(); }},
        TRoundTrip{"GPSLongitudeInMinutes",
                   [](D& d) {
                       // 205/10 is 20.5 minutes. The default fraction for seconds gives the
                       // minutes-only form the case name refers to.
                       d.GPSLongitude().Assign(TTiffLongWordFraction::Create(2, 1), TTiffLongWordFraction::Create(205, 10),
                                               TTiffLongWordFraction(), TGPSLongitudeRef(2));
                   },
                   [](D& d) { return d.GPSLongitude().AsString(); }},
        TRoundTrip{"GPSDateTimeUTC", [](D& d) { d.SetGPSDateTimeUTC(test::At(2022, 2, 3, 4, 5, 6)); },
                   [](D& d) { return Show(d.GPSDateTimeUTC()); }},
        TRoundTrip{"GPSDestBearingRef", [](D& d) { d.SetGPSDestBearingRef(drMagneticNorth); },
                   [](D& d) { return std::to_string(d.GPSDestBearingRef()); }},
        TRoundTrip{"GPSDestDistanceRef", [](D& d) { d.SetGPSDestDistanceRef(dsMiles); },
                   [](D& d) { return std::to_string(d.GPSDestDistanceRef()); }}),
    test::TNameOf());

TEST(ExifFromXMPPacket, ReadsTheNamesOfTheMirrorAndOfTheAuxiliarySchema) {
    // Only presence is checked, across all three schemas (tiff, exif and the auxiliary one), so
    // the list may hold more names and in any order.
    const std::vector<TXMPPropertyName> names = ExifPropertiesFromXMP();
    for (const TXMPPropertyName& expected :
         std::vector<TXMPPropertyName>{{xsTIFF, "Make"},
                                       {xsTIFF, "Model"},
                                       {xsTIFF, "Orientation"},
                                       {xsTIFF, "DateTime"},
                                       {xsExif, "DateTimeOriginal"},
                                       {xsExif, "ExposureTime"},
                                       {xsExif, "ISOSpeedRatings"},
                                       {xsExif, "GPSLatitude"},
                                       {xsExif, "GPSTimeStamp"},
                                       {xsExifAux, "Lens"}}) {
        // Streaming the name makes a failure show which expected property is absent.
        EXPECT_TRUE(std::find(names.begin(), names.end(), expected) != names.end()) << expected.Name;
    }
    // Pixel sizes belong to the picture a restore writes into, not to its source.
    EXPECT_TRUE(std::find(names.begin(), names.end(), TXMPPropertyName{xsExif, "PixelXDimension"}) ==
                names.end());
}

}  // namespace
}  // namespace lumivo
