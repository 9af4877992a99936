/*
 * Implements the xmp subcommand. RegisterXmpCommand binds the command-line options into a shared
 * TXmpOptions, and when the command runs, RunXmp loads the packet and prints it in one of three
 * forms. LoadPacket tries the file as a picture first and otherwise reads it as a bare packet,
 * leaving UTF-16 or UTF-32 text unparsed. The default form writes the packet text, regenerated
 * from its model under --regenerate; --tree prints schemas and properties indented by depth;
 * --json builds the model through DescribeProperty. A load failure is caught and kept as error
 * text, which goes with the JSON and to Finish for the exit status.
 */
#include "cli/xmp_command.h"

#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include "cli/failure_text.h"
#include "cli/file_command.h"
#include "exif/base/xmp_extension.h"
#include "exif/base/xmp_text_start.h"
#include "exif/platform/file_stream.h"
#include "exif/platform/memory_stream.h"
#include "exif/xmp/xmp_limits.h"
#include "exif/xmp/xmp_packet.h"

namespace lumivo::cli {

namespace {

struct TXmpOptions : TFileCommandOptions {
    // Set by --tree; the registration makes it exclusive with --json and --regenerate.
    bool Tree = false;
    // Set by --regenerate; only read on the default text path.
    bool Regenerate = false;
};

// The default branch answers "seq" for every kind not listed above, so any kind outside simple,
// structure, alt and bag prints as a sequence.
const char* KindName(TXMPPropertyKind kind) {
    switch (kind) {
        case xpSimple:
            return "simple";
        case xpStructure:
            return "structure";
        case xpAltArray:
            return "alt";
        case xpBagArray:
            return "bag";
        default:
            return "seq";
    }
}

// A picture's packet, or else the file read as a bare packet. Text in UTF-16 or UTF-32 is not
// parsed: it is left waiting, as the picture loaders leave it.
void LoadPacket(const std::string& fileName, TXMPPacket& packet) {
    TFileStream stream(fileName, fmOpenRead | fmShareDenyWrite);
    // When the picture loaders find a packet nothing more is read; otherwise the same stream is
    // rewound and taken whole as packet text.
    if (packet.LoadFromGraphic(stream)) return;
    stream.SetPosition(0);
    // Larger than any packet that is read: refused as the parser refuses it, without the file
    // ever being held.
    if (stream.Size() > MaxXMPPacketSize) {
        packet.LoadFromStream(stream);
        return;
    }
    // The whole file is copied into one block so its encoding can be checked before any parsing.
    auto text = std::make_shared<TMetadataBlock>(stream, stream.Size());
    if (std::optional<TXMPTextEncoding> encoding = XMPBlockEncoding(*text);
        encoding && *encoding != TXMPTextEncoding::UTF8) {
        packet.SetDataToLazyLoad(std::move(text));
        return;
    }
    // Rewinds the block's copy so parsing starts at its first byte, whatever position the copy or
    // the encoding check left.
    text->Data().SetPosition(0);
    packet.LoadFromStream(text->Data());
}

// The encoding of a packet left unparsed; nothing for a parsed one.
std::optional<TXMPTextEncoding> UnparsedEncoding(TXMPPacket& packet) {
    if (!packet.DataToLazyLoad()) return std::nullopt;
    return XMPBlockEncoding(*packet.DataToLazyLoad());
}

// The extension the packet names, among the extended-XMP segments beside it: its GUID and full
// length as the segments declare them.
std::optional<std::pair<std::string, uint32_t>> ExtensionOf(TXMPPacket& packet) {
    // Only the first part is read: every segment of one extension declares the same GUID and full
    // length.
    std::vector<std::shared_ptr<IMetadataBlock>> parts = packet.OwnExtensionParts();
    if (parts.empty()) return std::nullopt;
    std::optional<TXMPExtensionPart> first = ReadXMPExtensionPart(*parts.front());
    return std::make_pair(first->GUID, first->FullLength);
}

// Recurses through structures and arrays: a simple property carries "value", every other kind
// carries "items" holding its sub-properties described the same way.
json DescribeProperty(TXMPProperty& property) {
    json entry = {{"name", property.Name()}, {"kind", KindName(property.Kind())}};
    if (property.Kind() == xpSimple) {
        entry["value"] = property.ReadValue(std::string());
    } else {
        json items = json::array();
        for (const auto& sub : property.SubProperties()) items.push_back(DescribeProperty(*sub));
        entry["items"] = std::move(items);
    }
    return entry;
}

// Each level is indented two spaces deeper than its parent; RunXmp starts schema properties at
// depth 1, under the schema's own unindented line.
void PrintTree(const TXMPPropertyList& properties, int depth) {
    int index = 0;
    for (const auto& owned : properties) {
        TXMPProperty& p = *owned;
        ++index;
        std::string label;
        TXMPProperty* parent = p.ParentProperty();
        // Top-level properties and structure fields are named prefix:name; alt items by their own
        // name; bag and seq items by 1-based position, so the third item of a bag prints as "[3]".
        if (parent == nullptr || parent->Kind() == xpStructure) {
            label = p.NamespaceInfo().Prefix() + ":" + p.Name();
        } else if (parent->Kind() == xpAltArray) {
            label = p.Name();
        } else {
            label = "[" + std::to_string(index) + "]";
        }
        std::cout << std::string(static_cast<size_t>(depth) * 2, ' ') << label << ' ' << KindName(p.Kind());
        if (p.Kind() == xpSimple) std::cout << ' ' << p.ReadValue(std::string());
        std::cout << '\n';
        PrintTree(p.SubProperties(), depth + 1);
    }
}

// The packet is serialised into memory first, then written to stdout as raw bytes with no newline
// added.
void PrintPacketText(TXMPPacket& packet) {
    TMemoryStream text;
    packet.SaveToStream(text);
    std::cout.write(reinterpret_cast<const char*>(text.Memory()), static_cast<std::streamsize>(text.Size()));
}

int RunXmp(const TXmpOptions& options) {
    TXMPPacket packet;
    std::string error;
    // Any exception from loading is kept as text rather than ending the command, so --json still
    // prints the file name alongside the error.
    try {
        LoadPacket(options.FileName, packet);
    } catch (const std::exception& e) {
        error = FailureText(e);
    }
    std::optional<TXMPTextEncoding> unparsed;
    std::optional<std::pair<std::string, uint32_t>> extension;
    if (error.empty()) {
        // Neither lookup is made after a failed load, so unparsed and extension stay empty.
        unparsed = UnparsedEncoding(packet);
        extension = ExtensionOf(packet);
    }
    if (options.Json) {
        json schemas = json::array();
        json encoding, extended;
        // encoding stays JSON null after a load error or for an empty packet; a parsed packet is
        // always reported as UTF-8.
        if (unparsed) {
            encoding = XMPTextEncodingName(*unparsed);
        } else if (error.empty() && !packet.Empty()) {
            encoding = XMPTextEncodingName(TXMPTextEncoding::UTF8);
        }
        if (extension) extended = {{"guid", extension->first}, {"size", extension->second}};
        // An unparsed packet has no model to walk, so its schemas array stays empty.
        if (error.empty() && !unparsed) {
            for (TXMPSchema* schema : packet.GetEnumerator()) {
                json properties = json::array();
                for (const auto& p : schema->Properties()) properties.push_back(DescribeProperty(*p));
                schemas.push_back({{"uri", schema->NamespaceInfo().URI()},
                                   {"prefix", schema->NamespaceInfo().Prefix()},
                                   {"properties", std::move(properties)}});
            }
        }
        PrintJson({{"file", options.FileName},
                   {"schemas", std::move(schemas)},
                   {"encoding", std::move(encoding)},
                   {"extension", std::move(extended)}},
                  error);
    } else if (unparsed) {
        std::cout << "XMP packet in " << XMPTextEncodingName(*unparsed) << ", not parsed ("
                  << packet.DataToLazyLoad()->Data().Size() << " bytes)\n";
    } else if (error.empty() && !packet.Empty()) {
        if (options.Tree) {
            for (TXMPSchema* schema : packet.GetEnumerator()) {
                std::cout << schema->NamespaceInfo().Prefix() << ' ' << schema->NamespaceInfo().URI() << '\n';
                PrintTree(schema->Properties(), 1);
            }
            if (extension)
                std::cout << "extended XMP " << extension->first << ", " << extension->second << " bytes\n";
        } else {
            if (options.Regenerate) {
                packet.SchemaCount();  // parses a packet still waiting to be read
                // Dropping the cached text makes SaveToStream write the packet from the parsed
                // model rather than the bytes as read.
                packet.ResetRawXMLCache();
            }
            PrintPacketText(packet);
        }
    }
    return Finish(options, error);
}

}  // namespace

void RegisterXmpCommand(CLI::App& app, int& status) {
    // Held by shared_ptr and captured by the callback, so the bound option fields outlive this
    // function; status is captured by reference and must outlive the app's parsing.
    auto options = std::make_shared<TXmpOptions>();
    CLI::App* command = app.add_subcommand(
        "xmp", "Print the XMP packet of a picture or of a bare packet file (an XMP sidecar)");
    command->add_option("FILE", options->FileName, "the picture or packet file")->required();
    CLI::Option* tree = command->add_flag("--tree", options->Tree, "print the packet's properties as a tree");
    CLI::Option* asJson = command->add_flag("--json", options->Json, "print the packet's model as JSON");
    CLI::Option* regenerate = command->add_flag("--regenerate", options->Regenerate,
                                                "write the packet as generated from its model");
    // These two lines make the three output flags mutually exclusive; with none given the packet
    // text is printed as stored.
    tree->excludes(asJson)->excludes(regenerate);
    asJson->excludes(regenerate);
    command->callback([options, &status] { status = RunXmp(*options); });
}

}  // namespace lumivo::cli
