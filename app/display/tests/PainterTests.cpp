// The row painters on a small bitmap of 10 units per pixel: dense pulse blocks, bus cells and
// their texts, the analog trace at the row's edges, dashes, and the persistence fade.
#include "display/AnalogRowPainter.h"
#include "display/BusRowPainter.h"
#include "display/HimetricPainter.h"
#include "display/LevelRowPainter.h"
#include "display/PaintContext.h"
#include "display/PersistenceFade.h"

#include "DisplayFixture.h"

#include "kit/SignalLabel.h"
#include "text/ColorRefQt.h"

#include <gtest/gtest.h>

using namespace corvanta;

namespace {

// The bitmap is filled with this colour and the labels take it as their wave background, so any
// pixel that differs from it was painted by a test.
constexpr COLORREF kBack = RGB(0, 0, 0);

// A row from y = -100 to -1100 units (pixels 10 to 110): low line -1000 (pixel 100), high line
// -200 (pixel 20), middle -600 (pixel 60), wave height 800.
void placeRow(SignalLabel& l) {
    l.RowTop[0] = -100;
    l.RowBottom[0] = -1100;
    l.RowEdge[0] = l.RowLow2[0] = -1000;
    l.RowHigh[0] = -200;
    l.RowMiddle[0] = -600;
    // This is the high line minus the low line, -200 - (-1000) = 800, the height the analog start
    // test expects an all-ones code to reach above RowEdge.
    l.RowParam[0] = 800;
    // Only index 0 of each row array is set, so every painter here works on the label's first row.
    l.OnScreen[0] = 1;
}

// The pen starts at x = 0 on the low line, and CurrentLevel starts at 255, a value none of the
// tests' levels ('0', '1', 'z') take.
SignalLabel makeLabel() {
    test::app();
    SignalLabel l;
    SignalLabelDefaults d;
    d.Wave_BK_Color = kBack;
    doDefaultSignalLabelStruct(&l, d, 0, 0);
    placeRow(l);
    l.LastX = 0;
    l.LastY = l.RowLow2[0];
    l.CurrentLevel = 255;
    return l;
}

class Painters : public ::testing::Test {
protected:
    // The two 254s match the 10 units per pixel in the heading: 2540 units an inch over 254 pixels
    // an inch. An 800-pixel width then covers the 0 to 8000 unit range every PaintContext here
    // uses.
    Painters() : bitmap(std::make_shared<MemoryBitmap>(800, 120, 254, 254)) {
        bitmap->image().fill(toQColor(kBack));
        job.memoryDC = bitmap;
        job.formatTime = test::formatTimeNs;
        // Both offsets are 512, the same value as the code "1000000000" the analog tests start
        // from.
        job.lastDcOffset[0] = 512;
        job.dcOffset[0] = 512;
    }
    QImage& img() { return bitmap->image(); }
    // The colour must match exactly, so blended edge pixels count as not painted.
    bool has(int x, int y, COLORREF c) { return img().pixel(x, y) == toQColor(c).rgb(); }
    int countColumns(int y, COLORREF c) {
        int n = 0;
        for (int x = 0; x < img().width(); ++x)
            n += has(x, y, c) ? 1 : 0;
        return n;
    }
    // A new LevelRowPainter is made for every segment, so any state carried from one call to the
    // next, such as DenseRun, lives in the label and not in the painter.
    void level(PaintContext& ctx, SignalLabel& l, double x, char lv, bool final = false) {
        TraceSegment seg;
        seg.x = x;
        seg.level = static_cast<std::uint8_t>(lv);
        seg.final = final;
        seg.width = 1;
        LevelRowPainter().segment(ctx, l, seg);
    }

    std::shared_ptr<MemoryBitmap> bitmap;
    RenderJobStruct job;
};

// The loop paints 100 segments, at 1020 to 3000 in steps of 20 units (2 pixels), alternating from
// '1'. After 100 toggles lv is '1' again, so the final segment at 6000 is '1'.
TEST_F(Painters, DensePulsesBecomeOneBlockBetweenTheTwoLevels) {
    SignalLabel l = makeLabel();
    {
        HimetricPainter dc(*bitmap);
        // The painter lives in its own scope so it is destroyed, and its painting finished, before
        // the pixels are read.
        PaintContext ctx{dc, job, 0, 8000};
        level(ctx, l, 1000, '0');
        char lv = '1';
        for (int x = 1020; x <= 3000; x += 20, lv = lv == '1' ? '0' : '1')
            level(ctx, l, x, lv);
        level(ctx, l, 6000, lv, true);
    }
    // The block spans from the first dense edge (pixel 102) to the last change (300), between the
    // high and the low line, in the edge colour.
    for (int x : {110, 200, 290})
        for (int y : {30, 60, 90})
            EXPECT_TRUE(has(x, y, l.NColor)) << x << "," << y;
    // Pixel 98 lies before the first dense edge at 102, and pixel 350 lies after the last change
    // at 300.
    EXPECT_FALSE(has(98, 60, l.NColor));
    EXPECT_FALSE(has(350, 60, l.NColor));
    // The first segment is drawn normally: low from 0 to pixel 100.
    EXPECT_TRUE(has(50, 100, l.LowColor));
}

// With edges at pixels 100, 102, 104 and 106, the block covers pixel 104. The 'z' level then
// starts in the middle line near pixel 107, and DenseRun must go back to 0.
TEST_F(Painters, AThirdLevelEndsTheBlockAndIsDrawnNormally) {
    SignalLabel l = makeLabel();
    {
        HimetricPainter dc(*bitmap);
        PaintContext ctx{dc, job, 0, 8000};
        level(ctx, l, 1000, '0');
        level(ctx, l, 1020, '1');
        level(ctx, l, 1040, '0');
        level(ctx, l, 1060, '1');
        level(ctx, l, 1080, 'z'); // ends the run at 106
        level(ctx, l, 4000, '1', true);
    }
    EXPECT_TRUE(has(104, 60, l.NColor));
    EXPECT_TRUE(has(107, 60, l.ZColor) || has(108, 60, l.ZColor)); // the z level in the middle
    EXPECT_EQ(l.DenseRun, 0);
}

// The table pins the limits at 80 and 160 units: 79 still gives 20 and 159 still gives 40, while
// any width from 160 up stays at 80.
TEST(BusCells, EdgeWidthsFollowTheCellWidth) {
    struct Row {
        double width;
        int edge;
    };
    for (const Row& r : {Row{20, 20}, Row{79, 20}, Row{80, 40}, Row{159, 40}, Row{160, 80}, Row{5000, 80}})
        EXPECT_EQ(BusRowPainter::edgeWidth(r.width), r.edge) << r.width;
}

// A string of one letter gives that letter plus "u". A mix gives "z" if it holds a z, even with an
// x beside it, "x" if it holds an x but no z, and "b" if it holds only 0 and 1. Blanks or an empty
// string give "".
TEST(BusCells, TheValueChoosesPenAndShape) {
    struct Row {
        const char* text;
        const char* kind;
    };
    for (const Row& r : {Row{"zzzz", "zu"}, Row{"xxx", "xu"}, Row{"1111", "1u"}, Row{"0", "0u"}, Row{"0z10", "z"},
                         Row{"0x1z", "z"}, Row{"01x1", "x"}, Row{"0101", "b"}, Row{"    ", ""}, Row{"", ""}})
        EXPECT_EQ(BusRowPainter::cellKind(r.text), r.kind) << r.text;
}

// One first segment runs from x = 0 to 3000 units (pixel 300) with the pen on the middle line.
// Fill is on, yet no fill colour may appear above that line.
TEST_F(Painters, AnAllZBusIsAFlatMiddleLineWithoutFill) {
    SignalLabel bus = makeLabel();
    bus.IsBus = 1;
    bus.Fill = 1;
    bus.BusValueText = "zzzz";
    bus.LastY = bus.RowMiddle[0];
    {
        HimetricPainter dc(*bitmap);
        PaintContext ctx{dc, job, 0, 8000};
        TraceSegment seg;
        seg.x = 3000;
        seg.first = true;
        BusRowPainter().segment(ctx, bus, seg);
    }
    // (the value text "zzzz" lies over the middle of the line)
    for (int x : {20, 60, 250, 290})
        EXPECT_TRUE(has(x, 60, bus.ZColor)) << x;
    EXPECT_FALSE(has(20, 40, bus.BusFillColor));
    EXPECT_FALSE(has(20, 30, bus.ZColor));
}

// A 100-unit cell is 10 pixels wide and a 200-unit cell is 20. The scan window, pixels 95 to 129
// across and 20 to 99 down, lies between the high and the low line around the cell's start at
// pixel 100.
TEST_F(Painters, ACellGetsItsTextOnlyWhenWiderThan100Units) {
    SignalLabel bus = makeLabel();
    bus.IsBus = 1;
    bus.Fill = 0;
    bus.TextMode = 0;
    auto textPixels = [&](double width) {
        img().fill(toQColor(kBack));
        bus.BusValueText = "1";
        HimetricPainter dc(*bitmap);
        PaintContext ctx{dc, job, 0, 8000};
        ctx.drawSegmentText(bus, 1000, 1000 + width, "1", false);
        int n = 0;
        for (int y = 20; y < 100; ++y)
            for (int x = 95; x < 130; ++x)
                n += img().pixel(x, y) != toQColor(kBack).rgb() ? 1 : 0;
        return n;
    };
    EXPECT_EQ(textPixels(100), 0);
    EXPECT_GT(textPixels(200), 0);
}

// BusValueText changes only after each segment call, so each call sees the code set one pass
// earlier. The full-scale code "1111111111" is thus in force for the calls at x = 1500 and 2000.
TEST_F(Painters, AnalogCodeAboveTheRowIsCutAtTheHighLine) {
    SignalLabel a = makeLabel();
    a.IsBus = 1;
    a.Type = 2;
    a.Class = 1;
    a.BusValueText = "1000000000"; // 512: the middle
    {
        HimetricPainter dc(*bitmap);
        PaintContext ctx{dc, job, 0, 8000};
        AnalogRowPainter painter;
        a.LastX = a.PrevSampleX = 0;
        painter.start(ctx, a, 0);
        const char* codes[] = {"1000000000", "1111111111", "1111111111", "1000000000"};
        double x = 500;
        bool first = true;
        for (const char* code : codes) {
            TraceSegment seg;
            seg.x = x;
            seg.first = first;
            painter.segment(ctx, a, seg);
            first = false;
            a.BusValueText = code;
            x += 500;
        }
        TraceSegment seg;
        seg.x = x;
        seg.final = true;
        painter.segment(ctx, a, seg);
    }
    // Rows 0 to 18 lie above the high line at pixel 20, and rows 20 to 100 run from that line to
    // the low line.
    int above = 0, inside = 0;
    for (int x = 0; x < 300; ++x) {
        for (int y = 0; y < 19; ++y)
            above += has(x, y, a.BusColor) ? 1 : 0;
        for (int y = 20; y <= 100; ++y)
            inside += has(x, y, a.BusColor) ? 1 : 0;
    }
    EXPECT_EQ(above, 0);
    EXPECT_GT(inside, 20);
}

// With no braces around the painter, painter().end() is called below to finish the painting before
// the pixels are read.
TEST_F(Painters, AnAnalogBusWithoutBitsDrawsNothing) {
    SignalLabel a = makeLabel();
    a.IsBus = 1;
    a.Type = 2;
    a.Class = 1;
    a.BusValueText.clear();
    HimetricPainter dc(*bitmap);
    PaintContext ctx{dc, job, 0, 8000};
    AnalogRowPainter painter;
    painter.start(ctx, a, 0);
    for (int i = 0; i < 3; ++i) {
        TraceSegment seg;
        seg.x = 500 * (i + 1);
        seg.first = i == 0;
        seg.final = i == 2;
        painter.segment(ctx, a, seg);
    }
    dc.painter().end();
    EXPECT_EQ(countColumns(60, a.BusColor), 0);
}

// A dash for every step of a step of zero or less never ends, and one for every nanosecond of a long
// hold takes hours: such a fault hangs here until ctest's time-out ends the test.
TEST_F(Painters, DashesWithoutASampleStepEndAtOnce) {
    // The test has no assertions: it passes by returning. With a step of 1e-9, a hold from 100 to
    // 7000 units would take about 6.9e12 dashes.
    SignalLabel a = makeLabel();
    a.IsBus = 1;
    a.Type = 2;
    a.Class = 1;
    a.BusValueText = "1000000000";
    job.drawLineMode = 1;
    for (double step : {0.0, -5.0, 1e-9}) {
        job.sampleStep = step;
        HimetricPainter dc(*bitmap);
        PaintContext ctx{dc, job, 0, 8000};
        AnalogRowPainter painter;
        a.LastX = a.PrevSampleX = 0;
        painter.start(ctx, a, 0);
        TraceSegment seg;
        seg.x = 100;
        seg.first = true;
        painter.segment(ctx, a, seg);
        a.BusValueText = "1111111111"; // leaves the row: a dash at every step of the hold
        seg.first = false;
        seg.x = 7000;
        painter.segment(ctx, a, seg);
        seg.x = 7900;
        seg.final = true;
        painter.segment(ctx, a, seg);
    }
}

// The held value leaves the row only in the second case, so a dash per 100-unit step from 100 to
// 1000 gives about nine runs, and the test expects at least 8.
TEST_F(Painters, HeldValuesShowOneDashInsideTheRowAndOneAtEveryStepBeforeLeavingIt) {
    // Samples every 100 units; the value at x = 0 is held until x = 1000.
    auto dashes = [&](const char* next) {
        img().fill(toQColor(kBack));
        SignalLabel a = makeLabel();
        a.IsBus = 1;
        a.Type = 2;
        a.Class = 1;
        a.BusValueText = "1000000000";
        job.drawLineMode = 1;
        job.sampleStep = 100;
        HimetricPainter dc(*bitmap);
        PaintContext ctx{dc, job, 0, 8000};
        AnalogRowPainter painter;
        a.LastX = a.PrevSampleX = 0;
        painter.start(ctx, a, 0);
        TraceSegment seg;
        seg.x = 100;
        seg.first = true;
        painter.segment(ctx, a, seg); // the value at 0 holds
        seg.first = false;
        seg.x = 1000;
        painter.segment(ctx, a, seg);
        a.BusValueText = next;
        seg.x = 1100;
        painter.segment(ctx, a, seg);
        dc.painter().end();
        // This is the pixel row the dashes lie on. The scan covers pixels 0 to 109, that is units
        // 0 to 1100.
        const int y = dc.py(a.RowEdge[0] + a.AnalogCentre);
        int runs = 0;
        bool in = false;
        for (int x = 0; x < 110; ++x) {
            const bool on = has(x, y, a.BusColor);
            runs += on && !in ? 1 : 0;
            in = on;
        }
        return runs;
    };
    const int inside = dashes("1000000001");  // stays in the row
    const int leaving = dashes("1111111111"); // goes out at the top
    EXPECT_LE(inside, 3);
    EXPECT_GE(leaving, 8);
}

// All ones must start at RowEdge + RowParam = -1000 + 800 = -200, the high line, and all zeros at
// RowEdge = -1000, the low line.
TEST_F(Painters, AnalogStartIsClampedToTheRowAndTheAmplifierOfOneIsNotApplied) {
    SignalLabel a = makeLabel();
    a.IsBus = 1;
    a.Type = 2;
    a.Class = 1;
    a.BusValueText = "1111111111";
    HimetricPainter dc(*bitmap);
    PaintContext ctx{dc, job, 0, 8000};
    AnalogRowPainter().start(ctx, a, 0);
    EXPECT_EQ(a.LastY, a.RowEdge[0] + a.RowParam[0]);
    a.BusValueText = "0000000000";
    AnalogRowPainter().start(ctx, a, 0);
    EXPECT_EQ(a.LastY, a.RowEdge[0]);
}

TEST_F(Painters, CursorMarkersCloseTogetherStepRight) {
    SignalLabel a = makeLabel();
    RowBackground bg;
    bg.cursors = {VoltageCursorMark{0, &a, 1, 0xFF, 0, -500, 0, "DC"},
                  VoltageCursorMark{1, &a, 1, 0xFF, 0, -550, 0, "T"},
                  VoltageCursorMark{2, &a, 1, 0xFF, 0, -900, 0, "B1"}};
    std::vector<std::pair<int, int>> offsets;
    CursorMarkerAccess access;
    // The callback records each marker's index and x offset in call order, so the three cursors
    // are checked in the order given.
    access.setXOffset = [&offsets](int index, int x) { offsets.emplace_back(index, x); };
    HimetricPainter dc(*bitmap);
    PaintContext ctx{dc, job, 0, 8000};
    AnalogRowPainter().paintMarkers(ctx, a, bg, access);
    ASSERT_EQ(offsets.size(), 3u);
    EXPECT_EQ(offsets[0].second, 40); // 4 pixels
    EXPECT_EQ(offsets[1].second, 80); // 5 pixels from the first: one step right
    // The third marker, at -900, lies 350 units below the second and keeps the base offset.
    EXPECT_EQ(offsets[2].second, 40);
}

// Each channel steps by (background - trace) / 10 toward the background. Red 226 needs nine more
// steps of 24 to reach 10, and green 20 needs nine more steps of 20 to reach 200, so ten more
// calls leave both held at the background.
TEST(Fade, PixelsStepTowardsTheBackgroundAndNeverPassIt) {
    const COLORREF back = RGB(10, 200, 100);
    const COLORREF trace = RGB(250, 0, 100);
    std::uint8_t px[3][4] = {{100, 0, 250, 0}, {100, 200, 10, 7}, {100, 198, 12, 0}}; // B, G, R, X
    fadeBand(&px[0][0], 12, 4, 3, 1, 0, 1, back, trace);
    // Steps: red (10 - 250) / 10 = 24, green 20, blue 0.
    EXPECT_EQ(px[0][2], 250 - 24);
    EXPECT_EQ(px[0][1], 20);
    EXPECT_EQ(px[0][0], 100);
    // This pixel already equals the background, so no channel moves.
    EXPECT_EQ(px[1][3], 7);   // the background stays, its fourth byte too
    EXPECT_EQ(px[2][2], 10);  // 12 - 24 stops at 10
    EXPECT_EQ(px[2][1], 200); // 198 + 20 stops at 200
    for (int i = 0; i < 10; ++i)
        fadeBand(&px[0][0], 12, 4, 3, 1, 0, 1, back, trace);
    EXPECT_EQ(px[0][2], 10);
    EXPECT_EQ(px[0][1], 200);
}

// In 5-6-5 pixels, red at 31 takes ten steps of 3 down to 1, and the eleventh stops at 0. Green at
// 63 takes ten steps of 6 down to 3, and the eleventh stops at 0. The black pixel already equals
// the background and stays.
TEST(Fade, SixteenBitPixelsFadeInTheirOwnWidths) {
    const COLORREF back = RGB(0, 0, 0);
    const COLORREF trace = RGB(255, 255, 255);
    std::uint16_t px[2] = {0xFFFF, 0x0000};
    for (int i = 0; i < 11; ++i)
        fadeBand(reinterpret_cast<std::uint8_t*>(px), 4, 2, 2, 1, 0, 1, back, trace);
    EXPECT_EQ(px[0], 0);
    EXPECT_EQ(px[1], 0);
    std::uint16_t one = 0xFFFF;
    fadeBand(reinterpret_cast<std::uint8_t*>(&one), 2, 2, 1, 1, 0, 1, back, trace);
    // red and blue step by 31 / 10 = 3, green by 63 / 10 = 6
    EXPECT_EQ(one >> 11, 31 - 3);
    EXPECT_EQ((one >> 5) & 0x3F, 63 - 6);
    EXPECT_EQ(one & 0x1F, 31 - 3);
}

} // namespace
