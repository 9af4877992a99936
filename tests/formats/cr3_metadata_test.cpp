/*
 * Checks ReadCR3Metadata on CR3 files built from boxes and on a sample picture. The CMT1 to CMT4
 * boxes of the Canon box fill IFD0, Exif, MakerNote and GPS of CanonRaw, the XMP box gives the
 * packet, and Exif and IPTC stay empty. Missing boxes leave their part empty, and a second box of
 * a kind is ignored. A Canon box with no CMT box at all gives no CanonRaw. Damaged structure
 * raises EInvalidContainer, whose message names the format and the fault, with box offsets where a
 * box overruns its parent or the file.
 */
#include <gtest/gtest.h>

#include <string>

#include "exif/base/exif_exceptions.h"
#include "exif/formats/container_metadata.h"
#include "exif/formats/picture_format.h"
#include "exif/tiff/tag_ids.h"
#include "exif/tiff/tiff_types.h"
#include "formats/iso_fixtures.h"
#include "support/tiff_builder.h"

namespace lumivo {
namespace {

using test::Box;
using test::Bytes;
using test::Concat;
using test::CR3File;
using test::StreamOf;

// A small TIFF structure, different for each part so that a mix-up shows.
Bytes Part(uint16_t marker) {
    // One ImageDescription tag holds the marker as a single short. The bytes of each part
    // therefore differ, and a part read from the wrong box fails the equality checks.
    return test::BuildTiff(false, {{{{ttImageDescription, tdShort, 1, test::Shorts({marker})}}}});
}

Bytes AllParts() {
    // CNCV and THMB boxes sit among the parts, so the reader must choose boxes by name, not by
    // position.
    return Concat({Box("CNCV", test::BytesOf("CanonCR3_001/00.09.00/00.00.00")), Box("CMT1", Part(1)),
                   Box("CMT2", Part(2)), Box("CMT3", Part(3)), Box("CMT4", Part(4)),
                   Box("THMB", Bytes(24, 0))});
}

Bytes CanonUUIDBytes() {
    // The Canon box's UUID alone, used as the content of a uuid box.
    return Bytes(test::CanonBoxUUID.begin(), test::CanonBoxUUID.end());
}

TContainerMetadata Read(const Bytes& file) {
    auto stream = StreamOf(file);
    return ReadCR3Metadata(*stream);
}

TEST(CR3Metadata, TakesEachPartFromItsBoxAndThePacketFromTheXMPBox) {
    const TContainerMetadata found = Read(CR3File(AllParts(), test::BytesOf("<x:xmpmeta/>")));
    ASSERT_TRUE(found.CanonRaw.has_value());
    EXPECT_EQ(found.CanonRaw->IFD0, Part(1));
    EXPECT_EQ(found.CanonRaw->Exif, Part(2));
    EXPECT_EQ(found.CanonRaw->MakerNote, Part(3));
    EXPECT_EQ(found.CanonRaw->GPS, Part(4));
    EXPECT_EQ(found.XMP, test::BytesOf("<x:xmpmeta/>"));
    EXPECT_TRUE(found.Exif.empty());
    EXPECT_TRUE(found.IPTC.empty());
}

TEST(CR3Metadata, MissingPartsStayEmptyAndNoPartsAtAllIsNoExifData) {
    const TContainerMetadata some = Read(CR3File(Concat({Box("CMT1", Part(1)), Box("CMT3", Part(3))})));
    ASSERT_TRUE(some.CanonRaw.has_value());
    EXPECT_EQ(some.CanonRaw->IFD0, Part(1));
    EXPECT_TRUE(some.CanonRaw->Exif.empty());
    EXPECT_EQ(some.CanonRaw->MakerNote, Part(3));
    EXPECT_TRUE(some.CanonRaw->GPS.empty());
    EXPECT_TRUE(some.XMP.empty());

    // A Canon box holding only CNCV has no CMT box, so CanonRaw is absent rather than holding four
    // empty parts.
    const TContainerMetadata none = Read(CR3File(Box("CNCV", Bytes(4, 0))));
    EXPECT_FALSE(none.CanonRaw.has_value());
}

TEST(CR3Metadata, TheFirstOfTwoPartsOfAKindCounts) {
    // Part(9) in the second CMT1 must not replace Part(1).
    const TContainerMetadata found = Read(CR3File(Concat({Box("CMT1", Part(1)), Box("CMT1", Part(9))})));
    ASSERT_TRUE(found.CanonRaw.has_value());
    EXPECT_EQ(found.CanonRaw->IFD0, Part(1));
}

struct TDamage {
    const char* name;
    Bytes file;
    const char* says;
};

class CR3MetadataDamage : public testing::TestWithParam<TDamage> {};

TEST_P(CR3MetadataDamage, RaisesNamingTheFormatAndTheFault) {
    try {
        Read(GetParam().file);
        FAIL() << "no fault found";
    } catch (const EInvalidContainer& e) {
        // Every message starts with the same prefix, and each case gives the rest.
        EXPECT_EQ(e.Message(), std::string("CR3 file is damaged: ") + GetParam().says);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CR3MetadataDamage,
    testing::Values(
        TDamage{"NoMoov", Concat({test::CR3Ftyp(), Box("mdat", Bytes(8, 0))}), "it has no moov box"},
        TDamage{"NoCanonBox", Concat({test::CR3Ftyp(), Box("moov", Box("mvhd", Bytes(8, 0)))}),
                "its moov box holds no Canon metadata box"},
        TDamage{"PartNotATiffStructure", CR3File(Box("CMT2", test::BytesOf("not a TIFF"))),
                "CMT2 holds no TIFF structure"},
        TDamage{"PartTooShortForAHeader", CR3File(Box("CMT4", test::BytesOf("II*\0"))),
                "CMT4 holds no TIFF structure"},
        TDamage{"PartPastTheCanonBox", CR3File(Box("CMT1", Part(1), 4000)),
                "box CMT1 at offset 56 runs past the end of its parent, box uuid at offset 32"},
        TDamage{"CanonBoxPastMoov",
                Concat({test::CR3Ftyp(), Box("moov", Box("uuid", CanonUUIDBytes(), 90)),
                        Box("mdat", Bytes(100, 0))}),
                "box uuid at offset 32 runs past the end of its parent, box moov at offset 24"},
        TDamage{"TruncatedFile", [] {
                    Bytes file = CR3File(AllParts());
                    // Dropping three bytes leaves mdat, at offset 262, with a declared size that
                    // reaches past the file's end.
                    file.resize(file.size() - 3);
                    return file;
                }(),
                "box mdat at offset 262 runs past the end of the file"}),
    [](const auto& tc) { return tc.param.name; });

TEST(CR3Metadata, ThePartsOfTheSamplePicture) {
    const Bytes file = test::ReadFile(test::Corpus("cr3/Canon-R6-pruned.CR3"));
    auto stream = StreamOf(file);
    EXPECT_EQ(DetectPictureFormat(*stream), pfCR3);
    EXPECT_STREQ(PictureFormatName(pfCR3), "cr3");
    const TContainerMetadata found = ReadCR3Metadata(*stream);
    ASSERT_TRUE(found.CanonRaw.has_value());
    // Sizes as the Canon box lays them out: each box's content.
    EXPECT_EQ(found.CanonRaw->IFD0.size(), 512u);
    EXPECT_EQ(found.CanonRaw->Exif.size(), 1536u);
    EXPECT_EQ(found.CanonRaw->MakerNote.size(), 13824u);
    EXPECT_EQ(found.CanonRaw->GPS.size(), 2048u);
    EXPECT_EQ(std::string(found.XMP.begin(), found.XMP.begin() + 9), "<?xpacket");
    // The packet is the whole XMP box content, 65536 bytes, beginning with the xpacket
    // instruction.
    EXPECT_EQ(found.XMP.size(), 65536u);
}

}  // namespace
}  // namespace lumivo
