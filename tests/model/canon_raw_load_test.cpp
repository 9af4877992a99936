// A CR3's four TIFF structures loaded as one Exif block, and written as one.
#include <gtest/gtest.h>

#include <string>

#include "exif/model/exif_data.h"
#include "exif/model/exif_section.h"
#include "exif/model/maker_notes.h"
#include "exif/tiff/tag_ids.h"
#include "exif/tiff/tiff_types.h"
#include "formats/iso_fixtures.h"
#include "support/tiff_builder.h"

namespace lumivo {
namespace {

using test::Box;
using test::Bytes;
using test::Concat;
using test::TTiffDir;

// Canon's note entries: one with shorts and one with text, both out of line, so that they read
// right only where their offsets, counted from the part's start, lead.
constexpr TTiffTagID CanonCameraSettings = 0x0001, CanonImageType = 0x0006;
// Stored with its terminating zero, so its count in MakerNotePart is size() + 1: 20 characters
// plus the zero make 21 bytes, too many for an entry's four-byte field, which puts it out of line.
const std::string ImageType = "Canon EOS Test IMAGE";

// The CMT1 part; ImageWidth describes the raw's own picture, and EachPartGoesWhereItBelongs
// expects it to be left out of esGeneral.
Bytes IFD0(bool bigEndian) {
    return test::BuildTiff(bigEndian, {{{{ttImageWidth, tdShort, 1, test::Shorts({3408})},
                                         {ttMake, tdAscii, 6, test::Ascii("Canon")},
                                         {ttModel, tdAscii, 15, test::Ascii("Canon EOS Test")}}}});
}

// The CMT2 part: the interop pointer leads to the second directory, whose index "R98" the tests
// then find in esInterop.
Bytes ExifPart(bool bigEndian) {
    return test::BuildTiff(bigEndian, {TTiffDir{{{ttExposureTime, tdRational, 1, test::Rationals({{1, 200}})},
                                                 {ttInteropOffset, tdLong, 1, {}, 1}}},
                                       TTiffDir{{{ttInteropIndex, tdAscii, 4, test::Ascii("R98")}}, false}});
}

// Always little-endian, whatever order the other parts use, so a big-endian main directory gives a
// note in the other byte order; six shorts are 12 bytes, also out of line.
Bytes MakerNotePart() {
    return test::BuildTiff(
        false,
        {{{{CanonCameraSettings, tdShort, 6, test::Shorts({12, 2, 0, 4, 0, 1})},
           {CanonImageType, tdAscii, static_cast<int32_t>(ImageType.size() + 1), test::Ascii(ImageType)}}}});
}

// The CMT4 part; the four version bytes and the two bytes of "N\0" both fit inside their entries.
Bytes GPSPart(bool bigEndian) {
    return test::BuildTiff(
        bigEndian,
        {{{{ttGPSVersionID, tdByte, 4, {2, 3, 0, 0}}, {ttGPSLatitudeRef, tdAscii, 2, test::Ascii("N")}}}});
}

// Boxes go in the order CMT1 to CMT4, and an empty part is left out entirely rather than written
// as an empty box; this is how MissingOrUnusableParts drops a part.
Bytes CR3(const Bytes& cmt1, const Bytes& cmt2, const Bytes& cmt3, const Bytes& cmt4) {
    auto part = [](const char* type, const Bytes& bytes) {
        return bytes.empty() ? Bytes{} : Box(type, bytes);
    };
    return test::CR3File(
        Concat({part("CMT1", cmt1), part("CMT2", cmt2), part("CMT3", cmt3), part("CMT4", cmt4)}));
}

// Loads through the graphic-file path, which has to find the CMT boxes inside the CR3 container.
bool Load(TExifData& data, const Bytes& file) {
    auto stream = test::StreamOf(file);
    return data.LoadFromGraphic(*stream);
}

// Indexes 3 and 5 of the camera settings hold 4 and 1 in MakerNotePart's six shorts (12, 2, 0, 4,
// 0, 1).
void ExpectTheNote(TExifData& data) {
    EXPECT_EQ(data.MakerNoteType(), &TCanonMakerNote);
    TExifSection& note = data.GetSection(esMakerNote);
    EXPECT_EQ(note.GetStringValue(CanonImageType), ImageType);
    EXPECT_EQ(note.GetWordValue(CanonCameraSettings, 3, 0), 4);
    EXPECT_EQ(note.GetWordValue(CanonCameraSettings, 5, 0), 1);
}

TEST(CanonRawLoad, EachPartGoesWhereItBelongs) {
    TExifData data;
    ASSERT_TRUE(Load(data, CR3(IFD0(true), ExifPart(true), MakerNotePart(), GPSPart(true))));
    // The byte order is the main directory's, though the note has its own.
    EXPECT_EQ(data.Endianness(), BigEndian);
    TExifSection& general = data.GetSection(esGeneral);
    EXPECT_EQ(general.GetStringValue(ttMake), "Canon");
    EXPECT_EQ(general.GetStringValue(ttModel), "Canon EOS Test");
    // The raw's own picture is not the picture the values go to.
    EXPECT_EQ(general.Find(ttImageWidth), nullptr);
    // The 200 is the denominator of CMT2's rational 1/200, so the Exif part was read from its own
    // box.
    EXPECT_EQ(data.GetSection(esDetails).GetFractionValue(ttExposureTime, 0).Denominator, 200u);
    EXPECT_EQ(data.GetSection(esInterop).GetStringValue(ttInteropIndex), "R98");
    EXPECT_EQ(data.GetSection(esGPS).GetStringValue(ttGPSLatitudeRef), "N");
    ExpectTheNote(data);
}

// SaveToStream writes one TIFF in the main directory's byte order, while the note was built
// little-endian; in the big-endian round the reloaded note must therefore still read after the
// change of order.
TEST(CanonRawLoad, TheNoteReadsTheSameFromTheBlockWrittenFromIt) {
    for (bool bigEndian : {false, true}) {
        SCOPED_TRACE(bigEndian ? "big-endian main directory" : "little-endian main directory");
        TExifData data;
        ASSERT_TRUE(
            Load(data, CR3(IFD0(bigEndian), ExifPart(bigEndian), MakerNotePart(), GPSPart(bigEndian))));
        TMemoryStream block;
        data.SaveToStream(block);
        // Rewound so that LoadFromStream reads the block just written from its start.
        block.SetPosition(0);
        TExifData reloaded;
        reloaded.LoadFromStream(block);
        EXPECT_EQ(reloaded.Endianness(), bigEndian ? BigEndian : SmallEndian);
        EXPECT_EQ(reloaded.GetSection(esGeneral).GetStringValue(ttModel), "Canon EOS Test");
        EXPECT_EQ(reloaded.GetSection(esInterop).GetStringValue(ttInteropIndex), "R98");
        EXPECT_EQ(reloaded.GetSection(esGPS).GetStringValue(ttGPSLatitudeRef), "N");
        ExpectTheNote(reloaded);
    }
}

TEST(CanonRawLoad, MissingOrUnusableParts) {
    // Byte 4 is the low byte of the little-endian offset of the first directory in the part's
    // header; 0xF0 makes that offset 240, far past the end of this small part.
    Bytes noteLeadingNowhere = MakerNotePart();
    noteLeadingNowhere[4] = 0xF0;  // the directory's offset, past the part's end
    // Each flag says whether a section must end up non-empty; "no main directory" still expects
    // Exif and GPS data, so CMT2 and CMT4 are read without CMT1's pointers.
    struct {
        const char* name;
        Bytes file;
        bool general, details, gps, note;
    } const cases[] = {
        {"main directory only", CR3(IFD0(false), {}, {}, {}), true, false, false, false},
        {"no Exif directory", CR3(IFD0(false), {}, MakerNotePart(), GPSPart(false)), true, true, true, true},
        {"no main directory", CR3({}, ExifPart(false), {}, GPSPart(false)), false, true, true, false},
        {"a note whose directory lies past its part",
         CR3(IFD0(false), ExifPart(false), noteLeadingNowhere, {}), true, true, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TExifData data;
        ASSERT_TRUE(Load(data, c.file));
        EXPECT_EQ(data.GetSection(esGeneral).Count() > 0, c.general);
        // The note is an entry of the Exif directory.
        EXPECT_EQ(data.GetSection(esDetails).Count() > 0, c.details);
        EXPECT_EQ(data.GetSection(esGPS).Count() > 0, c.gps);
        EXPECT_EQ(data.HasMakerNote(), c.note);
        // Called only when a note is expected, because its value checks would fail on an empty
        // section.
        if (c.note) ExpectTheNote(data);
    }
}

// A real camera file from the test corpus, loaded by path.
TEST(CanonRawLoad, TheSamplePicture) {
    TExifData data;
    ASSERT_TRUE(data.LoadFromGraphic(test::Corpus("cr3/Canon-R6-pruned.CR3").string()));
    EXPECT_EQ(data.Endianness(), SmallEndian);
    EXPECT_EQ(data.GetSection(esGeneral).GetStringValue(ttModel), "Canon EOS R6");
    EXPECT_EQ(data.GetSection(esGeneral).GetStringValue(ttArtist), "Johannes Kimmel");
    // A lower bound rather than an exact count of the Exif directory's entries.
    EXPECT_GT(data.GetSection(esDetails).Count(), 30);
    EXPECT_EQ(data.MakerNoteType(), &TCanonMakerNote);
    // exiftool reads 50 entries in CMT3's directory.
    EXPECT_EQ(data.GetSection(esMakerNote).Count(), 50);
    // The sample also carries an XMP packet, which the same load must pick up.
    EXPECT_FALSE(data.XMPPacket().Empty());
}

}  // namespace
}  // namespace lumivo
