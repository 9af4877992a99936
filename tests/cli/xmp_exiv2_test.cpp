// Packets generated anew from the model, read by exiv2's XMP toolkit, an independent reader: the
// packet written from whatever the library reads must parse there without a warning, and show the
// values the packet it was read from shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "exif/base/signatures.h"
#include "support/cli_runner.h"
#include "support/test_support.h"

namespace lumivo {
namespace {

namespace fs = std::filesystem;
using test::Bytes;

// exiv2 reads a JPEG's packet as it is: a sidecar file would also have it turn XMP values into
// Exif tags, and warn about values, not about the packet.
fs::path InJPEG(const fs::path& folder, const std::string& packet) {
    fs::path file = folder / "packet.jpg";
    test::WriteFile(file, test::Jpeg({test::Segment(0xE1, test::Concat({test::BytesOf(XMPSignature),
                                                                        test::BytesOf(packet)}))}));
    return file;
}

// What exiv2 says on standard error while reading the file's XMP.
std::string Exiv2Complaints(const fs::path& file) {
    // Braced, as the runner sends the command's own standard error away.
    return test::RunCommand("{ exiv2 -px " + test::ShellQuote(file.string()) + " 2>&1 >/dev/null; }").out;
}

// The XMP values exiv2 reads, one line each, sorted: the writer orders schemas by namespace. The
// model keeps a language only on the items of an Alt array, so exiv2's other xml:lang qualifiers
// are left out.
std::vector<std::string> Exiv2Values(const fs::path& file) {
    std::istringstream text(test::RunCommand("exiv2 -px " + test::ShellQuote(file.string())).out);
    std::vector<std::string> lines;
    for (std::string line; std::getline(text, line);) {
        if (line.find("xml:lang ") == std::string::npos && line.rfind("Xmp.xml.lang ", 0) != 0)
            lines.push_back(line);
    }
    std::sort(lines.begin(), lines.end());
    return lines;
}

std::string Regenerated(const fs::path& file) {
    test::TRun run = test::RunCli({"xmp", "--regenerate", file.string()});
    EXPECT_EQ(run.status, 0);
    return run.out;
}

std::vector<fs::path> FilesIn(const fs::path& folder) {
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(folder)) files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

TEST(RegeneratedPackets, ParseInExiv2WithoutAWarningForEveryCorpusAndFuzzPacket) {
    const fs::path source = LUMIVO_SOURCE_DIR;
    std::vector<fs::path> packets;
    for (const fs::path& file : test::CorpusJpegs()) packets.push_back(file);
    for (const char* file : {"psd/exiv2-photoshop.psd", "tiff/Arbitro.tiff", "xmp/BlueSquare.xmp"})
        packets.push_back(test::CorpusDir() / file);
    for (const fs::path& folder : {source / "fuzz" / "seeds" / "xmp_packet",
                                   source / "tests" / "fuzz-regressions" / "xmp_packet"}) {
        for (const fs::path& file : FilesIn(folder)) packets.push_back(file);
    }
    int regenerated = 0;
    for (const fs::path& file : packets) {
        SCOPED_TRACE(file.filename().string());
        std::string packet = Regenerated(file);
        // Pictures without a packet print nothing.
        if (packet.empty()) continue;
        ++regenerated;
        test::TScratchDir dir;
        EXPECT_EQ(Exiv2Complaints(InJPEG(dir.Path(), packet)), "");
    }
    EXPECT_GE(regenerated, 12);
}

TEST(RegeneratedPackets, ShowExiv2TheValuesOfTheCorpusPackets) {
    for (const fs::path& file : test::CorpusJpegs()) {
        SCOPED_TRACE(file.filename().string());
        std::string packet = Regenerated(file);
        if (packet.empty()) continue;
        test::TScratchDir dir;
        fs::path original = dir / "original.jpg";
        // The picture's own packet alone, so that exiv2 shows nothing taken from its Exif data.
        test::WriteFile(original, test::Jpeg({test::Segment(
                                      0xE1, test::Concat({test::BytesOf(XMPSignature),
                                                          test::BytesOf(test::RunCli({"xmp", file.string()}).out)}))}));
        EXPECT_EQ(Exiv2Values(InJPEG(dir.Path(), packet)), Exiv2Values(original));
    }
}

struct RDFAttributeCase {
    const char* name;
    // Attributes of the rdf:Description, and the property elements inside it.
    const char* descriptionAttributes;
    const char* body;
    // The packet's one schema as `xmp --json` shows it.
    const char* schema;
};

class RDFAttributes : public testing::TestWithParam<RDFAttributeCase> {};

std::string PacketOf(const RDFAttributeCase& c) {
    return std::string("<?xpacket begin=\"\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>"
                       "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
                       "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
                       "<rdf:Description rdf:about=\"\" xmlns:xmpMM=\"http://ns.adobe.com/xap/1.0/mm/\" "
                       "xmlns:stRef=\"http://ns.adobe.com/xap/1.0/sType/ResourceRef#\"") +
           c.descriptionAttributes + ">" + c.body +
           "</rdf:Description></rdf:RDF></x:xmpmeta><?xpacket end=\"w\"?>";
}

// RDF's own attributes and xml: attributes say what a node is; none of them is ever a field, and
// the packet written from the model is RDF that exiv2 reads as the original.
TEST_P(RDFAttributes, AreNeverFieldsAndComeBackAsExiv2ReadsThem) {
    const auto& c = GetParam();
    test::TScratchDir dir;
    fs::path original = InJPEG(dir.Path(), PacketOf(c));
    ASSERT_EQ(Exiv2Complaints(original), "") << "the fixture itself is not XMP";
    test::TRun model = test::RunCli({"xmp", "--json", original.string()});
    ASSERT_EQ(model.status, 0);
    EXPECT_EQ(nlohmann::json::parse(model.out)["schemas"][0]["properties"], nlohmann::json::parse(c.schema));

    std::string packet = Regenerated(original);
    fs::path copy = dir / "regenerated.jpg";
    test::WriteFile(copy, test::Jpeg({test::Segment(0xE1, test::Concat({test::BytesOf(XMPSignature),
                                                                        test::BytesOf(packet)}))}));
    EXPECT_EQ(Exiv2Complaints(copy), "") << packet;
    EXPECT_EQ(Exiv2Values(copy), Exiv2Values(original)) << packet;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RDFAttributes,
    testing::Values(
        RDFAttributeCase{"ResourceIsTheValue", "",
                         "<xmpMM:DocumentID rdf:resource=\"uuid:5D2A&amp;1\"/>",
                         R"([{"name": "DocumentID", "kind": "simple", "value": "uuid:5D2A&1"}])"},
        RDFAttributeCase{"ResourceInABagItem", "",
                         "<xmpMM:Manifest><rdf:Bag><rdf:li rdf:resource=\"http://e.org/a\"/>"
                         "<rdf:li>b</rdf:li></rdf:Bag></xmpMM:Manifest>",
                         R"([{"name": "Manifest", "kind": "bag", "items": [
                             {"name": "", "kind": "simple", "value": "http://e.org/a"},
                             {"name": "", "kind": "simple", "value": "b"}]}])"},
        RDFAttributeCase{"IDAndDatatypeOnAValue", "",
                         "<xmpMM:VersionID rdf:ID=\"v\" "
                         "rdf:datatype=\"http://www.w3.org/2001/XMLSchema#string\">7</xmpMM:VersionID>",
                         R"([{"name": "VersionID", "kind": "simple", "value": "7"}])"},
        RDFAttributeCase{"NodeIDOnAnEmptyValue", "", "<xmpMM:InstanceID rdf:nodeID=\"n1\"/>",
                         R"([{"name": "InstanceID", "kind": "simple", "value": ""}])"},
        RDFAttributeCase{"FieldsAsAttributesBesideRDFOnes", "",
                         "<xmpMM:DerivedFrom rdf:ID=\"d\" stRef:documentID=\"doc\" xml:lang=\"en\"/>",
                         R"([{"name": "DerivedFrom", "kind": "structure", "items": [
                             {"name": "documentID", "kind": "simple", "value": "doc"}]}])"},
        RDFAttributeCase{"NodeIDOnAnInnerDescription", "",
                         "<xmpMM:DerivedFrom><rdf:Description rdf:nodeID=\"x\" "
                         "stRef:instanceID=\"i\"><stRef:documentID>doc</stRef:documentID>"
                         "</rdf:Description></xmpMM:DerivedFrom>",
                         R"([{"name": "DerivedFrom", "kind": "structure", "items": [
                             {"name": "instanceID", "kind": "simple", "value": "i"},
                             {"name": "documentID", "kind": "simple", "value": "doc"}]}])"},
        RDFAttributeCase{"AboutOnAnInnerDescription", "",
                         "<xmpMM:DerivedFrom><rdf:Description rdf:about=\"\" stRef:instanceID=\"i\"/>"
                         "</xmpMM:DerivedFrom>",
                         R"([{"name": "DerivedFrom", "kind": "structure", "items": [
                             {"name": "instanceID", "kind": "simple", "value": "i"}]}])"},
        RDFAttributeCase{"ParseTypeResource", "",
                         "<xmpMM:DerivedFrom rdf:parseType=\"Resource\" xml:lang=\"en\">"
                         "<stRef:documentID>doc</stRef:documentID></xmpMM:DerivedFrom>",
                         R"([{"name": "DerivedFrom", "kind": "structure", "items": [
                             {"name": "documentID", "kind": "simple", "value": "doc"}]}])"},
        RDFAttributeCase{"LanguageOnTheDescription", " xml:lang=\"en\" xmpMM:DocumentID=\"d\"", "",
                         R"([{"name": "DocumentID", "kind": "simple", "value": "d"}])"}),
    [](const auto& tc) { return tc.param.name; });

}  // namespace
}  // namespace lumivo
