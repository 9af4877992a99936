/*
 * Writes a TIFF byte image from a list of directories: the header, then every directory back to
 * back from offset 8 in list order, each 2 + 12 per entry + 4 bytes, and after all of them the
 * values too large for an entry, each padded to an even offset. Directories marked inChain are
 * linked in list order and the header points at the first; the rest are reached only through
 * entries naming them by index. TiffDirOffset gives the same offsets because out-of-line values
 * never come before a directory. Optional overrides write counts, next offsets and value fields as
 * given.
 */
#include "support/tiff_builder.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "exif/tiff/tag_ids.h"
#include "exif/tiff/tiff_types.h"

namespace lumivo::test {

namespace {

// Bytes per element, indexed by TIFF type code.
constexpr uint8_t ElementSizes[] = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8, 4};

void Put16(Bytes& out, size_t at, uint16_t v, bool big) {
    out[at] = static_cast<uint8_t>(big ? v >> 8 : v);
    out[at + 1] = static_cast<uint8_t>(big ? v : v >> 8);
}

// Big endian writes the top byte first: 0x01020304 gives 01 02 03 04, little endian 04 03 02 01.
void Put32(Bytes& out, size_t at, uint32_t v, bool big) {
    for (int k = 0; k < 4; ++k)
        out[at + static_cast<size_t>(k)] = static_cast<uint8_t>(v >> (big ? 24 - 8 * k : 8 * k));
}

// Swaps only for big-endian files, unit by unit: types of up to 4 bytes per element by their own
// size, larger ones in 4-byte halves, except type 12, which is swapped as a whole 8 bytes.
Bytes FileOrder(const TTiffEntry& e, bool big) {
    Bytes data = e.data;
    if (!big || e.type == 0 || e.type > 13) return data;
    size_t unit = e.type == 12 ? 8 : std::min<size_t>(ElementSizes[e.type], 4);
    for (size_t at = 0; unit > 1 && at + unit <= data.size(); at += unit) {
        std::reverse(data.begin() + static_cast<std::ptrdiff_t>(at),
                     data.begin() + static_cast<std::ptrdiff_t>(at + unit));
    }
    return data;
}

// Three entries give 2 + 36 + 4 = 42 bytes.
size_t DirSize(const TTiffDir& d) {
    return 2 + 12 * d.entries.size() + 4;
}

}  // namespace

uint32_t TiffDirOffset(const std::vector<TTiffDir>& dirs, size_t index) {
    size_t offset = 8;
    for (size_t k = 0; k < index; ++k) offset += DirSize(dirs[k]);
    return static_cast<uint32_t>(offset);
}

Bytes BuildTiff(bool big, const std::vector<TTiffDir>& dirs) {
    // Offsets worked out once, so that long chains build in linear time.
    std::vector<uint32_t> offsets(dirs.size() + 1, 8);
    for (size_t k = 0; k < dirs.size(); ++k)
        offsets[k + 1] = offsets[k] + static_cast<uint32_t>(DirSize(dirs[k]));
    // out starts as header plus directories; out-of-line values are appended, so each one's offset
    // is out's size at the moment it is added.
    Bytes out(offsets.back(), 0);
    out[0] = out[1] = big ? 'M' : 'I';
    Put16(out, 2, 42, big);
    std::vector<size_t> chain;
    for (size_t k = 0; k < dirs.size(); ++k) {
        if (dirs[k].inChain) chain.push_back(k);
    }
    std::vector<uint32_t> nextInChain(dirs.size(), 0);
    // The last chained directory and every unchained one keep 0 as their next offset.
    for (size_t c = 0; c + 1 < chain.size(); ++c) nextInChain[chain[c]] = offsets[chain[c + 1]];
    Put32(out, 4, chain.empty() ? 0 : offsets[chain[0]], big);
    for (size_t k = 0; k < dirs.size(); ++k) {
        const TTiffDir& d = dirs[k];
        size_t at = offsets[k];
        // A countField only changes the number written; the entries written and the space reserved
        // still follow entries.size().
        Put16(out, at, d.countField.value_or(static_cast<uint16_t>(d.entries.size())), big);
        for (size_t i = 0; i < d.entries.size(); ++i) {
            const TTiffEntry& e = d.entries[i];
            size_t entry = at + 2 + 12 * i;
            Put16(out, entry, e.id, big);
            Put16(out, entry + 2, e.type, big);
            Put32(out, entry + 4, static_cast<uint32_t>(e.count), big);
            Bytes data = FileOrder(e, big);
            // rawValue wins over subDirectory, which wins over the data; data of 4 bytes or fewer
            // goes inline, left-aligned with zeros after it.
            if (e.rawValue) {
                Put32(out, entry + 8, *e.rawValue, big);
            } else if (e.subDirectory >= 0) {
                Put32(out, entry + 8, offsets.at(static_cast<size_t>(e.subDirectory)), big);
            } else if (data.size() <= 4) {
                std::copy(data.begin(), data.end(), out.begin() + static_cast<std::ptrdiff_t>(entry + 8));
            } else {
                Put32(out, entry + 8, static_cast<uint32_t>(out.size()), big);
                out.insert(out.end(), data.begin(), data.end());
                // Padding keeps the next appended value at an even offset.
                if (out.size() % 2 == 1) out.push_back(0);
            }
        }
        auto next = static_cast<int32_t>(nextInChain[k]);
        // A negative nextOffset is written as its two's complement: -1 becomes FF FF FF FF.
        Put32(out, at + 2 + 12 * d.entries.size(), static_cast<uint32_t>(d.nextOffset.value_or(next)), big);
    }
    return out;
}

// Copies the values in host order; FileOrder converts them for big-endian files.
template <class T>
static Bytes Raw(std::initializer_list<T> values) {
    Bytes out(values.size() * sizeof(T));
    std::memcpy(out.data(), std::data(values), out.size());
    return out;
}

Bytes Shorts(std::initializer_list<uint16_t> values) {
    return Raw(values);
}
Bytes Longs(std::initializer_list<uint32_t> values) {
    return Raw(values);
}
Bytes Doubles(std::initializer_list<double> values) {
    return Raw(values);
}

// Each rational is its numerator then its denominator, as two longs.
Bytes Rationals(std::initializer_list<std::pair<uint32_t, uint32_t>> values) {
    Bytes out;
    for (auto [n, d] : values) {
        Bytes pair = Longs({n, d});
        out.insert(out.end(), pair.begin(), pair.end());
    }
    return out;
}

Bytes Ascii(std::string_view text) {
    Bytes out(text.begin(), text.end());
    out.push_back(0);
    return out;
}

// Pads the IIM to whole longs: 10 bytes become 12, written with count 3.
Bytes TiffWithLongIPTC(const Bytes& iim, bool bigEndian, std::vector<TTiffEntry> entries) {
    Bytes stored = iim;
    stored.resize((stored.size() + 3) / 4 * 4, 0);
    // The builder takes numbers in the machine's order and writes them in the file's.
    Bytes numbers = stored;
    // On a little-endian host a big-endian file gets each long swapped here and swapped back by
    // the builder, so the file holds the IIM bytes unchanged.
    if (bigEndian != (std::endian::native == std::endian::big)) {
        for (auto at = numbers.begin(); at != numbers.end(); at += 4) std::reverse(at, at + 4);
    }
    if (entries.empty()) entries.push_back({ttImageWidth, tdShort, 1, Shorts({1})});
    entries.push_back({ttIPTC, tdLong, static_cast<int32_t>(stored.size() / 4), numbers});
    // One chained directory, with the IPTC entry last.
    return BuildTiff(bigEndian, {{entries}});
}

}  // namespace lumivo::test
