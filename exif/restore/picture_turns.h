// The eight values of the Orientation tag as what they stand for: turns of a picture by quarter
// turns and mirrors. A picture stored with orientation O is shown turned by O; turns compose like
// the symmetries of a square.
#pragma once

#include <span>
#include <vector>

#include "exif/model/exif_enums.h"

namespace lumivo {

// The turn that undoes the given one (toLeftTop and toLeftBottom undo each other, every other
// turn undoes itself). Values out of 1 to 8 count as toTopLeft.
TTiffOrientation InverseTurn(TTiffOrientation turn);

// The one turn that shows a picture as turning it by first and then by then does.
TTiffOrientation ComposeTurns(TTiffOrientation first, TTiffOrientation then);

// A square grid of samples (size x size, rows top to bottom) as the turn shows it.
std::vector<float> TurnedGrid(std::span<const float> grid, int size, TTiffOrientation turn);

}  // namespace lumivo
