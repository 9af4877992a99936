// A maker note travels with every byte its entries use: its directory, its values and the
// sub-directories they point at, even where the camera declared it shorter; and a DNG's copy of
// the camera's note becomes the container's maker note.
#include <gtest/gtest.h>

#include <string>

#include "exif/model/exif_data.h"
#include "exif/model/exif_section.h"
#include "exif/tiff/tag_ids.h"
#include "support/maker_note_fixtures.h"
#include "support/test_support.h"
#include "support/tiff_builder.h"

namespace lumivo {
namespace {

using test::Bytes;
using test::TNoteShape;

constexpr uint32_t NoteAt = 0x100;

Bytes NoteOf(TExifData& data) {
    TExifTag* note = data.GetSection(esDetails).Find(ttMakerNote);
    if (note == nullptr) return {};
    return Bytes(note->DataBytes(), note->DataBytes() + note->DataSize());
}

void LoadBlock(TExifData& data, const Bytes& block) {
    auto stream = test::StreamOf(block);
    data.LoadFromStream(*stream);
}

enum class TReach { Built, Values, Declared };

struct TExtentCase {
    const char* name;
    TNoteShape shape;
    // How many of the built note's bytes the MakerNote entry leaves out.
    uint32_t shortBy;
    // What travels: all the bytes built, up to the end of the last value, or what was declared.
    TReach reach;
    // The block ends where the declared note does.
    bool blockEndsWithTheCount = false;
    // The note's bytes are no directory.
    bool garbage = false;
};

class MakerNoteExtent : public testing::TestWithParam<TExtentCase> {};

TEST_P(MakerNoteExtent, TheNoteCarriesTheBytesItsEntriesUse) {
    const TExtentCase& c = GetParam();
    test::TBuiltNote built = test::CanonStyleNote(NoteAt, c.shape);
    if (c.garbage) {
        for (size_t i = 0; i < built.bytes.size(); ++i) built.bytes[i] = static_cast<uint8_t>(0xF1 - i);
    }
    const auto declared = static_cast<uint32_t>(built.bytes.size() - c.shortBy);
    const Bytes after = c.blockEndsWithTheCount ? Bytes{} : Bytes(32, 0xA5);
    Bytes block = test::ExifBlockWithNote(NoteAt, built.bytes, declared, after);
    if (c.blockEndsWithTheCount) block.resize(NoteAt + declared);
    const size_t expected = c.reach == TReach::Built    ? built.bytes.size()
                            : c.reach == TReach::Values ? built.valuesEnd
                                                        : declared;
    const Bytes travelling(block.begin() + NoteAt,
                           block.begin() + NoteAt + static_cast<std::ptrdiff_t>(expected));

    TExifData data;
    LoadBlock(data, block);
    EXPECT_EQ(NoteOf(data), travelling);
    if (!c.garbage && c.reach != TReach::Declared) {
        EXPECT_EQ(data.MakerNoteType(), &TCanonMakerNote);
        EXPECT_EQ(data.GetSection(esMakerNote).GetStringValue(7), c.shape.firmware);
    }

    // Written out, the note's count says its extent and its bytes follow it.
    TMemoryStream saved;
    data.SaveToStream(saved);
    TExifData reloaded;
    LoadBlock(reloaded, test::ContentOf(saved));
    TExifTag* note = reloaded.GetSection(esDetails).Find(ttMakerNote);
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->ElementCount(), static_cast<int32_t>(expected));
    EXPECT_EQ(NoteOf(reloaded), travelling);
}

TNoteShape WithSubDirectory(uint32_t gap) {
    TNoteShape shape;
    shape.subDirectoryGap = gap;
    return shape;
}

TNoteShape PointingAt(uint32_t at) {
    TNoteShape shape;
    shape.subDirectoryAt = at;
    return shape;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MakerNoteExtent,
    testing::Values(TExtentCase{"CountCoversEverything", {}, 0, TReach::Built},
                    TExtentCase{"LastValueReachesPastTheCount", {}, 6, TReach::Built},
                    // As a GPS compact writes it: the count ends inside the last value, before
                    // the empty directory one of its entries points at.
                    TExtentCase{"EmptySubDirectoryBehindTheLastValue", WithSubDirectory(0), 12,
                                TReach::Built},
                    TExtentCase{"SubDirectoryBehindPadding", WithSubDirectory(2), 14, TReach::Built},
                    // A number that happens to lead to zeros far behind the note pulls in nothing.
                    TExtentCase{"FarPointerPullsNothingIn", WithSubDirectory(40), 52, TReach::Values},
                    TExtentCase{"PointerBackToItsOwnDirectory", PointingAt(0), 6, TReach::Values},
                    TExtentCase{"BlockEndsWhereTheCountDoes", {}, 6, TReach::Declared, true},
                    TExtentCase{"NoDirectoryTravelsAsDeclared", {}, 6, TReach::Declared, false, true}),
    [](const testing::TestParamInfo<TExtentCase>& c) { return std::string(c.param.name); });

TEST(DNGMakerNote, TheKeptNoteBecomesTheMakerNote) {
    for (bool bigEndian : {false, true}) {
        SCOPED_TRACE(bigEndian ? "MM" : "II");
        TExifData data;
        ASSERT_TRUE(data.LoadFromGraphic(*test::StreamOf(test::DNGWithKeptNote(0x2C0, false, bigEndian))));
        TExifTag* note = data.GetSection(esDetails).Find(ttMakerNote);
        ASSERT_NE(note, nullptr);
        EXPECT_EQ(note->DataType(), tdUndefined);
        EXPECT_EQ(note->OriginalDataOffset64(), 0x2C0);
        EXPECT_EQ(NoteOf(data), test::CanonStyleNote(0x2C0, test::KeptNoteShape()).bytes);
        // Written in the original's byte order, so that a note without one of its own reads alike.
        EXPECT_EQ(data.Endianness(), bigEndian ? BigEndian : SmallEndian);
        EXPECT_EQ(data.MakerNoteType(), &TCanonMakerNote);
        EXPECT_EQ(data.GetSection(esMakerNote).GetStringValue(6), "Canon EOS 5D Mark III");
        EXPECT_FALSE(data.Modified());
    }
}

TEST(DNGMakerNote, TheExifDirectorysOwnNoteWins) {
    TExifData data;
    ASSERT_TRUE(data.LoadFromGraphic(*test::StreamOf(test::DNGWithKeptNote(0x2C0, true))));
    EXPECT_EQ(NoteOf(data), test::BytesOf("OWN NOTE"));
    EXPECT_EQ(data.Endianness(), SmallEndian);
}

}  // namespace
}  // namespace lumivo
