/*
 * Locates where a sample array crosses a level near a given index, to a tenth of a sample. The
 * position comes from a linear step through tenths between the two samples around the edge. A
 * helper counts a value's run of low set bits.
 */
#include "TriggerSearch.h"

namespace corvanta::trigger {

// Returns the number of tenths from x0 at which the line from y0 to y1 first reaches the level.
// Example: y0 0, y1 10, level 5, x0 3, x1 4 gives a slope of 10 per tenth and a result of 5. The
// result is 0 when x1 <= x0, and 10 x (x1 - x0) when the level is never reached.
std::int64_t InterPolation(double y0, std::int64_t x0, double y1, std::int64_t x1, double level) {
    const std::int64_t h = 10 * x0;
    const std::int64_t e = 10 * x1;
    std::int64_t j = h;
    if (h < e) {
        const float a = 10.0f * static_cast<float>(y0);
        const float slope = (10.0f * static_cast<float>(y1) - a) / static_cast<float>(e - h);
        const float target = 10.0f * static_cast<float>(level);
        for (; j < e; ++j) {
            if (a + static_cast<float>(j - h) * slope >= target)
                break;
        }
    }
    return j - h;
}

// Example: 0b0111 gives 3; the count stops at 24.
int LogicEnCode16(std::uint32_t value) {
    int n = 0;
    while (n < 24 && ((value >> n) & 1))
        ++n;
    return n;
}

std::optional<Crossing> findCrossing(const std::uint32_t* values, std::int64_t count, std::int64_t start, int back,
                                     int forward, std::int64_t level, bool rising) {
    if (!values || count <= 0)
        return std::nullopt;
    auto at = [values](std::int64_t i) { return static_cast<std::int64_t>(values[i]); };
    auto inside = [count](std::int64_t i) { return i >= 0 && i < count; };
    // Past the level in the edge's direction: above it rising, at or below it falling.
    auto past = [&](std::int64_t i) { return rising ? at(i) > level : at(i) <= level; };
    std::int64_t i = start;
    // Steps back, at most back + 1 samples, over samples already at or past the level, so the
    // forward scan starts before the edge.
    while (inside(i) && start - i <= back && (rising ? at(i) >= level : at(i) <= level))
        --i;
    std::int64_t found = -1;
    // Takes the first sample past the level, with start + forward excluded.
    for (; i < start + forward; ++i) {
        if (inside(i) && past(i)) {
            found = i;
            break;
        }
    }
    // A crossing has its sample before on the other side of the level.
    if (found < 1 || past(found - 1))
        return std::nullopt;
    const double before = static_cast<double>(at(found - 1));
    const double after = static_cast<double>(at(found));
    const double lv = static_cast<double>(level);
    Crossing c;
    c.sample = found;
    // Rising, the interpolation counts tenths after found - 1, so they are subtracted from 10.
    // Falling, the two samples are swapped, so the count runs back from `found` directly. Example:
    // rising from 0 to 10 through level 5 gives 5.
    c.tenthsBefore = rising ? static_cast<int>(10 - InterPolation(before, found - 1, after, found, lv))
                            : static_cast<int>(InterPolation(after, found - 1, before, found, lv));
    return c;
}

} // namespace corvanta::trigger
