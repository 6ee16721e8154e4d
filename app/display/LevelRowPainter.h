#pragma once
#include "RowPainter.h"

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

private:
    void drawNormal(PaintContext& ctx, SignalLabel& label, const TraceSegment& seg) const;
};

} // namespace corvanta
