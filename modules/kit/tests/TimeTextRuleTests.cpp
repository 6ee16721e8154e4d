// Typed times an instrument counts in steps: the external clock's period (whole nanoseconds, 5 ns
// to 1 s) and the oscilloscope's pulse-width times (whole 10 ns steps, 10 ns to 167 ms). The
// expected step counts are worked out by hand from the text as a user reads it.
#include "kit/ExtClockPeriod.h"
#include "kit/TimeTextRule.h"
#include "kit/testing/StoredClockPeriods.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

using namespace corvanta;

namespace {

struct StepCase {
    const char* text;
    std::optional<std::int64_t> steps; // nothing: refused
};

const StepCase kClockPeriods[] = {
    {"10ns", 10},
    {"10.5ns", std::nullopt}, // the instrument would time it as 10 ns
    {"10.0ns", 10},
    {"10.000ns", 10},
    {"5ns", 5},
    {"5 nS", 5},
    {"10NS", 10},
    {"4ns", std::nullopt},
    {"4.999ns", std::nullopt},
    {"5.5ns", std::nullopt},
    {"1s", 1000000000},
    {"1S", 1000000000},
    {"1000ms", 1000000000},
    {"1.5s", std::nullopt},          // beyond 1 s
    {"1.000000001s", std::nullopt},  // 1 ns beyond 1 s
    {"0.999999999s", 999999999},     // 1 ns below 1 s
    {"0.9999999995s", std::nullopt}, // half a nanosecond
    {"1.5us", 1500},
    {"0.005us", 5},
    {"2.0005us", std::nullopt}, // 2000.5 ns
    {"10 ms", 10000000},
    {"abc", std::nullopt},
    {"", std::nullopt},
    {"10", std::nullopt},       // no unit
    {"10,5ns", std::nullopt},   // a decimal comma is no number here, whatever the locale
    {"10.0.5ns", std::nullopt}, // no number
    {"-10ns", std::nullopt},
    {"1e3ns", std::nullopt},
    {"5ks", std::nullopt},
};

const StepCase kPulseWidths[] = {
    {"10ns", 1},
    {"20.0ns", 2},
    {"15ns", std::nullopt}, // between two steps of the trigger's counter
    {"25ns", std::nullopt},
    {"10.5ns", std::nullopt},
    {"1 uS", 100},
    {"167mS", 16700000},
    {"167.00001ms", std::nullopt}, // a whole step, but beyond the counter's range
    {"200ms", std::nullopt},
    {"5ns", std::nullopt},
};

constexpr TimeTextRule kPulseWidthRule{"10ns", "167mS", "10ns"};

void expectSteps(const TimeTextRule& rule, const std::vector<StepCase>& cases) {
    for (const StepCase& c : cases)
        EXPECT_EQ(TimeTextSteps(c.text, rule), c.steps) << "'" << c.text << "'";
}

} // namespace

TEST(TimeTextRule, TakesOnlyWholeStepsWithinTheLimits) {
    expectSteps(ExtClockPeriodRule, {std::begin(kClockPeriods), std::end(kClockPeriods)});
    expectSteps(kPulseWidthRule, {std::begin(kPulseWidths), std::end(kPulseWidths)});
}

// A German desktop reads "10,5" as a number: the rule does not, and reads "10.5" the same.
TEST(TimeTextRule, TheLocaleChangesNothing) {
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    const bool comma = std::setlocale(LC_ALL, "de_DE.UTF-8") || std::setlocale(LC_ALL, "de_DE.utf8");
    if (comma) {
        expectSteps(ExtClockPeriodRule, {std::begin(kClockPeriods), std::end(kClockPeriods)});
        expectSteps(kPulseWidthRule, {std::begin(kPulseWidths), std::end(kPulseWidths)});
    }
    std::setlocale(LC_ALL, previous.c_str());
    if (!comma)
        GTEST_SKIP() << "no decimal-comma locale installed";
}

TEST(TimeTextRule, TheRefusalNamesTheLimits) {
    EXPECT_EQ(TimeRangeText(ExtClockPeriodRule), "5nS~1S");
    EXPECT_EQ(TimeRangeText(kPulseWidthRule), "10ns~167mS");
}

// The text, its seconds and its nanoseconds change together, or not at all.
TEST(ExtClockPeriod, ATakenPeriodSetsTextSecondsAndNanosecondsARefusedOneNothing) {
    std::string text = "20ns";
    double seconds = 20e-9;
    std::int64_t ns = 20;
    EXPECT_TRUE(TakeExtClockPeriod("1.5us", text, seconds, ns));
    EXPECT_EQ(text, "1.5us");
    EXPECT_DOUBLE_EQ(seconds, 1.5e-6);
    EXPECT_EQ(ns, 1500);
    for (const char* refused : {"10.5ns", "12.5ns", "4ns", "1.5s", "abc", ""}) {
        EXPECT_FALSE(TakeExtClockPeriod(refused, text, seconds, ns)) << refused;
        EXPECT_EQ(text, "1.5us");
        EXPECT_DOUBLE_EQ(seconds, 1.5e-6);
        EXPECT_EQ(ns, 1500);
    }
    EXPECT_TRUE(IsExtClockPeriod(ExtClockPeriodFallback));
}

// A stored period: what a typed one may be stays as written; one an earlier program timed in whole
// nanoseconds becomes that whole number; a typed period is still held to the rule.
TEST(ExtClockPeriod, AStoredPeriodIsTakenAsItWasTimed) {
    for (const corvanta::testing::StoredClockPeriod& c : corvanta::testing::kStoredClockPeriods) {
        SCOPED_TRACE(c.stored);
        const std::optional<std::string> taken = StoredExtClockPeriodText(c.stored);
        EXPECT_EQ(taken.has_value(), !c.refused);
        if (taken) {
            EXPECT_EQ(*taken, c.text);
            EXPECT_EQ(TimeTextSteps(*taken, ExtClockPeriodRule), c.ns) << "a typed period could be this one";
        }
        std::string text = "20ns";
        double seconds = 20e-9;
        std::int64_t ns = 20;
        EXPECT_EQ(TakeStoredExtClockPeriod(c.stored, text, seconds, ns), !c.refused);
        EXPECT_EQ(text, c.refused ? "20ns" : c.text);
        EXPECT_EQ(ns, c.refused ? 20 : c.ns);
        EXPECT_DOUBLE_EQ(seconds, c.refused ? 20e-9 : static_cast<double>(c.ns) * 1e-9);
        std::string kept = c.stored;
        EXPECT_EQ(KeepStoredExtClockPeriod(kept, "10ns"), !c.refused);
        EXPECT_EQ(kept, c.text);
    }
    // Every typed period the rule takes is a stored one that stays as written.
    for (const StepCase& c : kClockPeriods) {
        if (c.steps) {
            EXPECT_EQ(StoredExtClockPeriodText(c.text), std::optional<std::string>(c.text)) << c.text;
        }
    }
    EXPECT_FALSE(IsExtClockPeriod("12.5ns")) << "typed, it stays refused";
}
