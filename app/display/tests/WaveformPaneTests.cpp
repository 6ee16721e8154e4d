// Panes rendered from a mixed-signal capture written through the module kit's writers: the logic
// row's edges, the bus row's value texts and the analog trace are checked against the time scale.
#include "CellText.h"
#include "DisplayFixture.h"

#include "display/HimetricPainter.h"
#include "display/RenderProcedure.h"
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

// A file from a dump tool that writes levels again, as the file device reads it: g (LA_A0) is
// 0@0, 1@10, 1@20, 1@30, 0@40, 0@60, 1@70, 0@80 (ns), a pulse (LA_A1) is written 1@40, 1@55, 0@58;
// every other source stays 0 from time 0. Without `again`, the same levels stored as changes only.
// The capture ends at 90 ns.
void writeLevelsWrittenAgain(TestDevice& d, bool again) {
    std::vector<TestDevice::Instant> instants{{0, {}}};
    for (int source = 0; source < 28; ++source)
        instants[0].values.push_back({source, '0'});
    const std::vector<TestDevice::Instant> rest =
        again ? std::vector<TestDevice::Instant>{{10, {{0, '1'}}},           {20, {{0, '1'}}}, {30, {{0, '1'}}},
                                                 {40, {{0, '0'}, {1, '1'}}}, {55, {{1, '1'}}}, {58, {{1, '0'}}},
                                                 {60, {{0, '0'}}},           {70, {{0, '1'}}}, {80, {{0, '0'}}}}
              : std::vector<TestDevice::Instant>{
                    {10, {{0, '1'}}}, {40, {{0, '0'}, {1, '1'}}}, {58, {{1, '0'}}}, {70, {{0, '1'}}}, {80, {{0, '0'}}}};
    instants.insert(instants.end(), rest.begin(), rest.end());
    d.writeInstants(instants, 90);
}

// A pane at 1 ns per division, wide enough for the whole file, with g and the pulse in rows tall
// enough for their width texts.
class LevelsWrittenAgain : public ::testing::Test {
protected:
    LevelsWrittenAgain() : stage(1, 1, QSize(3300, 600)), d(stage.addDevice()) {
        for (const char* name : {"LA_A0", "LA_A1"})
            d.label(name)->RowHeight[0] = 60;
        writeLevelsWrittenAgain(d, true);
        stage.show({"LAPOD A"});
    }

    // The widths the pane's render writes in one row, in order, from `start` at 1 ns per division:
    // the row drawn alone, as the pane prepares it.
    std::vector<std::int64_t> widthsWritten(const char* name, std::int64_t start) {
        CY_WriterView& pane = stage.pane();
        setView(pane, 0, start);
        pane.LockMemoryDC();
        pane.PrepareDeviceRows(pane.memoryBitmap().get(), 0, 1, 0, 1);
        std::vector<int> onScreen;
        for (SignalLabel* l : d.h.SignalLabelArray) {
            onScreen.push_back(l->OnScreen[0]);
            l->OnScreen[0] = l == d.label(name);
        }
        RenderJobStruct job = plainJob(stage, d);
        job.memoryDcLock = pane.memoryDcLock();
        std::vector<std::int64_t> widths;
        job.formatTime = [&widths](std::int64_t width) {
            widths.push_back(width);
            return formatTimeNs(width);
        };
        RenderProcedure(&job); // gives the lock back
        for (std::size_t i = 0; i < onScreen.size(); ++i)
            d.h.SignalLabelArray[i]->OnScreen[0] = onScreen[i];
        return widths;
    }

    // How well the text covers the ink in the row's wave band between two times, where the pane
    // writes the width of the level between them (the band's part inside the pane). Shown without
    // the grid, whose dotted lines would cross the text.
    double textBetween(const char* name, std::int64_t from, std::int64_t to, const char* text) {
        const SignalLabel& label = *d.label(name);
        EXPECT_TRUE(label.OnScreen[0]) << name;
        const ViewScale& scale = stage.pane().viewScale();
        const int left = px(std::max(scale.positionToX(from), 0));
        const int right = px(std::min(scale.positionToX(to), scale.HimetricWidth));
        const QRect cell(QPoint(left, py(label.RowEdge[0] + label.RowParam[0])), QPoint(right, py(label.RowEdge[0])));
        stage.pane().LockMemoryDC();
        const QFont font = stage.pane().memoryBitmap()->font;
        stage.pane().UnlockMemoryDC();
        return cellTextOverlap(stage.bitmap(), cell, font, toQColor(label.TextColor), toQColor(label.BackColor).rgb(),
                               QString::fromLatin1(text), 3);
    }

    Stage stage;
    TestDevice& d;
};

// One width per level, of the level's whole width: a value that writes the level again ends no
// level, also before a pane that starts inside the level.
TEST_F(LevelsWrittenAgain, EachLevelIsWrittenOnceWithItsWholeWidth) {
    using Widths = std::vector<std::int64_t>;
    // g: [0, 10), [10, 40), [40, 70), [70, 80), and [80, 90) to the file's end.
    EXPECT_EQ(widthsWritten("LA_A0", 0), (Widths{10, 30, 30, 10, 10}));
    EXPECT_EQ(widthsWritten("LA_A0", 65), (Widths{30, 10, 10}));
    EXPECT_EQ(widthsWritten("LA_A0", 35), (Widths{30, 30, 10, 10}));
    // The pulse [40, 58) between its low levels.
    EXPECT_EQ(widthsWritten("LA_A1", 0), (Widths{40, 18, 32}));
    EXPECT_EQ(widthsWritten("LA_A1", 56), (Widths{18, 32}));
}

// The end of a label's level is the first record of another level: records that write the level
// again end nothing; a label without a level ends at its first value; the last level at the end.
TEST_F(LevelsWrittenAgain, TheNextChangeIsTheRecordThatEndsTheLevel) {
    const ValueChangeStore* store = d.h.pSharedMem;
    SignalLabel& g = *d.label("LA_A0"); // records 0:0 1:10 2:20 3:30 4:40 5:55 6:58 7:60 8:70 9:80
    const struct {
        std::int64_t index;
        std::uint8_t level;
        std::int64_t end;
    } cases[] = {{1, '0', 10}, {2, '1', 40}, {4, '0', 70}, {5, '0', 70}, {9, '1', 80}, {9, '0', 90}, {2, 255, 20}};
    for (const auto& c : cases) {
        g.CurrentLevel = c.level;
        EXPECT_EQ(NextChangeTime(store, c.index, &g), c.end) << "from record " << c.index << " at " << int(c.level);
    }
}

// The widths stand in their levels in the picture, and none where a level was written again.
TEST_F(LevelsWrittenAgain, TheWidthTextsStandInTheirLevels) {
    stage.host.settings.showGrid = 0;
    setView(stage.pane(), 0, 0);
    ASSERT_EQ(stage.pane().GetTimePerDiv(), 1);
    ASSERT_LT(stage.pane().viewScale().positionToX(81), stage.pane().viewScale().HimetricWidth)
        << "the pane shows the file to 80 ns";
    const struct {
        const char* name;
        std::int64_t from, to;
        const char* text;
    } levels[] = {{"LA_A0", 0, 10, "10.00000ns"},
                  {"LA_A0", 10, 40, "30.00000ns"},
                  {"LA_A0", 40, 70, "30.00000ns"},
                  {"LA_A0", 70, 80, "10.00000ns"},
                  {"LA_A1", 40, 58, "18.00000ns"}};
    for (const auto& l : levels)
        EXPECT_GT(textBetween(l.name, l.from, l.to, l.text), 0.9) << l.name << " " << l.from << "-" << l.to;
    // Pieces the records that write a level again would cut, whose middles lie aside of their
    // level's.
    const struct {
        const char* name;
        std::int64_t from, to;
        const char* text;
    } pieces[] = {{"LA_A0", 10, 20, "10.00000ns"}, {"LA_A0", 30, 40, "10.00000ns"}, {"LA_A0", 40, 60, "20.00000ns"},
                  {"LA_A0", 60, 70, "10.00000ns"}, {"LA_A1", 40, 55, "15.00000ns"}, {"LA_A1", 55, 58, "3.00000ns"}};
    for (const auto& p : pieces)
        EXPECT_LT(textBetween(p.name, p.from, p.to, p.text), 0.5) << p.name << " " << p.from << "-" << p.to;
    saveScreen(stage.grabWindow(), "levels-written-again.png");

    setView(stage.pane(), 0, 65);
    EXPECT_GT(textBetween("LA_A0", 65, 70, "30.00000ns"), 0.9);
}

// The hover text gives the width of the whole level under the pointer, as the pane labels it.
TEST_F(LevelsWrittenAgain, TheHoverTextGivesTheWholeLevelsWidth) {
    setView(stage.pane(), 0, 0);
    const SignalLabel& g = *d.label("LA_A0");
    ASSERT_TRUE(g.OnScreen[0]);
    const int y = py((g.RowTop[0] + g.RowBottom[0]) / 2);
    const struct {
        std::int64_t t;
        const char* value;
        std::int64_t width;
    } cases[] = {{25, "1", 30}, {15, "1", 30}, {65, "0", 30}, {75, "1", 10}, {85, "0", 10}};
    for (const auto& c : cases) {
        // The middle of the pixels that show time c.t.
        const ViewScale& scale = stage.pane().viewScale();
        const int x = (px(scale.positionToX(c.t)) + px(scale.positionToX(c.t + 1))) / 2;
        EXPECT_EQ(stage.pane().ToolTipTextAt(QPoint(x, y)), "Time:" + formatTimeNs(c.t) +
                                                                "\nWidth:" + formatTimeNs(c.width) +
                                                                "\nValue=" + c.value + "\nChannel:LA_A0");
    }
}

// The pane shows the file as it shows the same levels stored as changes only, at every view: the
// plain rows, and the bus of pod A with no cell boundary where none of its bits changed.
TEST_F(LevelsWrittenAgain, ThePaneLooksAsForTheSameLevelsStoredAsChangesOnly) {
    CY_WriterView& pane = stage.pane();
    const struct {
        int zoomIndex; // -1: zoom to fit
        std::int64_t start;
    } views[] = {{0, 0}, {0, 65}, {0, 15}, {0, 45}, {1, 20}, {2, 0}, {-1, 0}};
    for (const auto& v : views) {
        auto picture = [&](bool again) {
            writeLevelsWrittenAgain(d, again);
            if (v.zoomIndex < 0) {
                pane.OnCommand(ID_ZOOM_TO_FIT);
                pane.ReShow(1);
                Stage::settle();
            } else {
                setView(pane, v.zoomIndex, v.start);
            }
            return stage.bitmap();
        };
        const QImage changesOnly = picture(false);
        const QImage written = picture(true);
        EXPECT_TRUE(written == changesOnly) << "zoom " << v.zoomIndex << " from " << v.start;
        const SignalLabel& bus = *d.label("LAPOD A");
        ASSERT_TRUE(bus.OnScreen[0]);
        const QRect band(0, py(bus.RowTop[0]), written.width(), py(bus.RowBottom[0]) - py(bus.RowTop[0]));
        EXPECT_TRUE(written.copy(band) == changesOnly.copy(band))
            << "the bus row, zoom " << v.zoomIndex << " from " << v.start;
    }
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
