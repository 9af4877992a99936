#include "exif/restore/picture_turns.h"

#include <array>
#include <cstddef>

namespace lumivo {

namespace {

// Where a turn takes a pixel, in coordinates around the picture's centre (x to the right, y
// down): (x, y) goes to (XX x + XY y, YX x + YY y).
struct TTurnMatrix {
    int XX, XY, YX, YY;
    friend bool operator==(const TTurnMatrix&, const TTurnMatrix&) = default;
};

// By orientation, 1 to 8: row 0 shown at the top, left; the column 0 shown at the left, right.
constexpr std::array<TTurnMatrix, 8> Matrices = {{
    {1, 0, 0, 1},    // toTopLeft
    {-1, 0, 0, 1},   // toTopRight: mirrored left to right
    {-1, 0, 0, -1},  // toBottomRight: half a turn
    {1, 0, 0, -1},   // toBottomLeft: mirrored top to bottom
    {0, 1, 1, 0},    // toLeftTop: rows become columns
    {0, -1, 1, 0},   // toRightTop: a quarter turn clockwise
    {0, -1, -1, 0},  // toRightBottom: rows become columns, read backwards
    {0, 1, -1, 0},   // toLeftBottom: a quarter turn anticlockwise
}};

TTurnMatrix MatrixOf(TTiffOrientation turn) {
    const int value = static_cast<int>(turn);
    return value >= 1 && value <= 8 ? Matrices[static_cast<size_t>(value - 1)] : Matrices[0];
}

TTiffOrientation TurnOf(const TTurnMatrix& matrix) {
    for (size_t i = 0; i < Matrices.size(); ++i)
        if (Matrices[i] == matrix) return static_cast<TTiffOrientation>(i + 1);
    return toTopLeft;  // not reached: the eight matrices are closed under products
}

TTurnMatrix Product(const TTurnMatrix& a, const TTurnMatrix& b) {
    return {a.XX * b.XX + a.XY * b.YX, a.XX * b.XY + a.XY * b.YY, a.YX * b.XX + a.YY * b.YX,
            a.YX * b.XY + a.YY * b.YY};
}

}  // namespace

TTiffOrientation InverseTurn(TTiffOrientation turn) {
    // The matrices are orthogonal: the inverse is the transpose.
    const TTurnMatrix m = MatrixOf(turn);
    return TurnOf({m.XX, m.YX, m.XY, m.YY});
}

TTiffOrientation ComposeTurns(TTiffOrientation first, TTiffOrientation then) {
    return TurnOf(Product(MatrixOf(then), MatrixOf(first)));
}

std::vector<float> TurnedGrid(std::span<const float> grid, int size, TTiffOrientation turn) {
    const TTurnMatrix m = MatrixOf(turn);
    std::vector<float> turned(grid.size());
    if (size <= 0 || grid.size() != static_cast<size_t>(size) * static_cast<size_t>(size)) return turned;
    // Doubled coordinates keep the centre of an even grid on whole numbers.
    const int last = size - 1;
    for (int row = 0; row < size; ++row) {
        for (int column = 0; column < size; ++column) {
            const int x = 2 * column - last, y = 2 * row - last;
            const int toColumn = (m.XX * x + m.XY * y + last) / 2, toRow = (m.YX * x + m.YY * y + last) / 2;
            turned[static_cast<size_t>(toRow) * static_cast<size_t>(size) + static_cast<size_t>(toColumn)] =
                grid[static_cast<size_t>(row) * static_cast<size_t>(size) + static_cast<size_t>(column)];
        }
    }
    return turned;
}

}  // namespace lumivo
