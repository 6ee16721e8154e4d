/*
 * Turns sample-rate codes into rates and times per sample, and derives the code, the sample mode
 * and the memory mode from the settings block. It also loads the model defaults from the profile
 * and copies their capture settings into the block. The derived values form a chain: the code
 * comes from the time per division or from the chosen rate, the sample mode from the code, and the
 * memory mode from the sample mode. UpdateThisDeviceSampleMode runs that chain in order.
 */
#include "DsoSettings.h"

#include "kit/ModuleScales.h"
#include "profile/Profile.h"

#include <algorithm>

namespace {

// Time per sample in ns of sample-rate codes 0 (1 Hz) .. 25 (200 MHz, double mode).
constexpr std::int64_t kTimePerSampleNs[DsoSettings::SampleRateCodeCount] = {
    1000000000, 400000000, 200000000, 100000000, 40000000, 20000000, 10000000, 4000000, 2000000,
    1000000,    400000,    200000,    100000,    40000,    20000,    10000,    4000,    2000,
    1000,       400,       200,       100,       40,       20,       10,       5,
};

// Indexed like kTimePerSampleNs, so each rate is the inverse of its time per sample: code 9 is 1e3
// Hz and 1000000 ns, and code 25 is 200e6 Hz and 5 ns.
constexpr double kSampleRateHz[DsoSettings::SampleRateCodeCount] = {
    1.0,  2.5,  5.0,   10.0,  25.0,  50.0, 100.0, 250.0, 500.0, 1e3,  2.5e3, 5e3,   10e3,
    25e3, 50e3, 100e3, 250e3, 500e3, 1e6,  2.5e6, 5e6,   10e6,  25e6, 50e6,  100e6, 200e6,
};

} // namespace

// Out-of-range codes go to the nearest end: -3 gives 0 (1 Hz) and 40 gives 25 (200 MHz). Both
// tables are read only through this.
int DsoSettings::clampCode(int code) {
    return std::clamp(code, 0, SampleRateCodeCount - 1);
}

double DsoSettings::SampleRateOfCode(int code) {
    return kSampleRateHz[clampCode(code)];
}

std::int64_t DsoSettings::TimeBaseOfCode(int code) {
    return kTimePerSampleNs[clampCode(code)];
}

// Indices 0..18 give codes 5..23, so index 0 gives 50 Hz. Indices 19..27 all give 24 (100 MHz),
// which means the time base mode never reaches code 25 and never reaches double mode.
int DsoSettings::DIV_TimeToSample_FrequencyIndex(int index) {
    index = std::clamp(index, 0, 27);
    return index <= 18 ? index + 5 : 24;
}

// Codes 0..6 (1 Hz .. 100 Hz) are low speed (2) and code 25 is double (3). Every other code is
// normal (0), and mode 1 is never returned.
int DsoSettings::SampleModeOfCode(int code) {
    if (code >= 0 && code <= 6)
        return 2;
    return code == 25 ? 3 : 0;
}

void DsoSettings::InitialDefaultSignalStruct() {
    m_defaults = DSODefaultSet_Struct::read(corvanta::Profile::current());
}

void DsoSettings::UpdateThisDevice_nFrequence() {
    DsoDeviceSetting& s = m_setting;
    s.nFrequence =
        s.bTime_FrequenceModeSel ? DIV_TimeToSample_FrequencyIndex(s.nTime_Per_DIV_Index) : clampCode(s.nSampleRate);
}

// The code must be updated first, because the sample mode is read from it; the memory mode is then
// read from m_sampleMode.
void DsoSettings::UpdateThisDeviceSampleMode() {
    UpdateThisDevice_nFrequence();
    m_sampleMode = SampleModeOfCode(m_setting.nFrequence);
    UpdateThisDeviceMemoryMode();
}

// In low speed mode (2) the memory mode keeps whatever value it had before.
void DsoSettings::UpdateThisDeviceMemoryMode() {
    if (m_sampleMode == 0 || m_sampleMode == 3)
        m_memoryMode = m_sampleMode;
}

// Device id and version are reset, and nFrequence is recomputed once the time and rate fields are
// copied. The sample and memory modes are not updated here.
void DsoSettings::applyDefaults() {
    const DSODefaultSet_Struct& d = m_defaults;
    DsoDeviceSetting& s = m_setting;
    s.usDeviceID = 0;
    s.usDeviceVersion = 0;
    s.bTime_FrequenceModeSel = d.bTime_FrequenceModeSel;
    s.nTime_Per_DIV_Index = d.nTime_Per_DIV_Index;
    s.nSampleRate = d.nSampleRate;
    UpdateThisDevice_nFrequence();
    s.ucOSCO_Trigger_Set = d.ucOSCO_Trigger_Set;
    s.nDSOPersistModeShowWave = d.nDSOPersistModeShowWave;
    s.nDSORunType = d.nDSORunType;
    s.bDSONyquist = d.bDSONyquist;
    s.nDSODrawLineMode = d.nDSODrawLineMode;
    s.bDCOffsetCatenaTriggerBar = d.bDCOffsetCatenaTriggerBar;
    s.nDSO_BW_Limit = d.nDSO_BW_Limit;
    s.bForcedTrigger = 0;
    for (int c = 0; c < 2; ++c) {
        DSO_CHn_Struct& ch = s.CH[c];
        ch.nDSOCHnVoltage_Per_DIV = d.CH[c].nDSOCHnVoltage_Per_DIV;
        ch.nDSOCHnProbe_Mux = d.CH[c].nDSOCHnProbe_Mux;
        ch.nDSOCHnInputMode = d.CH[c].nDSOCHnInputMode;
    }
    s.nSel_Trigger_Source = d.nSel_Trigger_Source;
    s.usMemory_Size_Number = d.usMemory_Size_Number;
    const std::int64_t length = Convert_Memory_Number_To_Size(s.usMemory_Size_Number);
    s.llTriggerBarPos = CalTriggerBarPosFromPercent(length, d.fTriggerBar_Percent);
    s.bTriggerBarFlag = 0;
    // The samples after the trigger bar: a length of 2048 with the bar at 1024 gives a delay of
    // 1023.
    s.llTriggerDelay = length - s.llTriggerBarPos - 1;
    s.nPulseWidthCompareType = d.nPulseWidthCompareType;
    s.sPulseWidthTimeValue1 = d.sPulseWidthTimeValue1;
    s.sPulseWidthTimeValue2 = d.sPulseWidthTimeValue2;
    s.bEnable_TriggerOut = d.bEnable_TriggerOut;
    s.nTriggerOutSignalSEL = d.nTriggerOutSignalSEL;
    s.nExt_ButtonFunSEL = d.nExt_ButtonFunSEL;
    s.ucEXT_Trigger_Set = d.ucEXT_Trigger_Set;
    s.usTrigger_Count = d.usTrigger_Count;
}
