/*
 * Maps the 16-bit Flash tag of the details section to flags and enumerations, and handles the
 * FlashEnergy rational beside it; every getter reads the tag anew. Each setter takes the current
 * set, changes one or two bits and writes the result through SetBitSet. SetBitSet stores the tag
 * and mirrors the value into the Flash structure of the owner's XMP packet, following the packet's
 * update policy. The strobe energy goes to its own tag and to the FlashEnergy XMP property.
 */
#include "exif/model/flash_info.h"

#include "exif/model/custom_exif_data.h"
#include "exif/model/exif_section.h"
#include "exif/tiff/tag_ids.h"

namespace lumivo {

namespace {

// Bits 1 and 2 hold the strobe-return state, bits 3 and 4 the mode, bit 5 "no flash" and bit 6
// red-eye reduction.
constexpr unsigned FiredBit = 0, StrobeBit1 = 1, StrobeBit2 = 2, ModeBit3 = 3, ModeBit4 = 4, NoFlashBit = 5,
                   RedEyeBit = 6;

bool Has(TWordBitSet set, unsigned bit) {
    return ((static_cast<unsigned>(set) >> bit) & 1u) != 0;
}

// For example, With(0x0001, 3, true) gives 0x0009, and With(0x0009, 0, false) gives 0x0008.
TWordBitSet With(TWordBitSet set, unsigned bit, bool value) {
    auto mask = static_cast<TWordBitSet>(1u << bit);
    return static_cast<TWordBitSet>(value ? set | mask : set & static_cast<TWordBitSet>(~mask));
}

// The XMP flash structure's Return field for each strobe-light state.
constexpr int32_t ReturnCodes[] = {0, 2, 3};

}  // namespace

void TExifFlashInfo::Assign(const TExifFlashInfo* source) {
    // A null source writes a set of 0, which removes the Flash tag, and a default fraction as the
    // energy.
    TUpdateBracket bracket(&FOwner);
    SetBitSet(source != nullptr ? source->BitSet() : 0);
    SetStrobeEnergy(source != nullptr ? source->StrobeEnergy() : TTiffLongWordFraction{});
}

bool TExifFlashInfo::MissingOrInvalid() const {
    TExifSection& details = FOwner.GetSection(esDetails);
    // A Flash or FlashEnergy tag of another data type counts as absent.
    return !details.TagExists(ttFlash, {tdShort, tdSShort}) &&
           !details.TagExists(ttFlashEnergy, {tdRational, tdSRational});
}

TWordBitSet TExifFlashInfo::BitSet() const {
    return FOwner.GetSection(esDetails).GetWordValue(ttFlash, 0, 0);
}

void TExifFlashInfo::SetBitSet(TWordBitSet value) {
    TXMPPacket& packet = FOwner.XMPPacket();
    // Zero removes both the tag and the XMP property, whatever the update policy.
    if (value == 0) {
        FOwner.GetSection(esDetails).Remove(ttFlash);
        packet.RemoveProperty(xsExif, "Flash");
        return;
    }
    FOwner.GetSection(esDetails).SetWordValue(ttFlash, 0, value);
    if (packet.UpdatePolicy() == xwRemove) {
        packet.RemoveProperty(xsExif, "Flash");
        return;
    }
    // Only what exists is changed under xwUpdateIfExists; an empty schema left behind would make a
    // packet appear in files that had none.
    bool create = packet.UpdatePolicy() == xwAlwaysUpdate;
    TXMPSchema* schema = create ? packet.FindOrAddSchema(xsExif) : packet.FindSchema(xsExif);
    if (schema == nullptr) return;
    TXMPProperty* property = schema->FindProperty("Flash");
    if (property == nullptr) {
        if (!create) return;
        property = schema->AddProperty("Flash");
    }
    property->SetKind(xpStructure);
    property->UpdateSubProperty("Fired", Has(value, FiredBit));
    property->UpdateSubProperty("Function", Has(value, NoFlashBit));
    property->UpdateSubProperty("RedEyeMode", Has(value, RedEyeBit));
    // Mode() and StrobeLight() re-read the tag, so they see the value only because it was stored
    // above first.
    property->UpdateSubProperty("Mode", static_cast<int32_t>(Mode()));
    property->UpdateSubProperty("Return", ReturnCodes[StrobeLight()]);
}

void TExifFlashInfo::SetBit(unsigned bit, bool value) {
    SetBitSet(With(BitSet(), bit, value));
}

bool TExifFlashInfo::Fired() const {
    return Has(BitSet(), FiredBit);
}
void TExifFlashInfo::SetFired(bool value) {
    SetBit(FiredBit, value);
}

TExifFlashMode TExifFlashInfo::Mode() const {
    TWordBitSet set = BitSet();
    // For example, 0x18 (bits 3 and 4) gives efAuto, 0x10 alone gives suppression, 0x08 alone
    // gives compulsory fire, and neither bit gives efUnknown.
    if (Has(set, ModeBit4)) return Has(set, ModeBit3) ? efAuto : efCompulsorySuppression;
    return Has(set, ModeBit3) ? efCompulsoryFire : efUnknown;
}

void TExifFlashInfo::SetMode(TExifFlashMode value) {
    TWordBitSet set = BitSet();
    // The inverse of Mode(): efUnknown clears both mode bits.
    set = With(set, ModeBit4, value == efCompulsorySuppression || value == efAuto);
    set = With(set, ModeBit3, value == efCompulsoryFire || value == efAuto);
    SetBitSet(set);
}

bool TExifFlashInfo::Present() const {
    return !Has(BitSet(), NoFlashBit);
}
void TExifFlashInfo::SetPresent(bool value) {
    SetBit(NoFlashBit, !value);
}

bool TExifFlashInfo::RedEyeReduction() const {
    return Has(BitSet(), RedEyeBit);
}
void TExifFlashInfo::SetRedEyeReduction(bool value) {
    SetBit(RedEyeBit, value);
}

TExifStrobeLight TExifFlashInfo::StrobeLight() const {
    TWordBitSet set = BitSet();
    if (!Has(set, StrobeBit2)) return esNoDetectionFunction;
    // When bit 2 is clear, bit 1 is ignored; 0x06 reads as detected and 0x04 as undetected.
    return Has(set, StrobeBit1) ? esDetected : esUndetected;
}

void TExifFlashInfo::SetStrobeLight(TExifStrobeLight value) {
    TWordBitSet set = BitSet();
    set = With(set, StrobeBit2, value != esNoDetectionFunction);
    // esNoDetectionFunction clears both bits, and esUndetected sets only bit 2.
    set = With(set, StrobeBit1, value == esDetected);
    SetBitSet(set);
}

TTiffLongWordFraction TExifFlashInfo::StrobeEnergy() const {
    return FOwner.GetSection(esDetails).GetFractionValue(ttFlashEnergy, 0);
}

void TExifFlashInfo::SetStrobeEnergy(TTiffLongWordFraction value) {
    FOwner.GetSection(esDetails).SetFractionValue(ttFlashEnergy, 0, value);
    // The XMP property gets the fraction's text form, even for a default fraction.
    FOwner.XMPPacket().UpdateProperty(xsExif, "FlashEnergy", value.AsString());
}

}  // namespace lumivo
