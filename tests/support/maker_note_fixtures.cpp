/*
 * Builds byte-exact Canon-style maker notes for tests, and the TIFF structures that carry them.
 * CanonStyleNote writes a little-endian directory of two or three entries followed by its ASCII
 * values, making each value offset absolute by adding the note's position `at`. ExifBlockWithNote
 * places such a note at a fixed offset behind a BuildTiff structure. DNGWithKeptNote wraps one in
 * an "Adobe" private-data block under "MakN", together with the note's original offset and
 * byte-order mark.
 */
#include "support/maker_note_fixtures.h"

#include <stdexcept>

#include "exif/tiff/tag_ids.h"
#include "support/tiff_builder.h"

namespace lumivo::test {

namespace {

// Writes low byte first: 0x1234 appends 0x34 and then 0x12.
void Append16(Bytes& out, uint16_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

void Append32(Bytes& out, uint32_t v) {
    for (int k = 0; k < 4; ++k) out.push_back(static_cast<uint8_t>(v >> (8 * k)));
}

// Writes one 12-byte directory entry: the tag, the type, the count, and the value or its offset.
void AppendEntry(Bytes& out, uint16_t id, uint16_t type, uint32_t count, uint32_t value) {
    Append16(out, id);
    Append16(out, type);
    Append32(out, count);
    Append32(out, value);
}

}  // namespace

TBuiltNote CanonStyleNote(uint32_t at, const TNoteShape& shape) {
    const bool sub = shape.subDirectoryGap.has_value() || shape.subDirectoryAt.has_value();
    const uint16_t count = sub ? 3 : 2;
    const Bytes imageType = Ascii(shape.imageType), firmware = Ascii(shape.firmware);
    // The entry count, 12 bytes per entry, then the 4-byte next-directory link. With three entries
    // this is 2 + 36 + 4 = 42, which is where the image type starts.
    const size_t directorySize = 2 + 12 * size_t{count} + 4;
    const size_t imageTypeAt = directorySize, firmwareAt = imageTypeAt + imageType.size();
    TBuiltNote note;
    note.valuesEnd = firmwareAt + firmware.size();
    // The gap counts from the end of the last value; when both are set, subDirectoryAt wins.
    const size_t subAt =
        shape.subDirectoryAt ? *shape.subDirectoryAt : note.valuesEnd + shape.subDirectoryGap.value_or(0);
    Append16(note.bytes, count);
    // Tag 3 is written first so that the entries stay in ascending tag order: 3, 6, 7.
    if (sub) AppendEntry(note.bytes, 3, tdLong, 1, static_cast<uint32_t>(at + subAt));
    // Offsets are positions within the note plus at, so they count from the TIFF header. A note at
    // 100 whose image type lies at 42 stores 142.
    AppendEntry(note.bytes, 6, tdAscii, static_cast<uint32_t>(imageType.size()),
                static_cast<uint32_t>(at + imageTypeAt));
    AppendEntry(note.bytes, 7, tdAscii, static_cast<uint32_t>(firmware.size()),
                static_cast<uint32_t>(at + firmwareAt));
    // A next-directory link of zero: the note has no second directory.
    Append32(note.bytes, 0);
    note.bytes.insert(note.bytes.end(), imageType.begin(), imageType.end());
    note.bytes.insert(note.bytes.end(), firmware.begin(), firmware.end());
    // When subDirectoryAt is given, tag 3 only points there; the bytes are not extended to reach
    // it.
    if (sub && !shape.subDirectoryAt) {
        // Zeros up to it, then no entries and no next directory.
        note.bytes.resize(subAt + 6, 0);
    }
    return note;
}

Bytes ExifBlockWithNote(uint32_t noteAt, const Bytes& note, uint32_t declared, const Bytes& after) {
    Bytes tiff = BuildTiff(
        false,
        {{{{ttMake, tdAscii, 6, Ascii("Canon")},
           {ttExifOffset, tdLong, 1, {}, 1},
           {ttGPSOffset, tdLong, 1, {}, 2}}},
         {{{ttExposureTime, tdRational, 1, Rationals({{1, 100}})},
           {ttMakerNote, tdUndefined, static_cast<int32_t>(declared), {}, -1, noteAt}},
          false},
         {{{ttGPSVersionID, tdByte, 4, {2, 3, 0, 0}}, {ttGPSMapDatum, tdAscii, 7, Ascii("WGS-84")}}, false}});
    // The note must start after everything BuildTiff wrote, or the resize below would cut into the
    // directories.
    if (tiff.size() > noteAt) throw std::logic_error("the directories reach the maker note");
    // Pads with zeros from the end of the directories up to noteAt.
    tiff.resize(noteAt, 0);
    tiff.insert(tiff.end(), note.begin(), note.end());
    tiff.insert(tiff.end(), after.begin(), after.end());
    return tiff;
}

TNoteShape KeptNoteShape() {
    TNoteShape shape;
    shape.imageType = "Canon EOS 5D Mark III";
    return shape;
}

Bytes DNGWithKeptNote(uint32_t originalOffset, bool exifNoteToo, bool bigEndianNote) {
    // The note is built for originalOffset, so its absolute offsets match the raw it came from,
    // not their position in this DNG.
    const Bytes note = CanonStyleNote(originalOffset, KeptNoteShape()).bytes;
    // The private data starts with "Adobe\0", then an "SR2 " block whose big-endian length is 2
    // with two payload bytes, and only then the "MakN" block.
    Bytes kept = BytesOf(std::string_view("Adobe\0", 6));
    for (const Bytes& part : {BytesOf("SR2 "), Bytes{0, 0, 0, 2, 0xAB, 0xCD}, BytesOf("MakN")})
        kept.insert(kept.end(), part.begin(), part.end());
    // The MakN length also covers the 2-byte order mark and the 4-byte original offset, hence the
    // extra 6.
    const auto length = static_cast<uint32_t>(note.size() + 6);
    // The length and the original offset are written big-endian whatever the note's byte order.
    for (int shift : {24, 16, 8, 0}) kept.push_back(static_cast<uint8_t>(length >> shift));
    // bigEndianNote only changes this mark; the note's own bytes are little-endian either way.
    kept.push_back(bigEndianNote ? 'M' : 'I');
    kept.push_back(bigEndianNote ? 'M' : 'I');
    for (int shift : {24, 16, 8, 0}) kept.push_back(static_cast<uint8_t>(originalOffset >> shift));
    kept.insert(kept.end(), note.begin(), note.end());
    std::vector<TTiffEntry> exif = {{ttExposureTime, tdRational, 1, Rationals({{1, 200}})}};
    if (exifNoteToo) exif.push_back({ttMakerNote, tdUndefined, 8, BytesOf("OWN NOTE")});
    return BuildTiff(false, {{{{ttImageWidth, tdLong, 1, Longs({8})},
                               {ttMake, tdAscii, 6, Ascii("Canon")},
                               {ttExifOffset, tdLong, 1, {}, 1},
                               {ttDNGVersion, tdByte, 4, {1, 4, 0, 0}},
                               {ttDNGPrivateData, tdByte, static_cast<int32_t>(kept.size()), kept}}},
                             {exif, false}});
}

}  // namespace lumivo::test
