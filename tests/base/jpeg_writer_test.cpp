/*
 * Tests the JPEG segment writers and the two rewriters that put Exif, XMP and IPTC metadata into a
 * JPEG. A writer emits 0xFF, the marker, a big-endian length that counts its own two bytes, and
 * the payload; it refuses payloads the 16-bit length cannot hold before writing anything.
 * RewriteJPEGWithMetadata moves the Exif and XMP APP1 segments behind the APP0 segments,
 * optionally replaces their payloads from sources placed behind their signatures, and copies the
 * rest from the scan on unchanged. RewriteJPEGWithIPTC treats the Photoshop APP13 resources as one
 * stream, swaps only the 1028 resource and splits the stream again where segments fill. Expected
 * files are built with test::Jpeg and test::Segment and compared byte for byte.
 */
#include "exif/base/jpeg_writer.h"

#include <gtest/gtest.h>

#include "exif/base/exif_exceptions.h"
#include "exif/base/jpeg_header_parser.h"
#include "support/test_support.h"

namespace lumivo {
namespace {

using test::Bytes;
using test::BytesOf;
using test::ContentOf;
using test::Jpeg;
using test::Segment;
using test::StreamOf;

TEST(SegmentWriters, WriteMarkerLengthAndData) {
    TMemoryStream out;
    WriteSOIMarker(out);
    const uint8_t data[] = {1, 2, 3};
    // The length 0x0005 is the 3 data bytes plus the 2 bytes of the length field itself.
    WriteSegmentFromBuffer(out, 0xE1, data, 3);
    EXPECT_EQ(ContentOf(out), (Bytes{0xFF, 0xD8, 0xFF, 0xE1, 0x00, 0x05, 1, 2, 3}));
}

TEST(SegmentWriters, AnEmptySourceGivesJustTheLength) {
    TMemoryStream out, empty;
    // With a count of 0 and an empty source, only the marker and the minimum length 2 are written.
    WriteSegmentFromStream(out, 0xE2, empty, 0);
    EXPECT_EQ(ContentOf(out), (Bytes{0xFF, 0xE2, 0x00, 0x02}));
}

// A stream that is not a memory stream, to take the buffered path.
class TPlainStream : public TStream {
public:
    // Each override forwards to an inner memory stream, so the writer sees a TStream that is not a
    // TMemoryStream and must copy through a buffer.
    explicit TPlainStream(Bytes bytes) : FInner(StreamOf(bytes)) {}
    int64_t Read(void* b, int64_t c) override { return FInner->Read(b, c); }
    int64_t Write(const void* b, int64_t c) override { return FInner->Write(b, c); }
    int64_t Seek(int64_t o, TSeekOrigin origin) override { return FInner->Seek(o, origin); }
    void SetSize(int64_t s) override { FInner->SetSize(s); }

private:
    std::unique_ptr<TMemoryStream> FInner;
};

TEST(SegmentWriters, ReadFromAnyStreamAndRaiseOnAShortOneBeforeWriting) {
    for (bool memory : {true, false}) {
        SCOPED_TRACE(memory ? "memory source" : "plain source");
        std::unique_ptr<TStream> source;
        if (memory) {
            source = StreamOf({9, 8, 7, 6});
        } else {
            source = std::make_unique<TPlainStream>(Bytes{9, 8, 7, 6});
        }
        // Starting at position 1 with a count of 2, the writer takes bytes 8 and 7, writes length
        // 4 and leaves the source at position 3.
        source->SetPosition(1);
        TMemoryStream out;
        WriteSegmentFromStream(out, 0xE1, *source, 2);
        EXPECT_EQ(ContentOf(out), (Bytes{0xFF, 0xE1, 0x00, 0x04, 8, 7}));
        EXPECT_EQ(source->Position(), 3);
        TMemoryStream untouched;
        // Only one byte (6) remains where 2 are asked for, so the call throws, and the empty
        // target shows that the read comes before any header is written.
        EXPECT_THROW(WriteSegmentFromStream(untouched, 0xE1, *source, 2), EReadError);
        EXPECT_EQ(untouched.Size(), 0);
    }
}

TEST(SegmentWriters, RefuseAPayloadTheLengthFieldCannotHold) {
    TMemoryStream out;
    TMemoryStream big;
    big.SetSize(65534);
    try {
        // A count of 0 takes all 65534 bytes of the source here. 65534 + 2 exceeds the largest
        // length 65535, so the call throws a message naming the size and writes nothing.
        WriteSegmentFromStream(out, 0xE1, big, 0);
        FAIL() << "no exception";
    } catch (const EWriteError& e) {
        EXPECT_NE(e.Message().find("65534"), std::string::npos);
        EXPECT_NE(e.Message().find("too large"), std::string::npos);
    }
    EXPECT_EQ(out.Size(), 0);
    // 65533 + 2 = 65535 = 0xFFFF is the largest length the field holds, giving 4 header bytes +
    // 65533 = 65537 in all.
    big.SetSize(65533);
    WriteSegmentFromStream(out, 0xE1, big, 0);
    EXPECT_EQ(out.Size(), 65537);
    const uint8_t* head = out.Memory();
    // head[2] and head[3] are the length bytes that follow FF E1.
    EXPECT_EQ((Bytes{head[2], head[3]}), (Bytes{0xFF, 0xFF}));
}

using test::TFixedSource;

struct Listed {
    uint8_t marker;
    std::string kind;
    // The defaulted == lets EXPECT_EQ compare whole vectors, and operator<< prints each entry as
    // marker:kind when a comparison fails.
    bool operator==(const Listed&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Listed& l) {
    return os << int(l.marker) << ":" << l.kind;
}

// The header segments of a JPEG, with their kinds, up to and including SOS.
std::vector<Listed> ListSegments(const Bytes& file) {
    auto stream = StreamOf(file);
    std::vector<Listed> found;
    for (const auto& s : ScanJPEGSegments(*stream, TJPEGMarkers::All())) {
        // Each segment is classed as exif or xmp by its own content checks, or left blank.
        std::string kind = s->IsExifBlock(true) ? "exif" : s->IsXMPBlock(true) ? "xmp" : "";
        found.push_back({s->MarkerNum(), kind});
    }
    return found;
}

// A null source keeps the existing Exif or XMP payload as it is.
Bytes Rewrite(const Bytes& input, IStreamPersistEx* exif, IStreamPersistEx* xmp) {
    auto in = StreamOf(input);
    TMemoryStream out;
    RewriteJPEGWithMetadata(*in, out, exif, xmp);
    return ContentOf(out);
}

const Bytes App0 = Segment(0xE0, BytesOf("JFIF\0\1\1"));
const Bytes Exif = Segment(0xE1, test::ExifPayload('M'));
const Bytes Xmp = Segment(0xE1, test::XMPPayload("<old/>"));
const Bytes Dqt = Segment(0xDB, Bytes(5, 1));

TEST(RewriteJPEG, PutsExifThenXMPAfterTheAPP0Segments) {
    Bytes input = Jpeg({Xmp, Dqt, App0, Exif});
    Bytes output = Rewrite(input, nullptr, nullptr);
    // Xmp came first and Exif last in the input. The output puts Exif and then XMP right after
    // APP0, while Dqt keeps its place among the rest.
    EXPECT_EQ(output, test::Concat({{0xFF, 0xD8}, App0, Exif, Xmp, Dqt, test::ScanAndEOI()}));
}

TEST(RewriteJPEG, WritesNewSourcesBehindTheirSignatures) {
    // The new Exif payload is written behind the 6-byte "Exif\0\0" signature and the XMP text
    // behind the 29-byte namespace signature, replacing the old Exif payload.
    TFixedSource exif(Bytes{'M', 'M', 0, 0x2A, 0, 0, 0, 8}), xmp(BytesOf("<?xpacket begin?>"));
    Bytes output = Rewrite(Jpeg({App0, Exif, Dqt}), &exif, &xmp);
    EXPECT_EQ(output, test::Concat({{0xFF, 0xD8},
                                    App0,
                                    Segment(0xE1, test::Concat({BytesOf(std::string_view("Exif\0\0", 6)),
                                                                {'M', 'M', 0, 0x2A, 0, 0, 0, 8}})),
                                    Segment(0xE1, test::Concat({BytesOf(std::string_view(
                                                                    "http://ns.adobe.com/xap/1.0/\0", 29)),
                                                                BytesOf("<?xpacket begin?>")})),
                                    Dqt,
                                    test::ScanAndEOI()}));
}

TEST(RewriteJPEG, AnEmptySourceRemovesTheSegment) {
    TFixedSource empty(Bytes{});
    // An empty source drops its segment, while the other kind of metadata stays in place.
    Bytes output = Rewrite(Jpeg({App0, Exif, Xmp, Dqt}), &empty, nullptr);
    EXPECT_EQ(ListSegments(output),
              (std::vector<Listed>{{0xE0, ""}, {0xE1, "xmp"}, {0xDB, ""}, {0xDA, ""}, {0xD9, ""}}));
    output = Rewrite(Jpeg({App0, Exif, Xmp, Dqt}), nullptr, &empty);
    EXPECT_EQ(ListSegments(output),
              (std::vector<Listed>{{0xE0, ""}, {0xE1, "exif"}, {0xDB, ""}, {0xDA, ""}, {0xD9, ""}}));
}

TEST(RewriteJPEG, ASecondExifSegmentStaysInItsPlace) {
    Bytes secondExif = Segment(0xE1, test::ExifPayload('I'));
    Bytes other = Segment(0xE1, BytesOf("something else entirely"));
    Bytes input = Jpeg({App0, Exif, Dqt, secondExif, other});
    Bytes output = Rewrite(input, nullptr, nullptr);
    // The second Exif segment and the unrelated APP1 segment are not moved; they stay after Dqt in
    // their input order.
    EXPECT_EQ(output, test::Concat({{0xFF, 0xD8}, App0, Exif, Dqt, secondExif, other, test::ScanAndEOI()}));
}

TEST(RewriteJPEG, KeepsWhatFollowsTheScanByteForByte) {
    Bytes input = test::Concat({Jpeg({Exif}), BytesOf("trailing bytes")});
    Bytes output = Rewrite(input, nullptr, nullptr);
    // The input already has its Exif first, so the output equals it, trailing bytes after the end
    // marker included.
    EXPECT_EQ(output, input);
}

TEST(RewriteJPEG, ShrinksALongerOutputStream) {
    auto in = StreamOf(Jpeg({Exif}));
    auto out = StreamOf(Bytes(1000, 0x55));
    RewriteJPEGWithMetadata(*in, *out, nullptr, nullptr);
    // The target starts with 1000 bytes, and the rewrite cuts it to the new length so no 0x55 tail
    // remains.
    EXPECT_EQ(ContentOf(*out), Jpeg({Exif}));
}

TEST(RewriteJPEG, RefusesWhatIsNotAJPEGAndWritesNothing) {
    auto in = StreamOf(BytesOf("GIF89a"));
    TMemoryStream out;
    // Without a JPEG start marker the call throws EInvalidJPEGHeader before any byte reaches the
    // output.
    EXPECT_THROW(RewriteJPEGWithMetadata(*in, out, nullptr, nullptr), EInvalidJPEGHeader);
    EXPECT_EQ(out.Size(), 0);
}

TEST(RewriteJPEG, RefusesAnExifBlockTooLargeForASegment) {
    TFixedSource huge(Bytes(70000, 1));
    auto in = StreamOf(Jpeg({App0}));
    TMemoryStream out;
    // 70000 bytes plus the 6-byte signature exceed the 65533 a segment can carry, so the rewrite
    // throws.
    EXPECT_THROW(RewriteJPEGWithMetadata(*in, out, &huge, nullptr), EWriteError);
}

TEST(RewriteJPEG, APacketTooLargeForASegmentGivesUpPaddingAndNothingElse) {
    const std::string head = "<?xpacket begin=\"\"?><x:xmpmeta xmlns:x=\"adobe:ns:meta/\"/>";
    const std::string tail = "<?xpacket end=\"w\"?>";
    // Room = 65533 - 29 = 65504 bytes are left for the packet. packet(p) has size head + p + tail,
    // the newline counting as padding, so case one is exactly Room bytes and is kept. Case two's
    // 65536 bytes are trimmed to exactly Room by dropping padding, and case three's text alone
    // exceeds Room and is refused.
    constexpr size_t Room = MaxSegmentDataSize - 29;  // behind the XMP signature
    auto packet = [&](size_t padding) { return head + "\n" + std::string(padding - 1, ' ') + tail; };
    struct {
        const char* name;
        std::string packet;
        std::string written;  // empty: refused
    } const cases[] = {
        {"padding that fits stays", packet(Room - head.size() - tail.size()),
         packet(Room - head.size() - tail.size())},
        // As a CR3's packet: 64 KiB in all.
        {"padding gives way as far as needed", packet(65536 - head.size() - tail.size()),
         packet(Room - head.size() - tail.size())},
        {"text beyond a segment is refused", head + std::string(Room, 'x') + " " + tail, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TFixedSource xmp(BytesOf(c.packet));
        if (c.written.empty()) {
            EXPECT_THROW(Rewrite(Jpeg({App0}), nullptr, &xmp), EWriteError);
            continue;
        }
        const Bytes output = Rewrite(Jpeg({App0}), nullptr, &xmp);
        EXPECT_EQ(output, test::Concat({{0xFF, 0xD8},
                                        App0,
                                        Segment(0xE1, test::Concat({BytesOf(std::string_view(
                                                                        "http://ns.adobe.com/xap/1.0/\0", 29)),
                                                                    BytesOf(c.written)})),
                                        test::ScanAndEOI()}));
    }
}

// IPTC data in Photoshop APP13 segments.

Bytes IIM(std::string_view text) {
    return test::IIMDataset(2, 25, text);
}

Bytes App13(std::initializer_list<std::shared_ptr<IAdobeResBlock>> blocks) {
    return test::PhotoshopApp13(blocks);
}

std::shared_ptr<IAdobeResBlock> IPTCBlock(std::string_view text) {
    return test::AdobeBlock(1028, IIM(text));
}

Bytes IPTCBlockBytes(std::string_view text) {
    return test::SavedBlocks({IPTCBlock(text)});
}

// Caption has odd-sized data ("odd", 3 bytes) and a name argument, so padding and named blocks
// pass through the rewrite.
const std::shared_ptr<IAdobeResBlock> Resolution = test::AdobeBlock(1005, Bytes(16, 7));
const std::shared_ptr<IAdobeResBlock> Caption = test::AdobeBlock(1008, BytesOf("odd"), "named");
// An APP13 segment without a Photoshop signature, which must be copied untouched.
const Bytes OtherApp13 = Segment(0xED, BytesOf("Not Photoshop"));

struct TIPTCRewriteCase {
    const char* name;
    Bytes input;
    // Empty: the data is empty.
    Bytes newIIM;
    Bytes expected;
};

TEST(RewriteJPEGWithIPTC, PutsTheDataIntoTheFirstPhotoshopSegment) {
    // Taken together: the first Photoshop APP13 gets the new IPTC resource, either in the old
    // one's place or in front of its resources, and later Photoshop segments lose theirs. With no
    // Photoshop segment, a new one goes in front of the first segment that is neither APP0 nor
    // APP1, which may be a foreign APP13, the scan or the end marker. Empty data inserts nothing
    // and only removes.
    const TIPTCRewriteCase cases[] = {
        {"no APP13: a new segment goes in front of the first one past APP0 and APP1",
         Jpeg({App0, Exif, Xmp, Dqt}), IIM("new"), Jpeg({App0, Exif, Xmp, App13({IPTCBlock("new")}), Dqt})},
        {"no APP13 and empty data: unchanged", Jpeg({App0, Exif, Dqt}), {}, Jpeg({App0, Exif, Dqt})},
        {"nothing but APP0 and APP1: the new segment goes in front of the scan", Jpeg({App0, Exif}),
         IIM("new"), Jpeg({App0, Exif, App13({IPTCBlock("new")})})},
        {"the new IPTC resource takes the old one's place, the other resources stay",
         Jpeg({App0, App13({Resolution, IPTCBlock("old"), Caption}), Dqt}), IIM("new"),
         Jpeg({App0, App13({Resolution, IPTCBlock("new"), Caption}), Dqt})},
        {"a first segment without IPTC takes it in front of its resources",
         Jpeg({App0, App13({Resolution}), App13({IPTCBlock("two")})}), IIM("new"),
         Jpeg({App0, App13({IPTCBlock("new"), Resolution}), App13({})})},
        {"a segment without IPTC resources is copied as it is",
         Jpeg({App13({IPTCBlock("one")}), Dqt, App13({Resolution})}), IIM("new"),
         Jpeg({App13({IPTCBlock("new")}), Dqt, App13({Resolution})})},
        {"a later Photoshop segment loses its IPTC resource",
         Jpeg({App13({IPTCBlock("one")}), Dqt, App13({IPTCBlock("two"), Resolution})}), IIM("new"),
         Jpeg({App13({IPTCBlock("new")}), Dqt, App13({Resolution})})},
        {"empty data removes the IPTC resources and keeps the segments",
         Jpeg({App13({Resolution, IPTCBlock("old")}), App13({IPTCBlock("two")})}),
         {},
         Jpeg({App13({Resolution}), App13({})})},
        {"no scan: the new segment goes in front of the end marker",
         test::Concat({{0xFF, 0xD8}, App0, Exif, {0xFF, 0xD9}}), IIM("new"),
         test::Concat({{0xFF, 0xD8}, App0, Exif, App13({IPTCBlock("new")}), {0xFF, 0xD9}})},
        {"an APP13 segment of another kind is copied and counts as a segment past APP1",
         Jpeg({App0, OtherApp13, Dqt}), IIM("new"), Jpeg({App0, App13({IPTCBlock("new")}), OtherApp13, Dqt})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // An empty newIIM makes an empty source, which the rewriter treats as removing the IPTC
        // resources.
        TFixedSource iptc(c.newIIM);
        auto in = StreamOf(c.input);
        TMemoryStream out;
        RewriteJPEGWithIPTC(*in, out, iptc);
        EXPECT_EQ(ContentOf(out), c.expected);
    }
}

// Resources split across segments, as Photoshop writes them, are one stream: only the IPTC block
// changes, and the stream is split again where a segment is full.
TEST(RewriteJPEGWithIPTC, RewritesResourcesSplitAcrossSegmentsAsOneStream) {
    // Each result holds resource bytes with the offsets of a path resource and of the IPTC
    // resource. Splitting at pathOffset + 1000 and iptcOffset + 15 cuts inside both blocks.
    const test::TPathAndIPTCResources old = test::PathAndIPTCResources(IIM("old"));
    const test::TPathAndIPTCResources renewed = test::PathAndIPTCResources(IIM("new"));
    const Bytes bigPath = test::SavedBlocks({test::AdobeBlock(2000, Bytes(70000, 3), "Path 1")});
    // The old stream up to the IPTC block, followed by a 1034 resource holding one byte, is what
    // must remain once the IPTC block is taken out.
    const Bytes withoutIPTC = test::Concat(
        {Bytes(old.bytes.begin(), old.bytes.begin() + static_cast<std::ptrdiff_t>(old.iptcOffset)),
         test::SavedBlocks({test::AdobeBlock(1034, {1})})});
    // Each split segment carries the 14-byte "Photoshop 3.0\0" signature, so at most 65533 - 14 =
    // 65519 stream bytes fit; a split list of {} keeps one segment and {full} cuts at that size.
    const size_t full = static_cast<size_t>(MaxSegmentDataSize) - 14;
    const TIPTCRewriteCase cases[] = {
        {"cut inside the path and the IPTC block",
         Jpeg(
             {App0, test::SplitPhotoshopApp13(old.bytes, {old.pathOffset + 1000, old.iptcOffset + 15}), Dqt}),
         IIM("new"), Jpeg({App0, test::SplitPhotoshopApp13(renewed.bytes, {}), Dqt})},
        {"empty data takes the IPTC block out of the stream",
         Jpeg({test::SplitPhotoshopApp13(old.bytes, {old.pathOffset + 1000, old.iptcOffset + 15})}),
         {},
         Jpeg({test::SplitPhotoshopApp13(withoutIPTC, {})})},
        {"a stream larger than a segment is split where a segment is full",
         Jpeg({test::SplitPhotoshopApp13(test::Concat({bigPath, IPTCBlockBytes("old")}), {60000}), Dqt}),
         IIM("new"),
         Jpeg({test::SplitPhotoshopApp13(test::Concat({bigPath, IPTCBlockBytes("new")}), {full}), Dqt})},
        {"IPTC data larger than a segment spreads over two", Jpeg({App0, Dqt}),
         test::Concat({IIM("x"), Bytes(70000, 1)}),
         Jpeg({App0,
               test::SplitPhotoshopApp13(
                   test::SavedBlocks({test::AdobeBlock(1028, test::Concat({IIM("x"), Bytes(70000, 1)}))}),
                   {full}),
               Dqt})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TFixedSource iptc(c.newIIM);
        auto in = StreamOf(c.input);
        TMemoryStream out;
        RewriteJPEGWithIPTC(*in, out, iptc);
        EXPECT_EQ(ContentOf(out), c.expected);
    }
}

TEST(RewriteJPEGWithIPTC, KeepsWhatFollowsTheScan) {
    Bytes input = test::Concat({Jpeg({App13({IPTCBlock("old")})}), BytesOf("trailing bytes")});
    TFixedSource iptc(IIM("new"));
    auto in = StreamOf(input);
    TMemoryStream out;
    RewriteJPEGWithIPTC(*in, out, iptc);
    // The bytes after the end marker survive the IPTC rewrite unchanged.
    EXPECT_EQ(ContentOf(out), test::Concat({Jpeg({App13({IPTCBlock("new")})}), BytesOf("trailing bytes")}));

    TMemoryStream untouched;
    in = StreamOf(BytesOf("GIF89a"));
    // A non-JPEG input throws EInvalidJPEGHeader here too.
    EXPECT_THROW(RewriteJPEGWithIPTC(*in, untouched, iptc), EInvalidJPEGHeader);
}

TEST(RewriteJPEG, ChangesExifXMPAndIPTCInOnePass) {
    TFixedSource exif(Bytes{'M', 'M', 0, 0x2A, 0, 0, 0, 8}), iptc(IIM("new"));
    Bytes newExif = Segment(
        0xE1, test::Concat({BytesOf(std::string_view("Exif\0\0", 6)), {'M', 'M', 0, 0x2A, 0, 0, 0, 8}}));
    struct {
        const char* name;
        Bytes input, expected;
    } const cases[] = {
        {"a Photoshop segment among the moved ones",
         Jpeg({Xmp, App13({Resolution, IPTCBlock("old")}), App0, Exif}),
         Jpeg({App0, newExif, Xmp, App13({Resolution, IPTCBlock("new")})})},
        {"a new Photoshop segment", Jpeg({App0, Exif, Dqt, Xmp}),
         Jpeg({App0, newExif, Xmp, App13({IPTCBlock("new")}), Dqt})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto in = StreamOf(c.input);
        TMemoryStream out;
        RewriteJPEGWithMetadata(*in, out, &exif, nullptr, &iptc);
        EXPECT_EQ(ContentOf(out), c.expected);
    }
}

}  // namespace
}  // namespace lumivo
