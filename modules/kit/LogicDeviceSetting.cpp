#include "LogicDeviceSetting.h"

#include "LogicDefaults.h"
#include "ModuleScales.h"
#include "PatternText.h"
#include "text/UnitText.h"

namespace corvanta {

void LogicDeviceSetting::setExtClockPeriod(const std::string& text) {
    sEXTClockPeriod = text;
    dEXTClockPeriod = 0.0;
    if (!TimeStringToSeconds(text, dEXTClockPeriod))
        dEXTClockPeriod = 0.0;
    std::int64_t ps = 0;
    if (TimeStringToPicoseconds(text, ps) && PsToTimeUnits(ps, 1, 1))
        llEXTClockPeriodNs = ps;
    else
        llEXTClockPeriodNs = 0;
}

void LogicDeviceSetting::setTriggerPercent(int percent, std::int64_t samples) {
    llTriggerBar = CalTriggerBarPosFromPercent(samples, static_cast<float>(percent));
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
    setExtClockPeriod(d.sEXT_ClockPeriod);
    pTriggerStatus.fill(LA_TRIGGER_DONT_CARE);
    nTriggerStatusCount = TriggerStates;
    fUserDefineVoltage = d.fUserDefineVoltage_PODA;
    fTriggerVoltage = d.fLATrigger_Voltage_Level_PODA;
}

} // namespace corvanta
