/*
 * Turns one spectrum's state into plot geometry. SpectrumMapping converts between bins, magnitudes
 * and bitmap pixels. UpdateValueRange keeps the vertical scroll range, counted in pixels
 * (magnitudes times valueZoom), around the latest extremes. SpectrumZoom doubles or halves one
 * axis and reports the factor, which ScaleByZoom applies to scroll values. SpectrumCurveLines and
 * the two tick builders read a filled-in SpectrumMapping and return line lists for the drawing
 * code, clipped to the base line and to the plot.
 */
#include "SpectrumPlot.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace corvanta {

namespace {

// trunc of a double into 64 bits, held well inside the range (not-a-number gives 0).
std::int64_t truncated(double v) {
    // 4e18 lies below 2^63 (about 9.22e18), so the cast is defined for every clamped value,
    // infinities included. Doubling a result, as UpdateValueRange does, stays within 64 bits too.
    constexpr double kLimit = 4.0e18;
    // Only not-a-number compares unequal to itself.
    if (!(v == v))
        return 0;
    return static_cast<std::int64_t>(std::clamp(v, -kLimit, kLimit));
}

// Pixel rows far outside the plot are held here, so lines stay finite.
constexpr double kFarRow = 1.0e7;

double heldRow(double y) {
    // A not-a-number row counts as far below the plot, so CurveBuilder treats it as below the clip
    // line.
    if (!(y == y))
        return kFarRow;
    return std::clamp(y, -kFarRow, kFarRow);
}

} // namespace

// ---- Mapping -----------------------------------------------------------------------------------

double SpectrumMapping::xOfBin(double bin) const {
    // Example: firstBin 100 and zoom 0.5 put bin 140 at 60 + 40 × 0.5 = 80.
    return SpectrumBinsLeft + (bin - static_cast<double>(firstBin)) * frequencyZoom;
}

// Reverses xOfBin and passes the fractional bin to frequencyOfBins: x = 80 with firstBin 100 and
// zoom 0.5 gives bin 140.
double SpectrumMapping::frequencyAtX(int x) const {
    if (x <= SpectrumBinsLeft || half == 0 || frequencyZoom <= 0.0)
        return 0.0;
    return frequencyOfBins((x - SpectrumBinsLeft) / frequencyZoom + static_cast<double>(firstBin));
}

double SpectrumMapping::frequencyOfBins(double bins) const {
    // N = 2 half bins span the sample rate, so each bin is sampleRate / N hertz: half 1024 at 2048
    // samples per second gives 1 Hz per bin.
    return half == 0 ? 0.0 : bins * sampleRate / half * 0.5;
}

// When the position equals the range maximum, magnitude 0 lands on the base line: bd 400 gives row
// 365, and zoom 2 lifts magnitude 50 to row 265.
double SpectrumMapping::yOfMagnitude(double magnitude) const {
    const int bd = drawBottom();
    // In dBV, 0 dB sits at the integer middle of the drawing, raised by 35 pixels and by the
    // scroll position: height 401 gives 400 - 200 - 35 = 165 at position 0.
    if (unit == UnitDbvRms)
        return bd - bd / 2 - static_cast<double>(valuePosition) - SpectrumBaseRaise - magnitude * valueZoom;
    // The range and the position count pixels already (the range is the magnitudes' times zy),
    // so a scroll step moves the drawing by its own number of pixels at every zoom.
    return (bd - SpectrumBaseRaise) + static_cast<double>(valueMaximum - valuePosition) - magnitude * valueZoom;
}

// Solves a row formula like yOfMagnitude's for the value, counting from height. Outside dBV it
// also divides by half, which gives a level rather than a magnitude.
double SpectrumMapping::readoutAtY(int y) const {
    const int bp = height;
    // A non-positive zoom reads 0, because it would otherwise divide by zero or flip the sign.
    if (bp - y < SpectrumBaseRaise || valueZoom <= 0.0)
        return 0.0;
    if (unit == UnitDbvRms)
        return (bp - bp / 2 - static_cast<double>(valuePosition) - SpectrumBaseRaise - y) / valueZoom;
    if (half == 0)
        return 0.0;
    return (static_cast<double>(valueMaximum - valuePosition) + (bp - y) - SpectrumBaseRaise) / half / valueZoom;
}

// ---- Value range -------------------------------------------------------------------------------

bool UpdateValueRange(SpectrumValueRange& range, int unit, const SpectrumExtremes& extremes, double valueZoom,
                      int plotHeight, bool rescale) {
    // room is the height above the base line; a range spanning more than this needs the scroll
    // bar.
    const std::int64_t room = plotHeight - SpectrumBaseRaise;
    std::int64_t low = 0;
    std::int64_t high = 0;
    if (unit == UnitDbvRms) {
        const std::int64_t top = truncated(extremes.maximum);
        const std::int64_t bottom = truncated(extremes.minimum);
        // Example: maximum -3.7 and minimum -120.4 truncate to -3 and -120, so e is 120 and the
        // candidate is -240 .. 240.
        const std::int64_t e = std::max(std::llabs(top), std::llabs(bottom));
        low = -2 * e;
        high = 2 * e;
        // On equal magnitudes top is taken. Only a positive smaller extreme lifts the lower end,
        // so extremes 40 and 10 give 20 .. 80.
        const std::int64_t smaller = std::llabs(top) <= std::llabs(bottom) ? top : bottom;
        if (smaller > 0)
            low = 2 * smaller;
        // A candidate that fits the room is widened to ±2 room: with room 365, the -240 .. 240
        // above becomes -730 .. 730.
        if (2 * e <= room) {
            low = -2 * room;
            high = 2 * room;
        }
    } else {
        high = truncated(extremes.maximum);
    }

    // The range counts pixels, so it is divided by the zoom before it is compared with magnitudes;
    // a non-positive zoom counts as 1.
    const double zoom = valueZoom > 0.0 ? valueZoom : 1.0;
    if (static_cast<double>(high) > static_cast<double>(range.maximum) / zoom ||
        static_cast<double>(low) < static_cast<double>(range.minimum) / zoom || rescale) {
        if (unit == UnitDbvRms && rescale) {
            range.minimum = truncated(static_cast<double>(low) * zoom);
            range.maximum = truncated(static_cast<double>(high) * zoom);
            // The rescaled maximum is compared with the room directly, in pixels, without dividing
            // by the zoom.
            if (range.maximum <= room) {
                range.minimum = -2 * room;
                range.maximum = 2 * room;
            }
        } else {
            // Keeps the position's offset from the top: maximum 500 and position 400 are rebuilt
            // by candidate 300 at zoom 2 into maximum 600 and position 500. For dBV without a
            // rescale request, this branch also sets the minimum to 0.
            const std::int64_t distance = range.maximum - range.position;
            range.minimum = 0;
            range.maximum = truncated(static_cast<double>(high) * zoom);
            range.position = range.maximum - distance;
        }
        // std::clamp needs a lower bound not above the upper one, hence the min; the position ends
        // inside the new range.
        range.position = std::clamp(range.position, std::min(range.minimum, range.maximum), range.maximum);
    }
    return range.maximum - range.minimum > room;
}

// ---- Zoom --------------------------------------------------------------------------------------

bool SpectrumZoom::canZoomIn() const {
    return axis == FrequencyAxis ? frequency < FrequencyMaximum : value < ValueMaximum;
}

bool SpectrumZoom::canZoomOut() const {
    return axis == FrequencyAxis ? frequency > FrequencyMinimum : value > ValueMinimum;
}

double SpectrumZoom::zoomIn() {
    if (!canZoomIn())
        return 1.0;
    double& zoom = axis == FrequencyAxis ? frequency : value;
    const double before = zoom;
    // Doubling stops at the limit: a value zoom of 128 becomes 256 with factor 2, and the next
    // call returns 1 through canZoomIn.
    zoom = std::min(zoom * 2.0, axis == FrequencyAxis ? FrequencyMaximum : ValueMaximum);
    return zoom / before;
}

double SpectrumZoom::zoomOut() {
    if (!canZoomOut())
        return 1.0;
    double& zoom = axis == FrequencyAxis ? frequency : value;
    const double before = zoom;
    // From 1/2048 a halving would give 1/4096, so the frequency zoom stops at 1/2560 and the
    // returned factor is 0.8.
    zoom = std::max(zoom / 2.0, axis == FrequencyAxis ? FrequencyMinimum : ValueMinimum);
    return zoom / before;
}

std::int64_t ScaleByZoom(std::int64_t value, double factor) {
    // Goes through truncated, so an overflowing product stops at ±4e18 and not-a-number gives 0.
    return truncated(static_cast<double>(value) * factor);
}

// ---- Curve -------------------------------------------------------------------------------------

namespace {

class CurveBuilder {
public:
    // Holds the caller's vector by reference and appends to it, so that vector must outlive the
    // builder.
    CurveBuilder(std::vector<SpectrumLine>& out, double clip) : m_out(out), m_clip(clip) {}

    // Two consecutive points (rows grow downwards: "below the clip line" is a larger row).
    void pair(double x1, double y1, double x2, double y2) {
        const bool below1 = y1 > m_clip;
        const bool below2 = y2 > m_clip;
        if (below1 && below2)
            return;
        // Clip 365: points (80, 300) and (81, 400) give the line from (80, 300) to (81, 365); the
        // point above always comes first.
        if (below1)
            m_out.push_back({x2, y2, x1, m_clip});
        else if (below2)
            m_out.push_back({x1, y1, x2, m_clip});
        else
            m_out.push_back({x1, y1, x2, y2});
    }
    // The bins of one pixel column, from the lowest to the highest row.
    void column(double x, double top, double bottom) {
        // A column of a single row adds no line. A top below the clip line puts the whole column
        // below it.
        if (top == bottom || top > m_clip)
            return;
        m_out.push_back({x, top, x, std::min(bottom, m_clip)});
    }

private:
    std::vector<SpectrumLine>& m_out;
    double m_clip;
};

} // namespace

std::vector<SpectrumLine> SpectrumCurveLines(const double* magnitudes, const SpectrumMapping& mapping) {
    std::vector<SpectrumLine> lines;
    const std::int64_t s = mapping.firstBin;
    // last is half - 2 because each step reads bin k + 1, so magnitudes needs half entries. A half
    // below 2, or a firstBin beyond last, gives no lines.
    const std::int64_t last = static_cast<std::int64_t>(mapping.half) - 2;
    if (!magnitudes || s < 0 || s > last)
        return lines;
    CurveBuilder curve(lines, mapping.baseLine());
    // Columns are floored so that bins falling into one pixel column compare equal; rows are
    // truncated, then held finite by heldRow.
    const auto xAt = [&](std::int64_t k) { return std::floor(mapping.xOfBin(static_cast<double>(k))); };
    const auto yAt = [&](std::int64_t k) { return heldRow(std::trunc(mapping.yOfMagnitude(magnitudes[k]))); };

    double columnX = xAt(s);
    double lastY = yAt(s);
    double top = lastY;
    double bottom = lastY;
    for (std::int64_t k = s; k <= last; ++k) {
        const double x2 = xAt(k + 1);
        // Stops before the drawing's right edge, so no line reaches it.
        if (x2 >= mapping.drawRight())
            break;
        const double y2 = yAt(k + 1);
        // Bins in the current column only widen its top and bottom. lastY follows the latest bin,
        // so the joining line starts from the column's last bin. Example: zoom 0.25 puts four bins
        // into each column.
        if (x2 == columnX) {
            top = std::min(top, y2);
            bottom = std::max(bottom, y2);
            lastY = y2;
            continue;
        }
        // The finished column's vertical line is added before the line into the next column.
        curve.column(columnX, top, bottom);
        curve.pair(columnX, lastY, x2, y2);
        columnX = x2;
        lastY = top = bottom = y2;
    }
    // The last column is still pending when the loop ends or breaks.
    curve.column(columnX, top, bottom);
    return lines;
}

// ---- Axes --------------------------------------------------------------------------------------

namespace {

// One axis for the decade layout: ticks at positions from `low` to `high` (pixels along the axis).
struct AxisLayout {
    double low = 0.0;
    double high = 0.0;
    bool frequency = true;
    int axisLine = 0; // y of the frequency axis, x of the value axis
};

// kMaxDepth caps the subdivision in decade; kWideStep is the step width in pixels above which a
// decade is split.
constexpr int kMaxDepth = 12;
constexpr double kWideStep = 20.0;

void addTick(const AxisLayout& axis, std::vector<SpectrumTick>& out, double position, int length, bool major,
             double value) {
    SpectrumTick t;
    t.position = position;
    t.major = major;
    t.value = value;
    if (axis.frequency) {
        // Upwards from the axis; a major tick also reaches 5 pixels below it.
        t.from = major ? axis.axisLine + 5 : axis.axisLine;
        // A major tick ends 10 pixels from the axis whatever length is given; only minor ticks use
        // length.
        t.to = axis.axisLine - (major ? 10 : length);
    } else {
        // To the right of the axis; a major tick also reaches 5 pixels left of it.
        t.from = major ? axis.axisLine - 5 : axis.axisLine;
        t.to = axis.axisLine + (major ? 10 : length);
    }
    out.push_back(t);
}

// A decade: ten ticks from value v0 at position p0, each step dv in value and dp in pixels.
void decade(const AxisLayout& axis, std::vector<SpectrumTick>& out, double v0, double p0, double dv, double dp,
            int depth, bool skipFirst) {
    const double q = std::fabs(dp);
    // A zero, not-a-number or infinite step gives no usable positions, so the decade is dropped.
    if (!(q > 0.0) || !std::isfinite(q))
        return;
    const double end = p0 + 10.0 * dp;
    // A decade wholly outside low .. high is skipped before any subdivision, so the recursion only
    // descends into visible parts.
    if (std::max(p0, end) < axis.low || std::min(p0, end) > axis.high)
        return;
    // Example: a 40.96-pixel step is split into ten decades of 4.096-pixel steps, each with its
    // own labelled start; only the first sub-decade inherits skipFirst.
    if (q > kWideStep && depth < kMaxDepth) {
        for (int t = 0; t < 10; ++t)
            decade(axis, out, v0 + t * dv, p0 + t * dp, dv / 10.0, dp / 10.0, depth + 1, skipFirst && t == 0);
        return;
    }
    for (int t = skipFirst ? 1 : 0; t < 10; ++t) {
        const double p = p0 + t * dp;
        if (p < axis.low || p > axis.high)
            continue;
        // Only the decade's start is major and labelled. The middle step gets 10 pixels above
        // 2-pixel steps, and otherwise 5 pixels, except on the value axis below 1 pixel. The other
        // steps appear only above 2 pixels.
        if (t == 0) {
            addTick(axis, out, p, 10, true, v0);
        } else if (t == 5) {
            if (q > 2.0)
                addTick(axis, out, p, 10, false, 0.0);
            else if (axis.frequency || q >= 1.0)
                addTick(axis, out, p, 5, false, 0.0);
        } else if (q > 2.0) {
            addTick(axis, out, p, 5, false, 0.0);
        }
    }
}

} // namespace

std::vector<SpectrumTick> FrequencyAxisTicks(const SpectrumMapping& m) {
    std::vector<SpectrumTick> ticks;
    if (m.half <= 0 || m.frequencyZoom <= 0.0)
        return ticks;
    AxisLayout axis;
    axis.low = SpectrumBinsLeft;
    axis.high = m.drawRight();
    axis.frequency = true;
    axis.axisLine = m.frequencyAxisY();
    // With half 1024, n is 2048: majors fall every 102.4 bins and steps every 10.24 bins. At zoom
    // 1 a step is 10.24 pixels and is drawn directly; at zoom 4 it is 40.96 pixels and is split.
    const double n = 2.0 * m.half;
    const double major = n / 20.0;
    const double minor = n / 200.0;
    for (int j = 0; j < 10; ++j)
        decade(axis, ticks, j * major, m.xOfBin(j * major), minor, minor * m.frequencyZoom, 0, false);
    // The ten decades reach half only as their open end, so the major tick at half is added alone.
    const double endX = m.xOfBin(m.half);
    if (endX >= axis.low && endX <= axis.high)
        addTick(axis, ticks, endX, 10, true, m.half);
    return ticks;
}

std::vector<SpectrumTick> ValueAxisTicks(const SpectrumMapping& m) {
    std::vector<SpectrumTick> ticks;
    if (m.valueZoom <= 0.0)
        return ticks;
    AxisLayout axis;
    axis.low = 1.0;
    axis.high = m.baseLine();
    axis.frequency = false;
    axis.axisLine = SpectrumValueAxisX;
    const double zy = m.valueZoom;
    if (m.unit == UnitDbvRms) {
        // Decades of 100 dB, each ten 10-dB steps; from 0 dB up and down as far as the plot goes.
        const double zero = m.yOfMagnitude(0.0);
        const double span = 100.0 * zy;
        const auto bound = [](double v) { return static_cast<int>(std::clamp(v, 0.0, 1.0e4)); };
        // Decade d covers the span from d span to (d + 1) span away from zero; the bounds pick
        // each d that meets low .. high, clamped to 0 .. 10000. Example: zero 165, low 1, high
        // 365, zoom 1 give upward d 0 and 1 (0 and 100 dB) and downward d 0 to 2 (-100 dB at 265,
        // -200 dB at 365).
        const int firstUp = bound(std::floor((zero - axis.high) / span));
        const int endUp = bound(std::floor((zero - axis.low) / span) + 1.0);
        const int firstDown = bound(std::floor((axis.low - zero) / span));
        const int endDown = bound(std::floor((axis.high - zero) / span) + 1.0);
        for (int d = firstUp; d < endUp; ++d)
            decade(axis, ticks, 100.0 * d, zero - d * span, 10.0, -10.0 * zy, 0, false);
        // The 0-dB tick belongs to the first upward decade.
        for (int d = firstDown; d < endDown; ++d)
            decade(axis, ticks, -100.0 * d, zero + d * span, -10.0, 10.0 * zy, 0, d == 0);
        return ticks;
    }
    if (m.half <= 0)
        return ticks;
    const double n = 2.0 * m.half;
    const double major = n / 20.0;
    const double minor = n / 200.0;
    // valueMaximum counts pixels, so dividing by the zoom gives the top in magnitude units.
    const double top = static_cast<double>(m.valueMaximum) / zy;
    const double zero = m.yOfMagnitude(0.0);
    // Example: half 1024, maximum 1000 and zoom 2 give top 500 and majors 4. That means decades
    // from 0, 102.4, 204.8 and 307.2, then a lone tick at 409.6.
    const double majors = std::clamp(std::floor(top / major), 0.0, 1.0e4);
    for (int j = 0; j <= static_cast<int>(majors); ++j) {
        const double v = j * major;
        if (j == static_cast<int>(majors)) {
            // The last major tick alone, without a decade above the maximum.
            const double y = m.yOfMagnitude(v);
            if (y >= axis.low && y <= axis.high)
                addTick(axis, ticks, y, 10, true, v);
            break;
        }
        decade(axis, ticks, v, zero - v * zy, minor, -minor * zy, 0, false);
    }
    return ticks;
}

} // namespace corvanta
