/*
 * Turns a typed time into a count of whole steps within a rule's limits.
 */
#include "TimeTextRule.h"

#include "text/UnitText.h"

namespace corvanta {

std::optional<std::int64_t> TimeTextSteps(const std::string& value, const TimeTextRule& rule) {
    std::int64_t ps = 0, low = 0, high = 0, step = 0;
    if (value.empty() || !IsTimeText(value) || !TimeStringToWholePicoseconds(value, ps))
        return std::nullopt;
    if (!TimeStringToPicoseconds(rule.low, low) || !TimeStringToPicoseconds(rule.high, high) ||
        !TimeStringToPicoseconds(rule.step, step) || step <= 0)
        return std::nullopt;
    // With low 10ns, high 1us and step 10ns, "25ns" (25000 ps) is refused and "30ns" gives 3.
    if (ps < low || ps > high || ps % step != 0)
        return std::nullopt;
    return ps / step;
}

std::string TimeRangeText(const TimeTextRule& rule) {
    return std::string(rule.low) + "~" + rule.high;
}

} // namespace corvanta
