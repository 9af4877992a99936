// libheif reads HEIF and AVIF files through these, a few bytes at a time: the reads are served
// from a small window of the file, which keeps them off the file itself without reaching far into
// the pictures. It takes a failed read for a broken promise (it asserts), so a fault of the stream
// is kept, the read answered with zeros, and the fault raised again once libheif returns;
// exceptions must not cross its C interface either.
#pragma once

#include <libheif/heif.h>

#include <cstdint>
#include <exception>
#include <vector>

#include "exif/platform/stream.h"

namespace lumivo {

struct THEIFReaderState {
    static constexpr int64_t WindowSize = 4096;

    explicit THEIFReaderState(TStream& stream) : Stream(&stream), Size(stream.Size()) {}

    TStream* Stream;
    int64_t Size;
    int64_t Position = 0;
    std::vector<uint8_t> Window;
    int64_t WindowStart = 0;
    // Raise it again once libheif returns.
    std::exception_ptr Fault;

    void ReadAt(uint8_t* data, int64_t count);
};

// Takes a THEIFReaderState as its user data.
extern const heif_reader HEIFStreamReader;

}  // namespace lumivo
