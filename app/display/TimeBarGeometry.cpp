/*
 * Pure arithmetic behind the view's time bars: a bar's x kept at or just outside the pane's edges,
 * the stacking of markers whose bars lie close, the nearest pick under the pointer, and one
 * auto-scroll step. The functions share no state and read only their arguments, so they can be
 * called in any order.
 */
#include "TimeBarGeometry.h"

#include "ViewScale.h"

#include <cmath>

namespace corvanta {

int TimeBarX(std::int64_t position, const ViewScale& scale, int markerWidth) {
    if (position < scale.StartPosition)
        return -markerWidth / 5;
    // saturatingAdd keeps start plus span from wrapping when the view lies near the end of the
    // int64 range.
    if (position > saturatingAdd(scale.StartPosition, scale.PageSpan))
        return scale.HimetricWidth;
    return scale.positionToX(position);
}

std::vector<TimeBarMarker> LayoutTimeBarMarkers(const std::vector<int>& x, int markerWidth, int markerHeight) {
    const std::size_t n = x.size();
    std::vector<int> offset(n, 0), count(n, 0);
    // Each bar j raises every earlier close bar by half a height. With x = {0, 100}, width 400 and
    // height h, bar 0 ends at offset -1200 + h and bar 1 at -1200 + h / 2, both with a count of 2.
    for (std::size_t j = 0; j < n; ++j) {
        offset[j] = -1200;
        count[j] = 0;
        int stack = 0;
        for (std::size_t i = 0; i <= j; ++i)
            stack += 2 * std::abs(x[i] - x[j]) < markerWidth ? 1 : 0;
        for (std::size_t i = 0; i <= j; ++i)
            if (2 * std::abs(x[i] - x[j]) < markerWidth) {
                // A later bar's stack overwrites this count, so a bar keeps the count of the last
                // stack that reached it.
                count[i] = stack;
                offset[i] += markerHeight / 2;
            }
    }
    std::vector<TimeBarMarker> markers(n);
    for (std::size_t j = 0; j < n; ++j) {
        markers[j].x = x[j];
        markers[j].top = count[j] == 1 ? -markerHeight - 350 : (1000 - markerHeight / 2 * count[j]) / 2 + offset[j];
    }
    return markers;
}

Pick PickNearest(const std::vector<PickCandidate>& candidates, double pointer, double tolerance) {
    Pick pick;
    double best = 0.0;
    const PickCandidate* nearest = nullptr;
    for (const PickCandidate& c : candidates) {
        const double d = std::fabs(c.at - pointer);
        // The strict less-than keeps the first of several candidates at the same distance.
        if (d <= tolerance && (!nearest || d < best)) {
            nearest = &c;
            best = d;
        }
    }
    if (!nearest)
        return pick;
    pick.nearest = nearest->index;
    for (const PickCandidate& c : candidates)
        if (std::fabs(c.at - nearest->at) <= tolerance / 2)
            pick.overlapping.push_back(c.index);
    return pick;
}

std::int64_t AutoScrollStart(int dragX, int clientWidth, std::int64_t start, std::int64_t timePerDiv,
                             std::int64_t recordStart, std::int64_t recordEnd) {
    // A drag inside the pane, or between -10 and 0, leaves the start where it is.
    if (dragX < -10) {
        const std::int64_t left = saturatingSub(start, timePerDiv);
        if (left >= recordStart)
            return left;
    } else if (dragX > clientWidth) {
        const std::int64_t right = saturatingAdd(start, timePerDiv);
        if (right < recordEnd)
            return right;
    }
    return start;
}

} // namespace corvanta
