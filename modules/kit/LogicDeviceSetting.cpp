/*
 * Fills and updates a device's settings. The external clock's period passes through
 * ExtClockPeriod's rules, which set its text, seconds and nanoseconds together. applyDefaults
 * copies a new device's settings from the model defaults.
 */
#include "LogicDeviceSetting.h"

#include "ExtClockPeriod.h"
#include "LogicDefaults.h"
#include "ModuleScales.h"

namespace corvanta {

bool LogicDeviceSetting::setExtClockPeriod(const std::string& text) {
    return TakeExtClockPeriod(text, sEXTClockPeriod, dEXTClockPeriod, llEXTClockPeriodNs);
}

bool LogicDeviceSetting::setStoredExtClockPeriod(const std::string& text) {
    return TakeStoredExtClockPeriod(text, sEXTClockPeriod, dEXTClockPeriod, llEXTClockPeriodNs);
}

void LogicDeviceSetting::setTriggerPercent(int percent, std::int64_t samples) {
    llTriggerBar = CalTriggerBarPosFromPercent(samples, static_cast<float>(percent));
    // The delay counts the samples after the bar and the trigger instant: with 1000 samples and a
    // bar of 500, it is 499.
    llTriggerDelay = samples - llTriggerBar - 1;
}

void LogicDeviceSetting::applyDefaults(const LogicDefaults& d, std::int64_t samples) {
    usDeviceID = 0;
    usDeviceVersion = 0;
    nRunType = d.nDSORunType;
    bForcedTrigger = 0;
    bTimeFrequenceMode = d.bTime_FrequenceModeSel;
    nTriggerSource = d.nSel_Trigger_Source;
    usMemorySizeNumber = d.usMemory_Size_Number;
    setTriggerPercent(d.nTriggerBar_Percent, samples);
    bTriggerBarFlag = 0;
    usTriggerCount = d.usTrigger_Count;
    nExtButtonFunction = d.nExt_ButtonFunSEL;
    nTriggerOutSignal = d.nTriggerOutSignalSEL;
    bEnableTriggerOut = d.bEnable_TriggerOut;
    ucEXTTriggerSet = d.ucEXT_Trigger_Set;
    ucEXTClockEdge = d.ucEXT_ClockEdge_Set;
    // A refused stored period leaves the fields unchanged, so the fallback text is set instead.
    if (!setStoredExtClockPeriod(d.sEXT_ClockPeriod))
        setExtClockPeriod(ExtClockPeriodFallback);
    // Every trigger state starts as don't care, all nine in use.
    pTriggerStatus.fill(LA_TRIGGER_DONT_CARE);
    nTriggerStatusCount = TriggerStates;
    fUserDefineVoltage = d.fUserDefineVoltage_PODA;
    fTriggerVoltage = d.fLATrigger_Voltage_Level_PODA;
}

} // namespace corvanta
