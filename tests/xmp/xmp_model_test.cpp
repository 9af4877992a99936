/*
 * Exercises the XMP object model: the known namespace table, a namespace record whose prefix falls
 * back to the preferred one, properties of every kind with their value and sub-property rules,
 * schema lookup and order inside a packet, and the packet's pending, parsed and cleared states.
 * The fixture routes the packet's OnChange into a counter, so a test can check exactly when an
 * edit is reported. Properties are made through FindOrAddSchema, then FindOrAddProperty, then
 * SetKind. The round-trip tests parse text with SetRawXML and call NotifyChanged before RawXML, so
 * the text compared is generated from the model rather than the text that was read; they then
 * parse that text again and compare.
 */
#include "exif/xmp/xmp_model.h"

#include <gtest/gtest.h>

#include "exif/base/exif_exceptions.h"
#include "exif/xmp/xmp_packet.h"
#include "support/test_support.h"

namespace lumivo {
namespace {

// Lookup by URI ignores letter case: the Dublin Core URI with capitals still resolves. On a miss,
// FindKnownNamespace returns false and also sets the out value to xsUnknown. Asking for the URI of
// xsUnknown is an assertion failure, not an empty string.
TEST(XMPNamespaces, TableAndCaseInsensitiveLookup) {
    EXPECT_EQ(KnownNamespaceURI(xsExif), "http://ns.adobe.com/exif/1.0/");
    EXPECT_EQ(KnownNamespacePrefix(xsXMPBasic), "xmp");
    EXPECT_EQ(KnownNamespaceURI(xsColorant), "http://ns.adobe.com/xap/1.0/g");
    EXPECT_EQ(KnownNamespaceURI(xsMicrosoftPhoto), "http://ns.microsoft.com/photo/1.0");
    TXMPNamespace kind;
    ASSERT_TRUE(FindKnownNamespace("HTTP://purl.org/DC/elements/1.1/", kind));
    EXPECT_EQ(kind, xsDublinCore);
    // The loop walks the enum as integers, so every kind from xsRDF to xsXMPRights must stay
    // contiguous and must map to a URI that maps back to the same kind.
    for (int k = xsRDF; k <= xsXMPRights; ++k) {
        auto known = static_cast<TXMPNamespace>(k);
        ASSERT_TRUE(FindKnownNamespace(KnownNamespaceURI(known), kind)) << k;
        EXPECT_EQ(kind, known);
    }
    EXPECT_FALSE(FindKnownNamespace("http://example.com/ns/", kind));
    EXPECT_EQ(kind, xsUnknown);
    EXPECT_THROW(KnownNamespaceURI(xsUnknown), EAssertionFailed);
}

// The counter moves only on a real change of the prefix as read. Setting "ex" and then "" gives 2
// changes. Setting "exif" afterwards gives none, because the empty stored prefix already reads as
// "exif".
TEST(XMPNamespaceInfo, PrefixFallsBackToThePreferredOne) {
    TXMPNamespaceInfo info(xsExif);
    int changes = 0;
    info.OnChange = [&] { ++changes; };
    EXPECT_EQ(info.Prefix(), "exif");
    info.SetPrefix("ex");
    EXPECT_EQ(info.Prefix(), "ex");
    info.SetPrefix("");
    EXPECT_EQ(info.Prefix(), "exif");
    EXPECT_EQ(changes, 2);
    info.SetPrefix("exif");  // unchanged as read
    EXPECT_EQ(changes, 2);
    // UpdatePrefixAndURI returns whether anything differed. A URI outside the table turns the kind
    // into xsUnknown, and the call never fires OnChange.
    EXPECT_FALSE(info.UpdatePrefixAndURI("exif", KnownNamespaceURI(xsExif)));
    EXPECT_TRUE(info.UpdatePrefixAndURI("my", "http://example.com/my/"));
    EXPECT_EQ(info.Kind(), xsUnknown);
    EXPECT_EQ(info.URI(), "http://example.com/my/");
    EXPECT_EQ(changes, 2);  // no notification from UpdatePrefixAndURI
    // Assign to a known kind takes that kind's preferred prefix and does notify, which is the
    // third change.
    info.Assign(xsTIFF);
    EXPECT_EQ(info.Prefix(), "tiff");
    EXPECT_EQ(changes, 3);
}

// The fixture owns one packet, and every packet-level change report increments Changes.
class XMPModelTest : public testing::Test {
protected:
    void SetUp() override {
        Packet.OnChange = [this](TXMPPacket&) { ++Changes; };
    }
    TXMPPacket Packet;
    int Changes = 0;
    // Goes through FindOrAdd, so a repeated name returns the same property with its kind
    // overwritten. Every property made here lives in the Dublin Core schema.
    TXMPProperty& Prop(const std::string& name, TXMPPropertyKind kind) {
        TXMPProperty* p = Packet.FindOrAddSchema(xsDublinCore)->FindOrAddProperty(name);
        p->SetKind(kind);
        return *p;
    }
};

// Lists the direct sub-property names in stored order, so a test can compare both names and order
// at once.
std::vector<std::string> Names(const TXMPProperty& p) {
    std::vector<std::string> names;
    for (const auto& sub : p.SubProperties()) names.push_back(sub->Name());
    return names;
}

// Both ';' and ',' separate items. "a;b,,c," gives 4 items: a, b, an empty item, and c. The empty
// middle item is kept, but the trailing separator adds nothing. An empty item reads as the
// caller's default ("?"). Reading the bag joins the items with ',' alone, so the ';' is lost.
TEST_F(XMPModelTest, ListTextsSplitIntoBagItems) {
    TXMPProperty& bag = Prop("subject", xpBagArray);
    bag.WriteValue("a;b,,c,");
    ASSERT_EQ(bag.SubPropertyCount(), 4);
    EXPECT_EQ(bag.GetSubProperty(0)->ReadValue(""), "a");
    EXPECT_EQ(bag.GetSubProperty(1)->ReadValue(""), "b");
    EXPECT_EQ(bag.GetSubProperty(2)->ReadValue("?"), "?");
    EXPECT_EQ(bag.GetSubProperty(3)->ReadValue(""), "c");
    EXPECT_EQ(bag.ReadValue(""), "a,b,,c");
    // Writing an empty text removes every item, and the bag then reads as the default.
    bag.WriteValue("");
    EXPECT_EQ(bag.SubPropertyCount(), 0);
    EXPECT_EQ(bag.ReadValue("none"), "none");
    bag.WriteValue("only");
    EXPECT_EQ(bag.ReadValue(""), "only");
}

// Reading an Alt array with no items creates its "x-default" item and reports a change, even
// though the call still returns the fallback. A later write goes into that item.
TEST_F(XMPModelTest, ReadingAnAltArrayAddsItsDefaultItem) {
    TXMPProperty& alt = Prop("title", xpAltArray);
    int before = Changes;
    EXPECT_EQ(alt.ReadValue("fallback"), "fallback");
    EXPECT_EQ(Names(alt), std::vector<std::string>{"x-default"});
    EXPECT_GT(Changes, before);
    alt.WriteValue("Hallo");
    EXPECT_EQ(alt.ReadValue(""), "Hallo");
}

// A kind change keeps the items but renames them. Becoming a structure names them SubProp plus
// their index, and becoming an array clears the names. Turning an array back into a simple
// property drops its items, but the simple value written before is still there.
TEST_F(XMPModelTest, KindChangesRenameOrDropTheItems) {
    TXMPProperty& p = Prop("list", xpBagArray);
    p.WriteValue("x,y");
    p.SetKind(xpStructure);
    EXPECT_EQ(Names(p), (std::vector<std::string>{"SubProp0", "SubProp1"}));
    p.SetKind(xpSeqArray);
    EXPECT_EQ(Names(p), (std::vector<std::string>{"", ""}));
    TXMPProperty& s = Prop("simple", xpSimple);
    s.WriteValue("kept");
    s.SetKind(xpBagArray);
    s.SetSubPropertyCount(2);
    s.SetKind(xpSimple);
    EXPECT_EQ(s.SubPropertyCount(), 0);
    EXPECT_EQ(s.ReadValue(""), "kept");
}

// Growing the count adds fields named SubProp<index>, and shrinking removes from the end, so
// SubProp0 survives. On a simple property a count of 0 is accepted while 1 throws. Each wrong use
// below raises its own exception type and message.
TEST_F(XMPModelTest, SubPropertyCountsAndTheirErrors) {
    TXMPProperty& structure = Prop("struct", xpStructure);
    structure.SetSubPropertyCount(3);
    EXPECT_EQ(Names(structure), (std::vector<std::string>{"SubProp0", "SubProp1", "SubProp2"}));
    structure.SetSubPropertyCount(1);
    EXPECT_EQ(Names(structure), std::vector<std::string>{"SubProp0"});
    TXMPProperty& simple = Prop("plain", xpSimple);
    simple.SetSubPropertyCount(0);
    try {
        simple.SetSubPropertyCount(1);
        FAIL() << "no exception";
    } catch (const EInvalidXMPOperation& e) {
        EXPECT_EQ(e.Message(), "Property type does not support sub-properties");
    }
    EXPECT_THROW(simple.AddSubProperty("x"), EInvalidXMPOperation);
    try {
        structure.AddSubProperty("");
        FAIL() << "no exception";
    } catch (const EInvalidXMPOperation& e) {
        EXPECT_EQ(e.Message(), "Sub-properties must be named");
    }
    try {
        structure.WriteValue("v");
        FAIL() << "no exception";
    } catch (const EInvalidXMPOperation& e) {
        EXPECT_EQ(e.Message(), "Cannot assign a single value to a structure property");
    }
    EXPECT_THROW(structure.GetSubProperty(5), EListError);
    EXPECT_THROW(structure.SetName(""), EAssertionFailed);
}

// A structure allows two fields of one name. FindSubProperty searches from the last, and
// RemoveSubProperty takes the first match, so "2" is found both before and after the removal.
TEST_F(XMPModelTest, NamedSubPropertiesAreFoundAndRemoved) {
    TXMPProperty& structure = Prop("struct", xpStructure);
    structure.AddSubProperty("a")->WriteValue("1");
    structure.AddSubProperty("a")->WriteValue("2");
    EXPECT_EQ(structure.FindSubProperty("a")->ReadValue(""), "2");  // searched from the last
    EXPECT_TRUE(structure.RemoveSubProperty("a"));
    EXPECT_EQ(structure.FindSubProperty("a")->ReadValue(""), "2");  // removed from the first
    EXPECT_FALSE(structure.RemoveSubProperty("b"));
    // GetSubPropertyByName adds a field when none has the name, unlike FindSubProperty.
    EXPECT_EQ(structure.GetSubPropertyByName("b")->Name(), "b");
    TXMPProperty& bag = Prop("bag", xpBagArray);
    // Bag items carry no name, so the name passed to AddSubProperty is dropped.
    EXPECT_EQ(bag.AddSubProperty("ignored")->Name(), "");
}

// An int32 is stored as decimal text and a bool as "True". "0" and "FALSE" read as false
// regardless of letter case. Text that is neither form ("maybe") gives back the caller's default,
// for bool and int alike.
TEST_F(XMPModelTest, TypedValues) {
    TXMPProperty& p = Prop("n", xpSimple);
    p.WriteValue(int32_t{-42});
    EXPECT_EQ(p.ReadValue(""), "-42");
    EXPECT_EQ(p.ReadValue(int32_t{0}), -42);
    p.WriteValue(true);
    EXPECT_EQ(p.ReadValue(""), "True");
    EXPECT_TRUE(p.ReadValue(false));
    p.WriteValue("0");
    EXPECT_FALSE(p.ReadValue(true));
    p.WriteValue("FALSE");
    EXPECT_FALSE(p.ReadValue(true));
    p.WriteValue("maybe");
    EXPECT_TRUE(p.ReadValue(true));
    EXPECT_EQ(p.ReadValue(int32_t{7}), 7);
}

// A new field inherits its namespace, so its prefix follows the schema's prefix through the parent
// chain. SetParentNamespace(false) fixes the prefix it reads at that moment ("ex"), so the later
// "e2" does not reach it. Setting the flag back to true links the field to the schema again.
TEST_F(XMPModelTest, NamespacesAreInheritedUntilAPropertyTakesItsOwn) {
    TXMPSchema* schema = Packet.FindOrAddSchema(xsExif);
    TXMPProperty* flash = schema->AddProperty("Flash");
    flash->SetKind(xpStructure);
    TXMPProperty* fired = flash->AddSubProperty("Fired");
    EXPECT_TRUE(fired->ParentNamespace());
    EXPECT_EQ(fired->NamespaceInfo().Prefix(), "exif");
    schema->NamespaceInfo().SetPrefix("ex");
    EXPECT_EQ(flash->NamespaceInfo().Prefix(), "ex");
    EXPECT_EQ(fired->NamespaceInfo().Prefix(), "ex");
    fired->SetParentNamespace(false);
    schema->NamespaceInfo().SetPrefix("e2");
    EXPECT_EQ(fired->NamespaceInfo().Prefix(), "ex");
    fired->SetParentNamespace(true);
    EXPECT_EQ(fired->NamespaceInfo().Prefix(), "e2");
}

// A schema for a URI outside the table starts with an empty prefix and refuses new properties
// until one is set. The property added afterwards inherits "own".
TEST_F(XMPModelTest, SchemasNeedAPrefixBeforePropertiesCanBeAdded) {
    TXMPSchema* schema = Packet.FindOrAddSchema("http://example.com/own/");
    EXPECT_TRUE(schema->NamespaceInfo().Prefix().empty());
    try {
        schema->AddProperty("x");
        FAIL() << "no exception";
    } catch (const EInvalidXMPOperation& e) {
        EXPECT_EQ(e.Message(),
                  "The schema's PreferredPrefix property must be set before a new item can be added");
    }
    schema->NamespaceInfo().SetPrefix("own");
    EXPECT_EQ(schema->AddProperty("x")->NamespaceInfo().Prefix(), "own");
}

// The URI with capitals is stored as the table's own spelling. Enumeration gives exif, xmp, dc,
// while the schemas were added as exif, dc, xmp, so the enumerator does not follow insertion
// order. With 3 schemas, index 3 is out of range.
TEST_F(XMPModelTest, SchemaLookupIgnoresLetterCaseAndKeepsTheKnownURI) {
    TXMPSchema* schema = Packet.FindOrAddSchema("HTTP://NS.ADOBE.COM/EXIF/1.0/");
    EXPECT_EQ(schema->NamespaceInfo().Kind(), xsExif);
    EXPECT_EQ(schema->NamespaceInfo().URI(), "http://ns.adobe.com/exif/1.0/");
    EXPECT_EQ(Packet.FindSchema(xsExif), schema);
    EXPECT_EQ(Packet.SchemaCount(), 1);
    Packet.FindOrAddSchema(xsDublinCore);
    Packet.FindOrAddSchema(xsXMPBasic);
    std::vector<std::string> order;
    for (TXMPSchema* s : Packet.GetEnumerator()) order.push_back(s->NamespaceInfo().Prefix());
    EXPECT_EQ(order, (std::vector<std::string>{"exif", "xmp", "dc"}));
    EXPECT_THROW(Packet.GetSchema(3), EListError);
}

// A schema may hold two properties named "a". RemoveProperties drops both "a" entries and "c",
// leaving only "b", and reports one change for the whole batch. A removal that finds nothing
// reports none.
TEST_F(XMPModelTest, RemovingPropertiesNotifiesOnlyWhenSomethingWent) {
    TXMPSchema* schema = Packet.FindOrAddSchema(xsExif);
    for (const char* name : {"a", "b", "a", "c"}) schema->AddProperty(name);
    int before = Changes;
    EXPECT_FALSE(schema->RemoveProperty("zzz"));
    EXPECT_EQ(Changes, before);
    EXPECT_TRUE(schema->RemoveProperties({"a", "c"}));
    EXPECT_EQ(Changes, before + 1);
    EXPECT_EQ(schema->PropertyCount(), 1);
    EXPECT_EQ(schema->GetProperty(0)->Name(), "b");
}

// A pending block makes the packet non-empty without parsing it and without notifying.
TEST(XMPPacketState, EmptyPendingAndParsed) {
    TXMPPacket packet;
    EXPECT_TRUE(packet.Empty());
    auto block = std::make_shared<TMetadataBlock>();
    std::string text =
        "<?xpacket begin=\"\"?><x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
        "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"><rdf:Description "
        "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" dc:format=\"image/jpeg\"/></rdf:RDF></x:xmpmeta>";
    block->Data().WriteBuffer(text.data(), static_cast<int64_t>(text.size()));
    int changes = 0;
    packet.OnChange = [&](TXMPPacket&) { ++changes; };
    packet.SetDataToLazyLoad(block);
    EXPECT_FALSE(packet.Empty());
    EXPECT_EQ(changes, 0);
    TXMPPacket other;
    other.Assign(&packet);
    EXPECT_EQ(other.DataToLazyLoad(), block);  // shared, not parsed
    // The first query parses the pending block, drops it and reports exactly one change.
    EXPECT_EQ(packet.SchemaCount(), 1);
    EXPECT_EQ(packet.DataToLazyLoad(), nullptr);
    EXPECT_EQ(packet.FindSchema(xsDublinCore)->FindProperty("format")->ReadValue(""), "image/jpeg");
    EXPECT_EQ(changes, 1);
    // Clear reports a change only when there was content, so the second Clear stays silent.
    packet.Clear();
    EXPECT_TRUE(packet.Empty());
    EXPECT_EQ(changes, 2);
    packet.Clear();
    EXPECT_EQ(changes, 2);  // nothing to clear, nothing reported
}

// A failed lazy parse throws once from the query that triggered it. It also drops the block and
// leaves the packet empty, so the next query returns 0 instead of throwing again. With OnLoadError
// set, the handler is called instead of the exception being raised.
TEST(XMPPacketState, AFailedLazyParseLeavesAnEmptyPacket) {
    TXMPPacket packet;
    auto block = std::make_shared<TMetadataBlock>();
    block->Data().WriteBuffer("<?xpacket broken", 16);
    packet.SetDataToLazyLoad(block);
    EXPECT_THROW(packet.SchemaCount(), EInvalidXMPPacket);
    EXPECT_TRUE(packet.Empty());
    EXPECT_EQ(packet.SchemaCount(), 0);
    int errors = 0;
    packet.OnLoadError = [&](TXMPPacket&, TStream&) { ++errors; };
    packet.SetDataToLazyLoad(block);
    EXPECT_EQ(packet.SchemaCount(), 0);
    EXPECT_EQ(errors, 1);
}

// AssignTo writes the generated text one line per entry. Entries 0 to 2 hold the xpacket start,
// x:xmpmeta and rdf:RDF, so entry 3 is the first rdf:Description, carrying rdf:about.
// Assign(lines) parses them back, and Assign from a null packet empties the target.
TEST(XMPPacketState, AboutValueAndLinesRoundTrip) {
    TXMPPacket packet;
    packet.SetAboutAttributeValue("uuid:1");
    packet.FindOrAddSchema(xsExif)->AddProperty("ExposureTime")->WriteValue("1/125");
    std::vector<std::string> lines;
    packet.AssignTo(lines);
    EXPECT_EQ(lines[3],
              "\t\t<rdf:Description rdf:about=\"uuid:1\" xmlns:exif=\"http://ns.adobe.com/exif/1.0/\">");
    TXMPPacket copy;
    copy.Assign(lines);
    EXPECT_EQ(copy.AboutAttributeValue(), "uuid:1");
    EXPECT_EQ(copy.FindSchema(xsExif)->FindProperty("ExposureTime")->ReadValue(""), "1/125");
    copy.Assign(static_cast<TXMPPacket*>(nullptr));
    EXPECT_TRUE(copy.Empty());
}

// The packet generated from what was read reads as the same model, and generating it again gives
// the same text.
TEST(XMPPacketState, UnusualNamespaceNamesRegenerateAsTheyWereRead) {
    // declared is the attribute text as it appears in the packet. schemaURI is the URI the reader
    // must store: unescaped, or the table's spelling for a known namespace.
    struct {
        const char* name;
        const char* declared;
        const char* schemaURI;
    } const cases[] = {
        {"an escaped ampersand", "&amp;", "&"},
        {"a query with an escaped ampersand", "urn:x?a=1&amp;b=2", "urn:x?a=1&b=2"},
        {"a known namespace in other letter case", "hTtp://purl.org/dc/elements/1.1/",
         "http://purl.org/dc/elements/1.1/"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string text = std::string(
                                     "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
                                     "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
                                     "<rdf:Description xmlns:p=\"") +
                                 c.declared +
                                 "\"><p:City>Bern</p:City></rdf:Description></rdf:RDF></x:xmpmeta>";
        TXMPPacket packet;
        packet.SetRawXML(text);
        ASSERT_EQ(packet.SchemaCount(), 1);
        EXPECT_EQ(packet.GetSchema(0)->NamespaceInfo().URI(), c.schemaURI);
        // Marking the packet changed makes RawXML generate from the model instead of returning the
        // text that was read.
        packet.NotifyChanged();
        const std::string generated = packet.RawXML();
        TXMPPacket reread;
        reread.SetRawXML(generated);
        ASSERT_EQ(reread.SchemaCount(), 1);
        EXPECT_EQ(reread.GetSchema(0)->NamespaceInfo().URI(), c.schemaURI);
        EXPECT_EQ(reread.GetSchema(0)->GetProperty(0)->ReadValue(""), "Bern");
        reread.NotifyChanged();
        // Generation is stable: text generated from a reread model is byte-for-byte the text it
        // was read from.
        EXPECT_EQ(reread.RawXML(), generated);
    }
}

// Fields of a structure in a known namespace spelt in other letter case are in the structure's
// namespace: they are written without a declaration of their own, first time and every time after.
TEST(XMPPacketState, FieldsInAKnownNamespaceSpeltOtherwiseRegenerateAlike) {
    TXMPPacket packet;
    packet.SetRawXML(
        "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
        "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
        "<rdf:Description xmlns:p=\"urn:other\"><p:Outer rdf:parseType=\"Resource\">"
        "<exif:Flash xmlns:exif=\"http://NS.adobe.com/exif/1.0/\" rdf:parseType=\"Resource\">"
        "<exif:Fired>True</exif:Fired></exif:Flash></p:Outer></rdf:Description></rdf:RDF></x:xmpmeta>");
    ASSERT_EQ(packet.SchemaCount(), 1);
    // Flash sits inside Outer, which is in another namespace. Its exif URI with capitals must be
    // stored in the table's spelling, and Fired, being in the same namespace, must be marked as
    // inheriting it.
    TXMPProperty* flash = packet.GetSchema(0)->FindProperty("Outer")->FindSubProperty("Flash");
    ASSERT_NE(flash, nullptr);
    EXPECT_EQ(flash->NamespaceInfo().URI(), "http://ns.adobe.com/exif/1.0/");
    ASSERT_NE(flash->FindSubProperty("Fired"), nullptr);
    EXPECT_TRUE(flash->FindSubProperty("Fired")->ParentNamespace());
    packet.NotifyChanged();
    const std::string generated = packet.RawXML();
    // The field is written with its parent's prefix and no xmlns attribute of its own.
    EXPECT_NE(generated.find("<exif:Fired>True</exif:Fired>"), std::string::npos) << generated;
    TXMPPacket reread;
    reread.SetRawXML(generated);
    reread.NotifyChanged();
    EXPECT_EQ(reread.RawXML(), generated);
}

// xml:lang names an Alt item's language; an item with nothing but that is an empty value, and the
// packet generated from it reads back alike.
TEST(XMPPacketState, AnAltItemWithALanguageAndNoValueIsAnEmptyValue) {
    // An rdf:li with only xml:lang becomes a simple item named after the language, "en", with no
    // value.
    TXMPPacket packet;
    packet.SetRawXML(
        "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
        "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
        "<rdf:Description xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:title><rdf:Alt>"
        "<rdf:li xml:lang=\"en\"/></rdf:Alt></dc:title></rdf:Description></rdf:RDF></x:xmpmeta>");
    TXMPProperty* title = packet.FindSchema(xsDublinCore)->FindProperty("title");
    ASSERT_NE(title, nullptr);
    ASSERT_EQ(title->SubPropertyCount(), 1);
    EXPECT_EQ(title->GetSubProperty(0)->Kind(), xpSimple);
    EXPECT_EQ(title->GetSubProperty(0)->Name(), "en");
    packet.NotifyChanged();
    const std::string generated = packet.RawXML();
    TXMPPacket reread;
    reread.SetRawXML(generated);
    reread.NotifyChanged();
    EXPECT_EQ(reread.RawXML(), generated);
}

}  // namespace
}  // namespace lumivo
