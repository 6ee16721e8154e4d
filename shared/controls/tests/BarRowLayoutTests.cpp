#include "controls/BarRowLayout.h"

#include <gtest/gtest.h>
#include <ostream>

using corvanta::RowBarSize;
using corvanta::ShareRowSpace;

namespace {

std::vector<int> lengths(const std::vector<RowBarSize>& bars) {
    std::vector<int> out;
    for (const RowBarSize& bar : bars)
        out.push_back(bar.length);
    return out;
}

struct ShareCase {
    const char* name;
    std::vector<RowBarSize> bars;
    int available;
    std::vector<int> expected;
};

void PrintTo(const ShareCase& c, std::ostream* os) {
    *os << c.name;
}

class ShareRowSpaceCases : public ::testing::TestWithParam<ShareCase> {};

TEST_P(ShareRowSpaceCases, SpreadsTheDifferenceInRowOrder) {
    ShareCase c = GetParam();
    ASSERT_TRUE(ShareRowSpace(c.bars, c.available, 2)) << c.name;
    EXPECT_EQ(lengths(c.bars), c.expected) << c.name;
    for (const RowBarSize& bar : c.bars)
        EXPECT_FALSE(bar.holdSize) << c.name;
}

// Overlap 2: a bar takes length - 2 of the row.
INSTANTIATE_TEST_SUITE_P(
    Rows, ShareRowSpaceCases,
    ::testing::Values(
        // 3 bars of 100 use 294; 299 available: five pixels, one at a time from the first bar on.
        ShareCase{"grow", {{100, 50, 20, false}, {100, 50, 20, false}, {100, 50, 20, false}}, 299, {102, 102, 101}},
        ShareCase{"shrink", {{100, 50, 20, false}, {100, 50, 20, false}}, 190, {97, 97}},
        // The first bar is at its minimum: the second takes the whole cut.
        ShareCase{"minimum kept", {{40, 50, 40, false}, {100, 50, 20, false}}, 128, {40, 92}},
        // A bar that was just shown keeps its length while another can take the change.
        ShareCase{"held", {{100, 50, 20, true}, {100, 50, 20, false}}, 216, {100, 120}},
        // Nobody else can shrink: the held bar gives way after all.
        ShareCase{"held gives way", {{100, 50, 20, true}, {20, 50, 20, false}}, 100, {84, 20}},
        ShareCase{"exact", {{60, 50, 20, false}, {60, 50, 20, false}}, 116, {60, 60}}),
    [](const auto& info) {
        std::string name = info.param.name;
        for (char& ch : name)
            if (ch == ' ')
                ch = '_';
        return name;
    });

TEST(ShareRowSpace, GivesEveryBarTheThickestBarsThickness) {
    std::vector<RowBarSize> bars{{100, 40, 20, false}, {100, 90, 20, false}, {100, 60, 20, false}};
    ASSERT_TRUE(ShareRowSpace(bars, 294, 2));
    for (const RowBarSize& bar : bars)
        EXPECT_EQ(bar.thickness, 90);
}

TEST(ShareRowSpace, RefusesARowWhoseMinimumsDoNotFitAndChangesNothing) {
    // needed = 2 + (150 - 2) + (150 - 2) = 298 > 250
    std::vector<RowBarSize> bars{{200, 40, 150, true}, {200, 60, 150, false}};
    const std::vector<RowBarSize> before = bars;
    EXPECT_FALSE(ShareRowSpace(bars, 250, 2));
    EXPECT_EQ(lengths(bars), lengths(before));
    EXPECT_EQ(bars[0].thickness, 40);
    EXPECT_TRUE(bars[0].holdSize);
}

TEST(ShareRowSpace, WorksWithAGapBetweenBars) {
    // Qt's rows put a 6-pixel separator between bars: overlap -6. Two bars of 200 span 406.
    std::vector<RowBarSize> bars{{200, 40, 20, false}, {200, 40, 20, false}};
    ASSERT_TRUE(ShareRowSpace(bars, 406 + 6 + 10, -6));
    EXPECT_EQ(lengths(bars), (std::vector<int>{205, 205}));
}

} // namespace
