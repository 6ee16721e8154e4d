#pragma once
#include <cstdint>
#include <optional>
#include <string>

// What a box of typed times takes when the instrument counts the time in steps: a time text
// ("10ns", "2.5 us") from `low` to `high`, both included, that is a whole number of `step`s. A
// time the counter cannot hold exactly ("10.5ns" where it counts whole nanoseconds) is refused
// rather than cut to a whole step: the box would go on showing a time the instrument does not use.
namespace corvanta {

struct TimeTextRule {
    const char* low;  // time texts, also shown in the refusal
    const char* high;
    const char* step;
};

// The value in steps, or nothing for a text that is no time text, that converts to no whole number
// of picoseconds or of steps, or that lies outside the limits.
std::optional<std::int64_t> TimeTextSteps(const std::string& value, const TimeTextRule& rule);

// The rule's range as the refusal names it after its text: "<low>~<high>". The message is the
// range message every time box shows, in the user's language.
std::string TimeRangeText(const TimeTextRule& rule);

} // namespace corvanta
