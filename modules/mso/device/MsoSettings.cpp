/*
 * Fills the device's settings block from the model defaults read from the current profile, keeps
 * the sample-rate index and sample mode in step with the time base mode, and writes the live
 * settings back to the profile on request. InitialDefaultSignalStruct has to load m_defaults
 * before applyAcquisitionDefaults can copy from it. applyAcquisitionDefaults refreshes
 * FrequencyIndex itself, and sampleRate and timeBase read whatever FrequencyIndex the last update
 * left. writeCurrentSet works on a copy of the defaults, so m_defaults keeps its values.
 */
#include "MsoSettings.h"

#include "Vemora_MApp.h"

#include "kit/ModuleScales.h"
#include "kit/VoltageCursorData.h"
#include "profile/Profile.h"

void MsoSettings::applyAcquisitionDefaults() {
    const MsoProbeDefault& d = m_defaults;
    MsoDeviceSetting& s = m_setting;
    s.DSOTriggerCondition = d.ucOSCO_Trigger_Set;
    s.VoltPerDivIndex = d.nVoltage_Per_DIV;
    s.ProbeIndex = d.nDSOProbe_Mux;
    s.PersistMode = d.nDSOPersistModeShowWave;
    s.InputMode = d.nDSOInputMode;
    s.RunType = d.nDSORunType;
    s.InterpolationOn = d.bDSONyquist;
    s.DrawLineMode = d.nDSODrawLineMode;
    s.OffsetMovesTrigger = d.bDCOffsetCatenaTriggerBar;
    s.TimePerDivIndex = d.nTime_Per_DIV_Index;
    s.TimeBaseMode = d.bTime_FrequenceModeSel;
    s.LASampleRateIndex = d.nLASampleRate;
    s.TriggerSource = d.nSel_Trigger_Source;
    s.MemoryNumber = d.usMemory_Size_Number;
    s.TriggerCount = d.usTrigger_Count;
    s.TriggerOutEnable = d.bEnable_TriggerOut;
    s.TriggerOutSignal = d.nTriggerOutSignalSEL;
    s.ExtButtonFunction = d.nExt_ButtonFunSEL;
    s.ExtTriggerCondition = d.ucEXT_Trigger_Set;
    s.ExtClockEdge = d.ucEXT_ClockEdge_Set;
    // When setStoredExtClockPeriod refuses the stored period text, the fallback period is set
    // instead, so a rejected string does not leave the block without a period.
    if (!s.setStoredExtClockPeriod(d.sEXT_ClockPeriod))
        s.setExtClockPeriod(corvanta::ExtClockPeriodFallback);
    s.Threshold[0] = d.fLATrigger_Voltage_Level_PODA;
    s.Threshold[1] = d.fLATrigger_Voltage_Level_PODB;
    s.UserThreshold[0] = d.fUserDefineVoltage_PODA;
    s.UserThreshold[1] = d.fUserDefineVoltage_PODB;
    // This call has to come after TimeBaseMode, TimePerDivIndex and LASampleRateIndex are assigned
    // above, or FrequencyIndex would be derived from the old values. SampleMode is not refreshed
    // here.
    UpdateThisDevice_nFrequence();
    // The trigger bar is a sample position inside the memory length that MemoryNumber gives. The
    // delay is the samples after it: a bar at 499 of 1000 leaves a delay of 1000 - 499 = 501.
    const std::int64_t length = Convert_Memory_Number_To_Size(s.MemoryNumber);
    s.TriggerBarPos = CalTriggerBarPosFromPercent(length, d.fTriggerBar_Percent);
    s.TriggerDelay = length - s.TriggerBarPos;
    s.TriggerBarFlag = 0;
}

void MsoSettings::UpdateThisDevice_nFrequence() {
    MsoDeviceSetting& s = m_setting;
    // TimeBaseMode 1 derives the index from the time per division. Any other value takes the logic
    // sample-rate index as it stands.
    s.FrequencyIndex =
        s.TimeBaseMode == 1 ? CVemora_MApp::DIV_TimeToSample_FrequencyIndex(s.TimePerDivIndex) : s.LASampleRateIndex;
}

void MsoSettings::UpdateThisDeviceSampleMode() {
    UpdateThisDevice_nFrequence();
    // The mode is looked up from the index just refreshed, so SampleMode always matches
    // FrequencyIndex after this call.
    m_setting.SampleMode = CVemora_MApp::SampleModeOfIndex(m_setting.FrequencyIndex);
}

double MsoSettings::sampleRate() const {
    return CVemora_MApp::SampleRateOfIndex(m_setting.FrequencyIndex, m_setting.ExtClockPeriodNs);
}

std::int64_t MsoSettings::timeBase() const {
    return CVemora_MApp::TimeBaseOfIndex(m_setting.FrequencyIndex, m_setting.ExtClockPeriodNs);
}

void MsoSettings::InitialDefaultSignalStruct() {
    m_defaults = MsoProbeDefault::read(corvanta::Profile::current());
}

void MsoSettings::WriteDefaultSetToProfile() {
    m_defaults.write(corvanta::Profile::current());
}

void MsoSettings::writeCurrentSet(const VoltageCursorData_Struct* const (&cursors)[4]) const {
    // Nothing reaches the profile unless the defaults ask for the settings to be kept on exit.
    if (!m_defaults.bExitApplytoDefault)
        return;
    corvanta::Profile* p = corvanta::Profile::current();
    if (!p)
        return;
    const MsoDeviceSetting& s = m_setting;
    MsoProbeDefault current = m_defaults;
    current.bTime_FrequenceModeSel = s.TimeBaseMode;
    current.usMemory_Size_Number = s.MemoryNumber;
    const std::int64_t length = Convert_Memory_Number_To_Size(s.MemoryNumber);
    // This is the inverse of the bar position, counted from 1: a bar at 499 in a length of 1000
    // stores (499 + 1) / 1000 * 100 = 50 percent.
    current.fTriggerBar_Percent =
        static_cast<float>(static_cast<double>(s.TriggerBarPos + 1) / static_cast<double>(length) * 100.0);
    current.nSel_Trigger_Source = s.TriggerSource;
    current.ucOSCO_Trigger_Set = s.DSOTriggerCondition;
    current.ucEXT_Trigger_Set = s.ExtTriggerCondition;
    current.usTrigger_Count = s.TriggerCount;
    current.nDSOInputMode = s.InputMode;
    current.nDSORunType = s.RunType;
    current.nDSOProbe_Mux = s.ProbeIndex;
    current.nDSOPersistModeShowWave = s.PersistMode;
    current.bDSONyquist = s.InterpolationOn;
    current.nDSODrawLineMode = s.DrawLineMode;
    current.bEnable_TriggerOut = s.TriggerOutEnable;
    current.nTriggerOutSignalSEL = s.TriggerOutSignal;
    current.nExt_ButtonFunSEL = s.ExtButtonFunction;
    current.ucEXT_ClockEdge_Set = s.ExtClockEdge;
    current.sEXT_ClockPeriod = s.ExtClockPeriodText;
    current.nTime_Per_DIV_Index = s.TimePerDivIndex;
    current.nLASampleRate = s.LASampleRateIndex;
    current.nVoltage_Per_DIV = s.VoltPerDivIndex;
    current.fUserDefineVoltage_PODA = s.UserThreshold[0];
    current.fUserDefineVoltage_PODB = s.UserThreshold[1];
    current.fLATrigger_Voltage_Level_PODA = s.Threshold[0];
    current.fLATrigger_Voltage_Level_PODB = s.Threshold[1];
    // These pointers follow the order of the cursors array: offset, trigger, bar 1, bar 2.
    double* const volts[4] = {&current.dDSOCH1_DCOffsetCursorRealVoltage, &current.dDSOCH1_TriggerCursorRealVoltage,
                              &current.dDSOCH1_VolCursor1RealVoltage, &current.dDSOCH1_VolCursor2RealVoltage};
    for (int i = 0; i < 4; ++i) {
        // A null cursor leaves the voltage that the defaults already hold.
        if (cursors[i])
            *volts[i] = cursors[i]->RealVoltage;
    }
    // Only the modified copy is written; the method is const and m_defaults is not touched.
    current.writeAcquisition(p);
}
