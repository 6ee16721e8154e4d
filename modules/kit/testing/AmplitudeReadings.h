#pragma once
// The readings of a scope's measurement record that stand on the trace's levels, valid or not
// together, checked the same way for every oscilloscope module.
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

} // namespace corvanta::testing
