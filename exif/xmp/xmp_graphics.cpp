// The packet in picture files: found in a JPEG APP1 segment, a Photoshop resource block or TIFF
// tag 700, and written back into them in place.
#include "exif/base/exif_exceptions.h"
#include "exif/base/jpeg_header_parser.h"
#include "exif/base/jpeg_writer.h"
#include "exif/base/psd.h"
#include "exif/base/update_in_place.h"
#include "exif/base/xmp_extension.h"
#include "exif/base/xmp_text_start.h"
#include "exif/formats/container_metadata.h"
#include "exif/formats/picture_format.h"
#include "exif/platform/file_stream.h"
#include "exif/tiff/tag_ids.h"
#include "exif/tiff/tiff_parser.h"
#include "exif/tiff/tiff_rewriter.h"
#include "exif/xmp/xmp_packet.h"

namespace lumivo {

namespace {

// Text in UTF-16 or UTF-32 is not parsed: it waits as it was stored, and is written back so.
void LoadBlock(TXMPPacket& packet, const std::shared_ptr<IMetadataBlock>& block) {
    if (XMPBlockEncoding(*block) != TXMPTextEncoding::UTF8) {
        packet.SetDataToLazyLoad(block);
        return;
    }
    block->Data().SetPosition(0);
    packet.LoadFromStream(block->Data());
}

}  // namespace

// Reads the first packet found in the detected format. Returns false only for a format that has no
// place for a packet; a known format without a packet clears the packet and returns true.
bool TXMPPacket::LoadFromGraphic(TStream& stream) {
    // Only the JPEG branch sets new extension parts, so the ones from an earlier picture must not
    // survive a load from another format.
    FExtensionParts.clear();
    const TPictureFormat format = DetectPictureFormat(stream);
    if (format == pfJPEG) {
        std::shared_ptr<IMetadataBlock> main;
        std::vector<std::shared_ptr<IMetadataBlock>> extension;
        for (const auto& segment : ScanJPEGSegments(stream, {jmAPP1})) {
            // Extension segments are checked first, so an extended-XMP segment is never taken as
            // the main packet; the first other XMP segment becomes the main one.
            if (ReadXMPExtensionPart(*segment)) {
                extension.push_back(segment);
            } else if (!main && segment->IsXMPBlock(true)) {
                main = segment;
            }
        }
        if (main) {
            LoadBlock(*this, main);
            // Every extension part is kept whatever its GUID; OwnExtensionParts picks the matching
            // ones when saving.
            SetExtensionParts(std::move(extension));
            return true;
        }
    } else if (format == pfPSD) {
        TPSDInfo info;
        for (const auto& block : ScanPSDResourceBlocks(stream, info)) {
            if (block->IsXMPBlock(true)) {
                LoadBlock(*this, block);
                return true;
            }
        }
    } else if (format == pfTIFF || format == pfRW2 || format == pfORF) {
        // Only tag 700 of the first directory is looked at.
        auto parser = OpenTiffParser(stream, TTiffHeaderKinds::TiffOrCameraRaw);
        auto directories = parser->GetEnumerator();
        std::shared_ptr<ITiffTag> tag;
        if (directories.MoveNext() && directories.Current()->LookupTag(ttXMP, tag) && tag->IsXMPBlock(true)) {
            LoadBlock(*this, TFoundTiffTag::Detach(*tag));
            return true;
        }
    } else if (IsContainerFormat(format)) {
        const TContainerMetadata found = ReadContainerMetadata(stream, format);
        if (!found.XMP.empty()) {
            LoadBlock(*this, CopyToMetadataBlock(found.XMP));
            return true;
        }
    } else {
        Clear();
        return false;
    }
    Clear();
    return true;
}

// The object writes itself to memory, which is rewound before it is read.
bool TXMPPacket::LoadFromGraphic(IStreamPersist& graphic) {
    TMemoryStream stream;
    graphic.SaveToStream(stream);
    stream.SetPosition(0);
    return LoadFromGraphic(stream);
}

bool TXMPPacket::LoadFromGraphic(const std::string& fileName) {
    TFileStream stream(fileName, fmOpenRead | fmShareDenyWrite);
    return LoadFromGraphic(stream);
}

namespace {

// Returns a chooser that sniffs the stream for JPEG, then PSD, then a rewritable TIFF, and gives
// back an empty method for anything else. Every method captures the packet by reference, so the
// packet must live until the update ends.
TGetSaveMethod ChooserFor(TXMPPacket& packet) {
    return [&packet](TStream& stream) -> TSaveMethod {
        if (StreamIsJPEG(stream)) {
            return
                [&packet](TStream& in, TStream& out) {
                    // The extension parts are picked when the rewrite runs, by the packet's GUID
                    // at that moment.
                    RewriteJPEGWithMetadata(in, out, nullptr, &packet, nullptr, packet.OwnExtensionParts());
                };
        }
        if (StreamIsPSD(stream))
            return [&packet](TStream& in, TStream& out) {
                // Uses the same block test as loading, so the blocks recognised as the packet on
                // load are the ones this rewrite picks.
                RewritePSDWithResource(in, out, AdobeXMPBlockID, packet,
                                       [](IAdobeResBlock& block) { return block.IsXMPBlock(true); });
            };
        if (IsRewritableTiff(stream)) {
            return [&packet](TStream& in, TStream& out) {
                // Writes the packet as an Undefined tag 700 in the first top-level directory
                // unless it is empty, and drops an old tag 700 there that holds an XMP block.
                TSimpleTiffRewriteCallbackImpl callback(packet, ttXMP,
                                                        [](ITiffTag& tag) { return tag.IsXMPBlock(true); });
                RebuildTiffPicture(in, out, &callback);
            };
        }
        return {};
    };
}

}  // namespace

void TXMPPacket::SaveToGraphic(const std::string& fileName) {
    UpdateFileInPlace(fileName, ChooserFor(*this));
}

void TXMPPacket::SaveToGraphic(IStreamPersist& graphic) {
    UpdateObjectInPlace(graphic, ChooserFor(*this));
}

void TXMPPacket::LoadFromFile(const std::string& fileName) {
    TFileStream stream(fileName, fmOpenRead | fmShareDenyWrite);
    LoadFromStream(stream);
}

void TXMPPacket::SaveToFile(const std::string& fileName) {
    TFileStream stream(fileName, fmCreate);
    SaveToStream(stream);
}

}  // namespace lumivo
