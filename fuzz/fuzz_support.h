// What the fuzz targets share: the input as a read-only stream, steps whose refusal of bad data is
// expected, and checks whose failure is a finding.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "exif/base/metadata_block.h"
#include "exif/platform/exceptions.h"
#include "exif/platform/memory_stream.h"

namespace lumivo::fuzz {

// The library refuses bad data with its own exceptions; anything else that escapes (a standard
// exception included) reaches libFuzzer as a crash.
template <class F>
bool Tolerating(F&& step) {
    try {
        step();
        return true;
    } catch (const Exception&) {
        return false;
    }
}

// A broken promise of the library: abort, so that libFuzzer keeps the input.
inline void Require(bool condition, const char* what) {
    if (condition) return;
    std::fprintf(stderr, "fuzz check failed: %s\n", what);
    std::abort();
}

inline std::vector<uint8_t> BytesOf(TCustomMemoryStream& stream) {
    const uint8_t* memory = stream.Memory();
    if (memory == nullptr) return {};
    return std::vector<uint8_t>(memory, memory + stream.Size());
}

// Reads every byte through the stream's own interface, so that a size that lies shows up.
inline size_t ReadAll(TCustomMemoryStream& stream) {
    stream.SetPosition(0);
    if (stream.Size() == 0) return 0;
    std::vector<uint8_t> buffer(static_cast<size_t>(stream.Size()));
    stream.ReadBuffer(buffer.data(), stream.Size());
    size_t sum = 0;
    for (uint8_t b : buffer) sum += b;
    return sum;
}

}  // namespace lumivo::fuzz
