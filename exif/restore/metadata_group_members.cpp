/*
 * Sorts metadata items into the groups a restore deals with. Exif tags go by section and ID, XMP
 * properties by schema URI and name, and maker-note entries by maker-note class and ID. A result
 * of 0 means the item belongs to no group. The property tables give the XMP mirrors of tags the
 * same group GroupOfTag gives the tag, such as Artist to mgOwner and Orientation to 0.
 */
#include "exif/restore/metadata_group_members.h"

#include <algorithm>
#include <string_view>

#include "exif/restore/swap_check.h"
#include "exif/tiff/tag_ids.h"
#include "exif/xmp/xmp_namespaces.h"

namespace lumivo {

namespace {

struct TNamedGroup {
    std::string_view Name;
    TMetadataGroups Group;
};

// A linear search on exact, case-sensitive names; a name missing from the table gives otherwise,
// so "FNumber" searched in ExifProperties with mgExif gives mgExif.
template <size_t N>
TMetadataGroups GroupByName(const TNamedGroup (&table)[N], const std::string& name, TMetadataGroups otherwise) {
    const auto found = std::find_if(std::begin(table), std::end(table),
                                    [&](const TNamedGroup& entry) { return entry.Name == name; });
    return found != std::end(table) ? found->Group : otherwise;
}

// The Exif 2.3 additions' schema, which no table of known namespaces has.
constexpr std::string_view ExifEXURI = "http://cipa.jp/exif/1.0/";
// Every property of this schema belongs to mgIPTC.
constexpr std::string_view IPTCExtensionURI = "http://iptc.org/std/Iptc4xmpExt/2008-02-29/";

// Schema URIs are compared without regard to letter case, unlike property names.
bool Is(const std::string& uri, TXMPKnownNamespace kind) {
    return CompareTextNoCase(uri, KnownNamespaceURI(kind)) == 0;
}
bool Is(const std::string& uri, std::string_view known) {
    return CompareTextNoCase(uri, known) == 0;
}

// The mirrors of the tags GroupOfTag gives no group.
constexpr TNamedGroup ExifProperties[] = {
    {"ColorSpace", 0}, {"ExifVersion", 0}, {"PixelXDimension", 0}, {"PixelYDimension", 0},
};
constexpr TNamedGroup TIFFProperties[] = {
    {"Artist", mgOwner},  {"Copyright", mgOwner}, {"Orientation", 0},
    {"XResolution", 0},   {"YResolution", 0},     {"ResolutionUnit", 0},
};
constexpr TNamedGroup ExifEXProperties[] = {
    {"BodySerialNumber", mgSerial},
    {"LensSerialNumber", mgSerial},
    {"CameraOwnerName", mgOwner},
};
constexpr TNamedGroup AuxProperties[] = {
    {"SerialNumber", mgSerial},
    {"LensSerialNumber", mgSerial},
    {"OwnerName", mgOwner},
};
// These three tables are searched with 0 as the default, so a name not listed, such as "title",
// belongs to no group.
constexpr TNamedGroup DublinCoreProperties[] = {{"creator", mgOwner}, {"rights", mgOwner}};
constexpr TNamedGroup RightsProperties[] = {{"Owner", mgOwner}};
// The photoshop: properties that hold an IPTC dataset's value, and the names of people among them.
constexpr TNamedGroup PhotoshopProperties[] = {
    {"Credit", mgOwner},
    {"AuthorsPosition", mgOwner},
    {"CaptionWriter", mgIPTC},
    {"Headline", mgIPTC},
    {"Instructions", mgIPTC},
    {"City", mgIPTC},
    {"State", mgIPTC},
    {"Country", mgIPTC},
    {"Source", mgIPTC},
    {"TransmissionReference", mgIPTC},
    {"Category", mgIPTC},
    {"SupplementalCategories", mgIPTC},
    {"Urgency", mgIPTC},
};

}  // namespace

TMetadataGroups GroupOfTag(TExifSectionKind section, TTiffTagID id) {
    // The GPS, thumbnail and maker-note sections put every tag in their own group before the ID is
    // looked at.
    switch (section) {
        case esGPS: return mgGPS;
        case esThumbnail: return mgThumbnail;
        case esMakerNote: return mgMakerNote;
        default: break;
    }
    // Structure tags give 0, except the offset schema, which falls through to the details switch
    // and lands in mgMakerNote.
    if (IsStructureTag(id) && id != ttOffsetSchema) return 0;
    if (section == esGeneral) {
        switch (id) {
            case ttArtist:
            case ttCopyright:
            case ttWindowsAuthor: return mgOwner;
            case ttCameraSerialNumber: return mgSerial;
            case ttDNGPrivateData: return mgMakerNote;
            case ttXMP: return mgXMP;
            case ttIPTC: return mgIPTC;
            case ttOrientation:
            case ttXResolution:
            case ttYResolution:
            case ttResolutionUnit: return 0;
            default: return mgExif;
        }
    }
    if (section == esDetails) {
        switch (id) {
            // The offset schema says where the note was moved to.
            case ttMakerNote:
            case ttOffsetSchema: return mgMakerNote;
            case ttBodySerialNumber:
            case ttLensSerialNumber: return mgSerial;
            case ttCameraOwnerName: return mgOwner;
            case ttExifVersion:
            case ttColorSpace:
            case ttExifImageWidth:
            case ttExifImageHeight: return 0;
            default: return mgExif;
        }
    }
    // In the interop section only the index and version are no group; any other tag there, and any
    // tag of a section not named above, is mgExif.
    if (section == esInterop) return id == ttInteropIndex || id == ttInteropVersion ? 0 : mgExif;
    return mgExif;
}

TMetadataGroups GroupOfProperty(const std::string& schemaURI, const std::string& name) {
    // Under the exif schema any name starting with "GPS" is mgGPS before the table is searched:
    // "GPSLatitude" gives mgGPS, "ColorSpace" gives 0 and "FNumber" gives mgExif.
    if (Is(schemaURI, xsExif)) return name.starts_with("GPS") ? TMetadataGroups{mgGPS} : GroupByName(ExifProperties, name, mgExif);
    if (Is(schemaURI, xsTIFF)) return GroupByName(TIFFProperties, name, mgExif);
    if (Is(schemaURI, ExifEXURI)) return GroupByName(ExifEXProperties, name, mgExif);
    if (Is(schemaURI, xsExifAux)) return GroupByName(AuxProperties, name, mgExif);
    if (Is(schemaURI, xsDublinCore)) return GroupByName(DublinCoreProperties, name, 0);
    if (Is(schemaURI, xsXMPRights)) return GroupByName(RightsProperties, name, 0);
    if (Is(schemaURI, xsPhotoshop)) return GroupByName(PhotoshopProperties, name, 0);
    // In the IPTC core schema everything is mgIPTC except CreatorContactInfo, which counts as
    // owner data.
    if (Is(schemaURI, xsIPTC)) return name == "CreatorContactInfo" ? mgOwner : mgIPTC;
    if (Is(schemaURI, IPTCExtensionURI)) return mgIPTC;
    // From the basic schema only Thumbnails has a group; any schema not matched above gives 0.
    if (Is(schemaURI, xsXMPBasic) && name == "Thumbnails") return mgThumbnail;
    return 0;
}

TMetadataGroups GroupOfMakerNoteEntry(TExifMakerNoteClass makerNoteClass, TTiffTagID id) {
    // Maker-note classes are told apart by the address of their class object; a class or ID not
    // listed gives 0.
    if (makerNoteClass == &TCanonMakerNote) {
        if (id == ttCanonOwnerName) return mgOwner;
        if (id == ttCanonSerialNumber || id == ttCanonInternalSerialNumber) return mgSerial;
    } else if (makerNoteClass == &TNikonType3MakerNote) {
        if (id == ttNikonSerialNumber || id == ttNikonCameraSerialNumber) return mgSerial;
    } else if (makerNoteClass == &TPanasonicMakerNote) {
        if (id == ttPanasonicInternalSerialNumber) return mgSerial;
    } else if (makerNoteClass == &TPentaxMakerNote) {
        if (id == ttPentaxSerialNumber) return mgSerial;
    }
    return 0;
}

}  // namespace lumivo
