/*
 * Copies a property from one packet into another, replacing the property of the same name in the
 * same schema unless the two are equal. SameProperty compares kind, name, namespace URI, child
 * count, value and URI flag, recursing through nested fields. CopyProperty rebuilds the whole tree
 * in the target.
 */
#include "exif/xmp/xmp_merge.h"

namespace lumivo {

namespace {

// A simple value as it is stored; an Alt array's reader would add an item, so only simple
// properties are read.
std::string SimpleValue(TXMPProperty& property) {
    return property.Kind() == xpSimple ? property.ReadValue(std::string()) : std::string();
}

void CopyProperty(TXMPProperty& from, TXMPProperty& to) {
    // Only a field that declares its own namespace carries it over; a field that inherits one
    // takes its new parent's.
    if (!from.ParentNamespace()) {
        to.NamespaceInfo().Assign(from.NamespaceInfo());
        // A field of another namespace than its structure's declares its own.
        to.SetParentNamespace(false);
    }
    to.SetKind(from.Kind());
    if (from.Kind() == xpSimple) {
        to.WriteValue(SimpleValue(from));
        to.SetValueIsURI(from.ValueIsURI());
        return;
    }
    // Children are copied in order, so array items keep their positions.
    for (const auto& sub : from.SubProperties()) CopyProperty(*sub, *to.AddSubProperty(sub->Name()));
}

}  // namespace

bool SameProperty(TXMPProperty& a, TXMPProperty& b) {
    if (a.Kind() != b.Kind() || a.Name() != b.Name() || a.NamespaceInfo().URI() != b.NamespaceInfo().URI() ||
        a.SubPropertyCount() != b.SubPropertyCount())
        return false;
    if (a.Kind() == xpSimple) return a.ValueIsURI() == b.ValueIsURI() && SimpleValue(a) == SimpleValue(b);
    // Children are compared pairwise by position, so the same items in another order count as
    // different.
    for (int i = 0; i < a.SubPropertyCount(); ++i)
        if (!SameProperty(*a.GetSubProperty(i), *b.GetSubProperty(i))) return false;
    return true;
}

bool ReplaceProperty(TXMPPacket& into, TXMPSchema& fromSchema, TXMPProperty& from) {
    TXMPSchema* schema = into.FindSchema(fromSchema.NamespaceInfo().URI());
    if (schema != nullptr) {
        if (TXMPProperty* old = schema->FindProperty(from.Name())) {
            // False means nothing changed, as the existing property is already equal.
            if (SameProperty(*old, from)) return false;
            schema->RemoveProperty(from.Name());
        }
    } else {
        schema = into.FindOrAddSchema(fromSchema.NamespaceInfo().URI());
        // A schema created here takes the source's prefix only when it has none of its own.
        if (schema->NamespaceInfo().Prefix().empty())
            schema->NamespaceInfo().SetPrefix(fromSchema.NamespaceInfo().Prefix());
    }
    CopyProperty(from, *schema->AddProperty(from.Name()));
    return true;
}

}  // namespace lumivo
