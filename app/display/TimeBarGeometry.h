#pragma once
#include <cstdint>
#include <vector>

struct ViewScale;

namespace corvanta {

// Where the time bars stand over a pane and what the pointer is on: the pure arithmetic of the
// view's bar drawing, hit tests and auto-scroll, in the units the caller gives (the view works in
// pixels for the hit tests and in view units for the drawing).

// The x of a bar in a pane (view units): a bar before the pane's left edge stands at
// -markerWidth / 5, one after its right edge at the pane's width.
int TimeBarX(std::int64_t position, const ViewScale& scale, int markerWidth);

// The markers of bars at the given x, in list order (view units, y growing upwards). Bars whose x
// lie closer together than half a marker share a stack: each bar, as it comes, counts the bars
// before it (itself included) within half a marker of its x; all of them take that count and move
// up by half a marker height. A bar alone has its marker's top at -height - 350; a bar of a stack
// of n at (1000 - height / 2 x n) / 2 + its offset, the offset starting at -1200.
struct TimeBarMarker {
    int x = 0;
    int top = 0;
};
std::vector<TimeBarMarker> LayoutTimeBarMarkers(const std::vector<int>& x, int markerWidth, int markerHeight);

// One item the pointer may hit (a bar at its x, a cursor at its y): its index and place.
struct PickCandidate {
    int index = -1;
    double at = 0.0;
};
// The nearest candidate within `tolerance` of the pointer (-1 when none), and every candidate
// within half the tolerance of that one, the nearest itself among them, in candidate order.
struct Pick {
    int nearest = -1;
    std::vector<int> overlapping;
};
Pick PickNearest(const std::vector<PickCandidate>& candidates, double pointer, double tolerance);

// One auto-scroll step while a bar is dragged outside the pane: the new start position, or the
// start unchanged. More than 10 pixels left of the pane the start moves one division left while
// that stays at or after the record start; right of the client width it moves one division right
// while that stays before the record end.
std::int64_t AutoScrollStart(int dragX, int clientWidth, std::int64_t start, std::int64_t timePerDiv,
                             std::int64_t recordStart, std::int64_t recordEnd);

} // namespace corvanta
