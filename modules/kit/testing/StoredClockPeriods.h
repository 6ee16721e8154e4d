#pragma once
// External clock periods as a profile or a document may hold them, and what the analyzer, the
// mixed-signal scope and the generator's template take from each. Earlier programs took any period
// from 5 ns to 1 s and timed the instrument with its whole nanoseconds: such a period keeps that
// timing, shown as timed ("12.5ns" is 12 ns, "12ns"), and nothing is told. A text that is no time,
// or whose whole nanoseconds lie outside 5 ns to 1 s, is the default period, 10 ns, and told.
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
    {"12.5ns", false, "12ns", 12},                        // timed as 12 ns before
    {"10.5ns", false, "10ns", 10},                        // ... as 10 ns
    {"5.9ns", false, "5ns", 5},                           // 5 whole nanoseconds: the lowest
    {"12.0005ns", false, "12ns", 12},                     // a digit below the picosecond
    {"1.0000000005s", false, "1000000000ns", 1000000000}, // 1 s and half a nanosecond
    {"2.5us", false, "2.5us", 2500},                      // whole nanoseconds stay as written
    {"10.000ns", false, "10.000ns", 10},                  // ... zeros below them too
    {"5ns", false, "5ns", 5},                             // the lowest
    {"1s", false, "1s", 1000000000},                      // the highest
    {"4.5ns", true, "10ns", 10},                          // 4 whole nanoseconds: below the range
    {"4ns", true, "10ns", 10},                            // below the range
    {"1.5s", true, "10ns", 10},                           // beyond it
    {"1.000000001s", true, "10ns", 10},                   // 1 ns beyond it
    {"10,5ns", true, "10ns", 10},                         // no time, whatever the locale
    {"0.01.5us", true, "10ns", 10},                       // no time: it would be read up to its second point
    {"abc", true, "10ns", 10},                            // no time
    {"", true, "10ns", 10},                               // none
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

// Each stored period as a profile's model defaults hold it, read by `read` (stored text -> the
// defaults' period text, and the device's period text and nanoseconds when started from them). The
// profile's defaults replace a value they cannot use without a word, as they do every other one: a
// refused period is the default one, nothing more.
struct ProfileClockPeriodRead {
    std::string defaults;
    std::string text;
    std::int64_t ns = 0;
};
template <class Read> void expectStoredClockPeriodsFromProfile(Read read) {
    for (const StoredClockPeriod& c : kStoredClockPeriods) {
        SCOPED_TRACE(c.stored);
        const ProfileClockPeriodRead r = read(std::string(c.stored));
        EXPECT_EQ(r.defaults, c.text) << "what a settings text of the defaults shows and takes";
        EXPECT_EQ(r.text, c.text);
        EXPECT_EQ(r.ns, c.ns);
    }
}

} // namespace corvanta::testing
