// The scale arithmetic of a pane: scale values by index, the time/div steps, the position spans of
// x units at the largest steps, and the 64-bit scroll range on a 32-bit bar.
#include "display/ScrollRange64.h"
#include "display/ViewScale.h"

#include "settings/ViewSettings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>

using namespace corvanta;

namespace {

// The saturation limit that spanOfUnits is expected to stop at, both at its top and, negated and
// less one, at its bottom.
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();

// Index 1 takes a 64-bit position, 16 a double and 7 a 32-bit width, so setRaw must copy the width
// that belongs to each index.
TEST(ViewScaleValues, IndexAccessCopiesEightBytesForTheWideValuesAndFourForTheOthers) {
    ViewScale s;
    const std::int64_t start = 0x123456789ALL;
    ASSERT_TRUE(s.setRaw(1, &start));
    EXPECT_EQ(s.StartPosition, start);
    const double perPosition = 0.25;
    ASSERT_TRUE(s.setRaw(16, &perPosition));
    EXPECT_EQ(s.UnitsPerPosition, 0.25);
    const std::int32_t width = 640;
    ASSERT_TRUE(s.setRaw(7, &width));
    EXPECT_EQ(s.ClientWidth, 640);
    std::int64_t back = 0;
    ASSERT_TRUE(s.getRaw(1, &back));
    EXPECT_EQ(back, start);

    // The byte copy made before the two rejected writes lets memcmp prove that indices 19 and -1
    // touch no byte of the object.
    const ViewScale before = s;
    EXPECT_FALSE(s.setRaw(19, &start));
    EXPECT_FALSE(s.setRaw(-1, &start));
    EXPECT_EQ(0, std::memcmp(&before, &s, sizeof s));
}

// reset zeroes the view values but sets the four client sizes to 1.
TEST(ViewScaleValues, ResetLeavesOnlyTheClientSizesAtOne) {
    ViewScale s;
    s.StartPosition = 5;
    s.TimePerDiv = 7;
    s.ZoomIndex = 3;
    s.reset();
    EXPECT_EQ(s.StartPosition, 0);
    EXPECT_EQ(s.TimePerDiv, 0);
    EXPECT_EQ(s.ZoomIndex, 0);
    EXPECT_EQ(s.ClientWidth, 1);
    EXPECT_EQ(s.ClientHeight, 1);
    EXPECT_EQ(s.HimetricWidth, 1);
    EXPECT_EQ(s.HimetricHeight, 1);
}

class Zoom : public ::testing::Test {
protected:
    CViewSettings settings;
    ViewScale s;
    // Every Zoom test starts from a 10-inch width and 1000 units per division, which the worked
    // numbers below rely on.
    Zoom() {
        s.HimetricWidth = 25400; // 10 inches
        s.UnitsPerDiv = 1000;
    }
};

// With 500 per division over 1000 units: 1000 / 500 gives 2 units per position, 25400 × 500 / 1000
// gives 12700, the half width 12700 floored to whole divisions gives 12000, that × 0.5 gives 6000,
// and -1000 + 6000 gives 5000.
TEST_F(Zoom, RecomputeDerivesSpanCentreAndRuler) {
    s.TimePerDiv = 500;
    s.StartPosition = -1000;
    s.recompute();
    EXPECT_DOUBLE_EQ(s.UnitsPerPosition, 2.0);
    EXPECT_EQ(s.PageSpan, 12700);
    EXPECT_EQ(s.PixelLength, 1);
    EXPECT_EQ(s.CentreX, 12000); // half the width in whole divisions
    EXPECT_EQ(s.HalfSpan, 6000);
    EXPECT_EQ(s.CentrePosition, 5000);
    EXPECT_EQ(s.XOffset, 0);
    EXPECT_EQ(s.RulerLine, -1200);
}

// The index is the first step not below t, but TimePerDiv keeps t itself: 5 selects index 2 yet
// stays 5, while 0 is raised to 1.
TEST_F(Zoom, TimePerDivisionPicksTheFirstStepNotBelowIt) {
    struct Row {
        std::int64_t t;
        int index;
        std::int64_t kept;
    };
    for (const Row& r : {Row{0, 0, 1}, Row{1, 0, 1}, Row{3, 2, 3}, Row{5, 2, 5}, Row{7001, 12, 7001},
                         Row{std::int64_t(2e15), 45, std::int64_t(2e15)}}) {
        s.setTimePerDiv(settings, r.t);
        EXPECT_EQ(s.ZoomIndex, r.index) << r.t;
        EXPECT_EQ(s.TimePerDiv, r.kept) << r.t;
        EXPECT_EQ(s.UnitsPerDiv, 1000);
    }
}

// Index 9 is valid and gives 1000; 46 and -1 lie outside the table and must leave the index and
// both divisions as they were.
TEST_F(Zoom, AZoomIndexOutsideTheTableChangesNothing) {
    ASSERT_TRUE(s.setZoomIndex(settings, 9));
    EXPECT_EQ(s.TimePerDiv, 1000);
    EXPECT_FALSE(s.setZoomIndex(settings, 46));
    EXPECT_FALSE(s.setZoomIndex(settings, -1));
    EXPECT_EQ(s.ZoomIndex, 9);
    EXPECT_EQ(s.TimePerDiv, 1000);
    EXPECT_EQ(s.UnitsPerDiv, 1000);
}

// Index 45 gives 10^15 per division, so the page spans 25400 × 10^15 / 1000 and 1000 units span
// exactly one division.
TEST_F(Zoom, SpansAtTheLargestStepsSaturateInsteadOfWrapping) {
    ASSERT_TRUE(s.setZoomIndex(settings, 45)); // 10^15 per division
    s.recompute();
    EXPECT_EQ(s.PageSpan, 25400LL * 1000000000000LL);
    EXPECT_EQ(s.spanOfUnits(1000), 1000000000000000LL);
    // Beyond 2^55 the division goes first; far beyond 64 bits the span stops at the limit.
    EXPECT_EQ(s.spanOfUnits(40000), 40000LL * 1000000000000LL);
    EXPECT_EQ(s.spanOfUnits(std::numeric_limits<std::int32_t>::max()), kMax);
    // Half the 64-bit limit times 2^40 units overflows, so the result must clamp to the limit in
    // each sign.
    s.TimePerDiv = kMax / 2;
    EXPECT_EQ(s.spanOfUnits(1LL << 40), kMax);
    EXPECT_EQ(s.spanOfUnits(-(1LL << 40)), std::numeric_limits<std::int64_t>::min());
}

// Rounding depends on the sign, so 7 units to the left and 7 to the right are not mirror spans.
TEST_F(Zoom, LeftOfTheOffsetTheSpanIsAMultipleOfTimePerUnit) {
    s.TimePerDiv = 1500;
    EXPECT_EQ(s.spanOfUnits(-7), -7); // (1500 / 1000) x -7, the division first
    EXPECT_EQ(s.spanOfUnits(7), 10);  // 1500 x 7 / 1000
}

// A zero UnitsPerDiv must not divide: the span is 0, the page span stays positive and every
// position maps to x 0.
TEST_F(Zoom, WithoutUnitsPerDivisionNothingDividesByZero) {
    s.UnitsPerDiv = 0;
    s.TimePerDiv = 0;
    EXPECT_EQ(s.spanOfUnits(500), 0);
    s.recompute();
    EXPECT_GE(s.PageSpan, 1);
    EXPECT_EQ(s.positionToX(12345), 0);
}

// A 2^40 range cannot fit a 32-bit bar, so it is scaled to 0..0xFFFF and a position mapped back
// may differ by up to one divisor.
TEST(ScrollRange, ARangeBeyond32BitsUsesAbout0xFFFFStepsAndMapsBack) {
    const std::int64_t end = 1LL << 40;
    const std::int64_t start = (1LL << 39) + 12345;
    const ScrollRange64 r = ScrollRange64::make(0, end, start, 1LL << 30);
    EXPECT_EQ(r.minimum, 0);
    EXPECT_EQ(r.maximum, 0xFFFF);
    EXPECT_GT(r.divisor, 1);
    EXPECT_LE(std::llabs(r.positionOf(r.position) - start), r.divisor);
}

// Only 100 wide, yet its values lie beyond 32 bits.
TEST(ScrollRange, ANarrowRangeFarFromZeroStillFitsTheBar) {
    const std::int64_t base = 1LL << 40;
    const ScrollRange64 r = ScrollRange64::make(base, base + 100, base + 50, 10);
    EXPECT_GE(r.divisor, 1);
    EXPECT_LE(r.minimum, r.maximum);
    EXPECT_LE(std::llabs(r.positionOf(r.position) - (base + 50)), r.divisor);
}

// This range fits 32 bits, so it is kept unscaled; only the 100000 page is capped to 0x7FFF.
TEST(ScrollRange, ASmallRangeIsTakenAsItIsWithThePageCapped) {
    const ScrollRange64 r = ScrollRange64::make(-100, 1000000, 500, 100000);
    EXPECT_EQ(r.divisor, 1);
    EXPECT_EQ(r.minimum, -100);
    EXPECT_EQ(r.maximum, 1000000);
    EXPECT_EQ(r.position, 500);
    EXPECT_EQ(r.page, 0x7FFF);
}

} // namespace
