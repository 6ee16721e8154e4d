#pragma once
#include "kit/LogicDefaults.h"

namespace corvanta {
class Profile;
}

// The generator model's defaults, in the profile section "FG6040PROBEDEFAULT": the logic family's
// keys (kit/LogicDefaults.h: the labels, the template's trigger, memory, external input and
// threshold settings; the time-mode key spelled "bTime_FrequencyModeSel"), FC0's gate under
// "nFC0_Frequency_Scale", and four counter keys that are read but never written.
struct FG6040DefaultSet_Struct : corvanta::LogicDefaults {
    static constexpr const char* Section = "FG6040PROBEDEFAULT";
    static constexpr const char* TimeModeKey = "bTime_FrequencyModeSel";

    int nFC0_Frequency_Scale = 2;         // FC0's gate 0..8
    int nFC0_Signal_Source = 0;           // FC0's quantity 0..3
    int bFC_Height_Low_Frequence_SEL = 1; // FC0 on the low-frequency input
    int nFC0_Time_Scale = 0;              // FC0's period clock 0..6
    int bFC0_Auto_Mode = 1;               // FC0's automatic range

    static FG6040DefaultSet_Struct modelDefaults();
    // InitialDefaultSignalStruct: every key (a missing one gives its default), each value the
    // device cannot use replaced by its default.
    static FG6040DefaultSet_Struct read(const corvanta::Profile* profile);
    // WriteDefaultSetToProfile's keys: the logic family's and FC0's gate; the four counter keys are
    // not written. False when a write failed or there is no profile.
    bool write(corvanta::Profile* profile) const;

    bool operator==(const FG6040DefaultSet_Struct&) const = default;
};
