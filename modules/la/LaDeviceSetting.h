#pragma once
#include "kit/LogicDeviceSetting.h"
#include "kit/LogicSampleRates.h"

#include <array>
#include <cstdint>

// The logic analyzer's current settings and run state (its DeviceSetting_Struct): the family's
// record and the sampling index.
struct LaDeviceSetting : corvanta::LogicDeviceSetting {
    int nFrequence = corvanta::logicrates::DefaultIndex;       // sampling index in effect
    int nSampleRateIndex = corvanta::logicrates::DefaultIndex; // sampling index the user chose

    bool operator==(const LaDeviceSetting&) const = default;
};

// What the instrument was last programmed with (Config_Device): a capture is read out and converted
// by it, whatever the pages have changed since.
struct LaProgrammedSetup {
    int nFrequence = corvanta::logicrates::DefaultIndex;
    std::int64_t llEXTClockPeriodNs = 10;
    std::int64_t samples = 2048; // samples per channel of the memory number
    std::int64_t llTriggerBar = 0;
    std::array<std::uint8_t, corvanta::LogicDeviceSetting::TriggerStates> triggerStates{};

    int sampleMode() const { return corvanta::logicrates::SampleModeOfIndex(nFrequence); }
    bool doubleMode() const { return sampleMode() == corvanta::logicrates::LA_MODE_DOUBLE; }
    double sampleRate() const { return corvanta::logicrates::SampleRateOfIndex(nFrequence, llEXTClockPeriodNs); }
    std::int64_t timeBase() const { return corvanta::logicrates::TimeBaseOfIndex(nFrequence, llEXTClockPeriodNs); }
};
