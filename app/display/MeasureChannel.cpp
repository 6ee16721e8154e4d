#include "MeasureChannel.h"

#include "StoreSpan.h"

#include "kit/SignalLabel.h"

#include <algorithm>

namespace corvanta {

bool MeasureChannel(const ValueChangeStore& s, const SignalLabel& label, std::int64_t a, std::int64_t b, int kind,
                    double& value) {
    if (label.IsBus)
        return false;
    const std::int64_t start = std::min(a, b);
    const std::int64_t end = std::max(a, b);
    const std::int64_t n = s.readableTimeCount();
    const std::int32_t source = label.Source;

    // The level before the start: the signal's last change before it.
    std::uint8_t level = 0; // neither '0' nor '1': unknown
    std::int64_t r = 0;
    for (; r < n && s.ChangeTime[r] < start; ++r) {
        const ValueSpan span = valuesOf(s, r);
        for (std::int64_t v = span.first; v < span.last; ++v)
            if (s.ValueSourceId[v] == source)
                level = s.ValueLevel[v];
    }
    if (r >= n)
        return false;

    std::int64_t lastRise = level == '1' ? start : 0;
    std::int64_t lastFall = level == '0' ? start : 0;
    std::int64_t rises = 0, falls = 0;
    double highTime = 0.0, lowTime = 0.0;
    bool closedAtEnd = false; // an edge of the signal lies exactly at the end
    for (; r < n && s.ChangeTime[r] <= end; ++r) {
        const std::int64_t t = s.ChangeTime[r];
        const ValueSpan span = valuesOf(s, r);
        for (std::int64_t v = span.first; v < span.last; ++v) {
            if (s.ValueSourceId[v] != source)
                continue;
            const std::uint8_t next = s.ValueLevel[v];
            if (level == '0' && next == '1') {
                lowTime += static_cast<double>(t - lastFall);
                lastRise = t;
                rises += t < end ? 1 : 0;
                closedAtEnd = t == end;
            } else if (level == '1' && next == '0') {
                highTime += static_cast<double>(t - lastRise);
                lastFall = t;
                falls += t < end ? 1 : 0;
                closedAtEnd = t == end;
            }
            level = next;
        }
        if (t == end)
            break; // an edge exactly at the end is walked and ends the walk
    }
    // The record where the walk stopped; the last record when it ran off the end of the store.
    // When the store goes on to the end or past it, the signal's last stretch counts up to the end,
    // unless its own edge at the end has closed it already. (A record of another signal lying
    // exactly at the end must not make the stretch vanish.)
    const std::int64_t stop = std::min(r, n - 1);
    if (end <= s.ChangeTime[stop] && !closedAtEnd) {
        if (level == '0' && falls > 0)
            lowTime += static_cast<double>(end - lastFall);
        if (level == '1' && rises > 0)
            highTime += static_cast<double>(end - lastRise);
    }

    const std::int64_t edges = rises + falls;
    switch (kind) {
    case MeasureRises:
        value = static_cast<double>(rises);
        return true;
    case MeasureFalls:
        value = static_cast<double>(falls);
        return true;
    case MeasureEdges:
        value = static_cast<double>(edges);
        return true;
    case MeasurePeriod:
    case MeasureFrequency:
        if (edges == 0)
            return false;
        value = 2.0 * (highTime + lowTime) / static_cast<double>(edges);
        return true;
    case MeasureHighWidth:
        if (rises == 0)
            return false;
        value = highTime / static_cast<double>(rises);
        return true;
    case MeasureLowWidth:
        if (falls == 0)
            return false;
        value = lowTime / static_cast<double>(falls);
        return true;
    case MeasureDutyCycle:
        if (highTime + lowTime == 0.0)
            return false;
        value = 100.0 * highTime / (highTime + lowTime);
        return true;
    case MeasureCycles:
        value = static_cast<double>(edges) * 0.5;
        return true;
    default:
        return false;
    }
}

} // namespace corvanta
