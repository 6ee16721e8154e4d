/*
 * Supplies the drawing steps shared by the row painters: the text colour and centred segment text
 * of a PaintContext, and the choice of painter for a label. It also paints a row's background.
 * paintBackground clears the row first, then draws either the analog grid with its voltage cursors
 * or the plain division lines, never both. The painters returned by forLabel are function-local
 * statics, so every caller gets the same instance of each kind.
 */
#include "RowPainter.h"

#include "AnalogRowPainter.h"
#include "AnalogStepRowPainter.h"
#include "BusRowPainter.h"
#include "LevelRowPainter.h"

#include "kit/SignalLabel.h"

#include <algorithm>

namespace corvanta {
namespace {

constexpr COLORREF kGridGrey = RGB(150, 150, 150);

} // namespace

// The first matching rule wins. A white background gives black text, or the job colour when
// single-colour. Otherwise single-colour gives the job colour. A selected label outside a filled
// cell gives the inverted selection colour. Anything else gives the label's own text colour.
COLORREF PaintContext::textColor(const SignalLabel& label, bool filledCell) const {
    if (job.whiteBackground)
        return job.singleColour ? job.jobColour : RGB(0, 0, 0);
    if (job.singleColour)
        return job.jobColour;
    if (label.Selected && !filledCell)
        return ~label.SelectColor & 0x00FFFFFFu;
    return label.TextColor;
}

void PaintContext::drawSegmentText(const SignalLabel& label, double lastX, double x, const std::string& text,
                                   bool filledCell) {
    // The 100-unit threshold matches the closing-segment check in drawCapture, which looks up a
    // level's width only where this text could be drawn.
    if (x - lastX <= 100 || text.empty())
        return;
    // The text is centred in the visible part of the segment. For example, lastX -50, x 3000 and
    // pane width 2000 give the span 0 to 2000.
    const double left = std::max(lastX, 0.0);
    const double right = std::min(x, static_cast<double>(paneWidth));
    if (right <= left)
        return;
    if (dc.textWidth(text) >= right - left)
        return;
    const int low = label.RowEdge[row];
    dc.drawTextCentred(left, right, low, low + label.RowParam[row], text, textColor(label, filledCell));
}

// A plain signal gets the level painter. A bus of Type 2 gets the analog painter when its Class is
// 1, otherwise the analog step painter. Every other bus gets the bus painter.
const RowPainter& RowPainter::forLabel(const SignalLabel& label) {
    static const LevelRowPainter level;
    static const BusRowPainter bus;
    static const AnalogRowPainter analog;
    static const AnalogStepRowPainter analogSteps;
    if (!label.IsBus)
        return level;
    if (label.Type == 2)
        return label.Class == 1 ? static_cast<const RowPainter&>(analog) : analogSteps;
    return bus;
}

void RowPainter::clearRow(PaintContext& ctx, const SignalLabel& label, bool white) {
    const int top = label.RowTop[ctx.row];
    const int bottom = label.RowBottom[ctx.row];
    if (white) {
        // The white fill is inset by one unit on the left and two on the right.
        const int left = ctx.dc.unitsX(1);
        const int right = ctx.paneWidth - ctx.dc.unitsX(2);
        ctx.dc.fillRect(left, top, right, bottom, RGB(255, 255, 255));
        return;
    }
    const COLORREF c = label.Selected ? label.SelectColor : label.BackColor;
    // The row colour is the background, never the job colour of a reference pass.
    const bool single = ctx.dc.singleColour();
    // Single-colour mode is switched off only for this fill and is restored afterwards, with the
    // job colour.
    ctx.dc.setSingleColour(false, 0);
    // The pen stays the row colour for whatever draws next, as a rectangle outlined in it would
    // leave it; the outline itself adds no pixel to the fill and costs more than the fill.
    ctx.dc.setPixelPen(c, 1);
    ctx.dc.fillRect(0, top, ctx.paneWidth, bottom, c);
    ctx.dc.setSingleColour(single, ctx.job.jobColour);
}

void RowPainter::paintDivisionLines(PaintContext& ctx, const SignalLabel& label, const std::vector<int>& grid) {
    if (grid.empty())
        return;
    ctx.dc.setPixelPen(kGridGrey, 1, Qt::DotLine);
    ctx.dc.verticalLines(grid, label.RowTop[ctx.row], label.RowBottom[ctx.row]);
}

void RowPainter::paintAnalogGrid(PaintContext& ctx, const SignalLabel& label, const RowBackground& bg) {
    const int low = label.RowEdge[ctx.row];
    const int h = label.RowParam[ctx.row];
    if (bg.grid) {
        ctx.dc.setPixelPen(bg.black ? RGB(0, 0, 0) : kGridGrey, 1, Qt::DotLine);
        ctx.dc.line(0, low, 0, low + h);
        const int centre = low + h / 2;
        ctx.dc.line(0, centre, ctx.paneWidth, centre);
        // There are four dotted lines on each side of the centre, h/8 apart. For example, h = 800
        // puts them at centre ±100, ±200, ±300 and ±400.
        const int step = h / 8;
        for (int i = 1; i <= 4; ++i) {
            ctx.dc.line(0, centre + i * step, ctx.paneWidth, centre + i * step);
            ctx.dc.line(0, centre - i * step, ctx.paneWidth, centre - i * step);
        }
        if (bg.gridPositions)
            ctx.dc.verticalLines(*bg.gridPositions, low, low + h);
    }
    if (!bg.cursorLines)
        return;
    // Only this label's shown cursors are drawn, each as a two-unit-wide line at its yOffset.
    for (const VoltageCursorMark& c : bg.cursors) {
        if (c.signal != &label || !c.show)
            continue;
        ctx.dc.setPen(bg.black ? RGB(0, 0, 0) : c.color, 2);
        ctx.dc.line(0, c.yOffset, ctx.paneWidth, c.yOffset);
    }
}

void RowPainter::paintBackground(PaintContext& ctx, const SignalLabel& label, const RowBackground& bg) const {
    if (bg.clear)
        clearRow(ctx, label, bg.white);
    if (bg.analogGrid)
        paintAnalogGrid(ctx, label, bg);
    else if (bg.grid && bg.gridPositions)
        paintDivisionLines(ctx, label, *bg.gridPositions);
}

} // namespace corvanta
