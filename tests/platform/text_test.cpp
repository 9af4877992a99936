#include "exif/platform/text.h"

#include <gtest/gtest.h>

namespace lumivo {
namespace {

TEST(Utf16, RoundTripsIncludingSurrogatePairs) {
    std::string text = "Ab ä € \xF0\x9F\x93\xB7";  // the last is U+1F4F7, outside the BMP
    std::u16string wide = Utf8ToUtf16(text);
    EXPECT_EQ(wide, std::u16string(u"Ab ä € \U0001F4F7"));
    EXPECT_EQ(Utf16ToUtf8(wide), text);
}

TEST(Utf16, MalformedInputBecomesReplacementCharacters) {
    EXPECT_EQ(Utf8ToUtf16("a\xFF"
                          "b"),
              u"a\uFFFDb");
    EXPECT_EQ(Utf8ToUtf16("\xC3"), u"\uFFFD");                      // cut short
    EXPECT_EQ(Utf8ToUtf16("\xC0\xAF"), u"\uFFFD\uFFFD");            // overlong
    EXPECT_EQ(Utf8ToUtf16("\xED\xA0\x80"), u"\uFFFD\uFFFD\uFFFD");  // encoded surrogate
    EXPECT_EQ(Utf16ToUtf8(std::u16string(1, char16_t(0xD800))), "\xEF\xBF\xBD");
    EXPECT_EQ(SanitizeUtf8("ok\x80"), "ok\xEF\xBF\xBD");
}

TEST(Ansi, MapsWindows1252BothWays) {
    EXPECT_EQ(AnsiToUtf8("\x80 \xE4 \x9F"), "€ ä Ÿ");
    EXPECT_EQ(Utf8ToAnsi("€ ä Ÿ"), "\x80 \xE4 \x9F");
    // Bytes the code page leaves undefined survive a round trip.
    EXPECT_EQ(Utf8ToAnsi(AnsiToUtf8("\x81\x8D")), "\x81\x8D");
    EXPECT_EQ(Utf8ToAnsi("漢 \xF0\x9F\x93\xB7"), "? ?");
}

}  // namespace
}  // namespace lumivo
