/*
 * Implements the editable XMP tree: schemas own their top-level properties and properties own
 * their sub-properties through unique_ptr lists, while each child keeps raw pointers back to its
 * schema and parent. A content edit calls NotifyChanged, which climbs from property to schema to
 * packet, where the cached text is dropped. A property copies its namespace from its parent or
 * schema and keeps inheriting until it gets its own; PushNamespace copies a changed namespace down
 * to inheriting descendants.
 */
#include "exif/xmp/xmp_model.h"

#include <algorithm>

#include "exif/base/exif_exceptions.h"
#include "exif/platform/number_text.h"
#include "exif/xmp/xmp_packet.h"

namespace lumivo {

namespace {

// Holds only a pointer to the list, which must outlive it; it starts before the first entry, so
// MoveNext comes before Current.
class TXMPPropertyEnumerator : public IXMPPropertyEnumerator {
public:
    explicit TXMPPropertyEnumerator(const TXMPPropertyList& source) : FSource(&source) {}
    TXMPProperty* Current() override { return (*FSource)[static_cast<size_t>(FIndex)].get(); }
    bool MoveNext() override { return ++FIndex < static_cast<int>(FSource->size()); }

private:
    int FIndex = -1;
    const TXMPPropertyList* FSource;
};

// Positional name for a nameless field or Alt item: index 2 gives "SubProp2".
std::string SubPropName(size_t index) {
    return "SubProp" + std::to_string(index);
}

bool EqualsNoCase(const std::string& a, const char* b) {
    return CompareTextNoCase(a, b) == 0;
}

}  // namespace

// Properties.

TXMPProperty::TXMPProperty(TXMPSchema* schema, TXMPProperty* parentProperty)
    : FParentProperty(parentProperty), FSchema(schema) {
    // A nested property takes its parent's namespace and a top-level one its schema's, marked as
    // inheriting so PushNamespace reaches it; with neither, the namespace stays empty and is not
    // inherited.
    if (parentProperty != nullptr) {
        FNamespaceInfo.CopyFrom(parentProperty->FNamespaceInfo);
        FParentNamespace = true;
    } else if (schema != nullptr) {
        FNamespaceInfo.CopyFrom(schema->NamespaceInfo());
        FParentNamespace = true;
    }
}

void TXMPProperty::NotifyChanged() {
    if (FSchema != nullptr) FSchema->NotifyChanged();
}

void TXMPProperty::PushNamespace(TXMPPropertyList& properties, const TXMPNamespaceInfo& from) {
    for (auto& property : properties) {
        // A property with its own namespace is skipped with its whole subtree, whose inheriting
        // members follow it, not this source.
        if (!property->FParentNamespace) continue;
        property->FNamespaceInfo.CopyFrom(from);
        PushNamespace(property->FSubProperties, property->FNamespaceInfo);
    }
}

void TXMPProperty::NamespaceInfoChanged() {
    // Cleared before pushing, so a later push from the parent no longer overwrites the namespace
    // just set.
    FParentNamespace = false;
    PushNamespace(FSubProperties, FNamespaceInfo);
    NotifyChanged();
}

void TXMPProperty::SetParentNamespace(bool value) {
    if (value == FParentNamespace) return;
    FParentNamespace = value;
    // Turning inheritance on re-copies the namespace at once; turning it off keeps the current
    // copy as the property's own.
    if (value) {
        if (FParentProperty != nullptr) {
            FNamespaceInfo.CopyFrom(FParentProperty->FNamespaceInfo);
        } else if (FSchema != nullptr) {
            FNamespaceInfo.CopyFrom(FSchema->NamespaceInfo());
        }
    }
    NotifyChanged();
}

void TXMPProperty::SetKind(TXMPPropertyKind value) {
    if (value == FKind) return;
    // SetSubPropertyCount still sees the old, non-simple kind here, since FKind is set only
    // afterwards, so dropping the items is allowed.
    if (value == xpSimple) {
        SetSubPropertyCount(0);
    } else {
        // Bag and Seq items lose their names; structure fields and Alt items lacking one get a
        // positional name, so an unnamed item at index 1 becomes "SubProp1".
        for (size_t i = FSubProperties.size(); i-- > 0;) {
            TXMPProperty& sub = *FSubProperties[i];
            if (!HasNamedSubProperties(value)) {
                sub.FName.clear();
            } else if (sub.FName.empty()) {
                sub.FName = SubPropName(i);
            }
        }
    }
    FKind = value;
    NotifyChanged();
}

void TXMPProperty::SetName(const std::string& value) {
    if (value == FName) return;
    if (value.empty()) throw EAssertionFailed("A property name must not be empty");
    FName = value;
    NotifyChanged();
}

std::unique_ptr<TXMPProperty> TXMPProperty::NewSubProperty() {
    return std::make_unique<TXMPProperty>(FSchema, this);
}

void TXMPProperty::SetSubPropertyCount(int value) {
    // Negative counts clamp to zero; an unchanged count returns before the kind check, so asking a
    // simple property for zero items raises nothing.
    auto count = static_cast<size_t>(std::max(value, 0));
    if (count == FSubProperties.size()) return;
    if (!SupportsSubProperties()) throw EInvalidXMPOperation(SSubPropertiesNotSupported);
    if (count < FSubProperties.size()) {
        FSubProperties.resize(count);
    } else {
        while (FSubProperties.size() < count) {
            auto sub = NewSubProperty();
            // Growing a structure from 2 to 4 items names the new ones "SubProp2" and "SubProp3".
            if (HasNamedSubProperties()) sub->FName = SubPropName(FSubProperties.size());
            FSubProperties.push_back(std::move(sub));
        }
    }
    NotifyChanged();
}

TXMPProperty* TXMPProperty::GetSubProperty(int index) const {
    if (index < 0 || index >= SubPropertyCount()) throw EListError::IndexOutOfBounds(index);
    return FSubProperties[static_cast<size_t>(index)].get();
}

TXMPProperty* TXMPProperty::AddSubProperty(const std::string& name) {
    if (!SupportsSubProperties()) throw EInvalidXMPOperation(SSubPropertiesNotSupported);
    // Bag and Seq items stay unnamed, so the given name is dropped for them.
    if (HasNamedSubProperties() && name.empty()) throw EInvalidXMPOperation(SSubPropertiesMustBeNamed);
    auto sub = NewSubProperty();
    if (HasNamedSubProperties()) sub->FName = name;
    TXMPProperty* result = sub.get();
    FSubProperties.push_back(std::move(sub));
    NotifyChanged();
    return result;
}

TXMPProperty* TXMPProperty::FindSubProperty(const std::string& name) const {
    // Searching backward makes the last of duplicate names win, while RemoveSubProperty removes
    // the first in list order.
    for (size_t i = FSubProperties.size(); i-- > 0;) {
        if (FSubProperties[i]->FName == name) return FSubProperties[i].get();
    }
    return nullptr;
}

bool TXMPProperty::FindSubProperty(const std::string& name, TXMPProperty*& prop) const {
    prop = FindSubProperty(name);
    return prop != nullptr;
}

TXMPProperty* TXMPProperty::GetSubPropertyByName(const std::string& name) {
    TXMPProperty* found = FindSubProperty(name);
    return found != nullptr ? found : AddSubProperty(name);
}

bool TXMPProperty::RemoveSubProperty(const std::string& name) {
    auto at = std::find_if(FSubProperties.begin(), FSubProperties.end(),
                           [&](const auto& p) { return p->FName == name; });
    if (at == FSubProperties.end()) return false;
    FSubProperties.erase(at);
    NotifyChanged();
    return true;
}

std::shared_ptr<IXMPPropertyEnumerator> TXMPProperty::GetEnumerator() {
    return std::make_shared<TXMPPropertyEnumerator>(FSubProperties);
}

std::string TXMPProperty::ReadValue(const std::string& defaultValue) {
    switch (FKind) {
        case xpSimple:
            return FValue.empty() ? defaultValue : FValue;
        case xpStructure:
            return defaultValue;
        case xpAltArray:
            // Goes through GetSubPropertyByName, so reading adds an empty "x-default" item when
            // none exists, which notifies a change.
            return GetSubPropertyByName("x-default")->ReadValue(defaultValue);
        default:
            // Bag and Seq: a lone item passes the default through, while several are joined with
            // commas and empty items stay empty, so "a", "" and "b" read as "a,,b".
            if (FSubProperties.empty()) return defaultValue;
            if (FSubProperties.size() == 1) return FSubProperties[0]->ReadValue(defaultValue);
            std::string joined;
            for (size_t i = 0; i < FSubProperties.size(); ++i) {
                if (i > 0) joined += ',';
                joined += FSubProperties[i]->ReadValue(std::string());
            }
            return joined;
    }
}

int32_t TXMPProperty::ReadValue(int32_t defaultValue) {
    int32_t value;
    return TryStrToInt(ReadValue(std::string()), value) ? value : defaultValue;
}

bool TXMPProperty::ReadValue(bool defaultValue) {
    std::string text = ReadValue(std::string());
    // Matched without letter case, so "True" as WriteValue(bool) writes it reads back as true;
    // other text gives the default.
    if (EqualsNoCase(text, "true") || text == "1") return true;
    if (EqualsNoCase(text, "false") || text == "0") return false;
    return defaultValue;
}

void TXMPProperty::SetValueIsURI(bool value) {
    if (value == FValueIsURI) return;
    FValueIsURI = value;
    NotifyChanged();
}

void TXMPProperty::WriteValue(const std::string& newValue) {
    switch (FKind) {
        case xpSimple:
            if (newValue != FValue) {
                FValue = newValue;
                NotifyChanged();
            }
            return;
        case xpStructure:
            throw EInvalidXMPOperation(SCannotWriteSingleValueToStructureProperty);
        case xpAltArray:
            GetSubPropertyByName("x-default")->WriteValue(newValue);
            return;
        default: {
            // Every "," or ";" ends an item; text after the last one is an item when not empty.
            std::vector<std::string> items;
            size_t start = 0;
            for (size_t i = 0; i < newValue.size(); ++i) {
                if (newValue[i] == ',' || newValue[i] == ';') {
                    items.push_back(newValue.substr(start, i - start));
                    start = i + 1;
                }
            }
            // Examples: "a,b;" gives "a" and "b", "a,,b" gives "a", "" and "b", and empty text
            // gives no items, emptying the array.
            if (start < newValue.size()) items.push_back(newValue.substr(start));
            // Existing items are overwritten in place; extras are dropped from the end and missing
            // ones added as new simple properties.
            SetSubPropertyCount(static_cast<int>(items.size()));
            for (size_t i = 0; i < items.size(); ++i) FSubProperties[i]->WriteValue(items[i]);
        }
    }
}

void TXMPProperty::WriteValue(int32_t newValue) {
    WriteValue(std::to_string(newValue));
}

void TXMPProperty::WriteValue(bool newValue) {
    WriteValue(std::string(newValue ? "True" : "False"));
}

// Schemas.

TXMPSchema::TXMPSchema(TXMPPacket* owner, const std::string& uri) : FOwner(owner) {
    TXMPNamespace kind;
    // A known URI in any letter case takes the table's kind and prefix; any other is kept as given
    // with an empty prefix, so AddProperty raises until a prefix is set.
    if (FindKnownNamespace(uri, kind)) {
        FNamespaceInfo.CopyFrom(TXMPNamespaceInfo(kind));
    } else {
        FNamespaceInfo.CopyFrom(TXMPNamespaceInfo("", uri));
    }
    FNamespaceInfo.OnChange = [this] { NamespaceInfoChanged(); };
}

void TXMPSchema::NotifyChanged() {
    if (FOwner != nullptr) FOwner->NotifyChanged(true);
}

void TXMPSchema::NamespaceInfoChanged() {
    TXMPProperty::PushNamespace(FProperties, FNamespaceInfo);
    // While FLoadingProperty is set the notification is held back, but the namespace still reaches
    // the properties.
    if (!FLoadingProperty) NotifyChanged();
}

TXMPProperty* TXMPSchema::GetProperty(int index) const {
    if (index < 0 || index >= PropertyCount()) throw EListError::IndexOutOfBounds(index);
    return FProperties[static_cast<size_t>(index)].get();
}

TXMPProperty* TXMPSchema::AddProperty(const std::string& name) {
    if (FNamespaceInfo.Prefix().empty()) throw EInvalidXMPOperation(SPreferredPrefixMustBeSet);
    // Names are not checked for duplicates here; FindProperty then answers the first.
    FProperties.push_back(std::make_unique<TXMPProperty>(this, nullptr));
    TXMPProperty* property = FProperties.back().get();
    if (!name.empty()) {
        property->SetName(name);
    } else {
        NotifyChanged();
    }
    return property;
}

TXMPProperty* TXMPSchema::FindProperty(const std::string& name) const {
    for (const auto& p : FProperties) {
        if (p->Name() == name) return p.get();
    }
    return nullptr;
}

bool TXMPSchema::FindProperty(const std::string& name, TXMPProperty*& property) const {
    property = FindProperty(name);
    return property != nullptr;
}

TXMPProperty* TXMPSchema::FindOrAddProperty(const std::string& name) {
    TXMPProperty* found = FindProperty(name);
    return found != nullptr ? found : AddProperty(name);
}

bool TXMPSchema::RemoveProperty(const std::string& name) {
    return RemoveProperties({name});
}

bool TXMPSchema::RemoveProperties(const std::vector<std::string>& names) {
    bool removed = false;
    // Walking from the end keeps unvisited indices valid while erasing; every listed name goes,
    // duplicates included, with one notification.
    for (size_t i = FProperties.size(); i-- > 0;) {
        if (std::find(names.begin(), names.end(), FProperties[i]->Name()) != names.end()) {
            FProperties.erase(FProperties.begin() + static_cast<std::ptrdiff_t>(i));
            removed = true;
        }
    }
    if (removed) NotifyChanged();
    return removed;
}

std::shared_ptr<IXMPPropertyEnumerator> TXMPSchema::GetEnumerator() {
    return std::make_shared<TXMPPropertyEnumerator>(FProperties);
}

}  // namespace lumivo
