/*
 * Tests the WebP metadata reader on files that libwebp itself encodes. Files with metadata are
 * reassembled through the libwebp mux into the extended layout. The found cases check that EXIF
 * and XMP chunk payloads come back as given, that an EXIF chunk carrying the JPEG-style header
 * returns only its TIFF part, and that bytes after the RIFF form are ignored. The damage cases
 * patch the RIFF size or a chunk length and expect EInvalidContainer, with the format prefix and a
 * phrase naming the fault. The last test loads a corpus sample through the general loader.
 */
#include <gtest/gtest.h>
#include <webp/encode.h>
#include <webp/mux.h>

#include <memory>
#include <string>

#include "exif/base/exif_exceptions.h"
#include "exif/formats/container_metadata.h"
#include "exif/model/exif_data.h"
#include "exif/tiff/tag_ids.h"
#include "support/test_support.h"
#include "support/tiff_builder.h"

namespace lumivo {
namespace {

using test::Bytes;
using test::BytesOf;
using test::Concat;

// Lets unique_ptr own a WebPMux, so the mux is deleted on every return path, including after
// failed expectations.
struct TMuxDeleter {
    void operator()(WebPMux* mux) const { WebPMuxDelete(mux); }
};

// A 1 x 1 lossless picture as libwebp writes it; with metadata, in the extended layout with the
// chunks given (an empty one is left out).
Bytes WebP(const Bytes& exif = {}, const Bytes& xmp = {}) {
    // One opaque RGBA pixel. WebPEncodeLosslessRGBA hands back a buffer that libwebp owns, which
    // must be returned through WebPFree after copying.
    const uint8_t pixel[4] = {0x20, 0x40, 0x60, 0xFF};
    uint8_t* encoded = nullptr;
    const size_t size = WebPEncodeLosslessRGBA(pixel, 1, 1, 4, &encoded);
    EXPECT_GT(size, 0u);
    Bytes simple(encoded, encoded + size);
    WebPFree(encoded);
    // Without metadata, the simple lossless file is returned as it is, so that case has no VP8X
    // chunk.
    if (exif.empty() && xmp.empty()) return simple;
    const WebPData input{simple.data(), simple.size()};
    // With the copy flag set to 1, the mux keeps its own copy of the input rather than pointing
    // into simple.
    std::unique_ptr<WebPMux, TMuxDeleter> mux(WebPMuxCreate(&input, 1));
    EXPECT_TRUE(mux);
    const WebPData exifData{exif.data(), exif.size()}, xmpData{xmp.data(), xmp.size()};
    if (!exif.empty()) {
        EXPECT_EQ(WebPMuxSetChunk(mux.get(), "EXIF", &exifData, 1), WEBP_MUX_OK);
    }
    if (!xmp.empty()) {
        EXPECT_EQ(WebPMuxSetChunk(mux.get(), "XMP ", &xmpData, 1), WEBP_MUX_OK);
    }
    // WebPMuxAssemble writes the VP8X header and the chunks into a buffer. The caller copies it
    // out and then frees it with WebPDataClear.
    WebPData assembled{};
    EXPECT_EQ(WebPMuxAssemble(mux.get(), &assembled), WEBP_MUX_OK);
    Bytes file(assembled.bytes, assembled.bytes + assembled.size);
    WebPDataClear(&assembled);
    return file;
}

const Bytes& ExifTiff() {
    // Built once on first use: a TIFF with a single Make entry of count 5.
    static const Bytes tiff = test::BuildTiff(false, {{{{ttMake, tdAscii, 5, test::Ascii("Fuji")}}}});
    return tiff;
}

const Bytes ExifHeader = BytesOf(std::string_view("Exif\0\0", 6));
const Bytes Packet = BytesOf("<?xpacket begin=\"\"?><x:xmpmeta xmlns:x=\"adobe:ns:meta/\"/><?xpacket end=\"w\"?>");

void PutLittleEndian32(Bytes& bytes, size_t at, uint32_t value) {
    // Stores the least significant byte first, the order RIFF uses for sizes.
    for (size_t i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

Bytes WithRIFFSize(Bytes file, uint32_t size) {
    // Overwrites the RIFF size at byte 4. That field counts the bytes after the 8-byte RIFF
    // header.
    PutLittleEndian32(file, 4, size);
    return file;
}

// The extended file with its EXIF chunk's length field set.
Bytes WithExifChunkLength(uint32_t length) {
    Bytes file = WebP(ExifTiff());
    const std::string text(file.begin(), file.end());
    // The first occurrence of the fourcc is taken as the EXIF chunk's header, and its four-byte
    // length follows at +4.
    const size_t at = text.find("EXIF");
    EXPECT_NE(at, std::string::npos);
    PutLittleEndian32(file, at + 4, length);
    return file;
}

struct TFoundCase {
    const char* name;
    Bytes file;
    Bytes exif;
    Bytes xmp;
};

void PrintTo(const TFoundCase& c, std::ostream* os) {
    *os << c.name;
}

class WebPMetadataFound : public testing::TestWithParam<TFoundCase> {};

TEST_P(WebPMetadataFound, ReadsTheMetadataChunks) {
    const TFoundCase& c = GetParam();
    auto stream = test::StreamOf(c.file);
    const TContainerMetadata found = ReadWebPMetadata(*stream);
    EXPECT_EQ(found.Exif, c.exif);
    EXPECT_EQ(found.XMP, c.xmp);
    EXPECT_TRUE(found.IPTC.empty());
}

// ExifWithTheJpegSignature stores the Exif header before the TIFF and expects it to be stripped.
// BytesBehindTheRIFFForm appends text that lies past the form's declared end, and the reader must
// leave it unread.
INSTANTIATE_TEST_SUITE_P(
    Chunks, WebPMetadataFound,
    testing::Values(TFoundCase{"SimpleFileWithoutMetadata", WebP(), {}, {}},
                    TFoundCase{"ExifAndXMP", WebP(ExifTiff(), Packet), ExifTiff(), Packet},
                    TFoundCase{"ExifWithTheJpegSignature", WebP(Concat({ExifHeader, ExifTiff()})), ExifTiff(), {}},
                    TFoundCase{"OnlyXMP", WebP({}, Packet), {}, Packet},
                    TFoundCase{"BytesBehindTheRIFFForm", Concat({WebP(ExifTiff()), BytesOf("trailing")}), ExifTiff(),
                               {}}),
    [](const auto& param) { return std::string(param.param.name); });

struct TDamageCase {
    const char* name;
    Bytes file;
    std::string what;
};

void PrintTo(const TDamageCase& c, std::ostream* os) {
    *os << c.name;
}

class WebPMetadataDamage : public testing::TestWithParam<TDamageCase> {};

TEST_P(WebPMetadataDamage, IsRefusedNamingTheFormatAndTheDamage) {
    const TDamageCase& c = GetParam();
    auto stream = test::StreamOf(c.file);
    try {
        ReadWebPMetadata(*stream);
        FAIL() << "no exception";
    } catch (const EInvalidContainer& e) {
        // A prefix check: rfind from 0 can only match at the start of the message.
        EXPECT_EQ(e.Message().rfind("WebP file is damaged: ", 0), 0u) << e.Message();
        EXPECT_NE(e.Message().find(c.what), std::string::npos) << e.Message();
    }
}

// The extended file with both chunks, which the size patches start from.
const Bytes Extended = WebP(ExifTiff(), Packet);

// RIFFSizeLies stores the file's total length, so the form claims 8 bytes more than the file
// holds. A 100-byte file would declare 108 against 100 held, as the expected message spells out.
// RIFFSizeAtItsLargest checks only the wording, since 0xFFFFFFFF plus 8 no longer fits 32 bits. A
// size of 2 cannot even cover the four-byte form type. A chunk length of 0x7FFF runs far beyond
// this small file.
INSTANTIATE_TEST_SUITE_P(
    Structure, WebPMetadataDamage,
    testing::Values(
        TDamageCase{"ShorterThanTheRIFFHeader", BytesOf("RIFF\4\0\0\0WEB"), "the file ends inside the RIFF header"},
        TDamageCase{"NotAWebPForm", Concat({BytesOf("RIFF"), {4, 0, 0, 0}, BytesOf("AVI ")}),
                    "does not begin with a RIFF header of form WEBP"},
        TDamageCase{"RIFFSizeLies", WithRIFFSize(Extended, static_cast<uint32_t>(Extended.size())),
                    "the RIFF header declares " + std::to_string(Extended.size() + 8) + " bytes but the file holds " +
                        std::to_string(Extended.size())},
        TDamageCase{"RIFFSizeAtItsLargest", WithRIFFSize(Extended, 0xFFFFFFFFu), "bytes but the file holds"},
        TDamageCase{"RIFFSizeBelowItsHeader", WithRIFFSize(Extended, 2), "the RIFF header declares an impossible size"},
        TDamageCase{"ChunkPastTheRIFFForm", WithExifChunkLength(0x7FFF), "its chunks do not form a WebP file"}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(WebPMetadata, LoadsTheSampleThroughTheOneLoadEntryPoint) {
    TExifData data;
    // Uses the path-taking LoadFromGraphic overload, so the loader has to find the file's format
    // by itself.
    ASSERT_TRUE(data.LoadFromGraphic(test::Corpus("webp/exiv2-bug1199.webp").string()));
    EXPECT_EQ(data.CameraModel(), "NIKON D5300");
    EXPECT_FALSE(data.XMPPacket().Empty());
}

}  // namespace
}  // namespace lumivo
