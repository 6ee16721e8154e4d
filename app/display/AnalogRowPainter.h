#pragma once
#include "RowPainter.h"

#include <string>

namespace corvanta {

// An analog trace carried as the bits of a bus (Type 2, Class 1): each value is the channel's code,
// scaled by the row's wave height, the channel's amplifier and its DC offset. Samples are joined by
// lines (draw-line mode 0) or drawn as short dashes (mode 1); a value held over several sample steps
// is drawn as a hold; the trace is cut where it leaves the row and resumes where it comes back; and
// samples closer than 19 units collapse into one filled envelope.
class AnalogRowPainter : public RowPainter {
public:
    static constexpr int EnvelopeLimit = 19;
    static constexpr int DashLength = 20;

    // Sets the maximum code, the centre and the starting y from the channel's offsets.
    void start(PaintContext& ctx, SignalLabel& label, double x0) const override;
    // DrawBusSegment of an analog bus: the value that began at the label's sample x.
    void segment(PaintContext& ctx, SignalLabel& label, const TraceSegment& seg) const override;
    // The voltage-cursor markers of the row (DrawCursorMarkers).
    void paintMarkers(PaintContext& ctx, SignalLabel& label, const RowBackground& bg,
                      const CursorMarkerAccess& access) const override;

    // The bus text read as a base-2 number ('1' bits, most significant first); the last 63
    // characters carry weight.
    static std::int64_t codeOf(const std::string& text);
    // 2^n - 1 for a text of n characters (n at most 62).
    static std::int64_t maximumOf(const std::string& text);

private:
    struct Channel {
        double amplifier = 1.0;
        int dcOffset = 0;
        int lastDcOffset = 0;
    };
    static Channel channelOf(const PaintContext& ctx, const SignalLabel& label);
    // y of a code relative to the low line (without clamping).
    static int valueY(PaintContext& ctx, const SignalLabel& label, std::int64_t code);
};

} // namespace corvanta
