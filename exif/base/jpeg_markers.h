// JPEG marker codes (the byte after FF) and sets of them.
#pragma once

#include <bitset>
#include <cstdint>
#include <initializer_list>

namespace lumivo {

inline constexpr uint8_t jmTEM = 0x01;
inline constexpr uint8_t jmSOF0 = 0xC0;
inline constexpr uint8_t jmSOI = 0xD8;
inline constexpr uint8_t jmEOI = 0xD9;
inline constexpr uint8_t jmSOS = 0xDA;
inline constexpr uint8_t jmAPP0 = 0xE0;
inline constexpr uint8_t jmAPP1 = 0xE1;
inline constexpr uint8_t jmAPP13 = 0xED;

// Markers that stand alone, without a length field: stuffing, TEM, RST0 to RST7, SOI and EOI.
constexpr bool MarkerHasNoLength(uint8_t marker) {
    return marker <= jmTEM || (marker >= 0xD0 && marker <= jmEOI);
}

class TJPEGMarkers {
public:
    TJPEGMarkers() = default;
    TJPEGMarkers(std::initializer_list<uint8_t> markers) {
        for (uint8_t m : markers) Include(m);
    }
    static TJPEGMarkers All() {
        TJPEGMarkers all;
        all.FBits.set();
        return all;
    }
    // The frame headers that give a picture's size: SOF0 to SOF3 and SOF5 to SOF7.
    static TJPEGMarkers FrameHeaders() { return {0xC0, 0xC1, 0xC2, 0xC3, 0xC5, 0xC6, 0xC7}; }

    void Include(uint8_t marker) { FBits.set(marker); }
    void Exclude(uint8_t marker) { FBits.reset(marker); }
    bool Contains(uint8_t marker) const { return FBits.test(marker); }

private:
    std::bitset<256> FBits;
};

}  // namespace lumivo
