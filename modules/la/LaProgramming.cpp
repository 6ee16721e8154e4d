/*
 * Programs the logic analyzer's registers from the current settings and converts trigger states
 * and threshold voltages to register codes. Config_Device holds the settings lock throughout. It
 * writes the threshold, clock, sample mode, memory size (which also resizes the read-out buffer)
 * and trigger bar, recomputes the trigger delay, and writes the remaining trigger registers. Only
 * then does it record the set-up as programmed, so after a failure read-out keeps using the last
 * fully programmed set-up. Each setter returns 0 when its register write fails.
 */
#include "LaProgramming.h"

#include "Tiko_LAApp.h"

#include "kit/LogicSampleRates.h"
#include "kit/LogicThreshold.h"
#include "kit/ModuleScales.h"

#include <algorithm>
#include <mutex>

namespace {

bool isEdgeState(std::uint8_t state) {
    // States from RISING to EITHER are the edge triggers; the other states are not treated as
    // edges here.
    return state >= corvanta::LA_TRIGGER_RISING && state <= corvanta::LA_TRIGGER_EITHER;
}

int usedStates(int count) {
    // Keeps a caller's count within the settings' state array, so no state past it is read.
    return std::clamp(count, 0, corvanta::LogicDeviceSetting::TriggerStates);
}

} // namespace

// ---- Tables -----------------------------------------------------------------------------------------

int LaProgramming::LA_TriggerVoltageToInt(float volts) {
    return corvanta::logicthreshold::VoltageToCode(volts);
}

double LaProgramming::IntToLA_TriggerVoltage(int code) {
    return corvanta::logicthreshold::CodeToVoltage(code);
}

double LaProgramming::LA_TriggerVoltage_CurSel_IntToVoltage(int preset, double userVoltage) {
    return corvanta::logicthreshold::PresetVoltage(preset, userVoltage);
}

int LaProgramming::LA_TriggerVoltageTo_CurSel_Int(float volts) {
    return corvanta::logicthreshold::PresetOf(volts);
}

std::uint8_t LaProgramming::Convert_Memory_Number_To_ThisDevice_Set(int memoryNumber) {
    // Memory numbers 1 to 10 pass unchanged; any other number gives 0.
    return memoryNumber >= 1 && memoryNumber <= 10 ? static_cast<std::uint8_t>(memoryNumber) : 0;
}

std::uint8_t LaProgramming::Convert_Trigger_Status_to_Edge(const std::uint8_t* states, int count) {
    // The first edge channel decides: its index in bits 0-3 and its state less 2 from bit 4. With
    // no edge channel the result is 0.
    for (int n = 0; n < usedStates(count); ++n)
        if (isEdgeState(states[n]))
            return static_cast<std::uint8_t>(n | (states[n] - 2) << 4);
    return 0;
}

void LaProgramming::TriggerPatternRegisters(const std::uint8_t* states, int count, std::uint8_t external,
                                            std::uint8_t (&regs)[3]) {
    regs[0] = regs[1] = regs[2] = 0;
    // Two bits per channel, four channels per register: channel 5 goes to regs[1] bits 2-3 and
    // channel 8 to regs[2] bits 0-1. Channels past count are written as don't-care.
    for (int n = 0; n < corvanta::LogicDeviceSetting::TriggerStates; ++n) {
        const int state = n < usedStates(count) ? states[n] : static_cast<int>(corvanta::LA_TRIGGER_DONT_CARE);
        regs[n / 4] |= static_cast<std::uint8_t>(Convert_Trigger_Status_To_Hi_Low(state) << (2 * (n % 4)));
    }
    // The external trigger takes regs[2] bits 2-3, next to channel 8.
    regs[2] |= static_cast<std::uint8_t>(Convert_Trigger_Status_To_Hi_Low(external) << 2);
}

std::uint8_t LaProgramming::EdgeRegister(const std::uint8_t* states, int count, std::uint8_t external) {
    std::uint8_t value = Convert_Trigger_Status_to_Edge(states, count);
    // An external edge takes bits 6 and up of the same register.
    if (isEdgeState(external))
        value |= static_cast<std::uint8_t>((external - 2) << 6);
    return value;
}

// ---- Registers --------------------------------------------------------------------------------------

int LaProgramming::Set_TikoLA_DA() {
    return m.Registers().writeRegister(24,
                                       static_cast<unsigned char>(LA_TriggerVoltageToInt(m.Setting().fTriggerVoltage)));
}

int LaProgramming::Set_Device_Frequency() {
    // The sample mode is settled first, so nFrequence is read only after it has been updated.
    m.Settings().UpdateThisDeviceSampleMode();
    const LaDeviceSetting& s = m.Setting();
    return m.Registers().Set_Device_Frequency(corvanta::logicrates::ClockCodeOfIndex(s.nFrequence, s.ucEXTClockEdge));
}

int LaProgramming::Set_Device_SampleMode() {
    return m.Registers().Set_Device_SampleMode(m.Settings().sampleMode() == corvanta::logicrates::LA_MODE_DOUBLE);
}

int LaProgramming::Set_Device_RAM_Size() {
    const int number = m.Setting().usMemorySizeNumber;
    if (!m.Registers().Set_Device_RAM_Size(Convert_Memory_Number_To_ThisDevice_Set(number)))
        return 0;
    // The buffer is resized only after the instrument accepted the size, so the two agree.
    return m.ReAlloc_Memory_Length_Form_Memory_Number();
}

int LaProgramming::Set_Trigger_Bar() {
    return m.Registers().Set_Trigger_Bar(m.Setting().llTriggerBar, m.Setting().bTriggerBarFlag);
}

int LaProgramming::Set_Trigger_Delay() {
    return m.Registers().Set_Trigger_Delay(m.Setting().llTriggerDelay);
}

int LaProgramming::Set_Trigger_Counter() {
    return m.Registers().Set_Trigger_Counter(m.Setting().usTriggerCount);
}

int LaProgramming::Set_Trigger_Ctrl() {
    return m.Registers().Set_Trigger_Ctrl(m.Setting().bEnableTriggerOut != 0, m.Setting().nTriggerOutSignal != 0);
}

int LaProgramming::Set_Trigger_Parameter() {
    const LaDeviceSetting& s = m.Setting();
    std::uint8_t regs[3];
    TriggerPatternRegisters(s.pTriggerStatus.data(), s.nTriggerStatusCount, s.ucEXTTriggerSet, regs);
    corvanta::RegisterProtocol& r = m.Registers();
    // The writes stop at the first failure; register 138 gets the trigger source's low bit in bit
    // 1.
    return r.writeRegister(128, regs[0]) && r.writeRegister(129, regs[1]) && r.writeRegister(130, regs[2]) &&
                   r.writeRegister(137,
                                   EdgeRegister(s.pTriggerStatus.data(), s.nTriggerStatusCount, s.ucEXTTriggerSet)) &&
                   r.writeRegister(138, static_cast<unsigned char>((s.nTriggerSource & 1) << 1))
               ? 1
               : 0;
}

int LaProgramming::Start_Device() {
    // The instrument streams only in low-speed mode with the automatic run type.
    const bool stream = m.Settings().sampleMode() == corvanta::logicrates::LA_MODE_LOW_SPEED &&
                        m.Setting().nRunType == corvanta::LA_RUN_AUTO;
    return m.Registers().Start_Device(stream);
}

int LaProgramming::Config_Device() {
    std::lock_guard settings(m.SettingsMutex());
    if (!Set_TikoLA_DA() || !Set_Device_Frequency() || !Set_Device_SampleMode() || !Set_Device_RAM_Size() ||
        !Set_Trigger_Bar())
        return 0;
    LaDeviceSetting& s = m.Setting();
    const std::int64_t samples = Convert_Memory_Number_To_Size(s.usMemorySizeNumber);
    // The delay is the rest of the memory after the trigger position: 2048 samples and bar 100
    // give 1947. A bar at or past the end leaves the delay as it was.
    if (s.llTriggerBar < samples)
        s.llTriggerDelay = samples - s.llTriggerBar - 1;
    if (!Set_Trigger_Delay() || !m.Set_Force_Trigger(0) || !Set_Trigger_Counter() || !Set_Trigger_Ctrl() ||
        !Set_Trigger_Parameter())
        return 0;
    // Recorded last, so a failed write leaves the previous programmed set-up in place for
    // read-out.
    m.Settings().setProgrammed(m.Settings().currentSetup());
    return 1;
}
