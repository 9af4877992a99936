// A HEIF file's top-level boxes and its meta box read into values: what a save needs to know to
// put items in and take them out while the coded pictures stay where their locations say.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "exif/formats/heif_items.h"
#include "exif/formats/iso_boxes.h"
#include "exif/platform/stream.h"

namespace lumivo {

struct THEIFMetaChild {
    TIsoBox Box;
    std::vector<uint8_t> Bytes;  // the whole box as stored
};

struct THEIFLayout {
    std::vector<TIsoBox> Top;  // the file's own boxes
    size_t MetaIndex = 0;      // into Top
    uint8_t MetaHead[4]{};     // the meta box's version and flags
    std::vector<THEIFMetaChild> MetaChildren;
    uint32_t Primary = 0;
    THEIFItemInfos Infos;
    THEIFLocations Locations;
    std::optional<THEIFReferences> References;
    std::vector<THEIFAssociations> Associations;
    std::vector<TIsoBox> Properties;  // ipco's boxes, in order: associations count from 1
};

// Reads from the stream's start. Raises EUnsupportedGraphicFormat("HEIF file layout not
// supported: ...") for a layout a save could not keep whole: no top-level meta box or more than
// one, a picture sequence (moov), a meta box that is not a picture's, boxes in it not known.
THEIFLayout ReadHEIFLayout(TStream& stream, TIsoBoxWalker& walker);

}  // namespace lumivo
