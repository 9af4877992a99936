// IPTC data in picture files: found in a JPEG file's Photoshop APP13 segments, a PSD file's
// resources or TIFF tag 33723, and written back into them in place.
#include "exif/base/app13_resources.h"
#include "exif/base/exif_exceptions.h"
#include "exif/base/jpeg_header_parser.h"
#include "exif/base/jpeg_writer.h"
#include "exif/base/psd.h"
#include "exif/formats/container_metadata.h"
#include "exif/formats/picture_format.h"
#include "exif/iptc/iptc_data.h"
#include "exif/platform/file_stream.h"
#include "exif/platform/memory_stream.h"
#include "exif/tiff/tag_ids.h"
#include "exif/tiff/tiff_parser.h"

namespace lumivo {

namespace {

void LoadBlock(TIPTCData& data, IMetadataBlock& block) {
    block.Data().SetPosition(0);
    data.LoadFromStream(block.Data());
}

// The first IPTC resource of the Photoshop segments, read whole even where it continues into
// the next segment; the walk stops at the scan.
std::shared_ptr<IAdobeResBlock> FindIPTCInJPEG(TStream& stream) {
    std::vector<std::shared_ptr<IFoundJPEGSegment>> segments;
    for (const auto& segment : ScanJPEGSegments(stream, {jmAPP13})) segments.push_back(segment);
    for (const TApp13ResourceGroup& group : ReadApp13Resources(segments)) {
        for (const TApp13Resource& resource : group.Resources) {
            if (resource.Block->IsIPTCBlock(true)) return resource.Block;
        }
    }
    return nullptr;
}

std::shared_ptr<IAdobeResBlock> FindIPTCInPSD(TStream& stream) {
    TPSDInfo info;
    for (const auto& block : ScanPSDResourceBlocks(stream, info)) {
        if (block->IsIPTCBlock(true)) return block;
    }
    return nullptr;
}

// Whatever tag 33723 of the main directory holds is taken as IPTC data, its bytes as the file
// stores them: TIFF writers give it several types, and a reading that finds no dataset simply ends.
std::shared_ptr<ITiffTag> FindIPTCInTIFF(TStream& stream) {
    auto parser = OpenTiffParser(stream, TTiffHeaderKinds::TiffOrCameraRaw);
    auto directories = parser->GetEnumerator();
    std::shared_ptr<ITiffTag> tag;
    if (directories.MoveNext() && directories.Current()->LookupTag(ttIPTC, tag))
        return TFoundTiffTag::DetachAsStored(*tag);
    return nullptr;
}

// The block LoadFromGraphic reads; isPicture tells whether the data is a JPEG, PSD or TIFF file.
std::shared_ptr<IMetadataBlock> FindIPTCBlock(TStream& stream, bool& isPicture) {
    isPicture = true;
    switch (const TPictureFormat format = DetectPictureFormat(stream)) {
        case pfJPEG: return FindIPTCInJPEG(stream);
        case pfPSD: return FindIPTCInPSD(stream);
        case pfTIFF:
        case pfRW2:
        case pfORF:
            return FindIPTCInTIFF(stream);
        case pfUnknown: break;
        default: {
            const TContainerMetadata found = ReadContainerMetadata(stream, format);
            return found.IPTC.empty() ? nullptr : CopyToMetadataBlock(found.IPTC);
        }
    }
    isPicture = false;
    return nullptr;
}

TGetSaveMethod ChooserFor(TIPTCData& data) {
    return [&data](TStream& stream) -> TSaveMethod {
        if (StreamIsJPEG(stream))
            return [&data](TStream& in, TStream& out) { RewriteJPEGWithIPTC(in, out, data); };
        if (StreamIsPSD(stream))
            return [&data](TStream& in, TStream& out) {
                RewritePSDWithResource(in, out, AdobeIPTCBlockID, data,
                                       [](IAdobeResBlock& block) { return block.IsIPTCBlock(true); });
            };
        if (IsRewritableTiff(stream)) {
            return [&data](TStream& in, TStream& out) {
                RebuildTiffPicture(in, out, &data.TiffRewriteCallback());
            };
        }
        return {};
    };
}

}  // namespace

bool TIPTCData::LoadFromGraphic(TStream& stream) {
    bool isPicture;
    std::shared_ptr<IMetadataBlock> found = FindIPTCBlock(stream, isPicture);
    if (found) {
        LoadBlock(*this, *found);
    } else {
        Clear();
    }
    return isPicture;
}

std::vector<uint8_t> ReadIPTCBytes(TStream& stream) {
    bool isPicture;
    std::shared_ptr<IMetadataBlock> found = FindIPTCBlock(stream, isPicture);
    // A TIFF tag is loaded whatever it holds; only what reads as IIM data is worth carrying.
    if (!found || !found->IsIPTCBlock(false)) return {};
    TCustomMemoryStream& data = found->Data();
    return {data.Memory(), data.Memory() + data.Size()};
}

bool TIPTCData::LoadFromGraphic(IStreamPersist& graphic) {
    TMemoryStream stream;
    graphic.SaveToStream(stream);
    stream.SetPosition(0);
    return LoadFromGraphic(stream);
}

bool TIPTCData::LoadFromGraphic(const std::string& fileName) {
    TFileStream stream(fileName, fmOpenRead | fmShareDenyWrite);
    return LoadFromGraphic(stream);
}

void TIPTCData::SaveToGraphic(const std::string& fileName) {
    UpdateFileInPlace(fileName, ChooserFor(*this));
}

void TIPTCData::SaveToGraphic(IStreamPersist& graphic) {
    UpdateObjectInPlace(graphic, ChooserFor(*this));
}

}  // namespace lumivo
