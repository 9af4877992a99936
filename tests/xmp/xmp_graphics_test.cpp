// Packets in JPEG, PSD and TIFF files.
#include <gtest/gtest.h>

#include <functional>

#include "exif/base/exif_exceptions.h"
#include "exif/base/jpeg_header_parser.h"
#include "exif/base/metadata_block.h"
#include "exif/base/psd.h"
#include "exif/tiff/tiff_types.h"
#include "exif/xmp/xmp_packet.h"
#include "support/test_support.h"
#include "support/tiff_builder.h"

namespace lumivo {
namespace {

using test::Bytes;

// A complete packet with xpacket start and end whose only property is dc:format, used as the
// payload in every container below.
const std::string PacketText =
    "<?xpacket begin=\"\"?><x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
    "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"><rdf:Description "
    "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" dc:format=\"image/jpeg\"/></rdf:RDF></x:xmpmeta><?xpacket "
    "end=\"w\"?>";

// Gives an empty string when the Dublin Core schema or the property is absent, so a failed load
// shows up as a mismatch and not as a null dereference.
std::string Format(TXMPPacket& packet) {
    TXMPSchema* dc = packet.FindSchema(xsDublinCore);
    TXMPProperty* format = dc != nullptr ? dc->FindProperty("format") : nullptr;
    return format != nullptr ? format->ReadValue("") : "";
}

Bytes Psd(const Bytes& resources) {
    return test::PsdFile(resources);
}

TEST(XMPGraphics, LoadsFromEachFormat) {
    // The APP1 payload is the 29-byte XMP signature followed by the packet; the explicit length
    // keeps the signature's final NUL.
    Bytes jpeg = test::Jpeg({test::Segment(
        0xE1, test::Concat({test::BytesOf(std::string_view("http://ns.adobe.com/xap/1.0/\0", 29)),
                            test::BytesOf(PacketText)}))});
    // The packet sits in resource 1060 behind an unrelated 1005 block, so the loader must walk
    // past the first block to reach it.
    Bytes psd = Psd(test::SavedBlocks(
        {test::AdobeBlock(1005, {1, 2}), test::AdobeBlock(1060, test::BytesOf(PacketText))}));
    // In TIFF the packet is tag 700, stored as bytes next to a single tag 256 entry.
    Bytes tiff = test::BuildTiff(
        false, {{{{256, tdShort, 1, test::Shorts({1})},
                  {700, tdByte, static_cast<int32_t>(PacketText.size()), test::BytesOf(PacketText)}}}});
    for (const auto& [name, bytes] :
         {std::pair{"jpeg", jpeg}, std::pair{"psd", psd}, std::pair{"tiff", tiff}}) {
        TXMPPacket packet;
        auto stream = test::StreamOf(bytes);
        // Each of the three containers must give back the same property.
        EXPECT_TRUE(packet.LoadFromGraphic(*stream)) << name;
        EXPECT_EQ(Format(packet), "image/jpeg") << name;
    }
}

TEST(XMPGraphics, FilesWithoutAPacketEmptyIt) {
    TXMPPacket packet;
    packet.FindOrAddSchema(xsExif)->AddProperty("x")->WriteValue("y");
    // A JPEG with only an APP0 segment loads successfully with no packet, and the property set
    // beforehand is cleared.
    auto noXmp = test::StreamOf(test::Jpeg({test::Segment(0xE0, Bytes(14, 0))}));
    EXPECT_TRUE(packet.LoadFromGraphic(*noXmp));
    EXPECT_TRUE(packet.Empty());
    packet.FindOrAddSchema(xsExif)->AddProperty("x")->WriteValue("y");
    // An unrecognized format returns false but still clears what the packet held.
    auto gif = test::StreamOf(test::BytesOf("GIF89a and more bytes"));
    EXPECT_FALSE(packet.LoadFromGraphic(*gif));
    EXPECT_TRUE(packet.Empty());
}

TEST(XMPGraphics, AnUnreadablePacketInAFileRaises) {
    // A packet that is found but cannot be parsed raises, unlike a file with no packet.
    Bytes jpeg = test::Jpeg({test::Segment(0xE1, test::XMPPayload("<broken"))});
    TXMPPacket packet;
    auto stream = test::StreamOf(jpeg);
    EXPECT_THROW(packet.LoadFromGraphic(*stream), EInvalidXMPPacket);
}

// The kinds of the APP1 segments of a JPEG.
std::vector<std::string> App1Kinds(const Bytes& jpeg) {
    auto stream = test::StreamOf(jpeg);
    std::vector<std::string> kinds;
    // Only APP1 (0xE1) segments are scanned; each is labelled Exif, XMP or neither.
    for (const auto& s : ScanJPEGSegments(*stream, {0xE1}))
        kinds.push_back(s->IsExifBlock(true) ? "exif" : s->IsXMPBlock(true) ? "xmp" : "?");
    return kinds;
}

TEST(XMPGraphics, SavesIntoAJPEGFileInPlace) {
    test::TScratchDir dir;
    Bytes exif = test::Segment(0xE1, test::ExifPayload());
    // The file starts with an old XMP segment ahead of the Exif one.
    test::WriteFile(dir / "a.jpg", test::Jpeg({test::Segment(0xE1, test::XMPPayload("<old/>")), exif}));
    TXMPPacket packet;
    packet.FindOrAddSchema(xsDublinCore)->AddProperty("format")->WriteValue("image/jpeg");
    packet.SaveToGraphic((dir / "a.jpg").string());
    Bytes saved = test::ReadFile(dir / "a.jpg");
    // The old XMP segment is gone and the new one follows the Exif segment, so exactly one of each
    // remains.
    EXPECT_EQ(App1Kinds(saved), (std::vector<std::string>{"exif", "xmp"}));
    TXMPPacket reread;
    EXPECT_TRUE(reread.LoadFromGraphic((dir / "a.jpg").string()));
    EXPECT_EQ(Format(reread), "image/jpeg");
    // Saving an empty packet removes the XMP segment and leaves the Exif one.
    TXMPPacket empty;
    empty.SaveToGraphic((dir / "a.jpg").string());
    EXPECT_EQ(App1Kinds(test::ReadFile(dir / "a.jpg")), std::vector<std::string>{"exif"});
}

TEST(XMPGraphics, SavesIntoAPSDFileKeepingTheOtherBlocks) {
    test::TScratchDir dir;
    // The packet block comes first here, ahead of block 1005.
    test::WriteFile(dir / "a.psd", Psd(test::SavedBlocks({test::AdobeBlock(1060, test::BytesOf(PacketText)),
                                                          test::AdobeBlock(1005, {1, 2})})));
    TXMPPacket packet;
    packet.FindOrAddSchema(xsDublinCore)->AddProperty("format")->WriteValue("image/psd");
    packet.SaveToGraphic((dir / "a.psd").string());
    Bytes saved = test::ReadFile(dir / "a.psd");
    auto stream = test::StreamOf(saved);
    TPSDInfo info;
    std::vector<uint16_t> ids;
    for (const auto& block : ScanPSDResourceBlocks(*stream, info)) ids.push_back(block->TypeID());
    // The replaced packet keeps its place before 1005, and the other block survives.
    EXPECT_EQ(ids, (std::vector<uint16_t>{1060, 1005}));
    EXPECT_EQ(saved.back(), 0xAA);  // the rest of the file follows unchanged
    TXMPPacket reread;
    // Reading the file back gives the new format value, not the one from the original block.
    EXPECT_TRUE(reread.LoadFromGraphic((dir / "a.psd").string()));
    EXPECT_EQ(Format(reread), "image/psd");
}

TEST(XMPGraphics, OtherFormatsCannotTakeAPacket) {
    test::TScratchDir dir;
    test::WriteFile(dir / "a.txt", test::BytesOf("text"));
    TXMPPacket packet;
    // Saving into an unsupported format raises and leaves the file's bytes as they were.
    EXPECT_THROW(packet.SaveToGraphic((dir / "a.txt").string()), EUnsupportedGraphicFormat);
    EXPECT_EQ(test::ReadFile(dir / "a.txt"), test::BytesOf("text"));
}

using test::TPicture;

TEST(XMPGraphics, PictureObjectsAreUpdatedThroughMemory) {
    // The picture starts as a JPEG with no packet; saving and loading go through its in-memory
    // content and not through a file.
    TPicture picture(test::Jpeg({test::Segment(0xE0, Bytes(14, 0))}));
    TXMPPacket packet;
    packet.FindOrAddSchema(xsDublinCore)->AddProperty("format")->WriteValue("image/jpeg");
    packet.SaveToGraphic(picture);
    TXMPPacket reread;
    EXPECT_TRUE(reread.LoadFromGraphic(picture));
    EXPECT_EQ(Format(reread), "image/jpeg");
}

// Packet text without the xpacket start, as it comes from a file or a caller.
const std::string BarePacket =
    "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
    "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
    "<rdf:Description xmlns:dc=\"http://purl.org/dc/elements/1.1/\" dc:format=\"image/jpeg\"/></rdf:RDF>"
    "</x:xmpmeta>";

// Wraps text in a metadata block whose data stream holds exactly those bytes.
std::shared_ptr<TMetadataBlock> BlockOf(const std::string& text) {
    auto block = std::make_shared<TMetadataBlock>();
    block->Data().WriteBuffer(text.data(), static_cast<int64_t>(text.size()));
    return block;
}

// Every way of giving the packet text without an xpacket start must still produce a packet that a
// reader finds again in both JPEG and PSD. This includes text led by an XML declaration and a lazy
// block led by the XMP signature.
TEST(XMPGraphics, TextWithoutAnXpacketStartIsFoundInThePictureItIsWrittenInto) {
    test::TScratchDir dir;
    test::WriteFile(dir / "bare.xmp", test::BytesOf(BarePacket));
    struct Case {
        const char* name;
        std::function<void(TXMPPacket&)> fill;
    };
    const Case cases[] = {
        {"LoadFromStream",
         [](TXMPPacket& p) {
             auto stream = test::StreamOf(test::BytesOf(BarePacket));
             p.LoadFromStream(*stream);
         }},
        {"LoadFromFile", [&](TXMPPacket& p) { p.LoadFromFile((dir / "bare.xmp").string()); }},
        {"SetRawXML", [](TXMPPacket& p) { p.SetRawXML(BarePacket); }},
        {"SetRawXMLWithDeclaration",
         [](TXMPPacket& p) { p.SetRawXML("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + BarePacket); }},
        {"AssignedFromAnotherPacket",
         [](TXMPPacket& p) {
             TXMPPacket other;
             other.SetRawXML(BarePacket);
             p.Assign(&other);
         }},
        {"LazyBlock", [](TXMPPacket& p) { p.SetDataToLazyLoad(BlockOf(BarePacket)); }},
        {"LazyBlockWithSignature",
         [](TXMPPacket& p) {
             // The block begins with the same 29-byte signature that a JPEG APP1 payload carries.
             p.SetDataToLazyLoad(BlockOf(std::string("http://ns.adobe.com/xap/1.0/\0", 29) + BarePacket));
         }},
    };
    const std::pair<const char*, Bytes> pictures[] = {
        {"jpeg", test::Jpeg({test::Segment(0xE0, Bytes(14, 0))})},
        {"psd", Psd(test::SavedBlocks({test::AdobeBlock(1005, {1, 2})}))},
    };
    for (const auto& c : cases) {
        for (const auto& [format, bytes] : pictures) {
            SCOPED_TRACE(std::string(c.name) + " into " + format);
            TXMPPacket packet;
            c.fill(packet);
            TPicture picture(bytes);
            packet.SaveToGraphic(picture);
            // APP0 is not an APP1 segment, so the only APP1 segment in the saved JPEG is the new
            // XMP one.
            if (std::string(format) == "jpeg") {
                EXPECT_EQ(App1Kinds(picture.Content), std::vector<std::string>{"xmp"});
            }
            TXMPPacket reread;
            EXPECT_TRUE(reread.LoadFromGraphic(picture));
            EXPECT_EQ(Format(reread), "image/jpeg");
            // The text the packet keeps is what the picture holds.
            EXPECT_EQ(reread.RawXML(), packet.RawXML());
        }
    }
}

// Block data that does not parse as a packet is still written out byte for byte, and the packet
// does not count as empty.
TEST(XMPGraphics, ALazyBlockThatDoesNotReadIsWrittenAsItIs) {
    TXMPPacket packet;
    packet.SetDataToLazyLoad(BlockOf("not a packet, but kept as given"));
    TMemoryStream out;
    packet.SaveToStream(out);
    EXPECT_EQ(test::ContentOf(out), test::BytesOf("not a packet, but kept as given"));
    EXPECT_FALSE(packet.Empty());
}

TEST(XMPGraphics, CorpusPacketsLoadAndComeBackUnchanged) {
    int withPacket = 0;
    // Files without a packet are skipped; at least five must carry one so that the round trip is
    // exercised.
    for (const auto& file : test::CorpusJpegs()) {
        SCOPED_TRACE(file.filename().string());
        TXMPPacket packet;
        ASSERT_TRUE(packet.LoadFromGraphic(file.string()));
        if (packet.Empty()) continue;
        ++withPacket;
        EXPECT_GT(packet.SchemaCount(), 0);
        // The regenerated text reads back into the same model.
        TXMPPacket regenerated;
        // Clearing the cache makes RawXML regenerate the text from the parsed model instead of
        // returning the loaded text.
        packet.ResetRawXMLCache();
        regenerated.SetRawXML(packet.RawXML());
        EXPECT_EQ(regenerated.SchemaCount(), packet.SchemaCount());
        regenerated.ResetRawXMLCache();
        // With both caches cleared, the regenerated texts match, so serializing the model is
        // stable across one round trip.
        EXPECT_EQ(regenerated.RawXML(), packet.RawXML());
    }
    EXPECT_GE(withPacket, 5);
}

}  // namespace
}  // namespace lumivo
