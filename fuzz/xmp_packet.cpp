// An XMP packet from its text: parsing, reading the tree, writing it back as read and as generated
// from the model, and reading what was generated.
#include <cstddef>
#include <cstdint>
#include <string>

#include "exif/xmp/xmp_packet.h"
#include "fuzz/fuzz_support.h"

using namespace lumivo;
using namespace lumivo::fuzz;

namespace {

size_t TouchProperty(TXMPProperty& property) {
    size_t sum = property.Name().size() + static_cast<size_t>(property.Kind());
    sum += property.NamespaceInfo().Prefix().size() + property.NamespaceInfo().URI().size();
    if (property.Kind() == xpSimple) sum += property.ReadValue(std::string()).size();
    for (const auto& sub : property.SubProperties()) sum += TouchProperty(*sub);
    return sum;
}

size_t TouchPacket(TXMPPacket& packet) {
    size_t sum = packet.AboutAttributeValue().size();
    auto schemas = packet.GetEnumerator();
    for (TXMPSchema* schema : schemas) {
        sum += schema->NamespaceInfo().Prefix().size() + schema->NamespaceInfo().URI().size();
        for (const auto& property : schema->Properties()) sum += TouchProperty(*property);
    }
    return sum;
}

std::string Saved(TXMPPacket& packet) {
    TMemoryStream text;
    packet.SaveToStream(text);
    return std::string(reinterpret_cast<const char*>(text.Memory()), static_cast<size_t>(text.Size()));
}

bool Load(TXMPPacket& packet, const std::string& text) {
    TUserMemoryStream stream(text.data(), static_cast<int64_t>(text.size()));
    return Tolerating([&] { packet.LoadFromStream(stream); });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TXMPPacket packet;
    TUserMemoryStream stream(data, static_cast<int64_t>(size));
    if (!Tolerating([&] { packet.LoadFromStream(stream); })) return 0;
    TouchPacket(packet);

    // As read: the text the packet keeps must read again.
    std::string asRead = Saved(packet);
    TXMPPacket again;
    Require(Load(again, asRead), "a packet written as read does not load again");

    // As generated from the model: it reads again and generates the same text.
    packet.ResetRawXMLCache();
    std::string generated = Saved(packet);
    TXMPPacket regenerated;
    Require(Load(regenerated, generated), "a generated packet does not load");
    TouchPacket(regenerated);
    regenerated.ResetRawXMLCache();
    Require(Saved(regenerated) == generated, "a generated packet does not generate the same text");
    return 0;
}
