/*
 * Checks the colour tab control's colour helpers, its range checks and its painting.
 * ScaleColorDown and ScaleColorUp scale each channel by a clamped factor. The control builds its
 * tab faces, labels and page frame from a face colour and a background colour. The tests read
 * those colours back through getters or from a grabbed image of the painted widget, and
 * FitTextToWidth is checked against a font's metrics.
 */
#include "controls/SystemColors.h"
#include "kit/pages/ColorTabCtrl.h"
#include "text/ColorRefQt.h"

#include <QFontMetrics>
#include <QPainter>
#include <gtest/gtest.h>

using corvanta::COLORREF;
using corvanta::fromQColor;

namespace {

// One scaling check: the direction, the input colour, the factor and the colour expected back.
struct ScaleCase {
    bool up;
    COLORREF colour;
    double f;
    COLORREF expected;
};

TEST(ColorTabCtrl, ScaleColorClampsTheFactorAndTheChannels) {
    // Per channel: 0x80 × 0.5 is 0x40, and 0x03 × 0.5 is 1.5, truncated to 1. 0xC8 (200) × 1.5 is
    // 300, held at 0xFF, while 0x64 (100) gives 0x96. A factor above 1 for scaling down, or below
    // 1 for scaling up, returns the colour unchanged.
    const ScaleCase cases[] = {
        {false, 0x808080, 0.5, 0x404040},  {false, 0x010203, 0.5, 0x000101}, // truncated per channel
        {false, 0x123456, 1.7, 0x123456},                                    // factor clamped to 1
        {false, 0x123456, -2.0, 0x000000}, {true, 0x808080, 1.5, 0xC0C0C0},
        {true, 0xC864C8, 1.5, 0xFF96FF}, // 200 * 1.5 capped at 255
        {true, 0x123456, 0.5, 0x123456}, // factor at least 1
        {false, 0xF0F0F0, 0.75, 0xB4B4B4},
    };
    for (const ScaleCase& c : cases) {
        const COLORREF result = c.up ? ScaleColorUp(c.colour, c.f) : ScaleColorDown(c.colour, c.f);
        EXPECT_EQ(result, c.expected) << std::hex << c.colour << " by " << c.f;
    }
}

TEST(ColorTabCtrl, DrawModeAcceptsOnlyZeroToTwo) {
    CColorTabCtrl tabs;
    EXPECT_EQ(tabs.GetDrawMode(), 0);
    EXPECT_TRUE(tabs.SetDrawMode(2));
    EXPECT_FALSE(tabs.SetDrawMode(3));
    EXPECT_FALSE(tabs.SetDrawMode(-1));
    EXPECT_EQ(tabs.GetDrawMode(), 2);
    EXPECT_TRUE(tabs.SetDrawMode(1));
    EXPECT_EQ(tabs.GetDrawMode(), 1);

    // The look flags are set and read on the class, not on an instance. False yields 0, and true
    // keeps the given 3.
    CColorTabCtrl::SetLookFlags(false, 3);
    EXPECT_EQ(CColorTabCtrl::GetLookFlags(), 0u);
    CColorTabCtrl::SetLookFlags(true, 3);
    EXPECT_EQ(CColorTabCtrl::GetLookFlags(), 3u);
}

TEST(ColorTabCtrl, FaceAndLabelColoursFollowSelectionAndBackground) {
    CColorTabCtrl tabs;
    tabs.SetFaceColor(0xF0F0F0);
    EXPECT_EQ(tabs.GetBackColor(), CColorTabCtrl::NoColor);
    EXPECT_EQ(tabs.GetTabFaceColor(true), 0xF0F0F0u);
    EXPECT_EQ(tabs.GetTabFaceColor(false), 0xF0F0F0u);
    // 0x787878 is each channel of 0xF0F0F0 halved, and the later 0x006060 is 0x00C0C0 halved, so
    // the unselected label follows the unselected face.
    EXPECT_EQ(tabs.GetTabLabelColor(false), 0x787878u);
    EXPECT_EQ(tabs.GetTabLabelColor(true), corvanta::systemColor(corvanta::SystemColor::WindowText));
    // A background colour changes only the unselected face; the selected face keeps the face
    // colour.
    tabs.SetBackColor(0x00C0C0);
    EXPECT_EQ(tabs.GetTabFaceColor(false), 0x00C0C0u);
    EXPECT_EQ(tabs.GetTabFaceColor(true), 0xF0F0F0u);
    EXPECT_EQ(tabs.GetTabLabelColor(false), 0x006060u);
}

TEST(ColorTabCtrl, PaintsTabsAndPageFrameInItsColours) {
    CColorTabCtrl tabs(2);
    tabs.addTab(QStringLiteral("Normal"));
    tabs.addTab(QStringLiteral("Probe"));
    tabs.SetFaceColor(0xF0F0F0);
    tabs.SetBackColor(0x00C0C0);
    tabs.resize(300, 120);
    tabs.setCurrentIndex(1);
    const QImage image = tabs.grab().toImage();
    const QRect selected = tabs.tabRect(1);
    const QRect unselected = tabs.tabRect(0);
    const auto at = [&](QPoint p) { return fromQColor(QColor(image.pixel(p))); };
    // This point is 3 pixels inside the selected tab's right edge and 6 below its top.
    EXPECT_EQ(at(selected.center() + QPoint(selected.width() / 2 - 3, -selected.height() / 2 + 6)), 0xF0F0F0u);
    EXPECT_EQ(at(unselected.topLeft() + QPoint(2, 2)), 0x00C0C0u);
    // Right of the tabs the row shows the background colour.
    EXPECT_EQ(at(QPoint(290, 4)), 0x00C0C0u);
    // The page frame: light top-left, dark bottom-right, from the unselected face colour.
    const int frameTop = tabs.displayTop() - 2;
    // 0xC0 (192) × 1.5 is 288, held at 255. The last row (y 119) and the last column (x 299) of
    // the 300 by 120 widget take 192 × 0.75 = 144.
    EXPECT_EQ(at(QPoint(150, frameTop)), ScaleColorUp(0x00C0C0, 1.5));
    EXPECT_EQ(at(QPoint(150, 119)), ScaleColorDown(0x00C0C0, 0.75));
    EXPECT_EQ(at(QPoint(299, 80)), ScaleColorDown(0x00C0C0, 0.75));
}

TEST(ColorTabCtrl, FitTextToWidthEndsInAnEllipsis) {
    const QFontMetrics metrics{QFont()};
    const QString text = QStringLiteral("YMSO-3700-128 Control Bar");
    // A width the text fits returns it whole, and a narrow width cuts it to end in U+2026 within
    // the width.
    EXPECT_EQ(FitTextToWidth(metrics, text, 10000), text);
    const QString cut = FitTextToWidth(metrics, text, 60);
    EXPECT_LE(metrics.horizontalAdvance(cut), 60);
    EXPECT_TRUE(cut.endsWith(QChar(0x2026)));
    EXPECT_TRUE(FitTextToWidth(metrics, text, -5).isEmpty());
}

} // namespace
