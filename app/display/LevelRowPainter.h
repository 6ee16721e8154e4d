#pragma once
#include "RowPainter.h"

#include "kit/SignalLabel.h"

namespace corvanta {

// A plain signal: its levels as lines ('1' high, '0' low, 'x' and 'z' in the middle) joined by
// vertical edges, and the width of each level as text where it fits. Pulses closer than 25 units
// collapse into one block between the two levels in the edge colour.
class LevelRowPainter : public RowPainter {
public:
    static constexpr int DenseLimit = 25;

    void start(PaintContext& ctx, SignalLabel& label, double x0) const override;
    // DrawLevelSegment: the level seg.level held since the label's last x, up to seg.x.
    void segment(PaintContext& ctx, SignalLabel& label, const TraceSegment& seg) const override;

    // The common step inside a dense run, where nothing is drawn: true when the (not final)
    // segment up to x of the level was taken care of, false when segment() has to draw it.
    static bool denseStep(SignalLabel& label, int row, double x, std::uint8_t level) {
        if (level == 255)
            return true;
        if (!label.DenseRun || x - label.DenseStartX >= DenseLimit)
            return false;
        std::uint8_t* run = label.DenseLevels;
        if (run[2] && level != run[0] && level != run[1])
            return false; // a third level ends the run
        if (!run[2]) {
            run[2] = 1;
            run[1] = level;
        }
        int y;
        if (levelY(label, row, level, y))
            label.LastY = y;
        label.DenseStartX = x;
        return true;
    }

private:
    void drawNormal(PaintContext& ctx, SignalLabel& label, const TraceSegment& seg) const;
};

} // namespace corvanta
