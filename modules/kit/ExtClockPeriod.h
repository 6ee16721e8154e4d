#pragma once
#include "TimeTextRule.h"

#include <cstdint>
#include <string>

// The external clock's period of the logic instruments (the analyzer and the mixed-signal
// oscilloscope): the instrument samples on the clock's edges and times the samples with this
// period, in whole nanoseconds from 5 ns to 1 s. Every way in (the settings page, the defaults in
// the profile, a settings text, a document) takes a period through this one rule.
namespace corvanta {

inline constexpr TimeTextRule ExtClockPeriodRule{"5nS", "1S", "1nS"};
// What a period that cannot be taken becomes where one must be had (a profile, a document).
inline constexpr const char* ExtClockPeriodFallback = "10ns";

// The text with its seconds and whole nanoseconds when the rule takes it; false, nothing changed,
// otherwise.
bool TakeExtClockPeriod(const std::string& text, std::string& periodText, double& seconds, std::int64_t& ns);

// The rule takes the text.
bool IsExtClockPeriod(const std::string& text);

} // namespace corvanta
