/*
 * Keeps the table of known XMP namespaces, indexed by TXMPNamespace value with an empty row for
 * xsUnknown, plus its URIs lower-cased and sorted, which FindKnownNamespace bisects to map a URI
 * in any letter case to its kind. TXMPNamespaceInfo holds either a known kind, whose URI and
 * default prefix come from the table, or a custom URI; a custom prefix overrides either. Assign
 * and SetPrefix notify through OnChange, while CopyFrom and UpdatePrefixAndURI change silently.
 */
#include "exif/xmp/xmp_namespaces.h"

#include <algorithm>
#include <array>
#include <vector>

#include "exif/platform/exceptions.h"

namespace lumivo {

namespace {

struct TKnownNamespace {
    std::string URI;
    std::string Prefix;
};

// Each row sits at its enum value's index, so Table()[xsDublinCore] gives the "dc" row.
const std::array<TKnownNamespace, 25>& Table() {
    static const std::array<TKnownNamespace, 25> table = {{
        {"", ""},
        {"http://www.w3.org/1999/02/22-rdf-syntax-ns#", "rdf"},
        {"http://ns.adobe.com/camera-raw-settings/1.0/", "crs"},
        {"http://ns.adobe.com/xap/1.0/g", "xmpG"},
        {"http://ns.adobe.com/xap/1.0/sType/Dimensions#", "stDim"},
        {"http://purl.org/dc/elements/1.1/", "dc"},
        {"http://ns.adobe.com/xap/1.0/sType/Font#", "stFnt"},
        {"http://ns.adobe.com/exif/1.0/", "exif"},
        {"http://ns.adobe.com/exif/1.0/aux/", "aux"},
        {"http://iptc.org/std/Iptc4xmpCore/1.0/xmlns/", "Iptc4xmpCore"},
        {"http://ns.adobe.com/xap/1.0/sType/Job#", "stJob"},
        {"http://ns.microsoft.com/photo/1.0", "MicrosoftPhoto"},
        {"http://ns.adobe.com/pdf/1.3/", "pdf"},
        {"http://ns.adobe.com/photoshop/1.0/", "photoshop"},
        {"http://ns.adobe.com/xap/1.0/sType/ResourceEvent#", "stEvt"},
        {"http://ns.adobe.com/xap/1.0/sType/ResourceRef#", "stRef"},
        {"http://ns.adobe.com/xap/1.0/g/img/", "xmpGImg"},
        {"http://ns.adobe.com/tiff/1.0/", "tiff"},
        {"http://ns.adobe.com/xap/1.0/sType/Version#", "stVer"},
        {"http://ns.adobe.com/xap/1.0/", "xmp"},
        {"http://ns.adobe.com/xap/1.0/bj/", "xmpBJ"},
        {"http://ns.adobe.com/xmp/1.0/DynamicMedia/", "xmpDM"},
        {"http://ns.adobe.com/xap/1.0/mm/", "xmpMM"},
        {"http://ns.adobe.com/xap/1.0/t/pg/", "xmpTPg"},
        {"http://ns.adobe.com/xap/1.0/rights/", "xmpRights"},
    }};
    return table;
}

char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// The known URIs lower-cased and sorted, for bisection with plain byte comparisons: comparing
// lower-cased bytes orders as CompareTextNoCase does.
const std::vector<std::pair<std::string, TXMPNamespace>>& LoweredKinds() {
    // Built on first use and kept; row 0 is left out, so an empty URI finds nothing.
    static const std::vector<std::pair<std::string, TXMPNamespace>> sorted = [] {
        std::vector<std::pair<std::string, TXMPNamespace>> kinds;
        for (int k = xsRDF; k <= xsXMPRights; ++k) {
            std::string uri = Table()[static_cast<size_t>(k)].URI;
            for (char& c : uri) c = Lower(c);
            kinds.emplace_back(std::move(uri), static_cast<TXMPNamespace>(k));
        }
        std::sort(kinds.begin(), kinds.end());
        return kinds;
    }();
    return sorted;
}

const TKnownNamespace& Known(TXMPKnownNamespace kind) {
    if (kind < xsRDF || kind > xsXMPRights)
        throw EAssertionFailed("Namespace kind outside the known namespaces");
    return Table()[kind];
}

}  // namespace

int CompareTextNoCase(std::string_view a, std::string_view b) {
    size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        // Only ASCII capitals fold, and bytes compare unsigned; "Dc" and "dc/" agree on two bytes,
        // then the shorter orders first, giving -1.
        auto x = static_cast<unsigned char>(Lower(a[i])), y = static_cast<unsigned char>(Lower(b[i]));
        if (x != y) return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : a.size() < b.size() ? -1 : 1;
}

const std::string& KnownNamespaceURI(TXMPKnownNamespace kind) {
    return Known(kind).URI;
}

const std::string& KnownNamespacePrefix(TXMPKnownNamespace kind) {
    return Known(kind).Prefix;
}

bool FindKnownNamespace(std::string_view uri, TXMPNamespace& kind) {
    kind = xsUnknown;
    // Every property of a packet asks, so the URI is lower-cased once, on the stack; no known URI
    // is as long as the buffer.
    char buffer[96];
    // Longer URIs answer unknown without a lookup.
    if (uri.size() > sizeof buffer) return false;
    for (size_t i = 0; i < uri.size(); ++i) buffer[i] = Lower(uri[i]);
    std::string_view lowered(buffer, uri.size());
    const auto& sorted = LoweredKinds();
    auto at = std::lower_bound(
        sorted.begin(), sorted.end(), lowered,
        [](const auto& entry, std::string_view u) { return std::string_view(entry.first) < u; });
    if (at == sorted.end() || at->first != lowered) return false;
    kind = at->second;
    return true;
}

TXMPNamespaceInfo::TXMPNamespaceInfo(TXMPKnownNamespace kind) : FKind(kind) {}

TXMPNamespaceInfo::TXMPNamespaceInfo(const std::string& preferredPrefix, const std::string& uri)
    : FCustomPrefix(preferredPrefix), FCustomURI(uri), FKind(xsUnknown) {}

// OnChange is not copied, so a copy starts notifying nobody.
TXMPNamespaceInfo::TXMPNamespaceInfo(const TXMPNamespaceInfo& source)
    : FCustomPrefix(source.FCustomPrefix), FCustomURI(source.FCustomURI), FKind(source.FKind) {}

const std::string& TXMPNamespaceInfo::Prefix() const {
    // For kind xsExif with no custom prefix this answers the table's "exif".
    if (!FCustomPrefix.empty() || FKind == xsUnknown) return FCustomPrefix;
    return KnownNamespacePrefix(FKind);
}

void TXMPNamespaceInfo::SetPrefix(const std::string& value) {
    if (value == Prefix()) return;
    FCustomPrefix = value;
    NotifyChanged();
}

const std::string& TXMPNamespaceInfo::URI() const {
    return FKind == xsUnknown ? FCustomURI : KnownNamespaceURI(FKind);
}

void TXMPNamespaceInfo::Assign(const TXMPNamespaceInfo& source) {
    CopyFrom(source);
    NotifyChanged();
}

// Clearing the custom prefix and URI makes both come from the table afterwards.
void TXMPNamespaceInfo::Assign(TXMPKnownNamespace kind) {
    if (kind == FKind) return;
    FCustomPrefix.clear();
    FCustomURI.clear();
    FKind = kind;
    NotifyChanged();
}

void TXMPNamespaceInfo::Assign(const std::string& prefix, const std::string& uri) {
    if (UpdatePrefixAndURI(prefix, uri)) NotifyChanged();
}

// Leaves OnChange alone, so a schema keeps its handler while taking another namespace's values.
void TXMPNamespaceInfo::CopyFrom(const TXMPNamespaceInfo& source) {
    FCustomPrefix = source.FCustomPrefix;
    FCustomURI = source.FCustomURI;
    FKind = source.FKind;
}

bool TXMPNamespaceInfo::UpdatePrefixAndURI(std::string_view prefix, std::string_view uri) {
    // A known namespace answers its URI from the table; only an unknown one keeps its own. Spelt in
    // other letter case, a known namespace is no change: it is written as the table spells it.
    // Nearly every property of a packet repeats its parent's known namespace as the table spells
    // it: that is told apart without the lookup.
    if (FKind != xsUnknown && uri == Known(FKind).URI && prefix == Prefix()) return false;
    TXMPNamespace kind;
    const bool known = FindKnownNamespace(uri, kind);
    // A known URI is compared by kind, so other letter case is no change; a custom URI must match
    // byte for byte. Example: kind xsDublinCore, prefix "dc", given "dc" and the URI in capitals:
    // the lookup finds xsDublinCore and answers false.
    if ((known ? kind == FKind : FKind == xsUnknown && uri == FCustomURI) && prefix == Prefix()) return false;
    FKind = kind;
    if (known) {
        FCustomURI.clear();
    } else {
        FCustomURI = uri;
    }
    // Stored as given even when it equals the table's prefix.
    FCustomPrefix = prefix;
    return true;
}

void TXMPNamespaceInfo::NotifyChanged() {
    if (OnChange) OnChange();
}

}  // namespace lumivo
