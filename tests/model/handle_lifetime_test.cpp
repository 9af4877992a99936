// Handles the library gives out stay valid as long as they say: tag handles outlive the tag's
// removal, and whatever a container keeps after a load no longer needs the stream it came from.
#include <gtest/gtest.h>

#include <filesystem>

#include "exif/base/adobe_block.h"
#include "exif/model/exif_data.h"
#include "support/test_support.h"
#include "support/tiff_builder.h"

namespace lumivo {
namespace {

using test::Bytes;
using test::TTiffDir;

// Each case removes orientation tag 274 in a different way. Afterwards the handle must still give
// the tag's ID, count and data, and report no parent.
TEST(ExifTagHandle, KeepsTheTagAliveAfterItLeavesTheSection) {
    struct TCase {
        const char* name;
        void (*removeFrom)(TExifData& data);
    };
    const TCase cases[] = {
        {"Remove", [](TExifData& d) { d[esGeneral].Remove(274); }},
        {"Delete", [](TExifData& d) { d[esGeneral].Find(274)->Delete(); }},
        {"Clear", [](TExifData& d) { d.Clear(); }},
        {"LoadOver", [](TExifData& d) { d.LoadFromStream(*test::StreamOf(test::BuildTiff(false, {{{}}}))); }},
    };
    // Each case gets a fresh container on the heap, so it can be destroyed partway through with
    // reset.
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto data = std::make_unique<TExifData>();
        (*data)[esGeneral].SetWordValue(274, 0, 6);
        std::shared_ptr<ITiffTag> tag;
        ASSERT_TRUE((*data)[esGeneral].LookupTag(274, tag));
        c.removeFrom(*data);
        // The tag must be gone from the section while the handle is still held.
        EXPECT_EQ((*data)[esGeneral].Find(274), nullptr);
        EXPECT_EQ(tag->ID(), 274);
        EXPECT_EQ(tag->ElementCount(), 1);
        EXPECT_EQ(tag->Parent(), nullptr);
        data.reset();
        // The data must outlive the container too: the word 6 is stored as two bytes, low byte
        // first.
        EXPECT_EQ(test::ContentOf(tag->Data()), (Bytes{6, 0}));
    }
}

TEST(ExifTagHandle, OutlivesTheContainer) {
    std::shared_ptr<ITiffTag> tag;
    {
        TExifData data;
        data[esGPS].SetStringValue(1, "N");
        ASSERT_TRUE(data[esGPS].LookupTag(1, tag));
        // While the container lives, the tag's parent is the GPS section; after the block ends it
        // is nullptr.
        EXPECT_EQ(tag->Parent(), &data[esGPS]);
    }
    EXPECT_EQ(tag->Parent(), nullptr);
    EXPECT_EQ(test::ContentOf(tag->Data()), test::Ascii("N"));
}

TEST(ExifSectionEnumerator, VisitsEveryTagOnceWhileTheCurrentIsDeleted) {
    TExifData data;
    // Tags 1 to 5 each store their own ID as value, so a read after deletion can be checked
    // against the ID.
    for (TTiffTagID id = 1; id <= 5; ++id) data[esDetails].SetWordValue(id, 0, id);
    std::vector<TTiffTagID> seen;
    for (TExifTag* tag : data[esDetails].Tags()) {
        seen.push_back(tag->ID());
        // Deletes the odd tags, 1, 3 and 5, during the walk.
        if (tag->ID() % 2 == 1) tag->Delete();
        EXPECT_EQ(tag->ReadWord(0, 0), tag->ID());  // still readable until the walk moves on
    }
    // All five must be visited: deleting the current tag must not make the walk skip the next one.
    EXPECT_EQ(seen, (std::vector<TTiffTagID>{1, 2, 3, 4, 5}));
    EXPECT_EQ(data[esDetails].Count(), 2);

    // An enumerator that is still open when the section is cleared must report no more tags, while
    // the handle already taken stays usable.
    auto tags = data[esDetails].GetEnumerator();
    ASSERT_TRUE(tags->MoveNext());
    std::shared_ptr<ITiffTag> first = tags->Current();
    data[esDetails].Clear();
    EXPECT_FALSE(tags->MoveNext());
    EXPECT_EQ(first->ID(), 2);
}

// Reads every part a container keeps, as a caller would after the load: sections, tag texts, maker
// note, thumbnail, XMP packet and IPTC data, and writes the packet, the IPTC data and the Exif data back.
void ReadEverything(TExifData& data) {
    // The strings are thrown away. The point is only that reading every tag works after the stream
    // that was loaded is gone.
    for (TExifSection* section : data.GetEnumerator()) {
        for (TExifTag* tag : section->Tags()) tag->AsString();
    }
    if (data.HasThumbnail()) {
        EXPECT_FALSE(data.Thumbnail().Bytes().empty());
    }
    // IPTC record numbers 1 to 9 are all read, whether or not they hold tags.
    for (TIPTCSectionID record = 1; record <= 9; ++record) {
        for (TIPTCTag* tag : data.EmbeddedIPTC().Section(record).Tags()) tag->AsString();
    }
    TMemoryStream saved;
    data.EmbeddedIPTC().SaveToStream(saved);
    // The lazy-load block is checked only when it is a TIFF tag, which is the case when the block
    // came from a TIFF directory.
    if (auto block = std::dynamic_pointer_cast<ITiffTag>(data.XMPPacket().DataToLazyLoad())) {
        EXPECT_EQ(block->Parent(), nullptr);  // kept blocks refer to no parser and no stream
    }
    data.XMPPacket().SaveToStream(saved);
    TMemoryStream exif;
    // A round trip through a memory stream must keep the number of general tags.
    data.SaveToStream(exif);
    exif.SetPosition(0);
    TExifData back;
    back.LoadFromStream(exif);
    EXPECT_EQ(back[esGeneral].Count(), data[esGeneral].Count());
    for (TXMPSchema* schema : data.XMPPacket().GetEnumerator()) schema->PropertyCount();
}

Bytes XMPText() {
    return test::BytesOf(
        "<?xpacket begin=\"\"?><x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
        "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"><rdf:Description rdf:about=\"\" "
        "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" dc:format=\"image/tiff\"/></rdf:RDF></x:xmpmeta>"
        "<?xpacket end=\"w\"?>");
}

// A TIFF file whose first directory carries a GPS pointer and XMP and IPTC blocks.
Bytes TiffWithBlocks() {
    Bytes xmp = XMPText();
    // Read back further below as the text "abc" under record 2, tag 25.
    Bytes iptc = {0x1C, 0x02, 0x19, 0x00, 0x03, 'a', 'b', 'c'};
    // A main directory with Make, the XMP packet as tag 700, the IPTC block as tag 33723 and a GPS
    // pointer to directory 1, which holds GPS tag 1 = "N".
    return test::BuildTiff(false, {{{{271, tdAscii, 5, test::Ascii("Make")},
                                     {700, tdByte, static_cast<int32_t>(xmp.size()), xmp},
                                     {33723, tdUndefined, static_cast<int32_t>(iptc.size()), iptc},
                                     {34853, tdLong, 1, {}, 1}}},
                                   {{{1, tdAscii, 2, test::Ascii("N")}}, false}});
}

TEST(LoadedContainer, NeedsNoStreamAfterLoadingATiffFile) {
    TExifData data;
    {
        // The stream is destroyed when this block ends, before anything is read from the
        // container.
        auto stream = test::StreamOf(TiffWithBlocks());
        ASSERT_TRUE(data.LoadFromGraphic(*stream));
    }
    auto xmp = std::dynamic_pointer_cast<ITiffTag>(data.XMPPacket().DataToLazyLoad());
    auto iptc = std::dynamic_pointer_cast<ITiffTag>(data.EmbeddedIPTC().DataToLazyLoad());
    ASSERT_TRUE(xmp && iptc);
    // Neither kept block may point back at a directory of the parser that is already gone.
    EXPECT_EQ(xmp->Parent(), nullptr);
    EXPECT_EQ(iptc->Parent(), nullptr);
    EXPECT_EQ(xmp->ID(), 700);
    EXPECT_EQ(test::ContentOf(xmp->Data()), XMPText());
    EXPECT_TRUE(iptc->IsIPTCBlock(true));
    EXPECT_EQ(data.EmbeddedIPTC().Section(2).Find(25)->AsString(), "abc");
    ASSERT_NE(data.XMPPacket().FindSchema(xsDublinCore), nullptr);
    EXPECT_EQ(data[esGPS].GetStringValue(1), "N");
    ReadEverything(data);
}

TEST(LoadedContainer, NeedsNoStreamAfterLoadingAJpegWithEmbeddedBlocks) {
    Bytes tiff = TiffWithBlocks();
    // The string_view is given length 6; without it the literal would end at its first null byte
    // and the header would be cut short.
    Bytes exif = test::Concat({test::BytesOf(std::string_view("Exif\0\0", 6)), tiff});
    TExifData data;
    {
        // The Exif header and the TIFF data go into an APP1 segment (0xE1) of a minimal JPEG.
        auto stream = test::StreamOf(test::Jpeg({test::Segment(0xE1, exif)}));
        ASSERT_TRUE(data.LoadFromGraphic(*stream));
    }
    EXPECT_EQ(data.EmbeddedIPTC().Section(2).Find(25)->AsString(), "abc");
    EXPECT_NE(data.XMPPacket().FindSchema(xsDublinCore), nullptr);
    ReadEverything(data);
}

std::vector<std::filesystem::path> CorpusPictures() {
    std::vector<std::filesystem::path> files;
    // Covers the jpeg, psd, tiff and raw corpus folders, sorted so the files come in a fixed
    // order.
    for (const char* folder : {"jpeg", "psd", "tiff", "raw"}) {
        for (const auto& entry : std::filesystem::directory_iterator(test::CorpusDir() / folder)) {
            files.push_back(entry.path());
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

TEST(LoadedContainer, SamplePicturesNeedNoStreamOrFileAfterTheLoad) {
    // Each picture is loaded twice: once from a stream that is destroyed right away, and once by
    // path. Each container must then be fully readable and writable.
    for (const auto& file : CorpusPictures()) {
        SCOPED_TRACE(file.filename().string());
        TExifData fromStream;
        {
            auto stream = test::StreamOf(test::ReadFile(file));
            ASSERT_TRUE(fromStream.LoadFromGraphic(*stream));
        }
        ReadEverything(fromStream);
        TExifData fromFile;
        ASSERT_TRUE(fromFile.LoadFromGraphic(file.string()));
        ReadEverything(fromFile);
    }
}

}  // namespace
}  // namespace lumivo
