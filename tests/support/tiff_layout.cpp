/*
 * Lists where a TIFF puts its directories and out-of-line values by walking the bytes itself: the
 * byte order comes from the first byte, the chain starts at the offset stored at 4, and each
 * directory records its own span and those of its values over 4 bytes before descending into the
 * Exif, GPS, Interop and SubIFDs directories its entries name. A set of visited offsets stops
 * loops, and the chain is cut after 64 directories. OddParts keeps the parts at odd offsets.
 */
#include "support/tiff_layout.h"

#include <cstdio>
#include <set>

#include "exif/tiff/tag_ids.h"

namespace lumivo::test {

namespace {

constexpr uint32_t ElementSizes[] = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8, 4};

class TWalker {
public:
    // Anything but 'M' as the first byte is read as little-endian.
    explicit TWalker(const Bytes& tiff) : FBytes(tiff), FBig(tiff.size() >= 2 && tiff[0] == 'M') {}

    std::vector<TPlacedPart> Walk() {
        if (FBytes.size() < 8) return {};
        uint32_t next = U32(4);
        for (int index = 0; next != 0 && index < 64; ++index)
            next = Directory("IFD" + std::to_string(index), next);
        return FParts;
    }

private:
    // Returns the next directory's offset, 0 at the end.
    uint32_t Directory(const std::string& name, uint32_t at) {
        // An offset already visited gives 0, ending the chain or a loop between directories.
        if (!FSeen.insert(at).second || uint64_t{at} + 2 > FBytes.size()) return 0;
        uint16_t count = U16(at);
        // Worked in 64 bits so a large count at a large offset cannot wrap.
        uint64_t end = uint64_t{at} + 2 + 12 * uint64_t{count} + 4;
        if (end > FBytes.size()) return 0;
        FParts.push_back({name, 0, at, static_cast<uint32_t>(end - at)});
        for (uint16_t i = 0; i < count; ++i) {
            uint32_t entry = at + 2 + 12 * i;
            uint16_t id = U16(entry), type = U16(entry + 2);
            uint32_t elements = U32(entry + 4), value = U32(entry + 8);
            if (type == 0 || type > 13) continue;
            uint64_t size = uint64_t{elements} * ElementSizes[type];
            // Values of 4 bytes or less sit in the entry itself and are no part of their own.
            if (size > 4 && value + size <= FBytes.size()) {
                char what[32];
                std::snprintf(what, sizeof what, " tag 0x%04x", id);
                FParts.push_back({name + what, id, value, static_cast<uint32_t>(size)});
            }
            // The sub-directory's own next offset is dropped: only the main chain is followed
            // through next offsets.
            if (id == ttExifOffset) Directory("Exif", value);
            if (id == ttGPSOffset) Directory("GPS", value);
            if (id == ttInteropOffset) Directory("Interop", value);
            if (id == ttSubIFDs && (type == tdLong || type == tdIfd)) {
                // A single SubIFD offset fits in the value field itself, read at entry + 8; more
                // than one lie at the offset the field holds.
                uint32_t from = size > 4 ? value : entry + 8;
                for (uint32_t e = 0; e < elements && from + 4 * uint64_t{e} + 4 <= FBytes.size(); ++e)
                    Directory(name + " SubIFD" + std::to_string(e), U32(from + 4 * e));
            }
        }
        return U32(static_cast<uint32_t>(end - 4));
    }

    // No range check here; callers check the bounds first.
    uint16_t U16(uint32_t at) const {
        return FBig ? static_cast<uint16_t>(FBytes[at] << 8 | FBytes[at + 1])
                    : static_cast<uint16_t>(FBytes[at + 1] << 8 | FBytes[at]);
    }
    uint32_t U32(uint32_t at) const {
        return FBig ? uint32_t{U16(at)} << 16 | U16(at + 2) : uint32_t{U16(at + 2)} << 16 | U16(at);
    }

    const Bytes& FBytes;
    bool FBig;
    std::set<uint32_t> FSeen;
    std::vector<TPlacedPart> FParts;
};

}  // namespace

std::vector<TPlacedPart> PlacedParts(const Bytes& tiff) {
    return TWalker(tiff).Walk();
}

std::vector<std::string> OddParts(const Bytes& tiff) {
    std::vector<std::string> odd;
    for (const TPlacedPart& part : PlacedParts(tiff))
        if (part.Offset % 2 != 0) odd.push_back(part.What + " at " + std::to_string(part.Offset));
    return odd;
}

}  // namespace lumivo::test
