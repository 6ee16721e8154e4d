#pragma once
// External clock periods as a profile or a document may hold them, and what the analyzer and the
// mixed-signal scope take from each: the period itself where the instrument can time it as shown
// (whole nanoseconds, 5 ns to 1 s), else the default period, 10 ns, and the value told as refused.
#include <cstdint>

namespace corvanta::testing {

struct StoredClockPeriod {
    const char* stored;
    bool refused;
    const char* text; // the period taken
    std::int64_t ns;
};

inline constexpr StoredClockPeriod kStoredClockPeriods[] = {
    {"10.5ns", true, "10ns", 10}, // would be timed as 10 ns
    {"4ns", true, "10ns", 10},
    {"1.5s", true, "10ns", 10},
    {"10,5ns", true, "10ns", 10},
    {"", true, "10ns", 10},
    {"5ns", false, "5ns", 5},
    {"1s", false, "1s", 1000000000},
    {"2.5us", false, "2.5us", 2500},
};

} // namespace corvanta::testing
