// The library's own message texts.
#pragma once

namespace lumivo {

// Texts for the library's exceptions. Those with %d placeholders need their numbers formatted in
// before they are shown.
inline constexpr const char* SUnsupportedGraphicFormat = "Unsupported graphic format";
inline constexpr const char* SInvalidJPEGHeader = "JPEG header is not valid";
inline constexpr const char* SInvalidPSDHeader = "Photoshop (PSD) file header is not valid";
// Raised by TDataStream while its DisableChanges is set, and by TUserMemoryStream on every write
// or resize.
inline constexpr const char* SStreamIsReadOnly = "Stream is read-only";
inline constexpr const char* SInvalidTiffData = "Invalid TIFF data";
// The single %d takes the tag's ID, which the message shows between double quotes.
inline constexpr const char* STagAlreadyExists = "Tag with ID of \"%d\" already exists in section";
inline constexpr const char* STagsOnlyDuringAddTagsToWrite = "Tags can only be added during AddTagsToWrite";
inline constexpr const char* SNoTagToAdd = "No tag to add";
inline constexpr const char* STiffDataReused =
    "The TIFF data refers to the same bytes more often than a sound file can; it is not rewritten";
inline constexpr const char* STiffImageDataDamaged =
    "The TIFF file's image data lies outside the file or overlaps itself; saving would lose it, so the "
    "file is not rewritten";
inline constexpr const char* STiffRewriteTooLarge = "The rewritten TIFF data would be larger than 4 GB";
inline constexpr const char* STiffSubDirectoriesTooDeep = "TIFF sub-directories are nested too deeply";
inline constexpr const char* SNotOnlyASCII = "Tag may contain only ASCII string data";
inline constexpr const char* SIllegalEditOfExifData =
    "Illegal attempt to edit the Exif data in such a way that it would change the file structure";
inline constexpr const char* SInvalidXMPPacket = "XMP packet is not valid";
inline constexpr const char* SSubPropertiesMustBeNamed = "Sub-properties must be named";
inline constexpr const char* SSubPropertiesNotSupported = "Property type does not support sub-properties";
inline constexpr const char* SCannotWriteSingleValueToStructureProperty =
    "Cannot assign a single value to a structure property";
inline constexpr const char* SPreferredPrefixMustBeSet =
    "The schema's PreferredPrefix property must be set before a new item can be added";
// 65533 is the most a JPEG segment's 16-bit length field can count (65535), less the two bytes of
// that field itself. The %d takes the oversized data's length.
inline constexpr const char* SSegmentTooLarge =
    "JPEG segment data of %d bytes is too large; a segment holds at most 65533 bytes";
inline constexpr const char* SExifBlockTooLarge = "The Exif data is too large for a TIFF structure";
// The two placeholders are filled in order: first the Exif data's size, then the most a segment
// can carry.
inline constexpr const char* SExifBlockTooLargeForJPEG =
    "The Exif data takes %d bytes, more than the %d bytes a JPEG segment can carry";
// The text starts mid-sentence with a lowercase "is", so it is meant to follow the file's name.
inline constexpr const char* SCameraRawTarget =
    "is a camera raw file; its maker's private structures are not rewritten";
// The limits are written into the text as fixed numbers, so a change to the thumbnail limits has
// to be copied here by hand.
inline constexpr const char* SThumbnailTooLarge =
    "The thumbnail is still larger than 61440 bytes after shrinking it to 160 x 120";

}  // namespace lumivo
