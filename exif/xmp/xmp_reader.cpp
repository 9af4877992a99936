// Packet text to model, with libxml2 as the DOM. Every byte is hostile: the work a packet can cause
// is bounded, and a packet failing any of these rules is not valid.
// - Before libxml2 runs: text over the size cap, in an encoding whose markup is not ASCII, or with
//   more attributes on one element, or in all, than libxml2 handles in reasonable time is refused
//   unread (xmp_limits.h).
// - While it runs (xmp_document.cpp): no recovery, no network, no document type declarations (so
//   no entities to expand), libxml2's own limits on depth and text size; the first error ends the
//   parse; namespace errors are errors (undeclared prefixes, one attribute under two prefixes of
//   one namespace, a prefix bound to no namespace); and the namespaces in scope and the names
//   libxml2 keeps stay under their caps.
// - Building the model takes time in proportion to the tree.
#include <libxml/tree.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string_view>
#include <vector>

#include "exif/base/signatures.h"
#include "exif/base/stream_helper.h"
#include "exif/base/xmp_text_start.h"
#include "exif/xmp/xmp_document.h"
#include "exif/xmp/xmp_limits.h"
#include "exif/xmp/xmp_packet.h"
#include "exif/xmp/xmp_packet_wrapper.h"

namespace lumivo {

namespace {

const char* Chars(const xmlChar* text) {
    return text != nullptr ? reinterpret_cast<const char*>(text) : "";
}

std::string Text(const xmlChar* text) {
    return Chars(text);
}

// The namespace of xml:lang.
constexpr const char* XMLNamespaceURI = "http://www.w3.org/XML/1998/namespace";

const std::string& RDFURI() {
    return KnownNamespaceURI(xsRDF);
}

// Names and values are looked at in the tree itself, without copies: a packet has hundreds of
// properties and each is asked several times.
std::string_view NamespaceURIOf(const xmlNode* node) {
    return node->ns != nullptr ? Chars(node->ns->href) : "";
}

// libxml2 keeps a namespace name with '&' and '<' still escaped, as "&#38;" and "&#60;", the form
// it writes the tree back in; the model takes the name itself, or a namespace written as "&amp;"
// would be another one there, escaped once more in every packet generated from it.
bool IsEscapedNamespace(std::string_view uri) {
    return uri.find("&#") != std::string_view::npos;
}

std::string UnescapedNamespace(std::string_view uri) {
    std::string name;
    while (!uri.empty()) {
        if (uri.starts_with("&#38;") || uri.starts_with("&#60;")) {
            name += uri[2] == '3' ? '&' : '<';
            uri.remove_prefix(5);
        } else {
            name += uri.front();
            uri.remove_prefix(1);
        }
    }
    return name;
}

std::string_view PrefixOf(const xmlNode* node) {
    return node->ns != nullptr ? Chars(node->ns->prefix) : "";
}

std::string QualifiedName(const xmlNode* node) {
    std::string_view prefix = PrefixOf(node);
    return prefix.empty() ? Text(node->name) : std::string(prefix) + ":" + Chars(node->name);
}

// Whether the node's name as written is the qualified name ("prefix:local", or "local" alone).
bool HasQualifiedName(const xmlNode* node, std::string_view qualified) {
    std::string_view prefix = PrefixOf(node), local = Chars(node->name);
    if (prefix.empty()) return qualified == local;
    return qualified.size() == prefix.size() + 1 + local.size() &&
           qualified.substr(0, prefix.size()) == prefix && qualified[prefix.size()] == ':' &&
           qualified.substr(prefix.size() + 1) == local;
}

bool IsElement(const xmlNode* node) {
    return node != nullptr && node->type == XML_ELEMENT_NODE;
}

bool IsText(const xmlNode* node) {
    return node != nullptr && (node->type == XML_TEXT_NODE || node->type == XML_CDATA_SECTION_NODE);
}

// libxml2 keeps namespace declarations apart from attributes; an attribute that still names the
// xmlns prefix or namespace is one all the same.
bool IsNamespaceDeclaration(const xmlAttr* attribute) {
    const xmlNode* node = reinterpret_cast<const xmlNode*>(attribute);
    return PrefixOf(node) == "xmlns" || NamespaceURIOf(node) == "http://www.w3.org/2000/xmlns/";
}

// The value of a node: an attribute's own value, a text node's text, nothing for an element.
std::string NodeValue(xmlNode* node) {
    if (node == nullptr || IsElement(node)) return {};
    // The usual shapes, a text node or an attribute holding one, are read in place.
    if (IsText(node)) return Text(node->content);
    if (node->type == XML_ATTRIBUTE_NODE && node->children != nullptr && node->children->next == nullptr &&
        node->children->type == XML_TEXT_NODE) {
        return Text(node->children->content);
    }
    std::unique_ptr<xmlChar, decltype(xmlFree)> content(xmlNodeGetContent(node), xmlFree);
    return Text(content.get());
}

std::string AttributeByNamespace(xmlNode* element, const char* localName, const std::string& uri) {
    xmlAttr* attribute = xmlHasNsProp(element, reinterpret_cast<const xmlChar*>(localName),
                                      reinterpret_cast<const xmlChar*>(uri.c_str()));
    return attribute != nullptr ? NodeValue(reinterpret_cast<xmlNode*>(attribute)) : std::string();
}

std::string AttributeWithoutNamespace(xmlNode* element, const char* name) {
    std::unique_ptr<xmlChar, decltype(xmlFree)> value(
        xmlGetNoNsProp(element, reinterpret_cast<const xmlChar*>(name)), xmlFree);
    return Text(value.get());
}

// RDF's own attributes (rdf:about, rdf:ID, rdf:nodeID, rdf:datatype, rdf:parseType, rdf:resource)
// say what a node is, and xml: attributes (xml:lang) qualify a value: neither is ever a property.
bool IsPropertyAttribute(const xmlAttr* attribute) {
    if (IsNamespaceDeclaration(attribute)) return false;
    std::string_view uri = NamespaceURIOf(reinterpret_cast<const xmlNode*>(attribute));
    return uri != XMLNamespaceURI && uri != RDFURI();
}

// Attributes that are properties: what an element without content holds as a structure.
bool HasAttribute(xmlNode* node) {
    if (!IsElement(node)) return false;
    for (xmlAttr* a = node->properties; a != nullptr; a = a->next) {
        if (IsPropertyAttribute(a)) return true;
    }
    return false;
}

// The rdf:resource attribute of an element: its value is the property's value, a URI.
xmlAttr* ResourceAttribute(xmlNode* node) {
    if (!IsElement(node)) return nullptr;
    return xmlHasNsProp(node, reinterpret_cast<const xmlChar*>("resource"),
                        reinterpret_cast<const xmlChar*>(RDFURI().c_str()));
}

// wrapper, when given, is set to the x:xmpmeta (or x:xapmeta) element around the root, if any.
xmlNode* FindRDFRoot(xmlDoc* document, xmlNode** wrapper = nullptr) {
    for (xmlNode* node = document->children; node != nullptr; node = node->next) {
        if (!IsElement(node)) continue;
        std::string local = Chars(node->name);
        if (local == "RDF") return node;
        if (local == "xmpmeta" || local == "xapmeta") {
            if (wrapper != nullptr) *wrapper = node;
            for (xmlNode* child = node->children; child != nullptr; child = child->next) {
                if (IsElement(child) && HasQualifiedName(child, "rdf:RDF")) return child;
            }
            return nullptr;
        }
    }
    return nullptr;
}

// The document as libxml2 writes it, inside xpacket instructions unless it starts with one.
std::string WrappedText(xmlDoc* document) {
    std::string text = XMLDocumentText(document);
    if (text.rfind(XMPPacketStart, 0) == 0) return text;
    return std::string(XMPPacketBeginLine) + text + std::string(XMPPacketEndLine);
}

bool IsXMLBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Packets end in padding, often kilobytes of blanks, and the closing xpacket instruction. Both are
// markup after the root element that carries nothing, and libxml2 would walk every blank. When the
// text ends in one plainly well-formed instruction (printable ASCII, one "?>" at its end, blanks
// only behind it) after blanks, the text before the blanks parses to the same tree as the whole
// whenever it parses; the whole text is parsed otherwise.
std::string_view WithoutTrailingPadding(std::string_view text) {
    constexpr std::string_view Start = "<?xpacket";
    size_t end = text.size();
    while (end > 0 && IsXMLBlank(text[end - 1])) --end;
    size_t at = text.rfind(Start, end);
    if (at == std::string_view::npos || end < at + Start.size() + 2) return text;
    std::string_view instruction = text.substr(at, end - at);
    if (instruction.substr(instruction.size() - 2) != "?>" ||
        instruction.find("?>") != instruction.size() - 2)
        return text;
    char afterTarget = instruction[Start.size()];
    if (!IsXMLBlank(afterTarget) && instruction.size() != Start.size() + 2) return text;
    for (char c : instruction) {
        if (!IsXMLBlank(c) && (c < 0x20 || c > 0x7E)) return text;
    }
    size_t blanks = at;
    while (blanks > 0 && IsXMLBlank(text[blanks - 1])) --blanks;
    return text.substr(0, blanks);
}

struct TNoCaseLess {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const { return CompareTextNoCase(a, b) < 0; }
};

// The schemas of one parse, by URI; a map, as a packet may hold very many.
struct TSchemaMap {
    std::map<std::string, std::unique_ptr<TXMPSchema>, TNoCaseLess> ByURI;
    // Properties of one schema mostly come one after another: the last one found is asked first.
    std::string_view LastURI;
    TXMPSchema* Last = nullptr;
    // The names of the properties each schema took: XMP has one property of a name, and a
    // packet naming one twice keeps the first, or the packet written from it would not be XMP.
    // Views into the tree, which outlives the load.
    std::map<const TXMPSchema*, std::set<std::string_view>> Names;
};

// The name of a field as one struct may hold it once: namespace and local name, as views into
// the field, which its struct keeps while the key is used.
using TFieldKey = std::pair<std::string_view, std::string_view>;

TFieldKey FieldKey(TXMPProperty& field) {
    return {field.NamespaceInfo().URI(), field.Name()};
}

}  // namespace

// Builds the model from the tree; a friend of the model classes.
class TXMPReader {
public:
    static void Load(TXMPPacket& packet, xmlNode* root);
    static void LoadDescription(TXMPPacket& packet, TSchemaMap& schemas, xmlNode* description);
    static TXMPSchema& SchemaFor(TXMPPacket& packet, TSchemaMap& schemas, std::string_view uri);
    static void LoadProperty(TSchemaMap& schemas, TXMPSchema& schema, xmlNode* node);
    static std::unique_ptr<TXMPProperty> BuildProperty(TXMPSchema& schema, TXMPProperty* parent,
                                                       xmlNode* node);
};

void TXMPReader::Load(TXMPPacket& packet, xmlNode* root) {
    TSchemaMap schemas;
    for (xmlNode* child = root->children; child != nullptr; child = child->next) {
        if (IsElement(child) && NamespaceURIOf(child) == RDFURI() &&
            CompareTextNoCase(QualifiedName(child), "rdf:Description") == 0) {
            LoadDescription(packet, schemas, child);
        }
    }
    packet.FSchemas.reserve(schemas.ByURI.size());
    for (auto& [uri, schema] : schemas.ByURI) packet.FSchemas.emplace_back(uri, std::move(schema));
}

TXMPSchema& TXMPReader::SchemaFor(TXMPPacket& packet, TSchemaMap& schemas, std::string_view uri) {
    if (schemas.Last != nullptr && uri == schemas.LastURI) return *schemas.Last;
    const std::string name = IsEscapedNamespace(uri) ? UnescapedNamespace(uri) : std::string(uri);
    auto at = schemas.ByURI.find(name);
    if (at == schemas.ByURI.end())
        at = schemas.ByURI.emplace(name, std::make_unique<TXMPSchema>(&packet, name)).first;
    schemas.LastURI = uri;  // a view into the tree, which outlives the load
    schemas.Last = at->second.get();
    return *schemas.Last;
}

void TXMPReader::LoadDescription(TXMPPacket& packet, TSchemaMap& schemas, xmlNode* description) {
    if (packet.FAboutAttributeValue.empty()) {
        packet.FAboutAttributeValue = AttributeByNamespace(description, "about", RDFURI());
        if (packet.FAboutAttributeValue.empty()) {
            packet.FAboutAttributeValue = AttributeWithoutNamespace(description, "about");
        }
    }
    for (xmlAttr* attribute = description->properties; attribute != nullptr; attribute = attribute->next) {
        xmlNode* node = reinterpret_cast<xmlNode*>(attribute);
        std::string_view uri = NamespaceURIOf(node);
        if (!IsPropertyAttribute(attribute) || uri.empty()) continue;
        LoadProperty(schemas, SchemaFor(packet, schemas, uri), node);
    }
    for (xmlNode* child = description->children; child != nullptr; child = child->next) {
        if (IsElement(child) && !NamespaceURIOf(child).empty())
            LoadProperty(schemas, SchemaFor(packet, schemas, NamespaceURIOf(child)), child);
    }
}

void TXMPReader::LoadProperty(TSchemaMap& schemas, TXMPSchema& schema, xmlNode* node) {
    if (!schemas.Names[&schema].insert(Chars(node->name)).second) return;
    schema.FLoadingProperty = true;
    struct TReset {
        TXMPSchema& S;
        ~TReset() { S.FLoadingProperty = false; }
    } reset{schema};
    if (schema.FProperties.empty()) schema.FNamespaceInfo.SetPrefix(std::string(PrefixOf(node)));
    schema.FProperties.push_back(BuildProperty(schema, nullptr, node));
}

std::unique_ptr<TXMPProperty> TXMPReader::BuildProperty(TXMPSchema& schema, TXMPProperty* parent,
                                                        xmlNode* node) {
    auto property = std::make_unique<TXMPProperty>(&schema, parent);
    TXMPProperty& p = *property;
    xmlNode* content = nullptr;
    bool resource = false;
    if (IsElement(node) && AttributeByNamespace(node, "parseType", RDFURI()) == "Resource") {
        p.FKind = xpStructure;
        content = node;
        resource = true;
    } else if (IsElement(node)) {
        xmlNode* lastText = nullptr;
        for (xmlNode* child = node->children; child != nullptr; child = child->next) {
            if (IsElement(child)) {
                content = child;
                if (HasQualifiedName(child, "rdf:Alt")) p.FKind = xpAltArray;
                if (HasQualifiedName(child, "rdf:Bag")) p.FKind = xpBagArray;
                if (HasQualifiedName(child, "rdf:Seq")) p.FKind = xpSeqArray;
                if (HasQualifiedName(child, "rdf:Description")) p.FKind = xpStructure;
                break;
            }
            if (IsText(child)) lastText = child;
        }
        if (content == nullptr) content = lastText;
    }
    if (p.FKind == xpSimple) {
        if (node->type == XML_ATTRIBUTE_NODE) {
            p.FValue = NodeValue(node);
        } else if (xmlAttr* uri = ResourceAttribute(node)) {
            p.FValue = NodeValue(reinterpret_cast<xmlNode*>(uri));
            p.FValueIsURI = true;
        } else if (content != nullptr) {
            p.FValue = NodeValue(content);
        } else if (HasAttribute(node)) {
            p.FKind = xpStructure;
            content = node;
        }
    }
    if (parent == nullptr || parent->FKind == xpStructure) {
        p.FName = Chars(node->name);
        std::string_view uri = NamespaceURIOf(node);
        std::string unescaped;
        if (IsEscapedNamespace(uri)) uri = unescaped = UnescapedNamespace(uri);
        // A schema takes the namespaces that differ from its own in letter case only; its properties
        // take its spelling, or every packet written would declare the other one anew.
        const std::string& schemaURI = schema.FNamespaceInfo.URI();
        if (uri != schemaURI && CompareTextNoCase(uri, schemaURI) == 0) uri = schemaURI;
        if (p.FNamespaceInfo.UpdatePrefixAndURI(PrefixOf(node), uri)) p.FParentNamespace = false;
    } else if (parent->FKind == xpAltArray && IsElement(node)) {
        p.FName = AttributeByNamespace(node, "lang", XMLNamespaceURI);
    }
    if (p.SupportsSubProperties() && content != nullptr) {
        std::set<TFieldKey> fields;
        // A struct holds one field of a name; a later one of the same name is left out.
        auto addSub = [&](std::unique_ptr<TXMPProperty> sub) {
            if (p.FKind != xpStructure || fields.insert(FieldKey(*sub)).second)
                p.FSubProperties.push_back(std::move(sub));
        };
        if (p.FKind == xpStructure && !resource && IsElement(content)) {
            for (xmlAttr* attribute = content->properties; attribute != nullptr;
                 attribute = attribute->next) {
                if (IsPropertyAttribute(attribute))
                    addSub(BuildProperty(schema, &p, reinterpret_cast<xmlNode*>(attribute)));
            }
        }
        for (xmlNode* child = content->children; child != nullptr; child = child->next) {
            if (!IsElement(child)) continue;
            if (p.FKind != xpStructure) {
                if (!HasQualifiedName(child, "rdf:li")) continue;
                if (p.FKind == xpAltArray &&
                    xmlHasNsProp(child, reinterpret_cast<const xmlChar*>("lang"),
                                 reinterpret_cast<const xmlChar*>(XMLNamespaceURI)) == nullptr) {
                    continue;
                }
            }
            addSub(BuildProperty(schema, &p, child));
        }
        TXMPProperty* self = property.get();
        p.FNamespaceInfo.OnChange = [self] { self->NamespaceInfoChanged(); };
    }
    return property;
}

bool TXMPPacket::TryLoadFromStream(TStream& stream) {
    StreamStartsWith(stream, XMPSignature, false);
    int64_t size = std::max<int64_t>(stream.Size() - stream.Position(), 0);
    if (size > MaxXMPPacketSize) {
        stream.SetPosition(stream.Size());
        return false;
    }
    // Read once into the string that is kept as the packet's text when it parses.
    std::string buffer(static_cast<size_t>(size), ' ');
    if (!buffer.empty()) stream.ReadBuffer(buffer.data(), static_cast<int64_t>(buffer.size()));
    if (std::memchr(buffer.data(), 0, buffer.size()) != nullptr)
        std::replace(buffer.begin(), buffer.end(), '\0', ' ');
    std::string_view text(buffer);
    std::string_view parsed = WithoutTrailingPadding(text);
    TXMLDocument document = ParseXMPDocument(parsed);
    // The cut can only end inside markup that the whole text closes: then the whole text decides.
    if (!document && parsed.size() != text.size()) document = ParseXMPDocument(text);
    if (!document) return false;
    xmlNode* wrapper = nullptr;
    xmlNode* root = FindRDFRoot(document.get(), &wrapper);
    if (root == nullptr) return false;

    // Text that does not start as a packet does would not be found again in a picture it is
    // written into.
    const bool found = XMPPacketEncoding({reinterpret_cast<const uint8_t*>(text.data()), text.size()}).has_value();
    std::string kept = found ? std::move(buffer) : WrappedText(document.get());
    ClearContent();
    FRawXMLCache = std::move(kept);
    if (wrapper != nullptr) FToolkit = AttributeByNamespace(wrapper, "xmptk", XMPMetaURI);
    TXMPReader::Load(*this, root);
    NotifyChanged(false);
    return true;
}

}  // namespace lumivo
