#pragma once
#include "RowPainter.h"

#include "kit/SignalLabel.h"

#include <string>

namespace corvanta {

// A logic bus: one cell per value, drawn as a hexagon for a mixed value (filled when the bus has
// Fill), as a low or high line for a value of all '0' or all '1', and as a middle line for all 'x'
// or all 'z'; the value is written in the bus's radix where it fits. Cells narrower than 50 units
// collapse into one block in the bus colour.
class BusRowPainter : public RowPainter {
public:
    static constexpr int DenseLimit = 50;

    void start(PaintContext& ctx, SignalLabel& label, double x0) const override;
    // DrawBusSegment of a logic bus: the bus's value text (its value before the change at seg.x)
    // from the label's last x to seg.x.
    void segment(PaintContext& ctx, SignalLabel& label, const TraceSegment& seg) const override;
    // An empty value, or a cell inside a dense run.
    bool quietStep(SignalLabel& label, double x) const override { return quiet(label, x); }
    static bool quiet(SignalLabel& label, double x) {
        if (label.BusValueText.empty())
            return true;
        if (label.DenseRun && x - label.DenseStartX < DenseLimit) {
            label.DenseStartX = x;
            return true;
        }
        return false;
    }

    // The edge width of a cell: 20 units below 80, 40 below 160, else 80.
    static int edgeWidth(double cellWidth);
    // The pen kind of a value: 'z', 'x' or 'b' (bus pen) for a mixed value, '0', '1', 'x', 'z'
    // followed by 'u' for a uniform value ("0u"), and "" for a text of none of those characters.
    static std::string cellKind(const std::string& text);
};

} // namespace corvanta
