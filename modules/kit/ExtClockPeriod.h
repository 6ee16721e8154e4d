#pragma once
#include "TimeTextRule.h"

#include <cstdint>
#include <optional>
#include <string>

// The external clock's period of the logic instruments (the analyzer and the mixed-signal
// oscilloscope): the instrument samples on the clock's edges and times the samples with this
// period, in whole nanoseconds from 5 ns to 1 s. Every way in (the settings page, the defaults in
// the profile, a settings text, a document) takes a period through this one rule.
namespace corvanta {

inline constexpr TimeTextRule ExtClockPeriodRule{"5nS", "1S", "1nS"};
// What a period that cannot be taken becomes where one must be had (a profile, a document).
inline constexpr const char* ExtClockPeriodFallback = "10ns";

// A typed period: the text with its seconds and whole nanoseconds when the rule takes it; false,
// nothing changed, otherwise.
bool TakeExtClockPeriod(const std::string& text, std::string& periodText, double& seconds, std::int64_t& ns);

// The rule takes the text.
bool IsExtClockPeriod(const std::string& text);

// A period kept in a document or a profile. Earlier programs took any period of 5 ns to 1 s and
// timed the instrument with its whole nanoseconds ("12.5ns" at 12 ns): such a period keeps that
// timing and is shown as it is timed ("12ns"); a text that is already a whole number of
// nanoseconds stays as written ("2.5us"). Nothing for a text that is no time (a second point
// included) or whose whole nanoseconds lie outside 5 ns to 1 s ("4.5ns").
std::optional<std::string> StoredExtClockPeriodText(const std::string& text);

// TakeExtClockPeriod of StoredExtClockPeriodText.
bool TakeStoredExtClockPeriod(const std::string& text, std::string& periodText, double& seconds, std::int64_t& ns);

// The model defaults' period read from the profile, as StoredExtClockPeriodText takes it: true when
// taken (the text maybe rewritten), else the text becomes `fallback` and the result is false.
bool KeepStoredExtClockPeriod(std::string& text, const std::string& fallback);

} // namespace corvanta
