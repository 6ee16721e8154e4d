// The instrument's conversion and timebase tables (the conversions at the current setting are
// MsoCursors').
#include "Vemora_MApp.h"

#include "kit/LogicSampleRates.h"
#include "kit/ModuleScales.h"

#include <cmath>

namespace {

// Pairs a threshold voltage with the name shown for it.
struct LogicFamily {
    float volts;
    const char* name;
};

// The logic families a threshold can be set by; index 13 is the user's own voltage.
constexpr LogicFamily kLogicFamilies[13] = {
    {1.5f, "TTL/LVTTL"},    {2.5f, "CMOS(5V)"},     {1.75f, "LVCMOS(3.3V)"}, {1.25f, "LVCMOS(2.5V)"},
    {0.9f, "LVCMOS(1.8V)"}, {0.6f, "LVCMOS(1.2V)"}, {0.0f, "RS232"},         {2.0f, "PCI(5V)"},
    {1.65f, "PCI(3.3V)"},   {-1.3f, "ECL"},         {1.55f, "BTL"},          {0.8f, "GTL"},
    {1.0f, "GTL+"},
};
// Index 13 is one past the table, so it stands for the user's own voltage everywhere below.
constexpr int kUserDefineIndex = 13;

} // namespace

double CVemora_MApp::IntToAD_Voltage(unsigned code) {
    // Code 512 gives 0.0 and code 0 gives -0.5.
    return static_cast<double>(code) / 1024.0 - 0.5;
}

int CVemora_MApp::AD_VoltageToInt(float v) {
    // Inverse of IntToAD_Voltage, truncated toward zero: 0.25 gives 512 - trunc(-256) = 768, and
    // -0.1 gives 512 - 102 = 410.
    return 512 - static_cast<int>(std::trunc(v * -1024.0f));
}

int CVemora_MApp::OSCO_OffsetVoltageToInt(double v) {
    // Spreads -1.25..1.25 over 0..1024, so 0.0 gives trunc(1.25 × 409.6) = 512.
    // IntToOSCO_OffsetVoltage maps back.
    return static_cast<int>(std::trunc((v + 1.25) * 1024.0 * 0.4));
}

double CVemora_MApp::IntToOSCO_OffsetVoltage(int code) {
    return static_cast<double>(code) / 1024.0 * 2.5 - 1.25;
}

int CVemora_MApp::LA_TriggerVoltageToInt(float v) {
    // 0 V gives trunc(9.375 × 1024 / 18.75) = 512. The test !(code < 1023) also sends NaN to 1023.
    const double code = std::trunc((static_cast<double>(v) + 9.375) * 1024.0 / 18.75);
    if (!(code < 1023.0))
        return 1023;
    // The converter takes 0 .. 1023: a level below its range is its lowest one.
    return code > 0.0 ? static_cast<int>(code) : 0;
}

double CVemora_MApp::IntToLA_TriggerVoltage(int code) {
    return static_cast<double>(code) / 1024.0 * 18.75 - 9.375;
}

int CVemora_MApp::LA_TriggerVoltageTo_CurSel_Int(float v) {
    for (int i = 0; i < kUserDefineIndex; ++i) {
        // The comparison is exact float equality: 1.5f finds index 0, while 1.51f matches nothing
        // and gives 13.
        if (kLogicFamilies[i].volts == v)
            return i;
    }
    return kUserDefineIndex;
}

double CVemora_MApp::LA_TriggerVoltage_CurSel_IntToVoltage(int index, double userVoltage) {
    if (index >= 0 && index < kUserDefineIndex)
        return kLogicFamilies[index].volts;
    return userVoltage;
}

std::string CVemora_MApp::LA_TriggerVoltage_CurSel_IntToString(int index) {
    if (index >= 0 && index < kUserDefineIndex)
        return kLogicFamilies[index].name;
    if (index == kUserDefineIndex)
        return "User Define";
    // Negative indices and indices above 13 are named as the first family.
    return kLogicFamilies[0].name;
}

double CVemora_MApp::GetPerDIV_Voltage_Form_Index(int index) {
    return ::GetPerDIV_Voltage_Form_Index(index);
}

double CVemora_MApp::GetPerDIV_RealVoltage(int index, int probe) {
    return ::GetPerDIV_RealVoltage(index, probe);
}

double CVemora_MApp::ADRealVoltageToRealVoltage(int index, int probe, double v) {
    return ::ADRealVoltageToRealVoltage(index, probe, v);
}

double CVemora_MApp::SampleRateOfIndex(int frequencyIndex, std::int64_t extClockPeriodNs) {
    return corvanta::logicrates::SampleRateOfIndex(frequencyIndex, extClockPeriodNs);
}

std::int64_t CVemora_MApp::TimeBaseOfIndex(int frequencyIndex, std::int64_t extClockPeriodNs) {
    return corvanta::logicrates::TimeBaseOfIndex(frequencyIndex, extClockPeriodNs);
}

int CVemora_MApp::SampleModeOfIndex(int frequencyIndex) {
    return corvanta::logicrates::SampleModeOfIndex(frequencyIndex);
}

int CVemora_MApp::DIV_TimeToSample_FrequencyIndex(int timePerDivIndex) {
    // Time-per-division indices 0..18 map to frequency indices 6..24 (for example, 4 gives 10).
    // Every other index gives 25.
    return timePerDivIndex >= 0 && timePerDivIndex <= 18 ? timePerDivIndex + 6 : 25;
}

void CVemora_MApp::DIV_TimeToDisplay_DIV(int timePerDivIndex) {
    ::DIV_TimeToDisplay_DIV(timePerDivIndex);
}

void CVemora_MApp::OneTimeAvgWaveADValue(unsigned* values, unsigned* scratch, int count, int n) {
    // Applies a moving average over 2n+1 samples. It averages the copy in scratch, so each output
    // uses the original neighbours; the first and last n values stay as they were. Example with n
    // = 1: 0,3,0,3 becomes 0,1,2,3. The sum is divided with integer truncation. Inputs that are
    // too short, or null pointers, leave values untouched.
    if (!values || !scratch || n <= 0 || count < 2 * n + 1)
        return;
    for (int i = 0; i < count; ++i)
        scratch[i] = values[i];
    for (int i = n; i < count - n; ++i) {
        unsigned long long sum = 0;
        for (int k = i - n; k <= i + n; ++k)
            sum += scratch[k];
        values[i] = static_cast<unsigned>(sum / static_cast<unsigned>(2 * n + 1));
    }
}
