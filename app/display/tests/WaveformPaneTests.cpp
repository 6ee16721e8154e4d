// Panes rendered from a mixed-signal capture written through the module kit's writers: the logic
// row's edges, the bus row's value texts and the analog trace are checked against the time scale.
#include "CellText.h"
#include "DisplayFixture.h"

#include "display/HimetricPainter.h"
#include "display/SignalTree.h"
#include "text/ColorRefQt.h"
#include "text/PatternText.h"

#include <QDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace corvanta;
using namespace corvanta::test;

namespace {

// Sets a pane to a table zoom step and a start position and re-renders it.
void setView(CY_WriterView& pane, int zoomIndex, std::int64_t start) {
    pane.OnSetZoomIndex(zoomIndex);
    pane.SetViewScale(1, &start);
    pane.RecomputeScale();
    pane.ReShow(1);
    Stage::settle();
}

bool near(QRgb a, COLORREF c, int tolerance = 0) {
    const QColor q = toQColor(c);
    return std::abs(qRed(a) - q.red()) <= tolerance && std::abs(qGreen(a) - q.green()) <= tolerance &&
           std::abs(qBlue(a) - q.blue()) <= tolerance;
}

// Whether a column holds the colour anywhere between two pixel rows.
bool columnHas(const QImage& img, int x, int y0, int y1, COLORREF c) {
    if (x < 0 || x >= img.width())
        return false;
    for (int y = std::max(0, std::min(y0, y1)); y <= std::min(img.height() - 1, std::max(y0, y1)); ++y)
        if (near(img.pixel(x, y), c))
            return true;
    return false;
}

class MsoPane : public ::testing::Test {
protected:
    MsoPane() : stage(1, 1, QSize(1000, 560)) {
        TestDevice& d = stage.addDevice();
        d.write(signals_);
        stage.show();
        setView(stage.pane(), 9, signals_.timeOf(900)); // 1 us per division
    }

    Stage stage;
    MsoSignals signals_;
};

TEST_F(MsoPane, LogicRowShowsItsEdgesWhereTheTimeScaleHasThem) {
    const SignalLabel& clock = *stage.host.devices[0]->label("LA_A0");
    ASSERT_TRUE(clock.OnScreen[0]);
    const QImage img = stage.bitmap();
    const ViewScale& scale = stage.pane().viewScale();
    const int yHigh = py(clock.RowHigh[0]);
    const int yLow = py(clock.RowLow2[0]);
    const int yMid = (yHigh + yLow) / 2;
    int edges = 0;
    for (int i = 0; i < signals_.samples; ++i) {
        if (i == 0 || signals_.clock(i) == signals_.clock(i - 1))
            continue;
        const int x = px(scale.positionToX(signals_.timeOf(i)));
        if (x < 5 || x > img.width() - 5)
            continue;
        ++edges;
        // The edge is drawn at its x, and nowhere in the level between two edges.
        EXPECT_TRUE(columnHas(img, x, yMid, yMid, clock.NColor) || columnHas(img, x + 1, yMid, yMid, clock.NColor))
            << "edge of sample " << i << " at x " << x;
        EXPECT_FALSE(columnHas(img, x + 10, yMid, yMid, clock.NColor)) << "between edges after sample " << i;
        // After a rising edge the level is high, after a falling one low.
        const int levelY = signals_.clock(i) ? yHigh : yLow;
        const COLORREF pen = signals_.clock(i) ? clock.HighColor : clock.LowColor;
        EXPECT_TRUE(columnHas(img, x + 10, levelY - 1, levelY + 1, pen)) << "level after sample " << i;
    }
    EXPECT_GT(edges, 20);
}

TEST_F(MsoPane, BusRowShowsItsValueTexts) {
    const SignalLabel& bus = *stage.host.devices[0]->label("LAPOD B");
    ASSERT_TRUE(bus.OnScreen[0]);
    const QImage img = stage.bitmap();
    const ViewScale& scale = stage.pane().viewScale();
    QFont font;
    {
        stage.pane().LockMemoryDC();
        font = stage.pane().memoryBitmap()->font;
        stage.pane().UnlockMemoryDC();
    }
    int checked = 0;
    for (int i = signals_.countEvery; i + signals_.countEvery < signals_.samples; i += signals_.countEvery) {
        const int x1 = px(scale.positionToX(signals_.timeOf(i)));
        const int x2 = px(scale.positionToX(signals_.timeOf(i + signals_.countEvery)));
        if (x1 < 0 || x2 > img.width())
            continue;
        const QRect cell(QPoint(x1, py(bus.RowEdge[0] + bus.RowParam[0])), QPoint(x2, py(bus.RowEdge[0])));
        const COLORREF cellColor = bus.Fill ? bus.BusFillColor : bus.BackColor;
        auto overlap = [&](int value) {
            std::string bits;
            for (int b = 8; b >= 0; --b)
                bits += ((value >> b) & 1) ? '1' : '0';
            std::string text;
            BitsToPatternText(bus.TextMode, bits, text);
            return cellTextOverlap(img, cell, font, toQColor(bus.TextColor), toQColor(cellColor).rgb(),
                                   QString::fromStdString(text));
        };
        const int value = signals_.count(i);
        const double right = overlap(value);
        EXPECT_GT(right, 0.9) << "value " << value << " in the cell from x " << x1;
        for (int other : {value - 1, value + 1, value ^ 0x100, 0}) {
            if (other != value && other >= 0) {
                EXPECT_GT(right, overlap(other) + 0.03) << "value " << value << " against " << other;
            }
        }
        ++checked;
    }
    EXPECT_GE(checked, 2);
}

TEST_F(MsoPane, AnalogRowFollowsTheSine) {
    const SignalLabel& analog = *stage.host.devices[0]->analog;
    ASSERT_TRUE(analog.OnScreen[0]);
    const QImage img = stage.bitmap();
    const ViewScale& scale = stage.pane().viewScale();
    const double h = analog.RowParam[0];
    const int centre =
        static_cast<int>(std::trunc(h * 1.25 / 1023 * 512)) - static_cast<int>(std::trunc(h * 0.25 * 0.5));
    int checked = 0;
    for (int i = 0; i < signals_.samples; i += 7) {
        const int x = px(scale.positionToX(signals_.timeOf(i)));
        if (x < 2 || x > img.width() - 3)
            continue;
        const int code = signals_.code(i);
        const int d = static_cast<int>(std::trunc(h * 1.25 / 1023 * std::abs(code - 512)));
        const int y = py(analog.RowEdge[0] + centre + (code >= 512 ? d : -d));
        EXPECT_TRUE(columnHas(img, x, y - 2, y + 2, analog.BusColor)) << "sample " << i << " x " << x << " y " << y;
        ++checked;
    }
    EXPECT_GT(checked, 20);
    saveScreen(stage.grabWindow(), "waveform-mso.png");
}

} // namespace

namespace {

// A bar's animation resizes the panes step by step: the pane is drawn again once, at its next
// paint, not at every step, and what it then shows is the capture at its new size.
TEST(PaneResize, StepsOfAResizeDrawThePaneOnceAtItsNextPaint) {
    Stage stage(1, 1, QSize(640, 360));
    stage.host.treeBar = QRect(0, 0, 180, 360);
    TestDevice& d = stage.addDevice();
    MsoSignals s;
    s.samples = 4096;
    d.write(s);
    stage.show({"LAPOD A"});
    CY_WriterView& pane = stage.pane();
    pane.OnCommand(ID_ZOOM_TO_FIT);
    Stage::settle();

    const int before = pane.fullRenders();
    for (int step = 1; step <= 12; ++step)
        pane.resize(640 - 10 * step, 360);
    EXPECT_EQ(pane.fullRenders(), before) << "drawn at a step of the resize";
    QTRY_VERIFY_WITH_TIMEOUT(pane.fullRenders() > before, 10000);
    Stage::settle();
    EXPECT_LE(pane.fullRenders() - before, 2);
    const QImage img = stage.bitmap();
    EXPECT_EQ(img.width(), pane.viewport()->width());
    SignalLabel* clock = d.label("LA_A0");
    ASSERT_NE(clock, nullptr);
    ASSERT_TRUE(clock->OnScreen[0]);
    // The row's high or low level line is drawn across the new width.
    const int y = py(clock->RowHigh[0]);
    const int yLow = py(clock->RowLow2[0]);
    int drawn = 0;
    for (int x = 10; x < img.width() - 10; x += 50)
        drawn +=
            columnHas(img, x, y - 1, y + 1, clock->HighColor) || columnHas(img, x, yLow - 1, yLow + 1, clock->LowColor);
    EXPECT_GT(drawn, 5);
}

TEST(FourPanes, EachPaneShowsTheCaptureAtItsOwnZoom) {
    Stage stage(2, 2, QSize(640, 360));
    TestDevice& d = stage.addDevice();
    MsoSignals s;
    s.samples = 4096;
    d.write(s);
    stage.show({"LAPOD A"});
    const struct {
        int row, column, zoomIndex, startSample;
    } views[] = {{0, 0, -1, 0}, {0, 1, 12, 1500}, {1, 0, 9, 1900}, {1, 1, 6, 2040}};
    for (const auto& v : views) {
        CY_WriterView& pane = stage.pane(v.row, v.column);
        if (v.zoomIndex < 0) {
            pane.OnCommand(ID_ZOOM_TO_FIT);
        } else {
            setView(pane, v.zoomIndex, s.timeOf(v.startSample));
        }
    }
    stage.repaintTrees();
    EXPECT_EQ(stage.pane(0, 1).GetTimePerDiv(), 10000);
    EXPECT_EQ(stage.pane(1, 0).GetTimePerDiv(), 1000);
    EXPECT_EQ(stage.pane(1, 1).GetTimePerDiv(), 100);
    EXPECT_EQ(stage.pane(0, 0).GetStartPosition(), s.timeOf(0));
    // Every pane shows the clock (its high level) in its row.
    for (const auto& v : views) {
        const SignalLabel& clock = *d.label("LA_A0");
        const QImage img = stage.bitmap(v.row, v.column);
        const int y = py(clock.RowHigh[v.row]);
        bool high = false;
        for (int x = 0; x < img.width() && !high; ++x)
            high = columnHas(img, x, y - 1, y + 1, clock.HighColor);
        EXPECT_TRUE(high) << v.row << "," << v.column;
    }
    saveScreen(stage.grabWindow(), "waveform-four-panes.png");
}

} // namespace
