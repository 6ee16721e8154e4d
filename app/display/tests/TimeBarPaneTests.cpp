// Time bars and voltage cursors on a pane, worked with mouse events: bars dragged onto the edges of
// a known capture snap to them and the measurements between the bars follow; overlapping bars are
// picked from a menu; a bar dragged out of the pane scrolls it; a voltage cursor drop is clamped to
// its row; the time-bar commands; zoom to fit on recordings of every length; the ruler's labels.
//
// The capture (MsoSignals): sample i at (i - 1024) x 100 ns; the clock LA_A0 is (i / 8) % 2, so it
// rises at samples 16m + 8 and falls at 16m; pod B counts up every 64 samples.
#include "DisplayFixture.h"
#include "PaneMouse.h"

#include "display/HimetricPainter.h"
#include "display/ScrollCode.h"
#include "text/ColorRefQt.h"

#include <QDir>
#include <QMouseEvent>
#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

using namespace corvanta;
using namespace corvanta::test;

namespace {

class BarPane : public ::testing::Test {
protected:
    BarPane() : stage(1, 1, QSize(1000, 560)) {
        TestDevice& d = stage.addDevice();
        d.write(sig);
        stage.show({"LAPOD A", "DSO "});
        pane().OnSetZoomIndex(9); // 1 us per division: 1000 units, about 37.8 pixels
        const std::int64_t start = sig.timeOf(900);
        pane().SetViewScale(1, &start);
        pane().RecomputeScale();
        pane().ReShow(1);
        Stage::settle();
        settings().drag.snapToEdges = 1;
        // The first click into a pane only makes it active.
        QTest::mouseClick(viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(500, 5));
    }

    CY_WriterView& pane() { return stage.pane(); }
    QWidget* viewport() { return pane().viewport(); }
    CViewSettings& settings() { return stage.host.settings; }
    TestDevice& device() { return *stage.host.devices[0]; }
    const ViewScale& scale() { return pane().viewScale(); }
    int xOf(std::int64_t position) { return px(scale().positionToX(position)); }
    int rowY(const char* name) {
        const SignalLabel& l = *device().label(name);
        EXPECT_TRUE(l.OnScreen[0]) << name;
        return py((l.RowTop[0] + l.RowBottom[0]) / 2);
    }
    int channelOf(const char* name) {
        const auto& labels = device().h.SignalLabelArray;
        return static_cast<int>(std::find(labels.begin(), labels.end(), device().label(name)) - labels.begin());
    }

    void move(QPoint at, Qt::MouseButtons buttons) { paneMove(pane(), at, buttons); }
    void drag(QPoint from, std::initializer_list<QPoint> path) { paneDrag(pane(), from, path); }

    Stage stage;
    MsoSignals sig;
};

TEST_F(BarPane, DraggedBarsSnapToEdgesAndTheMeasurementsFollow) {
    struct Row {
        const char* name;
        std::int64_t t;    // bar T's position
        std::int64_t edge; // the edge A is dragged onto
        bool fromLeft;     // the pointer comes from the left (the search goes forward)
        const char* row;   // the signal under the pointer, measured between T and A
        std::int64_t diff; // |A - T|
        const char* rises; // rising edges of the row's signal between the bars
    };
    const Row rows[] = {
        // T on the rise at sample 920, A onto the rise at 1048: rises 920 (on the earlier bar,
        // counted) to 1032, eight; the rise on the later bar is not counted.
        {"forward", sig.timeOf(920), sig.timeOf(1048), true, "LA_A0", 12800, "        8"},
        // A dragged left past T onto the rise at 904: the bars in reverse order; one rise, at 904.
        {"reverse", sig.timeOf(920), sig.timeOf(904), false, "LA_A0", 1600, "        1"},
        // T before the recording starts: from its first record (level unknown there) to 1048 the
        // clock rises at 8, 24, .., 1032, sixty-five times.
        {"outside", sig.timeOf(0) - 50000, sig.timeOf(1048), true, "LA_A0", 154800, "       65"},
        // Over the bus row A snaps to the counter's step at sample 1088; a bus has no edge count.
        {"bus", sig.timeOf(920), sig.timeOf(1088), true, "LAPOD B", 16800, ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        settings().ClearTimeBars();
        settings().ClearMeasurements();
        settings().AddTimeBar(r.t);
        settings().AddTimeBar(sig.timeOf(1000));
        settings().AddMeasurement(-1, -1, 0, 1, 0);
        settings().AddMeasurement(0, channelOf(r.row), 0, 1, 2);
        pane().RefreshMeasurements();

        const int y = rowY(r.row);
        const int target = xOf(r.edge) + (r.fromLeft ? -4 : 4); // within the 10-pixel snap
        const int before = target + (r.fromLeft ? -12 : 12);
        drag(QPoint(xOf(sig.timeOf(1000)), y), {QPoint(before, y), QPoint(target, y)});

        EXPECT_EQ(settings().GetTimeBarTime(1), r.edge);
        EXPECT_EQ(settings().drag.dragging, 0);
        const TimeBarMeasureItem& diff = *settings().GetMeasurement(0);
        EXPECT_EQ(diff.resultText, formatTimeNs(r.diff));
        EXPECT_EQ(diff.secondBarText, formatTimeNs(r.edge));
        EXPECT_EQ(settings().GetMeasurement(1)->resultText, r.rises);
    }
    EXPECT_GE(stage.host.sink.count(WMU_OUTPUT_BAR_REFRESH), 4);
}

TEST_F(BarPane, WithoutAnEdgeNearbyOrWithSnappingOffTheBarStaysWhereItWasDropped) {
    settings().ClearTimeBars();
    settings().AddTimeBar(sig.timeOf(1000));
    const int y = rowY("LA_A0");
    // Halfway between the fall at 1040 and the rise at 1048 no edge lies within 10 pixels.
    const int x = (xOf(sig.timeOf(1040)) + xOf(sig.timeOf(1048))) / 2;
    drag(QPoint(xOf(sig.timeOf(1000)), y), {QPoint(x - 5, y), QPoint(x, y)});
    const std::int64_t plain = scale().StartPosition + scale().spanOfUnits(pane().PixelsToHimetric(x));
    EXPECT_EQ(settings().GetTimeBarTime(0), plain);
    // Near the rise at 1048, but with snapping off.
    settings().drag.snapToEdges = 0;
    const int near = xOf(sig.timeOf(1048)) - 3;
    drag(QPoint(x, y), {QPoint(near - 5, y), QPoint(near, y)});
    EXPECT_EQ(settings().GetTimeBarTime(0), scale().StartPosition + scale().spanOfUnits(pane().PixelsToHimetric(near)));
}

// While the device writes its store, the searches made as the pointer moves cannot read it and
// show no highlight. The drop, made when the store is free again, snaps as if they had read it: to
// the edge ahead of a pointer that came from the left, and to the edge it has just passed.
TEST_F(BarPane, ABarDraggedWhileTheStoreIsWrittenSnapsWhenDropped) {
    struct Row {
        const char* name;
        std::int64_t edge; // the rise the bar should land on
        int offset;        // where the pointer stops, in pixels from the edge
    };
    const Row rows[] = {
        {"ahead", sig.timeOf(1048), -4},
        {"passed", sig.timeOf(1048), 4}, // the next change (the fall at 1056) lies 30 pixels on
    };
    const int y = rowY("LA_A0");
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        settings().ClearTimeBars();
        settings().AddTimeBar(sig.timeOf(1000));
        const QPoint from(xOf(sig.timeOf(1000)), y);
        const int stop = xOf(r.edge) + r.offset;
        move(from, Qt::NoButton);
        QTest::mousePress(viewport(), Qt::LeftButton, Qt::NoModifier, from);
        ASSERT_TRUE(device().h.hExecEvent->wait(0)); // the device writes
        move(QPoint(stop - 12, y), Qt::LeftButton);
        move(QPoint(stop, y), Qt::LeftButton);
        EXPECT_EQ(settings().drag.edgeHighlightDrawn, 0);
        device().h.hExecEvent->set(); // and is done
        QTest::mouseRelease(viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(stop, y));
        Stage::settle();
        EXPECT_EQ(settings().GetTimeBarTime(0), r.edge);
    }
}

// A file that writes levels again, as the file device reads it: g (LA_A0) is 0@0, 1@10, 1@20,
// 1@30, 0@40, 0@60, 1@70, 0@80 (ns), every other source 0 from 0; the file ends at 100 ns. Bar T
// stands at 0 and the pane measures the frequency between T and A.
class BarsOnLevelsWrittenAgain : public ::testing::Test {
protected:
    BarsOnLevelsWrittenAgain() : stage(1, 1, QSize(3300, 400)) {
        TestDevice& d = stage.addDevice();
        std::vector<TestDevice::Instant> instants{{0, {}}};
        for (int source = 0; source < 28; ++source)
            instants[0].values.push_back({source, '0'});
        for (const auto& [time, level] : std::vector<std::pair<std::int64_t, char>>{
                 {10, '1'}, {20, '1'}, {30, '1'}, {40, '0'}, {60, '0'}, {70, '1'}, {80, '0'}})
            instants.push_back({time, {{0, level}}});
        d.writeInstants(instants, 100);
        stage.show({"LAPOD A"});
        settings().drag.snapToEdges = 1;
        QTest::mouseClick(pane().viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(3000, 5));
    }

    CY_WriterView& pane() { return stage.pane(); }
    CViewSettings& settings() { return stage.host.settings; }
    const ViewScale& scale() { return pane().viewScale(); }
    int xOf(std::int64_t position) { return px(scale().positionToX(position)); }
    std::int64_t positionAt(int x) { return scale().StartPosition + scale().spanOfUnits(pane().PixelsToHimetric(x)); }
    void setZoom(int index) {
        pane().OnSetZoomIndex(index);
        const std::int64_t start = 0;
        pane().SetViewScale(1, &start);
        pane().RecomputeScale();
        pane().ReShow(1);
        Stage::settle();
    }

    Stage stage;
};

// A bar dropped near a record that writes g's level again does not snap to it; near a record that
// changes the level, it does, either way the pointer came.
TEST_F(BarsOnLevelsWrittenAgain, ABarSnapsOnlyToRecordsThatChangeTheLevel) {
    struct Row {
        const char* name;
        std::int64_t timePerDiv;
        std::int64_t near;     // the record the pointer stops near
        int offset;            // pixels from it
        std::int64_t expected; // -1: where the pointer stops (no snap)
        const char* frequency; // bar A's frequency from T, when given
    };
    const Row rows[] = {
        {"just before 30, moving right", 1, 30, -1, -1, " 34.48276MHz"}, // 29 ns
        {"just before 30 at 10 ns/div", 10, 30, -3, -1, nullptr},
        {"just right of 20, moving left", 10, 20, 8, -1, nullptr},
        {"just right of 60, moving left", 10, 60, 8, -1, nullptr},
        {"a few pixels left of 40", 1, 40, -4, 40, " 25.00000MHz"},
        {"a few pixels left of 40 at 10 ns/div", 10, 40, -4, 40, nullptr},
        {"just right of 40, moving left", 10, 40, 4, 40, nullptr},
        {"just right of 70, moving left", 10, 70, 4, 70, nullptr},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        setZoom(r.timePerDiv == 1 ? 0 : 3);
        ASSERT_EQ(pane().GetTimePerDiv(), r.timePerDiv);
        settings().ClearTimeBars();
        settings().ClearMeasurements();
        settings().AddTimeBar(0);
        settings().AddTimeBar(85);
        settings().AddMeasurement(-1, -1, 0, 1, 1);
        pane().RefreshMeasurements();

        const SignalLabel& g = *stage.host.devices[0]->label("LA_A0");
        ASSERT_TRUE(g.OnScreen[0]);
        const int y = py((g.RowTop[0] + g.RowBottom[0]) / 2);
        const int stop = xOf(r.near) + r.offset;
        const int tolerance = std::max(10, pane().HimetricToPixels(static_cast<int>(1000 / r.timePerDiv)));
        ASSERT_LE(std::abs(stop - xOf(r.near)), tolerance) << "the record lies within the snap's reach";
        const int before = stop + (r.offset < 0 ? -12 : 12);
        paneDrag(pane(), QPoint(xOf(85), y), {QPoint(before, y), QPoint(stop, y)});

        const std::int64_t expected = r.expected < 0 ? positionAt(stop) : r.expected;
        EXPECT_EQ(settings().GetTimeBarTime(1), expected);
        if (r.expected < 0)
            EXPECT_NE(expected, r.near);
        if (r.frequency)
            EXPECT_EQ(settings().GetMeasurement(0)->resultText, r.frequency);
    }
    saveScreen(stage.grabWindow(), "bar-on-level-written-again.png");
}

TEST_F(BarPane, OverlappingBarsArePickedFromAMenuAndTheChosenOneFollowsUntilTheNextClick) {
    settings().ClearTimeBars();
    settings().AddTimeBar(sig.timeOf(1000));
    settings().AddTimeBar(sig.timeOf(1000) + 80); // 3 pixels to the right
    std::vector<std::pair<int, std::string>> offered;
    pane().pickMenu = [&offered](const QPoint&, const std::vector<std::pair<int, std::string>>& entries) {
        offered = entries;
        return entries.back().first; // bar A
    };
    const int x = xOf(sig.timeOf(1000)) + 1, y = 5;
    move(QPoint(x, y), Qt::NoButton);
    QTest::mouseClick(viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(x, y));
    ASSERT_EQ(offered.size(), 2u);
    EXPECT_EQ(offered[0], std::make_pair(int{ID_PICK_FIRST}, std::string("entry 163")));
    EXPECT_EQ(offered[1].first, ID_PICK_FIRST + 1);
    // The chosen bar moves with the pointer, no button held, until the next click drops it.
    EXPECT_EQ(settings().drag.dragging, 1);
    EXPECT_EQ(settings().drag.pickedFromMenu, 1);
    move(QPoint(x + 100, y), Qt::NoButton);
    move(QPoint(x + 150, y), Qt::NoButton);
    EXPECT_EQ(settings().drag.dragging, 1);
    EXPECT_EQ(settings().drag.currentBar, 1);
    QTest::mouseClick(viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(x + 150, y));
    EXPECT_EQ(settings().drag.dragging, 0);
    EXPECT_EQ(settings().GetTimeBarTime(1),
              scale().StartPosition + scale().spanOfUnits(pane().PixelsToHimetric(x + 150)));
    EXPECT_EQ(settings().GetTimeBarTime(0), sig.timeOf(1000));

    // A menu closed without a choice starts no drag.
    pane().pickMenu = [](const QPoint&, const std::vector<std::pair<int, std::string>>&) { return 0; };
    settings().SetTimeBarTime(1, sig.timeOf(1000) + 80);
    move(QPoint(x, y), Qt::NoButton);
    QTest::mouseClick(viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(x, y));
    EXPECT_EQ(settings().drag.dragging, 0);
    EXPECT_EQ(settings().GetTimeBarTime(1), sig.timeOf(1000) + 80);
}

TEST_F(BarPane, ABarDraggedPastTheLeftEdgeScrollsOneDivisionAtATimeUntilTheRecordStart) {
    // The pane starts 4.5 divisions after the record's start.
    const std::int64_t start = sig.timeOf(45);
    pane().SetViewScale(1, &start);
    pane().RecomputeScale();
    pane().ReShow(1);
    settings().ClearTimeBars();
    settings().AddTimeBar(sig.timeOf(100));
    const int x = xOf(sig.timeOf(100));
    move(QPoint(x, 5), Qt::NoButton);
    QTest::mousePress(viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(x, 5));
    move(QPoint(-30, 5), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return scale().StartPosition <= start - 2 * scale().TimePerDiv; }, 3000));
    EXPECT_EQ((start - scale().StartPosition) % scale().TimePerDiv, 0);
    // Held there, the pane stops where one more division would leave the record.
    ASSERT_TRUE(QTest::qWaitFor([&] { return scale().StartPosition - scale().TimePerDiv < sig.timeOf(0); }, 5000));
    const std::int64_t stopped = scale().StartPosition;
    EXPECT_GE(stopped, sig.timeOf(0));
    QTest::qWait(400);
    EXPECT_EQ(scale().StartPosition, stopped);
    // Esc ends the drag without moving the bar.
    QTest::keyClick(&pane(), Qt::Key_Escape);
    EXPECT_EQ(stopped, start - 4 * scale().TimePerDiv);
    EXPECT_EQ(settings().drag.dragging, 0);
    EXPECT_EQ(settings().GetTimeBarTime(0), sig.timeOf(100));
    QTest::mouseRelease(viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(-30, 5));
    EXPECT_EQ(settings().GetTimeBarTime(0), sig.timeOf(100));
}

TEST_F(BarPane, AVoltageCursorIsDraggedWithinItsRowAndAboveItTakesTheRowTop) {
    const SignalLabel& analog = *device().analog;
    ASSERT_TRUE(analog.OnScreen[0]);
    const int low = analog.RowEdge[0], height = analog.RowParam[0];
    // Two cursors on the analog row: a shown one at the middle, a hidden one lower down.
    stage.host.cursors = {VoltageCursorMark{0, &analog, 1, RGB(255, 0, 0), 1, low + height / 2, 0, "Trigger"},
                          VoltageCursorMark{1, &analog, 0, RGB(0, 255, 0), 2, low + height / 4, 300, "Bar"}};
    const int middle = py(low + height / 2);
    move(QPoint(400, middle + 3), Qt::NoButton);
    EXPECT_EQ(pane().cursorDrag().hover, 1);
    // Dropped inside the row: the pointer's y in view units.
    drag(QPoint(400, middle + 3), {QPoint(420, middle + 20), QPoint(420, middle + 30)});
    ASSERT_EQ(stage.host.cursorDrops.size(), 1u);
    EXPECT_EQ(stage.host.cursorDrops[0].index, 0);
    EXPECT_EQ(stage.host.cursorDrops[0].row, 0);
    EXPECT_NEAR(stage.host.cursorDrops[0].y, -Himetric::pixelsToY(middle + 30), 1);
    EXPECT_GE(stage.host.sink.count(WMU_ANALYSIS_REFRESH), 1);
    // Dropped far above the row: the row's top.
    drag(QPoint(400, middle), {QPoint(400, middle - 200), QPoint(400, 2)});
    ASSERT_EQ(stage.host.cursorDrops.size(), 2u);
    EXPECT_EQ(stage.host.cursorDrops[1].y, low + height);
    // The hidden cursor counts only near its marker: far from it nothing is hit.
    const int hidden = py(low + height / 4);
    move(QPoint(400, hidden), Qt::NoButton);
    EXPECT_EQ(pane().cursorDrag().hover, 0);
    move(QPoint(px(300) + 2, hidden), Qt::NoButton);
    EXPECT_EQ(pane().cursorDrag().hover, 1);
}

TEST_F(BarPane, TimeBarCommandsAddRemovePlaceAndGoTo) {
    settings().ClearTimeBars();
    settings().ClearMeasurements();
    EXPECT_FALSE(pane().IsCommandEnabled(ID_REMOVE_TIME_BAR));
    EXPECT_FALSE(pane().IsCommandEnabled(ID_ADD_MEASUREMENT));
    for (int n = 0; n < 11; ++n) {
        ASSERT_TRUE(pane().IsCommandEnabled(ID_ADD_TIME_BAR)) << n;
        pane().OnCommand(ID_ADD_TIME_BAR);
    }
    EXPECT_EQ(settings().GetTimeBarCount(), 11);
    EXPECT_FALSE(pane().IsCommandEnabled(ID_ADD_TIME_BAR));
    EXPECT_EQ(settings().GetTimeBarTime(10), scale().CentrePosition);
    pane().OnCommand(ID_REMOVE_TIME_BAR);
    EXPECT_EQ(settings().GetTimeBarCount(), 10);
    EXPECT_FALSE(pane().IsCommandEnabled(ID_PLACE_TIME_BAR_FIRST + 10));

    // Place bar C where the right button was last pressed; go to bar T.
    QTest::mouseClick(viewport(), Qt::RightButton, Qt::NoModifier, QPoint(300, 200));
    EXPECT_EQ(pane().rememberedPoint(), QPoint(300, 200));
    pane().OnCommand(ID_PLACE_TIME_BAR_FIRST + 3);
    EXPECT_EQ(settings().GetTimeBarTime(3), scale().StartPosition + scale().spanOfUnits(pane().PixelsToHimetric(300)));
    settings().SetTimeBarTime(0, sig.timeOf(200));
    settings().drag.barListChanged = 0;
    pane().OnCommand(ID_GO_TO_TIME_BAR_FIRST);
    EXPECT_EQ(scale().StartPosition, sig.timeOf(200) - scale().HalfSpan);
    EXPECT_EQ(settings().drag.currentBar, 0);
    EXPECT_EQ(settings().drag.barListChanged, 1);

    // Add a measurement through the dialog; cancelled, nothing is added. Remove takes the last.
    pane().OnCommand(ID_ADD_MEASUREMENT);
    EXPECT_EQ(settings().GetMeasurementCount(), 0);
    stage.host.measurementAnswer = TestHost::MeasurementAnswer{0, channelOf("LA_A0"), 1, 2, 3};
    pane().OnCommand(ID_ADD_MEASUREMENT);
    ASSERT_EQ(settings().GetMeasurementCount(), 1);
    EXPECT_EQ(settings().GetMeasurement(0)->type, 3);
    pane().OnCommand(ID_REMOVE_MEASUREMENT);
    EXPECT_EQ(settings().GetMeasurementCount(), 0);
    EXPECT_FALSE(pane().IsCommandEnabled(ID_REMOVE_MEASUREMENT));
}

TEST_F(BarPane, BarsAreDrawnOverThePaneInTheirColours) {
    settings().ClearTimeBars();
    settings().BuildMarkerImageList();
    settings().AddTimeBar(sig.timeOf(950));
    settings().AddTimeBar(sig.timeOf(1000));
    settings().AddTimeBar(sig.timeOf(1100));
    settings().ClearMeasurements();
    settings().AddMeasurement(-1, -1, 1, 2, 0);
    settings().AddMeasurement(0, channelOf("LA_A0"), 1, 2, 2);
    pane().RefreshMeasurements();
    const QImage shot = stage.grabWindow();
    const int top = stage.pane().mapTo(stage.window.get(), QPoint(0, 0)).y();
    const int left = stage.pane().mapTo(stage.window.get(), QPoint(0, 0)).x();
    for (int j = 0; j < 3; ++j) {
        const int x = left + xOf(settings().GetTimeBarTime(j));
        const QColor colour = toQColor(settings().GetTimeBarColor(j));
        int hits = 0;
        for (int y = top + 60; y < top + 500; ++y)
            hits += shot.pixelColor(x, y) == colour ? 1 : 0;
        EXPECT_GT(hits, 300) << j;
    }
    saveScreen(shot, "time-bars-pane.png");
}

// ---- Zoom to fit and the ruler ---------------------------------------------------------------------

TEST(PaneFit, RecordingsFromTenNanosecondsToAMillionSecondsFitThePane) {
    for (const int width : {900, 30}) { // 30 pixels: narrower than one division
        SCOPED_TRACE(width);
        Stage stage(1, 1, QSize(width, 300));
        TestDevice& d = stage.addDevice();
        stage.show();
        CY_WriterView& pane = stage.pane();
        const std::int64_t lengths[] = {10,
                                        1000,
                                        1000000,
                                        704LL * 1000000000,     // a dump of 704 s
                                        1000000000000LL,        // 1000 s
                                        1000000000000000LL,     // 10^6 s
                                        3000000000000000000LL}; // far beyond the widest step
        for (const std::int64_t length : lengths) {
            for (const std::int64_t first : {std::int64_t{0}, -length / 3}) {
                SCOPED_TRACE(std::to_string(length) + " from " + std::to_string(first));
                ValueChangeStore& s = *d.h.pSharedMem;
                s.clearCounters();
                s.appendTime(first);
                s.appendValue(0, '0');
                s.appendTime(first + length);
                s.appendValue(0, '1');
                s.ChangeTime[s.TimeCount] = first + length;
                s.EndTime = first + length;
                pane.OnSetZoomIndex(0);
                pane.OnCommand(ID_ZOOM_TO_FIT);
                const ViewScale& v = pane.viewScale();
                EXPECT_EQ(v.StartPosition, first);
                EXPECT_GE(v.StartPosition + v.PageSpan, first + length);
                // Not needlessly small: the recording fills most of the pane's divisions.
                EXPECT_LE(v.PageSpan / 2, length + 1);
            }
        }
    }
}

TEST(PaneRuler, LabelsNeverTouchTheirNeighbours) {
    Stage stage(1, 1, QSize(1200, 200));
    stage.addDevice().write(MsoSignals{});
    stage.show();
    CY_WriterView& pane = stage.pane();
    // Every step of the table up to seconds, and odd steps as zoom to fit and the zoom rectangle
    // make them ("6.4us" beside "7.68us" at 1.28 us per division).
    std::vector<std::int64_t> steps;
    for (int i = 0; i < 34; ++i)
        steps.push_back(stage.host.settings.GetTimePerDivEntry(i));
    for (std::int64_t t : {1280LL, 1300LL, 27076923077LL, 41411764706LL, 7LL, 333LL, 44000000000LL})
        steps.push_back(t);
    int gap = 0;
    {
        HimetricPainter dc(*pane.memoryBitmap());
        gap = dc.textWidth("  ");
    }
    ASSERT_GT(gap, 0);
    for (const std::int64_t t : steps) {
        pane.ZoomKeepCentre(t);
        const std::int64_t start = -t * 7 / 3;
        pane.SetViewScale(1, &start);
        pane.RecomputeScale();
        pane.ReShow(1);
        const auto& labels = pane.rulerLabels();
        ASSERT_GE(labels.size(), 2u) << t;
        for (std::size_t k = 1; k < labels.size(); ++k)
            EXPECT_GE(labels[k].first - labels[k - 1].second, gap) << "time per division " << t << ", label " << k;
    }
}

// Whatever changed between two drawings of a pane, the ruler it shows is the ruler drawn afresh
// from the new values: a print in the screen's colours, which is always drawn, is the reference.
TEST(PaneRuler, EachDrawingShowsTheRulerOfTheValuesThen) {
    Stage stage(1, 1, QSize(900, 200));
    stage.addDevice().write(MsoSignals{});
    stage.show();
    CY_WriterView& pane = stage.pane();
    CViewSettings& settings = stage.host.settings;
    settings.print.whiteBackground = false;
    settings.print.blackInk = false;
    std::int64_t start = 0;
    const auto scroll = [&](std::int64_t by) {
        start += by;
        pane.SetViewScale(1, &start);
        pane.RecomputeScale();
    };
    const struct {
        const char* name;
        std::function<void()> change;
    } steps[] = {
        {"first drawing", [] {}},
        {"unchanged", [] {}},
        {"scrolled by a division", [&] { scroll(pane.viewScale().TimePerDiv); }},
        {"scrolled by a little", [&] { scroll(7); }},
        {"zoomed", [&] { pane.OnSetZoomIndex(12); }},
        {"unchanged after the zoom", [] {}},
        {"time bar colour", [&] { settings.timeBarBkColor = RGB(10, 60, 20); }},
        {"scale colour", [&] { settings.timeBarScaleColor = RGB(200, 0, 0); }},
        {"text colour", [&] { settings.timeBarTextColor = RGB(0, 0, 255); }},
        {"time unit", [&] { settings.SetTimeUnit(1000, 0); }},
        {"narrower", [&] { pane.resize(700, 200); }},
        {"unchanged after the resize", [] {}},
        {"as wide as before", [&] { pane.resize(900, 200); }},
        {"narrower again", [&] { pane.resize(700, 200); }},
        {"scrolled while narrow", [&] { scroll(pane.viewScale().TimePerDiv); }},
        {"as wide as before again", [&] { pane.resize(900, 200); }},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        step.change();
        Stage::settle();
        pane.ReShow(1);
        const QImage shown = stage.bitmap();
        const int strip = py(-1200);
        ASSERT_GT(strip, 0);
        MemoryBitmap fresh(shown.width(), shown.height(), pane.memoryBitmap()->dpiX(), pane.memoryBitmap()->dpiY());
        fresh.font = pane.memoryBitmap()->font;
        const std::vector<int> grid = pane.gridPositions();
        {
            HimetricPainter dc(fresh);
            pane.DrawRuler(dc, pane.viewScale().XOffset, -800, true);
        }
        EXPECT_EQ(pane.gridPositions(), grid);
        // The rows drawn after the ruler begin one pixel above the tree's first row: the part of
        // the ruler above them is compared.
        int rows = strip;
        for (const SignalLabel* label : stage.host.devices[0]->h.SignalLabelArray)
            if (label->OnScreen[0])
                rows = std::min(rows, py(label->RowTop[0]));
        ASSERT_GT(rows, strip / 2);
        EXPECT_TRUE(shown.copy(0, 0, shown.width(), rows) == fresh.image().copy(0, 0, shown.width(), rows));
    }
}

} // namespace
