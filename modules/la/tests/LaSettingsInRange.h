/*
 * Checks that an analyzer's current settings lie within what it can be programmed with. It returns
 * a gtest AssertionResult that names the first setting out of range and its value. Tests call it
 * after filling the settings from outside input, such as a read document section or the mutation
 * run.
 */
#pragma once
// The range checks of an analyzer's current settings, for the tests that fill them from outside
// input (a document section, the profile's model defaults).
#include "la/Tiko_LAApp.h"

#include "kit/LogicThreshold.h"
#include "kit/ModuleScales.h"

#include <gtest/gtest.h>

#include <cmath>
#include <mutex>

namespace lasettings {

// Every setting outside input may change, within what the analyzer can be programmed with.
inline ::testing::AssertionResult settingsInRange(CTiko_LAApp& app) {
    // The settings are read under their mutex so that a device thread cannot change them partway
    // through the checks.
    std::lock_guard lock(app.SettingsMutex());
    const LaDeviceSetting& s = app.Setting();
    const auto in = [](auto v, auto low, auto high) { return v >= low && v <= high; };
    const auto fail = [](const char* what, auto value) {
        return ::testing::AssertionFailure() << what << " " << value << " out of range";
    };
    // The stored index must name a rate in the table and match nFrequence, the index in effect.
    if (!in(s.nSampleRateIndex, 0, corvanta::logicrates::IndexCount - 1) || s.nFrequence != s.nSampleRateIndex)
        return fail("sampling index", s.nSampleRateIndex) << " (in effect " << s.nFrequence << ")";
    if (s.usMemorySizeNumber > 10)
        return fail("memory number", s.usMemorySizeNumber);
    const std::int64_t samples = Convert_Memory_Number_To_Size(s.usMemorySizeNumber);
    if (!in(s.llTriggerBar, std::int64_t{0}, samples - 1))
        return fail("trigger position", s.llTriggerBar) << " of " << samples << " samples";
    // The delay must be exactly the samples after the position: memory number 0 holds 2048
    // samples, so a position of 1500 needs a delay of 547.
    if (s.llTriggerDelay != samples - s.llTriggerBar - 1)
        return fail("trigger delay", s.llTriggerDelay)
               << " after " << s.llTriggerBar << " of " << samples << " samples";
    if (s.usTriggerCount < 1)
        return fail("trigger count", s.usTriggerCount);
    if (!in(s.nTriggerSource, 0, 1))
        return fail("trigger source", s.nTriggerSource);
    if (s.ucEXTTriggerSet > 5)
        return fail("external trigger state", int(s.ucEXTTriggerSet));
    if (s.ucEXTClockEdge != corvanta::LA_TRIGGER_RISING && s.ucEXTClockEdge != corvanta::LA_TRIGGER_FALLING)
        return fail("external clock edge", int(s.ucEXTClockEdge));
    // The clock period is checked in whole nanoseconds, from 5 ns to 1 s.
    if (!in(s.llEXTClockPeriodNs, std::int64_t{5}, std::int64_t{1'000'000'000}))
        return fail("external clock period (ns)", s.llEXTClockPeriodNs);
    if (!in(s.bEnableTriggerOut, 0, 1) || !in(s.nTriggerOutSignal, 0, 1) || !in(s.nExtButtonFunction, 0, 2) ||
        !in(s.bTriggerBarFlag, 0, 1) || !in(s.bTimeFrequenceMode, 0, 1))
        return ::testing::AssertionFailure() << "a switch out of range";
    // isfinite turns away NaN and infinities before the threshold's volt range is checked.
    for (float v : {s.fTriggerVoltage, s.fUserDefineVoltage})
        if (!std::isfinite(v) || !in(v, corvanta::logicthreshold::LowestVolts, corvanta::logicthreshold::HighestVolts))
            return fail("threshold", v);
    // The count may be anything from zero to the table's size, but every state in the table must
    // be at most 5, whatever the count.
    if (!in(s.nTriggerStatusCount, 0, LaDeviceSetting::TriggerStates))
        return fail("trigger-state count", s.nTriggerStatusCount);
    for (std::uint8_t state : s.pTriggerStatus)
        if (state > 5)
            return fail("trigger state", int(state));
    return ::testing::AssertionSuccess();
}

} // namespace lasettings
