// The Photoshop image resources of a JPEG file. Photoshop splits resources that do not fit one
// APP13 segment across the following ones at arbitrary bytes, so a block may begin in one segment
// and end in a later one: the payloads of such segments, each behind its own signature, form one
// stream of blocks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "exif/base/adobe_block.h"
#include "exif/base/jpeg_segment.h"

namespace lumivo {

struct TApp13Resource {
    std::shared_ptr<IAdobeResBlock> Block;
    // The segment in which the block begins, as an index into the segments read.
    size_t Segment = 0;
    // Where the block's bytes lie in its group's stream.
    int64_t Offset = 0;
    int64_t Size = 0;
};

// Photoshop segments whose payloads form one stream of blocks.
struct TApp13ResourceGroup {
    // Its segments, as indexes into the segments read.
    std::vector<size_t> Segments;
    // The payloads without their signatures, one after the other.
    std::vector<uint8_t> Stream;
    std::vector<TApp13Resource> Resources;
};

// The resource blocks of Photoshop APP13 segments, given in file order (other segments are
// skipped, and so is one too short for a block that continues nothing). A segment continues the
// stream of the Photoshop segment before it when that stream ends inside a block: a block cut
// short, or bytes behind the last whole block, unless they are zero bytes and the segment begins
// with a block's signature (padding some writers leave). Otherwise it begins a group of its own.
// A block still incomplete at the end of a group is reported once, as the enumerator of a single
// segment reports it, with the rest of the stream as its bytes.
std::vector<TApp13ResourceGroup> ReadApp13Resources(
    std::span<const std::shared_ptr<IFoundJPEGSegment>> segments);

// The stream of blocks as Photoshop APP13 segments: each with the signature and as many bytes of
// the stream as a segment holds, as few segments as that takes (the signature alone for none).
std::vector<std::shared_ptr<IJPEGSegment>> MakeAdobeApp13Segments(std::span<const uint8_t> stream);

}  // namespace lumivo
