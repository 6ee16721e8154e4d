// The engine under the pane's tooltip and printing, headless: the value of a signal or bus at a
// time of a known capture, the tooltip's text, the pages of a printout and the layout of a page.
#include "DisplayFixture.h"
#include "LevelsWrittenAgainStore.h"
#include "RewritingCapture.h"

#include "display/PrintLayout.h"
#include "display/SignalGrouping.h"
#include "display/SignalNames.h"
#include "display/ValueAtPosition.h"

#include "settings/PrintSettings.h"

#include <gtest/gtest.h>

using namespace corvanta;
using namespace corvanta::test;

namespace {

// A mixed-signal device with the known capture, its labels written from a tree built as the panes
// build it (so the buses' places follow the tree: the first member is the leftmost bit).
class ValueAt : public ::testing::Test {
protected:
    ValueAt() : device(0) {
        device.write(signals);
        for (SignalLabel* l : device.h.SignalLabelArray) {
            if (l->IsBus)
                continue;
            TreeItem* parent = nullptr;
            if (l->IsBusMember && l->pBus) {
                parent = tree.findSignalItem(0, l->pBus);
                if (!parent)
                    parent = tree.insertItem(nullptr, l->pBus->Name, l->pBus, 4, 4);
            }
            tree.insertItem(parent, l->Name, l, 1, 1);
        }
        WriteTreeToLabels(tree);
    }
    ValueAtTime at(const std::string& name, std::int64_t t) {
        return ValueAtPosition(*device.h.pSharedMem, device.h.SignalLabelArray, *device.label(name), t);
    }
    MsoSignals signals;
    TestDevice device;
    SignalTree tree;
};

TEST_F(ValueAt, ASignalsLevelAndHowLongItHolds) {
    const std::int64_t step = signals.step;
    struct Case {
        int sample;
        std::int64_t offset;
        const char* value;
        std::int64_t width;
    };
    // The clock toggles every 8 samples: low from sample 96, high from 104.
    const Case cases[] = {
        {100, 50, "0", 8 * step},
        {104, 0, "1", 8 * step}, // a change exactly at the time counts as before it
        {103, 99, "0", 8 * step},
        {2047, 0, "1", 8 * step}, // the last segment ends with the capture
    };
    for (const Case& c : cases) {
        const ValueAtTime v = at("LA_A0", signals.timeOf(c.sample) + c.offset);
        EXPECT_TRUE(v.found) << c.sample;
        EXPECT_EQ(v.value, c.value) << c.sample;
        EXPECT_EQ(v.width, c.width) << c.sample;
    }
    // Pod A's bit 1 never changes after its first level: it holds to the end of the capture.
    const ValueAtTime flat = at("LA_A1", signals.timeOf(1000));
    EXPECT_EQ(flat.value, "0");
    EXPECT_EQ(flat.width, signals.timeOf(signals.samples) - signals.timeOf(0));
}

TEST_F(ValueAt, ABusValueInItsRadixFromItsShownMembers) {
    // Pod B counts every 64 samples: 3 from sample 192 to 256.
    ValueAtTime v = at("LAPOD B", signals.timeOf(200));
    EXPECT_TRUE(v.found);
    EXPECT_EQ(v.value, "003");
    EXPECT_EQ(v.width, 64 * signals.step);
    device.label("LAPOD B")->TextMode = 2;
    EXPECT_EQ(at("LAPOD B", signals.timeOf(700)).value, "10");
    device.label("LAPOD B")->TextMode = 0;
    EXPECT_EQ(at("LAPOD B", signals.timeOf(200)).value, "000000011");

    // A member not shown at the last paint has no place: the value stays empty.
    device.label("LA_B4")->CreatedFlag = 0;
    WriteTreeToLabels(tree);
    v = at("LAPOD B", signals.timeOf(200));
    EXPECT_TRUE(v.found);
    EXPECT_EQ(v.value, "");
}

TEST_F(ValueAt, NothingOutsideTheCaptureOrForAnalogRows) {
    ValueChangeStore& store = *device.h.pSharedMem;
    EXPECT_FALSE(at("LA_A0", store.EndTime).found);
    EXPECT_FALSE(at("LA_A0", signals.timeOf(0) - 1).found);
    EXPECT_FALSE(at("DSO", signals.timeOf(100)).found);
    EXPECT_FALSE(at("DSO_Bit3", signals.timeOf(100)).found);
    // Before the first record the last render drew.
    store.ReadTimeIndex = 20;
    EXPECT_FALSE(at("LA_A0", store.ChangeTime[10]).found);
    EXPECT_TRUE(at("LA_A0", store.ChangeTime[19]).found);
    store.TimeCount = 0;
    EXPECT_FALSE(at("LA_A0", signals.timeOf(100)).found);
}

// Over a capture that writes levels again, the width is the whole level, or the bus's whole value:
// from the record that began it to the first that changes it, or the capture's end.
TEST(ValueAtLevelsWrittenAgain, TheWidthRunsFromTheChangeToTheNextChange) {
    const LevelsWrittenAgainStore& c = LevelsWrittenAgainStore::get();
    ASSERT_TRUE(c.ok());
    const auto at = [&c](const SignalLabel& label, std::int64_t t) {
        return ValueAtPosition(c.store(), c.labels(), label, t);
    };
    struct Case {
        bool bus;
        std::int64_t t;
        const char* value; // g's; the bus's is checked below
        std::int64_t width;
    };
    const Case cases[] = {
        {false, 25, "1", 30}, // [10, 40): written again at 20 and 30
        {false, 10, "1", 30}, // a record at the time counts as before it
        {false, 39, "1", 30},    {false, 5, "0", 10},
        {false, 45, "0", 30}, // [40, 70): written again at 60
        {false, 65, "0", 30},    {false, 75, "1", 10},
        {false, 87, "0", 20},    // the last level, to the capture's end
        {true, 45, nullptr, 20}, // [30, 50): every member written again at 40
        {true, 40, nullptr, 20}, {true, 35, nullptr, 20},
        {true, 75, nullptr, 20}, // [60, 80): the last member written again at 70
        {true, 55, nullptr, 10}, {true, 25, nullptr, 10},
        {true, 95, nullptr, 20},
    };
    for (const Case& k : cases) {
        const ValueAtTime v = at(k.bus ? c.bus() : c.g(), k.t);
        EXPECT_TRUE(v.found) << k.t;
        EXPECT_EQ(v.width, k.width) << (k.bus ? "bus" : "g") << " at " << k.t;
        if (k.value)
            EXPECT_EQ(v.value, k.value) << "g at " << k.t;
    }
    // The bus's value is the one it holds: the same over [30, 50), another over [20, 30).
    const std::string held = at(c.bus(), 45).value;
    EXPECT_FALSE(held.empty());
    EXPECT_EQ(at(c.bus(), 31).value, held);
    EXPECT_NE(at(c.bus(), 25).value, held);
}

// Against the records replayed in order: the width from the last record at or before the time
// that changed the label to the first after it that does (the capture's end when none), and a
// plain signal's value the last level written before the time.
TEST(ValueAtLevelsWrittenAgain, AgreesWithTheRecordsReplayed) {
    for (unsigned seed : {1u, 2u, 3u}) {
        const RewritingCapture c(seed);
        const ValueChangeStore& s = c.store();
        for (const auto& [label, source, changes] : c.checked()) {
            for (std::int64_t t = s.ChangeTime[0]; t < s.EndTime; ++t) {
                std::int64_t r = 0; // the first record after t
                while (r < s.TimeCount && s.ChangeTime[r] <= t)
                    ++r;
                std::int64_t began = r - 1;
                while (began >= 0 && !changes[static_cast<std::size_t>(began)])
                    --began;
                std::int64_t next = r;
                while (next < s.TimeCount && !changes[static_cast<std::size_t>(next)])
                    ++next;
                const std::int64_t width =
                    began < 0 ? 0 : (next < s.TimeCount ? s.ChangeTime[next] : s.EndTime) - s.ChangeTime[began];
                std::string value;
                for (std::int64_t v = 0; v < s.FirstValueIndex[r]; ++v)
                    if (s.ValueSourceId[v] == source)
                        value = std::string(1, static_cast<char>(s.ValueLevel[v]));

                const ValueAtTime got = ValueAtPosition(s, c.labels(), *label, t);
                ASSERT_TRUE(got.found) << t;
                EXPECT_EQ(got.width, width) << "seed " << seed << ", source " << source << " at " << t;
                if (!label->IsBus)
                    EXPECT_EQ(got.value, value) << "seed " << seed << ", source " << source << " at " << t;
            }
        }
    }
}

TEST(ValueToolTip, TextIsCutToSeventyNineCharacters) {
    EXPECT_EQ(ValueToolTipText(" 1.00000us", " 800.00000ns", "1", "CLK"),
              "Time: 1.00000us\nWidth: 800.00000ns\nValue=1\nChannel:CLK");
    const std::string text = ValueToolTipText("t", "w", "v", std::string(100, 'N'));
    EXPECT_EQ(Utf8Length(text), 79u);
}

// ---- Printing ------------------------------------------------------------------------------------------

TEST(PrintPages, RangesOfTheRecording) {
    struct Case {
        int mode;
        std::vector<std::uint16_t> pages;
        int firstBar, secondBar;
        std::int64_t start, end;
        bool set;
        std::int64_t printStart;
        int maxPage;
        std::int64_t needed; // more than maxPage: the range is cut
    };
    const std::vector<std::int64_t> bars = {5000, 1000, 3000, 9000, -70000000};
    const std::int64_t span = 1000;
    const Case cases[] = {
        {PrintSettings::RangeAll, {}, 0, 1, 0, 2500, true, 0, 3, 3},
        {PrintSettings::RangeAll, {}, 0, 1, 400, 400, true, 400, 1, 1},
        {PrintSettings::RangeAll, {}, 0, 1, 400, 100, true, 400, 1, 1},          // an end before the start
        {PrintSettings::RangeBetweenBars, {}, 2, 1, 0, 20000, true, 1000, 3, 3}, // bars 3 and 1 ordered
        {PrintSettings::RangeBetweenBars, {}, 0, 7, 0, 2500, true, 0, 3, 3},     // no such bar: all of it
        {PrintSettings::RangeBetweenBars, {}, 3, 4, 0, 2500, true, -70000000, MaxPrintPages, 70010},
        {PrintSettings::RangePages, {1, 3}, 0, 1, 0, 2500, true, 0, 1, 1}, // page 3 is not whole
        {PrintSettings::RangePages, {1, 2}, 0, 1, 0, 2500, true, 0, 2, 2},
        {PrintSettings::RangePages, {7}, 0, 1, 0, 2500, true, 0, 1, 1},
        {PrintSettings::RangeSelection, {}, 0, 1, 0, 2500, false, 0, 1, 1},
        {PrintSettings::RangeAll, {}, 0, 1, 0, 65534999, true, 0, MaxPrintPages, MaxPrintPages}, // just fits
        {PrintSettings::RangeAll, {}, 0, 1, 0, 65535000, true, 0, MaxPrintPages, 65536},
        {PrintSettings::RangeAll, {}, 0, 1, INT64_MIN, INT64_MAX, true, INT64_MIN, MaxPrintPages, 18446744073709552},
    };
    for (const Case& c : cases) {
        PrintSettings print;
        print.rangeMode = c.mode;
        print.pageList = c.pages;
        print.firstBar = c.firstBar;
        print.secondBar = c.secondBar;
        const PrintPageRange r = PreparePrintPages(print, c.start, c.end, span, bars);
        EXPECT_EQ(r.set, c.set) << c.mode << " " << c.end;
        if (!r.set)
            continue;
        EXPECT_EQ(r.printStart, c.printStart) << c.mode << " " << c.end;
        EXPECT_EQ(r.minPage, 1);
        EXPECT_EQ(r.maxPage, c.maxPage) << c.mode << " " << c.end;
        EXPECT_EQ(r.neededPages, c.needed) << c.mode << " " << c.end;
        EXPECT_EQ(r.cut(), c.needed > MaxPrintPages) << c.mode << " " << c.end;
    }
}

TEST(PrintPages, EachPageStartsOneSpanLater) {
    PrintSettings print;
    print.printStart = 1000;
    std::int64_t start = 0;
    ASSERT_TRUE(PrintPageStart(print, 3, 500, &start));
    EXPECT_EQ(start, 2000);
    print.rangeMode = PrintSettings::RangePages;
    print.pageList = {2, 4};
    ASSERT_TRUE(PrintPageStart(print, 2, 500, &start));
    EXPECT_EQ(start, 2500); // the second listed page: 4
    ASSERT_TRUE(PrintPageStart(print, 9, 500, &start));
    EXPECT_EQ(start, 2500); // beyond the list: its last page
    print.rangeMode = PrintSettings::RangeSelection;
    EXPECT_FALSE(PrintPageStart(print, 1, 500, &start));
}

TEST(PrintPages, APageLayoutFollowsThePageSetup) {
    PrintSettings print; // 25 mm margins, keeping proportions
    PageLayoutInput in;
    in.paper = QSize(2970, 2100); // 10 units per millimetre
    in.unitsPerMmX = in.unitsPerMmY = 10;
    in.headerHeight = 40;
    in.footerHeight = 30;
    in.pageNumberHeight = 20;
    in.pane = QSize(1000, 500);
    in.paneRulerPixels = 45;

    PageLayout l = LayoutWaveformPage(print, in);
    EXPECT_EQ(l.printable, QRect(250, 250, 2470, 1600));
    EXPECT_EQ(l.header, QRect(250, 250, 2470, 40));
    EXPECT_EQ(l.image, QRect(250, 290, 2470, 1235));
    EXPECT_EQ(l.waveform, l.image);
    EXPECT_TRUE(l.tree.isEmpty());
    EXPECT_EQ(l.footer, QRect(250, 1525, 2470, 30));
    EXPECT_EQ(l.pageNumber, QRect(250, 1555, 2470, 20));

    // A tall pane is limited by the height the texts leave; stretching fills it all.
    in.pane = QSize(300, 600);
    l = LayoutWaveformPage(print, in);
    EXPECT_EQ(l.image, QRect(250, 290, 755, 1510));
    EXPECT_EQ(l.pageNumber.bottom() + 1, l.printable.bottom() + 1);
    print.keepProportions = 0;
    l = LayoutWaveformPage(print, in);
    EXPECT_EQ(l.image, QRect(250, 290, 2470, 1510));

    // The names stand left of the waveforms, below the image's share of the ruler.
    print.keepProportions = 1;
    in.pane = QSize(1000, 500);
    in.treeClient = QSize(180, 455);
    l = LayoutWaveformPage(print, in);
    EXPECT_EQ(l.tree, QRect(250, 290 + 111, 445, 1235 - 111));
    EXPECT_EQ(l.waveform, QRect(250 + 445, 290, 2470 - 445, 1235));

    // Margins wider than the sheet leave nothing to print on.
    print.leftMargin = print.rightMargin = 200;
    l = LayoutWaveformPage(print, in);
    EXPECT_TRUE(l.image.isEmpty());
}

} // namespace
