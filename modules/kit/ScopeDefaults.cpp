/*
 * Loads, saves and range-checks the oscilloscope settings kept in a profile section. readScopeKeys
 * fills every field from the profile, using the matching field of def as the fallback, with no
 * range checks; sanitizeScopeKeys then replaces out-of-range values with def's. Saving is split
 * into display keys and acquisition keys, and each writer needs a non-null profile.
 */
#include "ScopeDefaults.h"

#include "ProfileValues.h"

#include <cmath>

namespace corvanta {

namespace PV = ProfileValues;

void ScopeDefaults::readScopeKeys(const Profile* p, const char* s, const ScopeDefaults& def) {
    // The colour is read as a profile integer, matching the int cast that writeScopeDisplayKeys
    // stores.
    Wave_BK_Color = PV::readColor(p, s, "Wave_BK_Color", def.Wave_BK_Color);
    // The flags are read as plain integers; sanitizeScopeKeys checks none of them.
    bProbeName_Sketch = PV::readInt(p, s, "bProbeName_Sketch", def.bProbeName_Sketch);
    bExitApplytoDefault = PV::readInt(p, s, "bExitApplytoDefault", def.bExitApplytoDefault);
    bDCOffsetCatenaTriggerBar = PV::readInt(p, s, "bDCOffsetCatenaTriggerBar", def.bDCOffsetCatenaTriggerBar);
    bShowDCOffserBar = PV::readInt(p, s, "bShowDCOffserBar", def.bShowDCOffserBar);
    bShowTriggerVoltageBar = PV::readInt(p, s, "bShowTriggerVoltageBar", def.bShowTriggerVoltageBar);
    bShowVoltageBar1 = PV::readInt(p, s, "bShowVoltageBar1", def.bShowVoltageBar1);
    bShowVoltageBar2 = PV::readInt(p, s, "bShowVoltageBar2", def.bShowVoltageBar2);
    bTime_FrequenceModeSel = PV::readInt(p, s, "bTime_FrequenceModeSel", def.bTime_FrequenceModeSel);
    nTime_Per_DIV_Index = PV::readInt(p, s, "nTime_Per_DIV_Index", def.nTime_Per_DIV_Index);
    // readUInt16 keeps only the low 16 bits of the stored integer, so 70000 reads back as 4464.
    usMemory_Size_Number = PV::readUInt16(p, s, "usMemory_Size_Number", def.usMemory_Size_Number);
    // Read as a double and narrowed to float; a key holding no number reads as 0.
    fTriggerBar_Percent = static_cast<float>(PV::readReal(p, s, "fTriggerBar_Percent", def.fTriggerBar_Percent));
    ucOSCO_Trigger_Set = PV::readUInt8(p, s, "ucOSCO_Trigger_Set", def.ucOSCO_Trigger_Set);
    ucEXT_Trigger_Set = PV::readUInt8(p, s, "ucEXT_Trigger_Set", def.ucEXT_Trigger_Set);
    usTrigger_Count = PV::readUInt16(p, s, "usTrigger_Count", def.usTrigger_Count);
    nDSORunType = PV::readInt(p, s, "nDSORunType", def.nDSORunType);
    nDSOPersistModeShowWave = PV::readInt(p, s, "nDSOPersistModeShowWave", def.nDSOPersistModeShowWave);
    bDSONyquist = PV::readInt(p, s, "bDSONyquist", def.bDSONyquist);
    nDSODrawLineMode = PV::readInt(p, s, "nDSODrawLineMode", def.nDSODrawLineMode);
    bEnable_TriggerOut = PV::readInt(p, s, "bEnable_TriggerOut", def.bEnable_TriggerOut);
    nTriggerOutSignalSEL = PV::readInt(p, s, "nTriggerOutSignalSEL", def.nTriggerOutSignalSEL);
    nExt_ButtonFunSEL = PV::readInt(p, s, "nExt_ButtonFunSEL", def.nExt_ButtonFunSEL);
}

bool ScopeDefaults::writeScopeDisplayKeys(Profile* p, const char* s) const {
    // A null profile writes nothing and reports failure.
    if (!p)
        return false;
    // ok &= keeps going after a failed key, so every key is attempted and one failure makes the
    // result false.
    bool ok = PV::writeInt(p, s, "Wave_BK_Color", static_cast<int>(Wave_BK_Color));
    ok &= PV::writeInt(p, s, "bProbeName_Sketch", bProbeName_Sketch);
    ok &= PV::writeInt(p, s, "bExitApplytoDefault", bExitApplytoDefault);
    ok &= PV::writeInt(p, s, "bDCOffsetCatenaTriggerBar", bDCOffsetCatenaTriggerBar);
    ok &= PV::writeInt(p, s, "bShowDCOffserBar", bShowDCOffserBar);
    ok &= PV::writeInt(p, s, "bShowTriggerVoltageBar", bShowTriggerVoltageBar);
    ok &= PV::writeInt(p, s, "bShowVoltageBar1", bShowVoltageBar1);
    ok &= PV::writeInt(p, s, "bShowVoltageBar2", bShowVoltageBar2);
    return ok;
}

bool ScopeDefaults::writeScopeAcquisitionKeys(Profile* p, const char* s) const {
    if (!p)
        return false;
    bool ok = PV::writeInt(p, s, "bTime_FrequenceModeSel", bTime_FrequenceModeSel);
    ok &= PV::writeInt(p, s, "nTime_Per_DIV_Index", nTime_Per_DIV_Index);
    ok &= PV::writeInt(p, s, "usMemory_Size_Number", usMemory_Size_Number);
    // Stored as text with six decimals, so 25.5 becomes 25.500000.
    ok &= PV::writeReal(p, s, "fTriggerBar_Percent", fTriggerBar_Percent);
    ok &= PV::writeInt(p, s, "ucOSCO_Trigger_Set", ucOSCO_Trigger_Set);
    ok &= PV::writeInt(p, s, "ucEXT_Trigger_Set", ucEXT_Trigger_Set);
    ok &= PV::writeInt(p, s, "usTrigger_Count", usTrigger_Count);
    ok &= PV::writeInt(p, s, "nDSORunType", nDSORunType);
    ok &= PV::writeInt(p, s, "nDSOPersistModeShowWave", nDSOPersistModeShowWave);
    ok &= PV::writeInt(p, s, "bDSONyquist", bDSONyquist);
    ok &= PV::writeInt(p, s, "nDSODrawLineMode", nDSODrawLineMode);
    ok &= PV::writeInt(p, s, "bEnable_TriggerOut", bEnable_TriggerOut);
    ok &= PV::writeInt(p, s, "nTriggerOutSignalSEL", nTriggerOutSignalSEL);
    ok &= PV::writeInt(p, s, "nExt_ButtonFunSEL", nExt_ButtonFunSEL);
    return ok;
}

bool ScopeDefaults::sanitizeScopeKeys(const ScopeDefaults& def) {
    using PV::keep;
    // Builds the check for an int field: range(0, 27) accepts 0 through 27.
    auto range = [](int low, int high) { return [low, high](int v) { return v >= low && v <= high; }; };
    // Every field is checked even after one has failed; the result is false if any field was
    // replaced.
    bool ok = true;
    // An index of 30 is replaced by def's index and makes the result false.
    ok &= keep(nTime_Per_DIV_Index, def.nTime_Per_DIV_Index, range(0, 27));
    ok &= keep(fTriggerBar_Percent, def.fTriggerBar_Percent,
               [](float v) { return std::isfinite(v) && v >= 0.0f && v <= 100.0f; });
    // A trigger count of 0 falls back to def's count.
    ok &= keep(usTrigger_Count, def.usTrigger_Count, [](std::uint16_t v) { return v >= 1; });
    ok &= keep(nDSORunType, def.nDSORunType, range(0, 2));
    ok &= keep(nDSOPersistModeShowWave, def.nDSOPersistModeShowWave, range(0, 2));
    ok &= keep(nDSODrawLineMode, def.nDSODrawLineMode, range(0, 1));
    ok &= keep(nTriggerOutSignalSEL, def.nTriggerOutSignalSEL, range(0, 1));
    ok &= keep(nExt_ButtonFunSEL, def.nExt_ButtonFunSEL, range(0, 2));
    return ok;
}

} // namespace corvanta
