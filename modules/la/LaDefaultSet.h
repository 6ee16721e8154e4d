#pragma once
#include "kit/LogicDefaults.h"
#include "kit/LogicSampleRates.h"

namespace corvanta {
class Profile;
}

// The logic analyzer's model defaults, kept in the profile section "TIKOLAPROBEDEFAULT": the
// family's keys (kit/LogicDefaults.h, the time/frequency mode under "bTime_FrequenceModeSel") and
// the sampling index. Every analyzer reads the same section; each device object holds its copy.
struct TikoLADefaultSet : corvanta::LogicDefaults {
    static constexpr const char* Section = "TIKOLAPROBEDEFAULT";
    static constexpr const char* TimeModeKey = "bTime_FrequenceModeSel";

    int nLASampleRate = corvanta::logicrates::DefaultIndex; // 0..26

    // The record with every default.
    static TikoLADefaultSet modelDefaults();
    // InitialDefaultSignalStruct's reading: every key with its default; a value the device cannot
    // use is replaced by its default (sanitize). A null profile gives the model defaults.
    static TikoLADefaultSet read(const corvanta::Profile* profile);
    // WriteDefaultSetToProfile's writing of every key; false when a write failed or there is no
    // profile.
    bool write(corvanta::Profile* profile) const;
    // Replaces each unusable value by its default; true when none had to be.
    bool sanitize();

    bool operator==(const TikoLADefaultSet&) const = default;
};
