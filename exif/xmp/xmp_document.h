// Packet text to a libxml2 document under the caps of xmp_limits.h, those on the text before
// libxml2 runs and those on what it builds while it runs.
#pragma once

#include <libxml/tree.h>

#include <memory>
#include <string>
#include <string_view>

namespace lumivo {

struct TXMLDocumentDeleter {
    void operator()(xmlDoc* document) const { xmlFreeDoc(document); }
};

using TXMLDocument = std::unique_ptr<xmlDoc, TXMLDocumentDeleter>;

// Null for text outside the caps, and for text that is not a well-formed document, namespaces
// included.
TXMLDocument ParseXMPDocument(std::string_view text);

// The document as libxml2 writes it in UTF-8, without an XML declaration.
std::string XMLDocumentText(xmlDoc* document);

}  // namespace lumivo
