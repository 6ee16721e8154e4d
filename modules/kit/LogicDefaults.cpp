/*
 * Reads, writes and checks the logic family's profile keys, each under its field's name. Each of
 * the three does the display keys first, through the base struct's own read, write or sanitize.
 * The reads fall back to def's values for missing keys, the writes report any failure, and the
 * sanitize step swaps unusable values for def's.
 */
#include "LogicDefaults.h"

#include "ExtClockPeriod.h"
#include "ProfileValues.h"
#include "profile/Profile.h"

#include <cmath>

namespace corvanta {

namespace PV = ProfileValues;
using PV::keep;

LogicDefaults LogicDefaults::familyDefaults() {
    LogicDefaults d;
    // This is the one value the member initializers do not set; it comes from screenHighLineWidth
    // at call time.
    d.HeightWave_Pixel = screenHighLineWidth();
    return d;
}

void LogicDefaults::readLogicKeys(const Profile* p, const char* s, const char* timeModeKey, const LogicDefaults& def) {
    readDisplayKeys(p, s, def);
    Wave_BK_Color = PV::readColor(p, s, "Wave_BK_Color", def.Wave_BK_Color);
    bTime_FrequenceModeSel = PV::readInt(p, s, timeModeKey, def.bTime_FrequenceModeSel);
    usMemory_Size_Number = PV::readUInt16(p, s, "usMemory_Size_Number", def.usMemory_Size_Number);
    nTriggerBar_Percent = PV::readInt(p, s, "nTriggerBar_Percent", def.nTriggerBar_Percent);
    nSel_Trigger_Source = PV::readInt(p, s, "nSel_Trigger_Source", def.nSel_Trigger_Source);
    ucEXT_Trigger_Set = PV::readUInt8(p, s, "ucEXT_Trigger_Set", def.ucEXT_Trigger_Set);
    usTrigger_Count = PV::readUInt16(p, s, "usTrigger_Count", def.usTrigger_Count);
    nDSORunType = PV::readInt(p, s, "nDSORunType", def.nDSORunType);
    bEnable_TriggerOut = PV::readInt(p, s, "bEnable_TriggerOut", def.bEnable_TriggerOut);
    nTriggerOutSignalSEL = PV::readInt(p, s, "nTriggerOutSignalSEL", def.nTriggerOutSignalSEL);
    nExt_ButtonFunSEL = PV::readInt(p, s, "nExt_ButtonFunSEL", def.nExt_ButtonFunSEL);
    ucEXT_ClockEdge_Set = PV::readUInt8(p, s, "ucEXT_ClockEdge_Set", def.ucEXT_ClockEdge_Set);
    sEXT_ClockPeriod = PV::readText(p, s, "sEXT_ClockPeriod", def.sEXT_ClockPeriod);
    // The reals come back as double and are narrowed to float. A text that is no number reads 0,
    // which the voltage check in sanitizeLogicKeys then refuses.
    fUserDefineVoltage_PODA =
        static_cast<float>(PV::readReal(p, s, "fUserDefineVoltage_PODA", def.fUserDefineVoltage_PODA));
    fLATrigger_Voltage_Level_PODA =
        static_cast<float>(PV::readReal(p, s, "fLATrigger_Voltage_Level_PODA", def.fLATrigger_Voltage_Level_PODA));
}

bool LogicDefaults::writeLogicKeys(Profile* p, const char* s, const char* timeModeKey) const {
    if (!p)
        return false;
    bool ok = true;
    // Each write folds into ok with &=, so one failed write makes the result false while the
    // remaining keys are still written.
    auto i = [&](const char* key, int v) { ok &= PV::writeInt(p, s, key, v); };
    ok &= writeDisplayKeys(p, s);
    i("Wave_BK_Color", static_cast<int>(Wave_BK_Color));
    i(timeModeKey, bTime_FrequenceModeSel);
    i("usMemory_Size_Number", usMemory_Size_Number);
    i("nTriggerBar_Percent", nTriggerBar_Percent);
    i("nSel_Trigger_Source", nSel_Trigger_Source);
    i("ucEXT_Trigger_Set", ucEXT_Trigger_Set);
    i("usTrigger_Count", usTrigger_Count);
    i("nDSORunType", nDSORunType);
    i("bEnable_TriggerOut", bEnable_TriggerOut);
    i("nTriggerOutSignalSEL", nTriggerOutSignalSEL);
    i("nExt_ButtonFunSEL", nExt_ButtonFunSEL);
    i("ucEXT_ClockEdge_Set", ucEXT_ClockEdge_Set);
    ok &= PV::writeText(p, s, "sEXT_ClockPeriod", sEXT_ClockPeriod);
    ok &= PV::writeReal(p, s, "fUserDefineVoltage_PODA", fUserDefineVoltage_PODA);
    ok &= PV::writeReal(p, s, "fLATrigger_Voltage_Level_PODA", fLATrigger_Voltage_Level_PODA);
    return ok;
}

bool LogicDefaults::sanitizeLogicKeys(const LogicDefaults& def) {
    bool ok = true;
    // range builds an inclusive bounds check: range(0, 2) accepts 0, 1 and 2 and refuses 3.
    auto range = [](int low, int high) { return [low, high](int v) { return v >= low && v <= high; }; };
    // NaN fails isfinite, and 0 fails the lower bound, so both fall back to def's voltage.
    auto volts = [](float v) { return std::isfinite(v) && v >= 1.2f && v <= 5.0f; };
    ok &= sanitizeDisplayKeys(def);
    // Every check runs even after one has failed, so all bad values are replaced, not just the
    // first.
    ok &= keep(bTime_FrequenceModeSel, def.bTime_FrequenceModeSel, range(0, 1));
    ok &= keep(usMemory_Size_Number, def.usMemory_Size_Number, [](std::uint16_t v) { return v <= 10; });
    // Only negatives are refused; a percentage above 100 is kept and counted as 100 when applied.
    ok &= keep(nTriggerBar_Percent, def.nTriggerBar_Percent, [](int v) { return v >= 0; });
    ok &= keep(nSel_Trigger_Source, def.nSel_Trigger_Source, range(0, 1));
    ok &= keep(ucEXT_Trigger_Set, def.ucEXT_Trigger_Set, [](std::uint8_t v) { return v <= 5; });
    // Only 0 is refused, since the 16-bit unsigned value cannot exceed 65535.
    ok &= keep(usTrigger_Count, def.usTrigger_Count, [](std::uint16_t v) { return v >= 1; });
    ok &= keep(nDSORunType, def.nDSORunType, range(0, 2));
    ok &= keep(bEnable_TriggerOut, def.bEnable_TriggerOut, range(0, 1));
    ok &= keep(nTriggerOutSignalSEL, def.nTriggerOutSignalSEL, range(0, 1));
    ok &= keep(nExt_ButtonFunSEL, def.nExt_ButtonFunSEL, range(0, 2));
    ok &= keep(ucEXT_ClockEdge_Set, def.ucEXT_ClockEdge_Set, [](std::uint8_t v) { return v == 3 || v == 4; });
    // The period text goes to ExtClockPeriod's own check rather than a predicate.
    ok &= KeepStoredExtClockPeriod(sEXT_ClockPeriod, def.sEXT_ClockPeriod);
    ok &= keep(fUserDefineVoltage_PODA, def.fUserDefineVoltage_PODA, volts);
    ok &= keep(fLATrigger_Voltage_Level_PODA, def.fLATrigger_Voltage_Level_PODA, volts);
    return ok;
}

SignalLabelDefaults LogicDefaults::signalLabelDefaults() const {
    SignalLabelDefaults d;
    // The assignments after fillLabelDefaults override what it set.
    fillLabelDefaults(d);
    d.bProbeName_Sketch = 0; // the tree names a channel with its device's short name
    d.Wave_BK_Color = Wave_BK_Color;
    return d;
}

} // namespace corvanta
