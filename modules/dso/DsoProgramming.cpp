/*
 * Turns the oscilloscope's settings into register, relay and converter writes. A table indexed by
 * volts/div gives each channel's attenuator bits and the shared amplifier code and gain, and small
 * encoders turn sample-rate codes, memory numbers, trigger types and pulse widths into register
 * bytes. Each Set_ method reads the settings through the device object and returns 1 when its
 * writes succeeded, else 0. Config_Device calls them in a fixed order while holding the settings
 * mutex, and only when every step succeeded does it record the setup it programmed.
 */
#include "DsoProgramming.h"

#include "DSO5300App.h"

#include "kit/ModuleScales.h"
#include "kit/VoltageCursorData.h"
#include "text/UnitText.h"
#include "usb/Cablor.h"
#include "usb/Clock.h"

#include <algorithm>
#include <cmath>

namespace {

// One row per volts/div index: each channel's attenuator bits for the relay input byte, and the
// amplifier code with the gain it gives, which is shared by both channels.
struct FrontEndRow {
    std::uint8_t ch1Attenuator;
    std::uint8_t ch2Attenuator;
    std::uint8_t gainCode;
    double gain;
};

// Per volts/div index 0 (5 V) .. 10 (2 mV): the attenuator relays of each channel and the
// amplifier, chosen so that ten divisions are the converter's 1 V span.
constexpr FrontEndRow kFrontEnd[11] = {
    {0x0C, 0x30, 0x21, 2.0},  {0x08, 0x10, 0x08, 0.5},  {0x08, 0x10, 0x10, 1.0},  {0x08, 0x10, 0x21, 2.0},
    {0x04, 0x20, 0x08, 0.5},  {0x04, 0x20, 0x10, 1.0},  {0x04, 0x20, 0x21, 2.0},  {0x04, 0x20, 0x43, 5.0},
    {0x04, 0x20, 0x98, 10.0}, {0x04, 0x20, 0xB0, 20.0}, {0x04, 0x20, 0xFF, 50.0},
};

// An index outside 0..10 falls back to row 0 instead of reading past the table.
const FrontEndRow& frontEnd(int index) {
    return kFrontEnd[index >= 0 && index <= 10 ? index : 0];
}

// Mirrors the byte: bit i moves to bit 7-i, so 0x01 becomes 0x80 and 0x14 becomes 0x28.
std::uint8_t reversedBits(std::uint8_t b) {
    std::uint8_t r = 0;
    for (int i = 0; i < 8; ++i)
        if (b >> i & 1)
            r = static_cast<std::uint8_t>(r | (0x80 >> i));
    return r;
}

} // namespace

// ---- Tables -----------------------------------------------------------------------------------------

std::uint8_t DsoProgramming::GetDSO_CH1_DIVToRelayCtrl(int index) {
    return frontEnd(index).ch1Attenuator;
}

std::uint8_t DsoProgramming::GetDSO_CH2_DIVToRelayCtrl(int index) {
    return frontEnd(index).ch2Attenuator;
}

std::uint8_t DsoProgramming::GetDSO_CHn_DIVTo_VGA_Ctrl(int index) {
    return frontEnd(index).gainCode;
}

double DsoProgramming::GetDSO_CHn_DIVTo_VGA_Amp(int index) {
    return frontEnd(index).gain;
}

std::uint8_t DsoProgramming::NumberToFrequency_SetData(int code) {
    // The code is clamped first, so out-of-range codes land on the two fixed results below or on
    // the formula's end points.
    code = DsoSettings::clampCode(code);
    if (code == 0)
        return 0x88;
    if (code >= 24)
        return 0x80; // 100 MHz, and 200 MHz with both converters on CH1
    // Codes 1..23 walk three steps per decade: the decade goes into the high nibble above 0x80 and
    // the step into the low nibble. Code 1 gives decade 7 and step 2, so 0xF2; code 4 gives 0xE2;
    // code 23 gives decade 0 and step 1, so 0x81.
    const int decade = 7 - (code - 1) / 3;
    const int step = 2 - (code - 1) % 3;
    return static_cast<std::uint8_t>(0x80 + 16 * decade + step);
}

std::uint8_t DsoProgramming::Convert_Memory_Number_To_ThisDevice_Set(int memoryNumber) {
    // Memory numbers outside 1..10 are sent as 0.
    return memoryNumber >= 1 && memoryNumber <= 10 ? static_cast<std::uint8_t>(memoryNumber) : 0;
}

// ---- Control register ---------------------------------------------------------------------------------

int DsoProgramming::Reset_PLL() {
    // The control register is written as 0x80 and then 0; the cached CtrlReg ends at 0 whether the
    // first write fails or both are attempted.
    m.Registers().CtrlReg = 0x80;
    if (!m.Registers().writeRegister(corvanta::RegisterProtocol::RegControl, m.Registers().CtrlReg)) {
        m.Registers().CtrlReg = 0;
        return 0;
    }
    m.Registers().CtrlReg = 0;
    return m.Registers().writeRegister(corvanta::RegisterProtocol::RegControl, m.Registers().CtrlReg);
}

int DsoProgramming::Start_Device() {
    return m.Registers().Start_Device(m.Settings().lowSpeedAutomatic() != 0);
}

// ---- Front end ----------------------------------------------------------------------------------------

int DsoProgramming::Set_DSO_CH1_VGA() {
    // The && short-circuits, so register 19 is written only after the gain code reached register
    // 20. CH2 uses register 21 and the value 2.
    return m.Registers().writeRegister(20, GetDSO_CHn_DIVTo_VGA_Ctrl(m.Setting().CH[0].nDSOCHnVoltage_Per_DIV)) &&
                   m.Registers().writeRegister(19, 1)
               ? 1
               : 0;
}

int DsoProgramming::Set_DSO_CH2_VGA() {
    return m.Registers().writeRegister(21, GetDSO_CHn_DIVTo_VGA_Ctrl(m.Setting().CH[1].nDSOCHnVoltage_Per_DIV)) &&
                   m.Registers().writeRegister(19, 2)
               ? 1
               : 0;
}

std::uint8_t DsoProgramming::RelayInputByte() const {
    const DSO_CHn_Struct& ch1 = m.Setting().CH[0];
    const DSO_CHn_Struct& ch2 = m.Setting().CH[1];
    std::uint8_t input = 0;
    // Input modes 1 and 2 both switch in the channel's attenuator bits; mode 2 also sets 0x02
    // (CH1) or 0x40 (CH2). Any other mode leaves the channel's bits clear. For example, CH1 in
    // mode 2 at index 0 (0x0C|0x02) and CH2 in mode 1 at index 4 (0x20) give 0x2E.
    if (ch1.nDSOCHnInputMode == 1 || ch1.nDSOCHnInputMode == 2)
        input |= GetDSO_CH1_DIVToRelayCtrl(ch1.nDSOCHnVoltage_Per_DIV);
    if (ch1.nDSOCHnInputMode == 2)
        input |= 0x02;
    if (ch2.nDSOCHnInputMode == 1 || ch2.nDSOCHnInputMode == 2)
        input |= GetDSO_CH2_DIVToRelayCtrl(ch2.nDSOCHnVoltage_Per_DIV);
    if (ch2.nDSOCHnInputMode == 2)
        input |= 0x40;
    // The same condition as bit 0 of Set_Trigger_Ctrl: trigger out is switched only when it is
    // enabled and the source is not 2.
    if (m.Setting().bEnable_TriggerOut && m.Setting().nSel_Trigger_Source != 2)
        input |= 0x01;
    return input;
}

std::uint8_t DsoProgramming::RelayModeByte() const {
    // 0x20 is always set. Sample mode 3 adds 0x14, and the bandwidth limit maps 1 to 0x02, 2 to
    // 0x01 and 3 to both, so mode 3 with limit 3 gives 0x37.
    std::uint8_t mode = 0x20;
    if (m.Settings().sampleMode() == 3)
        mode |= 0x14;
    if (m.Setting().nDSO_BW_Limit == 1 || m.Setting().nDSO_BW_Limit == 3)
        mode |= 0x02;
    if (m.Setting().nDSO_BW_Limit == 2 || m.Setting().nDSO_BW_Limit == 3)
        mode |= 0x01;
    return mode;
}

int DsoProgramming::Set_OSCO_All_Relay_Status(std::uint8_t inputByte, std::uint8_t modeByte) {
    // Both bytes are bit-reversed before they are sent, and the mode byte goes ahead of the input
    // byte.
    return m.Transport().Set_OSCO_Relay(0, reversedBits(modeByte), reversedBits(inputByte)) ? 1 : 0;
}

int DsoProgramming::PerDIVToRelayCtrl() {
    if (!Set_DSO_CH1_VGA())
        return 0;
    // The two gain writes are 10 ms apart, and the relays are switched only after both gains
    // succeeded.
    corvanta::deviceSleepMs(10);
    if (!Set_DSO_CH2_VGA())
        return 0;
    return Set_OSCO_All_Relay_Status(RelayInputByte(), RelayModeByte());
}

int DsoProgramming::Set_OSCO_ALL_DA_Data(int ch1Trigger, int ch1Offset, int ch2Offset, int ch2Trigger) {
    // The array order matches the DAC masks 1, 2, 4 and 8, so the CH1 trigger goes to mask 1 and
    // the CH2 trigger to mask 8. Its fourth argument is 1 here, whereas the single-DAC write
    // passes 0.
    const int values[4] = {ch1Trigger, ch1Offset, ch2Offset, ch2Trigger};
    for (int i = 0; i < 4; ++i)
        if (!m.Transport().Set_DA_I2C_Data(static_cast<unsigned char>(1 << i), 0, 0, 1, values[i]))
            return 0;
    return 1;
}

int DsoProgramming::Set_OSCO_DA_Data(int n, int value) {
    // An n outside 0..3 returns 0 without writing, which keeps the shift 1 << n inside the four
    // masks.
    if (n < 0 || n > 3)
        return 0;
    return m.Transport().Set_DA_I2C_Data(static_cast<unsigned char>(1 << n), 0, 0, 0, value) ? 1 : 0;
}

int DsoProgramming::SetDSOClockDelayLine(std::uint8_t value) {
    return m.Registers().writeRegister(25, value);
}

// ---- Sampling and memory ------------------------------------------------------------------------------

int DsoProgramming::Set_Device_Frequency() {
    // The stored rate code is refreshed before it is encoded, so the register gets the code the
    // settings hold now.
    m.Settings().UpdateThisDevice_nFrequence();
    return m.Registers().Set_Device_Frequency(NumberToFrequency_SetData(m.Setting().nFrequence));
}

int DsoProgramming::Set_Device_SampleMode() {
    // The mode follows the sample-rate code just written, whoever changed the rate.
    m.Settings().UpdateThisDeviceSampleMode();
    return m.Registers().Set_Device_SampleMode(m.Settings().sampleMode() == 3);
}

int DsoProgramming::Set_Device_RAM_Size() {
    // The capture buffers are reallocated only after the depth register has accepted the new
    // setting.
    if (!m.Registers().Set_Device_RAM_Size(Convert_Memory_Number_To_ThisDevice_Set(m.Setting().usMemory_Size_Number)))
        return 0;
    return m.Capture().ReAlloc_Memory_Length_Form_Memory_Number();
}

// ---- Trigger ------------------------------------------------------------------------------------------

int DsoProgramming::Set_Trigger_Ctrl() {
    // Bit 0 is trigger out (not for source 2), bit 1 the output signal selection, and bits 2-3 the
    // low two bits of the source; source 2 with both flags set therefore gives 0x0A.
    std::uint8_t value = 0;
    if (m.Setting().bEnable_TriggerOut && m.Setting().nSel_Trigger_Source != 2)
        value |= 0x01;
    if (m.Setting().nTriggerOutSignalSEL != 0)
        value |= 0x02;
    value |= static_cast<std::uint8_t>((m.Setting().nSel_Trigger_Source & 0x03) << 2);
    return m.Registers().writeRegister(corvanta::RegisterProtocol::RegTriggerOut, value);
}

int DsoProgramming::Get_Trigger_SetValue() const {
    // Source 2 is the external input and takes its own trigger type; the others share the
    // oscilloscope's.
    return m.Setting().nSel_Trigger_Source == 2 ? m.Setting().ucEXT_Trigger_Set : m.Setting().ucOSCO_Trigger_Set;
}

std::uint8_t DsoProgramming::GetDSO_Trigger_SetValue() const {
    // The compare bits are indexed by pulse-width compare type; a type outside 0..8 adds nothing.
    static constexpr std::uint8_t kCompareBits[9] = {0x10, 0x10, 0x10, 0x10, 0x20, 0x00, 0x30, 0x70, 0x00};
    const int type = m.Setting().nPulseWidthCompareType;
    const std::uint8_t compare = type >= 0 && type <= 8 ? kCompareBits[type] : 0;
    const int c = Get_Trigger_SetValue();
    switch (c) {
    case 3:
    case 4:
    case 5:
        // Types 3..5 become 1..3, plus 4 when more than one trigger is counted: type 4 with a
        // count of 5 gives 6.
        return static_cast<std::uint8_t>(c - 2 + (m.Setting().usTrigger_Count != 1 ? 4 : 0));
    case 6:
        return static_cast<std::uint8_t>(0x0A + compare);
    case 7:
        return static_cast<std::uint8_t>(0x09 + compare);
    case 8:
        // Types 6..8 add the compare bits, so type 8 with compare type 7 gives 0x89 + 0x70 = 0xF9.
        // Any other type gives 0.
        return static_cast<std::uint8_t>(0x89 + compare);
    default:
        return 0;
    }
}

void DsoProgramming::GetDSOPulseWidthSwtValue(std::int64_t& first, std::int64_t& second) const {
    std::int64_t t1 = 0, t2 = 0;
    corvanta::TimeStringToPicoseconds(m.Setting().sPulseWidthTimeValue1, t1);
    corvanta::TimeStringToPicoseconds(m.Setting().sPulseWidthTimeValue2, t2);
    // For example, 1 µs is 1,000,000 ps, which becomes 100 here; fractions of 10 ns are truncated.
    t1 /= 10000; // 10 ns units
    t2 /= 10000;
    // Compare type 4 uses the first time for both limits, type 6 puts the smaller one first, type
    // 7 the larger one first, and every other type keeps them as entered.
    switch (m.Setting().nPulseWidthCompareType) {
    case 4:
        first = second = t1;
        break;
    case 6:
        first = std::min(t1, t2);
        second = std::max(t1, t2);
        break;
    case 7:
        first = std::max(t1, t2);
        second = std::min(t1, t2);
        break;
    default:
        first = t1;
        second = t2;
        break;
    }
}

int DsoProgramming::Set_Trigger_Parameter() {
    std::int64_t t[2] = {};
    GetDSOPulseWidthSwtValue(t[0], t[1]);
    // Each limit is written low byte first into three registers, 128..130 and 131..133, so only
    // its low 24 bits reach the device; 100 is written as 0x64, 0, 0.
    for (int n = 0; n < 2; ++n) {
        const auto v = static_cast<std::uint64_t>(t[n]);
        const unsigned char reg = static_cast<unsigned char>(128 + 3 * n);
        for (int b = 0; b < 3; ++b)
            if (!m.Registers().writeRegister(static_cast<unsigned char>(reg + b),
                                             static_cast<unsigned char>(v >> (8 * b))))
                return 0;
    }
    // The trigger type register is written last, after both pulse-width limits are in place.
    return m.Registers().writeRegister(corvanta::RegisterProtocol::RegEdgeChannel, GetDSO_Trigger_SetValue());
}

// ---- One capture ----------------------------------------------------------------------------------------

int DsoProgramming::Config_Device(int phase) {
    // The lock is held through the whole sequence, so the settings cannot change between the
    // writes of one capture.
    std::lock_guard settings(m.SettingsMutex());
    DsoDeviceSetting& s = m.Setting();
    const DsoCursors& cursors = m.Cursors();
    const DsoCalibration& calibration = m.Calibration();
    // The relays, the clock and the buffers all follow the sample mode of the rate now chosen.
    m.Settings().UpdateThisDeviceSampleMode();
    if (!PerDIVToRelayCtrl())
        return 0;

    int trigger[2], offset[2];
    for (int c = 0; c < 2; ++c) {
        const double gain = GetDSO_CHn_DIVTo_VGA_Amp(s.CH[c].nDSOCHnVoltage_Per_DIV);
        // The trigger correction's flag is true only in phase 0. In the offset, the phase-1 flag
        // is true in every phase but 1, and the phase-2 flag is always 1.
        trigger[c] = cursors.Get_DSO_CHn_TriggerVoltageInt(c) + calibration.GetDSOTriggerAdjData(c, phase == 0);
        // The offset level is divided by the gain before it is converted to a DAC code: at index 8
        // (gain 10), a 0.5 V offset is programmed as 0.05 V.
        offset[c] = DsoCursors::DSO_DCOffsetVoltageToInt(cursors.DCOffsetLevel(c) / gain) -
                    calibration.GetDSODCOffsetPhase1AdjData(c, phase != 1) -
                    calibration.GetDSODCOffsetPhase2AdjData(c, 1);
    }
    if (!Set_OSCO_ALL_DA_Data(trigger[0], offset[0], offset[1], trigger[1]))
        return 0;

    if (!Set_Device_Frequency() || !Set_Device_SampleMode() || !Set_Device_RAM_Size())
        return 0;
    const std::int64_t length = m.Capture().captureLength(), position = m.Capture().triggerPosition();
    if (!m.Registers().Set_Trigger_Bar(static_cast<std::int32_t>(position), s.bTriggerBarFlag))
        return 0;
    if (length > position) {
        // The delay is the number of samples after the trigger point: length 4096 with position
        // 1024 gives 3071. When the position is not below the length, no delay is written and
        // llTriggerDelay keeps its previous value.
        s.llTriggerDelay = length - position - 1;
        if (!m.Registers().Set_Trigger_Delay(s.llTriggerDelay))
            return 0;
    }
    if (!m.Set_Force_Trigger(0))
        return 0;
    // Run type 0 always counts a single trigger, whatever usTrigger_Count holds.
    if (!m.Registers().Set_Trigger_Counter(s.nDSORunType == 0 ? std::uint16_t{1} : s.usTrigger_Count))
        return 0;
    if (!Set_Trigger_Ctrl() || !Set_Trigger_Parameter())
        return 0;
    m.Cursors().UpdateThisDeviceSoftAmplifier();
    // The setup is recorded only after every write succeeded, so a failed run leaves the
    // previously recorded setup in place.
    m.Settings().setProgrammed(currentSetup());
    return 1;
}

DsoProgrammedSetup DsoProgramming::currentSetup() const {
    const DsoDeviceSetting& s = m.Setting();
    const DsoCursors& cursors = m.Cursors();
    DsoProgrammedSetup p;
    p.nFrequence = s.nFrequence;
    p.nMemoryMode = m.Settings().memoryMode();
    p.nSel_Trigger_Source = s.nSel_Trigger_Source;
    p.nTriggerCode = Get_Trigger_SetValue();
    p.bDSONyquist = s.bDSONyquist;
    p.nDSODrawLineMode = s.nDSODrawLineMode;
    p.usTrigger_Count = s.usTrigger_Count;
    for (int c = 0; c < 2; ++c) {
        DsoProgrammedSetup::Channel& ch = p.CH[c];
        ch.nInputMode = s.CH[c].nDSOCHnInputMode;
        ch.dOffsetLevel = cursors.DCOffsetLevel(c);
        // The offset code is clamped to 0..255, while the trigger level code is stored without
        // clamping.
        ch.uOffsetCode = static_cast<unsigned>(std::clamp(DsoCursors::AD_VoltageToInt(ch.dOffsetLevel), 0, 255));
        ch.nTriggerLevelCode = DsoCursors::AD_VoltageToInt(cursors.TriggerLevel(c));
        ch.dVoltPerDiv = cursors.GetPerDIV_RealVoltage(c);
    }
    return p;
}
