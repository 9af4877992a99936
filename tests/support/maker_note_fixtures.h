// Maker notes for tests: a Canon-style note (a little-endian directory whose value offsets count
// from the TIFF header) built for the place it lies at, and the structures that carry one.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "support/test_support.h"

namespace lumivo::test {

struct TNoteShape {
    // Tag 6 and tag 7 (the last value), both ASCII; exiv2 calls them ImageType and FirmwareVersion.
    std::string imageType = "Canon PowerShot SX230 HS";
    std::string firmware = "Firmware Version 1.00";
    // Tag 3, a LONG pointing at an empty directory that lies this many bytes behind the last value;
    // no such entry when unset.
    std::optional<uint32_t> subDirectoryGap;
    // Where tag 3 points instead, counted from the note's start.
    std::optional<uint32_t> subDirectoryAt;
};

struct TBuiltNote {
    // The directory, the values, and the sub-directory with what lies before it.
    Bytes bytes;
    // The end of the last value, from the note's start.
    size_t valuesEnd = 0;
};

// The note as it lies at offset `at` of its TIFF structure.
TBuiltNote CanonStyleNote(uint32_t at, const TNoteShape& shape = {});

// An Exif block (a little-endian TIFF structure) with make "Canon", whose Exif directory's
// MakerNote entry declares `declared` bytes at noteAt, where `note` lies, followed by `after`.
// A GPS directory comes before the note.
Bytes ExifBlockWithNote(uint32_t noteAt, const Bytes& note, uint32_t declared, const Bytes& after = {});

// The note DNGWithKeptNote keeps: of an even length, as raw converters keep it.
TNoteShape KeptNoteShape();
// A DNG as a raw converter writes it: make "Canon", and the camera's note kept in DNGPrivateData
// (behind a block of another kind) for the offset and byte order it had in the original raw.
// With exifNoteToo the Exif directory has a MakerNote of its own, the 8 bytes "OWN NOTE".
Bytes DNGWithKeptNote(uint32_t originalOffset, bool exifNoteToo = false, bool bigEndianNote = false);

}  // namespace lumivo::test
