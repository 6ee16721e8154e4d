// The DDS words of one output, worked out by hand from the word and control-word tables.
#include "fg/DdsWords.h"

#include <gtest/gtest.h>

#include <vector>

using namespace corvanta::fg;

namespace {

using S = FgDeviceSetting;

// The four writes of one word through the port.
std::vector<RegisterWrite> word(std::uint16_t w) {
    return {{98, static_cast<std::uint8_t>(w >> 8)}, {99, static_cast<std::uint8_t>(w & 0xFF)}, {97, 2}, {96, 1, 1}};
}

std::vector<RegisterWrite> log(std::initializer_list<std::vector<RegisterWrite>> parts) {
    std::vector<RegisterWrite> all;
    for (const auto& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

const std::vector<RegisterWrite> kReset{{96, 8}, {96, 0}};

TEST(DdsWordsTest, ControlWordOfEachOutput) {
    struct Case {
        int waveform, sweep, output, steps, sync;
        std::uint16_t word;
    };
    const Case cases[] = {
        {S::Sine, S::FixedFrequency, S::Continuous, S::AutomaticSteps, 1, 0x78F},
        {S::Triangle, S::FixedFrequency, S::Continuous, S::AutomaticSteps, 1, 0x58F},
        {S::Square, S::FixedFrequency, S::Continuous, S::AutomaticSteps, 1, 0x58F}, // as triangle
        {S::Sine, S::StaircaseSweep, S::Continuous, S::AutomaticSteps, 1, 0x79F},
        {S::Sine, S::TriangleSweep, S::Continuous, S::AutomaticSteps, 1, 0x78F}, // no bit of its own
        {S::Sine, S::FixedFrequency, S::Burst, S::AutomaticSteps, 1, 0x70F},
        {S::Sine, S::FixedFrequency, S::Continuous, S::SemiAutomaticSteps, 1, 0x78F}, // as automatic
        {S::Sine, S::FixedFrequency, S::Burst, S::SemiAutomaticSteps, 1, 0x76F},
        {S::Sine, S::FixedFrequency, S::Continuous, S::ManualSteps, 1, 0x7AF},
        {S::Sine, S::FixedFrequency, S::Burst, S::ManualSteps, 1, 0x72F},
        {S::Sine, S::FixedFrequency, S::Continuous, S::AutomaticSteps, 0, 0x787},
        {S::Triangle, S::StaircaseSweep, S::Burst, S::ManualSteps, 0, 0x537},
    };
    for (const Case& c : cases) {
        S s;
        s.nWaveform = c.waveform;
        s.nSweepMode = c.sweep;
        s.nOutputMode = c.output;
        s.nIncrementMode = c.steps;
        s.bSyncSel = c.sync;
        EXPECT_EQ(DdsControlWord(s), c.word) << c.waveform << c.sweep << c.output << c.steps << c.sync;
    }
}

// A fixed 1 kHz sine (word 335 = 0x14F), continuous, automatic steps, on a fresh device: the stored
// sweep values are left out, and the CTRL pulse starts the output.
TEST(DdsWordsTest, GoldenLogOfAFixedFrequency) {
    S s;
    s.ulStartWord = *FrequencyToWord(1000.0);
    s.nIncrementCount = 100; // not programmed for the fixed frequency
    s.ulDeltaWord = 0x123;
    const auto writes = DdsProgramWrites(s);
    EXPECT_EQ(writes, log({kReset,
                           word(0x078F),
                           word(0xC14F),
                           word(0xD000),
                           word(0x1000),
                           word(0x2000),
                           word(0x3000),
                           word(0x4000),
                           word(0x8000),
                           {{96, 4}, {96, 0}}}));
    EXPECT_EQ(s.usDDSControlWord, 0x078F);
    EXPECT_EQ(s.bOutputStarted, 1);

    // Programmed again with only a new start frequency: everything but the control word again.
    s.ulStartWord = 0x123456;
    EXPECT_EQ(DdsProgramWrites(s), log({kReset,
                                        word(0xC456),
                                        word(0xD123),
                                        word(0x1000),
                                        word(0x2000),
                                        word(0x3000),
                                        word(0x4000),
                                        word(0x8000),
                                        {{96, 4}, {96, 0}}}));
}

// A staircase sweep of a triangle wave from 0x123456 in 10 steps of 0x012345, every 100 output
// periods with the x100 multiplier index, 5-period bursts programmed too.
TEST(DdsWordsTest, GoldenLogOfAStaircaseSweep) {
    S s;
    s.nWaveform = S::Triangle;
    s.nSweepMode = S::StaircaseSweep;
    s.ulStartWord = 0x123456;
    s.nIncrementCount = 10;
    s.ulDeltaWord = 0x012345;
    s.usIntervalPeriods = 100;
    s.usClockMultiplier = 2;
    s.usBurstPeriods = 5;
    EXPECT_EQ(DdsProgramWrites(s), log({kReset,
                                        word(0x059F),
                                        word(0xC456),
                                        word(0xD123),
                                        word(0x100A),
                                        word(0x2345),
                                        word(0x3012),
                                        word(0x5064),
                                        word(0x8005),
                                        {{96, 4}, {96, 0}}}));
    EXPECT_EQ(s.bOutputStarted, 1);
}

// A triangle sweep in bursts, semi-automatic steps, times in clocks, without SYNCSEL: values wider
// than their fields are cut, and no CTRL pulse: the output waits for the page's button.
TEST(DdsWordsTest, GoldenLogOfATriangleBurst) {
    S s;
    s.nSweepMode = S::TriangleSweep;
    s.nOutputMode = S::Burst;
    s.nIncrementMode = S::SemiAutomaticSteps;
    s.bSyncSel = 0;
    s.bTimeInClocks = 1;
    s.ulStartWord = 1000;
    s.nIncrementCount = 0x1005; // 12 bits: 5
    s.ulDeltaWord = 0x1000010;  // 24 bits: 0x10
    s.usIntervalClocks = 2047;
    s.usIntervalPeriods = 9; // not the unit in use
    s.usClockMultiplier = 3;
    s.usBurstClocks = 300;
    s.bOutputStarted = 1;
    EXPECT_EQ(DdsProgramWrites(s), log({kReset,
                                        word(0x0767),
                                        word(0xC3E8),
                                        word(0xD000),
                                        word(0x1005),
                                        word(0x2010),
                                        word(0x3000),
                                        word(0x7FFF),
                                        word(0xA12C),
                                        {{96, 0}}}));
    EXPECT_EQ(s.bOutputStarted, 0);

    // The same interval counted in periods.
    s.bTimeInClocks = 0;
    s.usIntervalPeriods = 2047;
    EXPECT_EQ(DdsDataWords(s)[5], 0x5FFF);
}

TEST(DdsWordsTest, FrequencyWordsAndTheirLimits) {
    const std::pair<double, unsigned> cases[] = {
        {0.0, 0}, {2.98, 0},                                            // just below one step
        {3.0, 1}, {1000.0, 335}, {1e6, 335544}, {50000009.8, 16777215}, // the top word
    };
    for (const auto& [hz, w] : cases)
        EXPECT_EQ(FrequencyToWord(hz), w) << hz;
    EXPECT_FALSE(FrequencyToWord(50000013.0)) << "past 24 bits";
    EXPECT_FALSE(FrequencyToWord(-1.0));
    EXPECT_FALSE(FrequencyToWord(1.0 / 0.0));
    EXPECT_NEAR(WordToFrequency(335), 998.378055, 1e-9);
    EXPECT_NEAR(WordToFrequency(MaxFrequencyWord), 50000009.8, 0.01);
}

TEST(DdsWordsTest, ClockCountedTimes) {
    const int factors[] = {1, 5, 100, 500, 1, 1};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(Get_DDS_TINT_BURST_Time_Base(i == 5 ? -1 : i), factors[i]) << i;
    EXPECT_DOUBLE_EQ(ClockCountSeconds(2047, 0), 40.94e-6);
    EXPECT_DOUBLE_EQ(ClockCountSeconds(3, 3), 3e-5);
    EXPECT_EQ(ClockCountOfSeconds(40.94e-6, 0, 2047), 2047) << "the shown time reads back to its count";
    EXPECT_EQ(ClockCountOfSeconds(3e-5, 3, 2047), 3);
    EXPECT_EQ(ClockCountOfSeconds(0.0, 1, 2047), 0);
    EXPECT_FALSE(ClockCountOfSeconds(40.96e-6, 0, 2047)) << "2048 clocks do not fit";
    EXPECT_FALSE(ClockCountOfSeconds(-1e-6, 0, 2047));
}

} // namespace
