// Camera raws that keep the TIFF layout behind a header magic number of their own (Panasonic's
// RW2, Olympus' ORF), built small for tests: what a raw's metadata reader sees of them.
#pragma once

#include <string_view>

#include "support/test_support.h"

namespace lumivo::test {

// The header signatures: "IIU\0" for RW2; "IIRO", "IIRS" and "MMOR" for ORF.
inline constexpr std::string_view RW2Signature{"IIU\0", 4};
inline constexpr std::string_view ORFSignature{"IIRO", 4};
inline constexpr std::string_view ORFSignatureS{"IIRS", 4};
inline constexpr std::string_view ORFBigEndianSignature{"MMOR", 4};

// A raw whose main directory holds Make, Model, Orientation and (but for RW2) DateTime and points
// to an Exif directory with exposure values, a date and the camera's maker note: a Panasonic note
// for RW2, an Olympus one (offsets counted from the note's start) for ORF. The byte order follows
// the signature's byte-order mark.
Bytes CameraRawWithMagic(std::string_view signature);

}  // namespace lumivo::test
