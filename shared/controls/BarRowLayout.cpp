#include "controls/BarRowLayout.h"

#include <algorithm>

namespace corvanta {

bool ShareRowSpace(std::vector<RowBarSize>& bars, int available, int overlap) {
    if (bars.empty())
        return true;
    long long actual = 0;
    long long needed = overlap;
    int thickest = 0;
    for (const RowBarSize& bar : bars) {
        actual += bar.length - overlap;
        needed += bar.minLength - overlap;
        thickest = std::max(thickest, bar.thickness);
    }
    if (needed > available)
        return false;

    for (RowBarSize& bar : bars)
        bar.thickness = thickest;
    long long difference = available - actual;
    while (difference != 0) {
        bool changed = false;
        for (RowBarSize& bar : bars) {
            if (difference == 0)
                break;
            if (bar.holdSize)
                continue;
            if (difference < 0 && bar.length <= bar.minLength)
                continue;
            const int step = difference > 0 ? 1 : -1;
            bar.length += step;
            difference -= step;
            changed = true;
        }
        if (!changed) {
            // Nobody could move: the bars that held their size take part from now on. When none
            // held it, nothing can move at all (cannot happen within the minimum check; stop anyway).
            bool released = false;
            for (RowBarSize& bar : bars) {
                released = released || bar.holdSize;
                bar.holdSize = false;
            }
            if (!released)
                break;
        }
    }
    for (RowBarSize& bar : bars)
        bar.holdSize = false;
    return true;
}

} // namespace corvanta
