// The boxes of an ISO base media file (the layout of CR3 files): a 32-bit big-endian size, a
// four-letter type, a 64-bit size after the type when the first size is 1, a 16-byte user type
// when the type is 'uuid', then the content. A size of 0 means "to the end of what holds it".
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "exif/platform/stream.h"

namespace lumivo {

using TBoxUUID = std::array<uint8_t, 16>;

struct TIsoBox {
    std::array<char, 4> Type{};
    TBoxUUID UserType{};  // for 'uuid' boxes only
    int64_t Start = 0;
    int64_t ContentStart = 0;  // past the header and any user type
    int64_t End = 0;           // one past the last byte
    int Depth = 0;             // 0 for the file's own boxes

    bool Is(std::string_view type) const { return type == std::string_view(Type.data(), Type.size()); }
    bool IsUUID(const TBoxUUID& uuid) const { return Is("uuid") && UserType == uuid; }
    int64_t ContentSize() const { return End - ContentStart; }
};

// Reads box headers, never content, checking each against what holds it. One walker bounds the
// work a file can cause: the boxes it reads in all and how deep it goes. Damage raises
// EInvalidContainer with the format's title.
class TIsoBoxWalker {
public:
    static constexpr int MaxBoxes = 4096;
    static constexpr int MaxDepth = 8;

    TIsoBoxWalker(TStream& stream, std::string title);

    // The boxes of the file itself (parent null) or inside parent's content, in file order.
    std::vector<TIsoBox> Children(const TIsoBox* parent);
    // The first child with the type (and, for 'uuid', the user type); false when there is none.
    bool FindChild(const TIsoBox* parent, std::string_view type, TIsoBox& found);
    bool FindUUIDChild(const TIsoBox* parent, const TBoxUUID& uuid, TIsoBox& found);
    // The box's content; raises when it is longer than maxSize.
    std::vector<uint8_t> ReadContent(const TIsoBox& box, int64_t maxSize);

    [[noreturn]] void Damaged(const std::string& what) const;

private:
    TIsoBox ReadHeader(int64_t at, const TIsoBox* parent);

    TStream& FStream;
    std::string FTitle;
    int64_t FSize;
    int FBoxesRead = 0;
};

// A box type as text for messages: its four characters, or their hexadecimal codes when any is
// not printable.
std::string BoxTypeText(const std::array<char, 4>& type);

}  // namespace lumivo
