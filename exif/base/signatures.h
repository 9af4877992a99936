// Byte signatures at the start of metadata payloads and files.
#pragma once

#include <string_view>

namespace lumivo {

using namespace std::string_view_literals;

inline constexpr std::string_view JPEGFileSignature = "\xFF\xD8"sv;
inline constexpr std::string_view ExifSignature = "Exif\0\0"sv;
// The XMP basic namespace name followed by a zero byte, as packets in JPEG files begin.
inline constexpr std::string_view XMPSignature = "http://ns.adobe.com/xap/1.0/\0"sv;
inline constexpr std::string_view XMPPacketStart = "<?xpacket "sv;
// The segments that continue a packet too large for one JPEG segment (extended XMP).
inline constexpr std::string_view XMPExtensionSignature = "http://ns.adobe.com/xmp/extension/\0"sv;
inline constexpr std::string_view PhotoshopSignature = "Photoshop 3.0\0"sv;
inline constexpr std::string_view PhotoshopSignature25 = "Adobe_Photoshop2.5:"sv;
inline constexpr std::string_view PSDSignature = "8BPS\0\1\0\0\0\0\0\0"sv;

static_assert(ExifSignature.size() == 6 && XMPSignature.size() == 29 && XMPExtensionSignature.size() == 35 && PhotoshopSignature.size() == 14 &&
              PhotoshopSignature25.size() == 19 && PSDSignature.size() == 12);

}  // namespace lumivo
