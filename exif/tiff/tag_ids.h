// Tag identifiers the library itself acts on, named once.
#pragma once

#include "exif/tiff/tiff_types.h"

namespace lumivo {

// Pointers from one directory to another.
inline constexpr TTiffTagID ttExifOffset = 34665;
inline constexpr TTiffTagID ttGPSOffset = 34853;
inline constexpr TTiffTagID ttInteropOffset = 40965;

// Blocks of other metadata kinds carried in a TIFF directory.
inline constexpr TTiffTagID ttIPTC = 33723;
inline constexpr TTiffTagID ttXMP = 700;

inline constexpr TTiffTagID ttImageWidth = 256;
inline constexpr TTiffTagID ttImageLength = 257;
inline constexpr TTiffTagID ttStripOffsets = 273;
inline constexpr TTiffTagID ttStripByteCounts = 279;
inline constexpr TTiffTagID ttTileOffsets = 324;
inline constexpr TTiffTagID ttTileByteCounts = 325;
inline constexpr TTiffTagID ttJPEGInterchangeFormat = 513;
inline constexpr TTiffTagID ttJPEGInterchangeFormatLength = 514;
inline constexpr TTiffTagID ttExifImageWidth = 40962;
inline constexpr TTiffTagID ttExifImageHeight = 40963;
inline constexpr TTiffTagID ttMakerNote = 37500;

}  // namespace lumivo
