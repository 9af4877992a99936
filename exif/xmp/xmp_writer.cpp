// Model to packet text: a fixed, tab-indented layout written straight to the stream.
#include <map>
#include <set>
#include <string>

#include "exif/base/signatures.h"
#include "exif/base/stream_helper.h"
#include "exif/base/xmp_text_start.h"
#include "exif/xmp/xmp_packet.h"
#include "exif/xmp/xmp_packet_wrapper.h"

namespace lumivo {

namespace {

constexpr const char* MetaStart = "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"";
constexpr const char* HeaderRest =
    " VelkExifVersion=\"1.5.2 beta\">\n"
    "\t<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n";
constexpr const char* TrailerLines = "\t</rdf:RDF>\n</x:xmpmeta>\n";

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
// that the output stays well-formed. XML has no way to bind a prefix to no namespace: a field in no
// namespace is written without a prefix, and a top-level property in none is left out, as RDF has
// no such property and the reader skips it.
class TPacketWriter {
public:
    TPacketWriter(TStream& stream, TXMPPacket& packet) : FStream(stream), FPacket(packet) {
        for (TXMPSchema* schema : packet.GetEnumerator()) {
            FUsed.insert(schema->NamespaceInfo().Prefix());
            CollectPrefixes(schema->Properties());
        }
    }

    void Write() {
        WriteRawBytes(FStream, XMPPacketBeginLine);
        WriteRawBytes(FStream, MetaStart);
        // The tool that wrote the packet is one of its values to readers; a regenerated packet keeps it.
        if (!FPacket.Toolkit().empty())
            WriteFormattedUTF8(FStream, " x:xmptk=\"%s\"", {Escaped(FPacket.Toolkit())});
        WriteRawBytes(FStream, HeaderRest);
        for (TXMPSchema* schema : FPacket.GetEnumerator()) {
            WriteFormattedUTF8(
                FStream, "\t\t<rdf:Description rdf:about=\"%s\"%s>\n",
                {Escaped(FPacket.AboutAttributeValue()), Declaration(schema->NamespaceInfo())});
            WriteProperties(schema->Properties(), 3);
            WriteRawBytes(FStream, "\t\t</rdf:Description>\n");
        }
        WriteRawBytes(FStream, TrailerLines);
        WriteRawBytes(FStream, XMPPacketEndLine);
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

    // The attribute that declares the namespace, with its leading blank; none for no namespace.
    std::string Declaration(TXMPNamespaceInfo& ns) {
        const std::string& uri = ns.URI();
        return uri.empty() ? std::string() : " xmlns:" + PrefixFor(ns) + "=\"" + Escaped(uri) + "\"";
    }

    void Tabs(int count) { WriteRawBytes(FStream, std::string(static_cast<size_t>(count), '\t')); }

    void WriteProperties(const TXMPPropertyList& properties, int indent) {
        for (const auto& owned : properties) {
            TXMPProperty& p = *owned;
            TXMPProperty* parent = p.ParentProperty();
            bool item = parent != nullptr && parent->Kind() != xpStructure;
            std::string qname, nsdecl;
            if (!item && p.NamespaceInfo().URI().empty()) {
                if (parent == nullptr) continue;
                qname = p.Name();
            } else if (!item) {
                qname = PrefixFor(p.NamespaceInfo()) + ":" + p.Name();
                if (!p.ParentNamespace()) nsdecl = Declaration(p.NamespaceInfo());
            }
            Tabs(indent);
            std::string lang;
            if (item && parent->Kind() == xpAltArray) lang = " xml:lang=\"" + Escaped(p.Name()) + "\"";
            if (p.Kind() == xpSimple && p.ValueIsURI()) {
                // A URI is the rdf:resource attribute of an empty element, never an element of its own.
                WriteFormattedUTF8(FStream, "<%s%s rdf:resource=\"%s\"/>\n",
                                   {item ? "rdf:li" + lang : qname, nsdecl, Escaped(p.ReadValue(std::string()))});
                continue;
            }
            if (item) WriteFormattedUTF8(FStream, "<rdf:li%s>", {lang});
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
    if (FRawXMLCache.empty() && FDataToLazyLoad) {
        // Held here too, as a parse below drops the packet's hold on the block and its bytes.
        std::shared_ptr<IMetadataBlock> block = FDataToLazyLoad;
        TCustomMemoryStream& data = block->Data();
        std::string_view bytes(reinterpret_cast<const char*>(data.Memory()),
                               static_cast<size_t>(data.Size()));
        if (bytes.substr(0, XMPSignature.size()) == XMPSignature) bytes.remove_prefix(XMPSignature.size());
        // Text that starts as a packet does is found in a picture again as it is; other text is
        // read, and written as the reader keeps it. Text that does not read is written as it is.
        bool asIs = XMPPacketEncoding({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()}).has_value();
        if (!asIs) {
            data.SetPosition(0);
            asIs = !TryLoadFromStream(data);
        }
        if (asIs) {
            WriteRawBytes(stream, bytes);
            return;
        }
    }
    if (!FRawXMLCache.empty()) {
        WriteRawBytes(stream, FRawXMLCache);
        // Only the xpacket end takes the blank; other text is written back byte for byte.
        if (FRawXMLCache.back() != ' ' && FRawXMLCache.starts_with(XMPPacketStart)) WriteRawBytes(stream, " ");
        return;
    }
    TPacketWriter(stream, *this).Write();
}

}  // namespace lumivo
