// The eight orientations as turns of a picture, checked against turning a small picture pixel by
// pixel as each Orientation value's definition says (support/synthetic_shoot.cpp), not against
// the library's own table.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "exif/restore/picture_turns.h"
#include "exif/restore/restore_engine.h"
#include "support/synthetic_shoot.h"

namespace lumivo {
namespace {

using test::EditedPicture;
using test::TShootPicture;

// 3 x 2, every pixel its own: no turn or mirror maps it onto itself.
TShootPicture Asymmetric() {
    // Width 3 and height 2, with red values 1, 11, 21, 31, 41 and 51 and no green or blue; since
    // all six differ and the two sides differ, two results match only when every pixel went to the
    // same place.
    TShootPicture picture{3, 2, {}};
    for (uint8_t i = 0; i < 6; ++i) picture.Rgb.insert(picture.Rgb.end(), {static_cast<uint8_t>(10 * i + 1), 0, 0});
    return picture;
}

// How a picture stored as it is looks under the Orientation tag.
TShootPicture Shown(const TShootPicture& stored, TTiffOrientation orientation) {
    test::TEditRecipe turn;
    // The recipe's Turn is the tag's own number, so toTopLeft (1) leaves the picture as stored; a
    // missing tag is shown the same way.
    turn.Turn = orientation == toUndefined ? 1 : static_cast<int>(orientation);
    return EditedPicture(stored, turn);
}

// Equal only when both sides and every byte of every pixel agree.
bool Same(const TShootPicture& a, const TShootPicture& b) {
    return a.Width == b.Width && a.Height == b.Height && a.Rgb == b.Rgb;
}

// Only the eight defined values; toUndefined is left out because it names no turn of its own.
constexpr TTiffOrientation All[] = {toTopLeft, toTopRight, toBottomRight, toBottomLeft,
                                    toLeftTop, toRightTop, toRightBottom, toLeftBottom};

// For each source tag the reference is how the source looks under it. The edit stores the source
// already turned by turn, and the tag written for the edit must bring its look back to that
// reference, for all 8 × 8 pairs.
TEST(OrientationAfterTurn, ShowsTheTurnedEditAsTheSourceIsShownForAllSixtyFourCases) {
    const TShootPicture source = Asymmetric();
    for (TTiffOrientation sourceOrientation : All) {
        const TShootPicture seen = Shown(source, sourceOrientation);
        for (TTiffOrientation turn : All) {
            SCOPED_TRACE(testing::Message() << "source " << static_cast<int>(sourceOrientation) << ", turn "
                                            << static_cast<int>(turn));
            // The edit's stored pixels are the source's turned.
            const TShootPicture edit = Shown(source, turn);
            const TTiffOrientation written = OrientationAfterTurn(sourceOrientation, turn);
            EXPECT_TRUE(Same(Shown(edit, written), seen)) << "written " << static_cast<int>(written);
        }
    }
}

TEST(OrientationAfterTurn, NamedCases) {
    struct TCase {
        const char* name;
        TTiffOrientation source, turn, written;
    };
    const TCase cases[] = {
        {"not turned keeps the tag", toRightTop, toTopLeft, toRightTop},
        {"not turned keeps no tag", toUndefined, toTopLeft, toUndefined},
        {"an unknown turn keeps the tag", toLeftBottom, toUndefined, toLeftBottom},
        {"turned upright by the editor", toRightTop, toRightTop, toTopLeft},
        {"turned upright the other way", toLeftBottom, toLeftBottom, toTopLeft},
        {"half a turn of an upright photo", toTopLeft, toBottomRight, toBottomRight},
        {"a quarter turn clockwise of an upright photo", toTopLeft, toRightTop, toLeftBottom},
        {"a tagless source counts as upright", toUndefined, toRightTop, toLeftBottom},
        {"mirrored by the editor", toTopLeft, toTopRight, toTopRight},
        {"half a turn of a sideways photo", toRightTop, toBottomRight, toLeftBottom},
    };
    // Each row reads source, turn and expected tag. For example, an upright source turned a
    // quarter clockwise is stored turned, so it gets toLeftBottom to turn it back.
    for (const TCase& c : cases) EXPECT_EQ(OrientationAfterTurn(c.source, c.turn), c.written) << c.name;
}

TEST(PictureTurns, ComposeAndInverseMatchTurningPixels) {
    const TShootPicture source = Asymmetric();
    for (TTiffOrientation first : All) {
        // InverseTurn(first) applied after first must give back the stored pixels exactly, and
        // ComposeTurns(first, then) must equal applying first and then then.
        EXPECT_TRUE(Same(Shown(Shown(source, first), InverseTurn(first)), source)) << static_cast<int>(first);
        for (TTiffOrientation then : All)
            EXPECT_TRUE(Same(Shown(Shown(source, first), then), Shown(source, ComposeTurns(first, then))))
                << static_cast<int>(first) << " then " << static_cast<int>(then);
    }
}

// A square is used because TurnedGrid takes a single side length. Sample i holds the value i both
// as the grid's float and as pixel i's red byte, so after any turn both must hold the same number
// at each place.
TEST(PictureTurns, TurnedGridMatchesTurningPixels) {
    constexpr int Side = 4;
    TShootPicture square{Side, Side, {}};
    std::vector<float> grid;
    for (int i = 0; i < Side * Side; ++i) {
        square.Rgb.insert(square.Rgb.end(), {static_cast<uint8_t>(i), 0, 0});
        grid.push_back(static_cast<float>(i));
    }
    for (TTiffOrientation turn : All) {
        const TShootPicture shown = Shown(square, turn);
        const std::vector<float> turned = TurnedGrid(grid, Side, turn);
        // Red is every third byte of Rgb, so 3 * i is pixel i's red.
        for (int i = 0; i < Side * Side; ++i)
            EXPECT_EQ(turned[static_cast<size_t>(i)], shown.Rgb[static_cast<size_t>(3 * i)])
                << "turn " << static_cast<int>(turn) << ", sample " << i;
    }
}

}  // namespace
}  // namespace lumivo
