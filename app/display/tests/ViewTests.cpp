// A pane's zoom, fit, mouse modes, scroll bars and size handling.
#include "DisplayFixture.h"

#include "display/ScrollCode.h"
#include "kernel/Event.h"

#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <limits>

using namespace corvanta;
using namespace corvanta::test;

namespace {

// The fixture builds a one-by-one stage with an 800 by 500 pane and writes one device's capture
// from sig. The constructor body runs after both members exist, so using sig there is fine even
// though it is declared after stage. The stage is shown so the pane has a real client area before
// any scale is read.
class Pane : public ::testing::Test {
protected:
    Pane() : stage(1, 1, QSize(800, 500)) {
        TestDevice& d = stage.addDevice();
        d.write(sig);
        stage.show();
    }
    CY_WriterView& pane() { return stage.pane(); }
    const ViewScale& scale() { return stage.pane().viewScale(); }
    // Callers follow this with RecomputeScale wherever they then read derived fields such as
    // CentrePosition.
    void setStart(std::int64_t start) { pane().SetViewScale(1, &start); }

    Stage stage;
    MsoSignals sig;
};

TEST_F(Pane, ZoomToFitUsesTheExactSpanPerDivisionRoundedUp) {
    pane().OnCommand(ID_ZOOM_TO_FIT);
    const std::int64_t start = sig.timeOf(0);
    const std::int64_t end = sig.timeOf(sig.samples);
    // The test counts one division per 1000 himetric units of width. The time per division is the
    // record's span divided by that count, rounded up: a span of 10000 over 3 divisions gives
    // (10000 + 2) / 3 = 3334.
    const std::int64_t divisions = scale().HimetricWidth / 1000;
    const std::int64_t t = (end - start + divisions - 1) / divisions;
    EXPECT_EQ(scale().TimePerDiv, t);
    EXPECT_EQ(scale().StartPosition, start);
    const CViewSettings& table = stage.host.settings;
    // The zoom index must land on the first table entry at or above the exact value: its entry is
    // not below t, and the entry before it is below t.
    EXPECT_GE(table.GetTimePerDivEntry(scale().ZoomIndex), t);
    EXPECT_LT(table.GetTimePerDivEntry(scale().ZoomIndex - 1), t);
}

TEST_F(Pane, ZoomingStopsAtTheEndsOfTheTable) {
    // Index 0 is the table's finest step, so zoom in is disabled there and the command leaves the
    // index unchanged.
    pane().OnSetZoomIndex(0);
    EXPECT_FALSE(pane().IsCommandEnabled(ID_ZOOM_IN));
    pane().OnCommand(ID_ZOOM_IN);
    EXPECT_EQ(scale().ZoomIndex, 0);
    pane().OnSetZoomIndex(45);
    EXPECT_FALSE(pane().IsCommandEnabled(ID_ZOOM_OUT));
    pane().OnCommand(ID_ZOOM_OUT);
    EXPECT_EQ(scale().ZoomIndex, 45);
    // An index past the last entry, 45, is refused: the index stays 45 and the time per division
    // stays the table's last value.
    pane().OnSetZoomIndex(46); // outside the table
    EXPECT_EQ(scale().ZoomIndex, 45);
    EXPECT_EQ(scale().TimePerDiv, 1000000000000000LL);
}

TEST_F(Pane, ZoomingKeepsTheCentre) {
    pane().OnSetZoomIndex(9);
    setStart(sig.timeOf(700));
    pane().RecomputeScale();
    const std::int64_t centre = scale().CentrePosition;
    pane().OnCommand(ID_ZOOM_IN);
    EXPECT_EQ(scale().ZoomIndex, 8);
    EXPECT_EQ(scale().CentrePosition, centre);
    pane().OnCommand(ID_ZOOM_OUT);
    pane().OnCommand(ID_ZOOM_OUT);
    EXPECT_EQ(scale().CentrePosition, centre);
    // ZoomKeepCentre sets an exact time per division that need not be in the table. The index then
    // names the first step at or above it. Rounding may move the centre by a few units.
    pane().ZoomKeepCentre(3333);
    EXPECT_EQ(scale().TimePerDiv, 3333);
    EXPECT_EQ(scale().ZoomIndex, 11); // the first step at or above it (5000)
    EXPECT_LE(std::llabs(scale().CentrePosition - centre), 4);
}

TEST_F(Pane, ScaleWritesBeyondTheTableChangeNothingAndLeaveTheLockFree) {
    const ViewScale before = scale();
    const std::int64_t value = 77;
    // Index 19 lies beyond the scale's writable fields. The memcmp checks that not one byte of the
    // scale changed.
    pane().SetViewScale(19, &value);
    EXPECT_EQ(0, std::memcmp(&before, &scale(), sizeof before));
    // A zero-timeout wait succeeds only if the failed write released the lock. The unlock that
    // follows gives it back, so teardown and later paints are not blocked.
    ASSERT_TRUE(pane().memoryDcLock()->wait(0));
    pane().UnlockMemoryDC();
}

TEST_F(Pane, AnEmptyClientGivesAOnePixelBitmap) {
    pane().resize(0, 0);
    // settle lets the resize events reach the pane before the scale is read. A zero client is
    // clamped to 1 by 1, so the bitmap is never empty.
    Stage::settle();
    EXPECT_EQ(scale().ClientWidth, 1);
    EXPECT_EQ(scale().ClientHeight, 1);
    ASSERT_TRUE(pane().memoryBitmap());
    EXPECT_EQ(pane().memoryBitmap()->width(), 1);
    EXPECT_EQ(pane().memoryBitmap()->height(), 1);
}

TEST_F(Pane, LineAndPageScrollingMoveByADivisionAndAPageBeyondTheRecord) {
    pane().OnSetZoomIndex(12);
    setStart(sig.timeOf(0));
    pane().RecomputeScale();
    const std::int64_t start = scale().StartPosition;
    // A line step moves the start by one division, and a page step by the whole page span.
    pane().OnHScroll(SB_LINEDOWN, 0);
    EXPECT_EQ(scale().StartPosition, start + scale().TimePerDiv);
    pane().OnHScroll(SB_PAGEUP, 0);
    EXPECT_EQ(scale().StartPosition, start + scale().TimePerDiv - scale().PageSpan);
    // Scrolling is not clamped to the record: a page up from near its start goes left of it. The
    // end-scroll message does not pull it back either.
    EXPECT_LT(scale().StartPosition, sig.timeOf(0)); // left of the record
    pane().OnHScroll(SB_ENDSCROLL, 0);
    EXPECT_EQ(scale().StartPosition, start + scale().TimePerDiv - scale().PageSpan);
}

TEST_F(Pane, TheWheelScrollsTheDirectionOfTheBarUsedLast) {
    pane().OnSetZoomIndex(9);
    pane().RecomputeScale();
    EXPECT_FALSE(pane().wheelScrollsHorizontally());
    // Until a bar is used, the wheel scrolls vertically. A horizontal scroll switches it, so one
    // notch down (-120) moves the start by one division.
    pane().OnHScroll(SB_LINEDOWN, 0);
    const std::int64_t start = scale().StartPosition;
    QWheelEvent down(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                     Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(pane().viewport(), &down);
    EXPECT_EQ(scale().StartPosition, start + scale().TimePerDiv);
    // Using the vertical bar switches the wheel back. The same notch then moves the tree by one
    // row and leaves the time untouched.
    pane().OnVScroll(SB_LINEDOWN, 0);
    EXPECT_FALSE(pane().wheelScrollsHorizontally());
    const int row = stage.tree().verticalPosition();
    QCoreApplication::sendEvent(pane().viewport(), &down);
    EXPECT_EQ(stage.tree().verticalPosition(), row + 1);
    EXPECT_EQ(scale().StartPosition, start + scale().TimePerDiv);
}

TEST_F(Pane, VerticalScrollingWithoutATreeIsReported) {
    CInstrumentTreeCtrl* const tree = stage.host.trees[0];
    ASSERT_NE(tree, nullptr);
    // The tree pointer is restored before any assertion, so an early return from ASSERT still
    // leaves the host whole for teardown.
    stage.host.trees[0] = nullptr;
    pane().OnVScroll(SB_LINEDOWN, 0);
    stage.host.trees[0] = tree;
    ASSERT_FALSE(stage.host.errors.empty());
    EXPECT_EQ(stage.host.errors.back(), "TreeCtrl Error!");
}

TEST_F(Pane, TheFirstClickIntoAPaneOnlyActivatesIt) {
    pane().OnSetZoomIndex(10);
    pane().RecomputeScale();
    pane().OnCommand(ID_MODE_ZOOM_CLICK);
    EXPECT_TRUE(pane().IsCommandChecked(ID_MODE_ZOOM_CLICK));
    // The first click only activates the pane, so the zoom index is unchanged.
    QTest::mouseClick(pane().viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(200, 100));
    EXPECT_EQ(scale().ZoomIndex, 10);
    // The second click zooms in around the pointer: the position under it stays.
    const std::int64_t before = scale().StartPosition + scale().spanOfUnits(pane().PixelsToHimetric(200));
    QTest::mouseClick(pane().viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(200, 100));
    EXPECT_EQ(scale().ZoomIndex, 9);
    const std::int64_t after = scale().StartPosition + scale().spanOfUnits(pane().PixelsToHimetric(200));
    EXPECT_LE(std::llabs(after - before), 2);
    // Choosing the mode again returns to normal.
    pane().OnCommand(ID_MODE_ZOOM_CLICK);
    EXPECT_EQ(pane().mouseMode(), MouseNormal);
}

TEST_F(Pane, ARightClickInZoomModeZoomsOutAroundThePointer) {
    pane().OnSetZoomIndex(10);
    pane().RecomputeScale();
    pane().OnCommand(ID_MODE_ZOOM_RECT);
    QTest::mouseClick(pane().viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5)); // activates
    const std::int64_t under = scale().StartPosition + scale().spanOfUnits(pane().PixelsToHimetric(300));
    QTest::mouseClick(pane().viewport(), Qt::RightButton, Qt::NoModifier, QPoint(300, 100));
    // The right click zooms out one step, from index 10's 2000 to 4000, and keeps the time under
    // the pointer within 10.
    EXPECT_EQ(scale().TimePerDiv, 4000); // twice the 2 us step
    const std::int64_t after = scale().StartPosition + scale().spanOfUnits(pane().PixelsToHimetric(300));
    EXPECT_LE(std::llabs(after - under), 10);
}

TEST_F(Pane, AZoomRectangleShowsItsSpanCentred) {
    pane().OnSetZoomIndex(12);
    pane().RecomputeScale();
    pane().OnCommand(ID_MODE_ZOOM_RECT);
    QTest::mouseClick(pane().viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5)); // activates
    const int x1 = pane().PixelsToHimetric(100), x2 = pane().PixelsToHimetric(300);
    const std::int64_t rectStart = scale().StartPosition + scale().spanOfUnits(x1);
    const std::int64_t rectSpan = scale().spanOfUnits(x2 - x1);
    // The rectangle's width in himetric units is scaled by time per division over the pane's width
    // and rounded up, giving the expected new time per division.
    const std::int64_t expected = (scale().TimePerDiv * (x2 - x1) + scale().HimetricWidth - 1) / scale().HimetricWidth;
    QTest::mousePress(pane().viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(100, 100));
    QTest::mouseMove(pane().viewport(), QPoint(200, 150));
    // QTest::mouseMove carries no held buttons, so the drag's last move is sent as an explicit
    // event with the left button down.
    QMouseEvent move(QEvent::MouseMove, QPointF(300, 150), QPointF(300, 150), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(pane().viewport(), &move);
    QTest::mouseRelease(pane().viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(300, 150));
    EXPECT_EQ(scale().TimePerDiv, expected);
    const std::int64_t centre = scale().StartPosition + scale().PageSpan / 2;
    // The new page's centre must lie within one division of the rectangle's centre.
    EXPECT_LE(std::llabs(centre - (rectStart + rectSpan / 2)), scale().TimePerDiv);
}

TEST(PaneRange, ARecordBeyond32BitsScrollsThroughTheDividedBar) {
    Stage stage(1, 1, QSize(800, 400));
    TestDevice& d = stage.addDevice();
    MsoSignals far;
    // Each sample lasts 2^22 units, and the whole capture is then shifted to around 2^40, so its
    // times no longer fit in 32 bits.
    far.step = std::int64_t{1} << 22;
    d.write(far);
    // Move the whole capture to around 2^40.
    ValueChangeStore& s = *d.h.pSharedMem;
    const std::int64_t shift = std::int64_t{1} << 40;
    for (std::int64_t k = 0; k <= s.TimeCount; ++k)
        s.ChangeTime[k] += shift;
    s.EndTime += shift;
    stage.show();
    CY_WriterView& pane = stage.pane();
    pane.OnSetZoomIndex(30);
    pane.RecomputeScale();
    pane.UpdateScrollBar();
    QScrollBar* bar = pane.horizontalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    EXPECT_LE(bar->maximum(), std::numeric_limits<int>::max());
    const std::int64_t target = s.ChangeTime[0] + (s.EndTime - s.ChangeTime[0]) / 3;
    // The thumb stands for time divided by about a 65535th of the record's span. Even near 2^40
    // the position passed stays well inside int, and mapping it back is exact to within one
    // divisor.
    const std::int64_t divisor = (s.EndTime - s.ChangeTime[0]) / 0xFFFF;
    pane.OnHScroll(SB_THUMBTRACK, static_cast<int>(target / divisor));
    EXPECT_LE(std::llabs(pane.viewScale().StartPosition - target), divisor);
}

// Triggered captures start below 0: the bar must follow the whole record, not its end alone.
TEST(PaneRange, TheBarShowsExactlyWhilePartOfTheRecordIsOffThePane) {
    // Each capture is written as usual, then every change time and the end are shifted so the
    // trigger, time 0, falls where the case needs.
    struct Capture {
        const char* name;
        int samples;        // the trigger after the first half of them
        std::int64_t step;  // ns per sample
        std::int64_t shift; // added to every time
        bool offAt500;      // part of it lies outside -8 to +8 us
    };
    const Capture captures[] = {
        {"-10.24 to +10 us", 2024, 10, -120, true},
        {"-102.4 to +102.4 us", 2048, 100, 0, true},
        {"wholly before the trigger", 2048, 10, -50000, true},
        {"mostly before the trigger", 2048, 1, -1000, false},
    };
    for (const Capture& c : captures) {
        SCOPED_TRACE(c.name);
        // 1210 pixels: 32 divisions, so 500 ns/div shows -8 to +8 us around the trigger.
        Stage stage(1, 1, QSize(1210, 300));
        TestDevice& d = stage.addDevice();
        MsoSignals sig;
        sig.samples = c.samples;
        sig.step = c.step;
        d.write(sig);
        ValueChangeStore& s = *d.h.pSharedMem;
        for (std::int64_t k = 0; k <= s.TimeCount; ++k)
            s.ChangeTime[k] += c.shift;
        s.EndTime += c.shift;
        stage.show();
        CY_WriterView& pane = stage.pane();
        // The record's start must be the shifted first sample and lie below 0. The bar has to
        // cover that negative part, not just the record's end.
        const std::int64_t first = pane.GetRecordStart();
        const std::int64_t end = sig.timeOf(c.samples) + c.shift;
        ASSERT_EQ(first, sig.timeOf(0) + c.shift);
        ASSERT_LT(first, 0);
        ASSERT_EQ(pane.GetRecordEnd(), end);
        QScrollBar* bar = pane.horizontalScrollBar();
        // The bar must show exactly when the page begins after the record's start or ends before
        // its end, that is, when some of the record is off the pane.
        const auto check = [&](const char* step) {
            const ViewScale& v = pane.viewScale();
            const bool off = v.StartPosition > first || v.StartPosition + v.PageSpan < end;
            EXPECT_EQ(bar->isVisible(), off)
                << step << " at " << v.TimePerDiv << " ns/div, pane from " << v.StartPosition << " over " << v.PageSpan;
        };
        // After a fit the whole record is on the pane, so no bar shows.
        pane.OnCommand(ID_ZOOM_TO_FIT);
        EXPECT_FALSE(bar->isVisible()) << "fitted";
        check("fitted");
        const int fitted = pane.viewScale().ZoomIndex;
        // From four steps finer to two coarser than the fit, visibility is checked after zooming,
        // after one division on, and after coming back.
        for (int index = fitted - 4; index <= fitted + 2; ++index) {
            pane.OnSetZoomIndex(index);
            check("zoomed");
            pane.OnHScroll(SB_LINEDOWN, 0);
            check("a division on");
            pane.OnHScroll(SB_LINEUP, 0);
            check("back");
        }
        // Centred on the trigger at 500 ns/div: -8 to +8 us.
        pane.OnSetZoomIndex(8);
        ASSERT_EQ(pane.viewScale().TimePerDiv, 500);
        // A start of minus half the page span puts time 0 in the middle of the pane.
        const std::int64_t centred = -pane.viewScale().PageSpan / 2;
        pane.SetViewScale(1, &centred);
        pane.UpdateScrollBar();
        EXPECT_EQ(bar->isVisible(), c.offAt500) << "centred at 500 ns/div";
    }
}

TEST(PaneRange, InATwoByTwoSplitOnlyTheActivePaneSetsItsBar) {
    Stage stage(2, 2, QSize(300, 300));
    stage.addDevice().write(MsoSignals{});
    stage.show();
    CY_WriterView& other = stage.pane(1, 1);
    const int before = other.horizontalScrollBar()->maximum();
    // The inactive pane at (1, 1) ignores the range, so its maximum stays as it was.
    other.SetScrollRange64(true, 0, 1000000, 500, 10, true);
    EXPECT_EQ(other.horizontalScrollBar()->maximum(), before);
    CY_WriterView& active = stage.pane(0, 0);
    active.SetScrollRange64(true, 0, 1000000, 500, 10, true);
    // The active pane applies it: 1000000 less the page of 10, plus one, gives 999991.
    EXPECT_EQ(active.horizontalScrollBar()->maximum(), 1000000 - 10 + 1);
}

} // namespace
