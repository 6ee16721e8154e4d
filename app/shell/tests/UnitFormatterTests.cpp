/*
 * Tests CUnitFormatter, which turns sample positions into time and frequency texts with SI
 * prefixes, parses time texts back into positions, and maps positions and times to pane x
 * coordinates through a ViewScale. The formatter reads a CViewSettings through a pointer, so a
 * SetTimeUnit call partway through a test changes every later result. With the default settings
 * one position reads as one nanosecond: 999 prints as "999.00000ns" and "10ns" parses to 10. The
 * pane tests build their scale with paneScale and check rounding, the order of multiply and
 * divide, and saturation at the 64-bit and int bounds.
 */
#include "display/ViewScale.h"
#include "settings/ViewSettings.h"
#include "shell/UnitFormatter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

namespace {

// The 64-bit and int bounds, used to show that conversions and coordinates saturate rather than
// wrap.
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
constexpr int kIntMax = std::numeric_limits<int>::max();
constexpr int kIntMin = std::numeric_limits<int>::min();

// A pane whose signal area starts at x = 50, 1000 units a division, the window starting at 1000.
ViewScale paneScale(std::int64_t timePerDiv = 100) {
    // Starting from reset() gives every field not assigned below the value reset sets.
    ViewScale s;
    s.reset();
    s.StartPosition = 1000;
    s.TimePerDiv = timePerDiv;
    s.UnitsPerDiv = 1000;
    s.XOffset = 50;
    return s;
}

// settings is declared before units so it is constructed first; units keeps its address.
class UnitFormatterTest : public ::testing::Test {
protected:
    CViewSettings settings;
    CUnitFormatter units{&settings};
};

TEST_F(UnitFormatterTest, TimeTextsTakeTheLargestPrefixBelowAThousandAndStopAtSeconds) {
    const struct {
        std::int64_t position;
        const char* text;
    } cases[] = {
        {0, "  0.00000ns"},     {999, "999.00000ns"},   {1000, "  1.00000us"},       {1500000, "  1.50000ms"},
        {-2500, " -2.50000us"}, {-999, "-999.00000ns"}, {1000000000, "  1.00000 s"}, {10000000000000, "10000.00000 s"},
    };
    // Each case goes through both the returning and the out-parameter form, which must give the
    // same text.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.position);
        EXPECT_EQ(units.FormatTimeText(c.position), c.text);
        std::string text;
        units.FormatTime(c.position, text);
        EXPECT_EQ(text, c.text);
    }
    // The 64-bit ends stay in seconds and keep their sign.
    const std::string largest = units.FormatTimeText(kMax);
    // rfind(prefix, 0) == 0 checks that the text begins with the prefix; kMax nanoseconds is about
    // 9223372036.854 seconds.
    EXPECT_EQ(largest.rfind("9223372036.854", 0), 0u) << largest;
    EXPECT_EQ(largest.substr(largest.size() - 2), " s");
    EXPECT_EQ(units.FormatTimeText(kMin).rfind("-9223372036.854", 0), 0u);
}

// The number is padded to nine characters before the prefix and unit, so 1234567 ns at 3 decimals
// gives "    1.235ms", with 1.234567 rounded to 1.235.
TEST_F(UnitFormatterTest, DecimalsFromZeroToFiveAndFiveForAnyOtherCount) {
    const struct {
        int decimals;
        const char* text;
    } cases[] = {{0, "        1ms"}, {1, "      1.2ms"}, {2, "     1.23ms"}, {3, "    1.235ms"},
                 {4, "   1.2346ms"}, {5, "  1.23457ms"}, {6, "  1.23457ms"}, {-1, "  1.23457ms"}};
    for (const auto& c : cases)
        EXPECT_EQ(units.FormatTimeDecimals(1234567, c.decimals), c.text) << c.decimals;
    EXPECT_EQ(units.FormatTimeDecimals(-1500, 2), "    -1.50us");
}

TEST_F(UnitFormatterTest, OtherTimeUnitsScaleFromTheirOwnPrefix) {
    // SetTimeUnit(10, 0) makes a position 10 units of prefix 0 ('p'), so 150 positions are 1500
    // ps, printed as 1.5 ns.
    settings.SetTimeUnit(10, 0); // 10 ps a position
    EXPECT_EQ(units.PositionsToTime(150), 1500);
    EXPECT_EQ(units.FormatTimeText(150), "  1.50000ns");
    EXPECT_EQ(units.FormatTimeText(99), "990.00000ps");
    EXPECT_EQ(units.PositionsToTime(kMax), kMax); // saturated, not wrapped
    EXPECT_EQ(units.PositionsToTime(kMin), kMin);
    // Prefix 4 is seconds, the largest time prefix, so 5000 s stays "5000.00000 s".
    settings.SetTimeUnit(1, 4); // seconds
    EXPECT_EQ(units.FormatTimeText(5), "  5.00000 s");
    EXPECT_EQ(units.FormatTimeText(5000), "5000.00000 s");
}

// A period of 0 gives the bare unit, and a 1 ns period prints as 1000 MHz rather than 1 GHz.
TEST_F(UnitFormatterTest, FrequenciesOfPeriodsAndValues) {
    const struct {
        std::int64_t period;
        const char* text;
    } cases[] = {
        {0, "Hz"}, {1, "1000.00000MHz"}, {1000, "  1.00000MHz"}, {2000, "500.00000KHz"}, {1000000000, "  1.00000 Hz"},
    };
    for (const auto& c : cases) {
        std::string text;
        units.FormatFrequency(c.period, text);
        EXPECT_EQ(text, c.text) << c.period;
    }
    std::string negative;
    units.FormatFrequency(-1000, negative); // not scaled
    EXPECT_EQ(negative, "-1000000.00000 Hz");
    EXPECT_EQ(CUnitFormatter::FormatFrequencyValue(999.0), "999.00000 Hz");
    EXPECT_EQ(CUnitFormatter::FormatFrequencyValue(2.5e12), "  2.50000THz");
    EXPECT_EQ(CUnitFormatter::FormatFrequencyValue(1e16), "10000.00000THz"); // the prefix stops at T
    EXPECT_EQ(CUnitFormatter::FormatFrequencyValue(-5000.0), "-5000.00000 Hz");
}

// Index 0 to 4 selects the prefix, and any index outside that range gives the character of index
// 0.
TEST(UnitFormatterPrefixes, OutOfRangeIndexesFallBack) {
    EXPECT_EQ(std::string({CUnitFormatter::TimePrefixChar(0), CUnitFormatter::TimePrefixChar(1),
                           CUnitFormatter::TimePrefixChar(2), CUnitFormatter::TimePrefixChar(3),
                           CUnitFormatter::TimePrefixChar(4)}),
              "pnum ");
    EXPECT_EQ(CUnitFormatter::TimePrefixChar(-1), 'p');
    EXPECT_EQ(CUnitFormatter::TimePrefixChar(5), 'p');
    EXPECT_EQ(std::string({CUnitFormatter::FrequencyPrefixChar(0), CUnitFormatter::FrequencyPrefixChar(1),
                           CUnitFormatter::FrequencyPrefixChar(2), CUnitFormatter::FrequencyPrefixChar(3),
                           CUnitFormatter::FrequencyPrefixChar(4)}),
              " KMGT");
    EXPECT_EQ(CUnitFormatter::FrequencyPrefixChar(-1), ' ');
    EXPECT_EQ(CUnitFormatter::FrequencyPrefixChar(5), ' ');
}

TEST_F(UnitFormatterTest, ParseTimeGivesPositionsOfTheTimeUnit) {
    // -7 is a sentinel: a failed parse returns 0 and must leave the position untouched.
    std::int64_t position = -7;
    EXPECT_EQ(units.ParseTime("10ns", position), 1);
    EXPECT_EQ(position, 10);
    EXPECT_EQ(units.ParseTime("2.5 us", position), 1);
    EXPECT_EQ(position, 2500);
    EXPECT_EQ(units.ParseTime("1s", position), 1);
    EXPECT_EQ(position, 1000000000);
    for (const char* bad : {"", "abc", "5ks", "-1ns", "1e3s", "ms"}) {
        position = -7;
        EXPECT_EQ(units.ParseTime(bad, position), 0) << bad;
        EXPECT_EQ(position, -7) << bad;
    }
    settings.SetTimeUnit(10, 0);
    // 1.005 ns is 1005 ps, and dividing by 10 ps gives 100.5, which truncates to 100.
    EXPECT_EQ(units.ParseTime("1.005ns", position), 1);
    EXPECT_EQ(position, 100); // 1005 ps in 10 ps steps, truncated
}

TEST_F(UnitFormatterTest, PaneCoordinatesOfPositionsAndTimes) {
    const ViewScale scale = paneScale();
    // x = 50 + (position - 1000) * 1000 / 100, so 1100 gives 1050 and 1003 gives 50 + 30 = 80.
    EXPECT_EQ(units.PositionToX(1000, scale), 50); // the window start is the signal area's left edge
    EXPECT_EQ(units.PositionToX(1100, scale), 1050);
    EXPECT_EQ(units.PositionToX(950, scale), -450);
    EXPECT_EQ(units.PositionToX(1000 + 3, scale), 80);
    EXPECT_EQ(units.TimeToX(1100, scale), 1050);
    // XToPosition returns a distance from the window start, not an absolute position: (1050 - 50)
    // * 100 / 1000 = 100, and 999 * 100 / 1000 rounds down to 99.
    EXPECT_EQ(units.XToPosition(50, scale), 0);
    EXPECT_EQ(units.XToPosition(1050, scale), 100);
    EXPECT_EQ(units.XToPosition(1049, scale), 99);

    // With 10 ps positions a time and its position land on the same x.
    settings.SetTimeUnit(10, 0);
    // Position 1150 is time 11500 ps, and both map to 50 + 150 * 10 = 1550.
    EXPECT_EQ(units.TimeToX(units.PositionsToTime(1150), scale), units.PositionToX(1150, scale));
    EXPECT_EQ(units.TimeToX(11500, scale), 1550);
}

TEST_F(UnitFormatterTest, LeftOfTheSignalAreaTheDivisionComesFirst) {
    const ViewScale scale = paneScale(2500);      // 2.5 positions a unit
    // To the right of x = 50 the product comes first, so 2500 * 3 / 1000 = 7.5 gives 7. To the
    // left, 2500 / 1000 = 2 is taken first and then multiplied by the offset.
    EXPECT_EQ(units.XToPosition(53, scale), 7);   // 2500 x 3 / 1000, rounded down
    EXPECT_EQ(units.XToPosition(47, scale), -6);  // (2500 / 1000) x -3: a multiple of 2
    EXPECT_EQ(units.XToPosition(40, scale), -20); // (2500 / 1000) x -10
    const ViewScale fine = paneScale(100);
    EXPECT_EQ(units.XToPosition(49, fine), 0); // 100 / 1000 is 0
}

TEST_F(UnitFormatterTest, ExtremeScalesNeitherOverflowNorDivideByZero) {
    ViewScale scale = paneScale();
    // A product beyond 0x7FFFFF in its upper half divides first.
    scale.TimePerDiv = (std::int64_t{1} << 45) + 12345;
    scale.XOffset = 0;
    EXPECT_EQ(units.XToPosition(1024, scale), (scale.TimePerDiv / 1000) * 1024);
    EXPECT_EQ(units.XToPosition(100, scale), scale.TimePerDiv * 100 / 1000); // below the limit: exact
    // The largest time per division over the widest span saturates.
    scale.TimePerDiv = kMax;
    scale.XOffset = kIntMin;
    // kMax per division over a span of kIntMax - kIntMin units clamps to kMax, or to kMin in the
    // other direction.
    EXPECT_EQ(units.XToPosition(kIntMax, scale), kMax);
    scale.XOffset = kIntMax;
    EXPECT_EQ(units.XToPosition(kIntMin, scale), kMin);
    // x of the farthest times is held to the int range.
    scale = paneScale();
    scale.StartPosition = kMin;
    EXPECT_EQ(units.PositionToX(kMax, scale), kIntMax);
    EXPECT_EQ(units.TimeToX(kMax, scale), kIntMax);
    scale.StartPosition = kMax;
    EXPECT_EQ(units.PositionToX(kMin, scale), kIntMin);
    EXPECT_EQ(units.TimeToX(kMin, scale), kIntMin);
    // No time per division or no division width: the left edge, position 0.
    scale = paneScale(0);
    EXPECT_EQ(units.PositionToX(5000, scale), 50);
    EXPECT_EQ(units.TimeToX(5000, scale), 50);
    scale = paneScale();
    scale.UnitsPerDiv = 0;
    EXPECT_EQ(units.XToPosition(500, scale), 0);
    scale.UnitsPerDiv = -1000;
    EXPECT_EQ(units.XToPosition(500, scale), 0);
}

} // namespace
