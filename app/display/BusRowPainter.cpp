/*
 * Draws a logic bus one cell per value: segment takes the label's value text from the last x to
 * seg.x, chooses pen and outline by cellKind, and writes the value inside cells wider than 100
 * units. Changes less than 50 units apart are gathered into a dense run, tracked by DenseRun and
 * DenseStartX in the label, and filled as one block when the run ends. Every cell ends at the
 * row's middle, where the next cell starts.
 */
#include "BusRowPainter.h"

#include "kit/SignalLabel.h"
#include "text/PatternText.h"

namespace corvanta {

int BusRowPainter::edgeWidth(double cellWidth) {
    // Example: a 120-unit cell gets edges 40 units wide.
    if (cellWidth < 80)
        return 20;
    if (cellWidth < 160)
        return 40;
    return 80;
}

std::string BusRowPainter::cellKind(const std::string& text) {
    if (text.empty())
        return {};
    // Examples: "0000" gives "0u", "01z1" gives "z", "0x1" gives "x", "0101" gives "b"; 'z' is
    // looked for before 'x', so "xz" gives "z".
    if (text.find_first_not_of(text[0]) == std::string::npos) {
        switch (text[0]) {
        case '0':
        case '1':
        case 'x':
        case 'z':
            return std::string(1, text[0]) + "u";
        default:
            break;
        }
    }
    if (text.find('z') != std::string::npos)
        return "z";
    if (text.find('x') != std::string::npos)
        return "x";
    if (text.find_first_of("01") != std::string::npos)
        return "b";
    return {};
}

void BusRowPainter::start(PaintContext& ctx, SignalLabel& label, double x0) const {
    label.LastY = label.RowEdge[ctx.row];
}

void BusRowPainter::segment(PaintContext& ctx, SignalLabel& label, const TraceSegment& seg) const {
    const std::string& text = label.BusValueText;
    if (text.empty())
        return;
    const double x = seg.x;
    const int r = ctx.row;

    // A narrow cell opens a run but is still drawn; later cells within 50 units of the previous
    // change only move DenseStartX.
    if (!label.DenseRun && x - label.LastX < DenseLimit && !seg.final) {
        label.DenseRun = 1;
        label.DenseStartX = x;
    } else if (label.DenseRun && !seg.final && x - label.DenseStartX < DenseLimit) {
        label.DenseStartX = x;
        return;
    } else {
        // The block fills from the run's first x to its last change, and this cell is then drawn
        // from there.
        if (label.DenseRun) {
            ctx.dc.fillRect(label.LastX, label.RowHigh[r], label.DenseStartX, label.RowLow2[r], label.BusColor);
            label.LastX = static_cast<int>(label.DenseStartX);
        }
        label.DenseRun = 0;
        label.DenseStartX = x;
    }

    const double lastX = label.LastX;
    const double e = edgeWidth(x - lastX);
    const int low = label.RowEdge[r];
    const int h = label.RowParam[r];
    const int high = low + h;
    const int mid = low + h / 2;
    const std::string kind = cellKind(text);
    bool filled = false;

    if (kind == "0u" || kind == "1u") {
        const int y = kind[0] == '0' ? low : high;
        ctx.dc.setPen(kind[0] == '0' ? label.LowPen : label.HighPen);
        // The first cell starts on its own level; later cells start from the previous cell's end.
        ctx.dc.moveTo(lastX, seg.first ? y : label.LastY);
        ctx.dc.polyline({{lastX + e, double(y)}, {x - e, double(y)}, {x, double(mid)}});
    } else if (kind == "xu" || kind == "zu") {
        ctx.dc.setPen(kind[0] == 'x' ? label.UPen : label.ZPen);
        ctx.dc.moveTo(lastX, seg.first ? mid : label.LastY);
        ctx.dc.polyline({{lastX, double(mid)}, {x, double(mid)}});
    } else {
        if (kind == "z")
            ctx.dc.setPen(label.ZPen);
        else if (kind == "x")
            ctx.dc.setPen(label.UPen);
        else if (kind == "b")
            ctx.dc.setPen(label.BusPen);
        std::vector<QPointF> outline;
        // The first cell is open on its left side; later cells start and end at the previous
        // cell's end point, closing the hexagon.
        if (seg.first)
            outline = {{lastX, double(low)},
                       {x - e, double(low)},
                       {x, double(mid)},
                       {x - e, double(high)},
                       {lastX, double(high)}};
        else
            outline = {
                {lastX, double(label.LastY)}, {lastX + e, double(high)}, {x - e, double(high)},       {x, double(mid)},
                {x - e, double(low)},         {lastX + e, double(low)},  {lastX, double(label.LastY)}};
        // The fill is drawn before the outline so the outline lies on top.
        if (label.Fill) {
            filled = true;
            ctx.dc.polygon(outline, false, label.BusFillColor);
        }
        ctx.dc.moveTo(outline.front().x(), outline.front().y());
        ctx.dc.polyline(std::vector<QPointF>(outline.begin() + 1, outline.end()));
    }
    label.LastX = static_cast<int>(x);
    label.LastY = mid;

    if (x - lastX > 100) {
        std::string value;
        // The value in the label's text mode, or the raw bits when that conversion fails.
        if (!BitsToPatternText(label.TextMode, text, value))
            value = text;
        ctx.drawSegmentText(label, lastX, x, value, filled);
    }
}

} // namespace corvanta
