// The typed properties held as text: ASCII tags, Windows XP text tags, and the author, comment
// and keyword properties that combine them.
#include <cstring>

#include "exif/model/custom_exif_data.h"
#include "exif/model/exif_section.h"
#include "exif/platform/text.h"
#include "exif/tiff/tag_ids.h"

namespace lumivo {

namespace {

// A UserComment starts with an 8-byte character-code prefix and the text follows it;
// DecodeUserComment and SetComments both rely on this size.
constexpr size_t UserCommentPrefixSize = 8;
constexpr char UnicodePrefix[UserCommentPrefixSize] = {'U', 'N', 'I', 'C', 'O', 'D', 'E', '\0'};
constexpr char AsciiPrefix[UserCommentPrefixSize] = {'A', 'S', 'C', 'I', 'I', '\0', '\0', '\0'};
// A UserComment needs more than its prefix and one character to hold text.
constexpr int32_t MinUserCommentElements = 10;

// The text of a UserComment tag: UTF-16 in host order after "UNICODE", 8-bit text after "ASCII",
// trailing blanks and control characters dropped; nothing for any other prefix.
std::string DecodeUserComment(TExifTag& tag) {
    // Only one-byte element types are accepted. At least 10 elements means at least two bytes
    // follow the 8-byte prefix, so the subtraction on the next lines cannot underflow.
    if ((tag.DataType() != tdByte && tag.DataType() != tdUndefined) ||
        tag.ElementCount() < MinUserCommentElements)
        return {};
    const uint8_t* data = tag.DataBytes();
    size_t size = static_cast<size_t>(tag.DataSize());
    const uint8_t* text = data + UserCommentPrefixSize;
    size_t textSize = size - UserCommentPrefixSize;
    // The prefix must match all 8 bytes, trailing zeros included, so a shorter or space-padded
    // prefix falls through to the empty result.
    if (std::memcmp(data, UnicodePrefix, UserCommentPrefixSize) == 0) {
        // An odd byte count drops its last byte. For example, 11 text bytes become 5 UTF-16 units.
        // The bytes are copied without a byte swap, so they are read in host order.
        std::u16string units(textSize / 2, u'\0');
        std::memcpy(units.data(), text, units.size() * 2);
        while (!units.empty() && units.back() < 0x21) units.pop_back();
        return Utf16ToUtf8(units);
    }
    if (std::memcmp(data, AsciiPrefix, UserCommentPrefixSize) == 0) {
        while (textSize > 0 && text[textSize - 1] < 0x21) --textSize;
        return AnsiToUtf8(std::string_view(reinterpret_cast<const char*>(text), textSize));
    }
    // Any prefix other than these two yields an empty comment rather than a guess at the encoding.
    return {};
}

}  // namespace

// Reads the ASCII tag of the given section, cut at its first zero byte and converted to UTF-8; an
// absent or non-ASCII tag gives the section's default text.
std::string TCustomExifData::GetString(TExifSectionKind section, TTiffTagID id) const {
    return Section(section).GetStringValue(id);
}

// Writes the ASCII tag first, then the XMP property of the same meaning. A null xmpName, as the
// lens and serial-number setters pass, keeps the value out of XMP. An empty value removes the tag.
void TCustomExifData::SetString(TExifSectionKind section, TTiffTagID id, const std::string& value,
                                TXMPNamespace schema, const char* xmpName, TXMPPropertyKind kind) {
    // The tag first: text it refuses must leave the packet as it was too.
    Section(section).SetStringValue(id, value);
    // This call is reached only after SetStringValue has returned, so an ENotOnlyASCIIError from
    // the tag skips it.
    if (xmpName != nullptr) FXMPPacket.UpdateProperty(schema, xmpName, kind, value);
}

// Windows text tags live only in the general section and are stored as UTF-16 bytes. Unlike
// SetString, the XMP name is required here and is always written.
void TCustomExifData::SetWindowsString(TTiffTagID id, const std::string& value, TXMPNamespace schema,
                                       const char* xmpName, TXMPPropertyKind kind) {
    Section(esGeneral).SetWindowsStringValue(id, value);
    FXMPPacket.UpdateProperty(schema, xmpName, kind, value);
}

std::string TCustomExifData::CameraMake() const {
    return GetString(esGeneral, ttMake);
}
void TCustomExifData::SetCameraMake(const std::string& value) {
    SetString(esGeneral, ttMake, value, xsTIFF, "Make");
}

std::string TCustomExifData::CameraModel() const {
    return GetString(esGeneral, ttModel);
}
void TCustomExifData::SetCameraModel(const std::string& value) {
    SetString(esGeneral, ttModel, value, xsTIFF, "Model");
}

std::string TCustomExifData::ImageDescription() const {
    return GetString(esGeneral, ttImageDescription);
}
void TCustomExifData::SetImageDescription(const std::string& value) {
    // The tag is written before the XMP property, so a thrown ENotOnlyASCIIError leaves the packet
    // unchanged.
    Section(esGeneral).SetStringValue(ttImageDescription, value);
    // The XMP description may have come from Subject: clearing the description leaves it.
    if (!value.empty() || XMPWritePolicy() == xwRemove ||
        !Section(esGeneral).TagExists(ttWindowsSubject, TTiffDataTypes::FromMask(0xFFFF)))
        FXMPPacket.UpdateProperty(xsDublinCore, "description", xpAltArray, value);
}

std::string TCustomExifData::Software() const {
    return GetString(esGeneral, ttSoftware);
}
void TCustomExifData::SetSoftware(const std::string& value) {
    // Software is mirrored twice: once as the XMP creator tool and once as the TIFF Software
    // property.
    Section(esGeneral).SetStringValue(ttSoftware, value);
    FXMPPacket.UpdateProperty(xsXMPBasic, "creatortool", value);
    FXMPPacket.UpdateProperty(xsTIFF, "Software", value);
}

std::string TCustomExifData::Copyright() const {
    return GetString(esGeneral, ttCopyright);
}
void TCustomExifData::SetCopyright(const std::string& value) {
    SetString(esGeneral, ttCopyright, value, xsDublinCore, "rights", xpAltArray);
}

// The Windows author tag wins because it can hold any Unicode text. Artist is used only when that
// tag is absent or empty.
std::string TCustomExifData::Author() const {
    std::string author = Section(esGeneral).GetWindowsStringValue(ttWindowsAuthor);
    return author.empty() ? GetString(esGeneral, ttArtist) : author;
}

void TCustomExifData::SetAuthor(const std::string& value) {
    // XMP is updated before any tag is touched, so it receives the value even in the branches that
    // end up removing Artist.
    FXMPPacket.UpdateProperty(xsDublinCore, "creator", xpSeqArray, value);
    FXMPPacket.UpdateProperty(xsTIFF, "Artist", value);
    TExifSection& general = Section(esGeneral);
    // An empty author clears both tags together, so Author() cannot fall back to a stale Artist.
    if (value.empty()) {
        const TTiffTagID ids[] = {ttArtist, ttWindowsAuthor};
        general.Remove(ids);
        return;
    }
    // An ASCII author with an existing Artist tag is rewritten in place with the raw text plus a
    // terminator. The Windows tag is then refreshed only if it already exists, so no new Windows
    // tag appears for plain text.
    if (IsAsciiText(value)) {
        if (TExifTag* artist = general.Find(ttArtist)) {
            std::string bytes = value;
            bytes += '\0';
            artist->UpdateData(tdAscii, static_cast<int32_t>(bytes.size()), bytes.data());
            if (general.Find(ttWindowsAuthor) != nullptr)
                general.SetWindowsStringValue(ttWindowsAuthor, value);
            return;
        }
        // No Artist tag yet: one is created here, and the code continues to write the Windows tag
        // as well.
        general.SetStringValue(ttArtist, value);
    } else if (EnforceASCII()) {
        // Rather than refuse the author, keep it in the Windows tag only.
        general.Remove(ttArtist);
    } else {
        // EnforceASCII is off here, so SetStringValue converts the text to ANSI instead of
        // throwing. The Windows tag below still keeps the exact Unicode text.
        general.SetStringValue(ttArtist, value);
    }
    general.SetWindowsStringValue(ttWindowsAuthor, value);
}

std::string TCustomExifData::Comments() const {
    // The Windows comment tag is preferred. The Exif UserComment is decoded only when that tag is
    // absent or empty.
    std::string comments = Section(esGeneral).GetWindowsStringValue(ttWindowsComments);
    if (!comments.empty()) return comments;
    TExifTag* userComment = Section(esDetails).Find(ttUserComment);
    return userComment != nullptr ? DecodeUserComment(*userComment) : std::string();
}

void TCustomExifData::SetComments(const std::string& value) {
    // The XMP property is set before the tags, so it also receives the value when UserComment
    // below ends up emptied.
    FXMPPacket.UpdateProperty(xsExif, "UserComment", xpAltArray, value);
    TExifSection& details = Section(esDetails);
    // An empty value removes both the Windows tag and UserComment, so Comments() returns empty
    // afterwards.
    if (value.empty()) {
        Section(esGeneral).Remove(ttWindowsComments);
        details.Remove(ttUserComment);
        return;
    }
    Section(esGeneral).SetWindowsStringValue(ttWindowsComments, value);
    TExifTag* userComment = details.Find(ttUserComment);
    // An existing UserComment is updated, but none is ever created here; without one, only the
    // Windows tag holds the comment.
    if (userComment == nullptr) return;
    std::u16string units = Utf8ToUtf16(value);
    // The size is the 8-byte prefix plus two bytes per UTF-16 unit. For example, "Hi" is 2 units,
    // so 8 + 4 = 12 bytes.
    size_t needed = UserCommentPrefixSize + units.size() * 2;
    // A fixed section refuses data that grows past the original size (see CheckTagChange), so the
    // tag is emptied instead of being rewritten.
    if (needed > static_cast<size_t>(userComment->OriginalDataSize()) && !details.IsExtendable()) {
        // The comment cannot grow in place; an empty one is better than a stale one.
        userComment->SetElementCount(0);
        return;
    }
    std::string bytes(needed, '\0');
    std::memcpy(bytes.data(), UnicodePrefix, UserCommentPrefixSize);
    std::memcpy(bytes.data() + UserCommentPrefixSize, units.data(), units.size() * 2);
    // The text is stored as BYTE with the Unicode prefix and host-order units, which is exactly
    // what DecodeUserComment reads back.
    userComment->UpdateData(tdByte, static_cast<int32_t>(needed), bytes.data());
}

std::string TCustomExifData::Title() const {
    return Section(esGeneral).GetWindowsStringValue(ttWindowsTitle);
}
void TCustomExifData::SetTitle(const std::string& value) {
    // The title exists only as a Windows tag, mirrored into the Dublin Core title.
    SetWindowsString(ttWindowsTitle, value, xsDublinCore, "title", xpAltArray);
}

std::string TCustomExifData::Keywords() const {
    return Section(esGeneral).GetWindowsStringValue(ttWindowsKeywords);
}

void TCustomExifData::SetKeywords(const std::string& value) {
    // Keywords go into the Dublin Core subject bag and into the Microsoft Photo copy of the same
    // list.
    SetWindowsString(ttWindowsKeywords, value, xsDublinCore, "subject", xpBagArray);
    FXMPPacket.UpdateProperty(xsMicrosoftPhoto, "LastKeywordXMP", xpBagArray, value);
}

void TCustomExifData::GetKeywords(std::vector<std::string>& dest) const {
    // The list is split on every ';' with no trimming. For example, "a;;b" gives "a", "" and "b",
    // and a missing keyword tag gives one empty string rather than an empty list.
    dest.clear();
    std::string keywords = Keywords();
    size_t start = 0;
    for (size_t semicolon; (semicolon = keywords.find(';', start)) != std::string::npos;
         start = semicolon + 1)
        dest.push_back(keywords.substr(start, semicolon - start));
    // Whatever follows the last ';' is always pushed, so a trailing ';' adds an empty word.
    dest.push_back(keywords.substr(start));
}

std::vector<std::string> TCustomExifData::GetKeywords() const {
    std::vector<std::string> words;
    GetKeywords(words);
    return words;
}

void TCustomExifData::SetKeywords(std::span<const std::string> newWords) {
    // Words are joined with ';' and nothing is escaped, so a word containing ';' reads back as two
    // words. An empty span gives an empty string, which removes the tag.
    std::string joined;
    for (size_t i = 0; i < newWords.size(); ++i) {
        if (i > 0) joined += ';';
        joined += newWords[i];
    }
    SetKeywords(joined);
}

std::string TCustomExifData::Subject() const {
    return Section(esGeneral).GetWindowsStringValue(ttWindowsSubject);
}
void TCustomExifData::SetSubject(const std::string& value) {
    // Subject writes the same Dublin Core description as SetImageDescription, which is why that
    // setter takes care not to clear it.
    SetWindowsString(ttWindowsSubject, value, xsDublinCore, "description", xpAltArray);
}

// Strings of the Exif, interoperability and GPS directories.

std::string TCustomExifData::ImageUniqueID() const {
    return GetString(esDetails, ttImageUniqueID);
}
void TCustomExifData::SetImageUniqueID(const std::string& value) {
    SetString(esDetails, ttImageUniqueID, value, xsExif, "ImageUniqueID");
}
std::string TCustomExifData::LensMake() const {
    return GetString(esDetails, ttLensMake);
}
void TCustomExifData::SetLensMake(const std::string& value) {
    // No XMP name is given, so lens make, model and serial, the body serial, the owner name and
    // the sub-second texts are stored only in their tags.
    SetString(esDetails, ttLensMake, value, xsExif, nullptr);
}
std::string TCustomExifData::LensModel() const {
    return GetString(esDetails, ttLensModel);
}
void TCustomExifData::SetLensModel(const std::string& value) {
    SetString(esDetails, ttLensModel, value, xsExif, nullptr);
}
std::string TCustomExifData::LensSerialNumber() const {
    return GetString(esDetails, ttLensSerialNumber);
}
void TCustomExifData::SetLensSerialNumber(const std::string& value) {
    SetString(esDetails, ttLensSerialNumber, value, xsExif, nullptr);
}
std::string TCustomExifData::BodySerialNumber() const {
    return GetString(esDetails, ttBodySerialNumber);
}
void TCustomExifData::SetBodySerialNumber(const std::string& value) {
    SetString(esDetails, ttBodySerialNumber, value, xsExif, nullptr);
}
std::string TCustomExifData::CameraOwnerName() const {
    return GetString(esDetails, ttCameraOwnerName);
}
void TCustomExifData::SetCameraOwnerName(const std::string& value) {
    SetString(esDetails, ttCameraOwnerName, value, xsExif, nullptr);
}
std::string TCustomExifData::RelatedSoundFile() const {
    return GetString(esDetails, ttRelatedSoundFile);
}
void TCustomExifData::SetRelatedSoundFile(const std::string& value) {
    SetString(esDetails, ttRelatedSoundFile, value, xsExif, "RelatedSoundFile");
}
std::string TCustomExifData::SpectralSensitivity() const {
    return GetString(esDetails, ttSpectralSensitivity);
}
void TCustomExifData::SetSpectralSensitivity(const std::string& value) {
    SetString(esDetails, ttSpectralSensitivity, value, xsExif, "SpectralSensitivity");
}
std::string TCustomExifData::SubsecTime() const {
    return GetString(esDetails, ttSubsecTime);
}
void TCustomExifData::SetSubsecTime(const std::string& value) {
    SetString(esDetails, ttSubsecTime, value, xsExif, nullptr);
}
std::string TCustomExifData::SubsecTimeOriginal() const {
    return GetString(esDetails, ttSubsecTimeOriginal);
}
void TCustomExifData::SetSubsecTimeOriginal(const std::string& value) {
    SetString(esDetails, ttSubsecTimeOriginal, value, xsExif, nullptr);
}
std::string TCustomExifData::SubsecTimeDigitized() const {
    return GetString(esDetails, ttSubsecTimeDigitized);
}
void TCustomExifData::SetSubsecTimeDigitized(const std::string& value) {
    SetString(esDetails, ttSubsecTimeDigitized, value, xsExif, nullptr);
}
std::string TCustomExifData::InteropTypeName() const {
    return GetString(esInterop, ttInteropIndex);
}
void TCustomExifData::SetInteropTypeName(const std::string& value) {
    // The interoperability index lives in its own section, so it is read and written there rather
    // than in the Exif details section.
    SetString(esInterop, ttInteropIndex, value, xsExif, nullptr);
}
std::string TCustomExifData::GPSSatellites() const {
    return GetString(esGPS, ttGPSSatellites);
}
void TCustomExifData::SetGPSSatellites(const std::string& value) {
    SetString(esGPS, ttGPSSatellites, value, xsExif, "GPSSatellites");
}
std::string TCustomExifData::GPSMapDatum() const {
    return GetString(esGPS, ttGPSMapDatum);
}
void TCustomExifData::SetGPSMapDatum(const std::string& value) {
    SetString(esGPS, ttGPSMapDatum, value, xsExif, "GPSMapDatum");
}
std::string TCustomExifData::GPSDateStamp() const {
    return GetString(esGPS, ttGPSDateStamp);
}
void TCustomExifData::SetGPSDateStamp(const std::string& value) {
    SetString(esGPS, ttGPSDateStamp, value, xsExif, nullptr);
}

}  // namespace lumivo
