/*
 * Checks that TTagBytes acts as a byte vector whose resize keeps existing content and fills only
 * new positions. The cases cross the size kept inside the tag in both directions. A final check
 * shows that assign replaces both the size and the content.
 */
#include "exif/model/tag_bytes.h"

#include <gtest/gtest.h>

#include <vector>

namespace lumivo {
namespace {

std::vector<uint8_t> Content(const TTagBytes& bytes) {
    return {bytes.begin(), bytes.end()};
}

// Growing across the size kept in the tag itself keeps what was there and fills only when asked.
TEST(TagBytes, KeepsContentAcrossEveryGrowthAndShrink) {
    struct TCase {
        const char* name;
        size_t from, to;
    };
    const TCase cases[] = {{"WithinTheTag", 3, 12},     {"OutOfTheTag", 12, 40},
                           {"LargerStill", 40, 5000},   {"ShrinkOutside", 5000, 100},
                           {"ShrinkToNothing", 100, 0}, {"FromNothing", 0, 17}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TTagBytes bytes;
        bytes.resize(c.from, 0);
        for (size_t i = 0; i < c.from; ++i) bytes[i] = static_cast<uint8_t>(i + 1);
        // The 0xAB fill must appear only at positions from c.from upward. Going from 100 to 0
        // leaves nothing to check, and going from 0 to 17 fills every byte.
        bytes.resize(c.to, 0xAB);
        ASSERT_EQ(bytes.size(), c.to);
        for (size_t i = 0; i < c.to; ++i) {
            EXPECT_EQ(bytes[i], i < c.from ? static_cast<uint8_t>(i + 1) : 0xAB) << i;
        }
    }
    TTagBytes filled;
    filled.resize(30);
    // The assign to 20 follows a resize to 30, so it must shrink while it fills: no byte of the
    // earlier 30 may survive, and back() is a fill byte.
    filled.assign(20, 7);
    EXPECT_EQ(Content(filled), std::vector<uint8_t>(20, 7));
    EXPECT_EQ(filled.back(), 7);
    EXPECT_FALSE(filled.empty());
}

}  // namespace
}  // namespace lumivo
