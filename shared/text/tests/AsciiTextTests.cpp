// The ASCII helpers under the readers: no locale, UTF-8 bytes untouched.
#include "text/AsciiText.h"

#include <gtest/gtest.h>

using namespace corvanta;

TEST(AsciiText, LowerCasesOnlyAsciiLetters)
{
    EXPECT_EQ(ascii::toLower("AbC-Ü1"), "abc-Ü1");
    // "\xC3\x84" is a two-byte UTF-8 letter whose bytes lie above ASCII, so in-place lowering
    // changes only X and Z.
    std::string s = "X\xC3\x84Z";
    EXPECT_EQ(ascii::toLowerInPlace(s), "x\xC3\x84z");
}

TEST(AsciiText, RemovesBlanksAndTabsOnly)
{
    std::string s = " a\tb \r\nc ";
    // Carriage return and line feed count as neither blank nor tab, so they stay between b and c.
    EXPECT_EQ(ascii::removeBlanksAndTabs(s), "ab\r\nc");
}

TEST(AsciiText, ComparesNamesWithoutCase)
{
    EXPECT_TRUE(ascii::equalsNoCase("MSO3700PROBEDEFAULT", "mso3700probedefault"));
    EXPECT_FALSE(ascii::equalsNoCase("abc", "abd"));
    // Texts of different lengths are unequal even when one starts the other.
    EXPECT_FALSE(ascii::equalsNoCase("abc", "ab"));
    EXPECT_TRUE(ascii::equalsNoCase("", ""));
    EXPECT_FALSE(ascii::equalsNoCase("\xC3\x84", "\xC3\xA4")); // only ASCII letters fold
    EXPECT_TRUE(ascii::startsWith("0x1f", "0x"));
    EXPECT_FALSE(ascii::startsWith("0", "0x"));
}
