#pragma once
// External clock periods as a profile or a document may hold them, and what the analyzer and the
// mixed-signal scope take from each: the period itself where the instrument can time it as shown
// (whole nanoseconds, 5 ns to 1 s), else the default period, 10 ns, and the value told as refused.
#include "kit/testing/SectionBytes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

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

// An instrument's section of a document whose settings block holds only the period, as a text.
inline std::string clockPeriodSection(const std::string& period) {
    SectionBytes b;
    b.tagInt("#DEVICE", 0).line("{").line("#TDEVICE").line("{").tagText("#EXTCP", period).line("}").line("}");
    return b.s;
}

// What a device took from such a section: the period's text and nanoseconds, and the values its
// reader counted as refused.
struct ClockPeriodRead {
    std::string text;
    std::int64_t ns = 0;
    std::int64_t rejected = 0;
};

// Each stored period read by `read` (section text -> ClockPeriodRead; a device of its own each,
// holding another period than the default) against what the instrument takes from it.
template <class Read> void expectStoredClockPeriodsRead(Read read) {
    for (const StoredClockPeriod& c : kStoredClockPeriods) {
        SCOPED_TRACE(c.stored);
        const ClockPeriodRead r = read(clockPeriodSection(c.stored));
        EXPECT_EQ(r.text, c.text);
        EXPECT_EQ(r.ns, c.ns);
        EXPECT_EQ(r.rejected, c.refused ? 1 : 0);
    }
}

} // namespace corvanta::testing
