// A fixed-point decimal with four places, held as a count of ten-thousandths.
#pragma once

#include <cmath>
#include <cstdint>

namespace lumivo {

struct TCurrency {
    int64_t Raw = 0;

    static constexpr TCurrency FromRaw(int64_t raw) { return TCurrency{raw}; }
    // Rounds to the nearest ten-thousandth.
    static TCurrency FromDouble(double value) { return TCurrency{std::llround(value * 10000.0)}; }
    double ToDouble() const { return static_cast<double>(Raw) / 10000.0; }
};

}  // namespace lumivo
