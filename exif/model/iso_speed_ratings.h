// The ISO speed ratings: a list of 16-bit numbers in one tag, usable only as SHORT or SSHORT.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace lumivo {

class TCustomExifData;

class TISOSpeedRatings {
public:
    // The owner outlives the object (it owns it).
    explicit TISOSpeedRatings(TCustomExifData& owner) : FOwner(owner) {}
    TISOSpeedRatings(const TISOSpeedRatings&) = delete;
    TISOSpeedRatings& operator=(const TISOSpeedRatings&) = delete;

    // Copies a usable source's numbers; null or an unusable source clears.
    void Assign(const TISOSpeedRatings* source);
    bool MissingOrInvalid() const { return Count() == 0; }

    // The numbers as the tag's comma list; empty when there are none.
    std::string AsString() const;
    // "" clears; otherwise the tag takes the text as a list (ERangeError or EConvertError for
    // text that is not one).
    void SetAsString(std::string_view value);
    std::string ToString() const { return AsString(); }
    int Count() const;
    // 0 or less clears.
    void SetCount(int value);
    // 0 outside 0 .. Count - 1.
    uint16_t Item(int index) const;
    uint16_t operator[](int index) const { return Item(index); }
    // EListError for an index outside 0 .. Count - 1.
    void SetItem(int index, uint16_t value);

private:
    void Clear();
    void MirrorStoredList();

    TCustomExifData& FOwner;
};

}  // namespace lumivo
