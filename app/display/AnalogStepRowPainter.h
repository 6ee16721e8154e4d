#pragma once
#include "RowPainter.h"

namespace corvanta {

// An analog bus of another class: each value y = low line + trunc(H / maximum x code) drawn as a
// step (a vertical line at the last x, then a horizontal line to the next change). Values closer
// than 19 units collapse into one filled staircase envelope in the bus colour.
class AnalogStepRowPainter : public RowPainter {
public:
    static constexpr int EnvelopeLimit = 19;

    // The maximum code from the value text; the starting y at the low line plus the channel's last
    // DC offset.
    void start(PaintContext& ctx, SignalLabel& label, double x0) const override;
    void segment(PaintContext& ctx, SignalLabel& label, const TraceSegment& seg) const override;
};

} // namespace corvanta
