// Packet text to model, with libxml2 as the DOM. The parser runs strictly: no recovery, no network,
// no document type declarations (so no entities to expand), and libxml2's own limits on depth and
// text size, so that a hostile packet fails as invalid instead of exhausting memory or time.
#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/tree.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
#include <vector>

#include "exif/base/signatures.h"
#include "exif/base/stream_helper.h"
#include "exif/xmp/xmp_packet.h"

namespace lumivo {

namespace {

const char* Chars(const xmlChar* text) {
    return text != nullptr ? reinterpret_cast<const char*>(text) : "";
}

std::string Text(const xmlChar* text) {
    return Chars(text);
}

const std::string& RDFURI() {
    return KnownNamespaceURI(xsRDF);
}

std::string NamespaceURIOf(const xmlNode* node) {
    return node->ns != nullptr ? Text(node->ns->href) : "";
}

std::string PrefixOf(const xmlNode* node) {
    return node->ns != nullptr ? Text(node->ns->prefix) : "";
}

std::string QualifiedName(const xmlNode* node) {
    std::string prefix = PrefixOf(node);
    return prefix.empty() ? Text(node->name) : prefix + ":" + Chars(node->name);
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
    std::unique_ptr<xmlChar, decltype(xmlFree)> content(xmlNodeGetContent(node), xmlFree);
    return Text(content.get());
}

std::string AttributeByNamespace(xmlNode* element, const char* localName, const std::string& uri) {
    std::unique_ptr<xmlChar, decltype(xmlFree)> value(
        xmlGetNsProp(element, reinterpret_cast<const xmlChar*>(localName),
                     reinterpret_cast<const xmlChar*>(uri.c_str())),
        xmlFree);
    return Text(value.get());
}

std::string AttributeWithoutNamespace(xmlNode* element, const char* name) {
    std::unique_ptr<xmlChar, decltype(xmlFree)> value(
        xmlGetNoNsProp(element, reinterpret_cast<const xmlChar*>(name)), xmlFree);
    return Text(value.get());
}

bool HasAttribute(xmlNode* node) {
    if (!IsElement(node)) return false;
    for (xmlAttr* a = node->properties; a != nullptr; a = a->next) {
        if (!IsNamespaceDeclaration(a)) return true;
    }
    return false;
}

xmlNode* FindRDFRoot(xmlDoc* document) {
    for (xmlNode* node = document->children; node != nullptr; node = node->next) {
        if (!IsElement(node)) continue;
        std::string local = Chars(node->name);
        if (local == "RDF") return node;
        if (local == "xmpmeta" || local == "xapmeta") {
            for (xmlNode* child = node->children; child != nullptr; child = child->next) {
                if (IsElement(child) && QualifiedName(child) == "rdf:RDF") return child;
            }
            return nullptr;
        }
    }
    return nullptr;
}

// A document type declaration is refused the moment it is met: packets have none, and one is the
// way to entity expansion.
struct TParseGuard {
    bool SawDocumentType = false;
};

void RefuseDocumentType(void* context, const xmlChar*, const xmlChar*, const xmlChar*) {
    auto* parser = static_cast<xmlParserCtxtPtr>(context);
    static_cast<TParseGuard*>(parser->_private)->SawDocumentType = true;
    xmlStopParser(parser);
}

void IgnoreMessage(void*, const char*, ...) {}

struct TDocumentDeleter {
    void operator()(xmlDoc* document) const { xmlFreeDoc(document); }
};

using TDocument = std::unique_ptr<xmlDoc, TDocumentDeleter>;

TDocument ParseDocument(const std::vector<char>& buffer) {
    if (buffer.size() > static_cast<size_t>(INT_MAX)) return nullptr;
    std::unique_ptr<xmlParserCtxt, decltype(&xmlFreeParserCtxt)> parser(
        xmlCreateMemoryParserCtxt(buffer.data(), static_cast<int>(buffer.size())), &xmlFreeParserCtxt);
    if (!parser) return nullptr;
    TParseGuard guard;
    parser->_private = &guard;
    xmlCtxtUseOptions(parser.get(), XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    parser->sax->internalSubset = RefuseDocumentType;
    parser->sax->error = IgnoreMessage;
    parser->sax->warning = IgnoreMessage;
    parser->vctxt.error = IgnoreMessage;
    parser->vctxt.warning = IgnoreMessage;
    int rc = xmlParseDocument(parser.get());
    TDocument document(parser->myDoc);
    parser->myDoc = nullptr;
    if (rc != 0 || !parser->wellFormed || guard.SawDocumentType) return nullptr;
    return document;
}

}  // namespace

// Builds the model from the tree; a friend of the model classes.
class TXMPReader {
public:
    static void LoadDescription(TXMPPacket& packet, xmlNode* description);
    static TXMPProperty* LoadProperty(TXMPSchema& schema, xmlNode* node);
    static std::unique_ptr<TXMPProperty> BuildProperty(TXMPSchema& schema, TXMPProperty* parent,
                                                       xmlNode* node);
};

void TXMPReader::LoadDescription(TXMPPacket& packet, xmlNode* description) {
    if (packet.FAboutAttributeValue.empty()) {
        packet.FAboutAttributeValue = AttributeByNamespace(description, "about", RDFURI());
        if (packet.FAboutAttributeValue.empty()) {
            packet.FAboutAttributeValue = AttributeWithoutNamespace(description, "about");
        }
    }
    for (xmlAttr* attribute = description->properties; attribute != nullptr; attribute = attribute->next) {
        xmlNode* node = reinterpret_cast<xmlNode*>(attribute);
        std::string uri = NamespaceURIOf(node);
        if (IsNamespaceDeclaration(attribute) || uri.empty() || uri == RDFURI()) continue;
        LoadProperty(*packet.FindOrAddSchema(uri), node);
    }
    for (xmlNode* child = description->children; child != nullptr; child = child->next) {
        if (IsElement(child) && !NamespaceURIOf(child).empty())
            LoadProperty(*packet.FindOrAddSchema(NamespaceURIOf(child)), child);
    }
}

TXMPProperty* TXMPReader::LoadProperty(TXMPSchema& schema, xmlNode* node) {
    schema.FLoadingProperty = true;
    struct TReset {
        TXMPSchema& S;
        ~TReset() { S.FLoadingProperty = false; }
    } reset{schema};
    if (schema.FProperties.empty()) schema.FNamespaceInfo.SetPrefix(PrefixOf(node));
    schema.FProperties.push_back(BuildProperty(schema, nullptr, node));
    return schema.FProperties.back().get();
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
                std::string name = QualifiedName(child);
                if (name == "rdf:Alt") p.FKind = xpAltArray;
                if (name == "rdf:Bag") p.FKind = xpBagArray;
                if (name == "rdf:Seq") p.FKind = xpSeqArray;
                if (name == "rdf:Description") p.FKind = xpStructure;
                break;
            }
            if (IsText(child)) lastText = child;
        }
        if (content == nullptr) content = lastText;
    }
    if (p.FKind == xpSimple) {
        if (node->type == XML_ATTRIBUTE_NODE) {
            p.FValue = NodeValue(node);
        } else if (content != nullptr) {
            p.FValue = NodeValue(content);
        } else if (HasAttribute(node)) {
            p.FKind = xpStructure;
            content = node;
        }
    }
    if (parent == nullptr || parent->FKind == xpStructure) {
        p.FName = Chars(node->name);
        if (p.FNamespaceInfo.UpdatePrefixAndURI(PrefixOf(node), NamespaceURIOf(node)))
            p.FParentNamespace = false;
    } else if (parent->FKind == xpAltArray && IsElement(node)) {
        p.FName = AttributeByNamespace(node, "lang", "http://www.w3.org/XML/1998/namespace");
    }
    if (p.SupportsSubProperties() && content != nullptr) {
        if (p.FKind == xpStructure && !resource && IsElement(content)) {
            for (xmlAttr* attribute = content->properties; attribute != nullptr;
                 attribute = attribute->next) {
                if (!IsNamespaceDeclaration(attribute)) {
                    p.FSubProperties.push_back(
                        BuildProperty(schema, &p, reinterpret_cast<xmlNode*>(attribute)));
                }
            }
        }
        for (xmlNode* child = content->children; child != nullptr; child = child->next) {
            if (!IsElement(child)) continue;
            if (p.FKind != xpStructure) {
                if (QualifiedName(child) != "rdf:li") continue;
                if (p.FKind == xpAltArray &&
                    xmlHasNsProp(child, reinterpret_cast<const xmlChar*>("lang"),
                                 reinterpret_cast<const xmlChar*>("http://www.w3.org/XML/1998/namespace")) ==
                        nullptr) {
                    continue;
                }
            }
            p.FSubProperties.push_back(BuildProperty(schema, &p, child));
        }
        TXMPProperty* self = property.get();
        p.FNamespaceInfo.OnChange = [self] { self->NamespaceInfoChanged(); };
    }
    return property;
}

bool TXMPPacket::TryLoadFromStream(TStream& stream) {
    StreamStartsWith(stream, XMPSignature, false);
    int64_t size = stream.Size() - stream.Position();
    std::vector<char> buffer(static_cast<size_t>(std::max<int64_t>(size, 0)));
    if (!buffer.empty()) stream.ReadBuffer(buffer.data(), static_cast<int64_t>(buffer.size()));
    std::replace(buffer.begin(), buffer.end(), '\0', ' ');
    TDocument document = ParseDocument(buffer);
    if (!document) return false;
    xmlNode* root = FindRDFRoot(document.get());
    if (root == nullptr) return false;

    ClearContent();
    if (buffer.size() >= XMPPacketStart.size() &&
        std::memcmp(buffer.data(), XMPPacketStart.data(), XMPPacketStart.size()) == 0) {
        FRawXMLCache.assign(buffer.data(), buffer.size());
    } else {
        xmlChar* text = nullptr;
        int length = 0;
        xmlDocDumpMemoryEnc(document.get(), &text, &length, "UTF-8");
        FRawXMLCache.assign(Chars(text), static_cast<size_t>(std::max(length, 0)));
        xmlFree(text);
    }
    for (xmlNode* child = root->children; child != nullptr; child = child->next) {
        if (IsElement(child) && NamespaceURIOf(child) == RDFURI() &&
            CompareTextNoCase(QualifiedName(child), "rdf:Description") == 0) {
            TXMPReader::LoadDescription(*this, child);
        }
    }
    NotifyChanged(false);
    return true;
}

}  // namespace lumivo
