/*
 * Draws a plain signal's row one segment at a time, keeping the pen position in the label's LastX
 * and LastY. start seeds LastY from the current level. segment either draws the level through
 * drawNormal, or, when segments come closer than DenseLimit, keeps a dense run that records at
 * most two levels in DenseLevels and draws nothing. A final segment, a gap of DenseLimit or a
 * third level ends the run; its span is then filled as one block and normal drawing resumes.
 */
#include "LevelRowPainter.h"

#include "kit/SignalLabel.h"
#include "store/NoLevel.h"

#include <algorithm>

namespace corvanta {
namespace {

// The dense run keeps its levels in the label's painter bytes.
constexpr int kFirstLevel = 0;
constexpr int kSecondLevel = 1;
constexpr int kToggled = 2;

// 'z' and any other level fall to the Z pen.
const SignalLabelPen& levelPen(const SignalLabel& label, std::uint8_t level) {
    switch (level) {
    case '1':
        return label.HighPen;
    case '0':
        return label.LowPen;
    case 'x':
        return label.UPen;
    default:
        return label.ZPen;
    }
}

} // namespace

void LevelRowPainter::start(PaintContext& ctx, SignalLabel& label, double x0) const {
    int y;
    if (levelY(label, ctx.row, label.CurrentLevel, y))
        label.LastY = y;
}

void LevelRowPainter::segment(PaintContext& ctx, SignalLabel& label, const TraceSegment& seg) const {
    const std::uint8_t level = seg.level;
    if (level == NoLevel)
        return;
    const double x = seg.x;
    std::uint8_t* run = label.DenseLevels;

    if (!label.DenseRun) {
        // A segment within DenseLimit of the last drawn x opens the run, but it is still drawn
        // normally: LastX 100 and x 110 open a run with DenseStartX 110.
        if (x - label.LastX < DenseLimit && !seg.final) {
            label.DenseRun = 1;
            label.DenseStartX = x;
            run[kFirstLevel] = level;
            run[kSecondLevel] = NoLevel; // none until the run toggles
            run[kToggled] = 0;
        }
        drawNormal(ctx, label, seg);
        return;
    }

    if (!seg.final && x - label.DenseStartX < DenseLimit) {
        bool third = false;
        if (!run[kToggled]) {
            run[kToggled] = 1;
            run[kSecondLevel] = level;
        } else if (level != run[kFirstLevel] && level != run[kSecondLevel]) {
            third = true;
        }
        if (!third) {
            int y;
            if (levelY(label, ctx.row, level, y))
                label.LastY = y;
            // DenseStartX moves on at each step, so the limit bounds the gap between neighbouring
            // segments, not the run's length.
            label.DenseStartX = x;
            return;
        }
    }

    // The run ends: the pulses since its start become one block.
    if (run[kToggled]) {
        int y1 = 0, y2 = 0;
        const bool has1 = levelY(label, ctx.row, run[kFirstLevel], y1);
        const bool has2 = levelY(label, ctx.row, run[kSecondLevel], y2);
        // When either level has no y, nothing is filled, but LastX still moves to the run's end.
        if (has1 && has2)
            ctx.dc.fillRect(label.LastX, std::max(y1, y2), label.DenseStartX, std::min(y1, y2), label.NColor);
        label.LastX = static_cast<int>(label.DenseStartX);
    }
    label.DenseRun = 0;
    label.DenseStartX = x;
    drawNormal(ctx, label, seg);
}

void LevelRowPainter::drawNormal(PaintContext& ctx, SignalLabel& label, const TraceSegment& seg) const {
    int y;
    if (!levelY(label, ctx.row, seg.level, y))
        return;
    const double x = seg.x;
    // The width text is drawn only over spans longer than 100 and when the job has a formatter.
    if (x - label.LastX > 100 && ctx.job.formatTime)
        ctx.drawSegmentText(label, label.LastX, x, ctx.job.formatTime(seg.width), false);
    ctx.dc.setPen(label.NPen);
    ctx.dc.line(label.LastX, label.LastY, label.LastX, y);
    ctx.dc.setPen(levelPen(label, seg.level));
    ctx.dc.lineTo(x, y);
    label.LastX = static_cast<int>(x);
    label.LastY = y;
}

} // namespace corvanta
