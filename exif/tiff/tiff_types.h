// The vocabulary of TIFF structures: tag IDs, field types, their element sizes and sets of them.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>

namespace lumivo {

using TTiffTagID = uint16_t;

// A field type as stored; values outside 1 to 13 occur in damaged files and are kept as read.
enum TTiffDataType : uint16_t {
    tdByte = 1,
    tdAscii = 2,
    tdShort = 3,
    tdLong = 4,
    tdRational = 5,
    tdSByte = 6,
    tdUndefined = 7,
    tdSShort = 8,
    tdSLong = 9,
    tdSRational = 10,
    tdFloat = 11,
    tdDouble = 12,
    tdIfd = 13,
};

// Element sizes in bytes, indexed by the data type 1 to 13 (entry 0 is never used).
inline constexpr std::array<uint8_t, 14> ElementSizeTable = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8, 4};

constexpr bool IsValidDataType(uint16_t dataType) {
    return dataType >= tdByte && dataType <= tdIfd;
}

// A (type, count) pair is well formed when the type is defined, the count is not negative and the
// data fit in 2147483647 bytes.
constexpr bool IsWellFormed(uint16_t dataType, int64_t elementCount) {
    return IsValidDataType(dataType) && elementCount >= 0 &&
           elementCount <= 2147483647 / ElementSizeTable[dataType];
}

// The data size in bytes of a well-formed pair; 0 for any other.
constexpr int32_t TiffDataSize(uint16_t dataType, int64_t elementCount) {
    return IsWellFormed(dataType, elementCount)
               ? static_cast<int32_t>(elementCount * ElementSizeTable[dataType])
               : 0;
}

// Converts element data of the given type between the byte order of a structure and the host
// order, unit by unit: bytes stay, 16-bit elements, 32-bit units (a rational is two) and 8-byte
// doubles are reversed. The conversion is its own inverse; SmallEndian data is left as it is.
void ConvertTiffElements(uint8_t* data, int64_t size, uint16_t dataType, bool bigEndian);

// A set of data types: bit n stands for type n.
class TTiffDataTypes {
public:
    constexpr TTiffDataTypes() = default;
    constexpr TTiffDataTypes(std::initializer_list<TTiffDataType> types) {
        for (auto t : types) Include(t);
    }
    static constexpr TTiffDataTypes FromMask(uint16_t mask) {
        TTiffDataTypes set;
        set.FMask = mask & 0x3FFE;
        return set;
    }
    constexpr void Include(TTiffDataType type) {
        if (IsValidDataType(type)) FMask = static_cast<uint16_t>(FMask | (1u << type));
    }
    constexpr bool Contains(uint16_t type) const { return type <= 15 && ((FMask >> type) & 1u) != 0; }
    constexpr uint16_t Mask() const { return FMask; }
    constexpr bool operator==(const TTiffDataTypes&) const = default;

private:
    uint16_t FMask = 0;
};

}  // namespace lumivo
