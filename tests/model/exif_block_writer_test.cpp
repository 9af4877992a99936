// Writing the container as an Exif block: the exact layout, byte orders, the thumbnail, and a
// maker note that keeps the offset it was loaded from.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "exif/base/exif_exceptions.h"
#include "exif/model/exif_data.h"
#include "exif/platform/file_stream.h"
#include "exif/tiff/tag_ids.h"
#include "support/jpeg_fixtures.h"
#include "support/test_support.h"
#include "support/tiff_builder.h"
#include "support/tiff_layout.h"

namespace lumivo {
namespace {

using test::Bytes;
using test::TTiffDir;
using test::TTiffEntry;

// Writes the container with SaveToStream into memory and returns the whole stream: the bare Exif
// block, with no JPEG around it.
Bytes Saved(TExifData& data) {
    TMemoryStream stream;
    data.SaveToStream(stream);
    return test::ContentOf(stream);
}

// The counterpart of Saved: reads a block in the form SaveToStream writes.
void Load(TExifData& data, const Bytes& block) {
    auto stream = test::StreamOf(block);
    data.LoadFromStream(*stream);
}

// Reads four bytes starting at at, most significant first when big is true; bytes 8, 0, 0, 0 give
// 8 in little-endian order. at + 3 must lie inside b.
uint32_t U32(const Bytes& b, size_t at, bool big) {
    return big ? uint32_t{b[at]} << 24 | uint32_t{b[at + 1]} << 16 | uint32_t{b[at + 2]} << 8 | b[at + 3]
               : uint32_t{b[at + 3]} << 24 | uint32_t{b[at + 2]} << 16 | uint32_t{b[at + 1]} << 8 | b[at];
}

struct TLayoutCase {
    const char* name;
    TEndianness endianness;
    std::string make;
    Bytes expected;
};

// Case one: 8 header bytes, a zero entry count and a zero next pointer, 14 bytes in all. Case two:
// 8 + 2 + 12 + 4 = 26, so "Canon\0" follows at 0x1A for 32 bytes. In case four, "Abc\0" fills the
// four-byte value field, and the block ends after the next pointer at 26 bytes.
TEST(ExifBlockWriter, WritesTheExactLayout) {
    const TLayoutCase cases[] = {
        {"empty container: header and an IFD0 without entries",
         SmallEndian,
         "",
         {'I', 'I', 0x2A, 0, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"one string, little-endian", SmallEndian, "Canon", {'I', 'I', 0x2A, 0,    8,   0,   0,   0,
                                                             1,   0,   0x0F, 0x01, 2,   0,   6,   0,
                                                             0,   0,   0x1A, 0,    0,   0,   0,   0,
                                                             0,   0,   'C',  'a',  'n', 'o', 'n', 0}},
        {"one string, big-endian", BigEndian, "Canon", {'M',  'M', 0, 0x2A, 0,   0,   0,   8,   0,   1, 0x01,
                                                        0x0F, 0,   2, 0,    0,   0,   6,   0,   0,   0, 0x1A,
                                                        0,    0,   0, 0,    'C', 'a', 'n', 'o', 'n', 0}},
        {"four bytes stay in the entry", SmallEndian, "Abc", {'I', 'I',  0x2A, 0, 8, 0, 0, 0, 1,
                                                              0,   0x0F, 0x01, 2, 0, 4, 0, 0, 0,
                                                              'A', 'b',  'c',  0, 0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TExifData data;
        data.SetEndianness(c.endianness);
        data.SetCameraMake(c.make);
        EXPECT_EQ(Saved(data), c.expected);
    }
}

TEST(ExifBlockWriter, NumbersFollowTheByteOrderAndSubDirectoriesGetPointers) {
    for (TEndianness endianness : {SmallEndian, BigEndian}) {
        SCOPED_TRACE(endianness == BigEndian ? "big-endian" : "little-endian");
        TExifData data;
        data.SetEndianness(endianness);
        data.SetExposureTime(TTiffLongWordFraction::Create(1, 200));
        // 48 degrees, 51 minutes and 30 seconds north, which reads back as "48,51,30N".
        data.GPSLatitude().Assign(48u, 51u, 30u, ltNorth);
        data.SetInteropTypeName("R98");
        Bytes block = Saved(data);

        TExifData loaded;
        Load(loaded, block);
        EXPECT_EQ(loaded.Endianness(), endianness);
        EXPECT_EQ(loaded.ExposureTime(), TTiffLongWordFraction::Create(1, 200));
        EXPECT_EQ(loaded.GPSLatitude().AsString(), "48,51,30N");
        EXPECT_EQ(loaded.InteropTypeName(), "R98");
        // The pointers were made for the directories written, as one LONG each.
        for (auto [kind, id] : {std::pair{esGeneral, ttExifOffset},
                                {esGeneral, ttGPSOffset},
                                std::pair{esDetails, ttInteropOffset}}) {
            TExifTag* pointer = loaded.GetSection(kind).Find(id);
            ASSERT_NE(pointer, nullptr) << id;
            EXPECT_EQ(pointer->DataType(), tdLong);
            EXPECT_EQ(pointer->ElementCount(), 1);
        }
    }
}

// Pointers added by hand to empty directories: the 32 bytes match the single-string layout above,
// so no pointer or sub-directory was written, and the save also removes both entries from the
// container itself.
TEST(ExifBlockWriter, PointersOfEmptyDirectoriesAreDropped) {
    TExifData data;
    data.SetCameraMake("Canon");
    data.GetSection(esGeneral).AddOrUpdate(ttExifOffset, tdLong, 1);
    data.GetSection(esGeneral).AddOrUpdate(ttGPSOffset, tdLong, 1);
    EXPECT_EQ(Saved(data).size(), 32u);
    EXPECT_EQ(data.GetSection(esGeneral).Find(ttExifOffset), nullptr);
    EXPECT_EQ(data.GetSection(esGeneral).Find(ttGPSOffset), nullptr);
}

TEST(ExifBlockWriter, ThumbnailIsTheLastThingOfIFD1) {
    TExifData data;
    data.SetCameraMake("Canon");
    auto picture = test::StreamOf(test::ReadFile(test::CorpusDir() / "jpeg" / "Canon_40D.jpg"));
    data.CreateThumbnail(*picture, 160, 120);
    Bytes thumbnail = data.Thumbnail().Bytes();
    Bytes block = Saved(data);

    TExifData loaded;
    Load(loaded, block);
    TExifSection& ifd1 = loaded.GetSection(esThumbnail);
    // Tag 259 is TIFF's Compression; 6 is the JPEG compression used for Exif thumbnails.
    EXPECT_EQ(ifd1.GetWordValue(259, 0, 0), 6);
    uint32_t offset = ifd1.GetLongWordValue(ttJPEGInterchangeFormat, 0, 0);
    uint32_t length = ifd1.GetLongWordValue(ttJPEGInterchangeFormatLength, 0, 0);
    ASSERT_EQ(length, thumbnail.size());
    // The offset plus the length equals the block's size, so the thumbnail's bytes are the last
    // bytes of the block.
    EXPECT_EQ(offset + length, block.size());
    EXPECT_TRUE(std::equal(thumbnail.begin(), thumbnail.end(), block.begin() + offset));
    // IFD0's next pointer leads to IFD1.
    uint16_t entries = static_cast<uint16_t>(block[8] | block[9] << 8);
    // The next pointer follows the count and 12 bytes per entry.
    uint32_t next = U32(block, 8 + 2 + 12 * size_t{entries}, false);
    // Non-zero and past IFD0's start, so it leads to IFD1.
    EXPECT_GT(next, 8u);
    ASSERT_TRUE(loaded.HasThumbnail());
    EXPECT_EQ(loaded.Thumbnail().Bytes(), thumbnail);
}

// An orientation alone, with no image data, does not make IFD1: after IFD0's one Make entry, at 8
// + 2 + 12 = 22, the next pointer is 0.
TEST(ExifBlockWriter, WithoutAThumbnailIFD1IsNotWritten) {
    TExifData data;
    data.SetCameraMake("Canon");
    data.SetThumbnailOrientation(toTopLeft);
    Bytes block = Saved(data);
    EXPECT_EQ(U32(block, 8 + 2 + 12, false), 0u);
}

// 61440 bytes is the size bound; the noisy 320 x 240 picture exceeds it. The checks on data, not
// just loaded, show that saving replaces the container's own thumbnail with a 160 x 120 one.
TEST(ExifBlockWriter, OversizedThumbnailIsShrunkToTheStandardBox) {
    TExifData data;
    data.SetCameraMake("Canon");
    TJPEGImage big;
    auto noise = test::StreamOf(test::NoiseJPEG(320, 240, 100));
    big.LoadFromStream(*noise);
    ASSERT_GT(big.Bytes().size(), 61440u);
    data.SetThumbnail(&big);
    Bytes block = Saved(data);
    EXPECT_EQ(data.Thumbnail().Width(), 160);
    EXPECT_EQ(data.Thumbnail().Height(), 120);
    TExifData loaded;
    Load(loaded, block);
    EXPECT_EQ(loaded.Thumbnail().Width(), 160);
    EXPECT_LE(loaded.Thumbnail().Bytes().size(), 61440u);
}

// A save may change the container, for example by dropping empty pointers or shrinking the
// thumbnail, but a second save must still write exactly the same bytes as the first.
TEST(ExifBlockWriter, SavingTwiceGivesTheSameBytes) {
    for (const auto& file : test::CorpusJpegs()) {
        SCOPED_TRACE(file.filename().string());
        TExifData data;
        data.LoadFromGraphic(file.string());
        Bytes first = Saved(data);
        EXPECT_EQ(Saved(data), first);
    }
}

// An Exif block whose maker note lies at a chosen offset, with IFD0 holding the given strings.
Bytes WithNoteAt(uint32_t noteOffset, const Bytes& note, const std::string& description = "",
                 const std::string& copyright = "") {
    std::vector<TTiffEntry> ifd0 = {{271, tdAscii, 6, test::Ascii("Canon")}};
    if (!description.empty())
        ifd0.push_back(
            {270, tdAscii, static_cast<int32_t>(description.size() + 1), test::Ascii(description)});
    if (!copyright.empty())
        ifd0.push_back({33432, tdAscii, static_cast<int32_t>(copyright.size() + 1), test::Ascii(copyright)});
    // Its last field leads to the second directory, the Exif one, which holds only the maker note.
    ifd0.push_back({ttExifOffset, tdLong, 1, {}, 1});
    // The note entry carries no bytes of its own, just its data offset noteOffset; the note itself
    // is appended below.
    Bytes tiff = test::BuildTiff(
        false,
        {{ifd0},
         {{{ttMakerNote, tdUndefined, static_cast<int32_t>(note.size()), {}, -1, noteOffset}}, false}});
    // The directories must end before noteOffset, because otherwise the resize below would cut
    // into them.
    if (tiff.size() > noteOffset) throw std::logic_error("the directories reach the maker note");
    // Pads with zeros up to noteOffset, so the note starts exactly where its entry says.
    tiff.resize(noteOffset);
    tiff.insert(tiff.end(), note.begin(), note.end());
    return tiff;
}

// Byte i is i * 7 + 1 modulo 256 (1, 8, 15, ...), so neighbouring bytes differ and a copy shifted
// by even one byte does not compare equal.
Bytes NoteBytes(size_t size) {
    Bytes note(size);
    for (size_t i = 0; i < size; ++i) note[i] = static_cast<uint8_t>(i * 7 + 1);
    return note;
}

// A note loaded at 0x300 (768) must be written back at 0x300, because its inner offsets may count
// from there.
TEST(ExifBlockWriter, MakerNoteKeepsItsOffset) {
    Bytes note = NoteBytes(64);
    TExifData data;
    Load(data, WithNoteAt(0x300, note));
    Bytes block = Saved(data);
    ASSERT_GE(block.size(), 0x300 + note.size());
    EXPECT_TRUE(std::equal(note.begin(), note.end(), block.begin() + 0x300));
    TExifData loaded;
    Load(loaded, block);
    TExifTag* saved = loaded.GetSection(esDetails).Find(ttMakerNote);
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(saved->OriginalDataOffset(), 0x300u);
}

// The header's IFD0 pointer must then be 712 + 100 = 812, the first byte after the note.
TEST(ExifBlockWriter, DirectoriesThatWouldCrossTheMakerNoteMoveBehindIt) {
    // Two long strings make IFD0 reach past the note at 712: IFD0 itself moves behind the note,
    // and the header must say where it went.
    const std::string longText(12000, 'x');
    Bytes note = NoteBytes(100);
    TExifData data;
    Load(data, WithNoteAt(712, note));
    data.SetImageDescription(longText);
    data.SetCopyright(std::string(12000, 'y'));
    Bytes block = Saved(data);
    EXPECT_TRUE(std::equal(note.begin(), note.end(), block.begin() + 712));
    EXPECT_EQ(U32(block, 4, false), 712u + note.size());

    TExifData loaded;
    Load(loaded, block);
    EXPECT_EQ(loaded.CameraMake(), "Canon");
    EXPECT_EQ(loaded.ImageDescription(), longText);
    TExifTag* saved = loaded.GetSection(esDetails).Find(ttMakerNote);
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(saved->OriginalDataOffset(), 712u);
    EXPECT_EQ(Bytes(saved->DataBytes(), saved->DataBytes() + saved->DataSize()), note);
}

// A schema of 0x100 moves the note that much earlier: 0x400 - 0x100 = 0x300. After the save the
// schema reads 0, so a second save would not move it again.
TEST(ExifBlockWriter, OffsetSchemaMovesThePinnedNoteBackAndIsUsedUp) {
    Bytes note = NoteBytes(32);
    TExifData data;
    Load(data, WithNoteAt(0x400, note));
    data.SetOffsetSchema(0x100);
    Bytes block = Saved(data);
    EXPECT_TRUE(std::equal(note.begin(), note.end(), block.begin() + 0x300));
    EXPECT_EQ(data.OffsetSchema(), TLongIntTagValue(0));
}

TEST(ExifBlockWriter, AFarOffsetFromTheFileIsNotFilledWithZeros) {
    // The offset schema comes from the file: one that puts the note 1.5 GB away must not make the
    // writer build a block that large.
    Bytes note = NoteBytes(32);
    TExifData data;
    Load(data, WithNoteAt(0x400, note));
    // Moved by this amount, the note would land at a negative position; the block still stays
    // under 4096 bytes and the note reads back whole.
    data.SetOffsetSchema(-1500000000);
    Bytes block = Saved(data);
    EXPECT_LT(block.size(), 4096u);
    TExifData loaded;
    Load(loaded, block);
    TExifTag* saved = loaded.GetSection(esDetails).Find(ttMakerNote);
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(Bytes(saved->DataBytes(), saved->DataBytes() + saved->DataSize()), note);
    // The container still says where the note's offsets hold.
    EXPECT_EQ(data.OffsetSchema(), TLongIntTagValue(-1500000000));
}

// One odd-length value for one directory; size() is the value's byte count, ASCII terminator
// included.
struct TOddValueCase {
    const char* name;
    TExifSectionKind section;
    TTiffTagID id;
    TTiffDataType type;
    Bytes data;
};

// A thumbnail of a real picture, so that IFD1 and its data are written too.
void GiveThumbnail(TExifData& data) {
    auto picture = test::StreamOf(test::ReadFile(test::CorpusDir() / "jpeg" / "Canon_40D.jpg"));
    data.CreateThumbnail(*picture, 160, 120);
}

// Every value has an odd length: "Canon1" is 6 characters plus a zero, 7 bytes. Each case checks,
// in both byte orders, that nothing after the value starts at an odd offset, and that the padding
// byte is zero.
TEST(ExifBlockWriter, EveryDirectoryAndLongerValueStartsAtAnEvenOffset) {
    const TOddValueCase cases[] = {
        {"seven ASCII bytes in IFD0", esGeneral, ttImageDescription, tdAscii, test::Ascii("Canon1")},
        {"five undefined bytes in the Exif directory",
         esDetails,
         ttUserComment,
         tdUndefined,
         {1, 2, 3, 4, 5}},
        {"nine ASCII bytes in the GPS directory", esGPS, ttGPSMapDatum, tdAscii, test::Ascii("WGS-84xx")},
        {"five ASCII bytes in the interoperability directory", esInterop, ttInteropIndex, tdAscii,
         test::Ascii("R98x")},
        {"eleven ASCII bytes in IFD1", esThumbnail, ttImageDescription, tdAscii, test::Ascii("thumbnail!")},
    };
    for (TEndianness endianness : {SmallEndian, BigEndian}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) +
                         (endianness == BigEndian ? ", big-endian" : ", little-endian"));
            // Guards the table itself, since an even-length value would prove nothing about
            // padding.
            ASSERT_EQ(c.data.size() % 2, 1u);
            TExifData data;
            data.SetEndianness(endianness);
            // Something of every directory, so that each one follows the odd value somewhere.
            data.SetCameraMake("Canon");
            data.SetExposureTime(TTiffLongWordFraction::Create(1, 200));
            data.GPSLatitude().Assign(48u, 51u, 30u, ltNorth);
            data.SetInteropTypeName("R98");
            GiveThumbnail(data);
            // The count is the byte size, one element per byte for ASCII and undefined data.
            data.GetSection(c.section).AddOrUpdate(c.id, c.type, static_cast<int32_t>(c.data.size()),
                                                   c.data.data());
            Bytes block = Saved(data);

            EXPECT_EQ(test::OddParts(block), std::vector<std::string>{});
            bool found = false;
            for (const test::TPlacedPart& part : test::PlacedParts(block)) {
                // Matching on both tag and size picks out this value's own data and no other part
                // with the same tag.
                if (part.Tag != c.id || part.Size != c.data.size()) continue;
                found = true;
                EXPECT_TRUE(std::equal(c.data.begin(), c.data.end(), block.begin() + part.Offset));
                // The byte that keeps what follows even is a zero.
                ASSERT_LT(part.Offset + part.Size, block.size());
                EXPECT_EQ(block[part.Offset + part.Size], 0);
            }
            EXPECT_TRUE(found);
            TExifData loaded;
            Load(loaded, block);
            TExifTag* tag = loaded.GetSection(c.section).Find(c.id);
            ASSERT_NE(tag, nullptr);
            EXPECT_EQ(Bytes(tag->DataBytes(), tag->DataBytes() + tag->DataSize()), c.data);
            // The thumbnail also reads back intact, so the padding did not shift IFD1's data.
            EXPECT_EQ(loaded.Thumbnail().Bytes(), data.Thumbnail().Bytes());
        }
    }
}

// The note stays where it was loaded, even at an odd offset or with an odd length, while
// everything written after it is aligned.
TEST(ExifBlockWriter, PinnedNoteKeepsItsOddPlaceAndWhatFollowsItStartsEven) {
    struct TCase {
        const char* name;
        uint32_t noteAt;
        size_t noteSize;
    };
    // Long strings make IFD0 reach past the note, so it moves behind it.
    const TCase cases[] = {{"an odd-length note at an even offset", 712, 101},
                           {"an even-length note at an odd offset", 713, 100}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes note = NoteBytes(c.noteSize);
        TExifData data;
        Load(data, WithNoteAt(c.noteAt, note));
        data.SetImageDescription(std::string(12000, 'x'));
        data.SetCopyright(std::string(12000, 'y'));
        Bytes block = Saved(data);
        EXPECT_TRUE(std::equal(note.begin(), note.end(), block.begin() + c.noteAt));
        // (noteAt + noteSize + 1) / 2 * 2 rounds the note's end up to even: 712 + 101 = 813
        // becomes 814, and so does 713 + 100 = 813.
        EXPECT_EQ(U32(block, 4, false), (c.noteAt + c.noteSize + 1) / 2 * 2);
        std::vector<std::string> odd;
        for (const test::TPlacedPart& part : test::PlacedParts(block))
            if (part.Offset % 2 != 0 && part.Tag != ttMakerNote) odd.push_back(part.What);
        EXPECT_EQ(odd, std::vector<std::string>{});
        TExifData loaded;
        Load(loaded, block);
        TExifTag* saved = loaded.GetSection(esDetails).Find(ttMakerNote);
        ASSERT_NE(saved, nullptr);
        EXPECT_EQ(saved->OriginalDataOffset(), c.noteAt);
    }
}

// An Exif block whose IFD1 describes an uncompressed thumbnail in one strip, as some older
// cameras write it.
Bytes WithStripThumbnail() {
    // 4 x 2 pixels with three 8-bit samples give 4 * 2 * 3 = 24 bytes, the strip byte count;
    // Compression 1 and Photometric 2 mean uncompressed RGB in TIFF.
    const std::vector<TTiffEntry> ifd1 = {
        {ttImageWidth, tdShort, 1, test::Shorts({4})},
        {ttImageLength, tdShort, 1, test::Shorts({2})},
        {ttBitsPerSample, tdShort, 3, test::Shorts({8, 8, 8})},
        {ttCompression, tdShort, 1, test::Shorts({1})},
        {ttPhotometricInterpretation, tdShort, 1, test::Shorts({2})},
        {ttStripOffsets, tdLong, 1, {}, -1, 8},
        {ttSamplesPerPixel, tdShort, 1, test::Shorts({3})},
        {ttRowsPerStrip, tdShort, 1, test::Shorts({2})},
        {ttStripByteCounts, tdLong, 1, test::Longs({24})},
        {ttXResolution, tdRational, 1, test::Rationals({{180, 1}})},
        {ttYResolution, tdRational, 1, test::Rationals({{180, 1}})},
        {ttPlanarConfiguration, tdShort, 1, test::Shorts({1})},
        {ttResolutionUnit, tdShort, 1, test::Shorts({2})},
    };
    return test::BuildTiff(false, {{{{ttMake, tdAscii, 6, test::Ascii("Canon")}}}, {ifd1}});
}

// Whether the new thumbnail comes from CreateThumbnail or from SetThumbnail, replacing a strip
// thumbnail must drop every strip tag from IFD1 and set Compression to 6, while the loaded
// resolution stays.
TEST(ExifThumbnail, AJPEGThumbnailsDirectoryKeepsNoStripTags) {
    const TTiffTagID stripTags[] = {ttStripOffsets,       ttStripByteCounts, ttRowsPerStrip,
                                    ttBitsPerSample,      ttSamplesPerPixel, ttPhotometricInterpretation,
                                    ttPlanarConfiguration};
    struct TCase {
        const char* name;
        void (*give)(TExifData&);
    };
    const TCase cases[] = {{"made from a picture", GiveThumbnail},
                           {"set from an image", [](TExifData& data) {
                                TJPEGImage image;
                                image.LoadFromStream(*test::StreamOf(test::NoiseJPEG(40, 30)));
                                data.SetThumbnail(&image);
                            }}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TExifData data;
        Load(data, WithStripThumbnail());
        // The strip tags were read in, so their absence after the save comes from replacing the
        // thumbnail.
        ASSERT_NE(data.GetSection(esThumbnail).Find(ttStripOffsets), nullptr);
        c.give(data);
        TExifData loaded;
        Load(loaded, Saved(data));
        TExifSection& ifd1 = loaded.GetSection(esThumbnail);
        for (TTiffTagID id : stripTags) EXPECT_EQ(ifd1.Find(id), nullptr) << id;
        EXPECT_EQ(ifd1.GetWordValue(ttCompression, 0, 0), 6);
        // What the source said of the resolution stays.
        EXPECT_EQ(ifd1.GetFractionValue(ttXResolution, 0), TTiffLongWordFraction::Create(180, 1));
        EXPECT_EQ(ifd1.GetFractionValue(ttYResolution, 0), TTiffLongWordFraction::Create(180, 1));
        ASSERT_TRUE(loaded.HasThumbnail());
        EXPECT_EQ(loaded.Thumbnail().Bytes(), data.Thumbnail().Bytes());
    }
}

// With no loaded IFD1, the directory written for a new thumbnail gives 72/1 on both axes and
// ResolutionUnit 2, inches in TIFF.
TEST(ExifThumbnail, ADirectoryMadeForANewThumbnailStatesItsResolution) {
    TExifData data;
    data.SetCameraMake("Canon");
    GiveThumbnail(data);
    TExifData loaded;
    Load(loaded, Saved(data));
    TExifSection& ifd1 = loaded.GetSection(esThumbnail);
    EXPECT_EQ(ifd1.GetFractionValue(ttXResolution, 0), TTiffLongWordFraction::Create(72, 1));
    EXPECT_EQ(ifd1.GetFractionValue(ttYResolution, 0), TTiffLongWordFraction::Create(72, 1));
    EXPECT_EQ(ifd1.GetWordValue(ttResolutionUnit, 0, 0), 2);
    EXPECT_EQ(ifd1.GetWordValue(ttCompression, 0, 0), 6);
    EXPECT_TRUE(loaded.HasThumbnail());
}

// 160 x 120 fits exactly and 100 x 100 is smaller, so both stay; 320 x 240 halves to 160 x 120,
// and 200 x 100 is scaled by 160/200 = 0.8 to 160 x 80, which keeps the aspect ratio.
TEST(ExifThumbnail, StandardizingShrinksOnlyWhatIsLargerThanTheBox) {
    struct TCase {
        int width, height, expectedWidth, expectedHeight;
    };
    const TCase cases[] = {
        {160, 120, 160, 120}, {100, 100, 100, 100}, {320, 240, 160, 120}, {200, 100, 160, 80}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        // Red follows x, so the picture is not one flat colour.
        Bytes picture = test::EncodeJPEG(c.width, c.height, [](int x, int, uint8_t rgb[3]) {
            rgb[0] = static_cast<uint8_t>(x);
            rgb[1] = 128;
            rgb[2] = 64;
        });
        TJPEGImage image;
        image.LoadFromStream(*test::StreamOf(picture));
        TExifData data;
        data.SetThumbnail(&image);
        data.StandardizeThumbnail();
        EXPECT_EQ(data.Thumbnail().Width(), c.expectedWidth);
        EXPECT_EQ(data.Thumbnail().Height(), c.expectedHeight);
        // What fits is kept byte for byte rather than encoded again.
        if (c.width == c.expectedWidth) {
            EXPECT_EQ(data.Thumbnail().Bytes(), picture);
        }
    }
}

}  // namespace
}  // namespace lumivo
