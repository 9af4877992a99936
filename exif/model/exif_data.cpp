/*
 * Fills the container from an Exif block or from a picture. LoadFromGraphic detects the picture's
 * format and gathers metadata in one of three ways: it scans JPEG APP1 segments or PSD resource
 * blocks, parses a TIFF-based file directly, or hands other formats to the container-metadata
 * reader. FMetadataInSource records whether Exif and XMP were found. Assign copies tags section by
 * section between BeginUpdate and EndUpdate.
 */
#include "exif/model/exif_data.h"

#include "exif/base/jpeg_header_parser.h"
#include "exif/base/psd.h"
#include "exif/base/xmp_extension.h"
#include "exif/formats/container_metadata.h"
#include "exif/formats/picture_format.h"
#include "exif/platform/file_stream.h"
#include "exif/tiff/tag_ids.h"
#include "exif/tiff/tiff_parser.h"

namespace lumivo {

TExifData::TExifData() : TCustomExifData(true) {}

TExtendableExifSection& TExifData::GetSection(TExifSectionKind kind) {
    return static_cast<TExtendableExifSection&>(TCustomExifData::GetSection(kind));
}

void TExifData::Assign(TCustomExifData* source) {
    // A null source empties the container; the same object as source returns at once, before any
    // section is touched.
    if (source == nullptr) {
        Clear(true);
        return;
    }
    if (source == this) return;
    BeginUpdate();
    try {
        for (int k = esGeneral; k <= esMakerNote; ++k) {
            auto kind = static_cast<TExifSectionKind>(k);
            GetSection(kind).Assign(&source->GetSection(kind));
        }
    } catch (...) {
        // EndUpdate runs on the failing path too, so a section whose Assign throws still leaves
        // the update count balanced.
        EndUpdate();
        throw;
    }
    EndUpdate();
}

void TExifData::LoadFromStream(TStream& stream) {
    Clear(false);
    LoadTiffStructure(stream, false);
}

void TExifData::RemoveMakerNote() {
    GetSection(esDetails).Remove(ttMakerNote);
}

void TExifData::RemovePaddingTags() {
    for (TExifSection* section : GetEnumerator()) section->RemovePaddingTag();
}

bool TExifData::LoadFromGraphic(TStream& stream) {
    // Reset first, so the kinds it lists come only from this picture.
    FMetadataInSource = {};
    bool recognised = true;
    Loading([&] {
        Clear(true);
        // Only the first Exif block and the first XMP packet count.
        auto take = [&](const std::shared_ptr<IMetadataBlock>& block) {
            // Each block goes to Exif or XMP, never both, and only until one of that kind has been
            // taken.
            if (!FMetadataInSource.Contains(mkExif) && block->IsExifBlock(true)) {
                FMetadataInSource.Include(mkExif);
                // The block's data is rewound, since the TIFF parser reads from the stream's
                // position.
                block->Data().SetPosition(0);
                LoadTiffStructure(block->Data(), false);
            } else if (!FMetadataInSource.Contains(mkXMP) && block->IsXMPBlock(true)) {
                FMetadataInSource.Include(mkXMP);
                XMPPacket().SetDataToLazyLoad(block);
            }
        };
        switch (DetectPictureFormat(stream)) {
            case pfJPEG: {
                std::vector<std::shared_ptr<IMetadataBlock>> extension;
                for (const auto& segment : ScanJPEGSegments(stream, {jmAPP1})) {
                    if (ReadXMPExtensionPart(*segment)) {
                        extension.push_back(segment);
                    } else {
                        take(segment);
                    }
                }
                // The extension list replaces the packet's parts even when it is empty.
                XMPPacket().SetExtensionParts(std::move(extension));
                break;
            }
            case pfPSD: {
                TPSDInfo info;
                for (const auto& block : ScanPSDResourceBlocks(stream, info)) take(block);
                break;
            }
            case pfTIFF:
            case pfRW2:
            case pfORF:
                LoadTiffStructure(stream, true);
                if (!Empty()) FMetadataInSource.Include(mkExif);
                if (!XMPPacket().Empty()) FMetadataInSource.Include(mkXMP);
                break;
            case pfUnknown:
                // The container has already been cleared, so an unknown picture leaves it empty.
                recognised = false;
                break;
            default: {
                const TContainerMetadata found = ReadContainerMetadata(stream, DetectPictureFormat(stream));
                LoadContainerMetadata(found);
                // A Canon raw result counts as Exif even with no Exif bytes.
                if (!found.Exif.empty() || found.CanonRaw) FMetadataInSource.Include(mkExif);
                if (!found.XMP.empty()) FMetadataInSource.Include(mkXMP);
                break;
            }
        }
    });
    return recognised;
}

bool TExifData::LoadFromGraphic(IStreamPersist& graphic) {
    TMemoryStream stream;
    graphic.SaveToStream(stream);
    // The graphic is rewound after saving so format detection starts at its first byte.
    stream.SetPosition(0);
    return LoadFromGraphic(stream);
}

bool TExifData::LoadFromGraphic(const std::string& fileName) {
    TFileStream stream(fileName, fmOpenRead | fmShareDenyWrite);
    return LoadFromGraphic(stream);
}

}  // namespace lumivo
