/*
 * Checks and converts external-clock period texts. A text that meets ExtClockPeriodRule is taken
 * as it is, giving its step count as ns and as seconds. A stored text that fails the rule is
 * turned into whole nanoseconds instead, and is accepted only if that form meets the rule.
 */
#include "ExtClockPeriod.h"

#include "PatternText.h"

#include "text/UnitText.h"

namespace corvanta {

bool TakeExtClockPeriod(const std::string& text, std::string& periodText, double& seconds, std::int64_t& ns) {
    const std::optional<std::int64_t> steps = TimeTextSteps(text, ExtClockPeriodRule);
    if (!steps)
        return false;
    periodText = text;
    ns = *steps;
    // ns times 1000 gives picoseconds, so 25 becomes 25000 ps before the conversion to seconds.
    PicosecondsToSeconds(*steps * 1000, seconds); // as TimeStringToSeconds gives it
    return true;
}

bool IsExtClockPeriod(const std::string& text) {
    return TimeTextSteps(text, ExtClockPeriodRule).has_value();
}

std::optional<std::string> StoredExtClockPeriodText(const std::string& text) {
    if (IsExtClockPeriod(text))
        return text;
    std::int64_t ps = 0;
    if (!IsTimeText(text) || !TimeStringToOneNumberPicoseconds(text, ps))
        return std::nullopt;
    // Integer division drops any fraction, so 1500 ps becomes "1ns".
    std::string whole = std::to_string(ps / 1000) + "ns";
    if (!IsExtClockPeriod(whole))
        return std::nullopt;
    return whole;
}

bool TakeStoredExtClockPeriod(const std::string& text, std::string& periodText, double& seconds, std::int64_t& ns) {
    const std::optional<std::string> taken = StoredExtClockPeriodText(text);
    return taken && TakeExtClockPeriod(*taken, periodText, seconds, ns);
}

bool KeepStoredExtClockPeriod(std::string& text, const std::string& fallback) {
    std::optional<std::string> taken = StoredExtClockPeriodText(text);
    // On failure the text is replaced by fallback and false is returned.
    text = taken ? std::move(*taken) : fallback;
    return taken.has_value();
}

} // namespace corvanta
