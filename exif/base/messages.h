// The library's own message texts.
#pragma once

namespace lumivo {

inline constexpr const char* SUnsupportedGraphicFormat = "Unsupported graphic format";
inline constexpr const char* SInvalidJPEGHeader = "JPEG header is not valid";
inline constexpr const char* SInvalidPSDHeader = "Photoshop (PSD) file header is not valid";
inline constexpr const char* SStreamIsReadOnly = "Stream is read-only";
inline constexpr const char* SSegmentTooLarge =
    "JPEG segment data of %d bytes is too large; a segment holds at most 65533 bytes";

}  // namespace lumivo
