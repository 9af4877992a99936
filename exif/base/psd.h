// PSD files: the header, the image resources section and its blocks, and APP13 segments made of
// resource blocks.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "exif/base/adobe_block.h"
#include "exif/base/jpeg_segment.h"

namespace lumivo {

enum TAdobeColorMode : uint16_t {
    cmMonochrome = 0,
    cmGrayscale = 1,
    cmIndexed = 2,
    cmRGB = 3,
    cmCMYK = 4,
    cmMultichannel = 5,
    cmHalftone = 6,
    cmLAB = 7,
};

struct TPSDHeaderInfo {
    int32_t Width = 0;
    int32_t Height = 0;
    uint16_t Channels = 0;
    uint16_t Depth = 0;
    TAdobeColorMode ColorMode = cmMonochrome;
    std::vector<uint8_t> PaletteData;
};

struct TPSDInfo {
    TPSDHeaderInfo Header;
    // Whole sections, their 4-byte length fields included.
    int32_t ResourceSectionSize = 0;
    int32_t LayersSectionSize = 0;

    int64_t ResourceSectionOffset() const { return 30 + static_cast<int64_t>(Header.PaletteData.size()); }
    int64_t LayersSectionOffset() const { return ResourceSectionOffset() + ResourceSectionSize; }
};

class IAdobeResBlockParser : public virtual IAdobeResBlockEnumerator {
public:
    virtual std::shared_ptr<IAdobeResBlockEnumerator> GetEnumerator() = 0;
};

// Reads a PSD header into the info and then enumerates the image resources section.
class TAdobeResBlockParser : public TAdobeResBlockEnumerator,
                             public IAdobeResBlockParser,
                             public std::enable_shared_from_this<TAdobeResBlockParser> {
public:
    TAdobeResBlockParser(TStream& stream, TPSDInfo& info);
    TAdobeResBlockParser(std::unique_ptr<TStream> stream, TPSDInfo& info);

    std::shared_ptr<IAdobeResBlockEnumerator> GetEnumerator() override { return shared_from_this(); }

private:
    void ParseHeader(TPSDInfo& info);
};

// Raises EInvalidPSDHeader for a wrong signature, version or section length and EReadError for a
// header cut short.
std::shared_ptr<IAdobeResBlockParser> ScanPSDResourceBlocks(TStream& stream, TPSDInfo& info);
std::shared_ptr<IAdobeResBlockParser> ScanPSDResourceBlocks(std::unique_ptr<TStream> stream, TPSDInfo& info);

// True when the next 12 bytes are "8BPS", version 1 and six zero bytes; the position is unchanged.
bool StreamIsPSD(TStream& stream);
void WritePSDHeaderInfo(TStream& stream, const TPSDInfo& info);
// Writes the section's length and the blocks; null entries are skipped.
void WritePSDResourceSection(TStream& stream, std::span<const std::shared_ptr<IAdobeResBlock>> blocks);
// Entries that are not resource blocks count as null.
void WritePSDResourceSection(TStream& stream, const std::vector<std::shared_ptr<IInterface>>& blocks);

// Copies the PSD file at the input's position with the data as a resource of this ID, first in the
// section (none when the data is Empty), in place of the blocks replaced answers true for; the
// other resources and the rest of the file stay as they are.
void RewritePSDWithResource(TStream& in, TStream& out, uint16_t typeID, IStreamPersistEx& data,
                            const std::function<bool(IAdobeResBlock&)>& replaced);

// An APP13 segment: "Photoshop 3.0", a zero byte and the blocks.
std::shared_ptr<IJPEGSegment> MakeAdobeApp13Segment(std::span<const std::shared_ptr<IAdobeResBlock>> blocks);
// Every entry must be a resource block (else EIntfCastError); a null list gives the signature alone.
std::shared_ptr<IJPEGSegment> MakeAdobeApp13Segment(const std::vector<std::shared_ptr<IInterface>>* blocks);

}  // namespace lumivo
