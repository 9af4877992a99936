// An XMP packet: its schemas, the raw block it may hold unparsed until first use, and the text it
// was read from, which is written back unchanged while nobody edits the packet.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "exif/base/metadata_block.h"
#include "exif/base/tag_values.h"
#include "exif/platform/enumerator.h"
#include "exif/platform/stream_persist.h"
#include "exif/xmp/xmp_model.h"

namespace lumivo {

enum TXMPWritePolicy : uint8_t { xwAlwaysUpdate = 0, xwUpdateIfExists, xwRemove };

class TXMPPacket : public IStreamPersistEx {
public:
    // Walks the schemas in the order of their URIs.
    class TEnumerator {
    public:
        explicit TEnumerator(TXMPPacket& packet) : FPacket(&packet) {}
        bool MoveNext() { return ++FIndex < FPacket->SchemaCount(); }
        TXMPSchema* Current() const { return FPacket->GetSchema(FIndex); }

    private:
        TXMPPacket* FPacket;
        int FIndex = -1;
    };

    TXMPPacket();
    ~TXMPPacket() override;
    TXMPPacket(const TXMPPacket&) = delete;
    TXMPPacket& operator=(const TXMPPacket&) = delete;

    void Clear();
    // No schemas and no block waiting to be parsed; a waiting block is not parsed for this.
    bool Empty() override;
    TXMPSchema* FindSchema(const std::string& uri);
    TXMPSchema* FindSchema(TXMPKnownNamespace kind);
    bool FindSchema(const std::string& uri, TXMPSchema*& schema);
    TXMPSchema* FindOrAddSchema(const std::string& uri);
    TXMPSchema* FindOrAddSchema(TXMPKnownNamespace kind);
    // Raises EListError for an index outside the list.
    TXMPSchema* GetSchema(int index);
    int SchemaCount();
    TEnumerator GetEnumerator() { return TEnumerator(*this); }

    const std::string& AboutAttributeValue() const { return FAboutAttributeValue; }
    // The x:xmptk attribute of the packet's x:xmpmeta element as read: the tool that wrote the
    // packet, which readers show as one of its values; empty when it had none.
    const std::string& Toolkit() const { return FToolkit; }
    void SetAboutAttributeValue(const std::string& value);
    const std::shared_ptr<IMetadataBlock>& DataToLazyLoad() const { return FDataToLazyLoad; }
    void SetDataToLazyLoad(std::shared_ptr<IMetadataBlock> block);
    // The packet text (UTF-8): as read when it starts with an xpacket instruction, else as libxml2
    // writes the document, inside xpacket instructions; or generated and then kept.
    std::string RawXML();
    void SetRawXML(const std::string& value);
    void ResetRawXMLCache() { FRawXMLCache.clear(); }
    // The extended-XMP segments found beside the packet in a JPEG file (APP1 payloads in file
    // order), of whatever extension; Clear drops them.
    const std::vector<std::shared_ptr<IMetadataBlock>>& ExtensionParts() const { return FExtensionParts; }
    void SetExtensionParts(std::vector<std::shared_ptr<IMetadataBlock>> parts) {
        FExtensionParts = std::move(parts);
    }
    // The GUID named by xmpNote:HasExtendedXMP; empty when the packet names none or cannot be
    // parsed. A packet waiting to be parsed is read aside and keeps waiting.
    std::string ExtendedXMPGUID();
    // The parts of the extension the packet names, in order: what travels with it into a JPEG file.
    std::vector<std::shared_ptr<IMetadataBlock>> OwnExtensionParts();
    TXMPWritePolicy UpdatePolicy() const { return FUpdatePolicy; }
    void SetUpdatePolicy(TXMPWritePolicy value) { FUpdatePolicy = value; }

    // Shares another packet's waiting block, or takes its text; null clears.
    void Assign(TXMPPacket* source);
    // The lines as the packet text, and the packet text as lines.
    void Assign(const std::vector<std::string>& lines);
    void AssignTo(std::vector<std::string>& lines);

    virtual void NotifyChanged(bool resetRawXMLCache = true);
    // Bad data: OnLoadError when set, else EInvalidXMPPacket.
    virtual void HandleLoadError(TStream& source);

    // Reading and writing packet text.
    bool TryLoadFromStream(TStream& stream);
    void LoadFromStream(TStream& stream) override;
    void SaveToStream(TStream& stream) override;
    void LoadFromFile(const std::string& fileName);
    void SaveToFile(const std::string& fileName);
    // The packet of a JPEG, PSD or TIFF file; false (and the packet cleared) for other data.
    bool LoadFromGraphic(TStream& stream);
    bool LoadFromGraphic(IStreamPersist& graphic);
    bool LoadFromGraphic(const std::string& fileName);
    // Writes the packet into a JPEG or PSD file in place; EUnsupportedGraphicFormat otherwise.
    void SaveToGraphic(const std::string& fileName);
    void SaveToGraphic(IStreamPersist& graphic);

    // Updates under the write policy.
    void RemoveProperty(TXMPKnownNamespace schemaKind, const std::string& propName);
    void RemoveProperties(TXMPKnownNamespace schemaKind, const std::vector<std::string>& propNames);
    void UpdateProperty(TXMPKnownNamespace schemaKind, const std::string& propName, TXMPPropertyKind propKind,
                        const std::string& newValue);
    void UpdateProperty(TXMPKnownNamespace schemaKind, const std::string& propName,
                        const std::string& newValue);
    void UpdateProperty(TXMPKnownNamespace schemaKind, const std::string& propName, const char* newValue);
    void UpdateProperty(TXMPKnownNamespace schemaKind, const std::string& propName, int32_t newValue);
    void UpdateBagProperty(TXMPKnownNamespace schemaKind, const std::string& propName,
                           const std::string& newValueList);
    void UpdateBagProperty(TXMPKnownNamespace schemaKind, const std::string& propName,
                           const std::vector<std::string>& newValues);
    void UpdateSeqProperty(TXMPKnownNamespace schemaKind, const std::string& propName,
                           const std::string& newValueList);
    void UpdateSeqProperty(TXMPKnownNamespace schemaKind, const std::string& propName,
                           const std::vector<std::string>& newValues);
    void UpdateDateTimeProperty(TXMPKnownNamespace schemaKind, const std::string& propName,
                                TDateTimeTagValue newValue, bool applyLocalBias);

    std::function<void(TXMPPacket&)> OnChange;
    std::function<void(TXMPPacket&, TStream&)> OnLoadError;

private:
    friend class TXMPReader;
    void LoadPendingData();
    // Drops everything without notifying.
    void ClearContent();
    int IndexOfSchema(const std::string& uri, bool& found) const;
    void ApplyUpdate(TXMPWritePolicy policy, TXMPKnownNamespace schemaKind, const std::string& propName,
                     TXMPPropertyKind propKind, const std::string& newValue);
    void ApplyArrayUpdate(TXMPKnownNamespace schemaKind, const std::string& propName,
                          const std::vector<std::string>& values, TXMPPropertyKind arrayKind);
    // The property to update, found or (under xwAlwaysUpdate) created; null when there is none.
    TXMPProperty* PropertyToUpdate(TXMPWritePolicy policy, TXMPKnownNamespace schemaKind,
                                   const std::string& propName);

    std::string FAboutAttributeValue;
    std::string FToolkit;
    std::shared_ptr<IMetadataBlock> FDataToLazyLoad;
    std::string FRawXMLCache;
    std::vector<std::shared_ptr<IMetadataBlock>> FExtensionParts;
    // Sorted by URI, ignoring letter case.
    std::vector<std::pair<std::string, std::unique_ptr<TXMPSchema>>> FSchemas;
    TXMPWritePolicy FUpdatePolicy = xwAlwaysUpdate;
};

// YYYY-MM-DDThh:mm:ss.zzz, with the local zone's offset for that date when applyLocalBias is set.
std::string FormatXMPDateTime(TDateTime value, bool applyLocalBias);

}  // namespace lumivo
