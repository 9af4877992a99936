// A memory stream that counts the bytes read from it, for tests that a reader skips what it does
// not need (a picture's pixel data) instead of reading it.
#pragma once

#include <cstdint>

#include "exif/base/metadata_block.h"
#include "support/test_support.h"

namespace lumivo::test {

// The bytes are borrowed and must outlive the stream.
class TReadCountingStream : public TUserMemoryStream {
public:
    explicit TReadCountingStream(const Bytes& bytes)
        : TUserMemoryStream(bytes.data(), static_cast<int64_t>(bytes.size())) {}

    int64_t Read(void* buffer, int64_t count) override {
        const int64_t read = TUserMemoryStream::Read(buffer, count);
        BytesRead += read;
        return read;
    }

    int64_t BytesRead = 0;
};

}  // namespace lumivo::test
