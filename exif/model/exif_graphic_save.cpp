// Saving the container into pictures in place: JPEG, Photoshop and TIFF files get new metadata
// carriers while their picture data is copied unchanged.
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
#include "exif/tiff/tiff_parser.h"
#include "exif/tiff/tiff_rewriter.h"

namespace lumivo {

namespace {

// The most an Exif block may take in a JPEG segment: the segment's payload less "Exif" 00 00.
constexpr int64_t MaxJPEGExifBlock = MaxSegmentDataSize - 6;

TBytesPersist BytesOf(TMemoryStream& stream) {
    return TBytesPersist({stream.Memory(), static_cast<size_t>(stream.Size())});
}

// The file's own first directory; found sub-directories and the container's sections have a parent
// or another index.
bool IsMainDirectory(ITiffDirectory* directory) {
    return directory != nullptr && directory->ParentDirectory() == nullptr && directory->DirIndex() == 0;
}

// The Exif directory written into a TIFF file carries the interoperability directory.
class TExifDirectoryCallback : public ITiffRewriteCallback {
public:
    explicit TExifDirectoryCallback(TExifData& data) : FData(data) {}
    void AddTagsToWrite(TTiffDirectoryRewriter& rewriter) override {
        TExtendableExifSection& interop = FData.GetSection(esInterop);
        if (interop.Count() > 0) rewriter.AddSubDirectory(ttInteropOffset, &interop, nullptr);
    }
    void FilterOldTag(ITiffDirectory&, TTiffTagID, uint16_t, bool&) override {}

private:
    TExifData& FData;
};

// Replaces the Exif metadata of the file's main directory with the container's. Loading a TIFF
// file reads only the main-directory Exif tags into esGeneral, so writing them back is what keeps a
// load and save from losing them.
class TMainDirectoryCallback : public ITiffRewriteCallback {
public:
    // fileIPTC, when given, takes the place of the file's IPTC data and must outlive the callback.
    TMainDirectoryCallback(TExifData& data, IStreamPersistEx* fileIPTC)
        : FData(data), FExifCallback(data), FFileIPTC(fileIPTC) {}

    void AddTagsToWrite(TTiffDirectoryRewriter& rewriter) override {
        if (!IsMainDirectory(rewriter.Source())) return;
        if (FFileIPTC != nullptr && !FFileIPTC->Empty()) rewriter.AddTag(ttIPTC, FFileIPTC, tdUndefined);
        TExtendableExifSection& details = FData.GetSection(esDetails);
        // An interoperability directory needs an Exif directory to hang from.
        if (details.Count() > 0 || FData.GetSection(esInterop).Count() > 0)
            rewriter.AddSubDirectory(ttExifOffset, &details, &FExifCallback);
        TExtendableExifSection& gps = FData.GetSection(esGPS);
        if (gps.Count() > 0) rewriter.AddSubDirectory(ttGPSOffset, &gps, nullptr);
        if (!FData.XMPPacket().Empty()) rewriter.AddTag(ttXMP, &FData.XMPPacket(), tdByte);
        TExtendableExifSection& general = FData.GetSection(esGeneral);
        for (TExifTag* tag : general.Tags()) {
            TTiffTagID id = tag->ID();
            // The packet, not a stale copy in the section, owns tag 700; the file's IPTC data in
            // 33723 changes only with carried IPTC data.
            if (id == ttExifOffset || id == ttGPSOffset || id == ttXMP || id == ttIPTC) continue;
            // Data loaded from another format may carry picture-structure tags in its main directory;
            // they describe that picture, not this one, and the file's own are kept.
            if (!IsMainDirectoryExifTag(id, tag->DataType()) || rewriter.FindTag(id) != nullptr) continue;
            std::shared_ptr<ITiffTag> handle;
            if (general.LookupTag(id, handle)) rewriter.AddTag(std::move(handle));
        }
    }

    void FilterOldTag(ITiffDirectory& source, TTiffTagID tagID, uint16_t dataType, bool& rewrite) override {
        if (!IsMainDirectory(&source)) return;
        if (tagID == ttExifOffset || tagID == ttGPSOffset || IsMainDirectoryExifTag(tagID, dataType))
            rewrite = false;
        // The file's IPTC data is not the Exif data's to drop: as in JPEG files it goes only when
        // carried IPTC data takes its place.
        if (tagID == ttIPTC && FFileIPTC == nullptr) rewrite = true;
        // Only a block the packet would have loaded is the packet's to replace or remove; anything
        // else in tag 700 was never read and so stays as it is.
        std::shared_ptr<ITiffTag> tag;
        if (tagID == ttXMP && source.LookupTag(ttXMP, tag) && tag->IsXMPBlock(true)) rewrite = false;
    }

private:
    TExifData& FData;
    TExifDirectoryCallback FExifCallback;
    IStreamPersistEx* FFileIPTC;
};

}  // namespace

TSaveMethod TExifData::GetGraphicSaveMethod(TStream& stream, IStreamPersistEx* fileIPTC) {
    if (const char* title = PictureWithoutMetadataTitle(stream))
        throw EUnsupportedGraphicFormat(std::string("a ") + title + " file cannot hold Exif metadata");
    if (StreamIsJPEG(stream))
        return [this, fileIPTC](TStream& in, TStream& out) { SaveToJPEG(in, out, fileIPTC); };
    if (StreamIsPSD(stream))
        return [this, fileIPTC](TStream& in, TStream& out) { SaveToPSD(in, out, fileIPTC); };
    if (IsRewritableTiff(stream))
        return [this, fileIPTC](TStream& in, TStream& out) { SaveToTIFF(in, out, fileIPTC); };
    switch (DetectPictureFormat(stream)) {
        case pfPNG: return [this, fileIPTC](TStream& in, TStream& out) { SaveToPNG(in, out, fileIPTC); };
        case pfWebP: return [this, fileIPTC](TStream& in, TStream& out) { SaveToWebP(in, out, fileIPTC); };
        case pfHEIF: return [this, fileIPTC](TStream& in, TStream& out) { SaveToHEIF(in, out, fileIPTC); };
        default: break;
    }
    return {};
}

void TExifData::SaveToGraphic(const std::string& fileName, IStreamPersistEx* fileIPTC) {
    try {
        UpdateFileInPlace(
            fileName, [this, fileIPTC](TStream& stream) { return GetGraphicSaveMethod(stream, fileIPTC); });
    } catch (const ECameraRawTarget&) {
        throw ECameraRawTarget(fileName);
    }
}

void TExifData::SaveToGraphic(IStreamPersist& graphic) {
    UpdateObjectInPlace(graphic, [this](TStream& stream) { return GetGraphicSaveMethod(stream); });
}

void TExifData::SaveToGraphic(TMemoryStream& inMemoryGraphic) {
    inMemoryGraphic.SetPosition(0);
    UpdateStreamInPlace(inMemoryGraphic, [this](TStream& stream) { return GetGraphicSaveMethod(stream); });
}

void TExifData::SetPixelSize(uint32_t width, uint32_t height) {
    // A packet that cannot be parsed must not stop the Exif data from being saved.
    KeepingAnUnreadablePacket(
        [&] {
            SetExifImageWidth(width);
            SetExifImageHeight(height);
        },
        [&] {
            SetPixelDimension(ttExifImageWidth, width, nullptr);
            SetPixelDimension(ttExifImageHeight, height, nullptr);
        });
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

void TExifData::SaveToJPEG(TStream& source, TStream& output, IStreamPersistEx* fileIPTC) {
    TExtendableExifSection& details = GetSection(esDetails);
    if (details.Find(ttExifImageWidth) != nullptr || details.Find(ttExifImageHeight) != nullptr) {
        uint16_t width, height;
        if (ReadJPEGFrameSize(source, width, height)) SetPixelSize(width, height);
    }
    // Made before the output is touched, so that a block too large fails the save cleanly.
    TMemoryStream block;
    MakeExifBlock(block);
    TBytesPersist exif = BytesOf(block);
    RewriteJPEGWithMetadata(source, output, &exif, &XMPPacket(), fileIPTC, XMPPacket().OwnExtensionParts());
}

void TExifData::SaveToPSD(TStream& source, TStream& output, IStreamPersistEx* fileIPTC) {
    std::vector<std::shared_ptr<IAdobeResBlock>> blocks;
    IStreamPersistEx* iptc = fileIPTC != nullptr ? fileIPTC : &EmbeddedIPTC();
    if (!iptc->Empty()) blocks.push_back(MakeAdobeBlock(AdobeIPTCBlockID, iptc));
    if (!XMPPacket().Empty()) blocks.push_back(MakeAdobeBlock(AdobeXMPBlockID, &XMPPacket()));
    TPSDInfo info;
    int64_t start = source.Position();
    for (const auto& block : ScanPSDResourceBlocks(source, info)) {
        if (block->IsExifBlock(true) || block->IsXMPBlock(true)) continue;
        // IPTC data written replaces the file's own: readers take the first of two, and the other
        // would stay behind as a stale copy.
        if ((fileIPTC != nullptr || !iptc->Empty()) && block->IsIPTCBlock(true)) continue;
        blocks.push_back(block);
    }
    // In a Photoshop file these travel as resources of their own.
    const TTiffTagID carried[] = {ttXMP, ttIPTC};
    GetSection(esGeneral).Remove(carried);
    if (!Empty()) {
        TMemoryStream exif;
        WriteExifBlockWithin(exif, MaxPinnedBlockSize);
        TBytesPersist bytes = BytesOf(exif);
        blocks.insert(blocks.begin(), MakeAdobeBlock(AdobeExifBlockID, &bytes));
    }
    WritePSDHeaderInfo(output, info);
    WritePSDResourceSection(output, blocks);
    source.SetPosition(start + info.LayersSectionOffset());
    int64_t rest = source.Size() - source.Position();
    if (rest > 0) output.CopyFrom(source, rest);
}

void TExifData::SaveToTIFF(TStream& source, TStream& output, IStreamPersistEx* fileIPTC) {
    // Padding reserves room for editing a JPEG segment in place and means nothing in a TIFF file.
    if (FRemovePaddingTagsOnSave) RemovePaddingTags();
    TMainDirectoryCallback callback(*this, fileIPTC);
    RebuildTiffPicture(source, output, &callback);
}

}  // namespace lumivo
