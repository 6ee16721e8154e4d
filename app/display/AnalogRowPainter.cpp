/*
 * Turns a bus's bit text into an analog trace: codeOf and maximumOf read the code and its full
 * scale, valueY scales a code around the channel's last DC offset, start sets the centre and first
 * y, and segment draws each change. segment keeps its state in the label between calls: LastX and
 * LastY hold the previous point, PrevSampleX the x where the current value began, Clipped and
 * ClippedTop the side of the row the last point lay beyond, and the envelope vectors with DenseRun
 * a run of close samples. start must run before a row's first segment, since it sets
 * AnalogMaxCode.
 */
#include "AnalogRowPainter.h"

#include "FastMath.h"

#include "kit/SignalLabel.h"

#include <algorithm>
#include <cmath>

namespace corvanta {
namespace {

int truncX(double x) {
    return truncToInt(x);
}

// x where the line from (x1, y1) to (x2, y2) crosses the height yb.
double crossingX(double x1, double y1, double x2, double y2, double yb) {
    // A flat line never reaches another height; returning x2 avoids dividing by zero.
    if (y2 == y1)
        return x2;
    // Example: from (0, 0) to (10, 100) with yb 50 gives 0 + 50 * 10 / 100 = 5.
    return x1 + (yb - y1) * (x2 - x1) / (y2 - y1);
}

// A column starts with equal upper and lower y; later points in the same column widen it.
void addColumn(SignalLabel& label, int x, int y) {
    label.EnvelopeX.push_back(static_cast<std::uint32_t>(x));
    label.EnvelopeUpper.push_back(static_cast<std::uint32_t>(y));
    label.EnvelopeLower.push_back(static_cast<std::uint32_t>(y));
}

void clearEnvelope(SignalLabel& label) {
    label.EnvelopeX.clear();
    label.EnvelopeUpper.clear();
    label.EnvelopeLower.clear();
    label.DenseRun = 0;
}

} // namespace

std::int64_t AnalogRowPainter::codeOf(const std::string& text) {
    std::uint64_t code = 0;
    const char* p = text.data();
    const std::size_t n = text.size();
    // Only the last 63 characters are read, so the code stays non-negative; characters other than
    // '1' count as 0. Example: "0101" gives 5.
    for (std::size_t i = n > 63 ? n - 63 : 0; i < n; ++i)
        code = (code << 1) | static_cast<std::uint64_t>(p[i] == '1');
    return static_cast<std::int64_t>(code);
}

std::int64_t AnalogRowPainter::maximumOf(const std::string& text) {
    // Example: "0101" gives 15; an empty text gives 0, which start and segment treat as no value.
    const std::size_t n = std::min<std::size_t>(text.size(), 62);
    return (std::int64_t{1} << n) - 1;
}

AnalogRowPainter::Channel AnalogRowPainter::channelOf(const PaintContext& ctx, const SignalLabel& label) {
    Channel c;
    const int ch = label.ClassIndex;
    // Only classes 0 and 1 have channel settings; any other index keeps amplifier 1 and offsets 0.
    if (ch >= 0 && ch < 2) {
        c.amplifier = ctx.job.softAmplifier[ch];
        c.dcOffset = ctx.job.dcOffset[ch];
        c.lastDcOffset = ctx.job.lastDcOffset[ch];
    }
    return c;
}

int AnalogRowPainter::valueY(PaintContext& ctx, const SignalLabel& label, std::int64_t code) {
    PaintContext::AnalogScale& a = ctx.analogScale;
    const int h = label.RowParam[ctx.row];
    // The scale is recomputed only when the label, its maximum code or the row's wave height
    // changes; otherwise the cached factor and channel values are reused.
    if (a.label != &label || a.maximum != label.AnalogMaxCode || a.waveHeight != h) {
        const Channel ch = channelOf(ctx, label);
        a.label = &label;
        a.maximum = label.AnalogMaxCode;
        a.waveHeight = h;
        a.unitsPerCode = h * 1.25 / static_cast<double>(label.AnalogMaxCode);
        a.lastDcOffset = ch.lastDcOffset;
        a.amplifier = ch.amplifier;
    }
    const std::int64_t l = a.lastDcOffset;
    // The distance from the last DC offset is taken as a magnitude and the sign applied at the
    // end. Example: h 100, maximum 255, offset 0, code 255 gives d 125 and y = centre + 125.
    double d =
        code >= l ? a.unitsPerCode * static_cast<double>(code - l) : a.unitsPerCode * static_cast<double>(l - code);
    if (a.amplifier != 1.0)
        d *= a.amplifier;
    // Clamped before truncation so a large amplifier cannot overflow int.
    const int t = truncToInt(std::clamp(d, -1e9, 1e9));
    return code >= l ? label.AnalogCentre + t : label.AnalogCentre - t;
}

void AnalogRowPainter::start(PaintContext& ctx, SignalLabel& label, double x0) const {
    const int r = ctx.row;
    const int h = label.RowParam[r];
    label.AnalogMaxCode = maximumOf(label.BusValueText);
    label.Clipped = 0;
    label.ClippedTop = 0;
    clearEnvelope(label);
    if (label.AnalogMaxCode <= 0) {
        // A bus without bits has no value to scale (its maximum would divide by zero).
        label.AnalogCentre = 0;
        label.LastY = label.RowEdge[r];
        return;
    }
    const Channel ch = channelOf(ctx, label);
    const double k = h * 1.25 / static_cast<double>(label.AnalogMaxCode);
    // The DC offset in scaled units, less an eighth of the wave height. Example: h 100, maximum
    // 255, offset 0 gives 0 - trunc(12.5) = -12.
    label.AnalogCentre = static_cast<int>(std::trunc(k * ch.dcOffset)) - static_cast<int>(std::trunc(h * 0.25 * 0.5));
    int y = valueY(ctx, label, codeOf(label.BusValueText));
    // The first y is kept within the row: at most h for codes at or above the offset, at least 0
    // below it.
    if (codeOf(label.BusValueText) >= ch.lastDcOffset)
        y = std::min(y, h);
    else
        y = std::max(y, 0);
    label.LastY = label.RowEdge[r] + y;
}

void AnalogRowPainter::segment(PaintContext& ctx, SignalLabel& label, const TraceSegment& seg) const {
    const int x = truncX(seg.x);
    // Without a value only the sample x moves on, so the next valued segment starts from it.
    if (label.AnalogMaxCode <= 0) {
        label.PrevSampleX = x;
        return;
    }
    const int r = ctx.row;
    const int low2 = label.RowLow2[r];
    const int high = label.RowHigh[r];
    const int y = label.RowEdge[r] + valueY(ctx, label, codeOf(label.BusValueText));
    // y grows upward, so below RowLow2 is out at the bottom and above RowHigh out at the top.
    const bool outBottom = y < low2;
    const bool outTop = y > high;
    const bool out = outBottom || outTop;

    // The first segment draws nothing; it only records the point and its clip state for the next
    // line to start from.
    if (seg.first) {
        label.Clipped = out;
        label.ClippedTop = outTop;
        clearEnvelope(label);
        label.LastY = y;
        label.LastX = label.PrevSampleX;
        label.PrevSampleX = x;
        return;
    }

    HimetricPainter& dc = ctx.dc;
    // A zero or negative step (a recording without a sample step) holds nothing between samples.
    const double s = ctx.job.sampleStep > 0 ? ctx.job.sampleStep : 0.0;
    const int mode = ctx.job.drawLineMode;
    const int p = label.PrevSampleX;
    const bool prevOut = label.Clipped;
    const bool prevTop = label.ClippedTop;
    const double lastX = label.LastX;
    const double lastY = label.LastY;
    const int boundNew = outTop ? high : low2;
    const int boundPrev = prevTop ? high : low2;
    bool drewBothIn = false;

    auto dash = [&](double dx, double dy) { dc.line(truncX(dx), dy, truncX(dx) + DashLength, dy); };
    // The hold of the previous value up to P - S; returns where it ends.
    auto hold = [&](bool everyStep) -> double {
        // The previous value is held flat to one sample step before the new sample; a shorter gap
        // draws no hold.
        if (!(lastX < p - s))
            return lastX;
        if (mode == 0) {
            dc.line(truncX(lastX), lastY, truncX(p - s), lastY);
        } else if (lastX + s <= p - s) {
            if (!everyStep || s <= 0) {
                dash(lastX + s, lastY); // without a step every dash would fall on the first
            } else {
                // The last dash start not past p - s. Example: lastX 0, s 30, p 100 gives p - s 70
                // and lastStart 60.
                const double lastStart = lastX + std::floor((p - s - lastX) / s) * s;
                if (s < dc.unitsX(1) + 1) // dashes closer than a pixel make one line
                    dc.line(truncX(lastX + s), lastY, truncX(lastStart) + DashLength, lastY);
                else
                    for (double dx = lastX + s; dx <= p - s; dx += s)
                        dash(dx, lastY);
            }
        }
        return p - s;
    };

    if (label.DenseRun) {
        if (!out && p - lastX < EnvelopeLimit && !seg.final) {
            // A point 19 or more units past the current column opens a new one; a closer point
            // widens the column. Example: column at 100, p 110 widens it, p 119 opens one.
            if (p - static_cast<int>(label.EnvelopeX.back()) > EnvelopeLimit - 1) {
                addColumn(label, p, y);
            } else {
                const int up = static_cast<int>(label.EnvelopeUpper.back());
                const int lo = static_cast<int>(label.EnvelopeLower.back());
                label.EnvelopeUpper.back() = static_cast<std::uint32_t>(std::max(up, y));
                label.EnvelopeLower.back() = static_cast<std::uint32_t>(std::min(lo, y));
            }
            label.LastX = p;
            label.LastY = y;
            label.PrevSampleX = x;
            return;
        }
        // The envelope ends: its hold, the way out of the row or the new point, then one shape.
        dc.setPen(label.BusPen);
        double holdEnd = lastX;
        if (lastX < p - s) {
            addColumn(label, truncX(lastX), static_cast<int>(lastY));
            addColumn(label, truncX(p - s), static_cast<int>(lastY));
            holdEnd = p - s;
        }
        // A point outside ends the envelope at the boundary crossing, not at the point.
        if (out)
            addColumn(label, truncX(crossingX(holdEnd, lastY, p, y, boundNew)), boundNew);
        else
            addColumn(label, p, y);
        std::vector<QPointF> shape;
        const std::size_t n = label.EnvelopeX.size();
        shape.reserve(2 * n);
        // Upper edge right to left, then lower edge left to right, so the points go once around
        // the outline.
        for (std::size_t i = n; i-- > 0;)
            shape.emplace_back(static_cast<int>(label.EnvelopeX[i]), static_cast<int>(label.EnvelopeUpper[i]));
        for (std::size_t i = 0; i < n; ++i)
            shape.emplace_back(static_cast<int>(label.EnvelopeX[i]), static_cast<int>(label.EnvelopeLower[i]));
        dc.polygon(shape, mode == 0, label.BusColor);
        clearEnvelope(label);
        drewBothIn = !out;
    } else if (!prevOut && !out && p - lastX < EnvelopeLimit && !seg.final) {
        clearEnvelope(label);
        addColumn(label, truncX(lastX), static_cast<int>(lastY));
        addColumn(label, p, y);
        label.DenseRun = 1;
        label.LastX = p;
        label.LastY = y;
        label.PrevSampleX = x;
        return;
    } else if (!prevOut && !out) {
        dc.setPen(label.BusPen);
        const double holdEnd = hold(false);
        if (mode == 0) {
            if (holdEnd == lastX)
                dc.moveTo(truncX(lastX), lastY);
            dc.lineTo(p, y);
        } else {
            dash(p, y);
        }
        drewBothIn = true;
    } else if (!prevOut && out) {
        dc.setPen(label.BusPen);
        const double holdEnd = hold(true);
        dc.line(truncX(holdEnd), lastY, truncX(crossingX(holdEnd, lastY, p, y, boundNew)), boundNew);
    } else if (prevOut && !out) {
        dc.setPen(label.BusPen);
        dc.line(truncX(crossingX(p - s, lastY, p, y, boundPrev)), boundPrev, p, y);
    } else if (outTop != prevTop) {
        dc.setPen(label.BusPen);
        dc.line(truncX(crossingX(p - s, lastY, p, y, boundPrev)), boundPrev,
                truncX(crossingX(p - s, lastY, p, y, boundNew)), boundNew);
    }

    label.LastX = p;
    label.LastY = y;
    label.Clipped = out;
    label.ClippedTop = outTop;

    // On the final segment, when the last line ended inside the row, the new value is held to one
    // step before the segment's end.
    if (seg.final && drewBothIn && static_cast<double>(x) - p > s) { // x and p may lie at the int limits
        dc.setPen(label.BusPen);
        if (mode == 0)
            dc.line(p, y, truncX(x - s), y);
        else if (p + s <= x - s)
            dash(p + s, y);
    }
    label.PrevSampleX = x;
}

void AnalogRowPainter::paintMarkers(PaintContext& ctx, SignalLabel& label, const RowBackground& bg,
                                    const CursorMarkerAccess& access) const {
    std::vector<int> drawnAt; // pixel rows of this label's markers so far
    for (const VoltageCursorMark& c : bg.cursors) {
        if (c.signal != &label)
            continue;
        const int y = ctx.dc.py(c.yOffset);
        int x = 0;
        // Each earlier marker within 9 pixels pushes this one 4 pixels right. Example: rows 100,
        // 105 and 200 give x 0, 4 and 0.
        for (int earlier : drawnAt)
            if (std::abs(earlier - y) <= 9)
                x += 4;
        drawnAt.push_back(y);
        if (access.image) {
            const QImage image = access.image(c.imageIndex);
            if (!image.isNull())
                ctx.dc.painter().drawImage(QPoint(x, y - 4), image);
        }
        if (access.setXOffset)
            access.setXOffset(c.index, ctx.dc.unitsX(x + 4));
    }
}

} // namespace corvanta
