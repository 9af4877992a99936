// The XMP packet as an editable tree: schemas, one per namespace, holding properties; a property
// is simple (one text), a structure (named fields) or an Alt, Bag or Seq array of items. Every
// edit notifies up to the packet, which drops its cached text.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "exif/platform/interface.h"
#include "exif/xmp/xmp_namespaces.h"

namespace lumivo {

enum TXMPPropertyKind : uint8_t { xpSimple = 0, xpStructure, xpAltArray, xpBagArray, xpSeqArray };

class TXMPPacket;
class TXMPProperty;
class TXMPSchema;
class TXMPReader;

class IXMPPropertyEnumerator : public virtual IInterface {
public:
    virtual TXMPProperty* Current() = 0;
    virtual bool MoveNext() = 0;
};

// A schema's properties or a property's sub-properties.
class IXMPPropertyCollection : public virtual IInterface {
public:
    virtual TXMPNamespaceInfo& GetNamespaceInfo() = 0;
    virtual TXMPProperty* GetItem(int index) = 0;
    virtual int GetItemCount() = 0;
    virtual std::shared_ptr<IXMPPropertyEnumerator> GetEnumerator() = 0;
};

using TXMPPropertyList = std::vector<std::unique_ptr<TXMPProperty>>;

class TXMPProperty : public IXMPPropertyCollection {
public:
    // A simple property without name or value; its namespace follows its parent's (or the
    // schema's for a top-level property).
    TXMPProperty(TXMPSchema* schema, TXMPProperty* parentProperty);
    TXMPProperty(const TXMPProperty&) = delete;
    TXMPProperty& operator=(const TXMPProperty&) = delete;

    static bool HasNamedSubProperties(TXMPPropertyKind kind) {
        return kind == xpStructure || kind == xpAltArray;
    }
    static bool SupportsSubProperties(TXMPPropertyKind kind) { return kind != xpSimple; }
    bool HasNamedSubProperties() const { return HasNamedSubProperties(FKind); }
    bool SupportsSubProperties() const { return SupportsSubProperties(FKind); }

    TXMPPropertyKind Kind() const { return FKind; }
    void SetKind(TXMPPropertyKind value);
    // The local name; the language of an Alt item; empty for Bag and Seq items.
    const std::string& Name() const { return FName; }
    void SetName(const std::string& value);
    TXMPNamespaceInfo& NamespaceInfo() { return FNamespaceInfo; }
    bool ParentNamespace() const { return FParentNamespace; }
    void SetParentNamespace(bool value);
    TXMPProperty* ParentProperty() const { return FParentProperty; }
    TXMPSchema* Schema() const { return FSchema; }

    int SubPropertyCount() const { return static_cast<int>(FSubProperties.size()); }
    void SetSubPropertyCount(int value);
    // Raises EListError for an index outside the list.
    TXMPProperty* GetSubProperty(int index) const;
    TXMPProperty* GetSubPropertyByName(const std::string& name);
    TXMPProperty* AddSubProperty(const std::string& name);
    // Searches from the last sub-property to the first; null when none has the name.
    TXMPProperty* FindSubProperty(const std::string& name) const;
    bool FindSubProperty(const std::string& name, TXMPProperty*& prop) const;
    bool RemoveSubProperty(const std::string& name);

    // Reading an Alt array adds its "x-default" item when it is missing.
    std::string ReadValue(const std::string& defaultValue);
    std::string ReadValue(const char* defaultValue) { return ReadValue(std::string(defaultValue)); }
    int32_t ReadValue(int32_t defaultValue);
    bool ReadValue(bool defaultValue);
    void WriteValue(const std::string& newValue);
    void WriteValue(const char* newValue) { WriteValue(std::string(newValue)); }
    void WriteValue(int32_t newValue);
    void WriteValue(bool newValue);
    // Whether a simple value is a URI: read from, and written back as, an rdf:resource attribute.
    bool ValueIsURI() const { return FValueIsURI; }
    void SetValueIsURI(bool value);

    // Sets a field or item under the packet's write policy: creates it (turning this property
    // into a structure when it takes no named sub-properties), or removes it for an empty value.
    void UpdateSubProperty(const std::string& subPropName, TXMPPropertyKind subPropKind,
                           const std::string& newValue);
    void UpdateSubProperty(const std::string& subPropName, const std::string& newValue);
    void UpdateSubProperty(const std::string& subPropName, const char* newValue);
    void UpdateSubProperty(const std::string& subPropName, int32_t newValue);
    void UpdateSubProperty(const std::string& subPropName, bool newValue);

    void NotifyChanged();
    // Reacts to a change of the own namespace: stops inheriting and passes it down.
    void NamespaceInfoChanged();

    TXMPNamespaceInfo& GetNamespaceInfo() override { return FNamespaceInfo; }
    TXMPProperty* GetItem(int index) override { return GetSubProperty(index); }
    int GetItemCount() override { return SubPropertyCount(); }
    std::shared_ptr<IXMPPropertyEnumerator> GetEnumerator() override;
    const TXMPPropertyList& SubProperties() const { return FSubProperties; }

private:
    friend class TXMPReader;
    friend class TXMPSchema;
    // Copies the given namespace into every inheriting sub-property, recursively.
    static void PushNamespace(TXMPPropertyList& properties, const TXMPNamespaceInfo& from);
    std::unique_ptr<TXMPProperty> NewSubProperty();

    TXMPPropertyKind FKind = xpSimple;
    std::string FName;
    TXMPNamespaceInfo FNamespaceInfo{"", ""};
    bool FParentNamespace = false;
    TXMPProperty* FParentProperty;
    TXMPSchema* FSchema;
    TXMPPropertyList FSubProperties;
    std::string FValue;
    bool FValueIsURI = false;
};

class TXMPSchema : public IXMPPropertyCollection {
public:
    TXMPSchema(TXMPPacket* owner, const std::string& uri);
    TXMPSchema(const TXMPSchema&) = delete;
    TXMPSchema& operator=(const TXMPSchema&) = delete;

    TXMPNamespaceInfo& NamespaceInfo() { return FNamespaceInfo; }
    TXMPPacket* Owner() const { return FOwner; }
    int PropertyCount() const { return static_cast<int>(FProperties.size()); }
    // Raises EListError for an index outside the list.
    TXMPProperty* GetProperty(int index) const;
    // Raises EInvalidXMPOperation while the schema has no prefix.
    TXMPProperty* AddProperty(const std::string& name);
    TXMPProperty* FindProperty(const std::string& name) const;
    bool FindProperty(const std::string& name, TXMPProperty*& property) const;
    TXMPProperty* FindOrAddProperty(const std::string& name);
    bool RemoveProperty(const std::string& name);
    bool RemoveProperties(const std::vector<std::string>& names);
    void NotifyChanged();
    void NamespaceInfoChanged();

    TXMPNamespaceInfo& GetNamespaceInfo() override { return FNamespaceInfo; }
    TXMPProperty* GetItem(int index) override { return GetProperty(index); }
    int GetItemCount() override { return PropertyCount(); }
    std::shared_ptr<IXMPPropertyEnumerator> GetEnumerator() override;
    const TXMPPropertyList& Properties() const { return FProperties; }

private:
    friend class TXMPReader;
    bool FLoadingProperty = false;
    TXMPNamespaceInfo FNamespaceInfo{"", ""};
    TXMPPacket* FOwner;
    TXMPPropertyList FProperties;
};

}  // namespace lumivo
