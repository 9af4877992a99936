/*
 * Shrinks a picture by a whole factor with a box filter. CoveringReduction picks the factor from
 * the fitted thumbnail size. TRowReducer adds each row into one running sum per output column and
 * channel, and turns the sums into an output row every factor rows and after the last row.
 * ReduceCovering feeds a picture held whole through the same reducer.
 */
#include "exif/graphics/picture_reduce.h"

#include <algorithm>

namespace lumivo {

int CoveringReduction(int width, int height, int boxWidth, int boxHeight) {
    // For 4001 × 3000 into a 160 × 120 box the fitted size is 160 × 120, the factor min(25, 25) =
    // 25, and the result 161 × 120 still covers it.
    const TThumbnailSize fitted = FitThumbnailSize(width, height, boxWidth, boxHeight);
    if (fitted.Width <= 0 || fitted.Height <= 0) return 1;
    // Flooring keeps ceil(side / factor) at or above the fitted side.
    return std::max(1, std::min(width / fitted.Width, height / fitted.Height));
}

TRowReducer::TRowReducer(int width, int height, int factor)
    : FWidth(width), FHeight(height), FFactor(std::max(1, factor)) {
    FResult.Width = (width + FFactor - 1) / FFactor;
    FResult.Height = (height + FFactor - 1) / FFactor;
    FSums.assign(static_cast<size_t>(FResult.Width) * 3, 0);
    FResult.Pixels.reserve(static_cast<size_t>(FResult.Width) * static_cast<size_t>(FResult.Height) * 3);
}

void TRowReducer::AddRow(const uint8_t* rgb) {
    if (FRowsAdded >= FHeight) return;
    ++FRowsAdded;
    for (int x = 0; x < FWidth; ++x) {
        uint64_t* sum = &FSums[static_cast<size_t>(x / FFactor) * 3];
        const uint8_t* pixel = rgb + static_cast<size_t>(x) * 3;
        sum[0] += pixel[0];
        sum[1] += pixel[1];
        sum[2] += pixel[2];
    }
    // The last row flushes a partial band, so 10 rows at factor 4 give bands of 4, 4 and 2 rows.
    if (++FRowsInSum == FFactor || FRowsAdded == FHeight) EmitRow();
}

void TRowReducer::EmitRow() {
    for (int column = 0; column < FResult.Width; ++column) {
        // A right-edge box is narrower (width 10 at factor 4 gives 4, 4 and 2 columns), so count
        // holds only the samples really summed.
        const int columns = std::min(FFactor, FWidth - column * FFactor);
        const auto count = static_cast<uint64_t>(columns) * static_cast<uint64_t>(FRowsInSum);
        for (int channel = 0; channel < 3; ++channel) {
            uint64_t& sum = FSums[static_cast<size_t>(column) * 3 + static_cast<size_t>(channel)];
            // Adding count / 2 rounds the mean to nearest instead of down.
            FResult.Pixels.push_back(static_cast<uint8_t>((sum + count / 2) / count));
            sum = 0;
        }
    }
    FRowsInSum = 0;
}

TRGBPicture TRowReducer::Take() { return std::move(FResult); }

TRGBPicture ReduceCovering(const TRGBPicture& picture, int boxWidth, int boxHeight) {
    const int factor = CoveringReduction(picture.Width, picture.Height, boxWidth, boxHeight);
    // With factor 1 the picture is returned as a copy, without the reducer.
    if (factor == 1) return picture;
    TRowReducer reducer(picture.Width, picture.Height, factor);
    const size_t stride = static_cast<size_t>(picture.Width) * 3;
    for (int y = 0; y < picture.Height; ++y) reducer.AddRow(picture.Pixels.data() + stride * static_cast<size_t>(y));
    return reducer.Take();
}

}  // namespace lumivo
