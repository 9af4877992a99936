#include "exif/restore/restore_engine.h"

#include <cstdint>

#include "exif/platform/checked_math.h"
#include "exif/restore/picture_turns.h"

namespace lumivo {

namespace {

// Whether width x height is ratioWidth x ratioHeight scaled by some factor, each side rounded by
// up to one pixel: there is a factor f with |ratioWidth f - width| <= 1 and |ratioHeight f - height|
// <= 1. Nothing of size 0 has a ratio.
bool HasRatioOf(uint32_t width, uint32_t height, uint32_t ratioWidth, uint32_t ratioHeight) {
    if (width == 0 || height == 0 || ratioWidth == 0 || ratioHeight == 0) return false;
    // The factors each side allows are [(side - 1) / ratio, (side + 1) / ratio]; the two ranges
    // meet when neither lies wholly above the other.
    auto above = [](uint64_t side, uint64_t ratio, uint64_t otherSide, uint64_t otherRatio) {
        uint64_t low, high;
        if (!CheckedMultiply(side - 1, otherRatio, low) || !CheckedMultiply(otherSide + 1, ratio, high))
            return true;
        return low > high;
    };
    return !above(width, ratioWidth, height, ratioHeight) && !above(height, ratioHeight, width, ratioWidth);
}

}  // namespace

TTiffOrientation OrientationToWrite(TOrientationPolicy policy, TTiffOrientation sourceOrientation,
                                    std::optional<TSourcePixelSize> sourceSize, uint32_t width,
                                    uint32_t height) {
    switch (policy) {
        case TOrientationPolicy::Reset:
            return toTopLeft;
        case TOrientationPolicy::Auto: {
            // Orientations 5 to 8 swap the sides for display; an editor that turned the pixels
            // upright wrote them with the sides swapped, and the tag would turn them once more.
            // An export is mostly scaled too, so the sides' ratio tells, not the size.
            bool turning = sourceOrientation >= toLeftTop && sourceOrientation <= toLeftBottom;
            if (turning && sourceSize && HasRatioOf(width, height, sourceSize->Height, sourceSize->Width) &&
                !HasRatioOf(width, height, sourceSize->Width, sourceSize->Height))
                return toTopLeft;
            return sourceOrientation;
        }
        case TOrientationPolicy::Keep:
        default:
            return sourceOrientation;
    }
}

TTiffOrientation OrientationAfterTurn(TTiffOrientation sourceOrientation, TTiffOrientation turn) {
    if (turn == toTopLeft || turn == toUndefined) return sourceOrientation;
    const TTiffOrientation shown =
        sourceOrientation >= toTopLeft && sourceOrientation <= toLeftBottom ? sourceOrientation : toTopLeft;
    // The edit's pixels are the source's turned by turn: undo that, then show them as the source.
    return ComposeTurns(InverseTurn(turn), shown);
}

}  // namespace lumivo
