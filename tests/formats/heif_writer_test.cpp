/*
 * Builds small HEIF files byte by byte and checks that WriteHEIFMetadata replaces, keeps or
 * removes their Exif and XMP items while the primary picture's bytes and pixel size survive.
 * THEIFFixture picks the layout; HEIFFile lays out ftyp, meta and mdat, and HEIFMeta writes the
 * item boxes whose offsets point into that mdat. Write, Read and PrimaryData run the library's
 * writer, reader and layout parser on the bytes. The tests then compare what the reader finds.
 * They also check that a second save is byte-identical, that refused layouts raise the right
 * exception with an empty output, and, when the tools are installed, that decoded pixels of real
 * pictures are unchanged.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "exif/base/exif_exceptions.h"
#include "exif/formats/container_metadata.h"
#include "exif/formats/container_writing.h"
#include "exif/formats/heif_layout.h"
#include "formats/iso_fixtures.h"
#include "support/picture_makers.h"
#include "support/test_support.h"

namespace lumivo {
namespace {

using test::BigEndian32;
using test::Box;
using test::Bytes;
using test::BytesOf;
using test::Concat;

// Sixteen bytes, which the two-extent layout splits into two extents of 8.
const Bytes PictureData = BytesOf("PICTURE-BYTES-01");
const Bytes OldTiff = {'M', 'M', 0, 0x2A, 0, 0, 0, 8, 0, 0, 0, 0, 0, 0};
const Bytes OldPacket = BytesOf("<x:xmpmeta old/>");
const Bytes NewTiff = {'I', 'I', 0x2A, 0, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
const Bytes NewPacket = BytesOf("<x:xmpmeta xmlns:x='adobe:ns:meta/'>new</x:xmpmeta>");

// Only the low 16 bits of the value are written, high byte first.
Bytes BigEndian16(uint32_t value) {
    return {static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)};
}

// Writes the low size bytes of value, most significant first: Field(0x0102, 2) gives {1, 2}, and
// size 0 gives no bytes, which is how an absent base offset field drops out of iloc.
Bytes Field(uint64_t value, unsigned size) {
    Bytes bytes;
    for (unsigned i = size; i-- > 0;) bytes.push_back(static_cast<uint8_t>(value >> (i * 8)));
    return bytes;
}

// A full box: a version byte and three zero flag bytes before the content.
Bytes FullBox(std::string_view type, uint8_t version, const Bytes& content) {
    return Box(type, Concat({Bytes{version, 0, 0, 0}, content}));
}

// A small HEIF file: item 1 the picture (its data PictureData), item 2 an Exif item and item 3
// an XMP item describing it, laid out as the fields say.
struct THEIFFixture {
    // The fields are named as in the iloc box. OffsetSize, LengthSize and BaseOffsetSize are byte
    // widths, and a width of 0 leaves that field out.
    uint8_t IlocVersion = 0;
    unsigned OffsetSize = 4, LengthSize = 4, BaseOffsetSize = 0;
    bool Exif = true, XMP = true;
    // Where the picture's data is kept: 0 mdat, 1 idat, 2 built from another item.
    uint8_t PictureMethod = 0;
    bool PictureInTwoExtents = false;
    bool MetaAfterMdat = false;
    Bytes ExtraTopBox;
};

// One iloc entry: an item ID, its construction method and its extents.
struct TLocated {
    uint32_t id;
    uint8_t method;
    std::vector<std::pair<uint64_t, uint64_t>> extents;  // offset, length
};

// Writes an iloc box from the fixture's version and field widths. Version 2 widens the item count
// and item IDs to 4 bytes, and versions 1 and up add a 2-byte construction method field. Each item
// then carries a zero data reference index, the base offset, the extent count and every extent.
Bytes Iloc(const THEIFFixture& f, const std::vector<TLocated>& items) {
    // With a base offset of 4 bytes and an extent at 100, the base field holds 100 and the
    // extent's offset field holds 0.
    const bool wide = f.IlocVersion == 2;
    Bytes content = {static_cast<uint8_t>(f.OffsetSize << 4 | f.LengthSize),
                     static_cast<uint8_t>(f.BaseOffsetSize << 4)};
    content = Concat({content, Field(items.size(), wide ? 4 : 2)});
    for (const TLocated& item : items) {
        content = Concat({content, Field(item.id, wide ? 4 : 2)});
        if (f.IlocVersion >= 1) content = Concat({content, Field(item.method, 2)});
        // With a base offset field, the first extent's offset goes there.
        const uint64_t base = f.BaseOffsetSize > 0 ? item.extents.front().first : 0;
        // The 2-byte zero is the data reference index.
        content = Concat({content, Field(0, 2), Field(base, f.BaseOffsetSize), Field(item.extents.size(), 2)});
        for (const auto& [offset, length] : item.extents)
            content = Concat({content, Field(offset - base, f.OffsetSize), Field(length, f.LengthSize)});
    }
    return FullBox("iloc", f.IlocVersion, content);
}

// Writes a version 2 infe box: the item ID, a zero protection index and the four-character item
// type. The zero byte after the type ends an empty item name. For a mime item the content type
// follows, also ending in a zero byte.
Bytes Infe(uint32_t id, std::string_view type, std::string_view contentType = {}) {
    Bytes content = Concat({BigEndian16(id), BigEndian16(0), BytesOf(type), Bytes{0}});
    if (!contentType.empty()) content = Concat({content, BytesOf(contentType), Bytes{0}});
    return FullBox("infe", 2, content);
}

// Builds the meta box and places the items' data from dataStart in the order HEIFFile writes mdat:
// picture, Exif, then XMP. The box's size does not depend on dataStart, since every field width is
// fixed by the fixture.
Bytes HEIFMeta(const THEIFFixture& f, uint64_t dataStart) {
    // The Exif item is a 4-byte zero offset to the TIFF header, then the TIFF bytes.
    const Bytes exifItem = Concat({BigEndian32(0), OldTiff});
    std::vector<TLocated> items;
    uint64_t at = dataStart;
    // With methods 1 and 2 the picture takes no room in mdat, so at stays put and the metadata
    // items start at dataStart.
    if (f.PictureMethod == 1) {
        items.push_back({1, 1, {{0, PictureData.size()}}});
    } else if (f.PictureMethod == 2) {
        items.push_back({1, 2, {{0, PictureData.size()}}});
    } else if (f.PictureInTwoExtents) {
        // The two 8-byte extents cover the 16 picture bytes back to back.
        items.push_back({1, 0, {{at, 8}, {at + 8, 8}}});
        at += PictureData.size();
    } else {
        items.push_back({1, 0, {{at, PictureData.size()}}});
        at += PictureData.size();
    }
    Bytes infos = Infe(1, "hvc1");
    Bytes references;
    if (f.Exif) {
        items.push_back({2, 0, {{at, exifItem.size()}}});
        at += exifItem.size();
        infos = Concat({infos, Infe(2, "Exif")});
        // A cdsc reference from item 2 to one item, item 1: the Exif item describes the picture.
        references = Concat({references, Box("cdsc", Concat({BigEndian16(2), BigEndian16(1), BigEndian16(1)}))});
    }
    if (f.XMP) {
        items.push_back({3, 0, {{at, OldPacket.size()}}});
        infos = Concat({infos, Infe(3, "mime", "application/rdf+xml")});
        references = Concat({references, Box("cdsc", Concat({BigEndian16(3), BigEndian16(1), BigEndian16(1)}))});
    }
    const Bytes ispe = FullBox("ispe", 0, Concat({BigEndian32(64), BigEndian32(48)}));
    // libheif takes an HEVC picture only with its decoder configuration; this one has no
    // parameter sets, and nothing here decodes it.
    const Bytes hvcC = Box("hvcC", Bytes{1, 1, 0x60, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x5A, 0xF0, 0, 0xFC, 0xFD,
                                         0xF8, 0xF8, 0, 0, 0x0F, 0});
    // One ipma entry for item 1 with two associations. Each byte sets the essential bit and a
    // 1-based index into ipco: 1 is ispe and 2 is hvcC.
    const Bytes ipma = FullBox("ipma", 0, Concat({BigEndian32(1), BigEndian16(1), Bytes{2, 0x81, 0x82}}));
    // Box order inside meta: hdlr, pitm naming item 1, idat only for method 1, then iloc, iinf,
    // iref when any reference exists, and iprp.
    return FullBox(
        "meta", 0,
        Concat({FullBox("hdlr", 0, Concat({BigEndian32(0), BytesOf("pict"), Bytes(13, 0)})),
                FullBox("pitm", 0, BigEndian16(1)),
                f.PictureMethod == 1 ? Box("idat", PictureData) : Bytes{}, Iloc(f, items),
                FullBox("iinf", 0, Concat({BigEndian16(static_cast<uint32_t>(items.size())), infos})),
                references.empty() ? Bytes{} : FullBox("iref", 0, references),
                Box("iprp", Concat({Box("ipco", Concat({ispe, hvcC})), ipma}))}));
}

// Lays out the whole file. The ftyp box here is 24 bytes, an offset the refusal test relies on.
Bytes HEIFFile(const THEIFFixture& f) {
    const Bytes ftyp = Box("ftyp", Concat({BytesOf("heic"), BigEndian32(0), BytesOf("mif1heic")}));
    Bytes mdatContent = f.PictureMethod == 0 ? PictureData : Bytes{};
    if (f.Exif) mdatContent = Concat({mdatContent, BigEndian32(0), OldTiff});
    if (f.XMP) mdatContent = Concat({mdatContent, OldPacket});
    const Bytes mdat = Box("mdat", mdatContent);
    // The meta size is measured with a dummy start of 0, then the box is rebuilt with the real
    // offset. The data start adds 8 for mdat's own header: with no extra box and meta first, the
    // picture starts at 24 + metaSize + 8.
    const size_t metaSize = HEIFMeta(f, 0).size();
    if (f.MetaAfterMdat)
        return Concat({ftyp, f.ExtraTopBox, mdat, HEIFMeta(f, ftyp.size() + f.ExtraTopBox.size() + 8)});
    return Concat({ftyp, f.ExtraTopBox, HEIFMeta(f, ftyp.size() + f.ExtraTopBox.size() + metaSize + 8), mdat});
}

// Runs the writer from an in-memory copy of the file and returns every byte it wrote.
Bytes Write(const Bytes& file, const TContainerParts& parts) {
    auto input = test::StreamOf(file);
    TMemoryStream output;
    WriteHEIFMetadata(*input, output, parts);
    return test::ContentOf(output);
}

// Parts that set both Exif and XMP to the new values.
TContainerParts NewParts() {
    TContainerParts parts;
    parts.Exif = std::span<const uint8_t>(NewTiff);
    parts.XMP = std::span<const uint8_t>(NewPacket);
    return parts;
}

TContainerMetadata Read(const Bytes& file) {
    auto stream = test::StreamOf(file);
    return ReadHEIFMetadata(*stream);
}

// The bytes the primary item's location points at, through the file's own iloc.
Bytes PrimaryData(const Bytes& file) {
    auto stream = test::StreamOf(file);
    TIsoBoxWalker walker(*stream, "HEIF");
    const THEIFLayout layout = ReadHEIFLayout(*stream, walker);
    Bytes data;
    for (const THEIFLocation& item : layout.Locations.Items) {
        if (item.ItemID != layout.Primary) continue;
        int64_t base = static_cast<int64_t>(item.BaseOffset);
        if (item.Construction == THEIFConstruction::IdatOffset) {
            for (const THEIFMetaChild& child : layout.MetaChildren)
                if (child.Box.Is("idat")) base += child.Box.ContentStart;
        }
        for (const THEIFExtent& extent : item.Extents) {
            const auto start = file.begin() + base + static_cast<int64_t>(extent.Offset);
            data.insert(data.end(), start, start + static_cast<int64_t>(extent.Length));
        }
    }
    return data;
}

// Where the box of the type starts (its size field) in the file.
size_t BoxAt(const Bytes& file, std::string_view type) {
    const Bytes name = BytesOf(type);
    return static_cast<size_t>(std::search(file.begin(), file.end(), name.begin(), name.end()) - file.begin()) - 4;
}

bool Holds(const Bytes& bytes, const Bytes& part) {
    return std::search(bytes.begin(), bytes.end(), part.begin(), part.end()) != bytes.end();
}

TEST(HEIFWriter, BuiltLayoutsTakeTheNewItemsAndKeepThePicturesData) {
    // Returns a default fixture with one change applied, so each case states only how it differs.
    auto with = [](auto change) {
        THEIFFixture f;
        change(f);
        return f;
    };
    const struct {
        const char* name;
        THEIFFixture fixture;
    } cases[] = {
        {"metadata in the picture's mdat", {}},
        {"no metadata items yet", with([](auto& f) { f.Exif = f.XMP = false; })},
        {"only an Exif item", with([](auto& f) { f.XMP = false; })},
        {"base offsets", with([](auto& f) { f.BaseOffsetSize = 4; })},
        {"64-bit offsets and lengths", with([](auto& f) { f.OffsetSize = f.LengthSize = 8; })},
        {"iloc version 1", with([](auto& f) { f.IlocVersion = 1; })},
        {"iloc version 2, 32-bit item IDs", with([](auto& f) { f.IlocVersion = 2; })},
        {"picture in idat", with([](auto& f) { f.IlocVersion = 1, f.PictureMethod = 1; })},
        {"meta after mdat", with([](auto& f) { f.MetaAfterMdat = true; })},
        // Its data stays where it is, so its two extents need no moving.
        {"picture in two extents before the meta box",
         with([](auto& f) { f.MetaAfterMdat = true, f.PictureInTwoExtents = true, f.Exif = f.XMP = false; })},
        {"a free box before meta", with([](auto& f) { f.ExtraTopBox = Box("free", Bytes(5, 0)); })},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes file = HEIFFile(c.fixture);
        // Checks the fixture itself before writing, so a failure after writing points at the
        // writer.
        ASSERT_EQ(PrimaryData(file), PictureData);

        const Bytes written = Write(file, NewParts());
        const TContainerMetadata found = Read(written);
        EXPECT_EQ(found.Exif, NewTiff);
        EXPECT_EQ(found.XMP, NewPacket);
        EXPECT_EQ(PrimaryData(written), PictureData);
        // The old metadata's bytes are gone with their items.
        EXPECT_FALSE(Holds(written, OldPacket));
        EXPECT_FALSE(Holds(written, OldTiff));
        auto stream = test::StreamOf(written);
        const std::optional<TPicturePixelSize> size = ReadHEIFPixelSize(*stream);
        ASSERT_TRUE(size.has_value());
        EXPECT_EQ(size->Width, 64u);
        EXPECT_EQ(size->Height, 48u);

        // Writing the same parts again must leave the output unchanged.
        EXPECT_EQ(Write(written, NewParts()), written) << "a second save changed bytes";

        // Parts set to empty spans ask for removal, unlike the unset parts in the next test, which
        // keep the file's own metadata.
        TContainerParts none;
        none.Exif = std::span<const uint8_t>();
        none.XMP = std::span<const uint8_t>();
        const Bytes removed = Write(written, none);
        const TContainerMetadata left = Read(removed);
        EXPECT_TRUE(left.Exif.empty());
        EXPECT_TRUE(left.XMP.empty());
        EXPECT_EQ(PrimaryData(removed), PictureData);
        EXPECT_FALSE(Holds(removed, NewPacket));
    }
}

// Parts left unset keep each item as it was. With nothing set the file comes back byte for byte,
// and setting only XMP leaves the old Exif readable.
TEST(HEIFWriter, AbsentPartsKeepTheFilesOwnAndChangeNoByte) {
    const Bytes file = HEIFFile({});
    EXPECT_EQ(Write(file, {}), file);

    TContainerParts onlyXMP;
    onlyXMP.XMP = std::span<const uint8_t>(NewPacket);
    const TContainerMetadata found = Read(Write(file, onlyXMP));
    EXPECT_EQ(found.Exif, OldTiff);
    EXPECT_EQ(found.XMP, NewPacket);
}

TEST(HEIFWriter, RefusesLayoutsItCannotKeepWholeAndWritesNothing) {
    // Unlike the first test's helper, this one returns the built file.
    auto with = [](auto change) {
        THEIFFixture f;
        change(f);
        return HEIFFile(f);
    };
    Bytes tooManyEntries = HEIFFile({});
    Bytes damagedMeta = HEIFFile({});
    const size_t metaAt = 24;  // past the fixture's ftyp
    ASSERT_EQ(std::string(damagedMeta.begin() + metaAt + 4, damagedMeta.begin() + metaAt + 8), "meta");
    // Setting the top byte of meta's 32-bit size makes the box claim far more bytes than the file
    // holds.
    damagedMeta[metaAt] = 0x7F;
    // iloc's item count, past its header, version, flags and field sizes.
    tooManyEntries[BoxAt(tooManyEntries, "iloc") + 8 + 4 + 2] = 0x7F;
    // Damaged files must raise EInvalidContainer, and layouts the writer does not handle must
    // raise EUnsupportedGraphicFormat with the unsupported-layout prefix. Either way the message
    // must contain the case's text.
    const struct {
        const char* name;
        Bytes file;
        bool damaged;
        const char* message;
    } cases[] = {
        {"fragmented extents of a picture that moves", with([](auto& f) { f.PictureInTwoExtents = true, f.Exif = false; }), false,
         "in 2 extents (fragmented)"},
        {"construction method 2", with([](auto& f) { f.IlocVersion = 1, f.PictureMethod = 2; }), false,
         "construction method 2"},
        {"a picture sequence", with([](auto& f) { f.ExtraTopBox = Box("moov", Bytes(8, 0)); }), false,
         "a moov box (a picture sequence)"},
        {"meta inside another box",
         Concat({Box("ftyp", BytesOf("heicxxxxmif1")), Box("free", HEIFMeta({}, 0)), Box("mdat", PictureData)}),
         false, "no meta box among the file's own boxes"},
        {"iloc version 3",
         [] {
             Bytes file = HEIFFile({});
             // The byte after iloc's 8-byte header is its version.
             file[BoxAt(file, "iloc") + 8] = 3;
             return file;
         }(),
         false, "iloc version 3"},
        {"meta runs past the file", damagedMeta, true, "runs past the end of the file"},
        {"iloc counts more items than it holds", tooManyEntries, true, "box iloc claims"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto input = test::StreamOf(c.file);
        TMemoryStream output;
        try {
            WriteHEIFMetadata(*input, output, NewParts());
            // Reached only when no exception was raised. An exception of another type leaves the
            // loop and fails the test.
            ADD_FAILURE() << "written";
        } catch (const EInvalidContainer& e) {
            EXPECT_TRUE(c.damaged) << e.what();
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        } catch (const EUnsupportedGraphicFormat& e) {
            EXPECT_FALSE(c.damaged) << e.what();
            EXPECT_NE(std::string(e.what()).find("HEIF file layout not supported: "), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
        // A refused file must leave the output stream empty.
        EXPECT_EQ(output.Size(), 0);
    }
}

// Runs only where the external picture tools are installed. Each real file gets the camera file's
// Exif and the new packet, which must read back exactly and survive a second save unchanged. Each
// file must also decode to the same pixel digest before and after.
TEST(HEIFWriter, RealPicturesKeepTheirDecodedPixels) {
    if (!test::PictureToolsInstalled()) GTEST_SKIP() << "picture tools not installed";
    const Bytes cameraExif = Read(test::ReadFile(test::Corpus("heif/Stonehenge.heic"))).Exif;
    const struct {
        const char* name;
        Bytes file;
        // A width of 0 means no expected size is given, so the size is only compared before and
        // after the write.
        uint32_t width, height;
    } cases[] = {
        {"heif-enc, no metadata (a grid in idat)", test::PlainPicture("heic"), 64, 48},
        {"ImageMagick AVIF, no metadata", test::PlainPicture("avif"), 64, 48},
        {"camera HEIF with Exif and XMP items", test::ReadFile(test::Corpus("heif/Stonehenge.heic")), 0, 0},
        {"AVIF with Exif and XMP items", test::ReadFile(test::Corpus("heif/avif_exif_xmp.avif")), 0, 0},
    };
    test::TScratchDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TContainerParts parts;
        parts.Exif = std::span<const uint8_t>(cameraExif);
        parts.XMP = std::span<const uint8_t>(NewPacket);
        const Bytes written = Write(c.file, parts);
        const TContainerMetadata found = Read(written);
        EXPECT_EQ(found.Exif, cameraExif);
        EXPECT_EQ(found.XMP, NewPacket);
        EXPECT_EQ(Write(written, parts), written) << "a second save changed bytes";

        test::WriteFile(dir / "before.heic", c.file);
        test::WriteFile(dir / "after.heic", written);
        EXPECT_EQ(test::DecodedPixelsDigest(dir / "after.heic"), test::DecodedPixelsDigest(dir / "before.heic"));

        auto before = test::StreamOf(c.file);
        auto after = test::StreamOf(written);
        const std::optional<TPicturePixelSize> size = ReadHEIFPixelSize(*before);
        ASSERT_TRUE(size.has_value());
        if (c.width != 0) {
            EXPECT_EQ(size->Width, c.width);
            EXPECT_EQ(size->Height, c.height);
        }
        const std::optional<TPicturePixelSize> sizeAfter = ReadHEIFPixelSize(*after);
        ASSERT_TRUE(sizeAfter.has_value());
        EXPECT_EQ(sizeAfter->Width, size->Width);
        EXPECT_EQ(sizeAfter->Height, size->Height);
    }
}

}  // namespace
}  // namespace lumivo
