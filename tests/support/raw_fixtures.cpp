/*
 * Builds small camera raws in TIFF layout. BuildTiff lays out a main directory and an Exif
 * directory holding a Panasonic or Olympus maker note, and the file's first four bytes are then
 * replaced by the given signature. Both notes are written so that their bytes do not depend on
 * where BuildTiff places them.
 */
#include "support/raw_fixtures.h"

#include <string>
#include <vector>

#include "exif/tiff/tag_ids.h"
#include "exif/tiff/tiff_types.h"
#include "support/tiff_builder.h"

namespace lumivo::test {

namespace {

// big picks the byte order: 0x0102 appends 01 02 when true and 02 01 when false.
void Append16(Bytes& out, uint16_t value, bool big) {
    out.push_back(static_cast<uint8_t>(big ? value >> 8 : value));
    out.push_back(static_cast<uint8_t>(big ? value : value >> 8));
}

void Append32(Bytes& out, uint32_t value, bool big) {
    for (int k = 0; k < 4; ++k) out.push_back(static_cast<uint8_t>(value >> (big ? 24 - 8 * k : 8 * k)));
}

// "Panasonic\0\0\0" and a directory of values that fit their entries, so that no offset depends on
// where the note lies.
Bytes PanasonicNote() {
    // The 12-byte header, then a count of three entries. Every value is at most 4 bytes and sits
    // inside its entry, so the note holds no offsets.
    Bytes note = BytesOf(std::string_view("Panasonic\0\0\0", 12));
    Append16(note, 3, false);
    auto entry = [&](uint16_t id, uint16_t type, uint32_t count, Bytes value) {
        Append16(note, id, false);
        Append16(note, type, false);
        Append32(note, count, false);
        // Short values are padded with zeros to fill the 4-byte value field; a longer one would be
        // cut to 4 bytes.
        value.resize(4, 0);
        note.insert(note.end(), value.begin(), value.end());
    };
    entry(0x0001, tdShort, 1, Shorts({2}));              // ImageQuality: high
    entry(0x0002, tdUndefined, 4, BytesOf("0121"));      // FirmwareVersion
    entry(0x0003, tdShort, 1, Shorts({1}));              // WhiteBalance: auto
    // A next-directory link of zero: no further directory.
    Append32(note, 0, false);
    return note;
}

// "OLYMPUS\0", the byte-order mark and 3, then a directory whose out-of-line value is found from
// the note's start.
Bytes OlympusNote(bool big) {
    Bytes note = BytesOf(std::string_view("OLYMPUS\0", 8));
    note.push_back(big ? 'M' : 'I');
    note.push_back(big ? 'M' : 'I');
    Append16(note, 3, big);
    const Bytes cameraType = Ascii("E-M1MarkII");
    // The 12-byte header ("OLYMPUS\0", the order mark and 3), the count, two entries and the next
    // link give 12 + 2 + 24 + 4 = 42, where the camera type follows.
    const uint32_t valueAt = 12 + 2 + 2 * 12 + 4;
    Append16(note, 2, big);
    Append16(note, 0x0201, big);  // Quality: high
    Append16(note, tdShort, big);
    Append32(note, 1, big);
    // The SHORT quality value 2 fills the first half of the 4-byte value field, and a zero pads
    // the second half.
    Append16(note, 2, big);
    Append16(note, 0, big);
    Append16(note, 0x0207, big);  // CameraType
    Append16(note, tdAscii, big);
    Append32(note, static_cast<uint32_t>(cameraType.size()), big);
    // This offset counts from the note's start, so it stays right wherever BuildTiff puts the
    // note.
    Append32(note, valueAt, big);
    Append32(note, 0, big);
    note.insert(note.end(), cameraType.begin(), cameraType.end());
    return note;
}

TTiffEntry AsciiEntry(uint16_t id, std::string_view text) {
    Bytes value = Ascii(text);
    // The count is the size of the bytes Ascii returns for the text.
    return {id, tdAscii, static_cast<int32_t>(value.size()), std::move(value)};
}

}  // namespace

Bytes CameraRawWithMagic(std::string_view signature) {
    // The signature's first byte sets the byte order of the whole file: 'M' means big-endian and
    // anything else little-endian. front() needs a non-empty signature.
    const bool big = signature.front() == 'M';
    // Only the exact RW2 signature selects the Panasonic note; every other signature gets the
    // Olympus one.
    const bool panasonic = signature == RW2Signature;
    const Bytes note = panasonic ? PanasonicNote() : OlympusNote(big);
    std::vector<TTiffEntry> main = {AsciiEntry(ttMake, panasonic ? "Panasonic" : "OLYMPUS IMAGING CORP.  "),
                                    AsciiEntry(ttModel, panasonic ? "DC-GH5S" : "E-M1MarkII"),
                                    {ttOrientation, tdShort, 1, Shorts({1})}};
    // Panasonic keeps the modification time in the raw's own directory, not as tag 306.
    if (!panasonic) main.push_back(AsciiEntry(ttDateTime, "2023:05:06 07:08:09"));
    main.push_back({ttExifOffset, tdLong, 1, {}, 1});
    Bytes file = BuildTiff(
        big, {{std::move(main)},
              {{{ttExposureTime, tdRational, 1, Rationals({{1, 250}})},
                {ttFNumber, tdRational, 1, Rationals({{28, 10}})},
                {ttISOSpeedRatings, tdShort, 1, Shorts({400})},
                AsciiEntry(ttDateTimeOriginal, "2023:05:06 07:08:09"),
                {ttFocalLength, tdRational, 1, Rationals({{25, 1}})},
                {ttMakerNote, tdUndefined, static_cast<int32_t>(note.size()), note}},
               false}});
    // Overwrites the header's first four bytes with the signature; the rest of the file stays as
    // BuildTiff laid it out.
    std::copy(signature.begin(), signature.end(), file.begin());
    return file;
}

}  // namespace lumivo::test
