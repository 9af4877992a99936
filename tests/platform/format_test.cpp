/*
 * Checks that Format fills each printf-style directive from a braced list of values, and that a
 * value of the wrong kind, a missing value, an unknown directive or a lone trailing % raises
 * EConvertError instead of producing text. It also checks the German messages that the platform
 * errors carry.
 */
#include "exif/platform/format.h"

#include <gtest/gtest.h>

#include "exif/platform/exceptions.h"

namespace lumivo {
namespace {

TEST(Format, DirectivesTakeTheirArguments) {
    EXPECT_EQ(Format("%s=%d", {"size", -5}), "size=-5");
    // %% takes no argument, so the three values go to %u, %x and %X in order, and 255 prints as ff
    // or FF depending on the case of the letter.
    EXPECT_EQ(Format("%u %x %X 100%%", {7u, 255, 255}), "7 ff FF 100%");
    EXPECT_EQ(Format("%s", {std::string("ä")}), "ä");
}

TEST(Format, MismatchedDirectiveRaisesInsteadOfReadingGarbage) {
    EXPECT_THROW(Format("%d", {"text"}), EConvertError);
    EXPECT_THROW(Format("%s", {5}), EConvertError);
    EXPECT_THROW(Format("%s %s", {"one"}), EConvertError);
    EXPECT_THROW(Format("%q", {1}), EConvertError);
    EXPECT_THROW(Format("trailing %", {}), EConvertError);
}

TEST(PlatformErrors, CarryTheirMessages) {
    EXPECT_EQ(ERangeError().Message(), "Fehler bei Bereichsprüfung");
    EXPECT_EQ(EListError::IndexOutOfBounds(7).Message(), "Listenindex überschreitet das Maximum (7)");
    EXPECT_EQ(InvalidIntegerMessage("abc"), "'abc' ist kein gültiger Integer-Wert");
    EXPECT_EQ(InvalidFloatMessage("1,2,3"), "'1,2,3' ist kein gültiger Gleitkommawert");
    // what() gives the same text as Message().
    EXPECT_STREQ(EReadError().what(), EReadError().Message().c_str());
}

}  // namespace
}  // namespace lumivo
