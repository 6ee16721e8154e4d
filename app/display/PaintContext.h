#pragma once
#include "HimetricPainter.h"
#include "RenderJob.h"

struct SignalLabel;

namespace corvanta {

// What a row painter draws with: the memory DC, the job it draws for (pane row, colours, analog
// scaling, sample step, line mode) and the pane's width in units.
struct PaintContext {
    HimetricPainter& dc;
    const RenderJobStruct& job;
    int row = 0;       // pane row: selects the label's per-row geometry
    int paneWidth = 0; // ViewScale value 9

    // The analog painter's scale of the row it drew last (one division and the channel's values
    // per render instead of per sample).
    struct AnalogScale {
        const SignalLabel* label = nullptr;
        std::int64_t maximum = 0;
        int waveHeight = 0;
        double unitsPerCode = 0; // H x 1.25 / maximum
        std::int64_t lastDcOffset = 0;
        double amplifier = 1.0;
    };
    AnalogScale analogScale{};

    // Text colour of a segment text by the common rules (white background, checked row, filled
    // bus cell).
    COLORREF textColor(const SignalLabel& label, bool filledCell) const;
    // Draws a segment text when the segment [lastX, x] is wider than 100 units and the text fits
    // between max(lastX, 0) and min(x, pane width), centred on the row's wave band.
    void drawSegmentText(const SignalLabel& label, double lastX, double x, const std::string& text, bool filledCell);
};

} // namespace corvanta
