/*
 * Checks that CheckedAdd returns whether a + b fits the type of its result argument, and stores
 * the sum there when it does.
 */
#include "exif/platform/checked_math.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace lumivo {
namespace {

TEST(CheckedAdd, AnswersWhetherTheSumFitsTheResultType) {
    constexpr int64_t Max = std::numeric_limits<int64_t>::max(), Min = std::numeric_limits<int64_t>::min();
    struct TCase {
        const char* name;
        int64_t a, b;
        bool fits;
    };
    // These rows are the edges of int64_t. Max plus Min is -1, which fits, since the two values
    // lie on opposite sides of zero.
    const TCase cases[] = {
        {"Small", 2, 3, true},
        {"UpToTheTop", Max - 1, 1, true},
        {"PastTheTop", Max, 1, false},
        {"DownToTheBottom", Min + 1, -1, true},
        {"PastTheBottom", Min, -1, false},
        {"Opposites", Max, Min, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        int64_t sum = 0;
        EXPECT_EQ(CheckedAdd(c.a, c.b, sum), c.fits);
        // The sum is compared only for rows where it fits; after a refusal, the stored value is
        // not checked.
        if (c.fits) {
            EXPECT_EQ(sum, c.a + c.b);
        }
    }
    // A wider sum that does not fit a narrower result is refused too.
    uint32_t narrow = 0;
    // 0xFFFFFFFF + 1 is 2^32, one past uint32_t's range, while 0xFFFFFFFE + 1 lands exactly on its
    // maximum. -1 is refused because it lies below zero.
    EXPECT_FALSE(CheckedAdd(int64_t{0xFFFFFFFF}, 1, narrow));
    EXPECT_TRUE(CheckedAdd(int64_t{0xFFFFFFFE}, 1, narrow));
    EXPECT_EQ(narrow, 0xFFFFFFFFu);
    EXPECT_FALSE(CheckedAdd(-1, 0, narrow));
}

}  // namespace
}  // namespace lumivo
