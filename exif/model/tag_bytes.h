// The data of one tag. Most tags hold a few bytes (a number, a rational), and a load makes
// thousands of tags: those bytes live in the tag itself, and only larger data takes memory of
// its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>

namespace lumivo {

class TTagBytes {
public:
    TTagBytes() = default;
    TTagBytes(const TTagBytes&) = delete;
    TTagBytes& operator=(const TTagBytes&) = delete;

    uint8_t* data() { return FHeap ? FHeap.get() : FInline; }
    const uint8_t* data() const { return FHeap ? FHeap.get() : FInline; }
    size_t size() const { return FSize; }
    bool empty() const { return FSize == 0; }
    uint8_t* begin() { return data(); }
    uint8_t* end() { return data() + FSize; }
    const uint8_t* begin() const { return data(); }
    const uint8_t* end() const { return data() + FSize; }
    uint8_t& operator[](size_t index) { return data()[index]; }
    uint8_t operator[](size_t index) const { return data()[index]; }
    uint8_t back() const { return data()[FSize - 1]; }

    // New bytes are left as they are, for data about to be read into them; what was there stays.
    void resize(size_t size) { Grow(size, false, 0); }
    // New bytes get the value; what was there stays.
    void resize(size_t size, uint8_t value) { Grow(size, true, value); }
    void assign(size_t size, uint8_t value) {
        resize(size);
        std::memset(data(), value, size);
    }

private:
    static constexpr size_t InlineSize = 16;

    void Grow(size_t size, bool fill, uint8_t value) {
        size_t old = FSize;
        if (size > Capacity()) {
            auto bigger = std::make_unique_for_overwrite<uint8_t[]>(size);
            if (old > 0) std::memcpy(bigger.get(), data(), old);
            FHeap = std::move(bigger);
            FHeapCapacity = size;
        }
        if (fill && size > old) std::memset(data() + old, value, size - old);
        FSize = size;
    }
    size_t Capacity() const { return FHeap ? FHeapCapacity : InlineSize; }

    uint8_t FInline[InlineSize];
    std::unique_ptr<uint8_t[]> FHeap;
    size_t FHeapCapacity = 0;
    size_t FSize = 0;
};

}  // namespace lumivo
