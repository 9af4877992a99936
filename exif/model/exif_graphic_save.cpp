// Saving the container into pictures in place: JPEG and Photoshop files get new metadata carriers
// while their picture data is copied unchanged.
#include <cstring>
#include <string>
#include <vector>

#include "exif/base/exif_exceptions.h"
#include "exif/base/jpeg_header_parser.h"
#include "exif/base/jpeg_writer.h"
#include "exif/base/psd.h"
#include "exif/base/update_in_place.h"
#include "exif/model/exif_data.h"
#include "exif/platform/format.h"
#include "exif/tiff/tag_ids.h"

namespace lumivo {

namespace {

// The most an Exif block may take in a JPEG segment: the segment's payload less "Exif" 00 00.
constexpr int64_t MaxJPEGExifBlock = MaxSegmentDataSize - 6;

// Bytes already made, handed to a writer that asks its sources to save themselves.
class TBytesSource : public IStreamPersistEx {
public:
    explicit TBytesSource(TMemoryStream& bytes) : FBytes(bytes) {}
    bool Empty() override { return FBytes.Size() == 0; }
    void LoadFromStream(TStream&) override { throw EInvalidOperation("read-only"); }
    void SaveToStream(TStream& stream) override { stream.WriteBuffer(FBytes.Memory(), FBytes.Size()); }

private:
    TMemoryStream& FBytes;
};

}  // namespace

TSaveMethod TExifData::GetGraphicSaveMethod(TStream& stream) {
    if (StreamIsJPEG(stream)) return [this](TStream& in, TStream& out) { SaveToJPEG(in, out); };
    if (StreamIsPSD(stream)) return [this](TStream& in, TStream& out) { SaveToPSD(in, out); };
    return {};
}

void TExifData::SaveToGraphic(const std::string& fileName) {
    UpdateFileInPlace(fileName, [this](TStream& stream) { return GetGraphicSaveMethod(stream); });
}

void TExifData::SaveToGraphic(IStreamPersist& graphic) {
    UpdateObjectInPlace(graphic, [this](TStream& stream) { return GetGraphicSaveMethod(stream); });
}

void TExifData::SaveToGraphic(TMemoryStream& inMemoryGraphic) {
    inMemoryGraphic.SetPosition(0);
    UpdateStreamInPlace(inMemoryGraphic, [this](TStream& stream) { return GetGraphicSaveMethod(stream); });
}

void TExifData::SetPixelSize(uint16_t width, uint16_t height) {
    // A packet that cannot be parsed must not stop the Exif data from being saved: it is kept as
    // it was loaded, and only the tags take the size.
    std::shared_ptr<IMetadataBlock> waiting = XMPPacket().DataToLazyLoad();
    try {
        SetExifImageWidth(width);
        SetExifImageHeight(height);
    } catch (const EInvalidXMPPacket&) {
        if (waiting) XMPPacket().SetDataToLazyLoad(std::move(waiting));
        SetPixelDimension(ttExifImageWidth, width, nullptr);
        SetPixelDimension(ttExifImageHeight, height, nullptr);
    }
}

void TExifData::MakeExifBlock(TMemoryStream& block) {
    block.SetSize(0);
    if (Empty()) return;
    // A maker note far into its source file (as in camera raws) would stretch the block to reach
    // it: it moves behind the directories instead.
    WriteExifBlockWithin(block, MaxJPEGExifBlock);
    if (block.Size() > MaxJPEGExifBlock)
        throw EWriteError(Format(SExifBlockTooLargeForJPEG, {block.Size(), MaxJPEGExifBlock}));
}

void TExifData::SaveToJPEG(TStream& source, TStream& output) {
    TExtendableExifSection& details = GetSection(esDetails);
    if (details.Find(ttExifImageWidth) != nullptr || details.Find(ttExifImageHeight) != nullptr) {
        uint16_t width, height;
        if (ReadJPEGFrameSize(source, width, height)) SetPixelSize(width, height);
    }
    // Made before the output is touched, so that a block too large fails the save cleanly.
    TMemoryStream block;
    MakeExifBlock(block);
    TBytesSource exif(block);
    RewriteJPEGWithMetadata(source, output, &exif, &XMPPacket());
}

void TExifData::SaveToPSD(TStream& source, TStream& output) {
    std::vector<std::shared_ptr<IAdobeResBlock>> blocks;
    if (!EmbeddedIPTC().Empty()) blocks.push_back(MakeAdobeBlock(AdobeIPTCBlockID, &EmbeddedIPTC()));
    if (!XMPPacket().Empty()) blocks.push_back(MakeAdobeBlock(AdobeXMPBlockID, &XMPPacket()));
    TPSDInfo info;
    int64_t start = source.Position();
    for (const auto& block : ScanPSDResourceBlocks(source, info)) {
        if (!block->IsExifBlock(true) && !block->IsXMPBlock(true)) blocks.push_back(block);
    }
    // In a Photoshop file these travel as resources of their own.
    const TTiffTagID carried[] = {ttXMP, ttIPTC};
    GetSection(esGeneral).Remove(carried);
    if (!Empty()) {
        TMemoryStream exif;
        WriteExifBlockWithin(exif, MaxPinnedBlockSize);
        TBytesSource bytes(exif);
        blocks.insert(blocks.begin(), MakeAdobeBlock(AdobeExifBlockID, &bytes));
    }
    WritePSDHeaderInfo(output, info);
    WritePSDResourceSection(output, blocks);
    source.SetPosition(start + info.LayersSectionOffset());
    int64_t rest = source.Size() - source.Position();
    if (rest > 0) output.CopyFrom(source, rest);
}

}  // namespace lumivo
