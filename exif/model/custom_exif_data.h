// The Exif container: one picture's Exif data as six sections of tags, with its thumbnail, its
// maker note, and the XMP packet and IPTC data that travel with it.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

#include "exif/base/stream_helper.h"
#include "exif/graphics/jpeg_image.h"
#include "exif/iptc/iptc_data.h"
#include "exif/model/exif_section_kind.h"
#include "exif/model/maker_notes.h"
#include "exif/xmp/xmp_packet.h"

namespace lumivo {

class TExifSection;

enum TJPEGMetaDataKind : uint8_t { mkExif, mkIPTC, mkXMP };

// A set of metadata kinds.
class TJPEGMetadataKinds {
public:
    void Include(TJPEGMetaDataKind kind) { FBits = static_cast<uint8_t>(FBits | (1u << kind)); }
    bool Contains(TJPEGMetaDataKind kind) const { return (FBits >> kind) & 1u; }
    bool IsEmpty() const { return FBits == 0; }

private:
    uint8_t FBits = 0;
};

class TCustomExifData {
public:
    TCustomExifData();
    virtual ~TCustomExifData();
    TCustomExifData(const TCustomExifData&) = delete;
    TCustomExifData& operator=(const TCustomExifData&) = delete;

    // Settings.
    bool EnforceASCII() const { return FEnforceASCII; }
    void SetEnforceASCII(bool value) { FEnforceASCII = value; }
    bool EnsureEnumsInRange() const { return FEnsureEnumsInRange; }
    void SetEnsureEnumsInRange(bool value) { FEnsureEnumsInRange = value; }
    bool AlwaysWritePreciseTimes() const { return FAlwaysWritePreciseTimes; }
    void SetAlwaysWritePreciseTimes(bool value) { FAlwaysWritePreciseTimes = value; }
    TXMPWritePolicy XMPWritePolicy() const { return FXMPPacket.UpdatePolicy(); }
    void SetXMPWritePolicy(TXMPWritePolicy value) { FXMPPacket.SetUpdatePolicy(value); }

    // Changes between the two are reported once, at the outermost EndUpdate.
    void BeginUpdate() { ++FUpdateCount; }
    void EndUpdate();
    bool Updating() const { return FUpdateCount > 0; }
    bool Modified() const { return FModified; }
    void SetModified(bool value);
    TEndianness Endianness() const { return FEndianness; }
    void SetEndianness(TEndianness value);
    std::function<void(TCustomExifData&)> OnChange;

    // The IPTC block is not cleared.
    void Clear(bool xmpPacketToo = true);
    // No tag in any section and no thumbnail.
    bool Empty() const;
    // The maker-note section is parsed on its first access.
    virtual TExifSection& GetSection(TExifSectionKind kind);

    bool HasMakerNote() const;
    bool HasThumbnail() const { return FThumbnailOrNil && !FThumbnailOrNil->Empty(); }
    TExifMakerNote& MakerNote();
    TExifMakerNoteClass MakerNoteType() const { return FMakerNoteType; }
    // Created empty on first use.
    TJPEGImage& Thumbnail();
    // Null or an empty image drops the thumbnail; any other image is copied.
    void SetThumbnail(const TJPEGImage* value);

    TIPTCData& EmbeddedIPTC() { return FEmbeddedIPTC; }
    TXMPPacket& XMPPacket() { return FXMPPacket; }
    TJPEGMetadataKinds MetadataInSource() const { return FMetadataInSource; }

    // Called by every section on every change.
    virtual void Changed(TExifSection* section);
    // The maker note's data changes or goes: its parsed form no longer holds.
    virtual void ResetMakerNoteType();

    // Loads an Exif block (optionally behind "Exif" 00 00) or a TIFF file at the stream's position;
    // never reports a change. Raises EInvalidTiffData for a bad header.
    void LoadTiffStructure(TStream& stream, bool tiffFile);

    // Walks the six sections, the maker note's last.
    class TEnumerator {
    public:
        explicit TEnumerator(TCustomExifData& client) : FClient(&client) {}
        bool MoveNext();
        TExifSection* Current() const { return &FClient->GetSection(FSection); }

    private:
        TCustomExifData* FClient;
        bool FDoneFirst = false;
        TExifSectionKind FSection = esGeneral;
    };
    TEnumerator GetEnumerator() { return TEnumerator(*this); }

protected:
    // Sections are extendable in TExifData only.
    explicit TCustomExifData(bool extendableSections);
    void ThumbnailChanged(TJPEGImage& sender);
    // Runs a load: never reports a change and always ends unmodified.
    template <class F>
    void Loading(F&& load);

    TJPEGMetadataKinds FMetadataInSource;

private:
    bool FAlwaysWritePreciseTimes = false;
    bool FChangedWhileUpdating = false;
    TIPTCData FEmbeddedIPTC;
    TEndianness FEndianness = SmallEndian;
    bool FEnforceASCII = true;
    bool FEnsureEnumsInRange = true;
    TExifMakerNoteClass FMakerNoteType = &TUnrecognizedMakerNote;
    std::unique_ptr<TExifMakerNote> FMakerNoteValue;
    bool FModified = false;
    std::array<std::unique_ptr<TExifSection>, 7> FSections;
    std::unique_ptr<TJPEGImage> FThumbnailOrNil;
    int FUpdateCount = 0;
    TXMPPacket FXMPPacket;
};

template <class F>
void TCustomExifData::Loading(F&& load) {
    BeginUpdate();
    try {
        load();
    } catch (...) {
        FChangedWhileUpdating = false;
        EndUpdate();
        FModified = false;
        throw;
    }
    FChangedWhileUpdating = false;
    EndUpdate();
    FModified = false;
}

}  // namespace lumivo
