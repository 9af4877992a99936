// The boxes of a HEIF file's top-level meta box that say which items it has and where their data
// lies (pitm, iinf, iloc, iref, ipma, hdlr), read into plain values and, for those a save changes,
// written back. Each reader takes a box's content as read by TIsoBoxWalker and treats it as
// hostile: damage raises EInvalidContainer("HEIF", ...); versions and field sizes it does not
// know raise EUnsupportedGraphicFormat naming what it met.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "exif/formats/iso_boxes.h"

namespace lumivo {

using TFourCC = std::array<char, 4>;

struct THEIFItemInfo {
    uint32_t ItemID = 0;
    TFourCC Type{};           // zero for infe versions 0 and 1, which have none
    std::string ContentType;  // of 'mime' items
    std::vector<uint8_t> Box; // the whole infe box as stored, written back unchanged
};

struct THEIFItemInfos {
    uint8_t Version = 0;
    uint32_t Flags = 0;
    std::vector<THEIFItemInfo> Items;
};

struct THEIFExtent {
    uint64_t Index = 0;
    uint64_t Offset = 0;
    uint64_t Length = 0;
};

enum class THEIFConstruction : uint8_t { FileOffset = 0, IdatOffset = 1, ItemOffset = 2 };

struct THEIFLocation {
    uint32_t ItemID = 0;
    THEIFConstruction Construction = THEIFConstruction::FileOffset;
    uint16_t DataReferenceIndex = 0;
    uint64_t BaseOffset = 0;
    std::vector<THEIFExtent> Extents;
};

struct THEIFLocations {
    uint8_t Version = 0;
    uint32_t Flags = 0;
    uint8_t OffsetSize = 0, LengthSize = 0, BaseOffsetSize = 0, IndexSize = 0;
    std::vector<THEIFLocation> Items;
};

struct THEIFReference {
    TFourCC Type{};
    uint32_t From = 0;
    std::vector<uint32_t> To;
};

struct THEIFReferences {
    uint8_t Version = 0;
    uint32_t Flags = 0;
    std::vector<THEIFReference> References;
};

struct THEIFAssociations {
    uint32_t ItemID = 0;
    std::vector<uint16_t> PropertyIndexes;  // 1-based into ipco's boxes
};

// Limits on what one meta box may make the program hold and go through.
inline constexpr int64_t MaxHEIFMetaBytes = int64_t{16} << 20;

// "Exif" and the like as a four-letter code.
TFourCC FourCC(const char (&text)[5]);

uint8_t HEIFHandlerVersionAndType(const std::vector<uint8_t>& hdlr, TFourCC& handler);
uint32_t ReadHEIFPrimaryItem(const std::vector<uint8_t>& pitm);
// iinf: its content up to the first infe, then each infe box's whole bytes and content.
THEIFItemInfos ReadHEIFItemInfoHeader(const std::vector<uint8_t>& iinfContent, int64_t& headerSize);
THEIFItemInfo ReadHEIFItemInfoEntry(std::vector<uint8_t> box, int64_t contentOffset);
THEIFLocations ReadHEIFLocations(const std::vector<uint8_t>& iloc);
// iref: its version and flags; then each reference box's type and content.
uint8_t ReadHEIFReferencesVersion(const std::vector<uint8_t>& irefHead, uint32_t& flags);
THEIFReference ReadHEIFReference(const TFourCC& type, const std::vector<uint8_t>& content, uint8_t version);
std::vector<THEIFAssociations> ReadHEIFAssociations(const std::vector<uint8_t>& ipma);
// ispe: the width and height it states.
std::array<uint32_t, 2> ReadHEIFSpatialExtent(const std::vector<uint8_t>& ispe);

// Whole boxes, header first. A value that does not fit its field raises
// EUnsupportedGraphicFormat.
std::vector<uint8_t> WriteHEIFItemInfos(const THEIFItemInfos& infos);
std::vector<uint8_t> WriteHEIFLocations(const THEIFLocations& locations);
std::vector<uint8_t> WriteHEIFReferences(const THEIFReferences& references);
// A version 2 (or, for a 32-bit ID, 3) infe box.
std::vector<uint8_t> MakeHEIFItemInfoEntry(uint32_t itemID, const TFourCC& type, const std::string& contentType);
// A box header with a 32-bit size, or the 64-bit form when the box needs it.
std::vector<uint8_t> HEIFBoxHeader(const TFourCC& type, uint64_t contentSize, const TBoxUUID* userType = nullptr);

[[noreturn]] void HEIFDamaged(const std::string& what);
[[noreturn]] void HEIFUnsupported(const std::string& what);

}  // namespace lumivo
