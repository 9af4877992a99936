/*
 * Tests WriteWebPMetadata on WebP files that libwebp makes in four kinds: lossy, lossless, lossy
 * with alpha, and a two-frame animation. Old metadata can be added through the mux before the
 * write. The output is taken apart by a small RIFF chunk walker of the file's own. Each write case
 * checks the chunk order, the VP8X flag byte and canvas, untouched picture chunks, the metadata
 * the reader now sees, identical decoded pixels, and that writing the output again changes
 * nothing. Further tests cover copying of ICC data and trailers, padding of odd sizes, refusal of
 * damaged input with nothing written, and ReadWebPPixelSize.
 */
#include <gtest/gtest.h>
#include <webp/decode.h>
#include <webp/encode.h>
#include <webp/mux.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "exif/base/exif_exceptions.h"
#include "exif/base/stream_helper.h"
#include "exif/formats/container_metadata.h"
#include "exif/formats/container_writing.h"
#include "exif/platform/memory_stream.h"
#include "exif/tiff/tag_ids.h"
#include "formats/metadata_parts.h"
#include "support/picture_makers.h"
#include "support/test_support.h"
#include "support/tiff_builder.h"

namespace lumivo {
namespace {

using test::Bytes;
using test::BytesOf;
using test::Concat;
using test::NewExif;
using test::NewPacket;
using test::OldExif;
using test::OldPacket;

struct TMuxDeleter {
    void operator()(WebPMux* mux) const { WebPMuxDelete(mux); }
};

// The picture is not square, so a swap of width and height fails the size checks.
constexpr int Width = 5, Height = 3;

// A small gradient, its alpha falling off to the right when asked for.
std::vector<uint8_t> Pixels(bool alpha, uint8_t shade = 0) {
    // Row-major RGBA at 4 bytes a pixel: red is 40x plus shade, green 80y, blue fixed; alpha is
    // 255 − 50x when asked for, otherwise opaque. With shade 30, the largest red is 40·4 + 30 =
    // 190 and the smallest alpha is 255 − 200 = 55, so no value wraps.
    std::vector<uint8_t> rgba;
    for (int y = 0; y < Height; ++y)
        for (int x = 0; x < Width; ++x)
            rgba.insert(rgba.end(), {static_cast<uint8_t>(40 * x + shade), static_cast<uint8_t>(80 * y), 0x60,
                                     static_cast<uint8_t>(alpha ? 255 - 50 * x : 255)});
    return rgba;
}

// Animated files come only from Animation; Simple makes the other three kinds.
enum class TKind { Lossy, Lossless, LossyWithAlpha, Animated };

Bytes Simple(TKind kind, uint8_t shade = 0) {
    // Only LossyWithAlpha gets varying alpha. The other kinds are fully opaque, and the cases
    // expect no ALPH chunk for them.
    const std::vector<uint8_t> rgba = Pixels(kind == TKind::LossyWithAlpha, shade);
    uint8_t* encoded = nullptr;
    // The stride is Width · 4 = 20 bytes, and the lossy encoder runs at quality 90.
    const size_t size = kind == TKind::Lossless ? WebPEncodeLosslessRGBA(rgba.data(), Width, Height, Width * 4, &encoded)
                                                : WebPEncodeRGBA(rgba.data(), Width, Height, Width * 4, 90, &encoded);
    EXPECT_GT(size, 0u);
    Bytes file(encoded, encoded + size);
    WebPFree(encoded);
    return file;
}

// Two frames of the picture, differently shaded.
Bytes Animation() {
    WebPAnimEncoderOptions options;
    EXPECT_TRUE(WebPAnimEncoderOptionsInit(&options));
    // With mixed mode off, every frame follows config, which is set to lossless below.
    options.allow_mixed = 0;
    WebPAnimEncoder* encoder = WebPAnimEncoderNew(Width, Height, &options);
    WebPConfig config;
    EXPECT_TRUE(WebPConfigInit(&config));
    config.lossless = 1;
    int timestamp = 0;
    for (uint8_t shade : {uint8_t{0}, uint8_t{30}}) {
        std::vector<uint8_t> rgba = Pixels(false, shade);
        WebPPicture picture;
        EXPECT_TRUE(WebPPictureInit(&picture));
        // use_argb makes the picture hold ARGB samples, which the lossless config encodes.
        picture.use_argb = 1;
        picture.width = Width;
        picture.height = Height;
        EXPECT_TRUE(WebPPictureImportRGBA(&picture, rgba.data(), Width * 4));
        EXPECT_TRUE(WebPAnimEncoderAdd(encoder, &picture, timestamp, &config));
        WebPPictureFree(&picture);
        // The frames start 0 and 100 ms in.
        timestamp += 100;
    }
    // A null frame at timestamp 200 marks where the last frame ends, so it also lasts 100 ms.
    EXPECT_TRUE(WebPAnimEncoderAdd(encoder, nullptr, timestamp, nullptr));
    WebPData data{};
    EXPECT_TRUE(WebPAnimEncoderAssemble(encoder, &data));
    Bytes file(data.bytes, data.bytes + data.size);
    WebPDataClear(&data);
    // The encoder is deleted only after the assembled bytes are copied and cleared.
    WebPAnimEncoderDelete(encoder);
    return file;
}

Bytes Picture(TKind kind) {
    return kind == TKind::Animated ? Animation() : Simple(kind);
}

// The file with the chunks given set, through the mux (an empty one is left out).
Bytes WithChunks(const Bytes& file, const Bytes& exif, const Bytes& xmp, const Bytes& icc = {}) {
    const WebPData input{file.data(), file.size()};
    std::unique_ptr<WebPMux, TMuxDeleter> mux(WebPMuxCreate(&input, 1));
    EXPECT_TRUE(mux);
    // Each non-empty part is set by its fourcc. The assembled chunk order follows the mux's
    // extended layout, not this loop; for example, ICCP is expected before the bitstream.
    for (const auto& [fourcc, bytes] : {std::pair{"EXIF", &exif}, std::pair{"XMP ", &xmp}, std::pair{"ICCP", &icc}}) {
        const WebPData data{bytes->data(), bytes->size()};
        if (!bytes->empty()) {
            EXPECT_EQ(WebPMuxSetChunk(mux.get(), fourcc, &data, 1), WEBP_MUX_OK);
        }
    }
    WebPData assembled{};
    EXPECT_EQ(WebPMuxAssemble(mux.get(), &assembled), WEBP_MUX_OK);
    Bytes out(assembled.bytes, assembled.bytes + assembled.size);
    WebPDataClear(&assembled);
    return out;
}

// An empty byte vector. In parts it asks for a chunk's removal, unlike a default {}.
const Bytes Empty;

// One top-level chunk: its fourcc and its payload, without the header or pad byte.
struct TFoundChunk {
    std::string fourcc;
    Bytes data;
};

// The top-level chunks of the RIFF form; a damaged layout fails the test.
std::vector<TFoundChunk> ChunksOf(const Bytes& file) {
    std::vector<TFoundChunk> chunks;
    EXPECT_GE(file.size(), 12u);
    // The RIFF size counts everything after its 8-byte header, so the form ends at 8 + size. Bytes
    // past that point, such as a trailer, are never walked.
    const size_t end = 8 + UInt32At(file.data() + 4, SmallEndian);
    EXPECT_LE(end, file.size());
    // Chunks start after "RIFF", the size field and the form type.
    size_t at = 12;
    while (at + 8 <= end) {
        const uint32_t size = UInt32At(file.data() + at + 4, SmallEndian);
        // A chunk whose payload would cross the form's end is reported once and stops the walk.
        if (at + 8 + size > end) {
            ADD_FAILURE() << "chunk past the RIFF form";
            break;
        }
        chunks.push_back({std::string(file.begin() + static_cast<std::ptrdiff_t>(at), file.begin() + static_cast<std::ptrdiff_t>(at + 4)),
                          Bytes(file.begin() + static_cast<std::ptrdiff_t>(at + 8), file.begin() + static_cast<std::ptrdiff_t>(at + 8 + size))});
        // An odd payload carries one pad byte that the size does not count. A 13-byte payload at
        // offset 12 puts the next chunk at 12 + 8 + 13 + 1 = 34.
        at += 8 + size + (size & 1);
    }
    // Stopping short of end means bytes were left over that are too few for a chunk header, which
    // also counts as a broken layout.
    EXPECT_EQ(at, end) << "the RIFF size does not end at a chunk's end";
    return chunks;
}

std::vector<std::string> FourCCs(const Bytes& file) {
    std::vector<std::string> names;
    for (const auto& chunk : ChunksOf(file)) names.push_back(chunk.fourcc);
    return names;
}

// The picture's chunks: every one that is not metadata or the VP8X header.
std::vector<TFoundChunk> PictureChunks(const Bytes& file) {
    // VP8X is left out because the writer rewrites its flags. ICCP stays, so a changed profile
    // also fails the comparison.
    std::vector<TFoundChunk> chunks;
    for (auto& chunk : ChunksOf(file))
        if (chunk.fourcc != "EXIF" && chunk.fourcc != "XMP " && chunk.fourcc != "VP8X") chunks.push_back(std::move(chunk));
    return chunks;
}

// Lets vector == compare chunk lists. The result goes through EXPECT_TRUE, so gtest never has to
// print a TFoundChunk.
bool operator==(const TFoundChunk& a, const TFoundChunk& b) {
    return a.fourcc == b.fourcc && a.data == b.data;
}

// Runs the writer from an in-memory input into a memory stream and returns what it produced.
Bytes Written(const Bytes& file, const TContainerParts& parts) {
    auto input = test::StreamOf(file);
    TMemoryStream output;
    WriteWebPMetadata(*input, output, parts);
    return test::ContentOf(output);
}

// VP8X flags: ICC 0x20, alpha 0x10, Exif 0x08, XMP 0x04, animation 0x02.
constexpr uint8_t IccFlag = 0x20, AlphaFlag = 0x10, ExifFlag = 0x08, XMPFlag = 0x04, AnimationFlag = 0x02;

// kind, exif and xmp describe the input, and parts is what gets written. The other fields are
// expectations: the fourcc order, the VP8X first byte, and what the reader returns afterwards.
struct TWriteCase {
    const char* name;
    TKind kind;
    // The file's own chunks before the write.
    Bytes exif;
    Bytes xmp;
    TContainerParts parts;
    std::vector<std::string> chunks;
    // The VP8X flags, none for a simple file.
    std::optional<uint8_t> flags;
    Bytes foundExif;
    Bytes foundXMP;
};

void PrintTo(const TWriteCase& c, std::ostream* os) {
    *os << c.name;
}

class WebPWriter : public testing::TestWithParam<TWriteCase> {};

TEST_P(WebPWriter, SetsTheMetadataChunksAndKeepsThePicture) {
    const TWriteCase& c = GetParam();
    // A file without metadata is taken straight from libwebp, so the cases without old chunks
    // start from libwebp's own layout.
    const Bytes file = c.exif.empty() && c.xmp.empty() ? Picture(c.kind) : WithChunks(Picture(c.kind), c.exif, c.xmp);
    const Bytes out = Written(file, c.parts);
    EXPECT_EQ(FourCCs(out), c.chunks);
    const auto chunks = ChunksOf(out);
    if (c.flags) {
        ASSERT_FALSE(chunks.empty());
        // VP8X must lead the form. Its payload is 10 bytes: one flag byte, three reserved, then
        // two 24-bit little-endian fields.
        ASSERT_EQ(chunks[0].fourcc, "VP8X");
        ASSERT_EQ(chunks[0].data.size(), 10u);
        EXPECT_EQ(chunks[0].data[0], *c.flags);
        // The canvas size, less one, in 24 bits each.
        EXPECT_EQ(chunks[0].data[4] | chunks[0].data[5] << 8 | chunks[0].data[6] << 16, Width - 1);
        EXPECT_EQ(chunks[0].data[7] | chunks[0].data[8] << 8 | chunks[0].data[9] << 16, Height - 1);
    }
    // Any change to the bitstream, ALPH, ANIM, ANMF or ICCP chunks fails here.
    EXPECT_TRUE(PictureChunks(out) == PictureChunks(file)) << "the picture's chunks changed";
    auto stream = test::StreamOf(out);
    const TContainerMetadata found = ReadWebPMetadata(*stream);
    EXPECT_EQ(found.Exif, c.foundExif);
    EXPECT_EQ(found.XMP, c.foundXMP);
    // libwebp decodes the same picture from it.
    WebPBitstreamFeatures features{};
    // WebPGetFeatures reads the canvas size from the headers, which for the animation means the
    // VP8X canvas.
    ASSERT_EQ(WebPGetFeatures(out.data(), out.size(), &features), VP8_STATUS_OK);
    EXPECT_EQ(features.width, Width);
    EXPECT_EQ(features.height, Height);
    // Animations are only size-checked, because WebPDecodeRGBA decodes still pictures.
    if (c.kind != TKind::Animated) {
        int w = 0, h = 0;
        uint8_t* before = WebPDecodeRGBA(file.data(), file.size(), &w, &h);
        uint8_t* after = WebPDecodeRGBA(out.data(), out.size(), &w, &h);
        ASSERT_NE(before, nullptr);
        ASSERT_NE(after, nullptr);
        // Compares all 5 · 3 · 4 = 60 bytes of RGBA.
        EXPECT_TRUE(std::equal(before, before + Width * Height * 4, after));
        WebPFree(before);
        WebPFree(after);
    }
    // A second write with the same parts must come out byte-identical to the first.
    EXPECT_EQ(Written(out, c.parts), out) << "written again, the file changed";
}

// In parts, a default {} leaves the file's chunk as it is, as AbsentXMPKeepsTheFilesOwn shows,
// while Empty removes it, as EmptyExifRemovesItsChunkAndFlag shows. Expected flags are combined
// with OR: Exif plus XMP gives 0x08 | 0x04 = 0x0C. The alpha and animation bits come from the
// picture itself.
INSTANTIATE_TEST_SUITE_P(
    Chunks, WebPWriter,
    testing::Values(
        TWriteCase{"SimpleLossyBecomesExtended", TKind::Lossy, {}, {}, {NewExif(), NewPacket, {}},
                   {"VP8X", "VP8 ", "EXIF", "XMP "}, ExifFlag | XMPFlag, NewExif(), NewPacket},
        TWriteCase{"SimpleLosslessBecomesExtended", TKind::Lossless, {}, {}, {NewExif(), Empty, {}},
                   {"VP8X", "VP8L", "EXIF"}, ExifFlag, NewExif(), {}},
        TWriteCase{"AlphaStaysWithItsFlag", TKind::LossyWithAlpha, {}, {}, {NewExif(), NewPacket, {}},
                   {"VP8X", "ALPH", "VP8 ", "EXIF", "XMP "}, AlphaFlag | ExifFlag | XMPFlag, NewExif(), NewPacket},
        TWriteCase{"AnimationKeepsItsFrames", TKind::Animated, {}, {}, {NewExif(), NewPacket, {}},
                   {"VP8X", "ANIM", "ANMF", "ANMF", "EXIF", "XMP "}, AnimationFlag | ExifFlag | XMPFlag, NewExif(),
                   NewPacket},
        TWriteCase{"ExistingChunksReplaced", TKind::Lossless, OldExif(), OldPacket, {NewExif(), NewPacket, {}},
                   {"VP8X", "VP8L", "EXIF", "XMP "}, ExifFlag | XMPFlag, NewExif(), NewPacket},
        TWriteCase{"AbsentXMPKeepsTheFilesOwn", TKind::Lossy, OldExif(), OldPacket, {NewExif(), {}, {}},
                   {"VP8X", "VP8 ", "EXIF", "XMP "}, ExifFlag | XMPFlag, NewExif(), OldPacket},
        TWriteCase{"EmptyExifRemovesItsChunkAndFlag", TKind::Lossy, OldExif(), OldPacket, {Empty, {}, {}},
                   {"VP8X", "VP8 ", "XMP "}, XMPFlag, {}, OldPacket},
        // With nothing left that needs the extended layout, the mux writes the simple one.
        TWriteCase{"RemovingAllLeavesASimpleFile", TKind::Lossless, OldExif(), OldPacket, {Empty, Empty, {}},
                   {"VP8L"}, std::nullopt, {}, {}},
        // WebP has no place for IPTC data.
        TWriteCase{"IPTCIsNotWritten", TKind::Lossless, {}, {}, {{}, {}, BytesOf("\x1C\x02\x05")}, {"VP8L"},
                   std::nullopt, {}, {}}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(WebPWriterCopy, KeepsTheICCProfileAndWhatFollowsTheRIFFForm) {
    // A 300-byte ICC profile and a trailer after the form go in together. The rewritten form must
    // keep both.
    const Bytes icc(300, 0x5A);
    const Bytes trailer = BytesOf("after the form");
    const Bytes file = Concat({WithChunks(Simple(TKind::Lossy), {}, {}, icc), trailer});
    const Bytes out = Written(file, {NewExif(), NewPacket, {}});
    const Bytes form(out.begin(), out.end() - static_cast<std::ptrdiff_t>(trailer.size()));
    EXPECT_EQ(FourCCs(form), (std::vector<std::string>{"VP8X", "ICCP", "VP8 ", "EXIF", "XMP "}));
    EXPECT_EQ(ChunksOf(form)[1].data, icc);
    // 0x20 | 0x08 | 0x04 = 0x2C: the ICC flag survives alongside the new ones.
    EXPECT_EQ(ChunksOf(form)[0].data[0], IccFlag | ExifFlag | XMPFlag);
    // The trailer comes out byte for byte after the rewritten form.
    EXPECT_EQ(Bytes(out.end() - static_cast<std::ptrdiff_t>(trailer.size()), out.end()), trailer);
}

TEST(WebPWriterCopy, OddSizedChunksArePadded) {
    // One appended zero byte makes the payload odd, which the assert confirms.
    const Bytes oddExif = Concat({NewExif(), {0}});
    ASSERT_EQ(oddExif.size() % 2, 1u);
    const Bytes out = Written(Simple(TKind::Lossless), {oddExif, {}, {}});
    // An even total shows the writer added the pad byte. The reader returning exactly oddExif
    // shows the pad is not counted as payload.
    EXPECT_EQ(out.size() % 2, 0u);
    auto stream = test::StreamOf(out);
    EXPECT_EQ(ReadWebPMetadata(*stream).Exif, oddExif);
}

struct TDamageCase {
    const char* name;
    Bytes file;
    std::string what;
};

void PrintTo(const TDamageCase& c, std::ostream* os) {
    *os << c.name;
}

Bytes WithRIFFSize(Bytes file, uint32_t size) {
    // Writes the RIFF size at byte 4, least significant byte first.
    for (size_t i = 0; i < 4; ++i) file[4 + i] = static_cast<uint8_t>(size >> (8 * i));
    return file;
}

// The extended file with its EXIF chunk's size field claiming more than the form holds.
Bytes WithExifChunkPastTheForm() {
    // The first "EXIF" found is taken as the chunk header, and its length becomes 0x7FFF, beyond
    // the end of this small form.
    Bytes file = WithChunks(Simple(TKind::Lossy), OldExif(), {});
    const std::string text(file.begin(), file.end());
    const size_t at = text.find("EXIF");
    EXPECT_NE(at, std::string::npos);
    for (size_t i = 0; i < 4; ++i) file[at + 4 + i] = static_cast<uint8_t>(0x7FFF >> (8 * i));
    return file;
}

class WebPWriterDamage : public testing::TestWithParam<TDamageCase> {};

// Damaged input must raise before the writer emits anything, so the output stays at size 0.
TEST_P(WebPWriterDamage, IsRefusedBeforeAnythingIsWritten) {
    const TDamageCase& c = GetParam();
    auto input = test::StreamOf(c.file);
    TMemoryStream output;
    try {
        WriteWebPMetadata(*input, output, {NewExif(), NewPacket, {}});
        FAIL() << "no exception";
    } catch (const EInvalidContainer& e) {
        EXPECT_EQ(e.Message().rfind("WebP file is damaged: ", 0), 0u) << e.Message();
        EXPECT_NE(e.Message().find(c.what), std::string::npos) << e.Message();
    }
    EXPECT_EQ(output.Size(), 0);
}

// BitstreamCutShort keeps 20 bytes of a lossless file and sets the RIFF size to 12, so the form
// ends at 8 + 12 = 20. The VP8L header fills bytes 12 to 19 and still declares its full bitstream,
// which no longer fits. RIFFSizePastTheFile declares 0xFFFFFFF0 bytes, far beyond a small file.
INSTANTIATE_TEST_SUITE_P(
    Structure, WebPWriterDamage,
    testing::Values(
        TDamageCase{"ShorterThanTheRIFFHeader", BytesOf("RIFF\4\0\0\0WEB"), "the file ends inside the RIFF header"},
        TDamageCase{"NotAWebPForm", Concat({BytesOf("RIFF"), {4, 0, 0, 0}, BytesOf("AVI ")}),
                    "does not begin with a RIFF header of form WEBP"},
        TDamageCase{"RIFFSizePastTheFile", WithRIFFSize(Simple(TKind::Lossy), 0xFFFFFFF0u), "bytes but the file holds"},
        TDamageCase{"ChunkPastTheRIFFForm", WithExifChunkPastTheForm(), "its chunks do not form a WebP file"},
        TDamageCase{"BitstreamCutShort",
                    [] {
                        Bytes file = Simple(TKind::Lossless);
                        file.resize(20);
                        return WithRIFFSize(file, 12);
                    }(),
                    "its chunks do not form a WebP file"}),
    [](const auto& param) { return std::string(param.param.name); });

struct TSizeCase {
    const char* name;
    Bytes file;
};

void PrintTo(const TSizeCase& c, std::ostream* os) {
    *os << c.name;
}

class WebPPixelSize : public testing::TestWithParam<TSizeCase> {};

// Every file holds the 5 by 3 picture, so whatever the layout, the size must come out as the
// bitstream's.
TEST_P(WebPPixelSize, IsTheBitstreamsSize) {
    auto stream = test::StreamOf(GetParam().file);
    const std::optional<TPicturePixelSize> size = ReadWebPPixelSize(*stream);
    ASSERT_TRUE(size.has_value());
    EXPECT_EQ(size->Width, static_cast<uint32_t>(Width));
    EXPECT_EQ(size->Height, static_cast<uint32_t>(Height));
}

// The Extended case puts old metadata and ALPH before the bitstream.
// LargeProfileBeforeTheBitstream puts 100 KiB of ICC ahead of it, so the reader has to skip chunks
// by their sizes.
INSTANTIATE_TEST_SUITE_P(
    Files, WebPPixelSize,
    testing::Values(TSizeCase{"Lossy", Simple(TKind::Lossy)}, TSizeCase{"Lossless", Simple(TKind::Lossless)},
                    TSizeCase{"Extended", WithChunks(Simple(TKind::LossyWithAlpha), OldExif(), OldPacket)},
                    TSizeCase{"Animated", Animation()},
                    // The bitstream lies beyond the first bytes read.
                    TSizeCase{"LargeProfileBeforeTheBitstream",
                              WithChunks(Simple(TKind::Lossy), {}, {}, Bytes(100 * 1024, 0x11))}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(WebPPixelSize, DamageIsRefused) {
    // The first input's RIFF size of 4 covers only the form type and leaves a bare chunk name
    // behind it. The second input is no RIFF file at all. Both must raise rather than give a
    // result.
    for (const Bytes& file : {BytesOf("RIFF\4\0\0\0WEBPVP8 "), BytesOf("not a webp file at all")}) {
        auto stream = test::StreamOf(file);
        EXPECT_THROW(ReadWebPPixelSize(*stream), EInvalidContainer);
    }
}

TEST(WebPPixelSize, OfExportedPictures) {
    // Skipped where the picture tools are missing. The exported pictures are 64 by 48, in cwebp's
    // lossy and lossless output.
    if (!test::PictureToolsInstalled()) GTEST_SKIP() << "cwebp makes the exported pictures";
    for (const char* kind : {"webp", "webp-lossless"}) {
        auto stream = test::StreamOf(test::PlainPicture(kind));
        const std::optional<TPicturePixelSize> size = ReadWebPPixelSize(*stream);
        ASSERT_TRUE(size.has_value()) << kind;
        EXPECT_EQ(size->Width, 64u) << kind;
        EXPECT_EQ(size->Height, 48u) << kind;
    }
}

TEST(WebPWriterSamples, ReplacesTheSamplesChunks) {
    // A sample that has its own metadata chunks. After the write, the reader sees only the new
    // parts, and the picture chunks still match.
    const Bytes file = test::ReadFile(test::Corpus("webp/exiv2-bug1199.webp"));
    const Bytes out = Written(file, {NewExif(), NewPacket, {}});
    auto stream = test::StreamOf(out);
    const TContainerMetadata found = ReadWebPMetadata(*stream);
    EXPECT_EQ(found.Exif, NewExif());
    EXPECT_EQ(found.XMP, NewPacket);
    EXPECT_TRUE(PictureChunks(out) == PictureChunks(file));
}

}  // namespace
}  // namespace lumivo
