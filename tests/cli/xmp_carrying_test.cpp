// XMP that phones and other tools write, carried by restore and write into JPEG files and read
// back by exiv2 and exiftool: a packet without the xpacket wrapper, a packet continued in
// extended-XMP segments, and a packet in UTF-16.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "exif/base/jpeg_header_parser.h"
#include "exif/base/signatures.h"
#include "restore/picture_fixtures.h"
#include "support/cli_runner.h"
#include "support/test_support.h"

namespace lumivo {
namespace {

namespace fs = std::filesystem;
using test::Bytes;

// Every test builds its sources and destinations from this photo, which has Exif data and no XMP
// packet.
const fs::path Photo = test::CorpusDir() / "jpeg" / "Canon_40D.jpg";

// The signature is followed directly by the payload, and the whole is wrapped as a segment with
// marker 0xE1.
Bytes App1(std::string_view signature, const Bytes& rest) {
    return test::Segment(0xE1, test::Concat({test::BytesOf(signature), rest}));
}

// The photo (which has Exif data and no packet) with the segments right behind its SOI marker.
Bytes PhotoWith(const Bytes& segments, const fs::path& photo = Photo) {
    // Offset 2 is just past the two-byte SOI marker, so the added segments come before the photo's
    // own segments.
    Bytes bytes = test::ReadFile(photo);
    bytes.insert(bytes.begin() + 2, segments.begin(), segments.end());
    return bytes;
}

// The payloads of a file's APP1 segments, in file order.
std::vector<Bytes> App1Payloads(const fs::path& file) {
    // Only APP1 segments are scanned, and each payload is taken without the segment's marker and
    // length.
    auto stream = test::StreamOf(test::ReadFile(file));
    std::vector<Bytes> payloads;
    for (const auto& segment : ScanJPEGSegments(*stream, {0xE1})) payloads.push_back(test::ContentOf(segment->Data()));
    return payloads;
}

// Characters are compared as unsigned bytes, so a signature with bytes above 0x7F still matches.
// An empty start matches any payload.
bool StartsWith(const Bytes& bytes, std::string_view start) {
    return bytes.size() >= start.size() && std::equal(start.begin(), start.end(), bytes.begin(),
                                                      [](char a, uint8_t b) { return static_cast<uint8_t>(a) == b; });
}

// exiftool's XMP values of a file as JSON, without the file's name and the pixel size a restore
// gives the destination.
nlohmann::json ExiftoolXMP(const fs::path& file) {
    // exiftool -j prints a JSON array with one object per file; the single file's object is taken,
    // and its path is removed so source and destination can be compared.
    test::TRun run = test::RunCommand("exiftool -j -G1 -XMP:all " + test::ShellQuote(file.string()));
    EXPECT_EQ(run.status, 0);
    nlohmann::json values = nlohmann::json::parse(run.out).at(0);
    for (const char* key : {"SourceFile", "XMP-exif:PixelXDimension", "XMP-exif:PixelYDimension",
                            "XMP-exif:ExifImageWidth", "XMP-exif:ExifImageHeight"})
        values.erase(key);
    return values;
}

// exiv2's XMP lines of a file, without the pixel size a restore gives the destination.
std::vector<std::string> Exiv2XMP(const fs::path& file) {
    // The lines are sorted, so the comparison does not depend on the order in which exiv2 lists
    // the properties.
    std::istringstream text(test::RunCommand("exiv2 -px " + test::ShellQuote(file.string())).out);
    std::vector<std::string> lines;
    for (std::string line; std::getline(text, line);) {
        if (line.find("PixelXDimension") == std::string::npos && line.find("PixelYDimension") == std::string::npos)
            lines.push_back(line);
    }
    std::sort(lines.begin(), lines.end());
    return lines;
}

// Restores the source into an edited copy of the photo, or writes it into one.
fs::path Carried(const fs::path& dir, const Bytes& source, const std::string& command,
                 const Bytes& destinationSegments = {}) {
    // The destination is named after the command, e.g. restore.jpg. Any destination segments go
    // right after its SOI marker, and its path is returned even when the run failed.
    test::WriteFile(dir / "source.jpg", source);
    fs::path destination = dir / (command + ".jpg");
    Bytes edited = test::EditedCopy(Photo);
    edited.insert(edited.begin() + 2, destinationSegments.begin(), destinationSegments.end());
    test::WriteFile(destination, edited);
    test::TRun run = test::RunCli({command, (dir / "source.jpg").string(), destination.string()});
    EXPECT_EQ(run.status, 0) << run.out;
    return destination;
}

// Each carrying test runs for both commands.
const char* const Commands[] = {"restore", "write"};

TEST(PhonePackets, WithoutTheXpacketWrapperAreCarried) {
    const std::string packet =
        "\xEF\xBB\xBF\n<x:xmpmeta xmlns:x=\"adobe:ns:meta/\" x:xmptk=\"Phone\"><rdf:RDF "
        "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"><rdf:Description rdf:about=\"\" "
        "xmlns:GCamera=\"http://ns.google.com/photos/1.0/camera/\" GCamera:MicroVideo=\"1\" "
        "GCamera:MicroVideoOffset=\"3041\"/></rdf:RDF></x:xmpmeta>";
    const Bytes source = PhotoWith(App1(XMPSignature, test::BytesOf(packet)));
    for (const char* command : Commands) {
        SCOPED_TRACE(command);
        test::TScratchDir dir;
        fs::path destination = Carried(dir.Path(), source, command);
        std::vector<std::string> read = Exiv2XMP(dir / "source.jpg");
        // The packet holds two properties, MicroVideo and MicroVideoOffset, so exiv2 must list two
        // lines; fewer would mean the packet without its wrapper was not read.
        ASSERT_EQ(read.size(), 2u);
        EXPECT_EQ(Exiv2XMP(destination), read);
        EXPECT_EQ(ExiftoolXMP(destination), ExiftoolXMP(dir / "source.jpg"));
    }
}

// A packet continued in extended-XMP segments: the main packet names the extension by the MD5
// digest of its text.
constexpr std::string_view ExtensionGUID = "662E4F32962A2689F0ED6FA827D9CA39";

// Three hundred copies of a four-character chunk become a long attribute value, which puts the
// whole text at 1448 bytes; the xmp command test expects that size.
std::string ExtensionText() {
    std::string data;
    for (int i = 0; i < 300; ++i) data += "QUJD";
    return "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
           "<rdf:Description rdf:about=\"\" xmlns:GImage=\"http://ns.google.com/photos/1.0/image/\" "
           "GImage:Mime=\"image/jpeg\" GImage:Data=\"" +
           data + "\"/></rdf:RDF></x:xmpmeta>";
}

// The GUID goes into xmpNote:HasExtendedXMP and the title into dc:title, so the destination's old
// packet can be told apart from the source's.
Bytes MainPacket(std::string_view guid, std::string_view title) {
    return test::BytesOf(
        "<?xpacket begin=\"\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?><x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
        "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"><rdf:Description rdf:about=\"\" "
        "xmlns:xmpNote=\"http://ns.adobe.com/xmp/note/\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\" "
        "xmpNote:HasExtendedXMP=\"" +
        std::string(guid) + "\"><dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">" + std::string(title) +
        "</rdf:li></rdf:Alt></dc:title></rdf:Description></rdf:RDF></x:xmpmeta><?xpacket end=\"w\"?>");
}

// The most significant byte comes first: 1448 becomes 00 00 05 A8.
Bytes BigEndian32(uint32_t value) {
    return {static_cast<uint8_t>(value >> 24), static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 8),
            static_cast<uint8_t>(value)};
}

// The extension's text from offset to offset + size as one segment.
Bytes ExtensionPart(std::string_view guid, const std::string& text, uint32_t offset, uint32_t size) {
    return App1(XMPExtensionSignature,
                test::Concat({test::BytesOf(guid), BigEndian32(static_cast<uint32_t>(text.size())), BigEndian32(offset),
                              test::BytesOf(std::string_view(text).substr(offset, size))}));
}

TEST(ExtendedXMP, TravelsUnchangedAndInOrderWithTheMainPacket) {
    const std::string text = ExtensionText();
    // The 1448-byte text is split into a part of 1000 bytes and one of 448.
    const Bytes first = ExtensionPart(ExtensionGUID, text, 0, 1000),
                second = ExtensionPart(ExtensionGUID, text, 1000, static_cast<uint32_t>(text.size()) - 1000);
    const Bytes source = PhotoWith(test::Concat({App1(XMPSignature, MainPacket(ExtensionGUID, "Main")), first, second}));
    // The destination's own packet and extension are replaced, none of them left beside the new.
    const std::string oldGUID = "00000000000000000000000000000000";
    const Bytes destinationSegments = test::Concat(
        {App1(XMPSignature, MainPacket(oldGUID, "Old")), ExtensionPart(oldGUID, ExtensionText(), 0, 1448)});
    for (const char* command : Commands) {
        SCOPED_TRACE(command);
        test::TScratchDir dir;
        fs::path destination = Carried(dir.Path(), source, command, destinationSegments);
        std::vector<Bytes> payloads = App1Payloads(destination);
        std::vector<Bytes> extension;
        // payloads.size() stands for "no main packet found", and only the first main packet's
        // index is kept.
        size_t mainAt = payloads.size();
        for (size_t i = 0; i < payloads.size(); ++i) {
            if (StartsWith(payloads[i], XMPExtensionSignature)) extension.push_back(payloads[i]);
            if (StartsWith(payloads[i], XMPSignature) && mainAt == payloads.size()) mainAt = i;
        }
        // Both parts must fit after the main packet before payloads[mainAt + 2] is read.
        ASSERT_LT(mainAt + 2, payloads.size());
        // The parts as stored, right behind the main packet.
        const Bytes firstPayload(first.begin() + 4, first.end()), secondPayload(second.begin() + 4, second.end());
        EXPECT_EQ(extension, (std::vector<Bytes>{firstPayload, secondPayload}));
        EXPECT_EQ(payloads[mainAt + 1], firstPayload);
        EXPECT_EQ(payloads[mainAt + 2], secondPayload);
        nlohmann::json read = ExiftoolXMP(destination);
        EXPECT_EQ(read, ExiftoolXMP(dir / "source.jpg"));
        // What only the extension holds.
        EXPECT_EQ(read.value("XMP-GImage:ImageMimeType", ""), "image/jpeg") << read.dump();
    }
}

TEST(ExtendedXMP, OfAnotherGUIDStaysBehind) {
    const std::string text = ExtensionText();
    // This extension's GUID is not the one the main packet names, so restore drops it; exiftool
    // still reads the same XMP values as in the source.
    const Bytes source = PhotoWith(test::Concat({App1(XMPSignature, MainPacket(ExtensionGUID, "Main")),
                                                 ExtensionPart("11111111111111111111111111111111", text, 0, 1448)}));
    test::TScratchDir dir;
    fs::path destination = Carried(dir.Path(), source, "restore");
    for (const Bytes& payload : App1Payloads(destination))
        EXPECT_FALSE(StartsWith(payload, XMPExtensionSignature));
    EXPECT_EQ(ExiftoolXMP(destination), ExiftoolXMP(dir / "source.jpg"));
}

TEST(ExtendedXMP, IsShownByTheXmpCommand) {
    const std::string text = ExtensionText();
    test::TScratchDir dir;
    test::WriteFile(dir / "extended.jpg",
                    PhotoWith(test::Concat({App1(XMPSignature, MainPacket(ExtensionGUID, "Main")),
                                            ExtensionPart(ExtensionGUID, text, 0, 1000),
                                            ExtensionPart(ExtensionGUID, text, 1000, 448)})));
    test::TRun json = test::RunCli({"xmp", "--json", (dir / "extended.jpg").string()});
    ASSERT_EQ(json.status, 0);
    nlohmann::json parsed = nlohmann::json::parse(json.out);
    // The size reported is the full text length declared in the parts, 1000 + 448 = 1448.
    EXPECT_EQ(parsed["extension"], nlohmann::json::parse(R"({"guid": "662E4F32962A2689F0ED6FA827D9CA39", "size": 1448})"));
    EXPECT_EQ(parsed["encoding"], "UTF-8");
    test::TRun tree = test::RunCli({"xmp", "--tree", (dir / "extended.jpg").string()});
    EXPECT_NE(tree.out.find("extended XMP 662E4F32962A2689F0ED6FA827D9CA39, 1448 bytes\n"), std::string::npos)
        << tree.out;
    // The plain photo has no packet, so both fields come back as JSON null.
    nlohmann::json plain = nlohmann::json::parse(test::RunCli({"xmp", "--json", Photo.string()}).out);
    EXPECT_TRUE(plain["extension"].is_null());
    EXPECT_TRUE(plain["encoding"].is_null());
}

// The packet text in UTF-16, big-endian with its byte-order mark or little-endian without.
Bytes UTF16(const std::string& text, bool bigEndian) {
    // Each character becomes two bytes with a zero high byte, which fits only the ASCII text used
    // here. Only the big-endian form gets the FE FF byte-order mark.
    Bytes out;
    if (bigEndian) out = {0xFE, 0xFF};
    for (char c : text) {
        uint8_t byte = static_cast<uint8_t>(c);
        if (bigEndian) out.insert(out.end(), {0, byte});
        else out.insert(out.end(), {byte, 0});
    }
    return out;
}

TEST(UTF16Packets, AreCarriedAsStoredAndNamedByTheXmpCommand) {
    const std::string packet =
        "<?xpacket begin=\"\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?><x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
        "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"><rdf:Description rdf:about=\"\" "
        "xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\" xmp:Rating=\"3\" xmp:Label=\"Blue\"/></rdf:RDF></x:xmpmeta>"
        "<?xpacket end=\"w\"?>";
    for (bool bigEndian : {true, false}) {
        SCOPED_TRACE(bigEndian ? "UTF-16BE" : "UTF-16LE");
        // The stored payload is the plain XMP signature followed by the UTF-16 text.
        const Bytes stored = test::Concat({test::BytesOf(XMPSignature), UTF16(packet, bigEndian)});
        const Bytes source = PhotoWith(test::Segment(0xE1, stored));
        for (const char* command : Commands) {
            SCOPED_TRACE(command);
            test::TScratchDir dir;
            fs::path destination = Carried(dir.Path(), source, command);
            std::vector<Bytes> payloads = App1Payloads(destination);
            // The destination must hold a payload identical to the stored one, so the packet is
            // carried without being re-encoded.
            EXPECT_NE(std::find(payloads.begin(), payloads.end(), stored), payloads.end());
            nlohmann::json read = ExiftoolXMP(destination);
            EXPECT_EQ(read, ExiftoolXMP(dir / "source.jpg"));
            // exiftool reads UTF-16 text by its byte-order mark only; the other is shown by its bytes.
            if (bigEndian) {
                EXPECT_EQ(read.value("XMP-xmp:Label", ""), "Blue") << read.dump();
            }
            test::TRun json = test::RunCli({"xmp", "--json", (dir / "source.jpg").string()});
            EXPECT_EQ(json.status, 0);
            // The xmp command names the encoding of the source's packet in its JSON output.
            EXPECT_EQ(nlohmann::json::parse(json.out)["encoding"], bigEndian ? "UTF-16BE" : "UTF-16LE");
            test::TRun text = test::RunCli({"xmp", destination.string()});
            EXPECT_EQ(text.status, 0);
            // The text output reports the packet as unparsed, giving the stored payload's size
            // including the signature.
            EXPECT_EQ(text.out, std::string("XMP packet in ") + (bigEndian ? "UTF-16BE" : "UTF-16LE") +
                                    ", not parsed (" + std::to_string(stored.size()) + " bytes)\n");
        }
    }
}

}  // namespace
}  // namespace lumivo
