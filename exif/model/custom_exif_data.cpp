/*
 * Implements the container's change reporting, its lazily built maker note and thumbnail, and the
 * loading of a TIFF structure into its sections. Changes go through Changed, which fires OnChange
 * at once outside an update but only sets a flag inside one, so the outermost EndUpdate reports
 * them a single time. LoadTiffStructure reads IFD0 into the general section and takes its IPTC,
 * XMP and DNG private data, reads the next directory as the thumbnail, and follows pointer tags
 * into the details, GPS and interop sections. It then picks the maker note's class, and MakerNote
 * builds the note object from the maker-note section on first use.
 */
#include "exif/model/custom_exif_data.h"

#include <vector>

#include "exif/base/signatures.h"
#include "exif/model/exif_section.h"
#include "exif/model/maker_note_extent.h"
#include "exif/tiff/dng_private_data.h"
#include "exif/tiff/tag_ids.h"
#include "exif/tiff/tiff_parser.h"

namespace lumivo {

namespace {

// The thumbnail directory keeps its size in the ordinary TIFF width and length tags.
constexpr TTiffTagID ThumbnailWidth = ttImageWidth, ThumbnailHeight = ttImageLength;

}  // namespace

// By default the sections are plain, not extendable.
TCustomExifData::TCustomExifData() : TCustomExifData(false) {}

TCustomExifData::TCustomExifData(bool extendableSections) {
    // Fills a slot for each kind from esGeneral through esMakerNote.
    for (int k = esGeneral; k <= esMakerNote; ++k) {
        auto kind = static_cast<TExifSectionKind>(k);
        if (extendableSections) {
            FSections[kind] = std::make_unique<TExtendableExifSection>(this, kind);
        } else {
            FSections[kind] = std::make_unique<TExifSection>(this, kind);
        }
    }
    SetXMPWritePolicy(xwUpdateIfExists);
}

TCustomExifData::~TCustomExifData() {
    // Nothing done while tearing down reports a change.
    FUpdateCount = 1000;
    // The note object was created over the maker-note section, so it is released before the
    // sections are.
    FMakerNoteValue.reset();
    for (auto& section : FSections) section.reset();
}

void TCustomExifData::EndUpdate() {
    // An EndUpdate without a matching BeginUpdate is ignored, so the count never goes below zero.
    if (FUpdateCount <= 0) return;
    // For example: Begin, Begin, two changes, End (count 1, nothing happens), End (count 0, one
    // Changed call).
    if (--FUpdateCount == 0 && FChangedWhileUpdating) {
        FChangedWhileUpdating = false;
        Changed(nullptr);
    }
}

void TCustomExifData::Changed(TExifSection*) {
    // Inside an update FModified stays as it is until the outermost EndUpdate calls back here with
    // the count at zero.
    if (FUpdateCount > 0) {
        FChangedWhileUpdating = true;
        return;
    }
    FModified = true;
    if (OnChange) OnChange(*this);
}

void TCustomExifData::SetModified(bool value) {
    // True is routed through Changed, so it is deferred inside an update and fires OnChange; false
    // clears the flag silently.
    if (value) {
        Changed(nullptr);
    } else {
        FModified = false;
    }
}

void TCustomExifData::SetEndianness(TEndianness value) {
    // Setting the same byte order again reports nothing.
    if (value == FEndianness) return;
    FEndianness = value;
    Changed(nullptr);
}

void TCustomExifData::ResetMakerNoteType() {
    FMakerNoteType = &TUnrecognizedMakerNote;
    FMakerNoteValue.reset();
}

void TCustomExifData::Clear(bool xmpPacketToo) {
    // All the clearing is reported as one change; the catch restores the count before rethrowing.
    BeginUpdate();
    try {
        FThumbnailOrNil.reset();
        ResetMakerNoteType();
        for (auto& section : FSections) {
            if (section) section->Clear();
        }
        if (xmpPacketToo) FXMPPacket.Clear();
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

bool TCustomExifData::Empty() const {
    // Empty slots are skipped rather than counted.
    for (const auto& section : FSections) {
        if (section && section->Count() > 0) return false;
    }
    return !HasThumbnail();
}

TExifSection& TCustomExifData::GetSection(TExifSectionKind kind) {
    // A recognised note is parsed before its section is handed out; an unrecognised one leaves the
    // section as loaded.
    if (kind == esMakerNote && FMakerNoteType != &TUnrecognizedMakerNote) MakerNote();
    return *FSections[kind];
}

bool TCustomExifData::HasMakerNote() const {
    return FSections[esDetails]->TagExists(ttMakerNote, {tdUndefined}, 5);
}

TExifMakerNote& TCustomExifData::MakerNote() {
    // Built once and then kept until ResetMakerNoteType or Clear drops it.
    if (!FMakerNoteValue) {
        BeginUpdate();
        try {
            TExifSection& section = *FSections[esMakerNote];
            FMakerNoteValue = FMakerNoteType->Create(section);
            // A headerless guess that gives no tags is abandoned, so later calls do not try it
            // again.
            if (FMakerNoteType == &THeaderlessMakerNote && section.Count() == 0) {
                FMakerNoteType = &TUnrecognizedMakerNote;
                FMakerNoteValue = TUnrecognizedMakerNote.Create(section);
            }
        } catch (...) {
            EndUpdate();
            throw;
        }
        EndUpdate();
    }
    return *FMakerNoteValue;
}

TJPEGImage& TCustomExifData::Thumbnail() {
    if (!FThumbnailOrNil) {
        FThumbnailOrNil = std::make_unique<TJPEGImage>();
        // Edits to the image reach ThumbnailChanged, which marks the container modified.
        FThumbnailOrNil->OnChange = [this](TJPEGImage& sender) { ThumbnailChanged(sender); };
    }
    return *FThumbnailOrNil;
}

void TCustomExifData::SetThumbnail(const TJPEGImage* value) {
    // Dropping the image reports no change and leaves the IFD1 tags as they are.
    if (value == nullptr || value->Empty()) {
        FThumbnailOrNil.reset();
        return;
    }
    Thumbnail().Assign(*value);
}

void TCustomExifData::ThumbnailChanged(TJPEGImage& sender) {
    SetModified(true);
    TExifSection& thumbnail = *FSections[esThumbnail];
    // The size tags are only rewritten when the current thumbnail sent the change and at least one
    // of them already exists; a 160×120 image writes 160 and 120.
    if (&sender == FThumbnailOrNil.get() &&
        (thumbnail.Find(ThumbnailWidth) != nullptr || thumbnail.Find(ThumbnailHeight) != nullptr)) {
        thumbnail.SetWordValue(ThumbnailWidth, 0, static_cast<uint16_t>(sender.Width()));
        thumbnail.SetWordValue(ThumbnailHeight, 0, static_cast<uint16_t>(sender.Height()));
    }
    // A non-empty JPEG replaces any strip thumbnail, so the strip tags must go.
    if (&sender == FThumbnailOrNil.get() && !sender.Empty()) RemoveStripThumbnailTags();
}

void TCustomExifData::LoadTiffStructure(TStream& stream, bool tiffFile) {
    // Data behind the Exif signature is always an Exif block, whatever the caller passed.
    if (StreamStartsWith(stream, ExifSignature, false)) tiffFile = false;
    Loading([&] {
        // An Exif block is plain TIFF; a file may be a raw with a magic number of its own.
        auto parser =
            OpenTiffParser(stream, tiffFile ? TTiffHeaderKinds::TiffOrCameraRaw : TTiffHeaderKinds::TiffOnly);
        FEndianness = parser->Endianness();
        // A DNG's copy of the camera's note, taken while the directory can be read.
        std::vector<uint8_t> dngPrivateData;
        for (const auto& directory : parser->GetEnumerator()) {
            if (directory->DirIndex() == 0) {
                FSections[esGeneral]->LoadFromDirectory(*directory, tiffFile);
                std::shared_ptr<ITiffTag> tag;
                // The blocks wait to be parsed long after the load, when the stream may be gone.
                if (directory->LookupTag(ttIPTC, tag)) {
                    // IPTC data is bytes, whatever type the tag declares.
                    auto iptc = TFoundTiffTag::DetachAsStored(*tag);
                    if (iptc->IsIPTCBlock(true)) FEmbeddedIPTC.SetDataToLazyLoad(std::move(iptc));
                }
                // In an Exif block, a packet that is already waiting or already has schemas is
                // kept; a TIFF file's own tag always replaces it.
                bool packetEmpty = FXMPPacket.DataToLazyLoad() == nullptr && FXMPPacket.SchemaCount() == 0;
                if ((tiffFile || packetEmpty) && directory->LookupTag(ttXMP, tag) && tag->IsXMPBlock(true)) {
                    FXMPPacket.SetDataToLazyLoad(TFoundTiffTag::Detach(*tag));
                }
                if (directory->LookupTag(ttDNGPrivateData, tag)) {
                    TCustomMemoryStream& data = tag->Data();
                    dngPrivateData.assign(data.Memory(), data.Memory() + data.Size());
                }
            } else {
                // In a TIFF file a later directory is usually another page, and it is read only
                // when it holds an Exif thumbnail.
                if (tiffFile && !directory->HoldsExifThumbnail()) break;
                FSections[esThumbnail]->LoadFromDirectory(*directory, tiffFile);
                auto image = std::make_unique<TJPEGImage>();
                // If loading fails, any earlier thumbnail is dropped as well.
                if (directory->LoadThumbnailInto(*image)) {
                    FThumbnailOrNil = std::move(image);
                    FThumbnailOrNil->OnChange = [this](TJPEGImage& sender) { ThumbnailChanged(sender); };
                } else {
                    FThumbnailOrNil.reset();
                }
                // Only the first directory after IFD0 is read.
                break;
            }
        }
        // A missing pointer tag or an unopenable sub-directory leaves the target section
        // untouched.
        auto follow = [&](TExifSectionKind from, TTiffTagID pointer, TExifSectionKind to) {
            TExifTag* tag = FSections[from]->Find(pointer);
            std::shared_ptr<IFoundTiffDirectory> sub;
            if (tag != nullptr && parser->OpenSubDirectory(*tag, sub))
                FSections[to]->LoadFromDirectory(*sub, tiffFile);
        };
        follow(esGeneral, ttExifOffset, esDetails);
        follow(esGeneral, ttGPSOffset, esGPS);
        // Must run after the details load, because the interop pointer lives in that section.
        follow(esDetails, ttInteropOffset, esInterop);
        if (TExifTag* note = FSections[esDetails]->Find(ttMakerNote)) {
            DetectMakerNoteType(*note);
            // Runs after detection, because it needs the class just chosen.
            ExtendLoadedMakerNote(FMakerNoteType, *note, stream, parser->BasePosition());
        } else if (TDNGMakerNote kept; FindDNGMakerNote(dngPrivateData, kept)) {
            // A note in the Exif directory wins over this copy: it is the one written for this
            // file, and the one other readers show for it. The copy's offsets hold where it lay in
            // the original raw, in that file's byte order, which the block written from here
            // takes so that a note without a byte order of its own reads as it did there.
            FEndianness = kept.Endianness;
            DetectMakerNoteType(
                FSections[esDetails]->LoadTag(ttMakerNote, tdUndefined, kept.Bytes, kept.OriginalOffset));
        }
    });
}

void TCustomExifData::DetectMakerNoteType(TExifTag& note) {
    FMakerNoteType = &THeaderlessMakerNote;
    const auto& registry = MakerNoteRegistry();
    // Tested from the registry's end, so a later registered class wins over an earlier one that
    // also passes.
    for (auto cls = registry.rbegin(); cls != registry.rend(); ++cls) {
        if (TExifMakerNote::FormatIsOK(*cls, note)) {
            FMakerNoteType = *cls;
            break;
        }
    }
}

bool TCustomExifData::TEnumerator::MoveNext() {
    // The first call yields esGeneral without advancing; each later call moves one kind on, until
    // esMakerNote has been yielded.
    if (!FDoneFirst) {
        FDoneFirst = true;
        return true;
    }
    if (FSection >= esMakerNote) return false;
    FSection = static_cast<TExifSectionKind>(FSection + 1);
    return true;
}

}  // namespace lumivo
