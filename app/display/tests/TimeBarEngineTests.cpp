// The engine under the time bars: measuring a signal between two positions, the neighbouring
// change a dragged bar snaps to, the bars' marker stacks, the pick among overlapping items, the
// auto-scroll step, and the measurement texts written into the view settings. Stores are built by
// hand; every expected number is worked out in the comments.
#include "LevelsWrittenAgainStore.h"
#include "RewritingCapture.h"

#include "display/EdgeSnap.h"
#include "display/MeasureChannel.h"
#include "display/TimeBarGeometry.h"
#include "display/TimeBarMeasurements.h"
#include "display/ViewScale.h"

#include "kit/SignalLabel.h"
#include "settings/ViewSettings.h"
#include "store/SharedMemControlHandle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

using namespace corvanta;

namespace {

// A store written record by record: each time with the changes (source, level) at it, closed at
// the capture's end.
class HandStore {
public:
    HandStore() : m_store(std::make_unique<ValueChangeStore>()) { m_store->clearCounters(); }
    HandStore& at(std::int64_t time, std::initializer_list<std::pair<int, char>> changes) {
        EXPECT_TRUE(m_store->appendTime(time));
        for (const auto& [source, level] : changes)
            EXPECT_TRUE(m_store->appendValue(source, static_cast<std::uint8_t>(level)));
        return *this;
    }
    HandStore& end(std::int64_t time) {
        m_store->ChangeTime[m_store->TimeCount] = time;
        m_store->EndTime = time;
        return *this;
    }
    const ValueChangeStore& operator*() const { return *m_store; }

private:
    std::unique_ptr<ValueChangeStore> m_store;
};

SignalLabel plain(int source) {
    SignalLabel l;
    l.Source = source;
    return l;
}

// ---- MeasureChannel ------------------------------------------------------------------------------------

// Signal 0: '0' from 0, rising at 10 and 30, falling at 20 and 40, its next change (a rise) at 60.
// Signal 1 changes at 5 and 50 only, so that records lie at those times too: a record of another
// signal exactly on a bar must not change signal 0's measurement.
HandStore pulses() {
    HandStore s;
    s.at(0, {{0, '0'}, {1, '0'}})
        .at(5, {{1, '1'}})
        .at(10, {{0, '1'}})
        .at(20, {{0, '0'}})
        .at(30, {{0, '1'}})
        .at(40, {{0, '0'}})
        .at(50, {{1, '0'}})
        .at(60, {{0, '1'}})
        .end(100);
    return s;
}

TEST(MeasureChannel, PulsesBetweenTwoPositionsInEitherOrder) {
    const HandStore s = pulses();
    const SignalLabel signal = plain(0);
    // From 5 to 50: rises 2 (10, 30), falls 2 (20, 40); high time 10 + 10 = 20; low time 5 (5..10)
    // + 10 (20..30) + 10 (40..50, added at the end because the signal goes on to 60) = 25.
    struct Row {
        int kind;
        double value;
    };
    for (const Row& r : {Row{MeasureRises, 2}, Row{MeasureFalls, 2}, Row{MeasureEdges, 4},
                         Row{MeasurePeriod, 2 * 45.0 / 4}, Row{MeasureFrequency, 22.5}, Row{MeasureHighWidth, 10},
                         Row{MeasureLowWidth, 12.5}, Row{MeasureDutyCycle, 100.0 * 20 / 45}, Row{MeasureCycles, 2}}) {
        double forward = -1, backward = -1;
        ASSERT_TRUE(MeasureChannel(*s, signal, 5, 50, r.kind, forward)) << r.kind;
        ASSERT_TRUE(MeasureChannel(*s, signal, 50, 5, r.kind, backward)) << r.kind;
        EXPECT_DOUBLE_EQ(forward, r.value) << r.kind;
        EXPECT_DOUBLE_EQ(backward, r.value) << r.kind;
    }
    double v = 0;
    EXPECT_FALSE(MeasureChannel(*s, signal, 5, 50, 9, v)); // no such kind
    EXPECT_FALSE(MeasureChannel(*s, signal, 5, 50, -1, v));
}

TEST(MeasureChannel, EdgesAtTheEndAndBeforeTheFirstKnownLevel) {
    const HandStore s = pulses();
    const SignalLabel signal = plain(0);
    double v = 0;
    // An edge exactly at the end is walked but not counted: 5..30 counts the rise at 10 only; the
    // rise at 30 still closes the low stretch 20..30 (low 5 + 10 = 15, high 10: duty 40 %).
    ASSERT_TRUE(MeasureChannel(*s, signal, 5, 30, MeasureRises, v));
    EXPECT_EQ(v, 1);
    ASSERT_TRUE(MeasureChannel(*s, signal, 5, 30, MeasureDutyCycle, v));
    EXPECT_DOUBLE_EQ(v, 40.0);
    // Bars beyond the last record: 35..500 sees the fall at 40 and the rise at 60; the walk runs
    // off the store, so nothing is added after 60: high 40 - 35 = 5, low 60 - 40 = 20.
    ASSERT_TRUE(MeasureChannel(*s, signal, 35, 500, MeasureEdges, v));
    EXPECT_EQ(v, 2);
    ASSERT_TRUE(MeasureChannel(*s, signal, 35, 500, MeasureDutyCycle, v));
    EXPECT_DOUBLE_EQ(v, 20.0);
    // Nothing of the store at or after the earlier bar.
    EXPECT_FALSE(MeasureChannel(*s, signal, 61, 500, MeasureRises, v));

    // A signal with no change before the start, first going to '1' at 10 and falling at 20: the
    // change at 10 is no rise, and the fall adds 20 - 0 to the high time.
    HandStore late;
    late.at(10, {{3, '1'}}).at(20, {{3, '0'}}).at(25, {{4, '1'}}).end(40);
    ASSERT_TRUE(MeasureChannel(*late, plain(3), 0, 30, MeasureRises, v));
    EXPECT_EQ(v, 0);
    ASSERT_TRUE(MeasureChannel(*late, plain(3), 0, 30, MeasureLowWidth, v));
    EXPECT_DOUBLE_EQ(v, 0.0); // the low stretch 20..30 ends past the last record: nothing added
    EXPECT_FALSE(MeasureChannel(*late, plain(3), 0, 30, MeasureHighWidth, v)); // no rise
}

TEST(MeasureChannel, ABusGivesNoResult) {
    const HandStore s = pulses();
    SignalLabel bus = plain(-1);
    bus.IsBus = 1;
    double v = 0;
    EXPECT_FALSE(MeasureChannel(*s, bus, 0, 50, MeasureRises, v));
}

// ---- Neighbouring changes and snapping -------------------------------------------------------------------

// A bus of sources 0 and 1 beside a plain signal 2, in a store with records at 0, 100, 200, 300.
struct BusDevice {
    SignalLabel bus, bit0, bit1, other;
    std::vector<SignalLabel*> labels;
    HandStore store;
    BusDevice() {
        bus.IsBus = 1;
        bus.pBus = &bus;
        bit0 = plain(0);
        bit1 = plain(1);
        for (SignalLabel* member : {&bit0, &bit1}) {
            member->IsBusMember = 1;
            member->pBus = &bus;
        }
        other = plain(2);
        labels = {&bus, &bit0, &bit1, &other};
        store.at(0, {{0, '0'}, {1, '0'}, {2, '0'}})
            .at(100, {{2, '1'}})
            .at(200, {{1, '1'}})
            .at(300, {{2, '0'}})
            .end(400);
    }
};

TEST(NeighbourChange, PlainSignalsAndBusesForwardAndBackward) {
    BusDevice d;
    struct Row {
        const SignalLabel* label;
        bool forward;
        std::int64_t index;
        bool found;
        std::int64_t time;
    };
    const Row rows[] = {
        {&d.other, true, 1, true, 100},  // at the index itself
        {&d.other, true, 2, true, 300},  // record 2 changes only the bus
        {&d.bit1, true, 3, true, 400},   // no further change: the capture's end
        {&d.bus, true, 1, true, 200},    // a member's change is the bus's
        {&d.bus, true, 3, false, 0},     // a bus without a further change: none
        {&d.other, false, 2, true, 100}, // backward from record 2
        {&d.bus, false, 1, true, 0},     // backward down to record 0
        {&d.bit1, false, 1, true, 0},    {&d.other, false, -1, false, 0},
    };
    for (const Row& r : rows) {
        std::int64_t time = -1;
        EXPECT_EQ(FindNeighbourChange(*d.store, d.labels, r.forward, r.index, *r.label, time), r.found)
            << r.index << (r.forward ? " forward" : " backward");
        if (r.found)
            EXPECT_EQ(time, r.time) << r.index;
    }
}

// A record that writes a level again is no edge: of g, nor of the 100,000-member bus where every
// member is written again (40) or one alone (70). A signal's first record is one.
TEST(NeighbourChange, ALevelWrittenAgainIsNoEdge) {
    const test::LevelsWrittenAgainStore& c = test::LevelsWrittenAgainStore::get();
    ASSERT_TRUE(c.ok());
    // Records: 0 at 0, 1 at 10, 2 at 20, ..., 8 at 80; the capture ends at 100.
    struct Row {
        bool bus;
        bool forward;
        std::int64_t index;
        bool found;
        std::int64_t time;
    };
    const Row rows[] = {
        {false, true, 2, true, 40},  // g written again at 20 and 30
        {false, true, 5, true, 70},  // and at 60
        {false, true, 0, true, 0},   // its first record
        {false, true, 8, true, 80},  // a change at the index itself
        {false, false, 3, true, 10}, // back from 30 to the rise that began the level
        {false, false, 6, true, 40}, {false, false, 7, true, 70},
        {false, false, 0, true, 0},  {true, true, 4, true, 50}, // every member written again at 40
        {true, true, 7, true, 80},                              // the last member written again at 70
        {true, true, 9, false, 0},                              // no change after the last record
        {true, true, 0, true, 0},                               // the first record
        {true, false, 4, true, 30},                             // back from 40 to the change at 30
        {true, false, 7, true, 60},  {true, false, 5, true, 50},
    };
    for (const Row& r : rows) {
        std::int64_t time = -1;
        const SignalLabel& label = r.bus ? c.bus() : c.g();
        EXPECT_EQ(FindNeighbourChange(c.store(), c.labels(), r.forward, r.index, label, time), r.found)
            << (r.bus ? "bus" : "g") << " from " << r.index << (r.forward ? " forward" : " backward");
        if (r.found) {
            EXPECT_EQ(time, r.time) << (r.bus ? "bus" : "g") << " from " << r.index
                                    << (r.forward ? " forward" : " backward");
        }
    }
}

// Against the records replayed in order: forward, the first record at or after the index that
// changes the label (a plain signal: else the capture's end); backward, the last one at or before.
TEST(NeighbourChange, AgreesWithTheRecordsReplayed) {
    for (unsigned seed : {1u, 2u, 3u}) {
        const test::RewritingCapture c(seed);
        const ValueChangeStore& s = c.store();
        const std::int64_t n = s.TimeCount;
        for (const auto& [label, source, changes] : c.checked()) {
            for (std::int64_t index = -1; index <= n; ++index) {
                std::int64_t ahead = std::max<std::int64_t>(index, 0);
                while (ahead < n && !changes[static_cast<std::size_t>(ahead)])
                    ++ahead;
                std::int64_t back = std::min(index, n - 1);
                while (back >= 0 && !changes[static_cast<std::size_t>(back)])
                    --back;

                std::int64_t time = -1;
                const bool forward = FindNeighbourChange(s, c.labels(), true, index, *label, time);
                if (ahead < n || !label->IsBus) {
                    EXPECT_TRUE(forward) << "seed " << seed << ", source " << source << " from " << index;
                    EXPECT_EQ(time, s.ChangeTime[ahead])
                        << "seed " << seed << ", source " << source << " forward from " << index;
                } else {
                    EXPECT_FALSE(forward) << "seed " << seed << ", bus from " << index;
                }
                time = -1;
                const bool backward = FindNeighbourChange(s, c.labels(), false, index, *label, time);
                EXPECT_EQ(backward, back >= 0) << "seed " << seed << ", source " << source << " from " << index;
                if (back >= 0) {
                    EXPECT_EQ(time, s.ChangeTime[back])
                        << "seed " << seed << ", source " << source << " backward from " << index;
                }
            }
        }
    }
}

TEST(SnapEdge, TheEdgeNearThePointerInTheDirectionItMoved) {
    BusDevice d;
    ViewScale scale;
    scale.UnitsPerDiv = 1000;
    scale.TimePerDiv = 100; // 10 units per position
    scale.HimetricWidth = 5000;
    scale.StartPosition = 0;
    scale.recompute(); // the pane shows 0..500
    EdgeSnap edge;
    // Pointer at x 1050 (position 105), moving right: the next record after it is 200, where only
    // the bus changes; the plain signal's next change is at 300, x 3000: too far for 200 units.
    EXPECT_FALSE(FindSnapEdge(*d.store, d.labels, d.other, scale, 1050, true, 200, edge));
    // Moving left: the last record at or before 105 is 100, the signal's own change.
    ASSERT_TRUE(FindSnapEdge(*d.store, d.labels, d.other, scale, 1050, false, 200, edge));
    EXPECT_EQ(edge.position, 100);
    EXPECT_EQ(edge.x, 1000);
    // The bus snaps forward to its member's change at 200 from x 1900.
    ASSERT_TRUE(FindSnapEdge(*d.store, d.labels, d.bus, scale, 1900, true, 200, edge));
    EXPECT_EQ(edge.position, 200);
    // The edge must lie within the tolerance, and the record the search starts from in the pane.
    EXPECT_FALSE(FindSnapEdge(*d.store, d.labels, d.bus, scale, 1700, true, 200, edge));
    scale.StartPosition = 150;
    scale.recompute();
    EXPECT_FALSE(FindSnapEdge(*d.store, d.labels, d.other, scale, 0, false, 2000, edge)); // record 100 left of the pane
}

// ---- Bars: markers, picks, auto-scroll -----------------------------------------------------------------

TEST(TimeBarMarkers, LoneBarsSitLowAndCloseBarsStackUpwards) {
    const int w = 238, h = 238; // 9 pixels at 96 dpi
    // Bars 0 and 1 closer than half a marker, bar 2 alone.
    const std::vector<TimeBarMarker> m = LayoutTimeBarMarkers({1000, 1100, 5000}, w, h);
    ASSERT_EQ(m.size(), 3u);
    EXPECT_EQ(m[2].top, -h - 350);
    // Bar 1 counts two in its stack: both take count 2; bar 0 has moved up twice, bar 1 once.
    const int base = (1000 - h / 2 * 2) / 2 - 1200;
    EXPECT_EQ(m[0].top, base + 2 * (h / 2));
    EXPECT_EQ(m[1].top, base + h / 2);
    EXPECT_EQ(m[0].x, 1000);

    ViewScale scale;
    scale.UnitsPerDiv = 1000;
    scale.TimePerDiv = 1000;
    scale.HimetricWidth = 10000;
    scale.StartPosition = 5000;
    scale.recompute();
    EXPECT_EQ(TimeBarX(4999, scale, w), -w / 5);
    EXPECT_EQ(TimeBarX(5000 + scale.PageSpan + 1, scale, w), 10000);
    EXPECT_EQ(TimeBarX(7000, scale, w), 2000);
}

TEST(TimeBarPick, NearestWithinTheToleranceAndItsOverlappingNeighbours) {
    const std::vector<PickCandidate> bars = {{0, 100}, {1, 103}, {2, 140}, {3, 98}};
    const Pick between = PickNearest(bars, 101, 9);
    EXPECT_EQ(between.nearest, 0);
    EXPECT_EQ(between.overlapping, (std::vector<int>{0, 1, 3})); // within 4.5 of bar 0
    const Pick alone = PickNearest(bars, 135, 9);
    EXPECT_EQ(alone.nearest, 2);
    EXPECT_EQ(alone.overlapping, (std::vector<int>{2}));
    EXPECT_EQ(PickNearest(bars, 120, 9).nearest, -1);
    EXPECT_EQ(PickNearest({}, 0, 9).nearest, -1);
}

TEST(TimeBarAutoScroll, OneDivisionPerStepInsideTheRecord) {
    struct Row {
        int x;
        std::int64_t start;
        std::int64_t next;
    };
    // Record 0..10000, 1000 per division, pane 500 pixels wide.
    for (const Row& r : {Row{-11, 3000, 2000}, Row{-10, 3000, 3000}, Row{-50, 500, 500}, Row{-50, 1000, 0},
                         Row{501, 3000, 4000}, Row{500, 3000, 3000}, Row{600, 9000, 9000}, Row{200, 3000, 3000}})
        EXPECT_EQ(AutoScrollStart(r.x, 500, r.start, 1000, 0, 10000), r.next) << r.x << " " << r.start;
}

// ---- Measurement texts ----------------------------------------------------------------------------------

MeasurementTexts plainTexts() {
    MeasurementTexts t;
    t.time = [](std::int64_t p) { return std::to_string(p) + "ns"; };
    t.timeValue = [](double p) { return std::to_string(p) + "ns"; };
    t.frequency = [](double period) { return period ? std::to_string(1e9 / period) + "Hz" : std::string("Hz"); };
    return t;
}

class MeasurementTextsTest : public ::testing::Test {
protected:
    MeasurementTextsTest() {
        settings.LoadStrings();
        device.SignalLabelArray = {&clock, &other};
        device.pSharedMem = const_cast<ValueChangeStore*>(&*store);
        clock.Name = "CLK";
        other.Name = "DATA";
    }
    ~MeasurementTextsTest() override {
        device.pSharedMem = nullptr;
        device.SignalLabelArray.clear();
    }
    CViewSettings settings;
    HandStore store = pulses();
    SignalLabel clock = plain(0);
    SignalLabel other = plain(1);
    SharedMemControlHandle device;
};

TEST_F(MeasurementTextsTest, BarTimesAndSignalMeasurementsFollowTheirBars) {
    settings.AddTimeBar(50);
    settings.AddTimeBar(5);                   // in reverse order: the difference is the same
    settings.AddMeasurement(-1, -1, 0, 1, 0); // time difference
    settings.AddMeasurement(-1, -1, 0, 1, 1); // its frequency
    settings.AddMeasurement(0, 0, 0, 1, 2);   // rising edges of CLK
    settings.AddMeasurement(0, 0, 1, 0, 9);   // duty cycle of CLK, bars swapped
    settings.AddMeasurement(0, 0, 0, 5, 2);   // a bar that does not exist
    settings.AddMeasurement(-1, -1, 0, 1, 5); // the checked signal's period
    const MeasurementTexts texts = plainTexts();
    UpdateMeasurementTimes(settings, texts);
    UpdateMeasurementValues(settings, 0, device, &other, 0, texts);

    EXPECT_EQ(settings.GetMeasurement(0)->firstBarText, "50ns");
    EXPECT_EQ(settings.GetMeasurement(0)->secondBarText, "5ns");
    EXPECT_EQ(settings.GetMeasurement(0)->resultText, "45ns");
    EXPECT_EQ(settings.GetMeasurement(1)->resultText, texts.frequency(45));
    EXPECT_EQ(settings.GetMeasurement(2)->resultText, "        2");
    EXPECT_EQ(settings.GetMeasurement(2)->caption, "CLK");
    EXPECT_EQ(settings.GetMeasurement(3)->resultText, "    44.44%");
    EXPECT_EQ(settings.GetMeasurement(4)->resultText, "");
    // DATA rises at 5, on the earlier bar (counted), and falls at 50, on the later one (walked, not
    // counted): one edge, high time 45, so the mean period is 2 x 45 / 1.
    EXPECT_EQ(settings.GetMeasurement(5)->caption, settings.GetCaptionB() + "DATA");
    EXPECT_EQ(settings.GetMeasurement(5)->resultText, texts.timeValue(90));

    // Nothing checked: the checked-signal measurement goes back to caption A with no result; a
    // refresh of another device leaves device 0's results alone.
    settings.GetMeasurement(5)->resultText = "old";
    UpdateMeasurementValues(settings, 1, device, nullptr, -1, texts);
    EXPECT_EQ(settings.GetMeasurement(5)->caption, settings.GetCaptionA());
    EXPECT_EQ(settings.GetMeasurement(5)->resultText, "");
    EXPECT_EQ(settings.GetMeasurement(2)->resultText, "        2");

    // The second bar removed: the bar-time measurement loses its result.
    settings.RemoveLastTimeBar();
    UpdateMeasurementTimes(settings, texts);
    EXPECT_EQ(settings.GetMeasurement(0)->resultText, "");
}

} // namespace
