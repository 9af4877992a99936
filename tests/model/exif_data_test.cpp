// The Exif container: change accounting, loading Exif blocks, thumbnails and maker notes.
#include "exif/model/exif_data.h"

#include <gtest/gtest.h>

#include <random>

#include "exif/base/exif_exceptions.h"
#include "exif/base/jpeg_header_parser.h"
#include "support/test_support.h"
#include "support/tiff_builder.h"

namespace lumivo {
namespace {

using test::Bytes;
using test::TTiffDir;
using test::TTiffEntry;

// The six-byte Exif signature is prepended to a TIFF built by the support builder, giving the form
// an Exif segment carries. `big` selects big-endian byte order for the TIFF.
Bytes ExifBlock(bool big, const std::vector<TTiffDir>& dirs) {
    return test::Concat({test::BytesOf(std::string_view("Exif\0\0", 6)), test::BuildTiff(big, dirs)});
}

// The stream wraps the bytes only for the duration of the call. LoadFromStream reads everything it
// needs before returning.
void Load(TExifData& data, const Bytes& block) {
    auto stream = test::StreamOf(block);
    data.LoadFromStream(*stream);
}

// A maker-note directory of inline values: count, entries, next offset, in the given order.
Bytes NoteDirectory(bool big, const std::vector<std::pair<uint16_t, uint16_t>>& shortTags) {
    // put16 writes in the note's own byte order: with `big` the high byte comes first, so 0x0102
    // becomes 01 02, otherwise 02 01.
    auto put16 = [&](Bytes& out, uint16_t v) {
        out.push_back(static_cast<uint8_t>(big ? v >> 8 : v));
        out.push_back(static_cast<uint8_t>(big ? v : v >> 8));
    };
    Bytes out;
    put16(out, static_cast<uint16_t>(shortTags.size()));
    for (auto [id, value] : shortTags) {
        put16(out, id);
        // Each entry is a SHORT with count one, so its value sits inline in the first two bytes of
        // the four-byte value field and the remaining two are zero.
        put16(out, tdShort);
        // The count of one is written as a 32-bit integer in the same byte order as the rest of
        // the note.
        Bytes count = big ? Bytes{0, 0, 0, 1} : Bytes{1, 0, 0, 0};
        out.insert(out.end(), count.begin(), count.end());
        put16(out, value);
        put16(out, 0);
    }
    // Four zero bytes give a next-directory offset of zero, ending the chain after this single
    // directory.
    out.insert(out.end(), 4, 0);
    return out;
}

// An Exif block with a camera make and model and a maker note in the Exif sub-directory.
Bytes WithMakerNote(bool big, const std::string& make, const Bytes& note, const std::string& model = "M",
                    uint16_t noteType = tdUndefined) {
    // The ASCII counts are size + 1 to cover the terminating NUL, so "Acme" is stored with count
    // 5. The pointer entry names the second directory by index. That directory carries false and
    // so is reached only through the pointer, as the Exif sub-directory is.
    return ExifBlock(big, {{{{271, tdAscii, static_cast<int32_t>(make.size() + 1), test::Ascii(make)},
                             {272, tdAscii, static_cast<int32_t>(model.size() + 1), test::Ascii(model)},
                             {34665, tdLong, 1, {}, 1}}},
                           {{{37500, noteType, static_cast<int32_t>(note.size()), note}}, false}});
}

// Tag n holds 11·n. Reading 22 for tag 2 therefore shows the directory was found at the right
// place and read in the right byte order.
const std::vector<std::pair<uint16_t, uint16_t>> ThreeTags = {{1, 11}, {2, 22}, {3, 33}};

// A new container starts empty and unmodified, little-endian, with no thumbnail or maker note. Its
// maker-note class stays TUnrecognizedMakerNote until a load picks another.
TEST(ExifData, StartsEmptyWithItsDefaults) {
    TExifData data;
    EXPECT_TRUE(data.Empty());
    EXPECT_FALSE(data.Modified());
    EXPECT_EQ(data.Endianness(), SmallEndian);
    EXPECT_FALSE(data.HasMakerNote());
    EXPECT_FALSE(data.HasThumbnail());
    EXPECT_EQ(data.XMPWritePolicy(), xwUpdateIfExists);
    EXPECT_TRUE(data.EnforceASCII());
    EXPECT_TRUE(data.EnsureEnumsInRange());
    EXPECT_FALSE(data.AlwaysWritePreciseTimes());
    EXPECT_TRUE(data.RemovePaddingTagsOnSave());
    EXPECT_EQ(data.MakerNoteType(), &TUnrecognizedMakerNote);
}

// Nested BeginUpdate calls are counted. OnChange fires only when the outermost EndUpdate closes a
// batch that changed something, so two edits inside two levels give exactly one event.
TEST(ExifData, ReportsOneChangePerOutermostUpdate) {
    TExifData data;
    int changes = 0;
    data.OnChange = [&](TCustomExifData&) { ++changes; };
    data.BeginUpdate();
    data.BeginUpdate();
    data[esGeneral].SetStringValue(271, "Canon");
    data[esGeneral].SetWordValue(274, 0, 1);
    data.EndUpdate();
    EXPECT_EQ(changes, 0);
    data.EndUpdate();
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(data.Modified());
    // A batch that changes nothing raises no event.
    data.BeginUpdate();
    data.EndUpdate();
    EXPECT_EQ(changes, 1);
    // Outside a batch a change reports at once. Between them, these two calls raise exactly one
    // more event and leave the container modified.
    data.SetModified(false);
    data.SetEndianness(BigEndian);
    EXPECT_EQ(changes, 2);
    EXPECT_TRUE(data.Modified());
}

TEST(ExifData, AContainerWithOnlyAThumbnailIsNotEmpty) {
    TExifData source;
    ASSERT_TRUE(source.LoadFromGraphic((test::CorpusDir() / "jpeg" / "Canon_40D.jpg").string()));
    TExifData data;
    // SetThumbnail takes a pointer and counts as a change. Passing nullptr removes the thumbnail,
    // after which the container is empty again, so Empty considers the thumbnail as well as the
    // tags.
    data.SetThumbnail(&source.Thumbnail());
    EXPECT_TRUE(data.HasThumbnail());
    EXPECT_FALSE(data.Empty());
    EXPECT_TRUE(data.Modified());
    data.SetThumbnail(nullptr);
    EXPECT_TRUE(data.Empty());
}

// Four directories are built. IFD0 holds a make and a pointer to the third directory. IFD1 is
// chained after IFD0 and loads as the thumbnail section. The Exif directory holds a rational and a
// pointer to the fourth, interop directory. The last two carry false and are reached only through
// their pointers.
std::vector<TTiffDir> MainAndExif() {
    return {{{{271, tdAscii, 6, test::Ascii("Canon")}, {34665, tdLong, 1, {}, 2}}},
            {{{259, tdShort, 1, test::Shorts({6})}}},
            {{{33434, tdRational, 1, test::Rationals({{1, 125}})}, {40965, tdLong, 1, {}, 3}}, false},
            {{{1, tdAscii, 4, test::Ascii("R98")}}, false}};
}

TEST(ExifDataLoad, LoadsTheSectionsWithAndWithoutTheExifHeader) {
    for (bool big : {false, true}) {
        Bytes tiff = test::BuildTiff(big, MainAndExif());
        // Each byte order is loaded both as a bare TIFF and as the same TIFF behind the six-byte
        // signature, and LoadFromStream must accept either form.
        for (const Bytes& block :
             {tiff, test::Concat({test::BytesOf(std::string_view("Exif\0\0", 6)), tiff})}) {
            TExifData data;
            int changes = 0;
            data.OnChange = [&](TCustomExifData&) { ++changes; };
            Load(data, block);
            // A load is not an edit: it raises no OnChange and leaves Modified false.
            EXPECT_EQ(changes, 0);
            EXPECT_FALSE(data.Modified());
            // Endianness follows the byte order of the loaded TIFF header.
            EXPECT_EQ(data.Endianness(), big ? BigEndian : SmallEndian);
            EXPECT_EQ(data[esGeneral].GetStringValue(271), "Canon");
            EXPECT_EQ(data[esDetails].GetFractionValue(33434, 0), TTiffLongWordFraction::Create(1, 125));
            EXPECT_EQ(data[esInterop].GetStringValue(1), "R98");
            EXPECT_EQ(data[esThumbnail].GetWordValue(259, 0, 0), 6);
            EXPECT_FALSE(data.HasThumbnail());  // no tag 513: nothing to load
        }
    }
}

TEST(ExifDataLoad, SubDirectoriesAreOnlyReachedThroughTheirPointers) {
    std::vector<TTiffDir> dirs = MainAndExif();
    dirs[0].entries.pop_back();  // IFD0 loses tag 34665
    TExifData data;
    // Without the pointer the Exif and interop directories are still present in the bytes but
    // unreachable, so both sections stay empty.
    Load(data, ExifBlock(false, dirs));
    EXPECT_EQ(data[esDetails].Count(), 0);
    EXPECT_EQ(data[esInterop].Count(), 0);
}

TEST(ExifDataLoad, AnInvalidHeaderRaisesAndLeavesTheContainerEmpty) {
    TExifData data;
    data[esGeneral].SetStringValue(271, "x");
    // The signature is present but the TIFF header is not valid, so the load throws. The tag set
    // before the load does not survive, and Modified is false afterwards.
    EXPECT_THROW(Load(data, test::BytesOf("Exif\0\0 not a tiff header")), EInvalidTiffData);
    EXPECT_TRUE(data.Empty());
    EXPECT_FALSE(data.Modified());
}

TEST(ExifDataLoad, TiffFilesTakeNoOrdinaryImageAsThumbnail) {
    // The second directory describes an ordinary image through an image-data offset, not a
    // thumbnail.
    std::vector<TTiffDir> dirs = {
        {{{256, tdShort, 1, test::Shorts({10})}, {271, tdAscii, 2, test::Ascii("C")}}},
        {{{256, tdShort, 1, test::Shorts({5})}, {273, tdLong, 1, test::Longs({8})}}}};
    TExifData data;
    auto stream = test::StreamOf(test::BuildTiff(false, dirs));
    // LoadFromGraphic receives a bare TIFF here and reads its first directory as the general
    // section.
    ASSERT_TRUE(data.LoadFromGraphic(*stream));
    EXPECT_EQ(data[esGeneral].Count(), 1);  // image width is no Exif tag of a TIFF file
    EXPECT_EQ(data[esThumbnail].Count(), 0);
    // MetadataInSource records which kinds of metadata the source held, independent of how many
    // tags were kept.
    EXPECT_TRUE(data.MetadataInSource().Contains(mkExif));
}

TEST(ExifDataLoad, AThumbnailThatIsNoJPEGIsDropped) {
    // The thumbnail offset points at bytes that hold no JPEG.
    std::vector<TTiffDir> dirs = {{{{271, tdAscii, 2, test::Ascii("C")}}},
                                  {{{513, tdLong, 1, test::Longs({8})}}}};
    TExifData data;
    Load(data, ExifBlock(false, dirs));
    // The tag itself stays in the thumbnail section; only the image it points to is dropped.
    EXPECT_EQ(data[esThumbnail].Count(), 1);
    EXPECT_FALSE(data.HasThumbnail());
}

TEST(ExifDataLoad, EmbeddedIPTCAndXMPBecomeLazyBlocks) {
    Bytes iptc = {0x1C, 0x02, 0x19, 0x00, 0x03, 'a', 'b', 'c'};
    Bytes xmp = test::BytesOf(
        "<?xpacket begin=\"\"?><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"/>");
    TExifData data;
    Load(data, ExifBlock(false, {{{{700, tdByte, static_cast<int32_t>(xmp.size()), xmp},
                                   {33723, tdUndefined, static_cast<int32_t>(iptc.size()), iptc}}}}));
    // The XMP and IPTC tags are not parsed during the load. Each is kept as a block to be parsed
    // when it is first read, and the IPTC then yields its one dataset.
    EXPECT_NE(data.EmbeddedIPTC().DataToLazyLoad(), nullptr);
    EXPECT_EQ(data.EmbeddedIPTC().Section(2).Find(25)->AsString(), "abc");
    EXPECT_NE(data.XMPPacket().DataToLazyLoad(), nullptr);
    // Clear(false) keeps the XMP packet and Clear(true) removes it. The embedded IPTC survives
    // both, so the flag governs only the XMP packet.
    data.Clear(false);
    EXPECT_FALSE(data.XMPPacket().Empty());
    EXPECT_FALSE(data.EmbeddedIPTC().Empty());
    data.Clear(true);
    EXPECT_TRUE(data.XMPPacket().Empty());
    EXPECT_FALSE(data.EmbeddedIPTC().Empty());
}

TEST(ExifDataMakerNote, HeaderlessNotesParseAndEmptyOnesAreUnrecognised) {
    TExifData data;
    // The make matches no registered class and the note has no header, so the plain directory is
    // taken as a headerless maker note.
    Load(data, WithMakerNote(false, "Acme", NoteDirectory(false, ThreeTags)));
    EXPECT_TRUE(data.HasMakerNote());
    EXPECT_EQ(data.MakerNoteType(), &THeaderlessMakerNote);
    EXPECT_EQ(data[esMakerNote].GetWordValue(2, 0, 0), 22);
    EXPECT_EQ(data.MakerNote().Class(), &THeaderlessMakerNote);

    TExifData garbage;
    // Forty 0xEE bytes read as an entry count of 0xEEEE = 61166, far more than 40 bytes can hold.
    // No tags load and the class falls back to unrecognised.
    Load(garbage, WithMakerNote(false, "Acme", Bytes(40, 0xEE)));
    EXPECT_EQ(garbage[esMakerNote].Count(), 0);
    EXPECT_EQ(garbage.MakerNoteType(), &TUnrecognizedMakerNote);
}

TEST(ExifDataMakerNote, AWrongByteOrderIsRetried) {
    TExifData data;
    // The block is little-endian but the note is big-endian. The load still reads the note's tags,
    // records big-endian order for it, and leaves no load errors.
    Load(data, WithMakerNote(false, "Acme", NoteDirectory(true, ThreeTags)));
    EXPECT_EQ(data[esMakerNote].GetWordValue(3, 0, 0), 33);
    EXPECT_EQ(data.MakerNote().Endianness(), BigEndian);
    EXPECT_TRUE(data[esMakerNote].LoadErrors().IsEmpty());
}

// Each case pairs a make, model and note header with the class and byte order the load must
// choose. bigBlock sets the order of the surrounding Exif block. Cases where that differs from the
// expected order, such as a little-endian note in a big-endian block, show that the class or model
// fixes the note's order, not the block.
TEST(ExifDataMakerNote, HeadersAndMakesChooseTheClass) {
    struct Case {
        const char* name;
        std::string make, model;
        Bytes note;
        bool bigBlock;
        TExifMakerNoteClass expected;
        TEndianness order;
    };
    Bytes little = NoteDirectory(false, ThreeTags), big = NoteDirectory(true, ThreeTags);
    const Case cases[] = {
        {"Canon", "Canon", "M", little, true, &TCanonMakerNote, SmallEndian},
        {"CaseMatters", "canon", "M", little, false, &THeaderlessMakerNote, SmallEndian},
        {"Nikon2", "NIKON CORPORATION", "M", little, false, &TNikonType2MakerNote, SmallEndian},
        {"Casio2BeatsCasio", "CASIO", "M",
         test::Concat({test::BytesOf(std::string_view("QVC\0\0\0", 6)), big}), true, &TCasio2MakerNote,
         BigEndian},
        {"PanasonicIsLittle", "X", "M",
         test::Concat({test::BytesOf(std::string_view("Panasonic\0\0\0", 12)), little}), true,
         &TPanasonicMakerNote, SmallEndian},
        {"Pentax", "X", "M", test::Concat({test::BytesOf(std::string_view("AOC\0", 4)), little}), false,
         &TPentaxMakerNote, SmallEndian},
        {"Nikon1", "X", "M", test::Concat({test::BytesOf(std::string_view("Nikon\0\1\0", 8)), little}), false,
         &TNikonType1MakerNote, SmallEndian},
        {"SonyA100IsBig", "SONY", "DSLR-A100",
         test::Concat({test::BytesOf(std::string_view("SONY DSC \0\0\0", 12)), big}), false, &TSonyMakerNote,
         BigEndian},
        {"SonyOtherIsLittle", "SONY", "DSC-W1",
         test::Concat({test::BytesOf(std::string_view("SONY DSC \0\0\0", 12)), little}), true,
         &TSonyMakerNote, SmallEndian},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TExifData data;
        Load(data, WithMakerNote(c.bigBlock, c.make, c.note, c.model));
        EXPECT_EQ(data.MakerNoteType(), c.expected);
        EXPECT_EQ(data.MakerNote().Endianness(), c.order);
        // Tag 1 reads 11 in every case, so the directory was found after each header and read in
        // the chosen order.
        EXPECT_EQ(data[esMakerNote].GetWordValue(1, 0, 0), 11);
    }
}

TEST(ExifDataMakerNote, ByteNotesAreNeverRecognised) {
    // This header is the same one that selects TPanasonicMakerNote in an undefined-type note, but
    // here the note is stored as BYTE.
    Bytes note = test::Concat(
        {test::BytesOf(std::string_view("Panasonic\0\0\0", 12)), NoteDirectory(false, ThreeTags)});
    TExifData data;
    Load(data, WithMakerNote(true, "X", note, "M", tdByte));
    // With a BYTE note the class stays headerless, yet HasMakerNote reports false.
    EXPECT_EQ(data.MakerNoteType(), &THeaderlessMakerNote);
    EXPECT_FALSE(data.HasMakerNote());
}

TEST(ExifDataMakerNote, NikonType3CountsFromItsOwnTiffHeader) {
    // "Nikon" 00 02 10 00 00, then a big-endian TIFF header whose directory lies at 8, then a
    // directory whose rational lies outside it.
    Bytes note = test::BytesOf(std::string_view("Nikon\0\2\x10\0\0", 10));
    // Offsets count from this "MM" header. The rational lies at 8 header bytes + 2 count bytes + 2
    // × 12 entry bytes + 4 next-offset bytes = 38, where 3 and 2 give 3/2.
    Bytes tiff = {'M', 'M', 0, 0x2A, 0, 0, 0, 8,                      //
                  0,   2,                                             //
                  0,   4,   0, 2,    0, 0, 0, 4, 'F', 'I', 'N', 'E',  // Quality, inline
                  0,   134, 0, 5,    0, 0, 0, 1, 0,   0,   0,   38,   // DigitalZoom at TIFF offset 38
                  0,   0,   0, 0,                                     //
                  0,   0,   0, 3,    0, 0, 0, 2};
    note.insert(note.end(), tiff.begin(), tiff.end());
    TExifData data;
    Load(data, WithMakerNote(false, "NIKON", note));
    ASSERT_EQ(data.MakerNoteType(), &TNikonType3MakerNote);
    auto& nikon = dynamic_cast<TNikonType3MakerNoteObject&>(data.MakerNote());
    EXPECT_EQ(nikon.Endianness(), BigEndian);
    // doFromIFDStart means offsets like the 38 above are resolved against the note's own header,
    // not against the Exif block.
    EXPECT_EQ(nikon.DataOffsetsType(), doFromIFDStart);
    EXPECT_EQ(nikon.Quality(), "FINE");
    EXPECT_EQ(nikon.DigitalZoom(), TTiffLongWordFraction::Create(3, 2));
    // Properties whose tags are absent read as empty text and a 0/0 fraction instead of failing.
    EXPECT_EQ(nikon.SerialNumber(), "");
    EXPECT_EQ(nikon.MiscRatio(), (TTiffLongWordFraction{0, 0}));
}

TEST(ExifDataMakerNote, RemovalResetsTheClass) {
    TExifData data;
    Load(data, WithMakerNote(false, "Canon", NoteDirectory(false, ThreeTags)));
    // The note is read once before removal, so the reset is checked on a container whose note has
    // been accessed.
    data.MakerNote();
    data.RemoveMakerNote();
    EXPECT_EQ(data.MakerNoteType(), &TUnrecognizedMakerNote);
    EXPECT_FALSE(data.HasMakerNote());
    // After removal the maker-note section has nothing a class can build from, so Create throws
    // EInvalidMakerNoteFormat.
    EXPECT_THROW(TCanonMakerNote.Create(data[esMakerNote]), EInvalidMakerNoteFormat);
}

TEST(MakerNoteRegistry, RegisteringMovesAndTheLastIsTestedFirst) {
    // The registry is a shared global list. It is copied here and restored at the end so other
    // tests see the original order.
    auto saved = MakerNoteRegistry();
    EXPECT_EQ(saved.front(), &TCasioMakerNote);
    EXPECT_EQ(saved.back(), &TCasio2MakerNote);
    // mtTestForFirst puts the class at the back and mtTestForLast at the front, so the back of the
    // list is tried first. Registering an existing class again moves it and never duplicates it.
    RegisterMakerNoteType(&TCanonMakerNote, mtTestForFirst);
    EXPECT_EQ(MakerNoteRegistry().back(), &TCanonMakerNote);
    EXPECT_EQ(std::count(MakerNoteRegistry().begin(), MakerNoteRegistry().end(), &TCanonMakerNote), 1);
    RegisterMakerNoteType(&TCanonMakerNote, mtTestForLast);
    EXPECT_EQ(MakerNoteRegistry().front(), &TCanonMakerNote);
    UnregisterMakerNoteType(&TCanonMakerNote);
    EXPECT_EQ(std::count(MakerNoteRegistry().begin(), MakerNoteRegistry().end(), &TCanonMakerNote), 0);
    // A null class is passed to check that the call returns without throwing; the list is restored
    // right after.
    RegisterMakerNoteType(nullptr, mtTestForFirst);
    MakerNoteRegistry() = saved;
}

TEST(ExifData, AssignCopiesTheSectionsOnly) {
    TExifData source;
    ASSERT_TRUE(source.LoadFromGraphic((test::CorpusDir() / "jpeg" / "Canon_40D.jpg").string()));
    TExifData copy;
    // Assign copies the sections but not the thumbnail. Assign(nullptr) empties the copy.
    copy.Assign(&source);
    EXPECT_EQ(copy[esGeneral].GetStringValue(271), "Canon");
    EXPECT_EQ(copy[esDetails].Count(), source[esDetails].Count());
    EXPECT_FALSE(copy.HasThumbnail());
    copy.Assign(nullptr);
    EXPECT_TRUE(copy.Empty());
}

TEST(ExifData, RemovesPaddingTagsFromEverySection) {
    TExifData data;
    // Each padding tag is four bytes. Because RemovePaddingTags clears every section, the
    // container ends empty.
    data[esGeneral].Add(PaddingTagID, tdUndefined, 4)->SetAsPadding(4);
    data[esDetails].Add(PaddingTagID, tdUndefined, 4)->SetAsPadding(4);
    data.RemovePaddingTags();
    EXPECT_TRUE(data.Empty());
}

TEST(ExifDataGraphics, LoadsFromPSDAndReportsWhatItFound) {
    Bytes exif =
        test::Concat({test::BytesOf(std::string_view("Exif\0\0", 6)), test::BuildTiff(false, MainAndExif())});
    // Two image resources are built: one holding the Exif block with its signature, and one
    // holding an XMP packet.
    Bytes resources =
        test::SavedBlocks({test::AdobeBlock(1058, exif), test::AdobeBlock(1060, test::XMPPayload())});
    Bytes psd = test::PsdFile(resources);
    TExifData data;
    auto stream = test::StreamOf(psd);
    ASSERT_TRUE(data.LoadFromGraphic(*stream));
    EXPECT_EQ(data[esGeneral].GetStringValue(271), "Canon");
    EXPECT_TRUE(data.MetadataInSource().Contains(mkExif));
    EXPECT_TRUE(data.MetadataInSource().Contains(mkXMP));
    // A stream starting with a GIF signature is not read. LoadFromGraphic returns false and the
    // earlier PSD data is cleared.
    auto gif = test::StreamOf(test::BytesOf("GIF89a"));
    EXPECT_FALSE(data.LoadFromGraphic(*gif));
    EXPECT_TRUE(data.Empty());
}

TEST(ExifDataGraphics, DamagedPicturesNeverCrashLoading) {
    // A fixed seed makes every damaged file reproducible.
    std::mt19937 random(77);
    for (const auto& file : test::CorpusJpegs()) {
        SCOPED_TRACE(file.filename().string());
        Bytes bytes = test::ReadFile(file);
        // Only the first 40000 bytes are kept, so long pictures are also truncated before the
        // random writes.
        size_t area = std::min<size_t>(bytes.size(), 40000);
        for (int round = 0; round < 60; ++round) {
            Bytes damaged(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(area));
            // Writes start at index 2, so the two-byte JPEG start marker stays intact and the file
            // is still parsed as a JPEG.
            for (int k = 0; k < 6; ++k) damaged[2 + random() % (area - 2)] = static_cast<uint8_t>(random());
            TExifData data;
            auto stream = test::StreamOf(damaged);
            // The three caught exception types are the expected failures for damaged input; any
            // other exception or crash fails the test.
            try {
                data.LoadFromGraphic(*stream);
                // Every tag, the thumbnail width and the embedded IPTC are read after loading, so
                // parts that are parsed only on first read are exercised too.
                for (TExifSection* section : data.GetEnumerator()) {
                    for (TExifTag* tag : section->Tags()) tag->AsString();
                }
                if (data.HasThumbnail()) data.Thumbnail().Width();
                data.EmbeddedIPTC().Empty();
            } catch (const EVelkExifException&) {
            } catch (const EStreamError&) {
            } catch (const EInvalidXMPPacket&) {
            }
        }
    }
}

}  // namespace
}  // namespace lumivo
