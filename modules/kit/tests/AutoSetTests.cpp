// The automatic set-up's rules and its capture loop, on a model oscilloscope that makes each
// capture's measurements from a sine and the settings (10-bit codes, the mixed-signal limits).
#include "kit/AutoSet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace corvanta;

namespace {

constexpr AutoSetLimits kLimits{920.7, 102.3, 1023, 19};
constexpr double kVoltsPerDiv[11] = {5, 2, 1, 0.5, 0.2, 0.1, 0.05, 0.02, 0.01, 0.005, 0.002};

// Sample rate of a time-per-division index: 1-2.5-5 steps with 25 kHz at index 8 and 100 MHz
// from index 19 on.
double rateOf(int timeIndex) {
    static constexpr double steps[] = {1.0, 2.5, 5.0};
    const int k = std::min(timeIndex, 19) + 6; // the rate table's index
    return steps[(k - 1) % 3] * std::pow(10.0, (k - 1) / 3);
}

class ModelScope : public AutoSetDevice {
public:
    double amplitude = 1.0; // volts, peak
    double frequency = 1e3;
    double phase = 0.9; // radians: where a capture at a multiple of the rate finds the sine
    bool opens = true;
    int failStatusAt = -1;  // the status read that fails (counted from 0)
    int neverCompletes = 0; // captures that complete only after a forced trigger (-1: never)
    int captures = 0, programs = 0, forced = 0, statusReads = 0;
    bool closed = false, ended = false, begun = false;
    AutoSetSettings settings{5, 3};
    std::vector<unsigned> triggerCodes;

    bool open() override { return opens; }
    void close() override { closed = true; }
    bool program(int phase) override {
        EXPECT_EQ(phase, 0);
        ++programs;
        m_forced = false;
        return true;
    }
    bool start() override {
        m_polls = 0;
        return true;
    }
    int status() override {
        if (statusReads++ == failStatusAt)
            return -1;
        ++m_polls;
        const bool waits = neverCompletes < 0 || captures < neverCompletes;
        if (waits && !m_forced)
            return 0x14; // waiting for the trigger, pre-trigger memory full
        return neverCompletes < 0 ? 0x14 : 0x01;
    }
    bool forceTrigger() override {
        ++forced;
        m_forced = true;
        return true;
    }
    void sleepMs(int) override {}
    void beginAutoSet() override {
        begun = true;
        settings = {0, 17};
    }
    bool readCapture(AutoSetCapture& c) override {
        ++captures;
        const double span = amplitude / (10.0 * kVoltsPerDiv[settings.voltIndex]) * 1024.0;
        c.maxCode = static_cast<unsigned>(std::clamp(512.0 + span, 0.0, 1023.0));
        c.minCode = static_cast<unsigned>(std::clamp(512.0 - span, 0.0, 1023.0));
        const double rate = rateOf(settings.timeIndex);
        if (std::fmod(frequency, rate) == 0.0) {
            // Sampled at a whole multiple of the rate: every sample sees the same phase.
            c.maxCode = c.minCode = static_cast<unsigned>(std::clamp(512.0 + span * std::sin(phase), 0.0, 1023.0));
            c.samplePeriod = 1.0 / rate;
            c.pulseCount = 0;
            c.positiveWidth = c.negativeWidth = 0.0;
            return true;
        }
        const double half = rate / (2.0 * frequency); // samples
        c.samplePeriod = 1.0 / rate;
        c.positiveWidth = c.negativeWidth = half * c.samplePeriod;
        c.pulseCount = half >= 1.0 ? static_cast<int>((2048.0 / half - 1.0) / 2.0) : 0;
        return true;
    }
    AutoSetSettings autoSetSettings() const override { return settings; }
    void applyAutoSetSettings(const AutoSetSettings& s) override { settings = s; }
    void setTriggerCode(unsigned code) override { triggerCodes.push_back(code); }
    bool forcedTrigger() const override { return m_forced; }
    void setForcedTrigger(bool f) override { m_forced = f; }
    void endAutoSet() override { ended = true; }

private:
    bool m_forced = false;
    int m_polls = 0;
};

} // namespace

// Range: the most sensitive index at which the peak stays within about four divisions. Sweep: the
// first time per division at which a half period spans more than 100 samples; when none does up to
// the top rate (100 MHz from index 19 on), the fastest that shows at least three periods.
TEST(AutoSet, FindsTheRangeAndSweepTheRulesGiveASine) {
    struct Case {
        double amplitude, frequency;
        int voltIndex, timeIndex;
    } cases[] = {
        {1.5, 1e3, 3, 11},   // 1.5 V: 3 div at 0.5 V; 250 kHz gives 125 samples a half period
        {10.0, 100.0, 0, 8}, // 10 V: 2 div at 5 V (5 at 2 V); 25 kHz already gives 125
        {0.01, 1e5, 9, 17},  // 10 mV: 2 div at 5 mV; 25 MHz
        {0.5, 1e6, 4, 21},   // 1 MHz never reaches 100 samples: 500 ns shows 5 periods (250 ns 2.5)
        {0.5, 10e6, 4, 24},  // 10 MHz: 50 ns shows 5 periods (25 ns 2.5)
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.amplitude);
        ModelScope scope;
        scope.amplitude = c.amplitude;
        scope.frequency = c.frequency;
        EXPECT_EQ(runAutoSet(scope, kLimits), ProcedureOutcome::Done);
        EXPECT_EQ(scope.settings.voltIndex, c.voltIndex);
        EXPECT_EQ(scope.settings.timeIndex, c.timeIndex);
        ASSERT_EQ(scope.triggerCodes.size(), 2u) << "at the first look and once the range is set";
        EXPECT_NEAR(scope.triggerCodes.back(), 512.0, 1.0) << "the middle of the trace";
        EXPECT_TRUE(scope.begun && scope.closed && scope.ended);
        EXPECT_EQ(scope.programs, scope.captures) << "reprogrammed before every capture";
        EXPECT_EQ(scope.forced, 0);
    }
}

// A sine at a whole multiple of the slow sweeps' rates shows one phase in every sample there: a flat
// trace anywhere between its peaks. The capture at the fastest rate beside each range capture sees
// the peaks, so the range and the trigger come out as for any other sine, whatever the phase.
TEST(AutoSet, ASineAtAMultipleOfTheSlowRatesIsJudgedOnItsPeaks) {
    struct Case {
        double amplitude, frequency;
        int voltIndex, timeIndex;
    } cases[] = {
        {1.5, 250e3, 3, 19}, // flat at 10 and 25 kHz; 100 MHz gives 200 samples a half period
        {1.5, 1e6, 3, 21},   // flat at every slow rate; never 100 samples a half period
        {0.01, 100e3, 9, 17},
        {10.0, 25e3, 0, 16},
    };
    for (const Case& c : cases) {
        for (double phase : {0.0, 0.9, -1.4}) {
            SCOPED_TRACE(std::to_string(c.frequency) + " Hz at phase " + std::to_string(phase));
            ModelScope scope;
            scope.amplitude = c.amplitude;
            scope.frequency = c.frequency;
            scope.phase = phase;
            EXPECT_EQ(runAutoSet(scope, kLimits), ProcedureOutcome::Done);
            EXPECT_EQ(scope.settings.voltIndex, c.voltIndex);
            EXPECT_EQ(scope.settings.timeIndex, c.timeIndex);
            for (unsigned code : scope.triggerCodes)
                EXPECT_NEAR(code, 512.0, 1.0) << "the middle of the peaks";
        }
    }
}

// A constant level shows no period: at the top rate the sweep steps on to the fastest, as the rule
// has it for every capture whose pulses do not fit.
TEST(AutoSet, ALevelWithoutAPeriodEndsAtTheFastestSweep) {
    ModelScope scope;
    scope.frequency = 0.0; // every sample sees the same phase: a level
    scope.phase = 0.0;
    EXPECT_EQ(runAutoSet(scope, kLimits), ProcedureOutcome::Done);
    EXPECT_EQ(scope.settings.voltIndex, 10);
    EXPECT_EQ(scope.settings.timeIndex, 27);
}

// A trace that clips at both ends at the largest range cannot be fitted: the set-up ends there
// instead of going between the two range stages for ever.
TEST(AutoSet, ASignalTooLargeForEveryRangeEndsAtTheLargestRange) {
    ModelScope scope;
    scope.amplitude = 40.0;
    EXPECT_EQ(runAutoSet(scope, kLimits), ProcedureOutcome::NoFit);
    EXPECT_EQ(scope.settings.voltIndex, 0);
    EXPECT_EQ(scope.captures, 4) << "two looks at the range, each with one at the fastest rate";
    EXPECT_TRUE(scope.closed && scope.ended);
}

TEST(AutoSet, AnUntriggeredCaptureGetsOneForcedTriggerAndALostOneEndsTheSetUp) {
    ModelScope waits;
    waits.neverCompletes = 1; // the first capture waits for a trigger that does not come
    EXPECT_EQ(runAutoSet(waits, kLimits), ProcedureOutcome::Done);
    EXPECT_EQ(waits.forced, 1);
    EXPECT_GT(waits.statusReads, AutoSetForcePolls);

    ModelScope lost;
    lost.neverCompletes = -1; // not even a forced trigger ends it
    EXPECT_EQ(runAutoSet(lost, kLimits), ProcedureOutcome::NoAnswer);
    EXPECT_EQ(lost.forced, 1);
    EXPECT_EQ(lost.statusReads, AutoSetPollLimit);
    EXPECT_TRUE(lost.closed && lost.ended);
}

TEST(AutoSet, AnInstrumentThatIsGoneOrStopsAnsweringFails) {
    ModelScope absent;
    absent.opens = false;
    EXPECT_EQ(runAutoSet(absent, kLimits), ProcedureOutcome::NotOpened);
    EXPECT_FALSE(absent.begun || absent.closed || absent.ended);

    ModelScope silent;
    silent.failStatusAt = 3;
    EXPECT_EQ(runAutoSet(silent, kLimits), ProcedureOutcome::NoAnswer);
    EXPECT_TRUE(silent.closed && silent.ended) << "the settings reached stay, the remembered ones come back";
}
