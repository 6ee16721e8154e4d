/*
 * Maps a sampling index to its rate, period, sample mode and clock register code. Rates and
 * periods come from kRates, index 0 is worked out from the external clock's period, and every
 * index outside the table gets kOtherRate.
 */
#include "LogicSampleRates.h"

namespace corvanta::logicrates {

namespace {

struct RateEntry {
    double hz;
    std::int64_t ns;
};

// Sample rate and period by index; index 0 (the external clock) is computed.
constexpr RateEntry kRates[IndexCount] = {
    {0.0, 0},         {1.0, 1000000000}, {2.5, 400000000}, {5.0, 200000000}, {10.0, 100000000}, {25.0, 40000000},
    {50.0, 20000000}, {100.0, 10000000}, {250.0, 4000000}, {500.0, 2000000}, {1e3, 1000000},    {2.5e3, 400000},
    {5e3, 200000},    {1e4, 100000},     {2.5e4, 40000},   {5e4, 20000},     {1e5, 10000},      {2.5e5, 4000},
    {5e5, 2000},      {1e6, 1000},       {2.5e6, 400},     {5e6, 200},       {1e7, 100},        {2.5e7, 40},
    {5e7, 20},        {1e8, 10},         {2e8, 5},         {4e8, 2},
};
// What an index outside the table gives (as the instruments' tables have it).
constexpr RateEntry kOtherRate{1e6, 10};

} // namespace

// Index 0 with a 20 ns clock gives 1e9 / 20 = 5e7 Hz. A zero or negative period gives kOtherRate's
// rate.
double SampleRateOfIndex(int index, std::int64_t extClockPeriodNs) {
    if (index == 0)
        return extClockPeriodNs > 0 ? 1e9 / static_cast<double>(extClockPeriodNs) : kOtherRate.hz;
    if (index > 0 && index < IndexCount)
        return kRates[index].hz;
    return kOtherRate.hz;
}

std::int64_t TimeBaseOfIndex(int index, std::int64_t extClockPeriodNs) {
    if (index == 0)
        return extClockPeriodNs > 0 ? extClockPeriodNs : kOtherRate.ns;
    if (index > 0 && index < IndexCount)
        return kRates[index].ns;
    return kOtherRate.ns;
}

int SampleModeOfIndex(int index) {
    if (index == 0)
        return LA_MODE_EXT_CLOCK;
    if (index >= 1 && index <= 7)
        return LA_MODE_LOW_SPEED;
    if (index == 26)
        return LA_MODE_DOUBLE;
    return LA_MODE_NORMAL;
}

std::uint8_t ClockCodeOfIndex(int index, int clockEdge) {
    // Clock edge 3 selects code 9; any other edge selects 8.
    if (index == 0)
        return clockEdge == 3 ? 9 : 8;
    if (index == 1)
        return 0x88;
    if (index >= 2 && index <= 22) {
        // Groups of three from 0xF2 down: 2-4 0xF2..0xF0, 5-7 0xE2..0xE0, ..., 20-22 0x92..0x90.
        const int group = (index - 2) / 3;
        const int step = (index - 2) % 3;
        return static_cast<std::uint8_t>(0xF2 - 0x10 * group - step);
    }
    if (index == 23)
        return 0x82;
    if (index == 24)
        return 0x81;
    // Indexes 25, 26 and 27 share one code and differ only in their sample mode.
    if (index >= 25 && index <= 27)
        return 0x80;
    return 0x90;
}

} // namespace corvanta::logicrates
