// libxml2 runs with no recovery, no network and its own limits on depth and text size. Around it:
// - the first error ends the parse, as libxml2 would otherwise go on through the rest, still
//   spending time on each tag without building anything;
// - namespace errors are errors, though libxml2 builds the tree all the same;
// - a document type declaration is refused the moment it is met (no entities to expand);
// - every element, text and instruction checks the namespaces in scope, which libxml2 searches
//   for each prefix, and the size of libxml2's name dictionary, which slows down as it fills.
#include "exif/xmp/xmp_document.h"

#include <libxml/SAX2.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/xmlsave.h>

#include <algorithm>
#include <climits>
#include <mutex>
#include <new>
#include <vector>

#include "exif/xmp/xmp_limits.h"

namespace lumivo {

namespace {

struct TParseGuard {
    // libxml2's own handlers, which the ones below pass everything on to.
    xmlSAXHandler Builder{};
    bool Refused = false;
    // The namespaces each open element declares, and their sum.
    std::vector<size_t> Declared;
    size_t InScope = 0;
};

xmlParserCtxtPtr ParserOf(void* context) {
    return static_cast<xmlParserCtxtPtr>(context);
}

TParseGuard& GuardOf(void* context) {
    return *static_cast<TParseGuard*>(ParserOf(context)->_private);
}

void Refuse(void* context) {
    GuardOf(context).Refused = true;
    xmlStopParser(ParserOf(context));
}

void CheckDictionary(void* context) {
    if (static_cast<size_t>(std::max(xmlDictSize(ParserOf(context)->dict), 0)) > MaxXMPDictionaryNames)
        Refuse(context);
}

void RefuseDocumentType(void* context, const xmlChar*, const xmlChar*, const xmlChar*) {
    Refuse(context);
}

void StopAtFirstError(void* context, xmlErrorPtr error) {
    if (error != nullptr && error->level >= XML_ERR_ERROR) Refuse(context);
}

void StartElement(void* context, const xmlChar* localName, const xmlChar* prefix, const xmlChar* uri,
                  int namespaceCount, const xmlChar** namespaces, int attributeCount, int defaultedCount,
                  const xmlChar** attributes) {
    TParseGuard& guard = GuardOf(context);
    guard.Builder.startElementNs(context, localName, prefix, uri, namespaceCount, namespaces, attributeCount,
                                 defaultedCount, attributes);
    size_t declared = static_cast<size_t>(std::max(namespaceCount, 0));
    guard.Declared.push_back(declared);
    guard.InScope += declared;
    if (guard.InScope > MaxXMPNamespacesInScope) Refuse(context);
    CheckDictionary(context);
}

void EndElement(void* context, const xmlChar* localName, const xmlChar* prefix, const xmlChar* uri) {
    TParseGuard& guard = GuardOf(context);
    guard.Builder.endElementNs(context, localName, prefix, uri);
    if (guard.Declared.empty()) return;
    guard.InScope -= guard.Declared.back();
    guard.Declared.pop_back();
}

// libxml2 keeps short and blank texts in its dictionary.
void Characters(void* context, const xmlChar* text, int length) {
    GuardOf(context).Builder.characters(context, text, length);
    CheckDictionary(context);
}

void Whitespace(void* context, const xmlChar* text, int length) {
    GuardOf(context).Builder.ignorableWhitespace(context, text, length);
    CheckDictionary(context);
}

void Instruction(void* context, const xmlChar* target, const xmlChar* data) {
    GuardOf(context).Builder.processingInstruction(context, target, data);
    CheckDictionary(context);
}

void IgnoreMessage(void*, const char*, ...) {}

// libxml2 sets up its global tables on first use; pictures may be read on several threads at once,
// so that happens once, before any of them parses.
void PrepareLibxml2() {
    static std::once_flag prepared;
    std::call_once(prepared, [] { xmlInitParser(); });
}

}  // namespace

TXMLDocument ParseXMPDocument(std::string_view text) {
    if (text.size() > static_cast<size_t>(INT_MAX) || !XMPTextWithinLimits(text)) return nullptr;
    PrepareLibxml2();
    std::unique_ptr<xmlParserCtxt, decltype(&xmlFreeParserCtxt)> parser(
        xmlCreateMemoryParserCtxt(text.data(), static_cast<int>(text.size())), &xmlFreeParserCtxt);
    if (!parser) return nullptr;
    // The layout between elements carries nothing and would cost a text node per line; an element
    // whose whole content is blank keeps it, so blank values survive.
    xmlCtxtUseOptions(parser.get(), XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING |
                                        XML_PARSE_NOBLANKS | XML_PARSE_COMPACT);
    TParseGuard guard;
    guard.Builder = *parser->sax;
    if (guard.Builder.startElementNs == nullptr || guard.Builder.endElementNs == nullptr ||
        guard.Builder.characters == nullptr || guard.Builder.ignorableWhitespace == nullptr ||
        guard.Builder.processingInstruction == nullptr) {
        return nullptr;
    }
    parser->_private = &guard;
    xmlSAXHandler& sax = *parser->sax;
    sax.internalSubset = RefuseDocumentType;
    sax.startElementNs = StartElement;
    sax.endElementNs = EndElement;
    sax.characters = Characters;
    sax.ignorableWhitespace = Whitespace;
    sax.processingInstruction = Instruction;
    sax.serror = StopAtFirstError;
    sax.error = IgnoreMessage;
    sax.warning = IgnoreMessage;
    parser->vctxt.error = IgnoreMessage;
    parser->vctxt.warning = IgnoreMessage;
    int rc = xmlParseDocument(parser.get());
    TXMLDocument document(parser->myDoc);
    parser->myDoc = nullptr;
    if (rc != 0 || !parser->wellFormed || !parser->nsWellFormed || guard.Refused) return nullptr;
    return document;
}

std::string XMLDocumentText(xmlDoc* document) {
    std::unique_ptr<xmlBuffer, decltype(&xmlBufferFree)> buffer(xmlBufferCreate(), &xmlBufferFree);
    if (!buffer) throw std::bad_alloc();
    xmlSaveCtxtPtr save = xmlSaveToBuffer(buffer.get(), "UTF-8", XML_SAVE_NO_DECL);
    if (save == nullptr) throw std::bad_alloc();
    xmlSaveDoc(save, document);
    xmlSaveClose(save);
    const xmlChar* content = xmlBufferContent(buffer.get());
    return std::string(content != nullptr ? reinterpret_cast<const char*>(content) : "",
                       static_cast<size_t>(std::max(xmlBufferLength(buffer.get()), 0)));
}

}  // namespace lumivo
