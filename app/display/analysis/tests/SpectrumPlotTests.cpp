// Where the plot puts bins, values and ticks; the value range of the vertical bar; the zoom steps;
// the lines of a curve with the clip line.
#include "display/analysis/SpectrumPlot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

using namespace corvanta;

namespace {

// A 2048-point spectrum at 1 MS/s in a plot of 600 x 300 pixels: Bd = 299, the clip line at 264,
// the frequency axis at 274.
SpectrumMapping plot(int unit = UnitRms) {
    SpectrumMapping m;
    m.width = 600;
    m.height = 300;
    m.half = 1024;
    m.sampleRate = 1.0e6;
    m.unit = unit;
    return m;
}

TEST(SpectrumMapping, BinsFrequenciesAndValuesLandWhereTheFormulasPutThem) {
    SpectrumMapping m = plot();
    m.firstBin = 100;
    m.frequencyZoom = 2.0;
    EXPECT_EQ(m.xOfBin(100), 60.0);
    EXPECT_EQ(m.xOfBin(110), 80.0);
    // x 80 is bin 110: 110 * 1e6 / 2048 Hz. Left of the first bin, and without bins, 0.
    EXPECT_DOUBLE_EQ(m.frequencyAtX(80), 110 * 1.0e6 / 2048);
    EXPECT_EQ(m.frequencyAtX(60), 0.0);
    EXPECT_EQ(m.frequencyAtX(10), 0.0);
    SpectrumMapping empty = plot();
    empty.half = 0;
    EXPECT_EQ(empty.frequencyAtX(300), 0.0);

    // RMS: with the position at the range maximum, value 0 sits on the base line (Bd - 35) and
    // each magnitude unit is zy pixels up. The range and position count pixels (the range is the
    // magnitude range times zy): scrolled up by 40 positions the curve moves down by 40 pixels.
    m.valueZoom = 0.5;
    m.valueMaximum = 400;
    m.valuePosition = 400;
    EXPECT_EQ(m.yOfMagnitude(0), 264.0);
    EXPECT_EQ(m.yOfMagnitude(200), 164.0);
    m.valuePosition = 360;
    EXPECT_EQ(m.yOfMagnitude(200), 204.0);
    // Rows less than 35 pixels above the plot bottom read 0.
    EXPECT_EQ(m.readoutAtY(266), 0.0);
    EXPECT_NE(m.readoutAtY(265), 0.0);

    // dBV: 0 dB at Bd - trunc(Bd / 2) - p - 35 = 299 - 149 - 10 - 35 with p = 10; 1 dB = zy pixels.
    SpectrumMapping d = plot(UnitDbvRms);
    d.valueZoom = 2.0;
    d.valuePosition = 10;
    EXPECT_EQ(d.yOfMagnitude(0.0), 105.0);
    EXPECT_EQ(d.yOfMagnitude(-20.0), 145.0);
    EXPECT_DOUBLE_EQ(d.readoutAtY(146), (300 - 150 - 10 - 35 - 146) / 2.0);
}

// Panning the value axis: whatever the zoom and the unit, a page step moves the drawing by one
// screen (the H - 35 pixels above the base line) and a line step by a tenth of one, and the
// read-out at a row is the value drawn at that row.
TEST(SpectrumMapping, AValuePageStepMovesOneScreenAndTheReadoutMovesWithTheDrawing) {
    const int screen = 300 - SpectrumBaseRaise;
    for (int unit : {UnitRms, UnitVpp, UnitDbvRms})
        for (double zoom : {1.0 / 4.0, 1.0, 8.0, 64.0}) {
            SCOPED_TRACE("unit " + std::to_string(unit) + ", zoom " + std::to_string(zoom));
            SpectrumMapping m = plot(unit);
            m.valueZoom = zoom;
            m.valueMaximum = static_cast<std::int64_t>(5000 * zoom);
            m.valuePosition = unit == UnitDbvRms ? 0 : m.valueMaximum;
            // A magnitude per unit: a level in magnitude units, or dB.
            const double value = unit == UnitDbvRms ? -12.0 : 20.0;
            const double perUnit = unit == UnitDbvRms ? 1.0 : 1.0 / m.half; // read-out per magnitude
            for (std::int64_t step : {std::int64_t{screen}, std::int64_t{screen / 10}}) {
                SpectrumMapping moved = m;
                moved.valuePosition = m.valuePosition - step; // scrolled up: the drawing moves down
                EXPECT_DOUBLE_EQ(moved.yOfMagnitude(value) - m.yOfMagnitude(value), static_cast<double>(step));
                // The value at a fixed row goes up by the values of the pixels moved.
                for (int y : {40, 120, 200})
                    EXPECT_NEAR(moved.readoutAtY(y) - m.readoutAtY(y), step / zoom * perUnit, 1e-9);
            }
            // The crosshair on the drawn row of a value reads that value (to within a pixel).
            for (std::int64_t position : {m.valuePosition, m.valuePosition - screen / 2}) {
                SpectrumMapping at = m;
                at.valuePosition = position;
                const double y = at.yOfMagnitude(value);
                if (y < 0 || y > at.baseLine())
                    continue;
                EXPECT_NEAR(at.readoutAtY(static_cast<int>(std::lround(y))), value * perUnit,
                            1.5 / zoom * perUnit);
            }
        }
}

TEST(SpectrumValueRange, TheRangeFollowsTheExtremesOfEachUnit) {
    const int height = 300; // 265 pixels above the base line
    struct Row {
        std::string what;
        int unit;
        SpectrumExtremes extremes;
        double zoom;
        bool rescale;
        SpectrumValueRange before;
        SpectrumValueRange after;
        bool barNeeded;
    };
    const std::vector<Row> rows = {
        // RMS grows to the maximum; the position keeps its distance from the top.
        {"rms grows", UnitRms, {500.7, 0.1}, 1.0, false, {0, 100, 80}, {0, 500, 480}, true},
        {"rms fits", UnitRms, {120.0, 0.0}, 1.0, true, {0, 0, 0}, {0, 120, 120}, false},
        {"rms zoomed", UnitRms, {500.0, 0.0}, 0.25, true, {0, 0, 0}, {0, 125, 125}, false},
        // Inside the stored range and no request: nothing changes.
        {"rms inside", UnitRms, {90.0, 0.0}, 1.0, false, {0, 100, 30}, {0, 100, 30}, false},
        // dBV on request: symmetric, widened to +-2(H - 35) while 2E fits into H - 35.
        {"dbv small", UnitDbvRms, {-3.5, -60.2}, 1.0, true, {0, 0, 0}, {-530, 530, 0}, true},
        {"dbv large", UnitDbvRms, {0.0, -200.0}, 1.0, true, {0, 0, 5}, {-400, 400, 5}, true},
        // Both extremes positive: the lower end is twice the smaller one.
        {"dbv positive", UnitDbvRms, {300.0, 100.0}, 1.0, true, {0, 0, 0}, {200, 600, 200}, true},
        {"dbv zoomed", UnitDbvRms, {0.0, -200.0}, 4.0, true, {0, 0, 0}, {-1600, 1600, 0}, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        SpectrumValueRange range = r.before;
        EXPECT_EQ(UpdateValueRange(range, r.unit, r.extremes, r.zoom, height, r.rescale), r.barNeeded);
        EXPECT_EQ(range.minimum, r.after.minimum);
        EXPECT_EQ(range.maximum, r.after.maximum);
        EXPECT_EQ(range.position, r.after.position);
    }
}

TEST(SpectrumZoom, EachAxisStopsAtItsLimitsAndTheRangesFollow) {
    SpectrumZoom zoom;
    int steps = 0;
    while (zoom.canZoomIn() && steps < 100) {
        EXPECT_EQ(zoom.zoomIn(), 2.0);
        ++steps;
    }
    EXPECT_EQ(steps, 8); // 1 .. 256
    EXPECT_EQ(zoom.value, 256.0);
    EXPECT_EQ(zoom.zoomIn(), 1.0);
    EXPECT_EQ(zoom.value, 256.0);
    while (zoom.canZoomOut())
        zoom.zoomOut();
    EXPECT_EQ(zoom.value, 1.0 / 64.0);

    zoom.axis = SpectrumZoom::FrequencyAxis;
    EXPECT_EQ(zoom.frequency, 1.0);
    for (int i = 0; i < 3; ++i)
        zoom.zoomIn();
    EXPECT_EQ(zoom.frequency, 8.0);
    EXPECT_FALSE(zoom.canZoomIn());
    while (zoom.canZoomOut())
        zoom.zoomOut();
    EXPECT_EQ(zoom.frequency, 1.0 / 2560.0); // the last halving stops at the limit
    EXPECT_EQ(zoom.value, 1.0 / 64.0);       // the other axis untouched
    EXPECT_EQ(zoom.zoomIn(), 2.0);

    EXPECT_EQ(ScaleByZoom(1001, 2.0), 2002);
    EXPECT_EQ(ScaleByZoom(1001, 0.5), 500);
    EXPECT_EQ(ScaleByZoom(-7, 0.5), -3);
}

TEST(SpectrumCurve, PairsAcrossTheClipLineStopAtItAndOneColumnBecomesOneLine) {
    SpectrumMapping m = plot(UnitVpp);
    m.half = 8;
    m.frequencyZoom = 10.0;
    m.valueMaximum = 0;
    m.valuePosition = 0;
    // y = 264 - magnitude: bins 0 .. 7 (N/2 - 1) at x 60, 70 .. 130.
    const std::vector<double> mags = {100, 50, -20, -30, 10, 10, 0, 99};
    const std::vector<SpectrumLine> lines = SpectrumCurveLines(mags.data(), m);
    const std::vector<SpectrumLine> expected = {
        {60, 164, 70, 214},  // both above
        {70, 214, 80, 264},  // 80 is below: to the clip line at its x
                             // 80 .. 90 both below: nothing
        {100, 254, 90, 264}, // 90 below, 100 above
        {100, 254, 110, 254},
        {110, 254, 120, 264}, // bin 6 (value 0) lies on the clip line: not below it
        {120, 264, 130, 165},
    };
    ASSERT_EQ(lines.size(), expected.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(lines[i].x1, expected[i].x1) << i;
        EXPECT_EQ(lines[i].y1, expected[i].y1) << i;
        EXPECT_EQ(lines[i].x2, expected[i].x2) << i;
        EXPECT_EQ(lines[i].y2, expected[i].y2) << i;
    }

    // Zoomed far out, many bins share a column: one vertical line from the highest to the lowest
    // of them per column, then the joint to the next column.
    SpectrumMapping out = plot(UnitVpp);
    out.half = 64;
    out.frequencyZoom = 0.25; // four bins per pixel column
    std::vector<double> wave(128);
    for (int k = 0; k < 128; ++k)
        wave[static_cast<std::size_t>(k)] = 100 + (k % 4) * 10; // 100, 110, 120, 130 in each column
    const std::vector<SpectrumLine> packed = SpectrumCurveLines(wave.data(), out);
    // Columns 60 .. 75 (bins 0 .. 63): 16 columns, each a vertical line, joined by 15 lines.
    ASSERT_EQ(packed.size(), 31u);
    EXPECT_EQ(packed[0].x1, 60);
    EXPECT_EQ(packed[0].y1, 134); // 264 - 130
    EXPECT_EQ(packed[0].y2, 164); // 264 - 100
    EXPECT_EQ(packed[1].x1, 60);
    EXPECT_EQ(packed[1].x2, 61);

    // Drawing stops before the right edge of the drawing rectangle.
    SpectrumMapping wide = plot(UnitVpp);
    wide.half = 1024;
    wide.frequencyZoom = 8.0;
    std::vector<double> flat(2048, 5.0);
    for (const SpectrumLine& l : SpectrumCurveLines(flat.data(), wide))
        EXPECT_LT(std::max(l.x1, l.x2), wide.drawRight());
}

TEST(SpectrumAxes, FrequencyTicksCarryLabelsEveryTwentiethOfTheBinsAndSubdivideWhenZoomed) {
    SpectrumMapping m = plot();
    m.width = 1100; // 1024 bins fit from x 60
    std::vector<double> labelled;
    for (const SpectrumTick& t : FrequencyAxisTicks(m)) {
        EXPECT_GE(t.position, 60.0);
        EXPECT_LE(t.position, m.drawRight());
        if (t.major) {
            labelled.push_back(m.frequencyOfBins(t.value));
            EXPECT_EQ(t.from, m.frequencyAxisY() + 5);
            EXPECT_EQ(t.to, m.frequencyAxisY() - 10);
        }
    }
    // 0, 50 kHz .. 500 kHz (N/20 bins = a twentieth of the sample rate): step 10.24 pixels.
    ASSERT_EQ(labelled.size(), 11u);
    for (std::size_t i = 0; i < labelled.size(); ++i)
        EXPECT_NEAR(labelled[i], 50.0e3 * static_cast<double>(i), 1e-6);

    // Eight times zoomed: a sub-step is 81.92 pixels, so each becomes a decade of its own and the
    // labels come every 5 kHz.
    m.frequencyZoom = 8.0;
    m.firstBin = 0;
    std::vector<double> fine;
    for (const SpectrumTick& t : FrequencyAxisTicks(m))
        if (t.major)
            fine.push_back(m.frequencyOfBins(t.value));
    ASSERT_GE(fine.size(), 10u);
    EXPECT_NEAR(fine[1] - fine[0], 5.0e3, 1e-6);
}

TEST(SpectrumAxes, DbvTicksRunFromZeroUpAndDownInTenDbSteps) {
    SpectrumMapping d = plot(UnitDbvRms);
    d.valueZoom = 1.0;
    d.valuePosition = -100;                        // 0 dB at y 215
    std::vector<std::pair<double, double>> majors; // value, y
    int minors = 0;
    for (const SpectrumTick& t : ValueAxisTicks(d)) {
        EXPECT_GE(t.position, 1.0);
        EXPECT_LE(t.position, d.baseLine());
        if (t.major) {
            majors.emplace_back(t.value, t.position);
            EXPECT_EQ(t.from, 45);
            EXPECT_EQ(t.to, 60);
        } else {
            ++minors;
            EXPECT_EQ(t.from, 50);
        }
    }
    std::sort(majors.begin(), majors.end());
    // Decades of 100 dB at 1 pixel per dB: majors at -0 .. and +100, +200 within rows 1 .. 264.
    ASSERT_EQ(majors.size(), 3u);
    EXPECT_EQ(majors[0].first, 0.0);
    EXPECT_EQ(majors[0].second, 215.0);
    EXPECT_EQ(majors[1].first, 100.0);
    EXPECT_EQ(majors[1].second, 115.0);
    EXPECT_EQ(majors[2].first, 200.0);
    EXPECT_GT(minors, 15); // the 10-dB steps between them

    // Zoomed so that 10 dB are 40 pixels: every 10-dB step is its own decade of 1-dB ticks with
    // a label, below 0 dB too.
    d.valueZoom = 4.0;
    d.valuePosition = 0;
    std::vector<double> labels;
    for (const SpectrumTick& t : ValueAxisTicks(d))
        if (t.major)
            labels.push_back(t.value);
    EXPECT_NE(std::find(labels.begin(), labels.end(), -10.0), labels.end());
    EXPECT_NE(std::find(labels.begin(), labels.end(), 10.0), labels.end());
    EXPECT_EQ(std::count(labels.begin(), labels.end(), 0.0), 1);
}

} // namespace
