#pragma once
#include "DisplayHost.h"
#include "PaintContext.h"

#include "kit/SignalLabel.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct SignalLabel;

namespace corvanta {

// One step of a row's trace: the row's state up to x is drawn.
struct TraceSegment {
    double x = 0.0;           // where the next state begins (units)
    bool final = false;       // the closing segment of the render
    bool first = false;       // bus painters: the row's first segment of this render
    std::int64_t width = 0;   // level painter: length of the state in positions (its width text)
    std::uint8_t level = 255; // level painter: the level character drawn
};

// How a row's background layer is drawn.
struct RowBackground {
    bool clear = true;       // fill the row band first (else the band keeps its pixels: fade, persistence)
    bool white = false;      // printing on a white page
    bool black = false;      // printing in black ink
    bool grid = false;       // the view's grid option
    bool analogGrid = false; // the analog grid and voltage-cursor lines instead of plain division lines
    bool cursorLines = true; // draw the voltage-cursor lines of an analog grid
    const std::vector<int>* gridPositions = nullptr; // the ruler's division lines
    std::vector<VoltageCursorMark> cursors;          // the cursors of this label, in cursor order
};

// The cursor marker layer's access to the device manager's cursor images and hit offsets.
struct CursorMarkerAccess {
    std::function<QImage(int imageIndex)> image;
    std::function<void(int index, int x)> setXOffset;
};

// A kind of waveform row. Each kind paints itself in three layers: the background (the row band
// with its grid), the trace (a starting state, then one segment per change, then the closing
// segment) and the markers. The render procedure keeps every piece of per-row state in the
// SignalLabel, so a painter object has no state and one instance serves every row of its kind.
class RowPainter {
public:
    virtual ~RowPainter() = default;

    // The painter of a label's trace: a logic bus, an analog bus (Class 1), another analog bus,
    // or a plain signal.
    static const RowPainter& forLabel(const SignalLabel& label);

    // Layer 1: the band from row top to row bottom, cleared in the row's colour (or white), then
    // the grid: dotted division lines, or for analog rows the analog grid and cursor lines.
    virtual void paintBackground(PaintContext& ctx, const SignalLabel& label, const RowBackground& bg) const;
    // Layer 2: the starting state at x0 (the pane's left edge or the first change left of it).
    virtual void start(PaintContext& ctx, SignalLabel& label, double x0) const = 0;
    // Layer 2: one segment up to seg.x.
    virtual void segment(PaintContext& ctx, SignalLabel& label, const TraceSegment& seg) const = 0;
    // The part of a (not final) bus segment that draws nothing, done without building the
    // segment: true when it is done, false when segment() is needed.
    virtual bool quietStep(SignalLabel& label, double x) const { return false; }
    // Layer 3: markers over the trace (voltage-cursor markers of analog rows).
    virtual void paintMarkers(PaintContext& ctx, SignalLabel& label, const RowBackground& bg,
                              const CursorMarkerAccess& access) const {}

    // The y of a level in a row: '0' the second low line, '1' the high line, 'x' and 'z' the
    // middle line. False for any other character.
    static bool levelY(const SignalLabel& label, int row, std::uint8_t level, int& y) {
        switch (level) {
        case '0':
            y = label.RowLow2[row];
            return true;
        case '1':
            y = label.RowHigh[row];
            return true;
        case 'x':
        case 'z':
            y = label.RowMiddle[row];
            return true;
        default:
            return false;
        }
    }
    // Clearing a row: white from 1 pixel to the width minus 2 pixels when printing white, else
    // the row colour (SelectColor for a checked row, BackColor otherwise) across the width.
    static void clearRow(PaintContext& ctx, const SignalLabel& label, bool white);
    // The dotted grey division lines of a row from its top to its bottom.
    static void paintDivisionLines(PaintContext& ctx, const SignalLabel& label, const std::vector<int>& grid);
    // The analog grid (when the grid option is on) and the voltage-cursor lines.
    static void paintAnalogGrid(PaintContext& ctx, const SignalLabel& label, const RowBackground& bg);
};

} // namespace corvanta
