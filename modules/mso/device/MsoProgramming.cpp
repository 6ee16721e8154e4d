// The mixed-signal device's programming: its registers, relays and converters, the complete set-up
// in its fixed order (Config_Device) and the acquisition's opening step.
#include "MsoProgramming.h"

#include "Vemora_MApp.h"

#include "kit/LogicSampleRates.h"
#include "kit/ModuleScales.h"
#include "kit/VoltageCursorData.h"
#include "store/DeviceCodes.h"
#include "usb/Cablor.h"

#include <algorithm>

namespace {

// Relay bits of the relay byte.
int relayBit(char relay) {
    // Maps relays 'A' to 'F' to their bits in the relay byte. Any other letter gives 0, which both
    // callers treat as failure.
    switch (relay) {
    case 'A':
        return 0x40;
    case 'B':
        return 0x20;
    case 'C':
        return 0x10;
    case 'D':
        return 0x80;
    case 'E':
        return 0x04;
    case 'F':
        return 0x08;
    default:
        return 0;
    }
}

// Converter masks.
constexpr unsigned char kDaTrigger = 1;
// These masks are single bits, so the value 1 << n in Set_OSCO_DA_Data selects 0 trigger, 1
// offset, 2 threshold A and 3 threshold B.
constexpr unsigned char kDaOffset = 2;
constexpr unsigned char kDaThresholdA = 4;
constexpr unsigned char kDaThresholdB = 8;

} // namespace

std::uint8_t MsoProgramming::NumberToFrequency_SetData(int frequencyIndex, int clockEdge) {
    return corvanta::logicrates::ClockCodeOfIndex(frequencyIndex, clockEdge);
}

std::uint8_t MsoProgramming::Convert_Memory_Number_To_ThisDevice_Set(int memoryNumber) {
    // Maps memory numbers 3-10 to register values 1-8 (5 gives 3). Every other number gives 0.
    return memoryNumber >= 3 && memoryNumber <= 10 ? static_cast<std::uint8_t>(memoryNumber - 2) : 0;
}

// Combines the programmed sample mode with the current run type.
int MsoProgramming::Start_Device() {
    const MsoDeviceSetting& s = m.Setting();

    // Roll (the FIFO run) only when the instrument was programmed for a roll rate.
    return m.Registers().Start_Device(m.Programmed().SampleMode == 2 && s.RunType == 0);
}

int MsoProgramming::Set_Device_Frequency() {
    const MsoDeviceSetting& s = m.Setting();

    return m.Registers().Set_Device_Frequency(NumberToFrequency_SetData(s.FrequencyIndex, s.ExtClockEdge));
}

int MsoProgramming::Set_Device_SampleMode() {
    return m.Registers().Set_Device_SampleMode(m.ThisDeviceSampleModeIsDoubleMode() != 0);
}

int MsoProgramming::Set_Device_RAM_Size() {
    const MsoDeviceSetting& s = m.Setting();

    // If the register write fails, the buffers are not reallocated.
    if (!m.Registers().Set_Device_RAM_Size(Convert_Memory_Number_To_ThisDevice_Set(s.MemoryNumber)))
        return 0;
    return m.ReAlloc_Memory_Length_Form_Memory_Number();
}

// ---- Relays ------------------------------------------------------------------------------------

int MsoProgramming::Set_OSCO_All_Relay_Status(std::uint8_t relays) {
    if (!m.Transport().Set_OSCO_Relay(relays))
        return 0;
    // Updated only after the transport accepted the byte, so it holds the last byte the hardware
    // took.
    RelayReg = relays;
    return 1;
}

int MsoProgramming::Set_OSCO_Relay(char relay, bool on) {
    const int bit = relayBit(relay);
    if (!bit)
        return 0;
    // Modifies the cached byte rather than reading the hardware: 0x32 with 'A' switched on becomes
    // 0x72.
    const auto relays = static_cast<std::uint8_t>(on ? (RelayReg | bit) : (RelayReg & ~bit));
    return Set_OSCO_All_Relay_Status(relays);
}

int MsoProgramming::Get_OSCO_Relay_OnOff(char relay, bool* on) {
    const int bit = relayBit(relay);
    unsigned char relays = 0;
    // Unlike Set_OSCO_Relay, this reads the hardware rather than the cached RelayReg.
    if (!bit || !m.Transport().Get_OSCO_Relay(&relays))
        return 0;
    if (on)
        *on = (relays & bit) != 0;
    return 1;
}

std::uint8_t MsoProgramming::RelayByteFor(int voltPerDivIndex, int inputMode) {
    static constexpr std::uint8_t kByIndex[11] = {0x32, 0x36, 0x10, 0x12, 0x16, 0x20, 0x22, 0x26, 0xA6, 0xAA, 0xAE};
    std::uint8_t relays = inputMode == 2 ? 0x40 : 0;
    // An index outside 0-10 takes the first entry of the table.
    relays |= voltPerDivIndex >= 0 && voltPerDivIndex < 11 ? kByIndex[voltPerDivIndex] : kByIndex[0];
    // Input mode 0 gives 0x02 for index 0, while mode 2 gives 0x72.
    if (inputMode == 0)
        relays &= static_cast<std::uint8_t>(~0x30); // ground
    return relays;
}

// The third argument is ignored.
int MsoProgramming::PerDIVToRelayCtrl(int voltPerDivIndex, int inputMode, int) {
    return Set_OSCO_All_Relay_Status(RelayByteFor(voltPerDivIndex, inputMode));
}

// ---- Converters ---------------------------------------------------------------------------------

int MsoProgramming::Set_OSCO_ALL_DA_Data(int triggerCode, int offsetCode, int thresholdACode, int thresholdBCode) {
    // Each code is shifted left by 2. The chained && stops at the first failure and leaves the
    // later converters unwritten.
    return m.Transport().Set_DA_I2C_Data(kDaTrigger, 0, 0, 1, triggerCode << 2) &&
                   m.Transport().Set_DA_I2C_Data(kDaOffset, 0, 0, 1, offsetCode << 2) &&
                   m.Transport().Set_DA_I2C_Data(kDaThresholdA, 0, 0, 1, thresholdACode << 2) &&
                   m.Transport().Set_DA_I2C_Data(kDaThresholdB, 0, 0, 1, thresholdBCode << 2)
               ? 1
               : 0;
}

int MsoProgramming::Set_OSCO_DA_Data(int n, int code) {
    if (n < 0 || n > 3)
        return 0;
    // n outside 0-3 is refused before any transfer.
    return m.Transport().Set_DA_I2C_Data(static_cast<unsigned char>(1 << n), 0, 0, 0, code << 2) ? 1 : 0;
}

int MsoProgramming::Set_OSCO_DA_Reset(int reset) {
    return m.Transport().Set_DA_I2C_Data(kDaTrigger, 0, reset, 0, 0) ? 1 : 0;
}

int MsoProgramming::Set_OSCO_All_DA_Sleep(int sleep) {
    // Puts the four converters to sleep one at a time, stopping at the first failure.
    for (unsigned char mask : {kDaTrigger, kDaOffset, kDaThresholdA, kDaThresholdB}) {
        if (!m.Transport().Set_DA_I2C_Data(mask, sleep, 0, 0, 0))
            return 0;
    }
    return 1;
}

// ---- The complete set-up ------------------------------------------------------------------------

int MsoProgramming::Config_Device(int mode) {
    // Stops at the first failed step without undoing the earlier ones. The programmed setup is
    // recorded only when every step has succeeded.
    MsoDeviceSetting& s = m.Setting();

    // 1. Relays.
    if (!PerDIVToRelayCtrl(s.VoltPerDivIndex, s.InputMode))
        return 0;

    // 2. Logic thresholds. In normal use the calibration is applied (pod B's input stage scales
    // the threshold, so its correction depends on the sign); calibration runs use them as they are.
    float podA = s.Threshold[0];
    float podB = s.Threshold[1];
    // In mode 0 with both adjustments at 0, pod A at 1.5 gives -1.0 and pod B at 1.5 gives -1.05,
    // while pod B at -1.0 gives 1.1.
    if (mode == 0) {
        podA = m.Calibration().thresholdAdjust(0) - s.Threshold[0] + 0.5f;
        if (s.Threshold[1] > 0.0f)
            podB = m.Calibration().thresholdAdjust(1) - s.Threshold[1] + 0.3f * s.Threshold[1];
        else
            podB = m.Calibration().thresholdAdjust(1) - s.Threshold[1] - 0.1f * s.Threshold[1];
    }
    podA = std::clamp(podA, -10.0f, 10.0f);
    podB = std::clamp(podB, -10.0f, 10.0f);

    // 3. Offset and trigger level codes with their corrections.
    const int offsetCode = m.GetOSCO_OffsetInt() - m.GetDSODCOffsetAdjData(mode != 1 ? 1 : 0);
    const int triggerCode = m.OSCO_TriggerVoltageToInt() + m.GetDSOTriggerAdjData(mode == 0 ? 1 : 0);

    // 4. Converters.
    if (!Set_OSCO_ALL_DA_Data(triggerCode, offsetCode, CVemora_MApp::LA_TriggerVoltageToInt(podA),
                              CVemora_MApp::LA_TriggerVoltageToInt(podB)))
        return 0;

    // 5. Sample rate, sample mode, memory depth (and the buffers for it).
    if (!Set_Device_Frequency() || !Set_Device_SampleMode() || !Set_Device_RAM_Size())
        return 0;

    // 6. Trigger position, detail value, delay.
    const std::int64_t position = m.Capture().captureTriggerPos();
    const std::int64_t samples = m.Capture().captureSamples();
    if (!m.Registers().Set_Trigger_Bar(position, s.TriggerBarFlag) || !m.Registers().Set_DetailTrigger_Bar())
        return 0;
    // Samples 1000 and position 100 give a delay of 900. Otherwise the stored delay is kept.
    if (position < samples)
        s.TriggerDelay = samples - position;
    if (!m.Registers().Set_Trigger_Delay(s.TriggerDelay))
        return 0;

    // 7. Trigger release, count, output and conditions.
    if (!m.Registers().Set_Force_Trigger(0) || !m.Registers().Set_Trigger_Counter(s.TriggerCount) ||
        !m.Registers().Set_Trigger_Ctrl(s.TriggerOutEnable && s.TriggerSource != 5, s.TriggerOutSignal != 0))
        return 0;
    // The trigger count is passed only when RunType is nonzero; otherwise 1 is used.
    if (!m.Registers().Set_Trigger_Parameter(s.pTriggerConditions.data(), static_cast<int>(s.pTriggerConditions.size()),
                                             s.DSOTriggerCondition, s.ExtTriggerCondition, s.TriggerSource,
                                             s.RunType != 0 ? s.TriggerCount : 1))
        return 0;

    // 8. The held capture's gain follows the new setting.
    m.UpdateThisDeviceSoftAmplifier();
    // Done last, so Programmed(), which the measurements scale by, changes only after a complete
    // set-up.
    m.setProgrammed(currentSetup());
    return 1;
}

// The trigger level comes from voltage cursor 1 and the offset from cursor 0; a missing cursor
// counts as 0 V.
MsoProgrammedSetup MsoProgramming::currentSetup() const {
    const MsoDeviceSetting& s = m.Setting();
    MsoProgrammedSetup p;
    p.FrequencyIndex = s.FrequencyIndex;
    p.SampleMode = s.SampleMode;
    p.ExtClockPeriodNs = s.ExtClockPeriodNs;
    p.InputMode = s.InputMode;
    p.InterpolationOn = s.InterpolationOn;
    p.TriggerSource = s.TriggerSource;
    p.DSOTriggerCondition = s.DSOTriggerCondition;
    p.DrawLineMode = s.DrawLineMode;
    p.TriggerCount = s.TriggerCount;
    p.TriggerConditions = s.pTriggerConditions;
    const VoltageCursorData_Struct* trigger = m.GetThisDeviceVoltageCursorSptr(1);
    const VoltageCursorData_Struct* offset = m.GetThisDeviceVoltageCursorSptr(0);
    const double level = trigger ? trigger->Voltage : 0.0;
    // The trigger code is clamped to 0-1023, while the offset code is not.
    p.TriggerLevelCode =
        static_cast<unsigned>(std::clamp(CVemora_MApp::AD_VoltageToInt(static_cast<float>(level)), 0, 1023));
    p.OffsetLevel = offset ? offset->Voltage : 0.0;
    p.OffsetCode = static_cast<unsigned>(CVemora_MApp::AD_VoltageToInt(static_cast<float>(p.OffsetLevel)));
    p.VoltsPerDiv = m.GetCurrentPerDIV_RealVoltage();
    return p;
}

// Returns 1 only after reset, set-up, initialisation and start have all succeeded.
int MsoProgramming::Device_BeginCapture() {
    MsoDeviceSetting& s = m.Setting();

    s.ForcedTrigger = 0;
    if (!m.GetDevice()) {
        // A device that was never found keeps that status, so that it is still searched for.
        if (m.Status().connectStatus() != CONNECT_STATUS_NOT_FOUND)
            m.SetThisDeviceConnectStatus(CONNECT_STATUS_DISCONNECT);
        return 0;
    }
    if (m.Reset_Device()) {
        // Running before the set-up: the set-up then records the gain of the capture to come.
        m.SetThisDeviceRunStatus(1);
        std::lock_guard settings(m.SettingsMutex());
        // The settings lock is held from the set-up through Start_Device.
        if (Config_Device(0) && m.Initial_Device()) {
            m.ClearWorkStatusPipe();
            m.Clear_Device_Status();
            if (Start_Device())
                return 1;
        }
    }
    // Any failed step ends here: the device is marked disconnected and the USB connection is
    // closed.
    m.SetThisDeviceConnectStatus(CONNECT_STATUS_DISCONNECT);
    m.SetThisDeviceRunStatus(0); // the acquisition never ran
    m.CloseUSB();
    return 0;
}
