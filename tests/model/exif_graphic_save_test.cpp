// Saving the container into JPEG and Photoshop files in place: which segments and resources are
// replaced, what stays, and that a save that cannot be made leaves the file as it was.
#include <gtest/gtest.h>

#include <string>

#include "exif/base/exif_exceptions.h"
#include "exif/base/jpeg_header_parser.h"
#include "exif/base/psd.h"
#include "exif/model/exif_data.h"
#include "exif/tiff/tag_ids.h"
#include "support/maker_note_fixtures.h"
#include "support/shell.h"
#include "support/test_support.h"
#include "support/tiff_builder.h"

namespace lumivo {
namespace {

using test::Bytes;

const Bytes App0Jfif = test::Segment(0xE0, test::BytesOf(std::string_view("JFIF\0\1\1\0\0\1\0\1\0\0", 14)));
const Bytes App0Jfxx = test::Segment(0xE0, test::BytesOf(std::string_view("JFXX\0\x10", 6)));
const Bytes Comment = test::Segment(0xFE, test::BytesOf("a comment"));

// A frame header of a baseline picture of the given size.
Bytes Frame(uint16_t width, uint16_t height) {
    return test::Segment(0xC0,
                         {8, static_cast<uint8_t>(height >> 8), static_cast<uint8_t>(height),
                          static_cast<uint8_t>(width >> 8), static_cast<uint8_t>(width), 1, 1, 0x11, 0});
}

// The markers of the segments before the scan, with the first bytes of each payload's signature.
std::vector<std::string> Layout(const Bytes& jpeg) {
    std::vector<std::string> out;
    auto stream = test::StreamOf(jpeg);
    for (const auto& segment : ScanJPEGSegments(*stream, TJPEGMarkers::All())) {
        if (segment->MarkerNum() == 0xDA) break;
        std::string name = std::to_string(segment->MarkerNum());
        if (segment->IsExifBlock(true)) name = "Exif";
        if (segment->IsXMPBlock(true)) name = "XMP";
        out.push_back(name);
    }
    return out;
}

Bytes SaveInto(TExifData& data, const Bytes& picture) {
    TMemoryStream stream;
    stream.WriteBuffer(picture.data(), static_cast<int64_t>(picture.size()));
    data.SaveToGraphic(stream);
    return test::ContentOf(stream);
}

const Bytes ValidXMP = test::XMPPayload(
    "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
    "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"><rdf:Description rdf:about=\"\" "
    "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" dc:format=\"image/jpeg\"/></rdf:RDF></x:xmpmeta>");

const std::string E = std::to_string(0xE0), C = std::to_string(0xC0), F = std::to_string(0xFE);

struct TJPEGCase {
    const char* name;
    Bytes picture;
    bool withExif;
    bool withXMP;
    std::vector<std::string> layout;
};

TEST(ExifGraphicSave, ReplacesTheFirstExifAndXMPSegmentsAndKeepsTheRest) {
    const TJPEGCase cases[] = {
        {"no metadata before, an Exif segment after",
         test::Jpeg({App0Jfif, Frame(8, 8)}),
         true,
         false,
         {E, "Exif", C}},
        {"an empty container removes the Exif segment",
         test::Jpeg({App0Jfif, test::Segment(0xE1, test::ExifPayload()), Frame(8, 8)}),
         false,
         false,
         {E, C}},
        {"two APP0 segments stay in front, in order",
         test::Jpeg({App0Jfif, App0Jfxx, Comment, test::Segment(0xE1, test::ExifPayload()), Frame(8, 8)}),
         true,
         false,
         {E, E, "Exif", F, C}},
        {"XMP before Exif: both replaced, the new Exif first; a second Exif stays",
         test::Jpeg({test::Segment(0xE1, ValidXMP), test::Segment(0xE1, test::ExifPayload()),
                     test::Segment(0xE1, test::ExifPayload('M')), Frame(8, 8)}),
         true,
         true,
         {"Exif", "XMP", "Exif", C}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TExifData data;
        data.LoadFromGraphic(*test::StreamOf(c.picture));
        if (c.withExif) data.SetCameraMake("Canon");
        if (!c.withXMP) data.XMPPacket().Clear();
        Bytes saved = SaveInto(data, c.picture);
        EXPECT_EQ(Layout(saved), c.layout);
        // The scan and everything after the frame header are copied as they were.
        Bytes tail = test::ScanAndEOI();
        EXPECT_TRUE(std::equal(tail.rbegin(), tail.rend(), saved.rbegin()));
        TExifData reloaded;
        ASSERT_TRUE(reloaded.LoadFromGraphic(*test::StreamOf(saved)));
        EXPECT_EQ(reloaded.CameraMake(), c.withExif ? "Canon" : "");
    }
}

TEST(ExifGraphicSave, PixelSizeComesFromTheFrameHeader) {
    Bytes picture = test::Jpeg({App0Jfif, Frame(3264, 2448)});
    TExifData data;
    data.SetExifImageWidth(4000u);
    data.SetXMPWritePolicy(xwAlwaysUpdate);
    Bytes saved = SaveInto(data, picture);
    TExifData reloaded;
    reloaded.LoadFromGraphic(*test::StreamOf(saved));
    EXPECT_EQ(reloaded.ExifImageWidth(), TLongWordTagValue(3264u));
    EXPECT_EQ(reloaded.ExifImageHeight(), TLongWordTagValue(2448u));
    TXMPSchema* exif = reloaded.XMPPacket().FindSchema(xsExif);
    ASSERT_NE(exif, nullptr);
    EXPECT_EQ(exif->FindProperty("PixelYDimension")->ReadValue(""), "2448");
}

TEST(ExifGraphicSave, PacketThatCannotBeParsedIsKeptAndDoesNotStopTheSave) {
    const Bytes brokenXMP = test::XMPPayload("<x:xmpmeta><rdf:RDF><unclosed");
    Bytes picture = test::Jpeg(
        {test::Segment(0xE1, test::ExifPayload()), test::Segment(0xE1, brokenXMP), Frame(640, 480)});
    TExifData data;
    data.LoadFromGraphic(*test::StreamOf(picture));
    // Through the section: the setter itself would try the packet.
    data.GetSection(esDetails).SetLongWordValue(ttExifImageWidth, 0, 100);
    Bytes saved;
    ASSERT_NO_THROW(saved = SaveInto(data, picture));
    TExifData reloaded;
    reloaded.LoadFromGraphic(*test::StreamOf(saved));
    EXPECT_EQ(reloaded.ExifImageWidth(), TLongWordTagValue(640u));
    auto stream = test::StreamOf(saved);
    bool found = false;
    for (const auto& segment : ScanJPEGSegments(*stream, {0xE1})) {
        if (!segment->IsXMPBlock(true)) continue;
        found = true;
        EXPECT_EQ(Bytes(segment->Data().Memory(), segment->Data().Memory() + segment->Data().Size()),
                  brokenXMP);
    }
    EXPECT_TRUE(found);
}

// Formats without a place for Exif data are refused with the reason, and stay as they were.
TEST(ExifGraphicSave, FormatsWithoutAPlaceForExifDataAreRefusedAndLeftAlone) {
    struct TCase {
        const char* name;
        Bytes content;
        const char* message;
    };
    const TCase cases[] = {
        // A 1 x 1 GIF.
        {"a.gif",
         {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0x80, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, ',', 0, 0, 0, 0, 1, 0, 1,
          0, 0, 2, 2, 'D', 1, 0, ';'},
         "a GIF file cannot hold Exif metadata"},
        // A BMP header, as far as the refusal looks.
        {"a.bmp", {'B', 'M', 58, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0}, "a BMP file cannot hold Exif metadata"},
        {"a.txt", test::BytesOf("plain text"), nullptr},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        test::TScratchDir dir;
        test::WriteFile(dir / c.name, c.content);
        TExifData data;
        data.SetCameraMake("Canon");
        try {
            data.SaveToGraphic((dir / c.name).string());
            ADD_FAILURE() << "saved";
        } catch (const EUnsupportedGraphicFormat& e) {
            if (c.message != nullptr) {
                EXPECT_STREQ(e.what(), c.message);
            }
        }
        EXPECT_EQ(test::ReadFile(dir / c.name), c.content);
        EXPECT_EQ(dir.FileNames(), std::vector<std::string>{c.name});
    }
}

TEST(ExifGraphicSave, BlockTooLargeForAJPEGSegmentIsRefusedBeforeTheFileIsTouched) {
    test::TScratchDir dir;
    Bytes picture = test::Jpeg({App0Jfif, Frame(8, 8)});
    test::WriteFile(dir / "a.jpg", picture);
    TExifData data;
    data.SetCameraMake("Canon");
    data.SetImageDescription(std::string(70000, 'd'));
    try {
        data.SaveToGraphic((dir / "a.jpg").string());
        ADD_FAILURE() << "no error";
    } catch (const EWriteError& e) {
        EXPECT_NE(std::string(e.what()).find("65527"), std::string::npos) << e.what();
    }
    EXPECT_EQ(test::ReadFile(dir / "a.jpg"), picture);
    EXPECT_EQ(dir.FileNames(), std::vector<std::string>{"a.jpg"});
}

TEST(ExifGraphicSave, LargeFilesGoThroughATemporaryFileWithTheSameResult) {
    // A comment segment in front of the scan and a long tail after it bring the file above 16 MB.
    Bytes tail(17u << 20, 0x5A);
    Bytes picture = test::Concat({test::Jpeg({App0Jfif, Frame(8, 8)}), tail});
    TExifData data;
    data.SetCameraMake("Canon");
    TMemoryStream expected;
    auto source = test::StreamOf(picture);
    data.SaveToJPEG(*source, expected);
    EXPECT_EQ(SaveInto(data, picture), test::ContentOf(expected));
}

// A TIFF file (as camera raws are) whose maker note lies far into the file: a directory with a
// short value and a text whose offset counts from the start of the file, as in many cameras' notes.
Bytes RawWithFarMakerNote(uint32_t noteOffset) {
    const std::string text = "hello world";
    Bytes note;
    auto put16 = [&](uint16_t v) {
        note.push_back(static_cast<uint8_t>(v));
        note.push_back(static_cast<uint8_t>(v >> 8));
    };
    auto put32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) note.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    put16(2);
    put16(1), put16(tdShort), put32(1), put16(7), put16(0);
    put16(2), put16(tdAscii), put32(static_cast<uint32_t>(text.size() + 1)), put32(noteOffset + 30);
    put32(0);
    note.insert(note.end(), text.begin(), text.end());
    note.push_back(0);
    Bytes tiff = test::BuildTiff(
        false,
        {{{{271, tdAscii, 5, test::Ascii("Fake")}, {ttExifOffset, tdLong, 1, {}, 1}}},
         {{{ttMakerNote, tdUndefined, static_cast<int32_t>(note.size()), {}, -1, noteOffset}}, false}});
    tiff.resize(noteOffset);
    tiff.insert(tiff.end(), note.begin(), note.end());
    return tiff;
}

TEST(ExifGraphicSave, MakerNoteFarIntoARawIsMovedBehindTheDirectories) {
    // Kept at its place, the note would stretch the block far beyond what a segment carries.
    TExifData raw;
    ASSERT_TRUE(raw.LoadFromGraphic(*test::StreamOf(RawWithFarMakerNote(200000))));
    auto tagsOf = [](TExifData& data) {
        std::vector<std::string> tags;
        for (TExifTag* tag : data.GetSection(esMakerNote).Tags())
            tags.push_back(std::to_string(tag->ID()) + "=" + tag->AsString());
        return tags;
    };
    std::vector<std::string> sourceTags = tagsOf(raw);
    ASSERT_EQ(sourceTags, (std::vector<std::string>{"1=7", "2=hello world"}));

    Bytes saved = SaveInto(raw, test::Jpeg({App0Jfif, Frame(8, 8)}));
    EXPECT_LT(saved.size(), 2000u);
    // The move is recorded in what was written, not in the container, so a second destination
    // gets the same.
    EXPECT_EQ(SaveInto(raw, test::Jpeg({App0Jfif, Frame(8, 8)})), saved);
    TExifData copy;
    copy.LoadFromGraphic(*test::StreamOf(saved));
    EXPECT_FALSE(copy.OffsetSchema().MissingOrInvalid());
    EXPECT_NE(copy.OffsetSchema().Value(), 0);
    EXPECT_EQ(tagsOf(copy), sourceTags);
    // Saved again from the copy, the note stays readable.
    Bytes again = SaveInto(copy, saved);
    TExifData third;
    third.LoadFromGraphic(*test::StreamOf(again));
    EXPECT_EQ(tagsOf(third), sourceTags);
}

// A JPEG whose Canon-style note lies 16 bytes behind the place its offsets were made for, as its
// offset-schema tag says.
Bytes JpegWithShiftedNote() {
    constexpr uint32_t holdsAt = 0x200, shift = 16;
    const Bytes note = test::CanonStyleNote(holdsAt).bytes;
    Bytes tiff = test::BuildTiff(
        false, {{{{271, tdAscii, 6, test::Ascii("Canon")}, {ttExifOffset, tdLong, 1, {}, 1}}},
                {{{ttMakerNote, tdUndefined, static_cast<int32_t>(note.size()), {}, -1, holdsAt + shift},
                  {ttOffsetSchema, tdSLong, 1, test::Longs({shift})}},
                 false}});
    tiff.resize(holdsAt + shift);
    tiff.insert(tiff.end(), note.begin(), note.end());
    return test::Jpeg(
        {test::Segment(0xE1, test::Concat({test::BytesOf(std::string_view("Exif\0\0", 6)), tiff})),
         Frame(8, 8)});
}

// A TIFF file whose note lies too far in for a JPEG segment to keep it there.
Bytes TiffWithFarNote() {
    constexpr uint32_t at = 200000;
    const Bytes note = test::CanonStyleNote(at).bytes;
    return test::ExifBlockWithNote(at, note, static_cast<uint32_t>(note.size()));
}

struct TTwoSavesCase {
    const char* name;
    Bytes (*source)();
};

class MakerNoteOverTwoSaves : public testing::TestWithParam<TTwoSavesCase> {};

// Every save from one container writes the same note, with the same record of where its offsets
// hold, and readers find its values through them each time.
TEST_P(MakerNoteOverTwoSaves, EverySaveWritesTheSameNote) {
    TExifData data;
    ASSERT_TRUE(data.LoadFromGraphic(*test::StreamOf(GetParam().source())));
    const Bytes target = test::Jpeg({App0Jfif, Frame(8, 8)});
    test::TScratchDir dir;
    std::vector<Bytes> notes;
    std::vector<int64_t> places, schemas;
    for (const char* name : {"first.jpg", "second.jpg"}) {
        SCOPED_TRACE(name);
        const Bytes saved = SaveInto(data, target);
        TExifData written;
        ASSERT_TRUE(written.LoadFromGraphic(*test::StreamOf(saved)));
        TExifTag* note = written.GetSection(esDetails).Find(ttMakerNote);
        ASSERT_NE(note, nullptr);
        notes.emplace_back(note->DataBytes(), note->DataBytes() + note->DataSize());
        places.push_back(note->OriginalDataOffset64());
        TLongIntTagValue schema = written.OffsetSchema();
        schemas.push_back(schema.MissingOrInvalid() ? 0 : schema.Value());
        EXPECT_EQ(places.back() - schemas.back(), places.front() - schemas.front());
        EXPECT_EQ(written.GetSection(esMakerNote).GetStringValue(7), "Firmware Version 1.00");
        test::WriteFile(dir / name, saved);
        if (test::RunCommand("command -v exiv2").status == 0 && schemas.back() == 0) {
            // exiv2 does not apply the offset schema; a note where its offsets hold needs none.
            test::TRun run = test::RunCommand("exiv2 -q -K Exif.Canon.FirmwareVersion -Pv " +
                                              test::ShellQuote((dir / name).string()));
            EXPECT_EQ(run.out, "Firmware Version 1.00\n");
        }
    }
    EXPECT_EQ(notes[1], notes[0]);
    EXPECT_EQ(places[1], places[0]);
    EXPECT_EQ(schemas[1], schemas[0]);
}

INSTANTIATE_TEST_SUITE_P(Cases, MakerNoteOverTwoSaves,
                         testing::Values(TTwoSavesCase{"ShiftedBySchema16", JpegWithShiftedNote},
                                         TTwoSavesCase{"TooFarForASegment", TiffWithFarNote}),
                         [](const testing::TestParamInfo<TTwoSavesCase>& c) {
                             return std::string(c.param.name);
                         });

TEST(ExifGraphicSave, PhotoshopFileGetsNewResourcesAndKeepsItsPicture) {
    Bytes psd = test::ReadFile(test::CorpusDir() / "psd" / "exiv2-photoshop.psd");
    TExifData data;
    ASSERT_TRUE(data.LoadFromGraphic(*test::StreamOf(psd)));
    std::string make = data.CameraMake();
    data.SetCameraModel("Edited");
    Bytes saved = SaveInto(data, psd);

    TPSDInfo before, after;
    std::vector<uint16_t> idsBefore, idsAfter;
    for (const auto& block : ScanPSDResourceBlocks(test::StreamOf(psd), before))
        idsBefore.push_back(block->TypeID());
    for (const auto& block : ScanPSDResourceBlocks(test::StreamOf(saved), after))
        idsAfter.push_back(block->TypeID());
    // Exif first, then IPTC when the container has any (it has none here), then XMP, then the
    // file's other resources in their order, its own IPTC resource among them.
    std::vector<uint16_t> expected = {AdobeExifBlockID, AdobeXMPBlockID};
    for (uint16_t id : idsBefore) {
        if (id != AdobeExifBlockID && id != AdobeXMPBlockID) expected.push_back(id);
    }
    EXPECT_EQ(idsAfter, expected);
    ASSERT_NE(std::find(idsBefore.begin(), idsBefore.end(), AdobeIPTCBlockID), idsBefore.end());
    // XMP and IPTC travel as resources of their own, not as tags.
    EXPECT_EQ(data.GetSection(esGeneral).Find(ttXMP), nullptr);
    EXPECT_EQ(data.GetSection(esGeneral).Find(ttIPTC), nullptr);
    // Layers and picture data are copied byte for byte.
    EXPECT_TRUE(std::equal(psd.begin() + before.LayersSectionOffset(), psd.end(),
                           saved.begin() + after.LayersSectionOffset(), saved.end()));
    TExifData reloaded;
    reloaded.LoadFromGraphic(*test::StreamOf(saved));
    EXPECT_EQ(reloaded.CameraMake(), make);
    EXPECT_EQ(reloaded.CameraModel(), "Edited");
    EXPECT_FALSE(reloaded.XMPPacket().Empty());
}

TEST(ExifGraphicSave, APictureObjectSavesAndReloadsItself) {
    test::TPicture picture(test::Jpeg({App0Jfif, Frame(8, 8)}));
    TExifData data;
    data.SetCameraMake("Canon");
    data.SaveToGraphic(picture);
    TExifData reloaded;
    ASSERT_TRUE(reloaded.LoadFromGraphic(picture));
    EXPECT_EQ(reloaded.CameraMake(), "Canon");
    // The container is a persistent object of its own too: its block, through the interface.
    IStreamPersistEx& persistent = reloaded;
    EXPECT_FALSE(persistent.Empty());
    TMemoryStream block;
    persistent.SaveToStream(block);
    TExifData fromBlock;
    block.SetPosition(0);
    fromBlock.LoadFromStream(block);
    EXPECT_EQ(fromBlock.CameraMake(), "Canon");
}

}  // namespace
}  // namespace lumivo
