/*
 * Draws an analog bus as steps: each value's y is the low line plus the row parameter times its
 * code over the maximum code, reached by a vertical line at the last x and a horizontal line to
 * the new x. start must run first, since it sets the maximum code and the first y. Changes closer
 * than 19 units are gathered as columns of an envelope, kept in the label with DenseRun, and drawn
 * as one polygon when the run ends.
 */
#include "AnalogStepRowPainter.h"

#include "AnalogRowPainter.h"
#include "FastMath.h"

#include "kit/SignalLabel.h"

#include <algorithm>
#include <cmath>

namespace corvanta {
namespace {

void addColumn(SignalLabel& label, int x, int y) {
    label.EnvelopeX.push_back(static_cast<std::uint32_t>(x));
    label.EnvelopeUpper.push_back(static_cast<std::uint32_t>(y));
    label.EnvelopeLower.push_back(static_cast<std::uint32_t>(y));
}

} // namespace

void AnalogStepRowPainter::start(PaintContext& ctx, SignalLabel& label, double x0) const {
    label.AnalogMaxCode = AnalogRowPainter::maximumOf(label.BusValueText);
    const int ch = label.ClassIndex;
    // Only classes 0 and 1 have a last DC offset; other labels start at the low line.
    const int lastOffset = ch >= 0 && ch < 2 ? ctx.job.lastDcOffset[ch] : 0;
    label.LastY = label.RowEdge[ctx.row] + lastOffset;
    label.DenseRun = 0;
    label.EnvelopeX.clear();
    label.EnvelopeUpper.clear();
    label.EnvelopeLower.clear();
}

void AnalogStepRowPainter::segment(PaintContext& ctx, SignalLabel& label, const TraceSegment& seg) const {
    const std::int64_t maximum = label.AnalogMaxCode;
    if (maximum <= 0)
        return;
    const int r = ctx.row;
    const int x = truncToInt(seg.x);
    // Example: parameter 100, maximum 15, code 5 gives 33.3, so y is the low line plus 33.
    const double scaled = label.RowParam[r] / static_cast<double>(maximum) *
                          static_cast<double>(AnalogRowPainter::codeOf(label.BusValueText));
    const int y = label.RowEdge[r] + truncToInt(std::clamp(scaled, -1e9, 1e9));
    HimetricPainter& dc = ctx.dc;
    dc.setPen(label.BusPen);

    if (label.DenseRun) {
        if (x - label.LastX < EnvelopeLimit && !seg.final) {
            // A change 19 or more units past the current column opens a new one; a closer change
            // widens its upper and lower y.
            if (x - static_cast<int>(label.EnvelopeX.back()) >= EnvelopeLimit) {
                addColumn(label, x, y);
            } else {
                const int up = static_cast<int>(label.EnvelopeUpper.back());
                const int lo = static_cast<int>(label.EnvelopeLower.back());
                label.EnvelopeUpper.back() = static_cast<std::uint32_t>(std::max(up, y));
                label.EnvelopeLower.back() = static_cast<std::uint32_t>(std::min(lo, y));
            }
            label.LastX = x;
            label.LastY = y;
            return;
        }
        // The run ends with the last value held to x; the polygon is the upper edge right to left,
        // then the lower edge back.
        addColumn(label, label.LastX, y);
        addColumn(label, x, y);
        std::vector<QPointF> shape;
        const std::size_t n = label.EnvelopeX.size();
        for (std::size_t i = n; i-- > 0;)
            shape.emplace_back(static_cast<int>(label.EnvelopeX[i]), static_cast<int>(label.EnvelopeUpper[i]));
        for (std::size_t i = 0; i < n; ++i)
            shape.emplace_back(static_cast<int>(label.EnvelopeX[i]), static_cast<int>(label.EnvelopeLower[i]));
        dc.polygon(shape, true, label.BusColor);
        label.EnvelopeX.clear();
        label.EnvelopeUpper.clear();
        label.EnvelopeLower.clear();
        label.DenseRun = 0;
    } else if (x - label.LastX < EnvelopeLimit && !seg.final) {
        label.EnvelopeX.clear();
        label.EnvelopeUpper.clear();
        label.EnvelopeLower.clear();
        addColumn(label, label.LastX, label.LastY);
        addColumn(label, x, y);
        label.DenseRun = 1;
    } else {
        // Outside a run: a vertical step at the last x, then a horizontal line at the new y.
        dc.line(label.LastX, label.LastY, label.LastX, y);
        dc.lineTo(x, y);
    }
    label.LastX = x;
    label.LastY = y;
}

} // namespace corvanta
