// How the text of an XMP packet begins in the blocks that carry one (JPEG APP1 segments, Photoshop
// resource 1060, TIFF tag 700): the one test that tells a packet from other bytes, and the
// encoding the packet's text is in.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "exif/base/metadata_block.h"

namespace lumivo {

enum class TXMPTextEncoding : uint8_t { UTF8, UTF16BE, UTF16LE, UTF32BE, UTF32LE };

// The encoding of text that begins as an XMP packet does: after an optional byte-order mark and
// white space, "<?xpacket ", "<x:xmpmeta", "<x:xapmeta" or "<rdf:RDF". Nothing for other bytes.
// Without a byte-order mark the encoding is told by where the zero bytes of the first character
// lie, as XML itself tells it.
std::optional<TXMPTextEncoding> XMPPacketEncoding(std::span<const uint8_t> text);

// The same for a block's data, after the XMP signature of JPEG segments when it starts with one.
std::optional<TXMPTextEncoding> XMPBlockEncoding(IMetadataBlock& block);

// "UTF-8", "UTF-16BE", "UTF-16LE", "UTF-32BE" or "UTF-32LE".
std::string_view XMPTextEncodingName(TXMPTextEncoding encoding);

}  // namespace lumivo
