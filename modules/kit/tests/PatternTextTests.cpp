// The module kit's pattern and number checks, time conversions and the
// 16-bit field reader, with their edge cases.
#include "kit/PatternText.h"

#include "text/PatternText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>
#include <string>

using namespace corvanta;

TEST(KitPatternText, IsHexPatternTextTable)
{
    struct Case {
        const char* text;
        bool prefix;
        bool ok;
    };
    // Blanks and tabs are skipped. Lower-case hex digits and 'x' are accepted. Text that is empty,
    // all blanks, or a prefix alone fails.
    const Case cases[] = {
        {"1f x0", false, true}, // the blank is removed
        {"1F", false, false},   // upper case
        {"1z", false, false},   // no 'z' here
        {"0x", true, false},
        {"0h1a", true, true},
        {"0x1a", true, true},
        {"0x 1\ta", true, true},
        {"0x z", true, false},
        {"1a", true, false},  // prefix missing
        {"0x1", false, true}, // without the flag '0x1' is three digits
        {"", false, false},
        {" \t", false, false},
        {"", true, false},
        {"0h", true, false},
        {"0h ", true, false},
        {"g", false, false},
        {"0123456789abcdefx", false, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsHexPatternText(c.text, c.prefix), c.ok) << "'" << c.text << "' " << c.prefix;
}

TEST(KitPatternText, IsBinaryPatternTextTable)
{
    struct Case {
        const char* text;
        bool prefix;
        bool ok;
    };
    const Case cases[] = {
        {"01", true, false}, // no prefix
        {"0b1x0", true, true}, {"0b", true, false},    {"0b z", true, false},
        {"10x", false, true},  {"1 0 x", false, true}, {"10z", false, false},
        {"102", false, false}, {"", false, false},     {"0x1", true, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsBinaryPatternText(c.text, c.prefix), c.ok) << "'" << c.text << "' " << c.prefix;
}

TEST(KitPatternText, DiffersFromTheSharedChecksOnlyByZ)
{
    for (const char* t : {"1z", "zz", "0xz1", "0bz"}) {
        // rfind("0x", 0) only matches at the start, so the prefix flag is set exactly when the
        // text begins with "0x".
        EXPECT_FALSE(IsHexPatternText(t, std::string(t).rfind("0x", 0) == 0)) << t;
    }
    // The shared checks accept the 'z' that the kit checks refuse.
    EXPECT_TRUE(IsHexText("1z", false));
    EXPECT_TRUE(IsBinaryText("0bz", true));
    EXPECT_FALSE(IsBinaryPatternText("0bz", true));
    for (const char* t : {"1f", "0x1f", "0h1", "x0"})
        EXPECT_EQ(IsHexPatternText(t, false), IsHexText(t, false)) << t;
}

TEST(KitPatternText, IsSignedNumberTextTable)
{
    struct Case {
        const char* text;
        bool ok;
    };
    // Signs, digits, dots and blanks pass in any order, so "1-2", " " and "--" pass. An exponent,
    // a comma, a tab or a hex prefix fails.
    const Case cases[] = {
        {"-1.5", true}, {"+ 2", true}, {"1-2", true},  {"", false},    {"1e3", false},
        {" ", true},    {"--", true},  {"1,5", false}, {"\t1", false}, {"0x1", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsSignedNumberText(c.text), c.ok) << "'" << c.text << "'";
    // A null pointer is refused.
    EXPECT_FALSE(IsSignedNumberText(static_cast<const char*>(nullptr)));
}

TEST(KitPatternText, TimeStringToSecondsTable)
{
    struct Case {
        const char* text;
        bool ok;
        double seconds;
    };
    // A number without a unit is taken as picoseconds, so "7" gives 7e-12 s. "99999999999s" is
    // about 9.9e22 ps, more than a signed 64-bit count holds.
    const Case cases[] = {
        {"2 ms", true, 0.002}, {"10ns", true, 1e-8}, {"1.5us", true, 1.5e-6},
        {"3s", true, 3.0},     {"7", true, 7e-12},   {"no time", false, 0.0},
        {"", false, 0.0},      {"5ks", false, 0.0},  {"99999999999s", false, 0.0}, // beyond 64-bit picoseconds
    };
    for (const auto& c : cases) {
        // s starts at -1 so the table proves a failed conversion also writes 0.0 into it.
        double s = -1.0;
        EXPECT_EQ(TimeStringToSeconds(c.text, s), c.ok) << c.text;
        EXPECT_DOUBLE_EQ(s, c.seconds) << c.text;
    }
}

TEST(KitPatternText, PicosecondsToSeconds)
{
    double s = 0;
    // 2,000,000,000 ps × 1e-12 = 0.002 s, which is both returned and stored in s.
    EXPECT_DOUBLE_EQ(PicosecondsToSeconds(2000000000, s), 0.002);
    EXPECT_DOUBLE_EQ(s, 0.002);
    EXPECT_DOUBLE_EQ(PicosecondsToSeconds(-1500, s), -1.5e-9);
    EXPECT_EQ(PicosecondsToSeconds(0, s), 0.0);
    // The largest 64-bit count, about 9.22e6 s, must still give a finite result.
    EXPECT_TRUE(std::isfinite(PicosecondsToSeconds(std::numeric_limits<std::int64_t>::max(), s)));
}

TEST(KitPatternText, ReadFileShort)
{
    {
        // The field is little-endian: bytes 34 12 read as 0x1234.
        const std::string fBytes = std::string("\x34\x12", 2);
        MemoryByteSource f(fBytes);
        std::uint16_t v = 0;
        EXPECT_TRUE(ReadFileShort(f, v));
        EXPECT_EQ(v, 0x1234);
    }
    {
        const std::string fBytes = std::string("\xff\xff\x01", 3);
        MemoryByteSource f(fBytes);
        std::uint16_t v = 0;
        EXPECT_TRUE(ReadFileShort(f, v));
        EXPECT_EQ(v, 0xFFFF);
        v = 77;
        // A failed read leaves v as it was, and so does the failure after it.
        EXPECT_FALSE(ReadFileShort(f, v)); // one byte left: truncated
        EXPECT_EQ(v, 77);
        EXPECT_FALSE(ReadFileShort(f, v));
        EXPECT_EQ(v, 77);
    }
    {
        // A stream source must read the same way as a memory source: bytes cd ab give 0xABCD.
        std::istringstream in(std::string("\xcd\xab", 2));
        StreamByteSource f(in);
        std::uint16_t v = 0;
        EXPECT_TRUE(ReadFileShort(f, v));
        EXPECT_EQ(v, 0xABCD);
    }
}
