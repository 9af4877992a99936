// Packet text in and out: parsing, the generated layout and the cached text.
#include <gtest/gtest.h>

#include <regex>

#include "exif/base/exif_exceptions.h"
#include "exif/xmp/xmp_packet.h"
#include "support/test_support.h"

namespace lumivo {
namespace {

using test::Bytes;

// Used as the rdf namespace in every packet these tests build.
const std::string RDF = "http://www.w3.org/1999/02/22-rdf-syntax-ns#";

// Builds a full packet with id "x" and end "w" and no padding. extraNamespaces is pasted as-is
// into the rdf:RDF start tag, so it must begin with a blank.
std::string Wrapped(const std::string& body, const std::string& extraNamespaces = "") {
    return "<?xpacket begin=\"\" id=\"x\"?>\n<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n<rdf:RDF xmlns:rdf=\"" +
           RDF + "\"" + extraNamespaces + ">\n" + body + "\n</rdf:RDF>\n</x:xmpmeta>\n<?xpacket end=\"w\"?>";
}

// Goes through TryLoadFromStream, so an invalid text shows up as a false return rather than an
// exception.
bool Load(TXMPPacket& packet, const std::string& text) {
    auto stream = test::StreamOf(test::BytesOf(text));
    return packet.TryLoadFromStream(*stream);
}

// Reads back the exact bytes SaveToStream wrote, including the trailing blank after the end
// instruction.
std::string Saved(TXMPPacket& packet) {
    TMemoryStream out;
    packet.SaveToStream(out);
    return std::string(reinterpret_cast<const char*>(out.Memory()), static_cast<size_t>(out.Size()));
}

// Returns null when the schema is absent, so tests can chain it without a separate lookup.
TXMPProperty* Property(TXMPPacket& packet, TXMPKnownNamespace kind, const std::string& name) {
    TXMPSchema* schema = packet.FindSchema(kind);
    return schema != nullptr ? schema->FindProperty(name) : nullptr;
}

// Pins the generated layout: one tab per depth, and one rdf:Description per schema carrying
// rdf:about and its own xmlns. A structure is written as a nested rdf:Description, an Alt item as
// rdf:li with xml:lang, and a single blank follows the end instruction. RawXML must give the same
// text as SaveToStream.
TEST(XMPGenerate, TheLayoutByteForByte) {
    TXMPPacket packet;
    TXMPSchema* exif = packet.FindOrAddSchema(xsExif);
    exif->AddProperty("ExposureTime")->WriteValue("1/125");
    TXMPProperty* flash = exif->AddProperty("Flash");
    flash->SetKind(xpStructure);
    flash->AddSubProperty("Fired")->WriteValue("False");
    TXMPProperty* description = packet.FindOrAddSchema(xsDublinCore)->AddProperty("description");
    description->SetKind(xpAltArray);
    description->AddSubProperty("x-default")->WriteValue("Hello");
    const std::string expected =
        "<?xpacket begin=\"\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
        "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\" VelkExifVersion=\"1.5.2 beta\">\n"
        "\t<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
        "\t\t<rdf:Description rdf:about=\"\" xmlns:exif=\"http://ns.adobe.com/exif/1.0/\">\n"
        "\t\t\t<exif:ExposureTime>1/125</exif:ExposureTime>\n"
        "\t\t\t<exif:Flash>\n"
        "\t\t\t\t<rdf:Description>\n"
        "\t\t\t\t\t<exif:Fired>False</exif:Fired>\n"
        "\t\t\t\t</rdf:Description>\n"
        "\t\t\t</exif:Flash>\n"
        "\t\t</rdf:Description>\n"
        "\t\t<rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\">\n"
        "\t\t\t<dc:description>\n"
        "\t\t\t\t<rdf:Alt>\n"
        "\t\t\t\t\t<rdf:li xml:lang=\"x-default\">Hello</rdf:li>\n"
        "\t\t\t\t</rdf:Alt>\n"
        "\t\t\t</dc:description>\n"
        "\t\t</rdf:Description>\n"
        "\t</rdf:RDF>\n"
        "</x:xmpmeta>\n"
        "<?xpacket end=\"w\"?> ";
    EXPECT_EQ(Saved(packet), expected);
    EXPECT_EQ(packet.RawXML(), expected);
}

// Even an empty packet writes the full wrapper. A Seq filled by WriteValue gets one rdf:li, and
// the characters <, & and " are written as entities in element text.
TEST(XMPGenerate, EmptyPacketsSeqItemsAndEscaping) {
    TXMPPacket packet;
    EXPECT_EQ(Saved(packet),
              "<?xpacket begin=\"\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
              "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\" VelkExifVersion=\"1.5.2 beta\">\n"
              "\t<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
              "\t</rdf:RDF>\n</x:xmpmeta>\n<?xpacket end=\"w\"?> ");
    TXMPSchema* exif = packet.FindOrAddSchema(xsExif);
    TXMPProperty* iso = exif->AddProperty("ISOSpeedRatings");
    iso->SetKind(xpSeqArray);
    iso->WriteValue("100");
    exif->AddProperty("UserComment")->WriteValue("a<b&\"c\"");
    std::string text = Saved(packet);
    EXPECT_NE(text.find("\t\t\t<exif:ISOSpeedRatings>\n\t\t\t\t<rdf:Seq>\n\t\t\t\t\t<rdf:li>100</rdf:li>\n"
                        "\t\t\t\t</rdf:Seq>\n\t\t\t</exif:ISOSpeedRatings>\n"),
              std::string::npos);
    EXPECT_NE(text.find("<exif:UserComment>a&lt;b&amp;&quot;c&quot;</exif:UserComment>"), std::string::npos);
}

// The default namespace (xmlns="…") has no prefix, so regeneration makes one up. Here ns1 is
// already taken by the other namespace, and the made-up prefix is ns2. ResetRawXMLCache makes
// Saved regenerate instead of writing the text as read. The reread checks that the made-up prefix
// resolves to the same URI.
TEST(XMPGenerate, AnOwnNamespaceIsDeclaredAndAMissingPrefixIsMadeUp) {
    TXMPPacket packet;
    ASSERT_TRUE(
        Load(packet,
             Wrapped("<rdf:Description xmlns=\"http://example.com/d/\" xmlns:ns1=\"http://example.com/n/\">"
                     "<Plain>v</Plain><ns1:Other>w</ns1:Other></rdf:Description>")));
    packet.ResetRawXMLCache();
    std::string text = Saved(packet);
    EXPECT_NE(text.find("xmlns:ns2=\"http://example.com/d/\""), std::string::npos);
    EXPECT_NE(text.find("<ns2:Plain>v</ns2:Plain>"), std::string::npos);
    TXMPPacket again;
    ASSERT_TRUE(Load(again, text));
    EXPECT_EQ(again.FindSchema("http://example.com/d/")->FindProperty("Plain")->ReadValue(""), "v");
}

// Every property as a line: kind, own or inherited namespace, name and value.
void Describe(const TXMPPropertyList& properties, size_t depth, std::string& out) {
    for (const auto& p : properties) {
        out += std::string(depth, ' ') + std::to_string(p->Kind()) +
               (p->ParentNamespace() ? " inherits {" : " {") + p->NamespaceInfo().URI() + "}" + p->Name();
        if (p->Kind() == xpSimple) out += "=" + p->ReadValue(std::string());
        out += "\n";
        Describe(p->SubProperties(), depth + 1, out);
    }
}

// Visits schemas in enumerator order, so two packets compare equal only if their schemas enumerate
// alike.
std::string Describe(TXMPPacket& packet) {
    std::string out;
    for (TXMPSchema* schema : packet.GetEnumerator()) {
        out += "{" + schema->NamespaceInfo().URI() + "}\n";
        Describe(schema->Properties(), 1, out);
    }
    return out;
}

// Matches xmlns or xmlns:prefix bound to an empty value in either quote style, allowing blanks
// around '='.
bool DeclaresAnEmptyNamespace(const std::string& text) {
    return std::regex_search(text, std::regex("xmlns(:[^=\\s]*)?\\s*=\\s*(\"\"|'')"));
}

// The input covers fields in no namespace as elements in a Resource struct, as attributes (dc:t),
// inside a nested rdf:Description, and as a nested Resource. The generated text must write them
// bare, without any empty namespace declaration. Reading that text back must give the same model,
// and saving again must give the same bytes.
TEST(XMPGenerate, FieldsInNoNamespaceAreWrittenWithoutAPrefixAndReadBackTheSame) {
    TXMPPacket packet;
    ASSERT_TRUE(
        Load(packet, Wrapped("<rdf:Description xmlns:dc=\"http://purl.org/dc/elements/1.1/\">"
                             "<dc:s rdf:parseType=\"Resource\"><plain>v</plain><dc:q>w</dc:q></dc:s>"
                             "<dc:t plain=\"a\" other=\"b\"/>"
                             "<dc:u><rdf:Description><bare><rdf:Bag><rdf:li>1</rdf:li></rdf:Bag></bare>"
                             "<nested rdf:parseType=\"Resource\"><deeper>d</deeper></nested>"
                             "</rdf:Description></dc:u></rdf:Description>")));
    // The reader gives a field in no namespace an empty URI and prefix.
    TXMPProperty* plain = Property(packet, xsDublinCore, "s")->FindSubProperty("plain");
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->NamespaceInfo().URI(), "");
    EXPECT_EQ(plain->NamespaceInfo().Prefix(), "");
    EXPECT_FALSE(plain->ParentNamespace());
    std::string model = Describe(packet);
    packet.ResetRawXMLCache();
    std::string text = Saved(packet);
    EXPECT_FALSE(DeclaresAnEmptyNamespace(text)) << text;
    // Depth four puts plain inside dc:s; nested sits one level deeper, inside dc:u's
    // rdf:Description.
    EXPECT_NE(text.find("\t\t\t\t<plain>v</plain>\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\t\t\t\t\t<nested>\n"), std::string::npos) << text;
    TXMPPacket again;
    ASSERT_TRUE(Load(again, text)) << text;
    EXPECT_EQ(Describe(again), model);
    again.ResetRawXMLCache();
    EXPECT_EQ(Saved(again), text);
}

// Built in code rather than read. A field given an empty URI is written without a prefix even
// though its record holds "p". A whole schema with an empty URI is left out of the text, so the
// reread packet has no such schema.
TEST(XMPGenerate, APropertyInNoNamespaceIsLeftOutAtTheTopAndWrittenAsAField) {
    TXMPPacket packet;
    TXMPProperty* s = packet.FindOrAddSchema(xsDublinCore)->AddProperty("s");
    s->SetKind(xpStructure);
    TXMPProperty* field = s->AddSubProperty("plain");
    field->NamespaceInfo().Assign("p", "");
    field->WriteValue("v");
    // RDF has no property outside a namespace, and the reader skips one.
    TXMPSchema* none = packet.FindOrAddSchema("");
    // The prefix must be set before AddProperty, or the schema refuses the property.
    none->NamespaceInfo().SetPrefix("p");
    none->AddProperty("top")->WriteValue("t");
    std::string text = Saved(packet);
    EXPECT_FALSE(DeclaresAnEmptyNamespace(text)) << text;
    EXPECT_EQ(text.find("top"), std::string::npos) << text;
    TXMPPacket again;
    ASSERT_TRUE(Load(again, text)) << text;
    EXPECT_EQ(again.FindSchema(""), nullptr);
    TXMPProperty* read = Property(again, xsDublinCore, "s")->FindSubProperty("plain");
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->NamespaceInfo().URI(), "");
    EXPECT_EQ(read->ReadValue(""), "v");
}

// Each element shape maps to a kind. Attributes on rdf:Description become simple properties. A
// nested rdf:Description, rdf:parseType="Resource" and an element with only attributes each become
// a structure. A property element directly inside another (Odd) leaves a simple property with no
// value. Only the Alt item with xml:lang is kept, and Bag items are unnamed and joined with ','.
TEST(XMPParse, ReadsPropertiesOfEveryKind) {
    TXMPPacket packet;
    ASSERT_TRUE(
        Load(packet, Wrapped(R"(<rdf:Description rdf:about="uuid:7" xmlns:exif="http://ns.adobe.com/exif/1.0/"
        xmlns:dc="http://purl.org/dc/elements/1.1/" exif:ExposureTime="1/125">
      <exif:Flash><rdf:Description><exif:Fired>False</exif:Fired></rdf:Description></exif:Flash>
      <exif:Res rdf:parseType="Resource"><exif:X>72</exif:X></exif:Res>
      <exif:Attrs exif:A="1" exif:B="2"/>
      <exif:Odd><exif:Inner>x</exif:Inner></exif:Odd>
      <dc:title><rdf:Alt><rdf:li xml:lang="x-default">Hi</rdf:li><rdf:li>dropped</rdf:li></rdf:Alt></dc:title>
      <dc:subject><rdf:Bag><rdf:li>a</rdf:li><rdf:li>b</rdf:li></rdf:Bag></dc:subject>
    </rdf:Description>)")));
    EXPECT_EQ(packet.AboutAttributeValue(), "uuid:7");
    EXPECT_EQ(Property(packet, xsExif, "ExposureTime")->ReadValue(""), "1/125");
    TXMPProperty* flash = Property(packet, xsExif, "Flash");
    EXPECT_EQ(flash->Kind(), xpStructure);
    EXPECT_EQ(flash->FindSubProperty("Fired")->ReadValue(""), "False");
    TXMPProperty* res = Property(packet, xsExif, "Res");
    EXPECT_EQ(res->Kind(), xpStructure);
    EXPECT_EQ(res->SubPropertyCount(), 1);  // parseType is no field
    TXMPProperty* attrs = Property(packet, xsExif, "Attrs");
    EXPECT_EQ(attrs->Kind(), xpStructure);
    EXPECT_EQ(attrs->FindSubProperty("B")->ReadValue(""), "2");
    TXMPProperty* odd = Property(packet, xsExif, "Odd");
    EXPECT_EQ(odd->Kind(), xpSimple);
    EXPECT_EQ(odd->ReadValue("empty"), "empty");
    TXMPProperty* title = Property(packet, xsDublinCore, "title");
    EXPECT_EQ(title->Kind(), xpAltArray);
    EXPECT_EQ(title->SubPropertyCount(), 1);
    EXPECT_EQ(title->GetSubProperty(0)->Name(), "x-default");
    TXMPProperty* subject = Property(packet, xsDublinCore, "subject");
    EXPECT_EQ(subject->Kind(), xpBagArray);
    EXPECT_EQ(subject->ReadValue(""), "a,b");
    EXPECT_EQ(subject->GetSubProperty(0)->Name(), "");
}

// At the top, rdf:RDF may use any prefix bound to the rdf namespace, and both xmpmeta and xapmeta
// wrappers are accepted. Inside a wrapper, the RDF element must use the rdf prefix itself. Any
// other wrapper name, text that is not XML, and empty text are all rejected.
TEST(XMPParse, AcceptsTheWrappersAndSpellingsPacketsUse) {
    struct Case {
        const char* name;
        std::string text;
        bool valid;
    };
    const std::string description =
        "<rdf:description xmlns:dc=\"http://purl.org/dc/elements/1.1/\" dc:format=\"x\"/>";
    const Case cases[] = {
        {"BareRDF", "<rdf:RDF xmlns:rdf=\"" + RDF + "\">" + description + "</rdf:RDF>", true},
        {"OtherPrefixAtTop", "<r:RDF xmlns:r=\"" + RDF + "\"/>", true},
        {"XapMeta", "<x:xapmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"" + RDF + "\"/></x:xapmeta>",
         true},
        {"OtherPrefixInsideWrapper",
         "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><r:RDF xmlns:r=\"" + RDF + "\"/></x:xmpmeta>", false},
        {"OtherWrapper", "<x:other xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"" + RDF + "\"/></x:other>",
         false},
        {"NotXML", "<?xpacket begin=\"\"?><unclosed>", false},
        {"Empty", "", false},
    };
    for (const auto& c : cases) {
        TXMPPacket packet;
        EXPECT_EQ(Load(packet, c.text), c.valid) << c.name;
    }
    TXMPPacket lower;
    // The lowercase rdf:description is read like rdf:Description.
    ASSERT_TRUE(Load(lower, "<rdf:RDF xmlns:rdf=\"" + RDF + "\">" + description + "</rdf:RDF>"));
    EXPECT_EQ(Property(lower, xsDublinCore, "format")->ReadValue(""), "x");
}

// The signature is 28 characters plus its terminating NUL, 29 bytes in all. The explicit
// string_view length is needed so the NUL is included. The reader skips the signature, accepts 50
// trailing zero bytes and consumes the whole stream.
TEST(XMPParse, SignatureAndZeroBytesAreTolerated) {
    std::string text =
        Wrapped("<rdf:Description xmlns:dc=\"http://purl.org/dc/elements/1.1/\" dc:format=\"x\"/>");
    Bytes data = test::Concat({test::BytesOf(std::string_view("http://ns.adobe.com/xap/1.0/\0", 29)),
                               test::BytesOf(text), Bytes(50, 0)});
    TXMPPacket packet;
    auto stream = test::StreamOf(data);
    ASSERT_TRUE(packet.TryLoadFromStream(*stream));
    EXPECT_EQ(stream->Position(), stream->Size());
    EXPECT_EQ(Property(packet, xsDublinCore, "format")->ReadValue(""), "x");
    // The text is kept as read (zero bytes as blanks), without the signature.
    EXPECT_EQ(Saved(packet), text + std::string(50, ' '));
}

// Without an xpacket start, the XML declaration is dropped, because it may only stand first. The
// rest, comment included, is wrapped in begin and end instructions. The empty rdf:RDF yields no
// schemas.
TEST(XMPParse, TextWithoutAnXpacketInstructionIsKeptAsTheParserWritesItInsideOne) {
    TXMPPacket packet;
    ASSERT_TRUE(
        Load(packet,
             "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
             "xmlns:rdf=\"" +
                 RDF + "\"/><!-- kept --></x:xmpmeta>"));
    // No XML declaration: it may only stand first, where the xpacket start goes.
    EXPECT_EQ(Saved(packet),
              "<?xpacket begin=\"\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n<x:xmpmeta "
              "xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"" +
                  RDF + "\"/><!-- kept --></x:xmpmeta>\n<?xpacket end=\"w\"?> ");
    EXPECT_EQ(packet.SchemaCount(), 0);
    // Text that only has blanks before its xpacket start is kept as read, not wrapped twice.
    TXMPPacket blanks;
    ASSERT_TRUE(Load(blanks, "\n " + Wrapped("")));
    std::string text = Saved(blanks);
    // rfind at position 0 is a starts-with check. The search from offset 3 then makes sure no
    // second begin instruction was added.
    EXPECT_EQ(text.rfind("\n <?xpacket begin=\"\" id=\"x\"?>", 0), 0u);
    EXPECT_EQ(text.find("<?xpacket begin", 3), std::string::npos);
}

// An unchanged packet is saved as read plus one blank. Removing a property forces regeneration,
// which drops it and keeps the rest.
TEST(XMPParse, UnchangedPacketsAreWrittenAsReadAndEditsRegenerate) {
    std::string text = Wrapped(
        "<rdf:Description xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:format>x</dc:format>"
        "<dc:source>s</dc:source></rdf:Description>");
    TXMPPacket packet;
    ASSERT_TRUE(Load(packet, text));
    EXPECT_EQ(Saved(packet), text + " ");
    packet.RemoveProperty(xsDublinCore, "source");
    std::string regenerated = Saved(packet);
    EXPECT_EQ(regenerated.find("dc:source"), std::string::npos);
    EXPECT_NE(regenerated.find("<dc:format>x</dc:format>"), std::string::npos);
}

// Header is a fragment searched for in the regenerated text, not the whole start tag.
struct ToolkitCase {
    const char* Name;
    const char* MetaAttributes;  // on x:xmpmeta
    const char* Toolkit;         // as read
    const char* Header;          // the regenerated x:xmpmeta start tag
};

class XMPToolkit : public testing::TestWithParam<ToolkitCase> {};

// Readers show the tool that wrote a packet as one of its values; a regenerated packet keeps it.
TEST_P(XMPToolkit, ARegeneratedPacketKeepsTheToolThatWroteIt) {
    const ToolkitCase& c = GetParam();
    std::string text = "<?xpacket begin=\"\" id=\"x\"?>\n<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"" +
                       std::string(c.MetaAttributes) + ">\n<rdf:RDF xmlns:rdf=\"" + RDF +
                       "\">\n<rdf:Description xmlns:dc=\"http://purl.org/dc/elements/1.1/\">"
                       "<dc:format>x</dc:format><dc:source>s</dc:source></rdf:Description>\n</rdf:RDF>\n"
                       "</x:xmpmeta>\n<?xpacket end=\"w\"?>";
    TXMPPacket packet;
    ASSERT_TRUE(Load(packet, text));
    EXPECT_EQ(packet.Toolkit(), c.Toolkit);
    packet.RemoveProperty(xsDublinCore, "source");
    std::string regenerated = Saved(packet);
    EXPECT_NE(regenerated.find(c.Header), std::string::npos) << regenerated;
    TXMPPacket again;
    ASSERT_TRUE(Load(again, regenerated));
    EXPECT_EQ(again.Toolkit(), c.Toolkit);
    packet.Clear();
    EXPECT_EQ(packet.Toolkit(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, XMPToolkit,
    testing::Values(
        ToolkitCase{"None", "", "", "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\" VelkExifVersion="},
        ToolkitCase{"Adobe", " x:xmptk=\"3.1.2-113\"", "3.1.2-113",
                    "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\" x:xmptk=\"3.1.2-113\" VelkExifVersion="},
        ToolkitCase{"NeedsEscaping", " x:xmptk=\"A &amp; B &quot;1&quot;\"", "A & B \"1\"",
                    "x:xmptk=\"A &amp; B &quot;1&quot;\""},
        ToolkitCase{"OtherNamespaceIsNotIt", " xmlns:y=\"urn:y\" y:xmptk=\"9\"", "",
                    "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\" VelkExifVersion="}),
    [](const testing::TestParamInfo<ToolkitCase>& p) { return std::string(p.param.Name); });

// A value made only of blanks, and blanks around text, are kept exactly. Whitespace between
// elements is dropped, so the Bag holds 2 items rather than picking up text nodes.
TEST(XMPParse, BlankValuesStayWhileTheLayoutBetweenElementsGoes) {
    TXMPPacket packet;
    ASSERT_TRUE(Load(packet, Wrapped("<rdf:Description xmlns:dc=\"http://purl.org/dc/elements/1.1/\">\n"
                                     "  <dc:format> </dc:format>\n"
                                     "  <dc:source>\n\t text \n</dc:source>\n"
                                     "  <dc:subject>\n    <rdf:Bag>\n      <rdf:li>a</rdf:li>\n"
                                     "      <rdf:li>  </rdf:li>\n    </rdf:Bag>\n  </dc:subject>\n"
                                     "</rdf:Description>")));
    EXPECT_EQ(Property(packet, xsDublinCore, "format")->ReadValue("missing"), " ");
    EXPECT_EQ(Property(packet, xsDublinCore, "source")->ReadValue(""), "\n\t text \n");
    TXMPProperty* subject = Property(packet, xsDublinCore, "subject");
    ASSERT_EQ(subject->SubPropertyCount(), 2);
    EXPECT_EQ(subject->GetSubProperty(0)->ReadValue(""), "a");
    EXPECT_EQ(subject->GetSubProperty(1)->ReadValue("missing"), "  ");
}

// Padding and the closing instruction are skipped when parsing; a text is valid or not exactly as
// it would be if they were read.
TEST(XMPParse, PaddingAndTheEndInstructionDecideNothing) {
    const std::string body =
        "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"" + RDF +
        "\"><rdf:Description xmlns:dc=\"http://purl.org/dc/elements/1.1/\" dc:format=\"f\"/></rdf:RDF>"
        "</x:xmpmeta>";
    const std::string begin = "<?xpacket begin=\"\" id=\"x\"?>";
    const std::string padding(4000, ' ');
    struct TCase {
        const char* name;
        std::string text;
        bool valid;
    };
    // TargetRunsOn is an instruction with another target and is accepted like any other. In
    // InsideAnotherInstruction, the foo instruction runs to the first "?>", so the padding and end
    // are inside it; a lone '>' does not close it either. RootLeftOpen cuts the 12 characters of
    // "</x:xmpmeta>", and the unclosed comment in InsideAComment keeps the root from closing.
    const TCase cases[] = {
        {"PaddedWithEnd", begin + body + padding + "\n<?xpacket end=\"w\"?>", true},
        {"BlanksBehindTheEnd", begin + body + padding + "<?xpacket end=\"w\"?>  \n\t", true},
        {"EndWithoutPadding", begin + body + "<?xpacket end=\"r\"?>", true},
        {"BareTarget", begin + body + padding + "<?xpacket?>", true},
        {"UnclosedEnd", begin + body + padding + "<?xpacket end=\"w\"", false},
        {"TextAfterTheEnd", begin + body + padding + "<?xpacket end=\"w\"?>x", false},
        {"TwoClosings", begin + body + padding + "<?xpacket end=\"w\"?>?>", false},
        {"TargetRunsOn", begin + body + padding + "<?xpacketend?>", true},
        {"RootLeftOpen", begin + body.substr(0, body.size() - 12) + padding + "<?xpacket end=\"w\"?>", false},
        {"InsideAComment", begin + body + "<!--" + padding + "<?xpacket end=\"w\"?>", false},
        {"ControlCharacterInTheEnd", begin + body + padding + "<?xpacket end=\"\x01\"?>", false},
        {"InsideAnotherInstruction", begin + body + "<?foo " + padding + "<?xpacket end=\"w\"?>", true},
        {"AfterAnInstructionWithAnAngle", begin + body + "<?foo > " + padding + "<?xpacket end=\"w\"?>",
         true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TXMPPacket packet;
        EXPECT_EQ(Load(packet, c.text), c.valid);
        if (c.valid) {
            EXPECT_EQ(Property(packet, xsDublinCore, "format")->ReadValue(""), "f");
            // The saved text is the input plus one blank, unless it already ends in a blank.
            EXPECT_EQ(Saved(packet), c.text + (c.text.back() == ' ' ? "" : " "));  // kept whole
        }
    }
}

// With the windows-1252 declaration, the single byte 0xE9 is stored as the two-byte UTF-8 sequence
// C3 A9.
TEST(XMPParse, ASingleByteEncodingWithASCIIMarkupIsRead) {
    TXMPPacket packet;
    ASSERT_TRUE(Load(packet, "<?xml version=\"1.0\" encoding=\"windows-1252\"?>" +
                                 Wrapped("<rdf:Description xmlns:dc=\"http://purl.org/dc/elements/1.1/\" "
                                         "dc:format=\"caf\xE9\"/>")));
    EXPECT_EQ(Property(packet, xsDublinCore, "format")->ReadValue(""), "caf\xC3\xA9");
}

// Clear must also drop the text that was read, or rdf:about from it would come back on save.
// Replacing the content through a pending block saves that block's text exactly, with no blank
// added.
TEST(XMPParse, AClearedPacketWritesNoneOfTheTextItHad) {
    // Read text without any property leaves no schema behind, only the kept text.
    std::string empty = Wrapped("<rdf:Description rdf:about=\"\"/>");
    std::string other = Wrapped(
        "<rdf:Description xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:format>new</dc:format>"
        "</rdf:Description>");
    TXMPPacket cleared;
    ASSERT_TRUE(Load(cleared, empty));
    ASSERT_EQ(cleared.SchemaCount(), 0);
    cleared.Clear();
    EXPECT_EQ(Saved(cleared).find("rdf:about"), std::string::npos);

    TXMPPacket replaced;
    ASSERT_TRUE(Load(replaced, empty));
    auto block = std::make_shared<TMetadataBlock>();
    block->Data().WriteBuffer(other.data(), static_cast<int64_t>(other.size()));
    replaced.SetDataToLazyLoad(block);
    EXPECT_EQ(Saved(replaced), other);
}

// A failed load returns false and leaves the earlier model in place, while SetRawXML reports the
// same failure by throwing.
TEST(XMPParse, InvalidPacketsKeepTheOldContent) {
    TXMPPacket packet;
    packet.FindOrAddSchema(xsExif)->AddProperty("Keep")->WriteValue("me");
    EXPECT_FALSE(Load(packet, "<?xpacket begin=\"\"?><x:xmpmeta"));
    EXPECT_EQ(Property(packet, xsExif, "Keep")->ReadValue(""), "me");
    try {
        packet.SetRawXML("not xml at all");
        FAIL() << "no exception";
    } catch (const EInvalidXMPPacket& e) {
        EXPECT_EQ(e.Message(), "XMP packet is not valid");
    }
}

struct THostileCase {
    const char* name;
    std::string text;
};

// Ten entity levels, each made of ten references to the one before, starting from 10 characters.
// Fully expanded, j would be 10^10 characters, and the packet must fail instead.
std::string EntityBomb() {
    std::string dtd = "<!DOCTYPE x [<!ENTITY a \"aaaaaaaaaa\">";
    for (int i = 1; i < 10; ++i) {
        std::string name = std::string(1, static_cast<char>('a' + i));
        std::string prev = std::string(1, static_cast<char>('a' + i - 1));
        dtd += "<!ENTITY " + name + " \"";
        for (int k = 0; k < 10; ++k) dtd += "&" + prev + ";";
        dtd += "\">";
    }
    dtd += "]>";
    return dtd + "<rdf:RDF xmlns:rdf=\"" + RDF +
           "\"><rdf:Description xmlns:dc=\"http://purl.org/dc/elements/1.1/\" "
           "dc:format=\"&j;\"/></rdf:RDF>";
}

// 5000 nested elements inside one property must be rejected rather than read.
std::string DeepNesting() {
    std::string open, close;
    for (int i = 0; i < 5000; ++i) {
        open += "<dc:a>";
        close = "</dc:a>" + close;
    }
    return Wrapped("<rdf:Description xmlns:dc=\"http://purl.org/dc/elements/1.1/\">" + open + close +
                   "</rdf:Description>");
}

class XMPHostile : public testing::TestWithParam<THostileCase> {};

// Every case must fail through the return value, without an exception, and leave the packet empty.
TEST_P(XMPHostile, FailsCleanly) {
    TXMPPacket packet;
    EXPECT_FALSE(Load(packet, GetParam().text));
    EXPECT_TRUE(packet.Empty());
}

// The cases are: an external entity, a 12,000,000-byte attribute value, C3 followed by '(' (not a
// continuation byte, so invalid UTF-8), and an encoding name no decoder knows.
INSTANTIATE_TEST_SUITE_P(
    Cases, XMPHostile,
    testing::Values(
        THostileCase{"EntityExpansion", EntityBomb()},
        THostileCase{"ExternalEntity",
                     "<!DOCTYPE x [<!ENTITY e SYSTEM \"file:///etc/passwd\">]><rdf:RDF xmlns:rdf=\"" + RDF +
                         "\">&e;</rdf:RDF>"},
        THostileCase{"DeepNesting", DeepNesting()},
        THostileCase{"HugeAttribute",
                     Wrapped("<rdf:Description xmlns:dc=\"http://purl.org/dc/elements/1.1/\" dc:format=\"" +
                             std::string(12'000'000, 'a') + "\"/>")},
        THostileCase{
            "BrokenUTF8",
            Wrapped(
                "<rdf:Description xmlns:dc=\"http://purl.org/dc/elements/1.1/\" dc:format=\"\xC3\x28\"/>")},
        THostileCase{
            "WrongDeclaredEncoding",
            "<?xml version=\"1.0\" encoding=\"nonsense-encoding\"?><rdf:RDF xmlns:rdf=\"" + RDF + "\"/>"}),
    [](const auto& tc) { return tc.param.name; });

// The int value 4 is written as text to a file, read back as an int, and both packets then save to
// the same bytes.
TEST(XMPFiles, SaveToFileAndLoadFromFile) {
    test::TScratchDir dir;
    TXMPPacket packet;
    packet.FindOrAddSchema(xsXMPBasic)->AddProperty("Rating")->WriteValue(int32_t{4});
    std::string path = (dir / "a.xmp").string();
    packet.SaveToFile(path);
    TXMPPacket loaded;
    loaded.LoadFromFile(path);
    EXPECT_EQ(Property(loaded, xsXMPBasic, "Rating")->ReadValue(int32_t{0}), 4);
    EXPECT_EQ(Saved(loaded), Saved(packet));
}

// XMP has one property of a name in a schema and one field of a name in a struct (its namespace
// and local name together): a packet that names one twice keeps the first, fields of one local
// name in two namespaces are two fields.
TEST(XMPParse, NamesGivenTwiceKeepTheFirst) {
    // expected holds the values of a simple property, or "namespace|name=value" for each field of
    // a structure, in stored order.
    struct {
        const char* name;
        std::string body;
        const char* property;
        std::vector<std::string> expected;  // the values, or "namespace|name=value" of the fields
    } const cases[] = {
        {"property named twice", "<rdf:Description xmlns:d=\"http://example.com/d/\"><d:P>1</d:P><d:P>2</d:P></rdf:Description>",
         "P", {"1"}},
        {"property as attribute, then as element",
         "<rdf:Description xmlns:d=\"http://example.com/d/\" d:P=\"1\"><d:P>2</d:P></rdf:Description>", "P", {"1"}},
        {"field named twice",
         "<rdf:Description xmlns:d=\"http://example.com/d/\"><d:P rdf:parseType=\"Resource\"><d:f>1</d:f><d:f>2</d:f>"
         "</d:P></rdf:Description>",
         "P", {"http://example.com/d/|f=1"}},
        {"fields of one name in two namespaces",
         "<rdf:Description xmlns:d=\"http://example.com/d/\" xmlns:e=\"http://example.com/e/\"><d:P "
         "rdf:parseType=\"Resource\"><d:f>1</d:f><e:f>2</e:f><e:f>3</e:f></d:P></rdf:Description>",
         "P", {"http://example.com/d/|f=1", "http://example.com/e/|f=2"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TXMPPacket packet;
        ASSERT_TRUE(Load(packet, Wrapped(c.body)));
        TXMPSchema* schema = packet.FindSchema("http://example.com/d/");
        ASSERT_NE(schema, nullptr);
        // The packet names the property twice, but only one is stored.
        ASSERT_EQ(schema->PropertyCount(), 1);
        TXMPProperty* property = schema->FindProperty(c.property);
        ASSERT_NE(property, nullptr);
        std::vector<std::string> found;
        // A simple property reports its value; a structure reports each field with its namespace
        // so fields of one local name can be told apart.
        if (property->Kind() == xpSimple) {
            found.push_back(property->ReadValue(""));
        } else {
            for (const auto& field : property->SubProperties())
                found.push_back(field->NamespaceInfo().URI() + "|" + field->Name() + "=" + field->ReadValue(""));
        }
        EXPECT_EQ(found, c.expected);
    }
}

}  // namespace
}  // namespace lumivo
