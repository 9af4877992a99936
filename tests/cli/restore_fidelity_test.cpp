// restore and write keep every value: what exiv2 and exiftool read from a sample picture's Exif
// data (main, Exif, GPS and interoperability directories and the maker note), its XMP packet and
// its IPTC datasets, they read the same from the file the metadata went into, and they find no
// fault there that the sample did not have.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <ostream>
#include <regex>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "exif/tiff/tag_ids.h"
#include "formats/raf_fixture.h"
#include "restore/picture_fixtures.h"
#include "support/cli_runner.h"
#include "support/outside_readers.h"
#include "support/picture_makers.h"
#include "support/raw_fixtures.h"
#include "support/test_support.h"
#include "support/tiff_builder.h"

namespace lumivo {
namespace {

namespace fs = std::filesystem;
using test::Bytes;
using test::TReadValues;

// The groups the measure covers, as each reader names them; everything else a reader shows (file
// system facts, JFIF, ICC profile, Photoshop resources other than IPTC, composite values) is not
// metadata these commands carry.
constexpr const char* MeasuredPrefixes[] = {
    "Exif.", "Iptc.", "Xmp.", "EXIF:", "MakerNotes:", "XMP:", "IPTC:"};

enum class EWhen {
    Always,
    // Only when the source or the destination is a TIFF-based file (TIFF, DNG).
    TiffBased,
    // Only when the destination is a PNG or WebP file.
    IntoPngOrWebP,
    // Only when the destination is a HEIF or AVIF file.
    HeifTarget,
};

// Values a destination rightly reads differently from its source. A key ending in '*' stands for
// every key that starts with what precedes it.
struct TExclusion {
    const char* key;
    EWhen when;
    const char* reason;
};

constexpr TExclusion Exclusions[] = {
    // The destination's own pixel size, in the Exif data and in its XMP mirror.
    {"Exif.Photo.PixelXDimension", EWhen::Always, "the destination's own pixel size"},
    {"Exif.Photo.PixelYDimension", EWhen::Always, "the destination's own pixel size"},
    {"EXIF:ExifIFD:ExifImageWidth", EWhen::Always, "the destination's own pixel size"},
    {"EXIF:ExifIFD:ExifImageHeight", EWhen::Always, "the destination's own pixel size"},
    {"Xmp.exif.PixelXDimension", EWhen::Always, "XMP mirror of the pixel size"},
    {"Xmp.exif.PixelYDimension", EWhen::Always, "XMP mirror of the pixel size"},
    {"Xmp.tiff.ImageWidth", EWhen::Always, "XMP mirror of the pixel size"},
    {"Xmp.tiff.ImageLength", EWhen::Always, "XMP mirror of the pixel size"},
    {"XMP:XMP-exif:ExifImageWidth", EWhen::Always, "XMP mirror of the pixel size"},
    {"XMP:XMP-exif:ExifImageHeight", EWhen::Always, "XMP mirror of the pixel size"},
    {"XMP:XMP-tiff:ImageWidth", EWhen::Always, "XMP mirror of the pixel size"},
    {"XMP:XMP-tiff:ImageHeight", EWhen::Always, "XMP mirror of the pixel size"},
    // The thumbnail is made anew from the destination's picture.
    {"Exif.Thumbnail.*", EWhen::Always, "the thumbnail's directory"},
    {"EXIF:IFD1:*", EWhen::Always, "the thumbnail's directory"},
    // Where things lie.
    {"Exif.Image.ExifTag", EWhen::Always, "offset of the Exif directory"},
    {"Exif.Image.GPSTag", EWhen::Always, "offset of the GPS directory"},
    {"Exif.Photo.InteroperabilityTag", EWhen::Always, "offset of the interoperability directory"},
    {"Exif.MakerNote.Offset", EWhen::Always, "offset of the maker note in the file"},
    // exiftool gives where a maker note's preview lies counted from the file's start in a JPEG and a
    // WebP file, from the TIFF header in a PNG file; the preview's bytes read the same.
    {"MakerNotes:Casio:PreviewImageStart", EWhen::IntoPngOrWebP, "where the maker note's preview lies in the file"},
    {"MakerNotes:Minolta:PreviewImageStart", EWhen::IntoPngOrWebP, "where the maker note's preview lies in the file"},
    {"Exif.Photo.OffsetSchema", EWhen::Always, "how far the maker note moved"},
    {"EXIF:ExifIFD:OffsetSchema", EWhen::Always, "how far the maker note moved"},
    {"EXIF:IFD0:Padding", EWhen::Always, "filler that keeps room for later edits"},
    {"EXIF:ExifIFD:Padding", EWhen::Always, "filler that keeps room for later edits"},
    // The other pictures of a TIFF-based file (raw data, previews) and what lays them out.
    {"Exif.SubImage*", EWhen::TiffBased, "directories of the file's other pictures"},
    {"EXIF:SubIFD*", EWhen::TiffBased, "directories of the file's other pictures"},
    {"Exif.Image.SubIFDs", EWhen::TiffBased, "offsets of the other pictures' directories"},
    {"EXIF:IFD0:PreviewImage", EWhen::TiffBased, "a DNG's preview picture"},
    // The pixels of the file they are in; in a file of another size or kind they would be wrong.
    {"Exif.Image.NewSubfileType", EWhen::Always, "picture structure of the file"},
    {"EXIF:IFD0:SubfileType", EWhen::Always, "picture structure of the file"},
    {"Exif.Image.ImageWidth", EWhen::Always, "the file's own pixel size"},
    {"Exif.Image.ImageLength", EWhen::Always, "the file's own pixel size"},
    {"Exif.Image.TileWidth", EWhen::TiffBased, "picture structure of the file"},
    {"Exif.Image.TileLength", EWhen::TiffBased, "picture structure of the file"},
    {"EXIF:IFD0:TileWidth", EWhen::TiffBased, "picture structure of the file"},
    {"EXIF:IFD0:TileLength", EWhen::TiffBased, "picture structure of the file"},
    {"Exif.Image.FillOrder", EWhen::TiffBased, "picture structure of the file"},
    {"EXIF:IFD0:FillOrder", EWhen::TiffBased, "picture structure of the file"},
    {"Exif.Image.PageNumber", EWhen::TiffBased, "the TIFF file's own page numbering"},
    {"EXIF:IFD0:PageNumber", EWhen::TiffBased, "the TIFF file's own page numbering"},
    {"EXIF:IFD0:ImageWidth", EWhen::Always, "the file's own pixel size"},
    {"EXIF:IFD0:ImageHeight", EWhen::Always, "the file's own pixel size"},
    {"Exif.Image.BitsPerSample", EWhen::Always, "picture structure of the file"},
    {"EXIF:IFD0:BitsPerSample", EWhen::Always, "picture structure of the file"},
    {"Exif.Image.Compression", EWhen::Always, "picture structure of the file"},
    {"EXIF:IFD0:Compression", EWhen::Always, "picture structure of the file"},
    {"Exif.Image.PhotometricInterpretation", EWhen::Always, "picture structure of the file"},
    {"EXIF:IFD0:PhotometricInterpretation", EWhen::Always, "picture structure of the file"},
    {"Exif.Image.SamplesPerPixel", EWhen::Always, "picture structure of the file"},
    {"EXIF:IFD0:SamplesPerPixel", EWhen::Always, "picture structure of the file"},
    {"Exif.Image.RowsPerStrip", EWhen::Always, "picture structure of the file"},
    {"EXIF:IFD0:RowsPerStrip", EWhen::Always, "picture structure of the file"},
    {"Exif.Image.PlanarConfiguration", EWhen::Always, "picture structure of the file"},
    {"EXIF:IFD0:PlanarConfiguration", EWhen::Always, "picture structure of the file"},
    {"Exif.Image.Predictor", EWhen::Always, "picture structure of the file"},
    {"EXIF:IFD0:Predictor", EWhen::Always, "picture structure of the file"},
    {"Exif.Image.ExtraSamples", EWhen::Always, "picture structure of the file"},
    {"EXIF:IFD0:ExtraSamples", EWhen::Always, "picture structure of the file"},
    {"Exif.Image.SampleFormat", EWhen::Always, "picture structure of the file"},
    {"EXIF:IFD0:SampleFormat", EWhen::Always, "picture structure of the file"},
    {"Exif.Image.StripOffsets", EWhen::Always, "where the file's picture lies"},
    {"Exif.Image.StripByteCounts", EWhen::Always, "where the file's picture lies"},
    {"EXIF:IFD0:StripOffsets", EWhen::Always, "where the file's picture lies"},
    {"EXIF:IFD0:StripByteCounts", EWhen::Always, "where the file's picture lies"},
    {"EXIF:IFD0:PreviewImageStart", EWhen::TiffBased, "where a DNG's preview picture lies"},
    // exiftool counts it from the file's start, and a JPEG's TIFF header lies after its segment's.
    {"MakerNotes:Casio:PreviewImageStart", EWhen::TiffBased, "file offset of the maker note's preview"},
    {"EXIF:IFD0:PreviewImageLength", EWhen::TiffBased, "where a DNG's preview picture lies"},
    // A TIFF file carries its XMP packet and IPTC datasets in main-directory tags, a JPEG file in
    // segments of its own; their values are compared as the Xmp and Iptc keys.
    {"Exif.Image.XMLPacket", EWhen::TiffBased, "carrier of the XMP packet"},
    {"Exif.Image.IPTCNAA", EWhen::TiffBased, "carrier of the IPTC datasets"},
    // How a DNG's raw data is to be rendered: the destination has no raw data.
    {"Exif.Image.DNGVersion", EWhen::TiffBased, "DNG raw rendering"},
    {"EXIF:IFD0:DNGVersion", EWhen::TiffBased, "DNG raw rendering"},
    {"Exif.Image.DNGBackwardVersion", EWhen::TiffBased, "DNG raw rendering"},
    {"EXIF:IFD0:DNGBackwardVersion", EWhen::TiffBased, "DNG raw rendering"},
    {"Exif.Image.UniqueCameraModel", EWhen::TiffBased, "DNG raw rendering"},
    {"EXIF:IFD0:UniqueCameraModel", EWhen::TiffBased, "DNG raw rendering"},
    {"Exif.Image.ColorMatrix1", EWhen::TiffBased, "DNG raw rendering"},
    {"EXIF:IFD0:ColorMatrix1", EWhen::TiffBased, "DNG raw rendering"},
    {"Exif.Image.ColorMatrix2", EWhen::TiffBased, "DNG raw rendering"},
    {"EXIF:IFD0:ColorMatrix2", EWhen::TiffBased, "DNG raw rendering"},
    {"Exif.Image.AsShotNeutral", EWhen::TiffBased, "DNG raw rendering"},
    {"EXIF:IFD0:AsShotNeutral", EWhen::TiffBased, "DNG raw rendering"},
    {"Exif.Image.BaselineExposure", EWhen::TiffBased, "DNG raw rendering"},
    {"EXIF:IFD0:BaselineExposure", EWhen::TiffBased, "DNG raw rendering"},
    {"Exif.Image.BaselineSharpness", EWhen::TiffBased, "DNG raw rendering"},
    {"EXIF:IFD0:BaselineSharpness", EWhen::TiffBased, "DNG raw rendering"},
    {"Exif.Image.CalibrationIlluminant1", EWhen::TiffBased, "DNG raw rendering"},
    {"EXIF:IFD0:CalibrationIlluminant1", EWhen::TiffBased, "DNG raw rendering"},
    {"Exif.Image.CalibrationIlluminant2", EWhen::TiffBased, "DNG raw rendering"},
    {"EXIF:IFD0:CalibrationIlluminant2", EWhen::TiffBased, "DNG raw rendering"},
    {"Exif.Image.NoiseReductionApplied", EWhen::TiffBased, "DNG raw rendering"},
    {"EXIF:IFD0:NoiseReductionApplied", EWhen::TiffBased, "DNG raw rendering"},
    {"Exif.Image.ProfileName", EWhen::TiffBased, "DNG raw rendering"},
    {"EXIF:IFD0:ProfileName", EWhen::TiffBased, "DNG raw rendering"},
    {"Exif.Image.ProfileToneCurve", EWhen::TiffBased, "DNG raw rendering"},
    {"EXIF:IFD0:ProfileToneCurve", EWhen::TiffBased, "DNG raw rendering"},
    {"Exif.Image.DNGPrivateData", EWhen::TiffBased, "carrier of a DNG's maker note"},
    {"EXIF:IFD0:DNGPrivateData", EWhen::TiffBased, "carrier of a DNG's maker note"},
    // exiftool shows these maker-note previews as offsets in the file, and the TIFF structure lies
    // elsewhere in a HEIF file than in a JPEG file.
    {"MakerNotes:Casio:PreviewImageStart", EWhen::HeifTarget, "where the maker note's preview lies in the file"},
    {"MakerNotes:Minolta:PreviewImageStart", EWhen::HeifTarget, "where the maker note's preview lies in the file"},
};

// Values of one sample that are not what the measure is about.
struct TSampleExclusion {
    const char* source;
    const char* key;
    const char* reason;
};

constexpr TSampleExclusion SampleExclusions[] = {
    // exiv2 leaves the maker note of an RW2 undecoded; exiftool compares its entries.
    {"built/panasonic.rw2", "Exif.Panasonic.*", "maker note entries exiv2 reads in the JPEG only"},
    {"built/panasonic.rw2", "Exif.MakerNote.ByteOrder", "maker note exiv2 reads in the JPEG only"},
    // exiv2 makes Exif and IPTC values of its own from a packet file's XMP; the restore takes the
    // Exif values of the exif:, tiff: and aux: properties, which stay compared.
    {"xmp/BlueSquare.xmp", "Exif.Image.DateTime", "exiv2's conversion of xmp:ModifyDate, moved to UTC"},
    {"xmp/BlueSquare.xmp", "Exif.Photo.DateTimeDigitized", "exiv2's conversion of xmp:CreateDate, moved to UTC"},
    {"xmp/BlueSquare.xmp", "Exif.Image.ImageDescription", "exiv2's conversion of dc:description"},
    {"xmp/BlueSquare.xmp", "Iptc.*", "exiv2's conversion of XMP into IPTC datasets the file does not hold"},
    // exiftool shows no Exif data for a packet file, so every Exif value in the destination is new
    // to it; exiv2 compares them.
    {"xmp/BlueSquare.xmp", "EXIF:*", "exiftool reads no Exif values from a packet file"},
    // The only XMP packet of this raw is that of its sky matte (in a sub-directory), which exiftool
    // shows among the file's XMP; the file itself has none.
    {"raw/IMG_1361.dng", "XMP:XMP-x:XMPToolkit", "XMP of the sky-matte picture"},
    {"raw/IMG_1361.dng", "XMP:XMP-semanticSegmentationMatte:*", "XMP of the sky-matte picture"},
    {"raw/IMG_1361.dng", "XMP:XMP-apdi:*", "XMP of the sky-matte picture"},
    // A CR3 keeps its maker note in a box of its own (CMT3), a JPEG in the Exif directory's tag;
    // the note's values are compared as the Exif.Canon* and MakerNotes:Canon keys.
    {"cr3/Canon-R6-pruned.CR3", "Exif.Photo.MakerNote", "carrier of the maker note in a JPEG"},
    {"cr3/Canon-R6-pruned.CR3", "Exif.MakerNote.ByteOrder", "byte order of the carrier tag in a JPEG"},
    // What exiftool files under MakerNotes from the CR3's other boxes: the raw compressor's
    // version, Canon's table of boxes, the CR3's own thumbnail and its tracks' picture sizes.
    {"cr3/Canon-R6-pruned.CR3", "MakerNotes:Canon:CompressorVersion", "the CR3's raw compressor (CNCV box)"},
    {"cr3/Canon-R6-pruned.CR3", "MakerNotes:Canon:Unknown_*", "the CR3's table of boxes (CCTP, CTBO, free)"},
    {"cr3/Canon-R6-pruned.CR3", "MakerNotes:Canon:ThumbnailImage", "the CR3's own thumbnail (THMB box)"},
    {"cr3/Canon-R6-pruned.CR3", "MakerNotes:Track*", "picture sizes of the CR3's tracks"},
    // exiv2 shows where a RAF's embedded JPEG lies as a directory of its own.
    {"built/Fujifilm_FinePix6900ZOOM_raf.raf", "Exif.Image2.*", "where the RAF's embedded JPEG lies"},
};

// Keys one reader gives a sample's values under another group than it gives the destination's:
// the source's key is compared as the destination's.
struct TSampleGroup {
    const char* source;
    const char* sourcePrefix;
    const char* destinationPrefix;
    const char* reason;
};

constexpr TSampleGroup SampleGroups[] = {
    {"built/panasonic.rw2", "Exif.PanasonicRaw.", "Exif.Image.", "exiv2 names an RW2's main directory so"},
};

TReadValues InDestinationGroups(TReadValues values, const std::string& source) {
    for (auto& value : values) {
        for (const TSampleGroup& group : SampleGroups) {
            if (source == group.source && value.key.rfind(group.sourcePrefix, 0) == 0)
                value.key = group.destinationPrefix + value.key.substr(std::string(group.sourcePrefix).size());
        }
    }
    return values;
}

// Warnings of exiftool's validation that say where things lie, not what a value is.
struct TToleratedWarning {
    const char* text;
    const char* reason;
};

constexpr TToleratedWarning ToleratedWarnings[] = {
    {"[minor] Non-standard ExifIFD tag 0xea1d OffsetSchema",
     "says how far a moved maker note's offsets are off"},
};

// Values that may grow in the destination: it must show all of the source's value first.
struct TGrownValue {
    const char* key;
    const char* reason;
};

constexpr TGrownValue GrownValues[] = {
    {"Exif.Photo.MakerNote",
     "a maker note travels with every byte its entries reach, also those past the count its file "
     "declares"},
};

// Faults these samples show that are not mended yet. Each must still occur, so that a mend takes
// its line out; a fault that is not listed fails.
struct TKnownFault {
    const char* caseName;
    const char* fault;  // the start of the fault's line; '*' at the end matches any rest
    const char* reason;
};

constexpr TKnownFault KnownFaults[] = {
    {"*_ReaganSmallPng", "exiftool -validate: [minor] IFD0 tag 0x01* is not allowed in JPEG*",
     "the PNG's Exif data (written by GIMP) has picture-structure tags in IFD0, which go into a JPEG"},
    {"*_exiv2_bug1199", "exiftool -validate: [minor] IFD0 tag 0x01* is not allowed in JPEG*",
     "the WebP's Exif data (written by GIMP) has picture-structure tags in IFD0, which go into a JPEG"},
    {"*_ReaganSmallPng", "exiftool -validate: [minor] IFD1 tag 0x010* is not allowed in JPEG",
     "the source's thumbnail directory keeps its ImageWidth and ImageHeight when the thumbnail is made anew"},
    {"*_exiv2_bug1199", "exiftool -validate: [minor] IFD1 tag 0x010* is not allowed in JPEG",
     "the source's thumbnail directory keeps its ImageWidth and ImageHeight when the thumbnail is made anew"},
    {"Restore_exiv2_photoshop", "exiftool -validate: [minor] IFD0 tag 0x01* is not allowed in JPEG*",
     "the Photoshop file's picture-structure tags of IFD0 go into a JPEG"},
    {"Write_exiv2_photoshop", "exiftool -validate: [minor] IFD0 tag 0x01* is not allowed in JPEG*",
     "the Photoshop file's picture-structure tags of IFD0 go into a JPEG"},
    {"*_avif_exif_xmp", "exiftool -validate: [minor] IFD0 tag 0x01* is not allowed in JPEG*",
     "the AVIF file's picture-structure tags of IFD0 go into a JPEG"},
    {"*IntoTiff*", "exiftool -validate: [minor] ExifIFD tag 0xa00* Exif* is not allowed in TIFF",
     "write keeps the source's Exif pixel size in a TIFF target"},
    {"Write_BlueSquare_IntoTiffII", "exiftool -validate: Non-standard format (undef) for IFD0 0x83bb IPTC-NAA",
     "IPTC data is written into a TIFF target's tag 33723 as UNDEFINED"},
    {"Write_exiv2_photoshop_IntoTiffMM",
     "exiftool -validate: Non-standard format (undef) for IFD0 0x83bb IPTC-NAA",
     "IPTC data is written into a TIFF target's tag 33723 as UNDEFINED"},
    {"Restore_BlueSquare_IntoTiff", "exiftool -validate: Non-standard format (undef) for IFD0 0x83bb IPTC-NAA",
     "IPTC data is written into a TIFF target's tag 33723 as UNDEFINED"},
    {"Restore_ReaganSmallPng_IntoTiff", "exiftool -validate: Non-standard format (undef) for IFD0 0x83bb IPTC-NAA",
     "IPTC data is written into a TIFF target's tag 33723 as UNDEFINED"},
    {"Restore_exiv2_photoshop_IntoTiff", "exiftool -validate: Non-standard format (undef) for IFD0 0x83bb IPTC-NAA",
     "IPTC data is written into a TIFF target's tag 33723 as UNDEFINED"},
    {"Restore_no_exif_IntoTiff", "exiftool -validate: Non-standard format (undef) for IFD0 0x83bb IPTC-NAA",
     "IPTC data is written into a TIFF target's tag 33723 as UNDEFINED"},
    {"Restore_Konica_Minolta_DiMAGE_Z3_IntoTiff", "exiv2 Exif.MakerNote.ByteOrder*",
     "a maker note without a byte order of its own, written into a TIFF of the other byte order"},
    {"Restore_Konica_Minolta_DiMAGE_Z3_IntoTiff", "exiv2 Exif.Minolta.*",
     "a maker note without a byte order of its own, written into a TIFF of the other byte order"},
    {"Restore_Konica_Minolta_DiMAGE_Z3_IntoTiff", "exiftool MakerNotes:Minolta:*",
     "a maker note without a byte order of its own, written into a TIFF of the other byte order"},
    {"Restore_Konica_Minolta_DiMAGE_Z3_IntoTiff", "exiv2: Error: Directory Minolta with * entries*",
     "a maker note without a byte order of its own, written into a TIFF of the other byte order"},
    {"Write_Konica_Minolta_DiMAGE_Z3_IntoTiffII", "exiv2 Exif.MakerNote.ByteOrder*",
     "a maker note without a byte order of its own, written into a TIFF of the other byte order"},
    {"Write_Konica_Minolta_DiMAGE_Z3_IntoTiffII", "exiv2 Exif.Minolta.*",
     "a maker note without a byte order of its own, written into a TIFF of the other byte order"},
    {"Write_Konica_Minolta_DiMAGE_Z3_IntoTiffII", "exiftool MakerNotes:Minolta:*",
     "a maker note without a byte order of its own, written into a TIFF of the other byte order"},
    {"Write_Konica_Minolta_DiMAGE_Z3_IntoTiffII", "exiv2: Error: Directory Minolta with * entries*",
     "a maker note without a byte order of its own, written into a TIFF of the other byte order"},
    {"Write_Konica_Minolta_DiMAGE_Z3_IntoTiffII",
     "exiftool -validate: [minor] Possibly incorrect maker notes offsets*",
     "a maker note without a byte order of its own, written into a TIFF of the other byte order"},
};

// Complaints about a destination that tell of a sample's own data, not of what the command did.
struct TSampleComplaint {
    const char* source;
    const char* complaint;
    const char* reason;
};

constexpr const char* NoExifPixelSize =
    "the source has no Exif pixel size, and write gives none of its own";
constexpr const char* NotInThePacket = "a sidecar's Exif data is what its packet carries, and it carries no such value";

constexpr TSampleComplaint SampleComplaints[] = {
    {"built/panasonic.rw2", "Missing required JPEG ExifIFD tag 0xa002 ExifImageWidth", NoExifPixelSize},
    {"built/panasonic.rw2", "Missing required JPEG ExifIFD tag 0xa003 ExifImageHeight", NoExifPixelSize},
    {"built/olympus.orf", "Missing required JPEG ExifIFD tag 0xa002 ExifImageWidth", NoExifPixelSize},
    {"built/olympus.orf", "Missing required JPEG ExifIFD tag 0xa003 ExifImageHeight", NoExifPixelSize},
    {"built/olympus-big-endian.orf", "Missing required JPEG ExifIFD tag 0xa002 ExifImageWidth", NoExifPixelSize},
    {"built/olympus-big-endian.orf", "Missing required JPEG ExifIFD tag 0xa003 ExifImageHeight", NoExifPixelSize},
    {"heif/avif_exif_xmp.avif", "Missing required JPEG ExifIFD tag 0xa002 ExifImageWidth", NoExifPixelSize},
    {"heif/avif_exif_xmp.avif", "Missing required JPEG ExifIFD tag 0xa003 ExifImageHeight", NoExifPixelSize},
    {"xmp/BlueSquare.xmp", "Missing required JPEG ExifIFD tag 0xa002 ExifImageWidth", NoExifPixelSize},
    {"xmp/BlueSquare.xmp", "Missing required JPEG ExifIFD tag 0xa003 ExifImageHeight", NoExifPixelSize},
    {"xmp/BlueSquare.xmp", "Missing required JPEG ExifIFD tag 0x9000 ExifVersion", NotInThePacket},
    {"xmp/BlueSquare.xmp", "Missing required JPEG ExifIFD tag 0x9101 ComponentsConfiguration", NotInThePacket},
    {"xmp/BlueSquare.xmp", "Missing required JPEG ExifIFD tag 0xa000 FlashpixVersion", NotInThePacket},
    {"xmp/BlueSquare.xmp", "Missing required JPEG IFD0 tag 0x0213 YCbCrPositioning", NotInThePacket},
    {"xmp/BlueSquare.xmp", "Missing required TIFF ExifIFD tag 0x9000 ExifVersion", NotInThePacket},
    {"xmp/BlueSquare.xmp", "Missing required TIFF ExifIFD tag 0xa000 FlashpixVersion", NotInThePacket},
    {"jpeg/Nikon_COOLPIX_P1.jpg", "Warning: Directory NikonPreview has an unexpected next pointer; ignored.",
     "the preview directory lies past the count the note declares, where exiv2 cannot read it in the "
     "source at all (an error); carried whole, it reads, and its next pointer is the camera's"},
};

// Patterns may hold '*' for any run of characters.
bool Glob(const char* pattern, const char* text) {
    if (*pattern == '\0') return *text == '\0';
    if (*pattern == '*') return Glob(pattern + 1, text) || (*text != '\0' && Glob(pattern, text + 1));
    return *text == *pattern && Glob(pattern + 1, text + 1);
}

bool Matches(const std::string& pattern, const std::string& key) {
    if (!pattern.empty() && pattern.back() == '*')
        return key.rfind(pattern.substr(0, pattern.size() - 1), 0) == 0;
    return key == pattern;
}

// How one comparison goes: which sample, and whether a TIFF-based file takes part.
struct TScope {
    std::string source;
    bool tiffBased;
    bool intoPngOrWebP = false;
    // WebP, HEIF and AVIF have no place for IPTC datasets that readers take, so none are written.
    bool holdsIPTC = true;
    bool heifTarget = false;
};

bool Applies(EWhen when, const TScope& scope) {
    switch (when) {
        case EWhen::Always: return true;
        case EWhen::TiffBased: return scope.tiffBased;
        case EWhen::IntoPngOrWebP: return scope.intoPngOrWebP;
        case EWhen::HeifTarget: return scope.heifTarget;
    }
    return false;
}

bool Compared(const std::string& key, const TScope& scope) {
    const bool measured = std::any_of(std::begin(MeasuredPrefixes), std::end(MeasuredPrefixes),
                                      [&](const char* prefix) { return key.rfind(prefix, 0) == 0; });
    const bool iptc = key.rfind("Iptc.", 0) == 0 || key.rfind("IPTC:", 0) == 0;
    return measured && (scope.holdsIPTC || !iptc) &&
           std::none_of(std::begin(Exclusions), std::end(Exclusions),
                        [&](const TExclusion& e) {
                            return Applies(e.when, scope) && Matches(e.key, key);
                        }) &&
           std::none_of(
               std::begin(SampleExclusions), std::end(SampleExclusions),
               [&](const TSampleExclusion& e) { return scope.source == e.source && Matches(e.key, key); });
}

// The values of each key, in the order the reader gave them; keys in the order first seen.
struct TKeyedValues {
    std::vector<std::string> keys;
    std::map<std::string, std::vector<std::string>> values;
};

TKeyedValues ByKey(const TReadValues& read) {
    TKeyedValues keyed;
    for (const auto& [key, value] : read) {
        auto& list = keyed.values[key];
        if (list.empty()) keyed.keys.push_back(key);
        list.push_back(value);
    }
    return keyed;
}

std::string Shown(const std::vector<std::string>& values) {
    if (values.empty()) return "(none)";
    std::string text;
    for (const auto& v : values) text += (text.empty() ? "\"" : " | \"") + v + "\"";
    return text;
}

// Long values (maker-note bytes) are shown around their first difference.
std::pair<std::string, std::string> Excerpts(const std::string& a, const std::string& b) {
    constexpr size_t Limit = 240, Before = 60;
    if (a.size() <= Limit && b.size() <= Limit) return {a, b};
    size_t at = 0;
    while (at < a.size() && at < b.size() && a[at] == b[at]) ++at;
    const size_t from = at > Before ? at - Before : 0;
    auto cut = [&](const std::string& s) {
        std::string part = from < s.size() ? s.substr(from, Limit) : "";
        return "[" + std::to_string(s.size()) + " chars, from " + std::to_string(from) + "] " + part +
               (from + Limit < s.size() ? "..." : "");
    };
    return {cut(a), cut(b)};
}

// Every compared key whose values differ, one line each.
std::vector<std::string> Differences(const char* reader, const TReadValues& source,
                                     const TReadValues& destination, const TScope& scope) {
    const TKeyedValues from = ByKey(source), to = ByKey(destination);
    std::vector<std::string> keys = from.keys;
    for (const auto& key : to.keys)
        if (!from.values.count(key)) keys.push_back(key);
    std::vector<std::string> lines;
    for (const auto& key : keys) {
        if (!Compared(key, scope)) continue;
        const auto a = from.values.count(key) ? from.values.at(key) : std::vector<std::string>{};
        const auto b = to.values.count(key) ? to.values.at(key) : std::vector<std::string>{};
        if (a == b) continue;
        if (a.size() == 1 && b.size() == 1 &&
            std::any_of(std::begin(GrownValues), std::end(GrownValues), [&](const TGrownValue& g) {
                return key == g.key && b[0].rfind(a[0], 0) == 0 &&
                       (b[0].size() == a[0].size() || b[0][a[0].size()] == ' ');
            }))
            continue;
        auto [shownA, shownB] = Excerpts(Shown(a), Shown(b));
        lines.push_back(std::string(reader) + " " + key + "\n    source:      " + shownA +
                        "\n    destination: " + shownB);
    }
    return lines;
}

bool HasKey(const TReadValues& values, const std::string& key) {
    return std::any_of(values.begin(), values.end(), [&](const test::TReadValue& v) { return v.key == key; });
}

// exiftool holds JPEG and TIFF files to different rules of which tags a directory must or must not
// have. A warning under such a rule about a tag that went across as the source had it says what the
// source's values are, not what the command did: a required tag the source lacks is not the
// command's to invent, and a tag the source has must go across. The thumbnail's directory, which
// the command makes itself (its keys are not compared), is held to the rules.
bool SaysOnlyWhatTheSourceHad(const std::string& warning, const TReadValues& source, const TScope& scope) {
    static const std::regex missing(
        R"(^(?:\[minor\] )?Missing required (?:JPEG|TIFF) (\w+) tag 0x[0-9a-f]+ (\w+)$)");
    static const std::regex notAllowed(
        R"(^(?:\[minor\] )?(\w+) tag 0x[0-9a-f]+ (\w+) is not allowed in (?:JPEG|TIFF)$)");
    std::smatch m;
    if (std::regex_match(warning, m, missing)) {
        const std::string key = "EXIF:" + m[1].str() + ":" + m[2].str();
        return !HasKey(source, key) && Compared(key, scope);
    }
    if (std::regex_match(warning, m, notAllowed)) {
        const std::string key = "EXIF:" + m[1].str() + ":" + m[2].str();
        return HasKey(source, key) && Compared(key, scope);
    }
    return false;
}

// What the destination is complained of and neither the source nor the destination before the
// command was.
std::vector<std::string> NewComplaints(const std::vector<std::string>& source,
                                       const std::vector<std::string>& before,
                                       const std::vector<std::string>& destination,
                                       const std::string& sourceName) {
    std::set<std::string> known(source.begin(), source.end());
    known.insert(before.begin(), before.end());
    for (const auto& t : ToleratedWarnings) known.insert(t.text);
    for (const auto& t : SampleComplaints)
        if (sourceName == t.source) known.insert(t.complaint);
    std::vector<std::string> complaints;
    for (const auto& line : destination)
        if (!known.count(line)) complaints.push_back(line);
    return complaints;
}

enum class ECommand { Restore, Write };
enum class ETarget { Jpeg, LittleEndianTiff, BigEndianTiff, ExportedTiff, Png, WebP, Heif, Avif };

// The pictures editors export, each made by an editor's tool (see picture_makers.h); the TIFF
// targets are built here.
struct TTargetKind {
    ETarget target;
    const char* caseSuffix;
    const char* extension;
    const char* plainKind;  // for PlainPicture; nullptr for the built ones
};

constexpr TTargetKind TargetKinds[] = {
    {ETarget::Jpeg, "", ".jpg", nullptr},
    {ETarget::LittleEndianTiff, "_IntoTiffII", ".tif", nullptr},
    {ETarget::BigEndianTiff, "_IntoTiffMM", ".tif", nullptr},
    // Large enough (320 x 240 RGB, uncompressed) for a maker note to keep its place, as in any real
    // export; the 8 x 8 ones above show how write copes with a file smaller than the note's offset.
    {ETarget::ExportedTiff, "_IntoTiff", ".tif", "tif"},
    {ETarget::Png, "_IntoPng", ".png", "png"},
    {ETarget::WebP, "_IntoWebP", ".webp", "webp"},
    {ETarget::Heif, "_IntoHeif", ".heic", "heic"},
    {ETarget::Avif, "_IntoAvif", ".avif", "avif"},
};

const TTargetKind& KindOf(ETarget target) {
    return *std::find_if(std::begin(TargetKinds), std::end(TargetKinds),
                         [&](const TTargetKind& k) { return k.target == target; });
}

// Targets that are containers of chunks or boxes: their saves move nothing of the picture, which
// the test shows by its decoded pixels and by a second restore that changes no byte.
bool IsContainerTarget(ETarget target) {
    return target == ETarget::Png || target == ETarget::WebP || target == ETarget::Heif || target == ETarget::Avif;
}

struct TFidelityCase {
    const char* source;  // under the sample folder
    ECommand command;
    ETarget target;
};

// Every sample that restore takes as a source, restored and written into a JPEG file; a few written
// into TIFF files of either byte order. (image01137.jpg holds no Exif data, which both commands
// refuse.) Names under "built/" are sources the test builds (see BuiltSources).
constexpr const char* Sources[] = {
    "jpeg/35-empty.jpg",
    "jpeg/BlueSquare.jpg",
    "jpeg/Canon_40D.jpg",
    "jpeg/Canon_DIGITAL_IXUS_400.jpg",
    "jpeg/DSCN0010.jpg",
    "jpeg/Fujifilm_FinePix6900ZOOM.jpg",
    "jpeg/Kodak_CX7530.jpg",
    "jpeg/Konica_Minolta_DiMAGE_Z3.jpg",
    "jpeg/Nikon_COOLPIX_P1.jpg",
    "jpeg/Panasonic_DMC-FZ30.jpg",
    "jpeg/fujifilm-finepix40i.jpg",
    "jpeg/landscape_6.jpg",
    "jpeg/long_description.jpg",
    "jpeg/nikon-e950.jpg",
    "jpeg/no_exif.jpg",
    "psd/exiv2-photoshop.psd",
    "tiff/Arbitro.tiff",
    "tiff/Picoawards.tiff",
    "raw/IMG_1361.dng",
    "heif/Stonehenge.heic",
    "heif/avif_exif_xmp.avif",
    "cr3/Canon-R6-pruned.CR3",
    "png/1343_exif.png",
    "png/ReaganSmallPng.png",
    "webp/exiv2-bug1199.webp",
    "built/Fujifilm_FinePix6900ZOOM_raf.raf",
    "built/panasonic.rw2",
    "built/olympus.orf",
    "built/olympus-big-endian.orf",
    "xmp/BlueSquare.xmp",
};

// Sources of formats no sample is at hand for, built into the test's folder (from a sample where
// one is named); their names in Sources begin with "built/". RW2 and ORF are TIFF structures
// behind their own headers.
struct TBuiltSource {
    const char* name;
    const char* from;
    Bytes (*build)(const Bytes& sample);
};

constexpr TBuiltSource BuiltSources[] = {
    {"built/Fujifilm_FinePix6900ZOOM_raf.raf", "jpeg/Fujifilm_FinePix6900ZOOM.jpg",
     [](const Bytes& jpeg) { return test::RafAround(test::RafPreviewOf(jpeg)); }},
    {"built/panasonic.rw2", nullptr, [](const Bytes&) { return test::CameraRawWithMagic(test::RW2Signature); }},
    {"built/olympus.orf", nullptr, [](const Bytes&) { return test::CameraRawWithMagic(test::ORFSignature); }},
    {"built/olympus-big-endian.orf", nullptr,
     [](const Bytes&) { return test::CameraRawWithMagic(test::ORFBigEndianSignature); }},
};

// The sample itself, or the source built into the folder.
fs::path SourceFile(const std::string& source, const fs::path& folder) {
    for (const TBuiltSource& built : BuiltSources) {
        if (source != built.name) continue;
        const fs::path file = folder / fs::path(source).filename();
        test::WriteFile(file, built.build(built.from != nullptr ? test::ReadFile(test::CorpusDir() / built.from) : Bytes{}));
        return file;
    }
    return test::CorpusDir() / source;
}

constexpr TFidelityCase TiffTargetCases[] = {
    {"jpeg/Canon_40D.jpg", ECommand::Write, ETarget::LittleEndianTiff},
    {"jpeg/DSCN0010.jpg", ECommand::Write, ETarget::BigEndianTiff},
    {"jpeg/BlueSquare.jpg", ECommand::Write, ETarget::LittleEndianTiff},
    {"jpeg/Konica_Minolta_DiMAGE_Z3.jpg", ECommand::Write, ETarget::LittleEndianTiff},
    {"psd/exiv2-photoshop.psd", ECommand::Write, ETarget::BigEndianTiff},
};

// Every sample is restored into each format editors export, too.
constexpr ETarget ExportTargets[] = {ETarget::ExportedTiff, ETarget::Png, ETarget::WebP, ETarget::Heif,
                                     ETarget::Avif};

std::vector<TFidelityCase> Cases() {
    std::vector<TFidelityCase> cases;
    for (const char* source : Sources) {
        cases.push_back({source, ECommand::Restore, ETarget::Jpeg});
        cases.push_back({source, ECommand::Write, ETarget::Jpeg});
    }
    cases.insert(cases.end(), std::begin(TiffTargetCases), std::end(TiffTargetCases));
    for (ETarget target : ExportTargets)
        for (const char* source : Sources) cases.push_back({source, ECommand::Restore, target});
    return cases;
}

std::string CaseName(const TFidelityCase& c) {
    std::string name = c.command == ECommand::Restore ? "Restore_" : "Write_";
    for (char ch : fs::path(c.source).stem().string())
        name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
    // A sidecar shares its name with the picture it was written for.
    if (fs::path(c.source).extension() == ".xmp") name += "_Sidecar";
    name += KindOf(c.target).caseSuffix;
    return name;
}

void PrintTo(const TFidelityCase& c, std::ostream* os) {
    *os << CaseName(c);
}

bool IsTiffBased(const fs::path& file) {
    const std::string extension = file.extension().string();
    return extension == ".tiff" || extension == ".tif" || extension == ".dng" || extension == ".rw2" ||
           extension == ".orf";
}

// An 8 x 8 black-and-white picture in one strip, no metadata: what an editor's plain TIFF holds.
Bytes PlainTiff(bool bigEndian) {
    auto build = [&](uint32_t stripAt) {
        return test::BuildTiff(bigEndian, {{{{ttImageWidth, tdShort, 1, test::Shorts({8})},
                                             {ttImageLength, tdShort, 1, test::Shorts({8})},
                                             {ttCompression, tdShort, 1, test::Shorts({1})},
                                             {ttPhotometricInterpretation, tdShort, 1, test::Shorts({1})},
                                             {ttStripOffsets, tdLong, 1, {}, -1, stripAt},
                                             {ttStripByteCounts, tdLong, 1, test::Longs({8})}}}});
    };
    Bytes file = build(0);
    file = build(static_cast<uint32_t>(file.size()));
    file.insert(file.end(), {0x00, 0x7E, 0x42, 0x42, 0x42, 0x42, 0x7E, 0x00});
    return file;
}

class RestoreFidelity : public testing::TestWithParam<TFidelityCase> {};

TEST_P(RestoreFidelity, OutsideReadersReadTheSourceValuesFromTheDestination) {
    if (!test::OutsideReadersInstalled()) GTEST_SKIP() << "exiv2 and exiftool are the readers here";
    const TFidelityCase& c = GetParam();
    const TTargetKind& kind = KindOf(c.target);
    if (kind.plainKind != nullptr && !test::PictureToolsInstalled())
        GTEST_SKIP() << "ImageMagick, cwebp and heif-enc make the exported pictures";
    test::TScratchDir dir;
    const fs::path source = SourceFile(c.source, dir.Path());
    const fs::path destination = dir / (std::string("edited") + kind.extension);
    const fs::path untouched = dir / (std::string("plain") + kind.extension);
    test::WriteFile(untouched, c.target == ETarget::Jpeg ? test::EncodePicture(test::Ramps(64, 48))
                               : kind.plainKind != nullptr ? test::PlainPicture(kind.plainKind)
                                                           : PlainTiff(c.target == ETarget::BigEndianTiff));
    fs::copy_file(untouched, destination);

    // The Orientation too as the source has it: by default a restore writes 1 into a picture whose
    // sides have the ratio of the source's turned, as 64 x 48 has of landscape_6's 450 x 600.
    const std::vector<std::string> args =
        c.command == ECommand::Restore
            ? std::vector<std::string>{"restore", "--orientation", "keep", source.string(), destination.string()}
            : std::vector<std::string>{"write", source.string(), destination.string()};
    const test::TRunWithErrors run = test::RunCliWithErrors(dir.Path(), args);
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    if (IsContainerTarget(c.target)) {
        EXPECT_EQ(test::DecodedPixelsDigest(destination), test::DecodedPixelsDigest(untouched))
            << "the save changed the picture";
        const Bytes once = test::ReadFile(destination);
        const test::TRunWithErrors again = test::RunCliWithErrors(dir.Path(), args);
        ASSERT_EQ(again.status, 0) << again.out << again.err;
        EXPECT_TRUE(test::ReadFile(destination) == once) << "a second restore changed the file";
    }

    const TScope scope{c.source, IsTiffBased(source) || c.target != ETarget::Jpeg,
                       c.target == ETarget::Png || c.target == ETarget::WebP,
                       c.target != ETarget::WebP && c.target != ETarget::Heif && c.target != ETarget::Avif,
                       c.target == ETarget::Heif || c.target == ETarget::Avif};
    const TReadValues exiv2Source = InDestinationGroups(test::Exiv2Values(source), c.source),
                      exiftoolSource = test::ExiftoolValues(source);
    // Every source has Exif data; a reader that shows none of it has not been understood.
    auto measured = [&](const TReadValues& values) {
        return std::any_of(values.begin(), values.end(),
                           [&](const test::TReadValue& v) { return Compared(v.key, scope); });
    };
    ASSERT_TRUE(measured(exiv2Source) && measured(exiftoolSource)) << "no values read from " << source;

    std::vector<std::string> faults =
        Differences("exiv2", exiv2Source, test::Exiv2Values(destination), scope);
    for (auto& line : Differences("exiftool", exiftoolSource, test::ExiftoolValues(destination), scope))
        faults.push_back(std::move(line));
    for (const auto& complaint :
         NewComplaints(test::Exiv2Complaints(source), test::Exiv2Complaints(untouched),
                       test::Exiv2Complaints(destination), c.source))
        faults.push_back("exiv2: " + complaint);
    for (const auto& warning :
         NewComplaints(test::ExiftoolWarnings(source), test::ExiftoolWarnings(untouched),
                       test::ExiftoolWarnings(destination), c.source)) {
        if (!SaysOnlyWhatTheSourceHad(warning, exiftoolSource, scope))
            faults.push_back("exiftool -validate: " + warning);
    }

    const std::string name = CaseName(c);
    std::set<const TKnownFault*> seen;
    for (const auto& fault : faults) {
        const TKnownFault* known = nullptr;
        for (const auto& k : KnownFaults)
            if (Glob(k.caseName, name.c_str()) && Glob(k.fault, fault.substr(0, fault.find('\n')).c_str())) known = &k;
        if (known != nullptr) {
            seen.insert(known);
            continue;
        }
        ADD_FAILURE() << c.source << " -> " << name << ": " << fault;
    }
    for (const auto& k : KnownFaults)
        if (Glob(k.caseName, name.c_str()) && !seen.count(&k))
            ADD_FAILURE() << name << ": a known fault no longer shows (" << k.reason << "); take its line out: " << k.fault;
}

INSTANTIATE_TEST_SUITE_P(Samples, RestoreFidelity, testing::ValuesIn(Cases()),
                         [](const auto& param) { return CaseName(param.param); });

}  // namespace
}  // namespace lumivo
