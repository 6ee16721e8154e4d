/*
 * Checks the 0x00BBGGRR layout of COLORREF and the QColor conversion in both directions, partly at
 * compile time with static_assert.
 */
#include "text/ColorRefQt.h"

#include <gtest/gtest.h>

using namespace corvanta;

static_assert(RGB(0x11, 0x22, 0x33) == 0x332211u);
static_assert(GetRValue(0x00332211u) == 0x11 && GetGValue(0x00332211u) == 0x22 && GetBValue(0x00332211u) == 0x33);

TEST(ColorRef, LayoutIsBBGGRR)
{
    EXPECT_EQ(RGB(255, 0, 0), 0x0000FFu);
    EXPECT_EQ(RGB(0, 255, 0), 0x00FF00u);
    EXPECT_EQ(RGB(0, 0, 255), 0xFF0000u);
    EXPECT_EQ(RGB(256 + 1, 2, 3), RGB(1, 2, 3)); // components cut to 8 bits, as the macro
    EXPECT_EQ(GetRValue(0xFF332211u), 0x11);     // the high byte is ignored
    EXPECT_EQ(GetBValue(0xFF332211u), 0x33);
}

TEST(ColorRef, QColorRoundTrip)
{
    const QColor q = toQColor(RGB(10, 20, 30));
    EXPECT_EQ(q.red(), 10);
    EXPECT_EQ(q.green(), 20);
    EXPECT_EQ(q.blue(), 30);
    EXPECT_EQ(q.alpha(), 255);
    EXPECT_EQ(fromQColor(q), RGB(10, 20, 30));
    EXPECT_EQ(toQColor(0xAB332211u), QColor(0x11, 0x22, 0x33));
    EXPECT_EQ(fromQColor(QColor(1, 2, 3, 4)), RGB(1, 2, 3));             // alpha dropped
    // fromQColor converts the HSV spec with toRgb; hue 0 at full saturation and value is pure red.
    EXPECT_EQ(fromQColor(QColor::fromHsv(0, 255, 255)), RGB(255, 0, 0)); // an HSV colour converts too
    // Each step adds 1 to all three bytes, so the loop visits the 256 greys from 0x000000 to
    // 0xFFFFFF, each of which must survive the round trip.
    for (unsigned v = 0; v < 0x1000000u; v += 0x10101u)
        ASSERT_EQ(fromQColor(toQColor(v)), v);
}
