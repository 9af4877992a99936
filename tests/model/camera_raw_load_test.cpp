// RW2 and ORF files, TIFF structures behind magic numbers of their own: their Exif data, maker note
// included, loads like a TIFF file's, and no save touches them.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "exif/base/exif_exceptions.h"
#include "exif/iptc/iptc_data.h"
#include "exif/model/exif_data.h"
#include "exif/tiff/tag_ids.h"
#include "exif/xmp/xmp_packet.h"
#include "support/raw_fixtures.h"
#include "support/test_support.h"

namespace lumivo {
namespace {

namespace fs = std::filesystem;
using test::Bytes;

// One row per raw variant: signature picks the magic number that CameraRawWithMagic writes, and
// the other fields are what loading that file must report.
struct TRawCase {
    const char* name;
    std::string_view signature;
    const char* make;
    // The class of the note; without one of its own, the note travels as its bytes.
    const char* noteClass;
    // Whether the note's entries land in the esMakerNote section; only the RW2 row sets it, whose
    // note class is not "Unrecognized".
    bool noteEntriesRead;
    TEndianness endianness;
};

class CameraRawLoad : public testing::TestWithParam<TRawCase> {};

// Loads from an in-memory stream rather than a path, so only the magic number tells the loader
// that it is reading a raw TIFF structure.
TEST_P(CameraRawLoad, ReadsTheExifDataAndTheMakerNote) {
    const TRawCase& c = GetParam();
    auto stream = test::StreamOf(test::CameraRawWithMagic(c.signature));
    TExifData data;
    ASSERT_TRUE(data.LoadFromGraphic(*stream));
    EXPECT_TRUE(data.MetadataInSource().Contains(mkExif));
    EXPECT_EQ(data.Endianness(), c.endianness);
    EXPECT_EQ(data.CameraMake(), c.make);
    EXPECT_EQ(data.Orientation(), toTopLeft);
    EXPECT_EQ(data.ExposureTime(), TTiffLongWordFraction::Create(1, 250));
    EXPECT_EQ(data.ISOSpeedRatings().AsString(), "400");
    EXPECT_EQ(data.GetSection(esDetails).GetStringValue(ttDateTimeOriginal), "2023:05:06 07:08:09");
    TExifTag* note = data.GetSection(esDetails).Find(ttMakerNote);
    ASSERT_NE(note, nullptr);
    // The note's first seven bytes tell the fixtures apart: "Panason" for the RW2 signature and
    // "OLYMPUS" for both ORF signatures, big- and little-endian alike.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(note->DataBytes()), 7),
              c.signature == test::RW2Signature ? "Panason" : "OLYMPUS");
    // In the ORF rows the class name is "Unrecognized", which goes with noteEntriesRead being
    // false there: the note keeps only its bytes.
    EXPECT_STREQ(data.MakerNote().Class()->Name, c.noteClass);
    EXPECT_EQ(data.GetSection(esMakerNote).Count() > 0, c.noteEntriesRead);
}

// All three writers (Exif, XMP and IPTC) must throw ECameraRawTarget for the same file, and the
// bytes on disk must still equal the ones written first.
TEST_P(CameraRawLoad, EverySaveRefusesTheFileAsACameraRawAndLeavesIt) {
    const TRawCase& c = GetParam();
    test::TScratchDir dir;
    const fs::path file = dir / "shot.raw";
    const Bytes original = test::CameraRawWithMagic(c.signature);
    test::WriteFile(file, original);
    // The message begins with the path exactly as passed to SaveToGraphic, so the comparison holds
    // only while file.string() is passed unchanged.
    const std::string refusal =
        file.string() + " is a camera raw file; its maker's private structures are not rewritten";

    TExifData data;
    ASSERT_TRUE(data.LoadFromGraphic(file.string()));
    // Changing a value first gives the save something to write, so the refusal cannot come from
    // there being nothing to change.
    data.SetCameraModel("changed");
    try {
        data.SaveToGraphic(file.string());
        // Reached only when SaveToGraphic returns normally; an exception of another type is not
        // caught here and fails the test on its own.
        ADD_FAILURE() << "the Exif data was saved into the raw";
    } catch (const ECameraRawTarget& e) {
        EXPECT_EQ(std::string(e.what()), refusal);
    }
    TXMPPacket packet;
    packet.SetRawXML(
        "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
        "<rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\" dc:format=\"image/x-raw\"/>"
        "</rdf:RDF></x:xmpmeta>");
    // The packet's content plays no part in the refusal; only the target file decides it.
    EXPECT_THROW(packet.SaveToGraphic(file.string()), ECameraRawTarget);
    TIPTCData iptc;
    EXPECT_THROW(iptc.SaveToGraphic(file.string()), ECameraRawTarget);
    // Checked after all three attempts, so none of them may have written even part of the file.
    EXPECT_EQ(test::ReadFile(file), original);
}

// The lambda names each instance after the row's name field, so a failure reads as, for example,
// Cases/CameraRawLoad.ReadsTheExifDataAndTheMakerNote/ORFBigEndian.
INSTANTIATE_TEST_SUITE_P(
    Cases, CameraRawLoad,
    testing::Values(TRawCase{"RW2", test::RW2Signature, "Panasonic", "Panasonic", true, SmallEndian},
                    TRawCase{"ORF", test::ORFSignature, "OLYMPUS IMAGING CORP.  ", "Unrecognized", false, SmallEndian},
                    TRawCase{"ORFBigEndian", test::ORFBigEndianSignature, "OLYMPUS IMAGING CORP.  ", "Unrecognized",
                             false, BigEndian}),
    [](const auto& tc) { return std::string(tc.param.name); });

// A JPEG's Exif block is a plain TIFF structure: a raw's magic number there is damage, read as a
// block with a bad header is.
TEST(CameraRawLoad, AnExifBlockWithARawMagicNumberIsNoExifData) {
    const Bytes raw = test::CameraRawWithMagic(test::RW2Signature);
    Bytes plain = raw;
    // Bytes 2 and 3 follow the two byte-order bytes and hold the magic number; 0x2A, 0 is TIFF's
    // 42 in little-endian order, so plain differs from raw only in its magic.
    plain[2] = 0x2A;
    plain[3] = 0;
    // Wraps the TIFF after the six-byte "Exif\0\0" prefix in an APP1 segment (marker 0xE1), then
    // returns the make that was read, or "refused" when EInvalidTiffData is thrown.
    auto load = [](const Bytes& tiff) {
        Bytes payload = test::BytesOf(std::string_view("Exif\0\0", 6));
        payload.insert(payload.end(), tiff.begin(), tiff.end());
        auto jpeg = test::StreamOf(test::Jpeg({test::Segment(0xE1, payload), test::ScanAndEOI()}));
        TExifData data;
        try {
            data.LoadFromGraphic(*jpeg);
        } catch (const EInvalidTiffData&) {
            return std::string("refused");
        }
        return data.CameraMake();
    };
    EXPECT_EQ(load(plain), "Panasonic");
    // EXPECT_NE allows either outcome, a thrown EInvalidTiffData or a load that skips the block;
    // only reading the raw's make as Exif data fails.
    EXPECT_NE(load(raw), "Panasonic");
}

}  // namespace
}  // namespace lumivo
