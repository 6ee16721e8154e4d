#pragma once
#include "SpectrumEngine.h"

#include <cstdint>
#include <vector>

namespace corvanta {

// The geometry of the spectrum plot: where bins, values and ticks go in the plot's memory bitmap
// (origin at the plot's top-left corner, y growing downwards), the value range of the vertical
// scroll bar, the zoom steps, and the lines of a curve. Engine code: no widgets.

inline constexpr int SpectrumBinsLeft = 60;           // x of the first shown bin
inline constexpr int SpectrumValueAxisX = 50;         // x of the value axis line
inline constexpr int SpectrumFrequencyAxisRaise = 25; // frequency axis line above the drawing bottom
inline constexpr int SpectrumBaseRaise = 35;          // value base line (and clip line) above it

// One drawing's mapping. width and height are the plot rectangle's; the drawing rectangle is it
// inset by one pixel, so its bottom Bd is height - 1 and its right edge width - 1.
struct SpectrumMapping {
    int width = 0;
    int height = 0;
    int half = 0;                   // N/2: the bins shown
    double sampleRate = 0.0;        // samples per second
    double frequencyZoom = 1.0;     // zx: pixels per bin
    double valueZoom = 1.0;         // zy: pixels per magnitude unit (or per dB)
    std::int64_t firstBin = 0;      // s: the horizontal scroll position
    std::int64_t valuePosition = 0; // p: the vertical scroll position
    std::int64_t valueMaximum = 0;  // the value range's maximum
    int unit = UnitRms;

    int drawBottom() const { return height - 1; }
    int drawRight() const { return width - 1; }
    // The clip line: nothing of the curve is drawn below it.
    int baseLine() const { return drawBottom() - SpectrumBaseRaise; }
    int frequencyAxisY() const { return drawBottom() - SpectrumFrequencyAxisRaise; }

    double xOfBin(double bin) const;
    // The frequency (Hz) at a pixel column: 0 left of the first bin or without bins.
    double frequencyAtX(int x) const;
    // The frequency (Hz) of a bin count (axis labels).
    double frequencyOfBins(double bins) const;
    // The pixel row of a magnitude in the unit.
    double yOfMagnitude(double magnitude) const;
    // The read-out at a pixel row: in dBV the dB value, otherwise the AD-relative level (the
    // magnitude / (N/2)) that the channel's difference conversion turns into volts. Rows less than
    // 35 pixels above the plot bottom read 0.
    double readoutAtY(int y) const;
};

// The value range of the vertical scroll bar (64-bit values).
struct SpectrumValueRange {
    std::int64_t minimum = 0;
    std::int64_t maximum = 0;
    std::int64_t position = 0;
};

// After a computation: rebuilds the range when the extremes leave it (or on a rescale request).
//   candidate: dBV symmetric about 0 (-2E .. 2E, E the larger of |trunc max| and |trunc min|; the
//   lower end 2 trunc of the smaller-magnitude extreme when that one is positive; +-2(H - 35)
//   when 2E fits into H - 35); RMS and Vp-p 0 .. trunc max.
//   rebuilt when candidate max > maximum / zy, candidate min < minimum / zy or on request: dBV on
//   request trunc(candidate x zy) (+-2(H - 35) when the maximum fits), position kept; otherwise
//   0 .. trunc(candidate max x zy), the position keeping its distance from the maximum.
// True when the vertical bar is needed: the range does not fit into H - 35 pixels.
bool UpdateValueRange(SpectrumValueRange& range, int unit, const SpectrumExtremes& extremes, double valueZoom,
                      int plotHeight, bool rescale);

// The zoom of both axes and which one the zoom buttons act on.
struct SpectrumZoom {
    static constexpr double ValueMaximum = 256.0;
    static constexpr double ValueMinimum = 1.0 / 64.0;
    static constexpr double FrequencyMaximum = 8.0;
    static constexpr double FrequencyMinimum = 1.0 / 2560.0;
    enum Axis : int { ValueAxis = 0, FrequencyAxis = 1 };

    int axis = ValueAxis;
    double value = 1.0;
    double frequency = 1.0;

    double selected() const { return axis == FrequencyAxis ? frequency : value; }
    bool canZoomIn() const;
    bool canZoomOut() const;
    // Doubles (halves) the selected axis's zoom, held at its limits (1/2560 is no power of two:
    // the last step out stops there); returns the factor applied (1 at a limit).
    double zoomIn();
    double zoomOut();
};

// A 64-bit value scaled by a zoom factor (the scroll ranges follow the zoom), truncated.
std::int64_t ScaleByZoom(std::int64_t value, double factor);

struct SpectrumLine {
    double x1, y1, x2, y2;
};

// The curve of the bins s .. N/2 - 1, stopping where a bin would reach the drawing's right edge.
// Consecutive bins are joined; bins that fall onto one pixel column become one vertical line from
// their lowest to their highest row, followed by the line to the next column. Only what lies
// above the clip line is drawn: a pair with one point below it is drawn from the point above to
// the clip line at the other point's x, a pair with both below is not drawn.
std::vector<SpectrumLine> SpectrumCurveLines(const double* magnitudes, const SpectrumMapping& mapping);

// One tick of an axis: a line across the axis at `position` (x on the frequency axis, y on the
// value axis) from `from` to `to` (y, respectively x). Major ticks carry a label of `value`: bins
// on the frequency axis (frequencyOfBins gives hertz), magnitude units in RMS and Vp-p (value /
// (N/2) is the AD-relative level), dB in dBV.
struct SpectrumTick {
    double position = 0.0;
    int from = 0;
    int to = 0;
    bool major = false;
    double value = 0.0;
};

// Ticks are laid out in decades of ten steps; a decade whose step is wider than 20 pixels draws
// each step as a decade one tenth as fine. Only ticks within the plot are given.
//   Frequency axis: from 0 at x = 60 - s zx in major steps of N/20 bins up to N/2; steps N/200.
//   Value axis: RMS and Vp-p from 0 upwards in major steps of N/20 up to the range maximum;
//   dBV from 0 dB upwards and downwards in decades of ten 10-dB steps.
std::vector<SpectrumTick> FrequencyAxisTicks(const SpectrumMapping& mapping);
std::vector<SpectrumTick> ValueAxisTicks(const SpectrumMapping& mapping);

} // namespace corvanta
