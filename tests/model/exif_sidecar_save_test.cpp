// XMP sidecars written from a container: the Exif values mirrored as the typed properties mirror
// them, the container's own packet over that, an existing sidecar's other properties kept, and
// the file written whole or left as it was.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <functional>
#include <string>

#include "exif/model/exif_data.h"
#include "exif/model/exif_from_xmp.h"
#include "exif/base/metadata_block.h"
#include "exif/tiff/tag_ids.h"
#include "support/exif_fixtures.h"
#include "support/test_support.h"

namespace lumivo {
namespace {

using D = TExifData;
using test::Bytes;
using test::Show;

// Wraps the body in a whole packet whose description declares the exif, xmp, dc and a private "my"
// namespace, under a toolkit name the merge test expects to survive.
std::string Packet(const std::string& body) {
    return "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>"
           "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\" x:xmptk=\"Some Editor 1.0\"><rdf:RDF "
           "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"><rdf:Description rdf:about=\"\" "
           "xmlns:exif=\"http://ns.adobe.com/exif/1.0/\" xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\" "
           "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xmlns:my=\"http://example.com/ns/my/\">" +
           body + "</rdf:Description></rdf:RDF></x:xmpmeta><?xpacket end=\"w\"?>";
}

// Turns the bytes into text for failure messages and substring checks.
std::string TextOf(const Bytes& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

// A container with tags only, its packet empty, as a picture without XMP loads.
void TagsOnly(D& data, const std::function<void(D&)>& set) {
    // Under xwRemove the setters leave the packet empty, as the assertion checks; the policy then
    // returns to xwUpdateIfExists for the rest of the test.
    data.SetXMPWritePolicy(xwRemove);
    set(data);
    data.SetXMPWritePolicy(xwUpdateIfExists);
    ASSERT_TRUE(data.XMPPacket().Empty());
}

// The sidecar's text read back as a container's packet, with the Exif values it carries.
void LoadSidecar(D& data, const Bytes& sidecar) {
    // The packet is handed over unparsed, and LoadExifFromXMP then sets the container's tags from
    // it, so typed getters can be compared with the container the sidecar came from.
    data.XMPPacket().SetDataToLazyLoad(CopyToMetadataBlock(sidecar));
    LoadExifFromXMP(data);
}

// A position in seconds of arc, rounded to hundredths: the same however its parts are written.
std::string ArcSeconds(TGPSCoordinate& c) {
    // Degrees times 3600 plus minutes times 60 plus seconds when present: 48°51.5025' and
    // 48°51'30.15" both give 175890.15 seconds, hence "17589015" followed by the last letter of
    // AsString, such as N.
    const long double seconds = c.Degrees().Quotient() * 3600 + c.Minutes().Quotient() * 60 +
                                (c.Seconds().MissingOrInvalid() ? 0 : c.Seconds().Quotient());
    return std::to_string(std::llround(seconds * 100)) + c.AsString().back();
}

// One tag kind: its setter, the schema and property its mirror lands in, the expected property
// text, and a typed view compared before and after the round trip.
struct TMirrorCase {
    const char* name;
    std::function<void(D&)> set;
    TXMPNamespace schema;
    const char* property;
    std::string text;
    // The typed value, compared between the container and the sidecar read back.
    std::function<std::string(D&)> value;
};

class SidecarMirror : public testing::TestWithParam<TMirrorCase> {};

// The sidecar is made from a tags-only container with no existing file, loaded into a fresh
// container, and checked three ways: the property text, the typed value and the packet wrapper.
TEST_P(SidecarMirror, WritesTheTagAsItsXMPPropertyAndReadsBackTheSame) {
    const TMirrorCase& c = GetParam();
    D data;
    TagsOnly(data, c.set);
    const Bytes sidecar = data.MakeSidecar({});
    D read;
    LoadSidecar(read, sidecar);
    EXPECT_EQ(test::Xmp(read, c.schema, c.property), c.text) << TextOf(sidecar);
    EXPECT_EQ(c.value(read), c.value(data));
    // A whole packet file, as photo managers read one.
    const std::string text = TextOf(sidecar);
    EXPECT_TRUE(text.starts_with("<?xpacket begin=")) << text;
    EXPECT_NE(text.find("<x:xmpmeta"), std::string::npos);
    EXPECT_NE(text.find("<rdf:RDF"), std::string::npos);
    EXPECT_NE(text.find("<?xpacket end="), std::string::npos);
    // The container's own packet is not touched by the mirror.
    EXPECT_TRUE(data.XMPPacket().Empty());
}

// Rationals keep their unreduced terms (28/10), dates gain milliseconds, array elements are joined
// with "|", and codes and the orientation are written as numbers.
INSTANTIATE_TEST_SUITE_P(
    Kinds, SidecarMirror,
    testing::Values(
        TMirrorCase{"Rational", [](D& d) { d.SetFNumber(TTiffLongWordFraction::Create(28, 10)); }, xsExif,
                    "FNumber", "28/10", [](D& d) { return Show(d.FNumber()); }},
        TMirrorCase{"SignedRational", [](D& d) { d.SetExposureBiasValue(TTiffLongIntFraction::Create(-2, 3)); },
                    xsExif, "ExposureBiasValue", "-2/3", [](D& d) { return Show(d.ExposureBiasValue()); }},
        TMirrorCase{"Date", [](D& d) { d.SetDateTimeOriginal(test::At(1999, 12, 31, 23, 59, 58)); }, xsExif,
                    "DateTimeOriginal", "1999-12-31T23:59:58.000", [](D& d) { return Show(d.DateTimeOriginal()); }},
        TMirrorCase{"DateOfTheMainDirectory", [](D& d) { d.SetDateTime(test::At(2021, 7, 8, 9, 10, 11)); }, xsTIFF,
                    "DateTime", "2021-07-08T09:10:11.000", [](D& d) { return Show(d.DateTime()); }},
        TMirrorCase{"GPSCoordinate",
                    [](D& d) {
                        // 48 degrees, 51 minutes and 3015/100 seconds: the mirror folds the
                        // seconds into the minutes, 51 + 30.15/60 = 51.5025.
                        d.GPSLatitude().Assign(TTiffLongWordFraction::Create(48, 1), TTiffLongWordFraction::Create(51, 1),
                                               TTiffLongWordFraction::Create(3015, 100), TGPSLatitudeRef(1));
                    },
                    xsExif, "GPSLatitude", "48,51.5025N", [](D& d) { return ArcSeconds(d.GPSLatitude()); }},
        TMirrorCase{"GPSCoordinateInWholeNumbers", [](D& d) { d.GPSLongitude().Assign(2u, 20u, 35u, lnWest); },
                    xsExif, "GPSLongitude", "2,20,35W", [](D& d) { return d.GPSLongitude().AsString(); }},
        TMirrorCase{"GPSTimeStamp", [](D& d) { d.SetGPSDateTimeUTC(test::At(2022, 2, 3, 4, 5, 6)); }, xsExif,
                    "GPSTimeStamp", "2022-02-03T04:05:06.000", [](D& d) { return Show(d.GPSDateTimeUTC()); }},
        TMirrorCase{"Array", [](D& d) { d.ISOSpeedRatings().SetAsString("100,200"); }, xsExif, "ISOSpeedRatings",
                    "100|200", [](D& d) { return d.ISOSpeedRatings().AsString(); }},
        TMirrorCase{"Code", [](D& d) { d.SetMeteringMode(5); }, xsExif, "MeteringMode", "5",
                    [](D& d) { return std::to_string(d.MeteringMode()); }},
        TMirrorCase{"Text", [](D& d) { d.SetCameraMake("Canon"); }, xsTIFF, "Make", "Canon",
                    [](D& d) { return d.CameraMake(); }},
        TMirrorCase{"Orientation", [](D& d) { d.SetOrientation(toRightTop); }, xsTIFF, "Orientation", "6",
                    [](D& d) { return std::to_string(d.Orientation()); }},
        // Properties whose setters mirror nothing go where the read-back takes them from.
        TMirrorCase{"FocalLengthWithoutMirrorOfItsOwn",
                    [](D& d) { d.SetFocalLength(TTiffLongWordFraction::Create(500, 10)); }, xsExif, "FocalLength",
                    "500/10", [](D& d) { return Show(d.FocalLength()); }},
        TMirrorCase{"LensInTheAuxiliarySchema", [](D& d) { d.SetLensModel("EF 50mm f/1.8"); }, xsExifAux, "Lens",
                    "EF 50mm f/1.8", [](D& d) { return d.LensModel(); }},
        TMirrorCase{"BodySerialNumber", [](D& d) { d.SetBodySerialNumber("0123456"); }, xsExifAux, "SerialNumber",
                    "0123456", [](D& d) { return d.BodySerialNumber(); }}),
    test::TNameOf());

// Only the tag the camera wrote is mirrored: FocalLength comes through as 135/1, while the derived
// 35 mm value stays out of the sidecar.
TEST(SidecarMirror, LeavesOutA35mmFocalLengthTheCameraDidNotWrite) {
    // A scaled copy whose focal plane resolution is the camera's: the getter works out a
    // 35 mm focal length from the copy's pixel size, which no lens has.
    D data;
    ASSERT_TRUE(data.LoadFromGraphic(test::Corpus("jpeg/Canon_40D.jpg").string()));
    // The picture holds no 35 mm focal length tag of its own, though the getter below still
    // returns a value.
    ASSERT_EQ(data.GetSection(esDetails).Find(ttFocalLengthIn35mmFilm), nullptr);
    ASSERT_FALSE(data.FocalLengthIn35mmFilm().MissingOrInvalid());
    D read;
    LoadSidecar(read, data.MakeSidecar({}));
    EXPECT_EQ(test::Xmp(read, xsExif, "FocalLengthIn35mmFilm"), std::nullopt);
    EXPECT_EQ(test::Xmp(read, xsExif, "FocalLength"), "135/1");
}

// Tags are mirrored only into the Exif schemas, so FNumber goes in while the description text
// stays out.
TEST(SidecarMirror, LeavesOutWhatIsNotInTheExifSchemas) {
    D data;
    TagsOnly(data, [](D& d) {
        d.SetImageDescription("a caption");
        d.SetFNumber(TTiffLongWordFraction::Create(4, 1));
    });
    D read;
    LoadSidecar(read, data.MakeSidecar({}));
    EXPECT_EQ(test::Xmp(read, xsExif, "FNumber"), "4/1");
    // The caption's mirror is dc:description, which only the container's own packet brings.
    EXPECT_EQ(test::Xmp(read, xsDublinCore, "description"), std::nullopt);
}

// An existing sidecar keeps its title, its private property and its toolkit name; the container's
// packet sets Rating to 5 over the file's 3, and the mirrored FNumber 28/10 replaces the file's
// 1/1.
TEST(SidecarMerge, KeepsTheExistingSidecarsOtherPropertiesAndReplacesItsOwn) {
    const std::string existing =
        Packet("<dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">Old title</rdf:li></rdf:Alt></dc:title>"
               "<my:Label>keep me</my:Label><xmp:Rating>3</xmp:Rating><exif:FNumber>1/1</exif:FNumber>");
    D data;
    TagsOnly(data, [](D& d) { d.SetFNumber(TTiffLongWordFraction::Create(28, 10)); });
    // Given after TagsOnly, this becomes the container's own packet, which the sidecar lays over
    // the mirror of the tags.
    data.XMPPacket().SetDataToLazyLoad(CopyToMetadataBlock(test::BytesOf(Packet("<xmp:Rating>5</xmp:Rating>"))));
    const Bytes made = data.MakeSidecar(test::BytesOf(existing));
    D read;
    LoadSidecar(read, made);
    EXPECT_EQ(test::Xmp(read, xsDublinCore, "title"), "Old title");
    EXPECT_EQ(test::Xmp(read, xsXMPBasic, "Rating"), "5");
    EXPECT_EQ(test::Xmp(read, xsExif, "FNumber"), "28/10");
    TXMPSchema* mine = read.XMPPacket().FindSchema("http://example.com/ns/my/");
    ASSERT_NE(mine, nullptr) << TextOf(made);
    ASSERT_NE(mine->FindProperty("Label"), nullptr);
    EXPECT_EQ(mine->FindProperty("Label")->ReadValue(std::string()), "keep me");
    EXPECT_EQ(read.XMPPacket().Toolkit(), "Some Editor 1.0");
}

// The tag alone would give the time with no zone; the sidecar carries the packet's value with
// +02:00 instead.
TEST(SidecarMerge, TheContainersPacketWinsOverTheMirrorOfItsTags) {
    D data;
    TagsOnly(data, [](D& d) { d.SetDateTimeOriginal(test::At(2020, 1, 2, 3, 4, 5)); });
    // The packet knows the zone, which the Exif tag cannot hold.
    data.XMPPacket().SetDataToLazyLoad(CopyToMetadataBlock(
        test::BytesOf(Packet("<exif:DateTimeOriginal>2020-01-02T03:04:05+02:00</exif:DateTimeOriginal>"))));
    D read;
    LoadSidecar(read, data.MakeSidecar({}));
    EXPECT_EQ(test::Xmp(read, xsExif, "DateTimeOriginal"), "2020-01-02T03:04:05+02:00");
    // Still waiting unparsed, as it was loaded.
    EXPECT_NE(data.XMPPacket().DataToLazyLoad(), nullptr);
}

// A sidecar MakeSidecar made, or merged, comes back byte for byte when fed in again, while a
// foreign packet lacking the mirrored values is rewritten.
TEST(SidecarMerge, ASidecarThatAlreadyHoldsEverythingStaysByteForByte) {
    D data;
    TagsOnly(data, [](D& d) {
        d.SetCameraModel("EOS 40D");
        d.SetExposureTime(TTiffLongWordFraction::Create(1, 160));
    });
    const Bytes first = data.MakeSidecar({});
    EXPECT_EQ(data.MakeSidecar(first), first);
    const Bytes foreign = test::BytesOf(Packet("<my:Label>x</my:Label>"));
    const Bytes merged = data.MakeSidecar(foreign);
    EXPECT_NE(merged, foreign);
    EXPECT_EQ(data.MakeSidecar(merged), merged);
}

struct TDamagedCase {
    const char* name;
    Bytes content;
};

class SidecarRefused : public testing::TestWithParam<TDamagedCase> {};

// Each damaged file makes SaveToSidecar throw; its bytes stay as they were and no other file
// appears beside it.
TEST_P(SidecarRefused, LeavesTheFileAsItWas) {
    const TDamagedCase& c = GetParam();
    test::TScratchDir dir;
    const std::string name = (dir / "IMG_1.xmp").string();
    test::WriteFile(name, c.content);
    D data;
    TagsOnly(data, [](D& d) { d.SetCameraMake("Canon"); });
    EXPECT_ANY_THROW(data.SaveToSidecar(name));
    EXPECT_EQ(test::ReadFile(name), c.content);
    EXPECT_EQ(dir.FileNames(), std::vector<std::string>{"IMG_1.xmp"});
}

// Cases: a description left open, a prefix never declared, and the bytes of a JPEG instead of XML.
INSTANTIATE_TEST_SUITE_P(
    Damaged, SidecarRefused,
    testing::Values(
        TDamagedCase{"UnclosedElement",
                     test::BytesOf("<?xpacket begin=\"\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?><x:xmpmeta "
                                   "xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/"
                                   "22-rdf-syntax-ns#\"><rdf:Description rdf:about=\"\">")},
        TDamagedCase{"UndeclaredPrefix", test::BytesOf(Packet("<nope:Thing>1</nope:Thing>"))},
        TDamagedCase{"NotAPacketAtAll", test::Jpeg({})}),
    test::TNameOf());

// The file's permission bits with the file-type bits masked off; a failed stat fails the test.
mode_t ModeOf(const std::string& name) {
    struct stat info {};
    EXPECT_EQ(::stat(name.c_str(), &info), 0);
    return info.st_mode & 07777;
}

// The expected mode is 0666 masked by the umask 027, giving 0640; the old umask is restored right
// after the save so later tests see it unchanged.
TEST(SidecarFile, ANewOneGetsTheUsualPermissionsAndNothingElseIsLeft) {
    test::TScratchDir dir;
    const std::string name = (dir / "IMG_1.xmp").string();
    D data;
    TagsOnly(data, [](D& d) { d.SetCameraMake("Canon"); });
    const mode_t old = ::umask(027);
    data.SaveToSidecar(name);
    ::umask(old);
    EXPECT_EQ(ModeOf(name), 0640u);
    EXPECT_EQ(dir.FileNames(), std::vector<std::string>{"IMG_1.xmp"});
    D read;
    LoadSidecar(read, test::ReadFile(name));
    EXPECT_EQ(read.CameraMake(), "Canon");
}

// Its 0604 mode stays, and a hard link shows the same new bytes, which holds only if the same file
// was rewritten rather than replaced by a new one; its own property survives beside the new model.
TEST(SidecarFile, AnExistingOneKeepsItsModeAndLinksAndGetsTheUpdate) {
    test::TScratchDir dir;
    const std::string name = (dir / "IMG_1.xmp").string(), link = (dir / "other.xmp").string();
    test::WriteFile(name, test::BytesOf(Packet("<my:Label>keep me</my:Label>")));
    ASSERT_EQ(::chmod(name.c_str(), 0604), 0);
    ASSERT_EQ(::link(name.c_str(), link.c_str()), 0);
    D data;
    TagsOnly(data, [](D& d) { d.SetCameraModel("EOS 40D"); });
    data.SaveToSidecar(name);
    EXPECT_EQ(ModeOf(name), 0604u);
    EXPECT_EQ(test::ReadFile(link), test::ReadFile(name));
    D read;
    LoadSidecar(read, test::ReadFile(name));
    EXPECT_EQ(read.CameraModel(), "EOS 40D");
    EXPECT_NE(TextOf(test::ReadFile(name)).find("keep me"), std::string::npos);
}

// A zero-byte file is not refused as damaged but written like a new sidecar.
TEST(SidecarFile, AnEmptyFileIsASidecarYetToBeWritten) {
    test::TScratchDir dir;
    const std::string name = (dir / "IMG_1.xmp").string();
    test::WriteFile(name, {});
    D data;
    TagsOnly(data, [](D& d) { d.SetCameraMake("Canon"); });
    data.SaveToSidecar(name);
    D read;
    LoadSidecar(read, test::ReadFile(name));
    EXPECT_EQ(read.CameraMake(), "Canon");
}

}  // namespace
}  // namespace lumivo
