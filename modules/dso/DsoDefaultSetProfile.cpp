// Writing the oscilloscope defaults to the profile section "DSO5300PROBEDEFAULT".
#include "DsoDefaultSet.h"

#include "kit/ProfileValues.h"
#include "profile/Profile.h"

namespace PV = corvanta::ProfileValues;

namespace {

// Every key below goes to this one section, which all oscilloscopes share.
constexpr const char* S = DSODefaultSet_Struct::Section;

// Builds a per-channel key around the channel digit: channel 0 gives "1" and any other value gives
// "2", so channelKey("nDSOCH", 1, "Wave_Pixel") is "nDSOCH2Wave_Pixel".
std::string channelKey(const char* head, int channel, const char* tail) {
    return std::string(head) + (channel == 0 ? "1" : "2") + tail;
}

} // namespace

// Writes the nine keys that only an edited default set changes, then the 44 of writeAcquisition,
// 53 in all. The result is false if any write or either commit fails.
bool DSODefaultSet_Struct::write(corvanta::Profile* p) const {
    if (!p)
        return false;
    corvanta::ProfileBatch batch(p);
    bool ok = true;
    // Each write's result is and-ed into ok instead of being returned, so one failed key does not
    // stop the keys after it. Flags and colours are written as ints.
    auto i = [&](const char* key, int v) { ok &= PV::writeInt(p, S, key, v); };
    i("Wave_BK_Color", static_cast<int>(Wave_BK_Color));
    i("Wave_SEL_Color", static_cast<int>(Wave_SEL_Color));
    i("bProbeName_Sketch", bProbeName_Sketch);
    i("bExitApplytoDefault", bExitApplytoDefault);
    i("bDCOffsetCatenaTriggerBar", bDCOffsetCatenaTriggerBar);
    i("bShowDCOffserBar", bShowDCOffserBar);
    i("bShowTriggerVoltageBar", bShowTriggerVoltageBar);
    i("bShowVoltageBar1", bShowVoltageBar1);
    i("bShowVoltageBar2", bShowVoltageBar2);
    // Called here, before the return expression, so the acquisition keys are written even when an
    // earlier write failed. Placed inside the && chain, the call would be skipped once commit() or
    // ok was false.
    const bool acquisition = writeAcquisition(p);
    return batch.commit() && ok && acquisition;
}

bool DSODefaultSet_Struct::writeAcquisition(corvanta::Profile* p) const {
    if (!p)
        return false;
    corvanta::ProfileBatch batch(p);
    bool ok = true;
    // As in write, every key is attempted, and ok ends false if any one of them failed.
    auto i = [&](const std::string& key, int v) { ok &= PV::writeInt(p, S, key, v); };
    auto r = [&](const std::string& key, double v) { ok &= PV::writeReal(p, S, key, v); };
    auto t = [&](const std::string& key, const std::string& v) { ok &= PV::writeText(p, S, key, v); };
    // Twelve keys per channel, 24 in all, with the channel digit inside the key, e.g.
    // "dDSOCH1_TriggerCursorRealVoltage".
    for (int c = 0; c < 2; ++c) {
        const DSOChannelDefault& ch = CH[c];
        i(channelKey("nDSOCH", c, "WaveTreeItemHeight"), ch.nDSOCHnWaveTreeItemHeight);
        i(channelKey("nDSOCH", c, "Wave_Pixel"), ch.nDSOCHnWave_Pixel);
        i(channelKey("rDSOCH", c, "Wave_Line_Color"), static_cast<int>(ch.rDSOCHnWave_Line_Color));
        i(channelKey("nDSOCH", c, "ImageIndex"), ch.nDSOCHnImageIndex);
        t(channelKey("sDSOCH", c, "Name"), ch.sDSOCHnName);
        i(channelKey("nDSOCH", c, "InputMode"), ch.nDSOCHnInputMode);
        i(channelKey("nDSOCH", c, "Probe_Mux"), ch.nDSOCHnProbe_Mux);
        i(channelKey("nDSOCH", c, "Voltage_Per_DIV"), ch.nDSOCHnVoltage_Per_DIV);
        r(channelKey("dDSOCH", c, "_DCOffsetCursorRealVoltage"), ch.dDSOCHn_DCOffsetCursorRealVoltage);
        r(channelKey("dDSOCH", c, "_TriggerCursorRealVoltage"), ch.dDSOCHn_TriggerCursorRealVoltage);
        r(channelKey("dDSOCH", c, "_VolCursor1RealVoltage"), ch.dDSOCHn_VolCursor1RealVoltage);
        r(channelKey("dDSOCH", c, "_VolCursor2RealVoltage"), ch.dDSOCHn_VolCursor2RealVoltage);
    }
    // The 20 keys that are not per channel, which bring the total to 44.
    i("bTime_FrequenceModeSel", bTime_FrequenceModeSel);
    i("nTime_Per_DIV_Index", nTime_Per_DIV_Index);
    i("nSampleRate", nSampleRate);
    i("usMemory_Size_Number", usMemory_Size_Number);
    r("fTriggerBar_Percent", fTriggerBar_Percent);
    i("nSel_Trigger_Source", nSel_Trigger_Source);
    i("ucOSCO_Trigger_Set", ucOSCO_Trigger_Set);
    i("ucEXT_Trigger_Set", ucEXT_Trigger_Set);
    i("usTrigger_Count", usTrigger_Count);
    i("nPulseWidthCompareType", nPulseWidthCompareType);
    t("sPulseWidthTimeValue1", sPulseWidthTimeValue1);
    t("sPulseWidthTimeValue2", sPulseWidthTimeValue2);
    i("nDSORunType", nDSORunType);
    i("nDSOPersistModeShowWave", nDSOPersistModeShowWave);
    i("bDSONyquist", bDSONyquist);
    i("nDSODrawLineMode", nDSODrawLineMode);
    i("bEnable_TriggerOut", bEnable_TriggerOut);
    i("nTriggerOutSignalSEL", nTriggerOutSignalSEL);
    i("nExt_ButtonFunSEL", nExt_ButtonFunSEL);
    i("nDSO_BW_Limit", nDSO_BW_Limit);
    return batch.commit() && ok;
}
