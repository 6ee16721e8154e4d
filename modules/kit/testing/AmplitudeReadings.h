#pragma once
// The readings of a scope's measurement record that stand on the trace's levels, and its widths,
// valid or not together, checked the same way for every oscilloscope module.
#include "kit/AutoCalResultStatus.h"

#include <gtest/gtest.h>

#include <utility>

namespace corvanta::testing {

// Vpp, Vmax, Vmin, Vmean, Vrms, Vamp, Vtop, Vbase, overshoot and preshoot are all `valid` (or all
// not).
inline void expectAmplitudeReadings(const AutoCalResultStatus& r, bool valid) {
    for (const auto& [name, flag] : {std::pair{"Vpp", r.Vpp.Valid},
                                     {"Vmax", r.Vmax.Valid},
                                     {"Vmin", r.Vmin.Valid},
                                     {"Vmean", r.Vmean.Valid},
                                     {"Vrms", r.Vrms.Valid},
                                     {"Vamp", r.VampValid},
                                     {"Vtop", r.Vtop.Valid},
                                     {"Vbase", r.Vbase.Valid},
                                     {"Overshoot", r.Overshoot.Valid},
                                     {"Preshoot", r.Preshoot.Valid}})
        EXPECT_EQ(flag != 0, valid) << name;
}

// PositiveWidth, NegativeWidth and Duty of a trace whose high and low halves are equal: all
// invalid when not `valid`; else each width within `tolerance` of `halfPeriod` and the duty near
// 50 %.
inline void expectEvenWidthReadings(const AutoCalResultStatus& r, bool valid, double halfPeriod, double tolerance) {
    if (!valid) {
        EXPECT_FALSE(r.PositiveWidth.Valid);
        EXPECT_FALSE(r.NegativeWidth.Valid);
        EXPECT_FALSE(r.Duty.Valid);
        return;
    }
    EXPECT_TRUE(r.PositiveWidth.Valid);
    EXPECT_NEAR(r.PositiveWidth.Value, halfPeriod, tolerance);
    EXPECT_TRUE(r.NegativeWidth.Valid);
    EXPECT_NEAR(r.NegativeWidth.Value, halfPeriod, tolerance);
    EXPECT_TRUE(r.Duty.Valid);
    EXPECT_NEAR(r.Duty.Value, 50.0, 1.0);
}

} // namespace corvanta::testing
