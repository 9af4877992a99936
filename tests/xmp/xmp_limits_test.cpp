// The caps that bound the work a packet causes, and the namespace rules of the parser.
#include <gtest/gtest.h>

#include <ostream>

#include "exif/base/exif_exceptions.h"
#include "exif/xmp/xmp_limits.h"
#include "exif/xmp/xmp_packet.h"
#include "support/test_support.h"

namespace lumivo {
namespace {

// Namespace URIs of RDF and Dublin Core, declared by Packet() on rdf:RDF and on rdf:Description.
const std::string RDF = "http://www.w3.org/1999/02/22-rdf-syntax-ns#";
const std::string DC = "http://purl.org/dc/elements/1.1/";

// A packet whose rdf:Description declares dc; the wrapper elements declare one namespace each.
std::string Packet(const std::string& descriptionAttributes, const std::string& body = "") {
    // The xmlns:dc declaration is always one attribute of rdf:Description, so count attributes
    // from Attributes() make count + 1 there.
    return "<?xpacket begin=\"\" id=\"x\"?>\n<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n<rdf:RDF xmlns:rdf=\"" +
           RDF + "\">\n<rdf:Description xmlns:dc=\"" + DC + "\"" + descriptionAttributes + ">" + body +
           "</rdf:Description>\n</rdf:RDF>\n</x:xmpmeta>\n<?xpacket end=\"w\"?>";
}

// count attributes dc:a0="" ... with a blank before each.
std::string Attributes(size_t count, const std::string& prefix = "dc") {
    std::string text;
    // Names run a0, a1 and so on, so no two attributes clash.
    for (size_t i = 0; i < count; ++i) text += " " + prefix + ":a" + std::to_string(i) + "=\"\"";
    return text;
}

// count namespace declarations xmlns:nN="http://example.com/N/", numbered from first.
std::string Declarations(size_t first, size_t count) {
    std::string text;
    // Each prefix nN maps to its own URI, so declarations from ranges that do not overlap never
    // collide.
    for (size_t i = first; i < first + count; ++i)
        text += " xmlns:n" + std::to_string(i) + "=\"http://example.com/" + std::to_string(i) + "/\"";
    return text;
}

// Empty properties with count distinct names.
std::string DistinctProperties(size_t count) {
    std::string text;
    for (size_t i = 0; i < count; ++i) text += "<dc:p" + std::to_string(i) + "/>";
    return text;
}

// Sums the properties of all schemas, each attribute or element the parser turned into a property
// counting once.
size_t PropertyCount(TXMPPacket& packet) {
    size_t count = 0;
    for (TXMPSchema* schema : packet.GetEnumerator()) count += static_cast<size_t>(schema->PropertyCount());
    return count;
}

// Elements and attributes as the wrapper of Packet() adds them.
constexpr size_t WrapperNamespaces = 2;

// One input to MeasureXMPAttributes, with the largest attribute count it should find on one
// element and the expected Work. Work is the sum over elements of the square of each element's
// attribute count: an element with 2 attributes and one with 1 give 4 + 1 = 5.
struct TMeasureCase {
    const char* name;
    std::string text;
    size_t most;
    uint64_t work;
};

TEST(XMPAttributeMeasure, CountsAttributesOfStartTagsOnly) {
    // Namespace declarations count as attributes, so three give 3 * 3 = 9, while text after a tag,
    // declarations, processing instructions, comments and CDATA add nothing. In
    // OpenQuoteStopsAtTheNextTag, a has one attribute and r has two, giving 1 + 4 = 5.
    const TMeasureCase cases[] = {
        {"PlainTag", "<a b=\"1\" c='2'/>", 2, 4},
        {"NamespaceDeclarationsCount", "<a xmlns:p=\"u\" xmlns=\"v\" p:b=\"1\"/>", 3, 9},
        {"BlanksAroundEquals", "<a b = \"1\"\n\tc\n=\n'2'>", 2, 4},
        {"GreaterThanInsideAValue", "<a b=\">\" c=\"1\">", 2, 4},
        {"EqualsAndOtherQuotesInsideValues", "<a b=\"x=y'\" c='p=\"q\"'>", 2, 4},
        {"TextAfterTheTag", "<a b=\"1\">x=y=z</a>", 1, 1},
        {"ElementsAddUp", "<a x=\"1\" y=\"2\"><b z=\"3\"/></a>", 2, 5},
        {"DeclarationAndInstructions", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><?pi a=\"1\"?><r/>", 0, 0},
        {"Comment", "<!-- a=\"1\" b=\"2\" --><r/>", 0, 0},
        {"CDATA", "<r><![CDATA[ a=\"1\" ]]></r>", 0, 0},
        // A tag inside a comment counts: the measure is an upper bound, never less than libxml2 sees.
        {"TagInsideAComment", "<!-- <a b=\"1\" c=\"2\"> --><r/>", 2, 4},
        // An open quote ends at the next "<", as libxml2's attribute values do.
        {"OpenQuoteStopsAtTheNextTag", "<a b=\"1><r c=\"1\" d=\"2\"/>", 2, 5},
        {"NoMarkup", "just text, a=b", 0, 0},
    };
    for (const auto& c : cases) {
        TXMPAttributeLoad load = MeasureXMPAttributes(c.text);
        EXPECT_EQ(load.MostOnOneElement, c.most) << c.name;
        EXPECT_EQ(load.Work, c.work) << c.name;
    }
}

// The accepted cases are: no declaration, UTF-8 with or without its byte order mark, and
// single-byte encodings named in full. A bare family name, a declaration with no value, stateful
// or 7-bit encodings, EBCDIC and UTF-16 are rejected.
TEST(XMPAttributeMeasure, EncodingsWhoseMarkupIsASCIIOnly) {
    struct Case {
        const char* name;
        std::string text;
        bool ascii;
    };
    const Case cases[] = {
        {"NoDeclaration", "<r/>", true},
        {"UTF8", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><r/>", true},
        {"LowerCaseSingleQuotesAndBlanks", "<?xml version='1.0' encoding = 'utf-8' ?><r/>", true},
        {"Latin1", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><r/>", true},
        {"NoEncoding", "<?xml version=\"1.0\"?><r/>", true},
        {"ByteOrderMarkOfUTF8", "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?><r/>", true},
        {"OtherInstructionFirst", "<?xml-stylesheet encoding=\"UTF-7\"?><r/>", true},
        {"Windows1252", "<?xml version=\"1.0\" encoding=\"windows-1252\"?><r/>", true},
        {"Latin9", "<?xml version=\"1.0\" encoding=\"ISO-8859-15\"?><r/>", true},
        {"Latin2ByName", "<?xml version=\"1.0\" encoding=\"latin2\"?><r/>", true},
        {"Cyrillic", "<?xml version=\"1.0\" encoding=\"KOI8-R\"?><r/>", true},
        {"FamilyNameAlone", "<?xml version=\"1.0\" encoding=\"ISO-8859-\"?><r/>", false},
        {"StatefulJapanese", "<?xml version=\"1.0\" encoding=\"ISO-2022-JP\"?><r/>", false},
        {"UTF7", "<?xml version=\"1.0\" encoding=\"UTF-7\"?><r/>", false},
        {"EBCDICDeclared", "<?xml version=\"1.0\" encoding=\"IBM037\"?><r/>", false},
        {"UTF16Declared", "<?xml version=\"1.0\" encoding=\"UTF-16\"?><r/>", false},
        {"EncodingWithoutValue", "<?xml version=\"1.0\" encoding UTF-8?><r/>", false},
        {"EBCDICStart", std::string("\x4C\x6F\xA7\x94\x93\x40", 6), false},
        {"UTF16ByteOrderMark", "\xFF\xFE<r/>", false},
        {"UTF16BigEndianByteOrderMark", "\xFE\xFF<r/>", false},
    };
    for (const auto& c : cases) EXPECT_EQ(XMPTextIsASCIIBased(c.text), c.ascii) << c.name;
}

// A packet text the parser must refuse, named for test output.
struct THostileCase {
    const char* name;
    std::string text;
};

// Lets GoogleTest print only the case name instead of the whole text, which can run to megabytes.
void PrintTo(const THostileCase& c, std::ostream* out) {
    *out << c.name;
}

std::string Oversized() {
    // Pads a valid packet with blanks to one byte past MaxXMPPacketSize, so size alone is the
    // reason it is refused.
    std::string text = Packet(" dc:format=\"x\"");
    text.resize(static_cast<size_t>(MaxXMPPacketSize) + 1, ' ');
    return text;
}

// Three elements with as many attributes as one may have: more work in all than the cap allows.
std::string TooMuchAttributeWork() {
    // Each element stays at the per-element cap, yet three such elements carry more Work in total
    // than MaxXMPAttributeWork, while two elements one attribute below the cap are still read.
    std::string body;
    for (int i = 0; i < 3; ++i)
        body += "<dc:s" + std::to_string(i) + Attributes(MaxXMPAttributesPerElement) + "/>";
    return Packet("", body);
}

// Declarations on the description and on one property, one over the cap in scope on the latter.
std::string NamespacesInScope(size_t total) {
    // In scope on the innermost element are the two wrapper namespaces, dc, the declarations on
    // the description and those on the property, so onProperty is the total minus three and minus
    // half the cap.
    size_t onDescription = MaxXMPNamespacesInScope / 2;
    size_t onProperty = total - WrapperNamespaces - 1 - onDescription;
    return Packet(Declarations(0, onDescription), "<dc:s" + Declarations(onDescription, onProperty) +
                                                      "><rdf:Bag><rdf:li>1</rdf:li></rdf:Bag></dc:s>");
}

class XMPRefusedPacket : public testing::TestWithParam<THostileCase> {};

// A refused packet raises the generic invalid-packet message and leaves the earlier content
// untouched.
TEST_P(XMPRefusedPacket, IsNotValid) {
    TXMPPacket packet;
    // Content set before the failed load, checked again after it.
    packet.FindOrAddSchema(xsExif)->AddProperty("Keep")->WriteValue("me");
    try {
        packet.SetRawXML(GetParam().text);
        FAIL() << "accepted";
    } catch (const EInvalidXMPPacket& e) {
        EXPECT_EQ(e.Message(), "XMP packet is not valid");
    }
    EXPECT_EQ(packet.FindSchema(xsExif)->FindProperty("Keep")->ReadValue(""), "me");
}

// Each case exceeds one cap or breaks one namespace rule while the rest stays valid.
// MaxXMPDictionaryNames property names on top of the wrapper's names are refused, though half as
// many are read. The namespace cases cover undeclared prefixes, one attribute reached through two
// prefixes bound to the same URI, and prefixes bound to an empty URI.
INSTANTIATE_TEST_SUITE_P(
    Cases, XMPRefusedPacket,
    testing::Values(
        THostileCase{"OversizedPacket", Oversized()},
        // 2.9 MB; libxml2 alone would spend minutes on it.
        THostileCase{"TwoHundredThousandAttributes", Packet(Attributes(200'000))},
        // The dc declaration makes one more.
        THostileCase{"OneAttributeOverTheCap", Packet(Attributes(MaxXMPAttributesPerElement))},
        THostileCase{"TooMuchAttributeWorkInAll", TooMuchAttributeWork()},
        THostileCase{"OneNamespaceOverTheCapInScope", NamespacesInScope(MaxXMPNamespacesInScope + 1)},
        THostileCase{"TooManyDistinctNames", Packet("", DistinctProperties(MaxXMPDictionaryNames))},
        // libxml2 reads UTF-7 through iconv, where markup need not be ASCII.
        THostileCase{"OtherEncoding",
                     "<?xml version=\"1.0\" encoding=\"UTF-7\"?><rdf:RDF xmlns:rdf=\"" + RDF + "\"/>"},
        THostileCase{"UndeclaredPrefixOnElement", Packet("", "<zz:a>1</zz:a>")},
        THostileCase{"UndeclaredPrefixOnAttribute", Packet(" zz:a=\"1\"")},
        THostileCase{"DuplicateNamespacedAttributes",
                     Packet(" xmlns:dc2=\"" + DC + "\" dc:format=\"a\" dc2:format=\"b\"")},
        THostileCase{"EmptyNamespaceDeclaration", Packet(" xmlns:p=\"\"", "<dc:format>a</dc:format>")},
        THostileCase{"EmptyNamespaceDeclarationInAProperty",
                     Packet("", "<dc:s rdf:parseType=\"Resource\" xmlns:p=\"\"><dc:a>1</dc:a></dc:s>")}),
    [](const auto& tc) { return tc.param.name; });

// A packet near the caps that must still be read, with the number of properties it should yield.
struct TAcceptedCase {
    const char* name;
    std::string text;
    size_t properties;
};

void PrintTo(const TAcceptedCase& c, std::ostream* out) {
    *out << c.name;
}

class XMPPacketNearTheCaps : public testing::TestWithParam<TAcceptedCase> {};

TEST_P(XMPPacketNearTheCaps, IsRead) {
    TXMPPacket packet;
    // Reading must succeed without raising, and the property count shows that nothing was dropped.
    packet.SetRawXML(GetParam().text);
    EXPECT_EQ(PropertyCount(packet), GetParam().properties);
}

// Two elements one attribute below the per-element cap, whose summed Work stays within
// MaxXMPAttributeWork.
std::string TwoElementsNearTheAttributeCap() {
    std::string body;
    for (int i = 0; i < 2; ++i)
        body += "<dc:s" + std::to_string(i) + Attributes(MaxXMPAttributesPerElement - 1) + "/>";
    return Packet("", body);
}

// FiveHundredAttributes gives 500 properties because the dc declaration is not a property.
// AttributesAtTheCap reaches exactly MaxXMPAttributesPerElement on the description once that
// declaration is counted. NamespacesInScopeAtTheCap has exactly MaxXMPNamespacesInScope in scope
// on its one property.
INSTANTIATE_TEST_SUITE_P(
    Cases, XMPPacketNearTheCaps,
    testing::Values(TAcceptedCase{"FiveHundredAttributes", Packet(Attributes(500)), 500},
                    TAcceptedCase{"AttributesAtTheCap", Packet(Attributes(MaxXMPAttributesPerElement - 1)),
                                  MaxXMPAttributesPerElement - 1},
                    TAcceptedCase{"TwoElementsNearTheAttributeCap", TwoElementsNearTheAttributeCap(), 2},
                    TAcceptedCase{"NamespacesInScopeAtTheCap", NamespacesInScope(MaxXMPNamespacesInScope), 1},
                    TAcceptedCase{"ManyDistinctNames",
                                  Packet("", DistinctProperties(MaxXMPDictionaryNames / 2)),
                                  MaxXMPDictionaryNames / 2},
                    // Namespaces declared on sibling elements leave scope with them.
                    TAcceptedCase{"ManyNamespacesOneAtATime",
                                  Packet("",
                                         [] {
                                             // Each property declares its own prefix and closes
                                             // before the next one opens, so 2 *
                                             // MaxXMPNamespacesInScope prefixes are declared but
                                             // only one is in scope beside the wrapper and dc at
                                             // any time.
                                             std::string body;
                                             for (size_t i = 0; i < 2 * MaxXMPNamespacesInScope; ++i)
                                                 body += "<n" + std::to_string(i) + ":p" +
                                                         Declarations(i, 1) + ">1</n" + std::to_string(i) +
                                                         ":p>";
                                             return body;
                                         }()),
                                  2 * MaxXMPNamespacesInScope}),
    [](const auto& tc) { return tc.param.name; });

// Real packets must sit well inside every cap: at most an eighth of the per-element attribute cap,
// at most a sixty-fourth of the Work and size caps, and markup in an ASCII-based encoding.
TEST(XMPPacketNearTheCaps, CorpusPacketsAreFarBelowTheCaps) {
    int withPacket = 0;
    for (const auto& file : test::CorpusJpegs()) {
        SCOPED_TRACE(file.filename().string());
        TXMPPacket packet;
        ASSERT_TRUE(packet.LoadFromGraphic(file.string()));
        if (packet.Empty()) continue;
        ++withPacket;
        std::string text = packet.RawXML();
        EXPECT_TRUE(XMPTextIsASCIIBased(text));
        TXMPAttributeLoad load = MeasureXMPAttributes(text);
        EXPECT_LE(load.MostOnOneElement * 8, MaxXMPAttributesPerElement);
        EXPECT_LE(load.Work * 64, MaxXMPAttributeWork);
        EXPECT_LE(static_cast<int64_t>(text.size()) * 64, MaxXMPPacketSize);
    }
    EXPECT_GE(withPacket, 5);
}

}  // namespace
}  // namespace lumivo
