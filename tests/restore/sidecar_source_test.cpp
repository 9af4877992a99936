// XMP sidecars as restore sources: alone, the packet and the Exif values it carries go into the
// destination; beside a raw, its packet goes with the raw's Exif data.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "exif/model/exif_data.h"
#include "exif/restore/restore_engine.h"
#include "exif/restore/restore_source.h"
#include "exif/xmp/xmp_packet.h"
#include "restore/picture_fixtures.h"
#include "support/exif_fixtures.h"
#include "support/raw_fixtures.h"
#include "support/test_support.h"

namespace lumivo {
namespace {

namespace fs = std::filesystem;
using test::Bytes;
using test::TScratchDir;

const fs::path BlueSquare = test::CorpusDir() / "xmp/BlueSquare.xmp";

// The bytes of the packet the data holds, unparsed.
Bytes PacketBytes(TExifData& data) {
    // A null block means no packet was loaded; it comes back as empty bytes, so the comparisons
    // fail instead of dereferencing null.
    const std::shared_ptr<IMetadataBlock>& block = data.XMPPacket().DataToLazyLoad();
    if (!block) return {};
    return test::ContentOf(block->Data());
}

// Wraps the given attributes in one rdf:Description that declares the tiff and xmp prefixes, so a
// caller writes e.g. tiff:Make="Other" xmp:Rating="5" and gets a whole packet; the trailing
// newline is part of the bytes later compared.
std::string SidecarXML(const std::string& properties) {
    return "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
           "<rdf:Description rdf:about=\"\" xmlns:tiff=\"http://ns.adobe.com/tiff/1.0/\" "
           "xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\" " +
           properties + "/></rdf:RDF></x:xmpmeta>\n";
}

TEST(SidecarSource, TheExifValuesOfThePacketComeWithItUntouched) {
    const TRestoreSource source(BlueSquare.string(), true);
    TExifData data;
    // LoadInto reads the sidecar alone: its Exif values become fields of the data while the packet
    // itself is kept byte for byte.
    ASSERT_TRUE(source.LoadInto(data));
    EXPECT_EQ(data.CameraMake(), "Nikon");
    EXPECT_EQ(data.Orientation(), toTopLeft);
    EXPECT_EQ(data.ColorSpace(), 1);
    EXPECT_EQ(PacketBytes(data), test::ReadFile(BlueSquare));
    // A sidecar yields no IPTC block.
    EXPECT_TRUE(source.IPTC().empty());
}

TEST(SidecarSource, APacketWithoutExifValuesIsStillASource) {
    TScratchDir dir;
    const fs::path sidecar = dir / "rated.xmp";
    // Only a rating, with no tiff or exif properties, so the loaded data holds no Exif values.
    const std::string xml = SidecarXML("xmp:Rating=\"4\"");
    test::WriteFile(sidecar, test::BytesOf(xml));
    const TRestoreSource source(sidecar.string(), false);
    TExifData data;
    // Loading still succeeds: empty Exif data with a packet counts as a source.
    ASSERT_TRUE(source.LoadInto(data));
    EXPECT_TRUE(data.Empty());
    EXPECT_EQ(PacketBytes(data), test::BytesOf(xml));
}

TEST(SidecarSource, BesideARawItsPacketGoesWithTheRawsExifData) {
    TScratchDir dir;
    // Raw and sidecar share a stem, side by side.
    const fs::path raw = dir / "P1000042.RW2", sidecar = dir / "P1000042.xmp";
    test::WriteFile(raw, test::CameraRawWithMagic(test::RW2Signature));
    // Its own Make is not the raw's: the Exif data stays the raw's.
    const std::string xml = SidecarXML("tiff:Make=\"Other\" xmp:Rating=\"5\"");
    test::WriteFile(sidecar, test::BytesOf(xml));
    // MaxSourceHeldBytes fills the third argument so that the fourth can name the sidecar.
    const TRestoreSource source(raw.string(), false, MaxSourceHeldBytes, sidecar.string());
    TExifData data;
    ASSERT_TRUE(source.LoadInto(data));
    // The make comes from the RW2 fixture, not from the packet's tiff:Make.
    EXPECT_EQ(data.CameraMake(), "Panasonic");
    EXPECT_EQ(PacketBytes(data), test::BytesOf(xml));
}

TEST(SidecarSource, ASidecarThatIsNoPacketRefusesTheSourceNamingIt) {
    TScratchDir dir;
    const fs::path raw = dir / "P1000042.RW2", sidecar = dir / "P1000042.xmp";
    test::WriteFile(raw, test::CameraRawWithMagic(test::RW2Signature));
    test::WriteFile(sidecar, test::BytesOf("not a packet"));
    try {
        // The constructor reads the sidecar itself, so a file that is no packet throws here,
        // before any LoadInto.
        TRestoreSource(raw.string(), false, MaxSourceHeldBytes, sidecar.string());
        ADD_FAILURE() << "no exception";
    } catch (const ERestoreSourceError& e) {
        // rfind at position 0 tests that the message starts with this prefix naming the sidecar;
        // the text after the colon is not checked.
        EXPECT_EQ(e.Message().rfind("cannot load the sidecar " + sidecar.string() + ": ", 0), 0u) << e.Message();
    }
}

TEST(SidecarSource, ARestoreWritesThePacketAndItsExifValues) {
    TScratchDir dir;
    const fs::path edit = dir / "edit.jpg";
    test::WriteFile(edit, test::EncodePicture(test::Ramps(64, 48)));
    const std::vector<std::string> destinations{edit.string()};
    // One source, one destination and no options give one result, one per destination.
    const std::vector<TRestoreResult> results = RestoreMetadata(BlueSquare.string(), destinations, {});
    ASSERT_EQ(results.size(), 1u);
    ASSERT_TRUE(results[0].Ok) << results[0].Error;
    TExifData restored;
    ASSERT_TRUE(restored.LoadFromGraphic(edit.string()));
    EXPECT_EQ(restored.CameraMake(), "Nikon");
    EXPECT_EQ(restored.ColorSpace(), 1);
    // The width matches the edit's own 64 x 48 pixels.
    EXPECT_EQ(restored.ExifImageWidth().Value(), 64u);
    // The title exists only in the packet, so finding it shows the whole packet was written, not
    // just its Exif values.
    EXPECT_EQ(test::Xmp(restored, xsDublinCore, "title"), "Blue Square Test File - .jpg");
    EXPECT_EQ(test::Xmp(restored, xsTIFF, "Make"), "Nikon");
}

TEST(SidecarSource, APairedRestoreTakesTheSidecarsPacket) {
    TScratchDir dir;
    const fs::path raw = dir / "P1000042.RW2", sidecar = dir / "P1000042.XMP", edit = dir / "P1000042-edit.jpg";
    test::WriteFile(raw, test::CameraRawWithMagic(test::RW2Signature));
    test::WriteFile(sidecar, test::BytesOf(SidecarXML("xmp:Rating=\"5\" xmp:Label=\"Red\"")));
    test::WriteFile(edit, test::EncodePicture(test::Ramps(64, 48)));
    // A group is the raw, its edits and its sidecar; the upper-case .XMP name is passed as given.
    const std::vector<TRestoreGroup> groups{{raw.string(), {edit.string()}, sidecar.string()}};
    const std::vector<TRestoreResult> results = RestoreShoot(groups, {});
    ASSERT_EQ(results.size(), 1u);
    ASSERT_TRUE(results[0].Ok) << results[0].Error;
    TExifData restored;
    ASSERT_TRUE(restored.LoadFromGraphic(edit.string()));
    // The make from the raw and the label from the sidecar both reach the edit.
    EXPECT_EQ(restored.CameraMake(), "Panasonic");
    EXPECT_EQ(test::Xmp(restored, xsXMPBasic, "Label"), "Red");
}

}  // namespace
}  // namespace lumivo
