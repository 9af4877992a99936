// Builds TIFF structures for tests: a header, directories chained in order (or standing apart as
// sub-directories), and each entry's data inline or out of line as its size requires.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "support/test_support.h"

namespace lumivo::test {

struct TTiffEntry {
    uint16_t id;
    uint16_t type;
    int32_t count;
    // Element data in host order; converted to the file's order by the builder.
    Bytes data = {};
    // When set, the entry's value field is the offset of that directory (by index).
    int subDirectory = -1;
    // When set, the value field holds this number as it is.
    std::optional<uint32_t> rawValue = std::nullopt;
};

struct TTiffDir {
    std::vector<TTiffEntry> entries;
    // Chain directories follow each other through their next offsets; others stand alone.
    bool inChain = true;
    // When set, replaces the computed next-directory offset.
    std::optional<int32_t> nextOffset = std::nullopt;
    // When set, replaces the entry count as written.
    std::optional<uint16_t> countField = std::nullopt;
};

Bytes BuildTiff(bool bigEndian, const std::vector<TTiffDir>& dirs);
// The offset of directory index within what BuildTiff produces for these directories.
uint32_t TiffDirOffset(const std::vector<TTiffDir>& dirs, size_t index);

// A TIFF file whose tag 33723 is of type LONG, as editors write it, holding the IIM bytes (padded
// with zeros to whole numbers) as they are, behind the other entries (an image width when none).
Bytes TiffWithLongIPTC(const Bytes& iim, bool bigEndian, std::vector<TTiffEntry> entries = {});

Bytes Shorts(std::initializer_list<uint16_t> values);
Bytes Longs(std::initializer_list<uint32_t> values);
Bytes Rationals(std::initializer_list<std::pair<uint32_t, uint32_t>> values);
Bytes Doubles(std::initializer_list<double> values);
Bytes Ascii(std::string_view text);  // with its terminating zero

}  // namespace lumivo::test
