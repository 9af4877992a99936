// The container the application uses: sections that take new tags, and loading from pictures.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "exif/base/exif_exceptions.h"
#include "exif/base/update_in_place.h"
#include "exif/formats/picture_format.h"
#include "exif/model/custom_exif_data.h"
#include "exif/model/exif_section.h"
#include "exif/platform/memory_stream.h"
#include "exif/platform/stream_persist.h"

namespace lumivo {

class TExifData : public TCustomExifData, public IStreamPersistEx {
public:
    TExifData();

    using TCustomExifData::Empty;
    bool Empty() override { return TCustomExifData::Empty(); }

    TExtendableExifSection& GetSection(TExifSectionKind kind) override;
    TExtendableExifSection& operator[](TExifSectionKind kind) { return GetSection(kind); }
    bool RemovePaddingTagsOnSave() const { return FRemovePaddingTagsOnSave; }
    void SetRemovePaddingTagsOnSave(bool value) { FRemovePaddingTagsOnSave = value; }

    // Copies the tags of every section; the thumbnail, XMP packet and IPTC data are not copied.
    void Assign(TCustomExifData* source);
    // Loads an Exif block; the XMP packet is left as it is.
    void LoadFromStream(TStream& stream) override;
    // Writes the Exif block (a TIFF structure, no "Exif" header) at the stream's position. Saving
    // changes the container: padding tags go (RemovePaddingTagsOnSave), the directory offset tags
    // and the thumbnail's tags are brought up to date, an offset-schema value is used up, and an
    // oversized thumbnail is shrunk. Raises EAssertionFailed, writing nothing, when the thumbnail
    // stays above 61440 bytes.
    void SaveToStream(TStream& stream) override;
    void RemoveMakerNote();
    void RemovePaddingTags();

    // The Exif data (and XMP packet) of a JPEG, PSD or TIFF file; false for other data.
    bool LoadFromGraphic(TStream& stream);
    bool LoadFromGraphic(IStreamPersist& graphic);
    bool LoadFromGraphic(const std::string& fileName);

    // Writes the container into a JPEG, Photoshop or TIFF file in place, replacing its Exif block
    // and XMP packet (and, in a Photoshop file, its IPTC resource when EmbeddedIPTC has data) and
    // keeping everything else.
    // Raises EUnsupportedGraphicFormat for other content and for camera raw files, and leaves the
    // file as it was on any failure. A JPEG whose Exif data has a pixel size gets the size of its
    // own frame.
    //
    // fileIPTC, when given, also replaces the file's own IPTC data (APP13 resource, Photoshop
    // resource or TIFF tag 33723) in the same pass, and must outlive the call. An Empty one removes
    // it. Without it the file's IPTC data stays, except that a Photoshop file takes EmbeddedIPTC
    // when that has data.
    void SaveToGraphic(const std::string& fileName, IStreamPersistEx* fileIPTC = nullptr);
    void SaveToGraphic(IStreamPersist& graphic);
    void SaveToGraphic(TMemoryStream& inMemoryGraphic);
    // The save routine for the picture at the stream's position; empty when the format is not one.
    TSaveMethod GetGraphicSaveMethod(TStream& stream, IStreamPersistEx* fileIPTC = nullptr);
    // Write the whole new file into the output; the source must be positioned at its start.
    void SaveToJPEG(TStream& source, TStream& output, IStreamPersistEx* fileIPTC = nullptr);
    void SaveToPSD(TStream& source, TStream& output, IStreamPersistEx* fileIPTC = nullptr);
    // The main directory takes the tags of esGeneral and the XMP packet; the thumbnail directory
    // of the Exif block is not written into TIFF files.
    void SaveToTIFF(TStream& source, TStream& output, IStreamPersistEx* fileIPTC = nullptr);
    // PNG, WebP, HEIF and AVIF files hold no Exif thumbnail: the container's is dropped, and the
    // Exif data goes in without its thumbnail directory. The IPTC data is replaced only by fileIPTC
    // (WebP keeps none). A file whose Exif data has a pixel size gets the size its picture states.
    void SaveToPNG(TStream& source, TStream& output, IStreamPersistEx* fileIPTC = nullptr);
    void SaveToWebP(TStream& source, TStream& output, IStreamPersistEx* fileIPTC = nullptr);
    void SaveToHEIF(TStream& source, TStream& output, IStreamPersistEx* fileIPTC = nullptr);

    // XMP sidecars (NAME.xmp, read by photo managers beside a raw or an edit): the XMP packet with
    // the Exif values mirrored into it as the typed properties mirror them (exif:, tiff:, aux:).
    // A sidecar that exists keeps what it has that the container does not replace; one that does
    // not is made. Written whole or not at all (temporary file and rename, as every save).
    void SaveToSidecar(const std::string& fileName);
    // The sidecar's text as SaveToSidecar would write it over existing (empty: no file yet).
    std::vector<uint8_t> MakeSidecar(std::span<const uint8_t> existing);

    // The thumbnail made from a JPEG picture (read from the stream's position), fitted into the box;
    // EInvalidGraphic when the picture cannot be decoded. A null or empty image removes the thumbnail.
    void CreateThumbnail(TStream& picture, int thumbnailWidth, int thumbnailHeight);
    void CreateThumbnail(const TJPEGImage* picture, int thumbnailWidth, int thumbnailHeight);
    // Shrinks a thumbnail larger than 160 x 120 into that box.
    void StandardizeThumbnail();
    // ExifImageWidth and ExifImageHeight, mirrored into the XMP packet when it can be parsed; a
    // packet that cannot is left as it was loaded, so the pixel size still reaches the file.
    void SetPixelSize(uint32_t width, uint32_t height);

protected:
    // Runs the typed setter; when it stops at an XMP packet that cannot be parsed, the packet is
    // kept as it was loaded and tagsOnly sets the tags without mirroring.
    template <class TTyped, class TTagsOnly>
    void KeepingAnUnreadablePacket(TTyped&& typed, TTagsOnly&& tagsOnly) {
        std::shared_ptr<IMetadataBlock> waiting = XMPPacket().DataToLazyLoad();
        try {
            typed();
        } catch (const EInvalidXMPPacket&) {
            if (waiting) XMPPacket().SetDataToLazyLoad(std::move(waiting));
            tagsOnly();
        }
    }

private:
    // The maker note normally keeps its loaded offset; relocated, it is written behind the
    // directories and the offset-schema tag of the block records how far it moved. A pinned layout
    // larger than maxPinnedSize is not written (false, nothing allocated).
    bool WriteExifBlock(TMemoryStream& out, bool relocateMakerNote, int64_t maxPinnedSize);
    // Pinned when that fits within maxPinnedSize, else relocated.
    void WriteExifBlockWithin(TMemoryStream& out, int64_t maxPinnedSize);
    // No Exif block needs more: a pinned note that would stretch one further is moved instead.
    static constexpr int64_t MaxPinnedBlockSize = int64_t{16} << 20;
    // The block for a JPEG segment; EWriteError, naming the sizes, when it does not fit.
    void MakeExifBlock(TMemoryStream& block);
    // A container format's save: the parts made from the container, then the format's writer.
    void SaveToContainer(TStream& source, TStream& output, IStreamPersistEx* fileIPTC, TPictureFormat format);

    bool FRemovePaddingTagsOnSave = true;
};

}  // namespace lumivo
