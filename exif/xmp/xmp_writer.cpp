// Model to packet text: a fixed, tab-indented layout written straight to the stream.
#include <map>
#include <set>
#include <string>

#include "exif/base/signatures.h"
#include "exif/base/stream_helper.h"
#include "exif/xmp/xmp_packet.h"

namespace lumivo {

namespace {

constexpr const char* HeaderLines =
    "<?xpacket begin=\"\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
    "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\" VelkExifVersion=\"1.5.2 beta\">\n"
    "\t<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n";
constexpr const char* TrailerLines = "\t</rdf:RDF>\n</x:xmpmeta>\n<?xpacket end=\"w\"?> ";

std::string Escaped(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '"':
                out += "&quot;";
                break;
            case '&':
                out += "&amp;";
                break;
            case '\'':
                out += "&apos;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

const char* ContainerName(TXMPPropertyKind kind) {
    switch (kind) {
        case xpAltArray:
            return "rdf:Alt";
        case xpBagArray:
            return "rdf:Bag";
        case xpSeqArray:
            return "rdf:Seq";
        default:
            return "rdf:Description";
    }
}

// Writes one packet; namespaces without a prefix get a generated one, unique in the packet, so
// that the output stays well-formed.
class TPacketWriter {
public:
    TPacketWriter(TStream& stream, TXMPPacket& packet) : FStream(stream), FPacket(packet) {
        for (TXMPSchema* schema : packet.GetEnumerator()) {
            FUsed.insert(schema->NamespaceInfo().Prefix());
            CollectPrefixes(schema->Properties());
        }
    }

    void Write() {
        WriteRawBytes(FStream, HeaderLines);
        for (TXMPSchema* schema : FPacket.GetEnumerator()) {
            TXMPNamespaceInfo& ns = schema->NamespaceInfo();
            WriteFormattedUTF8(FStream, "\t\t<rdf:Description rdf:about=\"%s\" xmlns:%s=\"%s\">\n",
                               {Escaped(FPacket.AboutAttributeValue()), PrefixFor(ns), Escaped(ns.URI())});
            WriteProperties(schema->Properties(), 3);
            WriteRawBytes(FStream, "\t\t</rdf:Description>\n");
        }
        WriteRawBytes(FStream, TrailerLines);
    }

private:
    void CollectPrefixes(const TXMPPropertyList& properties) {
        for (const auto& p : properties) {
            FUsed.insert(p->NamespaceInfo().Prefix());
            CollectPrefixes(p->SubProperties());
        }
    }

    std::string PrefixFor(TXMPNamespaceInfo& ns) {
        std::string prefix = ns.Prefix();
        if (!prefix.empty()) return prefix;
        auto& generated = FGenerated[ns.URI()];
        if (generated.empty()) {
            do {
                generated = "ns" + std::to_string(++FCounter);
            } while (FUsed.count(generated) != 0);
            FUsed.insert(generated);
        }
        return generated;
    }

    void Tabs(int count) { WriteRawBytes(FStream, std::string(static_cast<size_t>(count), '\t')); }

    void WriteProperties(const TXMPPropertyList& properties, int indent) {
        for (const auto& owned : properties) {
            TXMPProperty& p = *owned;
            TXMPProperty* parent = p.ParentProperty();
            bool item = parent != nullptr && parent->Kind() != xpStructure;
            std::string qname, nsdecl;
            if (!item) {
                qname = PrefixFor(p.NamespaceInfo()) + ":" + p.Name();
                if (!p.ParentNamespace()) {
                    nsdecl = " xmlns:" + PrefixFor(p.NamespaceInfo()) + "=\"" +
                             Escaped(p.NamespaceInfo().URI()) + "\"";
                }
            }
            Tabs(indent);
            if (item) {
                std::string lang =
                    parent->Kind() == xpAltArray ? " xml:lang=\"" + Escaped(p.Name()) + "\"" : "";
                WriteFormattedUTF8(FStream, "<rdf:li%s>", {lang});
            }
            if (p.Kind() == xpSimple) {
                std::string value = Escaped(p.ReadValue(std::string()));
                if (item) {
                    WriteFormattedUTF8(FStream, "%s</rdf:li>\n", {value});
                } else {
                    WriteFormattedUTF8(FStream, "<%s%s>%s</%s>\n", {qname, nsdecl, value, qname});
                }
                continue;
            }
            if (item) {
                WriteRawBytes(FStream, "\n");
            } else {
                WriteFormattedUTF8(FStream, "<%s%s>\n", {qname, nsdecl});
            }
            Tabs(indent + 1);
            WriteFormattedUTF8(FStream, "<%s>\n", {ContainerName(p.Kind())});
            WriteProperties(p.SubProperties(), indent + 2);
            Tabs(indent + 1);
            WriteFormattedUTF8(FStream, "</%s>\n", {ContainerName(p.Kind())});
            Tabs(indent);
            if (item) {
                WriteRawBytes(FStream, "</rdf:li>\n");
            } else {
                WriteFormattedUTF8(FStream, "</%s>\n", {qname});
            }
        }
    }

    TStream& FStream;
    TXMPPacket& FPacket;
    std::set<std::string> FUsed;
    std::map<std::string, std::string> FGenerated;
    int FCounter = 0;
};

}  // namespace

void TXMPPacket::SaveToStream(TStream& stream) {
    if (!FRawXMLCache.empty()) {
        WriteRawBytes(stream, FRawXMLCache);
        if (FRawXMLCache.back() != ' ') WriteRawBytes(stream, " ");
        return;
    }
    if (FDataToLazyLoad) {
        TCustomMemoryStream& data = FDataToLazyLoad->Data();
        auto size = static_cast<size_t>(data.Size());
        std::string_view bytes(reinterpret_cast<const char*>(data.Memory()), size);
        if (size >= XMPSignature.size() && bytes.substr(0, XMPSignature.size()) == XMPSignature) {
            bytes.remove_prefix(XMPSignature.size());
        }
        WriteRawBytes(stream, bytes);
        return;
    }
    TPacketWriter(stream, *this).Write();
}

}  // namespace lumivo
