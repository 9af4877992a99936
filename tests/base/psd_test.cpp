/*
 * Tests PSD support: reading the file header and the resource section with ScanPSDResourceBlocks
 * into a TPSDInfo, detecting a PSD stream, writing the header and resources back, and wrapping
 * resource blocks in an APP13 JPEG segment. Psd assembles a complete file from its parts, and the
 * expected offsets in each test follow from that layout. The damaged-file suite separates header
 * errors, which the scan reports as EInvalidPSDHeader, from truncated reads, which surface as
 * EReadError.
 */
#include "exif/base/psd.h"

#include <gtest/gtest.h>

#include "exif/base/exif_exceptions.h"
#include "exif/base/stream_helper.h"
#include "support/test_support.h"

namespace lumivo {
namespace {

using test::Bytes;
using test::BytesOf;
using test::ContentOf;
using test::StreamOf;

// Puts the most significant byte first, so 480 becomes {0, 0, 0x01, 0xE0}, as the PSD length and
// size fields expect.
Bytes BigEndian32(uint32_t v) {
    return {static_cast<uint8_t>(v >> 24), static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8),
            static_cast<uint8_t>(v)};
}

std::shared_ptr<IAdobeResBlock> Block(uint16_t id, const Bytes& data) {
    return test::AdobeBlock(id, data);
}

// Serialises the blocks in saved form, so the byte lists match what the scan reads and the writer
// produces.
Bytes ResourceBytes(std::initializer_list<std::shared_ptr<IAdobeResBlock>> blocks) {
    return test::SavedBlocks(blocks);
}

// A PSD file: header, colour mode data, resources, a layer section and some image data.
Bytes Psd(const Bytes& palette, const Bytes& resources, const Bytes& layers = {1, 2}) {
    // The first 12 bytes are the signature, version 1 and six reserved zeros. With the channels,
    // height, width, depth and mode, the header is 26 bytes, so the palette length sits at offset
    // 26. With an empty palette the resource length starts at 30; a 3-byte palette moves it to 33.
    // The layer length follows the resources, and two bytes of image data close the file.
    return test::Concat({BytesOf(std::string_view("8BPS\0\1\0\0\0\0\0\0", 12)),
                         {0x00, 0x03},  // channels
                         BigEndian32(480),
                         BigEndian32(640),          // height, width
                         {0x00, 0x08, 0x00, 0x03},  // depth, RGB
                         BigEndian32(static_cast<uint32_t>(palette.size())),
                         palette,
                         BigEndian32(static_cast<uint32_t>(resources.size())),
                         resources,
                         BigEndian32(static_cast<uint32_t>(layers.size())),
                         layers,
                         {0xAA, 0xBB}});
}

// Blocks come back in file order. Each section size includes its own 4-byte length field, so the
// two layer bytes give 6. Both offsets point at a length field: 26 + 4 + 3 palette bytes = 33 for
// the resources, and the layer offset adds 4 plus the resource bytes.
TEST(PSD, ReadsTheHeaderAndEnumeratesTheResources) {
    Bytes resources = ResourceBytes({Block(1028, {0x1C, 0x02, 0x00, 0x00, 0x00}), Block(1058, {1, 2, 3})});
    auto stream = StreamOf(Psd({9, 9, 9}, resources));
    TPSDInfo info;
    std::vector<uint16_t> ids;
    for (const auto& block : ScanPSDResourceBlocks(*stream, info)) ids.push_back(block->TypeID());
    EXPECT_EQ(ids, (std::vector<uint16_t>{1028, 1058}));
    EXPECT_EQ(info.Header.Channels, 3);
    EXPECT_EQ(info.Header.Height, 480);
    EXPECT_EQ(info.Header.Width, 640);
    EXPECT_EQ(info.Header.Depth, 8);
    EXPECT_EQ(info.Header.ColorMode, cmRGB);
    EXPECT_EQ(info.Header.PaletteData, (Bytes{9, 9, 9}));
    EXPECT_EQ(info.ResourceSectionSize, static_cast<int32_t>(resources.size()) + 4);
    EXPECT_EQ(info.LayersSectionSize, 6);
    EXPECT_EQ(info.ResourceSectionOffset(), 33);
    EXPECT_EQ(info.LayersSectionOffset(), 33 + 4 + static_cast<int64_t>(resources.size()));
}

// The layer section is built with the same block format, so only the resource section's own length
// keeps the scan from reading into it. With no palette, the resource length sits at 26 + 4 = 30.
TEST(PSD, ResourcesEndWithTheirSectionNotTheFile) {
    // The layer section that follows looks like a block but is not enumerated.
    Bytes resources = ResourceBytes({Block(1000, {1, 2})});
    Bytes layers = ResourceBytes({Block(2000, Bytes(20, 0))});
    auto stream = StreamOf(Psd({}, resources, layers));
    TPSDInfo info;
    std::vector<uint16_t> ids;
    for (const auto& block : ScanPSDResourceBlocks(*stream, info)) ids.push_back(block->TypeID());
    EXPECT_EQ(ids, (std::vector<uint16_t>{1000}));
    EXPECT_EQ(info.ResourceSectionOffset(), 30);
}

struct BadPsd {
    const char* name;
    Bytes bytes;
    bool headerError;  // EInvalidPSDHeader, else EReadError
};

class PSDDamaged : public testing::TestWithParam<BadPsd> {};

// For header errors the exact message is checked as well. FAIL returns from the test if the scan
// does not throw at all.
TEST_P(PSDDamaged, RaisesTheRightError) {
    auto stream = StreamOf(GetParam().bytes);
    TPSDInfo info;
    if (GetParam().headerError) {
        try {
            ScanPSDResourceBlocks(*stream, info);
            FAIL() << "no exception";
        } catch (const EInvalidPSDHeader& e) {
            EXPECT_EQ(e.Message(), "Photoshop (PSD) file header is not valid");
        }
    } else {
        EXPECT_THROW(ScanPSDResourceBlocks(*stream, info), EReadError);
    }
}

// Takes the bytes by value, so each case damages its own copy of the file.
Bytes WithByte(Bytes bytes, size_t at, uint8_t value) {
    bytes[at] = value;
    return bytes;
}

Bytes Cut(Bytes bytes, size_t size) {
    bytes.resize(size);
    return bytes;
}

// Byte 5 is the low byte of the version, byte 9 lies in the reserved bytes, and byte 26 is the top
// byte of the palette length, as byte 30 is of the resource length when there is no palette.
// Setting that top byte to 0x80 makes the length negative. Cutting at 34 removes the whole layer
// length, which still counts as a header error. A header cut at 20, a 4-byte palette cut after two
// bytes, and a positive length of 0x7F000000 with nothing behind it are read errors instead.
INSTANTIATE_TEST_SUITE_P(
    Cases, PSDDamaged,
    testing::Values(BadPsd{"Version2", WithByte(Psd({}, {}), 5, 2), true},
                    BadPsd{"ReservedNotZero", WithByte(Psd({}, {}), 9, 1), true},
                    BadPsd{"WrongSignature", WithByte(Psd({}, {}), 0, '9'), true},
                    BadPsd{"NegativePaletteLength", WithByte(Psd({}, {}), 26, 0x80), true},
                    BadPsd{"NegativeResourceLength", WithByte(Psd({}, {}), 30, 0x80), true},
                    BadPsd{"MissingLayerLength", Cut(Psd({}, {}), 34), true},
                    BadPsd{"HeaderCutShort", Cut(Psd({}, {}), 20), false},
                    BadPsd{"PaletteCutShort", Cut(Psd({1, 2, 3, 4}, {}), 32), false},
                    BadPsd{"HugePalette", Cut(WithByte(Psd({}, {}), 26, 0x7F), 34), false}),
    [](const auto& tc) { return tc.param.name; });

// The check peeks at the header and puts the position back to 0, both for a full file and for a
// 4-byte stream too short to be one.
TEST(PSD, StreamIsPSDLooksWithoutMoving) {
    auto stream = StreamOf(Psd({}, {}));
    EXPECT_TRUE(StreamIsPSD(*stream));
    EXPECT_EQ(stream->Position(), 0);
    auto shortStream = StreamOf(BytesOf("8BPS"));
    EXPECT_FALSE(StreamIsPSD(*shortStream));
    EXPECT_EQ(shortStream->Position(), 0);
}

// Writing the scanned header and blocks, then copying everything from the layer length field
// onward, must reproduce the file byte for byte. This shows the scan keeps all it needs, including
// the palette.
TEST(PSD, HeaderAndResourcesAreWrittenAsTheyWereRead) {
    Bytes resources = ResourceBytes({Block(1028, {1}), Block(1060, {2, 3})});
    Bytes file = Psd({5, 6}, resources);
    auto stream = StreamOf(file);
    TPSDInfo info;
    std::vector<std::shared_ptr<IAdobeResBlock>> blocks;
    for (const auto& block : ScanPSDResourceBlocks(*stream, info)) blocks.push_back(block);
    // Inserting the null entry at index 1 puts it between two real blocks, so skipping it must not
    // disturb either neighbour.
    blocks.insert(blocks.begin() + 1, nullptr);  // null entries are skipped

    TMemoryStream out;
    WritePSDHeaderInfo(out, info);
    WritePSDResourceSection(out, blocks);
    stream->SetPosition(info.LayersSectionOffset());
    out.CopyFrom(*stream, stream->Size() - info.LayersSectionOffset());
    EXPECT_EQ(ContentOf(out), file);
}

// Neither the null entry nor the metadata block adds bytes, so only the zero section length is
// written.
TEST(PSD, AnEmptyResourceSectionIsJustItsLength) {
    TMemoryStream out;
    WritePSDResourceSection(
        out, std::vector<std::shared_ptr<IInterface>>{nullptr, std::make_shared<TMetadataBlock>()});
    EXPECT_EQ(ContentOf(out), (Bytes{0, 0, 0, 0}));
}

// The segment uses marker 0xED, and its data is the 14-byte signature followed by the saved
// blocks. A null list gives the signature alone. An entry that is not a resource block raises
// EIntfCastError rather than being skipped.
TEST(AdobeApp13Segment, HoldsTheSignatureAndTheBlocks) {
    auto block = Block(1028, {1, 2});
    std::vector<std::shared_ptr<IInterface>> list = {block};
    auto segment = MakeAdobeApp13Segment(&list);
    EXPECT_EQ(segment->MarkerNum(), 0xED);
    EXPECT_TRUE(segment->IsAdobeApp13());
    EXPECT_EQ(ContentOf(segment->Data()),
              test::Concat({BytesOf(std::string_view("Photoshop 3.0\0", 14)), ResourceBytes({block})}));
    EXPECT_EQ(ContentOf(MakeAdobeApp13Segment(nullptr)->Data()),
              BytesOf(std::string_view("Photoshop 3.0\0", 14)));
    std::vector<std::shared_ptr<IInterface>> wrong = {std::make_shared<TMetadataBlock>()};
    EXPECT_THROW(MakeAdobeApp13Segment(&wrong), EIntfCastError);
}

}  // namespace
}  // namespace lumivo
