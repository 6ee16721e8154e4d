// The counters' codes, rates and readings.
#include "fg/CounterScales.h"

#include <gtest/gtest.h>

using namespace corvanta::fg;

namespace {

using S = FgDeviceSetting;

S manualFrequency(int gate) {
    S s;
    s.bFC0AutoMode = 0;
    s.nFC0GateIndex = gate;
    return s;
}

// Low-frequency input is forced on because the quantity only selects a period mode there; with the
// high-frequency input FC0 counts frequency whatever nFC0Quantity holds.
S manualPeriod(int clock, int quantity = S::Period) {
    S s;
    s.bFC0AutoMode = 0;
    s.bFC0LowFreqInput = 1;
    s.nFC0Quantity = quantity;
    s.nFC0ClockIndex = clock;
    return s;
}

// Each period in nanoseconds is 1e9 divided by the gate's rate, e.g. gate 3 at 2.5 Hz gives
// 400000000 ns.
TEST(CounterScalesTest, GateCodesRatesAndPeriods) {
    const std::uint8_t gateCodes[] = {0x48, 0x41, 0x40, 0x3A, 0x39, 0x38, 0x32, 0x31, 0x30};
    const double gateRates[] = {0.1, 0.5, 1, 2.5, 5, 10, 25, 50, 100};
    const std::int64_t gatePeriods[] = {10000000000LL, 2000000000, 1000000000, 400000000, 200000000,
                                        100000000,     40000000,   20000000,   10000000};
    for (int g = 0; g < FrequencyGateCount; ++g) {
        const S s = manualFrequency(g);
        EXPECT_EQ(NumberTo_FC0_Frequency_SetData(s), gateCodes[g]) << g;
        EXPECT_DOUBLE_EQ(FC0RecordRate(s), gateRates[g]) << g;
        EXPECT_EQ(FC0RecordPeriodNs(s), gatePeriods[g]) << g;
    }
    // Clock rates give the period as the time of one clock tick, e.g. index 2 at 2.5e7 Hz gives 40
    // ns.
    const std::uint8_t clockCodes[] = {0x00, 0x01, 0x02, 0x08, 0x09, 0x0A, 0x10};
    const double clockRates[] = {1e8, 5e7, 2.5e7, 1e7, 5e6, 2.5e6, 1e6};
    const std::int64_t clockPeriods[] = {10, 20, 40, 100, 200, 400, 1000};
    for (int c = 0; c < PeriodClockCount; ++c) {
        const S s = manualPeriod(c);
        EXPECT_EQ(NumberTo_FC0_Frequency_SetData(s), clockCodes[c]) << c;
        EXPECT_DOUBLE_EQ(FC0RecordRate(s), clockRates[c]) << c;
        EXPECT_EQ(FC0RecordPeriodNs(s), clockPeriods[c]) << c;
    }
    // Outside the tables: code 0x10, 1 Hz or 100 MHz; never a rate of 0.
    EXPECT_EQ(NumberTo_FC0_Frequency_SetData(manualFrequency(9)), 0x10);
    EXPECT_EQ(NumberTo_FC0_Frequency_SetData(manualPeriod(-1)), 0x10);
    // Gate -3 falls back to the 1 Hz rate of gate 2, and gate 40 to its 1000000000 ns period.
    EXPECT_DOUBLE_EQ(FC0RecordRate(manualFrequency(-3)), 1.0);
    EXPECT_EQ(FC0RecordPeriodNs(manualFrequency(40)), 1000000000);
    // Clock index 7, one past PeriodClockCount, falls back to the 100 MHz clock and its 10 ns
    // tick.
    EXPECT_DOUBLE_EQ(FC0RecordRate(manualPeriod(7)), 1e8);
    EXPECT_EQ(FC0RecordPeriodNs(manualPeriod(7)), 10);
}

// In automatic mode nFC0AutoRange picks from a four-entry table instead of the gate or clock
// index. PositiveWidth shows that any period quantity uses the period table.
TEST(CounterScalesTest, AutomaticRangesFollowWhatTheCounterReported) {
    const double frequencyRates[] = {0.1, 1, 5, 10};
    const double periodRates[] = {1e8, 5e7, 1e7, 1e6};
    const std::int64_t periodNs[] = {10, 20, 100, 1000};
    for (int r = 0; r < AutoRangeCount; ++r) {
        S f;
        f.nFC0AutoRange = r;
        EXPECT_DOUBLE_EQ(FC0RecordRate(f), frequencyRates[r]) << r;
        S p = manualPeriod(0, S::PositiveWidth);
        p.bFC0AutoMode = 1;
        p.nFC0AutoRange = r;
        EXPECT_DOUBLE_EQ(FC0RecordRate(p), periodRates[r]) << r;
        EXPECT_EQ(FC0RecordPeriodNs(p), periodNs[r]) << r;
    }
    // A default setting is in automatic frequency mode, so range 1 reads as 1 Hz, which is
    // 1000000000 ns.
    S range1;
    range1.nFC0AutoRange = 1;
    EXPECT_EQ(FC0RecordPeriodNs(range1), 1000000000);
    range1.nFC0AutoRange = 4;
    EXPECT_DOUBLE_EQ(FC0RecordRate(range1), 1.0);

    // The most readings a second: in the automatic range those of its shortest gate whatever the
    // counter reported last (a run starts on it), else the manual gate's; none in period modes.
    range1.nFC0AutoRange = 0;
    // Range 0 records at 0.1 Hz, yet the fastest rate is still 10 Hz, the shortest automatic gate.
    EXPECT_DOUBLE_EQ(FC0FastestGateRate(range1), 10.0);
    EXPECT_DOUBLE_EQ(FC0FastestGateRate(manualFrequency(8)), 100.0);
    EXPECT_DOUBLE_EQ(FC0FastestGateRate(manualFrequency(0)), 0.1);
    // Period modes have no gate, so 0.0 stands for no reading rate.
    EXPECT_DOUBLE_EQ(FC0FastestGateRate(manualPeriod(3)), 0.0);
}

TEST(CounterScalesTest, FrequencyModeNeedsNoLowFrequencyPeriod) {
    struct Case {
        int lowInput, quantity;
        bool frequency;
    };
    // With the low-frequency input only quantity 0 is frequency; the high-frequency input is
    // frequency for every quantity.
    const Case cases[] = {{1, 0, true}, {1, 1, false}, {1, 2, false}, {1, 3, false},
                          {0, 0, true}, {0, 1, true},  {0, 3, true}};
    for (const Case& c : cases) {
        S s;
        s.bFC0LowFreqInput = c.lowInput;
        s.nFC0Quantity = c.quantity;
        EXPECT_EQ(CheckFC_IS_FrequenceCounter_Mode(s), c.frequency) << c.lowInput << c.quantity;
    }
}

TEST(CounterScalesTest, CounterModeRegister) {
    S s; // low-frequency input, frequency, automatic
    EXPECT_EQ(CounterModeValue(s, false), 0x12);
    // The second argument sets bit 0, turning 0x12 into 0x13.
    EXPECT_EQ(CounterModeValue(s, true), 0x13);
    s.nFC0Quantity = S::NegativeWidth;
    s.bFC0AutoMode = 0;
    EXPECT_EQ(CounterModeValue(s, false), 0x0E);
    // The high-frequency input clears bits 1-3 whatever the quantity holds.
    s.bFC0LowFreqInput = 0;
    EXPECT_EQ(CounterModeValue(s, false), 0x00);
    s.nCounterModeBits56 = 3;
    s.bFC1AutoMode = 1;
    // nCounterModeBits56 = 3 adds 0x60 and bFC1AutoMode adds 0x80, so with bit 0 this gives
    // 0x80|0x60|0x01 = 0xE1.
    EXPECT_EQ(CounterModeValue(s, true), 0xE1);
}

TEST(CounterScalesTest, FC1GateFollowsTheStartWord) {
    // Start words below 35 pick gate 1, 35 to 349 gate 2, and 350 up to the 24-bit maximum gate 4.
    const std::pair<unsigned, int> cases[] = {{0, 1}, {34, 1}, {35, 2}, {349, 2}, {350, 4}, {0xFFFFFF, 4}};
    for (const auto& [wordValue, gate] : cases)
        EXPECT_EQ(FC1GateFromStartWord(wordValue), gate) << wordValue;
    S s;
    s.nFC1GateIndex = 4;
    // FC1 gate index 4 gives 5 Hz; index 11 falls back to 1 Hz.
    EXPECT_DOUBLE_EQ(FC1Rate(s), 5.0);
    s.nFC1GateIndex = 11;
    EXPECT_DOUBLE_EQ(FC1Rate(s), 1.0);
}

TEST(CounterScalesTest, ReadingTexts) {
    const std::string over = "OVER";
    S s = manualFrequency(2);
    EXPECT_EQ(FC0ResultText(s, over), "  0.00000 Hz");
    s.llFC0Count = 1234;
    s.bFC0LowFreqInput = 0; // counts in thousands
    // At the 1 Hz gate, 1234 counts in thousands read as 1.234 MHz.
    EXPECT_EQ(FC0ResultText(s, over), "  1.23400MHz");
    s.bFC0Overflow = 1;
    // On overflow the given text is returned unchanged in place of a reading.
    EXPECT_EQ(FC0ResultText(s, over), over);

    S p = manualPeriod(6); // 1 MHz clock
    // A zero period is shown in the smallest unit, picoseconds.
    EXPECT_EQ(FC0ResultText(p, over), "  0.00000ps");
    p.llFC0Count = 2500;
    // 2500 ticks of the 1 MHz clock are 2500 µs, shown as 2.5 ms.
    EXPECT_EQ(FC0ResultText(p, over), "  2.50000ms");
    // The high-frequency input takes FC0 back to frequency mode, the quantity kept.
    p.bFC0LowFreqInput = 0;
    p.nFC0GateIndex = 2;
    EXPECT_EQ(FC0ResultText(p, over), "  2.50000MHz");

    S f1;
    f1.nFC1GateIndex = 4;
    f1.llFC1Count = 200;
    // 200 counts over the 5 Hz gate of index 4 give 1000 Hz, shown with the KHz prefix.
    EXPECT_EQ(FC1ResultText(f1, over), "  1.00000KHz");
    f1.bFC1Overflow = 1;
    EXPECT_EQ(FC1ResultText(f1, over), over);
}

TEST(CounterScalesTest, StreamRecordOfAReading) {
    // The reading is stored low byte first in five bytes, and the bytes past its value stay zero.
    const auto r = StreamRecord(0x123456);
    EXPECT_EQ(r[0], 0x56);
    EXPECT_EQ(r[1], 0x34);
    EXPECT_EQ(r[2], 0x12);
    EXPECT_EQ(r[3], 0);
    EXPECT_EQ(r[4], 0);
}

} // namespace
