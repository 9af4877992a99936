/*
 * Keeps a packet's schemas in a list sorted by URI without letter case, and a raw block that may
 * wait unparsed until schemas are looked up or counted or the about value is set. The packet's
 * text comes from SaveToStream on demand and stays cached until NotifyChanged clears it; edits
 * anywhere in the tree reach that method. Loading goes through TryLoadFromStream, whose failure
 * goes to OnLoadError or raises EInvalidXMPPacket.
 */
#include "exif/xmp/xmp_packet.h"

#include <algorithm>

#include "exif/base/exif_exceptions.h"
#include "exif/platform/memory_stream.h"

namespace lumivo {

TXMPPacket::TXMPPacket() = default;

TXMPPacket::~TXMPPacket() = default;

// Answers the insertion point when absent: with schemas "a" and "c", looking up "B" gives 1 with
// found false.
int TXMPPacket::IndexOfSchema(const std::string& uri, bool& found) const {
    auto at = std::lower_bound(
        FSchemas.begin(), FSchemas.end(), uri,
        [](const auto& entry, const std::string& u) { return CompareTextNoCase(entry.first, u) < 0; });
    found = at != FSchemas.end() && CompareTextNoCase(at->first, uri) == 0;
    return static_cast<int>(at - FSchemas.begin());
}

void TXMPPacket::ClearContent() {
    // Neither notifies nor drops the cached text; Clear does both.
    FDataToLazyLoad.reset();
    FAboutAttributeValue.clear();
    FToolkit.clear();
    FSchemas.clear();
}

void TXMPPacket::Clear() {
    FDataToLazyLoad.reset();
    FExtensionParts.clear();
    // Text kept from a packet without schemas would otherwise be written for the empty one.
    FRawXMLCache.clear();
    // An already empty packet returns without notifying.
    if (FSchemas.empty() && FAboutAttributeValue.empty()) return;
    ClearContent();
    NotifyChanged(true);
}

bool TXMPPacket::Empty() {
    // Loads nothing: a waiting block counts as content, and the about value is not looked at.
    return FDataToLazyLoad == nullptr && FSchemas.empty();
}

void TXMPPacket::LoadPendingData() {
    if (!FDataToLazyLoad) return;
    // Dropped before parsing, so that a block that fails is not tried again.
    std::shared_ptr<IMetadataBlock> block = std::move(FDataToLazyLoad);
    FDataToLazyLoad.reset();
    block->Data().SetPosition(0);
    LoadFromStream(block->Data());
}

TXMPSchema* TXMPPacket::FindSchema(const std::string& uri) {
    LoadPendingData();
    bool found;
    int index = IndexOfSchema(uri, found);
    return found ? FSchemas[static_cast<size_t>(index)].second.get() : nullptr;
}

TXMPSchema* TXMPPacket::FindSchema(TXMPKnownNamespace kind) {
    return FindSchema(KnownNamespaceURI(kind));
}

bool TXMPPacket::FindSchema(const std::string& uri, TXMPSchema*& schema) {
    schema = FindSchema(uri);
    return schema != nullptr;
}

TXMPSchema* TXMPPacket::FindOrAddSchema(const std::string& uri) {
    LoadPendingData();
    bool found;
    int index = IndexOfSchema(uri, found);
    if (!found) {
        // Inserting at the bisection point keeps the list sorted; the key is the URI as given.
        FSchemas.insert(FSchemas.begin() + index, {uri, std::make_unique<TXMPSchema>(this, uri)});
    }
    return FSchemas[static_cast<size_t>(index)].second.get();
}

TXMPSchema* TXMPPacket::FindOrAddSchema(TXMPKnownNamespace kind) {
    return FindOrAddSchema(KnownNamespaceURI(kind));
}

TXMPSchema* TXMPPacket::GetSchema(int index) {
    LoadPendingData();
    if (index < 0 || index >= static_cast<int>(FSchemas.size())) throw EListError::IndexOutOfBounds(index);
    return FSchemas[static_cast<size_t>(index)].second.get();
}

int TXMPPacket::SchemaCount() {
    LoadPendingData();
    return static_cast<int>(FSchemas.size());
}

void TXMPPacket::SetAboutAttributeValue(const std::string& value) {
    LoadPendingData();
    if (value == FAboutAttributeValue) return;
    FAboutAttributeValue = value;
    NotifyChanged(true);
}

void TXMPPacket::SetDataToLazyLoad(std::shared_ptr<IMetadataBlock> block) {
    if (block == FDataToLazyLoad) return;
    // Clear runs first because it resets FDataToLazyLoad and the extension parts; storing the
    // block before it would lose it.
    Clear();
    FDataToLazyLoad = std::move(block);
}

std::string TXMPPacket::RawXML() {
    // An empty cache regenerates, so a packet that saves to no text is saved again on every call.
    if (FRawXMLCache.empty()) {
        TMemoryStream text;
        SaveToStream(text);
        FRawXMLCache.assign(reinterpret_cast<const char*>(text.Memory()), static_cast<size_t>(text.Size()));
    }
    return FRawXMLCache;
}

void TXMPPacket::SetRawXML(const std::string& value) {
    if (value.empty()) {
        Clear();
        return;
    }
    TMemoryStream text;
    text.WriteBuffer(value.data(), static_cast<int64_t>(value.size()));
    text.SetPosition(0);
    LoadFromStream(text);
}

void TXMPPacket::Assign(TXMPPacket* source) {
    if (source == nullptr) {
        Clear();
    } else if (source != this) {
        // A pending block is shared, not parsed; otherwise the source passes over as text.
        if (source->FDataToLazyLoad) {
            SetDataToLazyLoad(source->FDataToLazyLoad);
        } else {
            SetRawXML(source->RawXML());
        }
        // Copied last, since Clear, reached through SetDataToLazyLoad or an empty text, empties
        // them.
        FExtensionParts = source->FExtensionParts;
    }
}

void TXMPPacket::Assign(const std::vector<std::string>& lines) {
    std::string text;
    // No lines give empty text, which clears the packet.
    for (const auto& line : lines) text += line + "\n";
    SetRawXML(text);
}

void TXMPPacket::AssignTo(std::vector<std::string>& lines) {
    lines.clear();
    std::string text = RawXML();
    size_t start = 0;
    // A final newline adds no empty line, while "a\n\nb" gives "a", "" and "b".
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
}

void TXMPPacket::NotifyChanged(bool resetRawXMLCache) {
    if (resetRawXMLCache) FRawXMLCache.clear();
    if (OnChange) OnChange(*this);
}

void TXMPPacket::HandleLoadError(TStream& source) {
    // With a handler set nothing is raised; the handler decides what follows.
    if (!OnLoadError) throw EInvalidXMPPacket();
    OnLoadError(*this, source);
}

void TXMPPacket::LoadFromStream(TStream& stream) {
    if (!TryLoadFromStream(stream)) HandleLoadError(stream);
}

}  // namespace lumivo
