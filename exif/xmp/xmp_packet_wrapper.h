// The xpacket processing instructions around packet text: the start is what the library's XMP
// block test looks for in pictures.
#pragma once

#include <string_view>

namespace lumivo {

inline constexpr std::string_view XMPPacketBeginLine =
    "<?xpacket begin=\"\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n";
inline constexpr std::string_view XMPPacketEndLine = "<?xpacket end=\"w\"?> ";
// The namespace of the x:xmpmeta element around the RDF.
inline constexpr const char* XMPMetaURI = "adobe:ns:meta/";

}  // namespace lumivo
