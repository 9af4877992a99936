// The Flash tag's bit field and the flash energy, as one value of the container.
#pragma once

#include "exif/model/exif_enums.h"
#include "exif/tiff/tiff_fractions.h"

namespace lumivo {

class TCustomExifData;

class TExifFlashInfo {
public:
    // The owner outlives the object (it owns it).
    explicit TExifFlashInfo(TCustomExifData& owner) : FOwner(owner) {}
    TExifFlashInfo(const TExifFlashInfo&) = delete;
    TExifFlashInfo& operator=(const TExifFlashInfo&) = delete;

    // Copies the bit set and the energy; null removes both tags.
    void Assign(const TExifFlashInfo* source);
    // Neither a usable Flash tag nor a usable FlashEnergy tag.
    bool MissingOrInvalid() const;

    // The empty set removes the Flash tag.
    TWordBitSet BitSet() const;
    void SetBitSet(TWordBitSet value);
    bool Fired() const;
    void SetFired(bool value);
    TExifFlashMode Mode() const;
    void SetMode(TExifFlashMode value);
    // The camera has a flash (bit 5 clear).
    bool Present() const;
    void SetPresent(bool value);
    bool RedEyeReduction() const;
    void SetRedEyeReduction(bool value);
    TExifStrobeLight StrobeLight() const;
    void SetStrobeLight(TExifStrobeLight value);
    TTiffLongWordFraction StrobeEnergy() const;
    void SetStrobeEnergy(TTiffLongWordFraction value);

private:
    void SetBit(unsigned bit, bool value);

    TCustomExifData& FOwner;
};

}  // namespace lumivo
