#include "ExtClockPeriod.h"

#include "PatternText.h"

namespace corvanta {

bool TakeExtClockPeriod(const std::string& text, std::string& periodText, double& seconds, std::int64_t& ns) {
    const std::optional<std::int64_t> steps = TimeTextSteps(text, ExtClockPeriodRule);
    if (!steps)
        return false;
    periodText = text;
    ns = *steps;
    PicosecondsToSeconds(*steps * 1000, seconds); // as TimeStringToSeconds gives it
    return true;
}

bool IsExtClockPeriod(const std::string& text) {
    return TimeTextSteps(text, ExtClockPeriodRule).has_value();
}

} // namespace corvanta
