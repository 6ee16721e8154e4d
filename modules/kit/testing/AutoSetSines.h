#pragma once
// Auto Set over sines of any frequency, round and off-round, checked the same way for every
// oscilloscope module: the range chosen shows the signal over 2 to 8 divisions without clipping,
// and the trigger lies inside the signal.
#include "kit/AutoCalResultStatus.h"

#include <gtest/gtest.h>

#include <cmath>

namespace corvanta::testing {

struct AutoSetSine {
    double frequency, amplitude; // Hz, volts peak
};

// Sines from 1 kHz to 10 MHz. (A round frequency is a whole multiple of the slow sweeps' rates,
// whose captures then see one phase in every sample.)
inline constexpr AutoSetSine kAutoSetSines[] = {
    {1e3, 1.5},   {3.71e3, 0.3},  {10e3, 4.0},   {25e3, 0.05}, {47.3e3, 2.2}, {100e3, 0.8},
    {250e3, 3.0}, {250e3, 0.012}, {613e3, 0.45}, {1e6, 1.5},   {1e6, 7.0},    {2.5e6, 0.2},
    {5e6, 0.03},  {7.31e6, 1.1},  {10e6, 0.6},
};

// What Auto Set left for one sine: the range it chose (volts per division), the record of its last
// capture, whose codes stay off the converter's ends (0 and `topCode`), and the trigger level in
// volts.
inline void expectSineFitted(const AutoSetSine& sine, double voltsPerDiv, const AutoCalResultStatus& record,
                             unsigned topCode, double triggerVolts) {
    const double divisions = 2.0 * sine.amplitude / voltsPerDiv;
    EXPECT_GE(divisions, 2.0) << "at " << voltsPerDiv << " V/div";
    EXPECT_LE(divisions, 8.0) << "at " << voltsPerDiv << " V/div";
    // The last capture (at the settings chosen) does not reach the converter's ends.
    EXPECT_LT(record.MaxCode, topCode);
    EXPECT_GT(record.MinCode, 0u);
    EXPECT_LT(std::abs(triggerVolts), sine.amplitude) << "trigger at " << triggerVolts << " V";
}

} // namespace corvanta::testing
