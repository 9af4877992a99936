// XML namespaces of XMP schemas and properties: the table of known namespaces, and the namespace
// information a schema or property carries.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace lumivo {

enum TXMPNamespace : uint8_t {
    xsUnknown = 0,
    xsRDF,
    xsCameraRaw,
    xsColorant,
    xsDimensions,
    xsDublinCore,
    xsFont,
    xsExif,
    xsExifAux,
    xsIPTC,
    xsJob,
    xsMicrosoftPhoto,
    xsPDF,
    xsPhotoshop,
    xsResourceEvent,
    xsResourceRef,
    xsThumbnail,
    xsTIFF,
    xsVersion,
    xsXMPBasic,
    xsXMPBasicJobTicket,
    xsXMPDynamicMedia,
    xsXMPMediaManagement,
    xsXMPPagedText,
    xsXMPRights,
};

// The known namespaces, xsRDF to xsXMPRights.
using TXMPKnownNamespace = TXMPNamespace;

// For kinds 1 to 24; any other kind raises EAssertionFailed.
const std::string& KnownNamespaceURI(TXMPKnownNamespace kind);
const std::string& KnownNamespacePrefix(TXMPKnownNamespace kind);
// Compares URIs ignoring letter case; false and xsUnknown when the URI is not in the table.
bool FindKnownNamespace(std::string_view uri, TXMPNamespace& kind);
// Orders texts as the schema list does: ignoring ASCII letter case.
int CompareTextNoCase(std::string_view a, std::string_view b);

class TXMPNamespaceInfo {
public:
    explicit TXMPNamespaceInfo(TXMPKnownNamespace kind);
    TXMPNamespaceInfo(const std::string& preferredPrefix, const std::string& uri);
    TXMPNamespaceInfo(const TXMPNamespaceInfo& source);
    TXMPNamespaceInfo& operator=(const TXMPNamespaceInfo&) = delete;

    TXMPNamespace Kind() const { return FKind; }
    // Valid until the namespace changes.
    const std::string& Prefix() const;
    void SetPrefix(const std::string& value);
    const std::string& URI() const;

    // Copies, then notifies.
    void Assign(const TXMPNamespaceInfo& source);
    void Assign(TXMPKnownNamespace kind);
    void Assign(const std::string& prefix, const std::string& uri);
    // Copies without notifying.
    void CopyFrom(const TXMPNamespaceInfo& source);
    // False when prefix and URI are already these; otherwise takes them (and the kind the URI
    // names) without notifying.
    bool UpdatePrefixAndURI(std::string_view prefix, std::string_view uri);

    std::function<void()> OnChange;

private:
    void NotifyChanged();

    std::string FCustomPrefix;
    std::string FCustomURI;
    TXMPNamespace FKind;
};

}  // namespace lumivo
