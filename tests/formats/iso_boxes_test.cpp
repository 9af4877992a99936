/*
 * Tests TIsoBoxWalker, which lists the boxes of an ISO media file or of one box and gives each its
 * start, content start, end and depth. Children(nullptr) walks the top level, and Children(&box)
 * walks inside a box already found. The damage cases check that each malformed header or size
 * raises EInvalidContainer with a message that starts with the format name passed to the
 * constructor. Other tests cover the bounds on box count, nesting depth and content length.
 */
#include "exif/formats/iso_boxes.h"

#include <gtest/gtest.h>

#include <string>

#include "exif/base/exif_exceptions.h"
#include "formats/iso_fixtures.h"

namespace lumivo {
namespace {

using test::Box;
using test::Bytes;
using test::Concat;
using test::LargeBox;
using test::StreamOf;

// Joins the four-character types with single spaces, as in "ftyp moov mdat".
std::string Types(const std::vector<TIsoBox>& boxes) {
    std::string types;
    for (const auto& box : boxes) types += (types.empty() ? "" : " ") + std::string(box.Type.data(), 4);
    return types;
}

// The ftyp box is 16 bytes, so moov starts at 16 and its content at 24. Its end adds the 8-byte
// header, the 12-byte mvhd and the 8-byte empty trak, giving 44.
TEST(IsoBoxWalker, ReadsTheBoxesOfTheFileAndOfABox) {
    const Bytes file =
        Concat({Box("ftyp", Bytes(8, 1)), Box("moov", Concat({Box("mvhd", Bytes(4, 0)), Box("trak", {})})),
                Box("mdat", Bytes(5, 2))});
    auto stream = StreamOf(file);
    TIsoBoxWalker walker(*stream, "CR3");
    const auto top = walker.Children(nullptr);
    ASSERT_EQ(Types(top), "ftyp moov mdat");
    EXPECT_EQ(top[1].Start, 16);
    EXPECT_EQ(top[1].ContentStart, 24);
    EXPECT_EQ(top[1].End, 16 + 8 + 12 + 8);
    const auto inside = walker.Children(&top[1]);
    ASSERT_EQ(Types(inside), "mvhd trak");
    EXPECT_EQ(inside[0].Depth, 1);
    EXPECT_EQ(inside[1].ContentSize(), 0);
}

// A size field of 0 makes a box end where its parent ends, or at the end of the file at the top
// level. A size of 1 reads a 64-bit size after the type, so the header is 16 bytes.
TEST(IsoBoxWalker, SizeZeroRunsToTheEndOfWhatHoldsItAndSizeOneHasA64BitSize) {
    const Bytes moov = Box("moov", Concat({Box("mvhd", Bytes(4, 0)), Box("free", Bytes(6, 0), 0)}));
    const Bytes file = Concat({moov, LargeBox("wide", Bytes(20, 3)), Box("mdat", Bytes(9, 4), 0)});
    auto stream = StreamOf(file);
    TIsoBoxWalker walker(*stream, "CR3");
    const auto top = walker.Children(nullptr);
    ASSERT_EQ(Types(top), "moov wide mdat");
    const auto inside = walker.Children(&top[0]);
    ASSERT_EQ(Types(inside), "mvhd free");
    EXPECT_EQ(inside[1].End, top[0].End);
    EXPECT_EQ(top[1].ContentStart - top[1].Start, 16);
    EXPECT_EQ(top[1].ContentSize(), 20);
    EXPECT_EQ(top[2].End, static_cast<int64_t>(file.size()));
}

// The 16-byte user type follows the 8-byte header, so the content starts at 24, and lookup matches
// on that user type.
TEST(IsoBoxWalker, AUUIDBoxCarriesItsUserTypeBeforeItsContent) {
    const Bytes file = test::UUIDBox(test::XMPBoxUUID, test::BytesOf("<x/>"));
    auto stream = StreamOf(file);
    TIsoBoxWalker walker(*stream, "CR3");
    TIsoBox found;
    ASSERT_TRUE(walker.FindUUIDChild(nullptr, test::XMPBoxUUID, found));
    EXPECT_FALSE(walker.FindUUIDChild(nullptr, test::CanonBoxUUID, found));
    EXPECT_EQ(found.ContentStart, 24);
    EXPECT_EQ(walker.ReadContent(found, 100), test::BytesOf("<x/>"));
}

struct TDamage {
    const char* name;
    Bytes file;
    // insideFirstBox makes the test also walk the first top-level box's children, where some
    // faults only show.
    const char* says;  // part of the message after "CR3 file is damaged: "
    bool insideFirstBox = false;
};

class IsoBoxWalkerDamage : public testing::TestWithParam<TDamage> {};

TEST_P(IsoBoxWalkerDamage, RaisesNamingTheFormatAndTheFault) {
    const TDamage& c = GetParam();
    auto stream = StreamOf(c.file);
    TIsoBoxWalker walker(*stream, "CR3");
    try {
        auto boxes = walker.Children(nullptr);
        if (c.insideFirstBox) walker.Children(&boxes.at(0));
        FAIL() << "no fault found";
    } catch (const EInvalidContainer& e) {
        EXPECT_EQ(e.Message().rfind("CR3 file is damaged: ", 0), 0u) << e.Message();
        EXPECT_NE(e.Message().find(c.says), std::string::npos) << e.Message();
    }
}

Bytes ManyBoxes(int count) {
    Bytes file;
    for (int i = 0; i < count; ++i) file = Concat({file, Box("free", {})});
    return file;
}

Bytes Nested(int depth) {
    Bytes box = Box("free", {});
    for (int i = 0; i < depth; ++i) box = Box("moov", box);
    return box;
}

// Each case is named by its name field. TruncatedLargeSize has only 2 of the 8 large-size bytes,
// and TruncatedUserType has 10 of the 16 user-type bytes. SizeLeavesTheParent stays inside the
// file, since mdat follows, but the trak's 40 bytes overrun moov's 20. The impossible sizes fall
// below the 8-, 16- or 24-byte header of their kind.
INSTANTIATE_TEST_SUITE_P(
    Cases, IsoBoxWalkerDamage,
    testing::Values(
        TDamage{"TruncatedHeader", Concat({Box("ftyp", Bytes(8, 0)), Bytes{0, 0, 0}}),
                "the box header at offset 16 is cut short"},
        TDamage{"TruncatedLargeSize", Concat({test::BigEndian32(1), test::BytesOf("mdat"), Bytes{0, 0}}),
                "the box header at offset 0 is cut short"},
        TDamage{"TruncatedUserType", Concat({test::BigEndian32(30), test::BytesOf("uuid"), Bytes(10, 0)}),
                "the box header at offset 0 is cut short"},
        TDamage{"SizeLeavesTheFile", Box("mdat", Bytes(4, 0), 100),
                "box mdat at offset 0 runs past the end of the file"},
        TDamage{"SizeLeavesTheParent",
                Concat({Box("moov", Box("trak", Bytes(4, 0), 40)), Box("mdat", Bytes(64, 0))}),
                "box trak at offset 8 runs past the end of its parent, box moov at offset 0", true},
        TDamage{"LargeSizeLeavesTheFile", LargeBox("mdat", Bytes(4, 0), 0xFFFFFFFFFFFFFFF0u),
                "box mdat at offset 0 runs past the end of the file"},
        TDamage{"SizeBelowTheHeader", Box("free", Bytes(8, 0), 7),
                "box free at offset 0 has the impossible size 7"},
        TDamage{"LargeSizeBelowTheHeader", LargeBox("free", Bytes(8, 0), 12),
                "box free at offset 0 has the impossible size 12"},
        TDamage{"UUIDSizeBelowItsUserType", Concat({Box("uuid", Bytes(16, 0), 20), Bytes(4, 0)}),
                "box uuid at offset 0 has the impossible size 20"},
        TDamage{"UnprintableTypeShownInHex", Box(std::string_view("\x01\x02\x03\xFF", 4), {}, 4),
                "box 0x010203ff at offset 0 has the impossible size 4"},
        TDamage{"TooManyBoxes", ManyBoxes(TIsoBoxWalker::MaxBoxes + 1), "it has more than 4096 boxes"}),
    [](const auto& tc) { return tc.param.name; });

// The innermost free box lies MaxDepth + 2 levels down. Walking MaxDepth levels reaches a box at
// depth MaxDepth, and asking for its children must then raise.
TEST(IsoBoxWalker, BoundsTheDepthItWalks) {
    const Bytes file = Nested(TIsoBoxWalker::MaxDepth + 2);
    auto stream = StreamOf(file);
    TIsoBoxWalker walker(*stream, "CR3");
    auto boxes = walker.Children(nullptr);
    for (int depth = 0; depth < TIsoBoxWalker::MaxDepth; ++depth) boxes = walker.Children(&boxes.at(0));
    EXPECT_EQ(boxes.at(0).Depth, TIsoBoxWalker::MaxDepth);
    EXPECT_THROW(walker.Children(&boxes.at(0)), EInvalidContainer);
}

// The limit passed to ReadContent is inclusive: 64 content bytes read with a limit of 64 and raise
// with 63.
TEST(IsoBoxWalker, RefusesContentLongerThanAsked) {
    const Bytes file = Box("CMT1", Bytes(64, 0));
    auto stream = StreamOf(file);
    TIsoBoxWalker walker(*stream, "CR3");
    const auto boxes = walker.Children(nullptr);
    EXPECT_EQ(walker.ReadContent(boxes.at(0), 64).size(), 64u);
    EXPECT_THROW(walker.ReadContent(boxes.at(0), 63), EInvalidContainer);
}

}  // namespace
}  // namespace lumivo
