/*
 * Reads and writes one GPS coordinate held in the owner's GPS section. The coordinate is a
 * RATIONAL tag of degrees, minutes and optional seconds, plus an ASCII reference tag one ID below
 * it, and the matching XMP property is kept in step. Each getter reads the section afresh, so the
 * object holds only the owner, the two tag IDs and the XMP name. AssignCoordinate and AssignParts
 * write the RATIONAL tag first and then call SetDirectionChar. SetDirectionChar writes the
 * reference tag and rebuilds the XMP text from AsString with the new letter.
 */
#include "exif/model/gps_coordinate.h"

#include <array>
#include <utility>
#include <vector>

#include "exif/model/custom_exif_data.h"
#include "exif/model/exif_section.h"
#include "exif/platform/number_text.h"
#include "exif/tiff/tag_ids.h"

namespace lumivo {

namespace {

// Only a to z is raised; every other byte, including non-ASCII ones, passes through unchanged.
char UpperAscii(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

bool IsAsciiLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

}  // namespace

// Linear search over a fixed table of 23 GPS tags. An ID not in the table gets the static empty
// string, so the returned reference stays valid for the program's life.
const std::string& GPSTagXMPName(TTiffTagID tagID) {
    static const std::string none;
    static const std::array<std::pair<TTiffTagID, std::string>, 23> names = {{
        {ttGPSVersionID, "GPSVersionID"},
        {ttGPSLatitude, "GPSLatitude"},
        {ttGPSLongitude, "GPSLongitude"},
        {ttGPSAltitudeRef, "GPSAltitudeRef"},
        {ttGPSAltitude, "GPSAltitude"},
        {ttGPSTimeStamp, "GPSTimeStamp"},
        {ttGPSSatellites, "GPSSatellites"},
        {ttGPSStatus, "GPSStatus"},
        {ttGPSMeasureMode, "GPSMeasureMode"},
        {ttGPSDOP, "GPSDOP"},
        {ttGPSSpeedRef, "GPSSpeedRef"},
        {ttGPSSpeed, "GPSSpeed"},
        {ttGPSTrackRef, "GPSTrackRef"},
        {ttGPSTrack, "GPSTrack"},
        {ttGPSImgDirectionRef, "GPSImgDirectionRef"},
        {ttGPSImgDirection, "GPSImgDirection"},
        {ttGPSMapDatum, "GPSMapDatum"},
        {ttGPSDestLatitude, "GPSDestLatitude"},
        {ttGPSDestLongitude, "GPSDestLongitude"},
        {ttGPSDestBearingRef, "GPSDestBearingRef"},
        {ttGPSDestBearing, "GPSDestBearing"},
        {ttGPSDestDistance, "GPSDestDistance"},
        {ttGPSDifferential, "GPSDifferential"},
    }};
    for (const auto& [id, name] : names) {
        if (id == tagID) return name;
    }
    return none;
}

TGPSCoordinate::TGPSCoordinate(TCustomExifData& owner, TTiffTagID tagID)
    : FOwner(owner),
      FRefTagID(static_cast<TTiffTagID>(tagID - 1)),
      FTagID(tagID),
      FXMPName(GPSTagXMPName(tagID)) {}

TTiffLongWordFraction TGPSCoordinate::Degrees() const {
    // Element 0 of the RATIONAL tag; Minutes and Seconds read elements 1 and 2 the same way, so a
    // two-element tag gives a missing Seconds.
    return FOwner.GetSection(esGPS).GetFractionValue(FTagID, 0);
}
TTiffLongWordFraction TGPSCoordinate::Minutes() const {
    return FOwner.GetSection(esGPS).GetFractionValue(FTagID, 1);
}
TTiffLongWordFraction TGPSCoordinate::Seconds() const {
    return FOwner.GetSection(esGPS).GetFractionValue(FTagID, 2);
}

char TGPSCoordinate::DirectionChar() const {
    TExifTag* ref = FOwner.GetSection(esGPS).Find(FRefTagID);
    // A reference that is not ASCII or has fewer than two elements counts as absent and gives
    // '\0'.
    if (ref == nullptr || ref->DataType() != tdAscii || ref->ElementCount() < 2) return '\0';
    return UpperAscii(static_cast<char>(ref->DataBytes()[0]));
}

bool TGPSCoordinate::MissingOrInvalid() const {
    return Degrees().MissingOrInvalid() || Minutes().MissingOrInvalid() || DirectionChar() == '\0';
}

std::string TGPSCoordinate::AsString() const {
    TTiffLongWordFraction degrees = Degrees(), minutes = Minutes(), seconds = Seconds();
    if (degrees.MissingOrInvalid() || minutes.MissingOrInvalid()) return {};
    std::string ref = FOwner.GetSection(esGPS).GetStringValue(FRefTagID);
    // Without seconds the minutes become one decimal number, e.g. minutes stored as 103/2 give
    // "51.5".
    if (seconds.MissingOrInvalid()) return degrees.AsString() + "," + FloatToStr(minutes.Quotient()) + ref;
    return degrees.AsString() + "," + minutes.AsString() + "," + seconds.AsString() + ref;
}

void TGPSCoordinate::SetDirectionChar(char value) {
    TExifSection& gps = FOwner.GetSection(esGPS);
    if (value == '\0') {
        gps.Remove(FRefTagID);
        FOwner.XMPPacket().RemoveProperty(xsExif, FXMPName);
        return;
    }
    value = UpperAscii(value);
    // Taken before the reference is overwritten, so the text still ends in the old letter (or
    // none), which the loop below strips.
    std::string text = AsString();
    gps.SetStringValue(FRefTagID, std::string(1, value));
    // The XMP form ends in the hemisphere letter: replace whatever letters the text ends with.
    size_t keep = text.size();
    while (keep > 0 && IsAsciiLetter(text[keep - 1])) --keep;
    // Empty text means degrees or minutes are missing, so no XMP value is written, though the
    // reference tag is already set. Otherwise "48,51.5N" keeps "48,51.5" and gains the new letter.
    if (keep == 0) return;
    FOwner.XMPPacket().UpdateProperty(xsExif, FXMPName, text.substr(0, keep) + value);
}

void TGPSCoordinate::AssignCoordinate(const TGPSCoordinate* source) {
    // A source whose section lacks its value tag is treated like a null source.
    TExifTag* from = source != nullptr ? source->FOwner.GetSection(esGPS).Find(source->FTagID) : nullptr;
    TExifSection& gps = FOwner.GetSection(esGPS);
    if (from == nullptr) {
        const TTiffTagID ids[] = {FTagID, FRefTagID};
        gps.Remove(ids);
        FOwner.XMPPacket().RemoveProperty(xsExif, FXMPName);
        return;
    }
    TUpdateBracket bracket(&FOwner);
    // Copied out first: source and target may be the same tag.
    char direction = source->DirectionChar();
    auto dataType = static_cast<TTiffDataType>(from->DataType());
    int32_t count = from->ElementCount();
    std::vector<uint8_t> data(from->DataBytes(), from->DataBytes() + from->DataSize());
    gps.FindOrAdd(FTagID, dataType, count)->UpdateData(dataType, count, data.data());
    SetDirectionChar(direction);
}

void TGPSCoordinate::AssignParts(TTiffLongWordFraction degrees, TTiffLongWordFraction minutes,
                                 TTiffLongWordFraction seconds, char direction) {
    TUpdateBracket bracket(&FOwner);
    // All three parts go into the array, but with missing seconds only the first two are written,
    // so the tag holds two elements.
    int32_t count = seconds.MissingOrInvalid() ? 2 : 3;
    const TTiffLongWordFraction parts[] = {degrees, minutes, seconds};
    FOwner.GetSection(esGPS).FindOrAdd(FTagID, tdRational, count)->UpdateData(tdRational, count, parts);
    SetDirectionChar(direction);
}

}  // namespace lumivo
