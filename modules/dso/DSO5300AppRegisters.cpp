// The register protocol, its value tables and the set-up of one capture.
#include "DSO5300App.h"

#include "kit/ModuleScales.h"
#include "kit/VoltageCursorData.h"
#include "text/UnitText.h"
#include "usb/Cablor.h"

#include <algorithm>
#include <cmath>

namespace {

// One row per volts/div index: the attenuator relay bits of each channel, the amplifier's control
// code, and its gain as a plain factor. Config_Device divides the DC offset level by that gain.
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

// An index outside 0..10 falls back to row 0, the 5 V row. For example, -1 and 11 both give
// attenuators 0x0C/0x30 and gain 2.0.
const FrontEndRow& frontEnd(int index) {
    return kFrontEnd[index >= 0 && index <= 10 ? index : 0];
}

// Time per sample in ns of sample-rate codes 0 (1 Hz) .. 25 (200 MHz, double mode).
constexpr std::int64_t kTimePerSampleNs[CDSO5300App::SampleRateCodeCount] = {
    1000000000, 400000000, 200000000, 100000000, 40000000, 20000000, 10000000, 4000000, 2000000,
    1000000,    400000,    200000,    100000,    40000,    20000,    10000,    4000,    2000,
    1000,       400,       200,       100,       40,       20,       10,       5,
};

// Each rate is 1e9 divided by the time per sample of the same code. For example, code 9 has
// 1,000,000 ns, which is 1 kHz, and code 25 has 5 ns, which is 200 MHz.
constexpr double kSampleRateHz[CDSO5300App::SampleRateCodeCount] = {
    1.0,  2.5,  5.0,   10.0,  25.0,  50.0, 100.0, 250.0, 500.0, 1e3,  2.5e3, 5e3,   10e3,
    25e3, 50e3, 100e3, 250e3, 500e3, 1e6,  2.5e6, 5e6,   10e6,  25e6, 50e6,  100e6, 200e6,
};

// Keeps any code inside 0..SampleRateCodeCount-1, so an out-of-range code takes the nearest end of
// the tables instead of reading past them.
int clampCode(int code) {
    return std::clamp(code, 0, CDSO5300App::SampleRateCodeCount - 1);
}

// Mirrors the bit order, so bit i moves to bit 7-i. For example, 0x20 becomes 0x04 and 0x01
// becomes 0x80.
std::uint8_t reversedBits(std::uint8_t b) {
    std::uint8_t r = 0;
    for (int i = 0; i < 8; ++i)
        if (b >> i & 1)
            r = static_cast<std::uint8_t>(r | (0x80 >> i));
    return r;
}

} // namespace

// ---- Tables -----------------------------------------------------------------------------------------

std::uint8_t CDSO5300App::GetDSO_CH1_DIVToRelayCtrl(int index) {
    return frontEnd(index).ch1Attenuator;
}

std::uint8_t CDSO5300App::GetDSO_CH2_DIVToRelayCtrl(int index) {
    return frontEnd(index).ch2Attenuator;
}

std::uint8_t CDSO5300App::GetDSO_CHn_DIVTo_VGA_Ctrl(int index) {
    return frontEnd(index).gainCode;
}

double CDSO5300App::GetDSO_CHn_DIVTo_VGA_Amp(int index) {
    return frontEnd(index).gain;
}

// Codes 1..23 get 0x80 plus a nibble counting decades down from the top and a low step within the
// decade. For example, code 9 (1 kHz) gives decade 7-8/3=5 and step 2-8%3=0, which is 0xD0.
std::uint8_t CDSO5300App::NumberToFrequency_SetData(int code) {
    code = clampCode(code);
    if (code == 0)
        return 0x88;
    if (code >= 24)
        return 0x80; // 100 MHz, and 200 MHz with both converters on CH1
    // Code 1 gives decade 7 and step 2 (0xF2). Code 23 gives decade 0 and step 1 (0x81). Code 21
    // (10 MHz) gives decade 1 and step 0 (0x90).
    const int decade = 7 - (code - 1) / 3;
    const int step = 2 - (code - 1) % 3;
    return static_cast<std::uint8_t>(0x80 + 16 * decade + step);
}

double CDSO5300App::SampleRateOfCode(int code) {
    return kSampleRateHz[clampCode(code)];
}

std::int64_t CDSO5300App::TimeBaseOfCode(int code) {
    return kTimePerSampleNs[clampCode(code)];
}

// Clamps the time/div index to 0..27. Indexes 0..18 map to codes 5..23, so index 0 is 50 Hz and
// index 18 is 50 MHz. Indexes 19..27 all map to code 24.
int CDSO5300App::DIV_TimeToSample_FrequencyIndex(int index) {
    index = std::clamp(index, 0, 27);
    return index <= 18 ? index + 5 : 24;
}

// Codes 0..6 (1 Hz to 100 Hz) give mode 2, code 25 gives mode 3, and every other code, negatives
// included, gives mode 0.
int CDSO5300App::SampleModeOfCode(int code) {
    if (code >= 0 && code <= 6)
        return 2;
    return code == 25 ? 3 : 0;
}

// Memory numbers 1..10 pass through unchanged; any other number becomes 0.
std::uint8_t CDSO5300App::Convert_Memory_Number_To_ThisDevice_Set(int memoryNumber) {
    return memoryNumber >= 1 && memoryNumber <= 10 ? static_cast<std::uint8_t>(memoryNumber) : 0;
}

// ---- Sampling state ---------------------------------------------------------------------------------

void CDSO5300App::UpdateThisDevice_nFrequence() {
    // Time mode derives the code from the time/div index, and rate mode takes the chosen
    // sample-rate code. Both paths clamp, so nFrequence always stays a valid table index.
    Setting.nFrequence = Setting.bTime_FrequenceModeSel ? DIV_TimeToSample_FrequencyIndex(Setting.nTime_Per_DIV_Index)
                                                        : clampCode(Setting.nSampleRate);
}

// The order matters: nFrequence must be refreshed before the mode is derived from it, and the
// memory mode then follows that mode.
void CDSO5300App::UpdateThisDeviceSampleMode() {
    UpdateThisDevice_nFrequence();
    nSampleMode = SampleModeOfCode(Setting.nFrequence);
    UpdateThisDeviceMemoryMode();
}

// Only modes 0 and 3 are copied. In mode 2 the memory mode keeps whatever value it had before.
void CDSO5300App::UpdateThisDeviceMemoryMode() {
    if (nSampleMode == 0 || nSampleMode == 3)
        nMemoryMode = nSampleMode;
}

double CDSO5300App::GetThisDeviceSampleRate() {
    return SampleRateOfCode(Setting.nFrequence);
}

std::int64_t CDSO5300App::GetThisDeviceTimeBase() {
    return TimeBaseOfCode(Setting.nFrequence);
}

// ---- Control register ---------------------------------------------------------------------------------

int CDSO5300App::Reset_PLL() {
    // Pulses the control register with 0x80 and then 0. If the first write fails, the cached
    // CtrlReg is still cleared and the second write is not sent.
    Registers().CtrlReg = 0x80;
    if (!Registers().writeRegister(corvanta::RegisterProtocol::RegControl, Registers().CtrlReg)) {
        Registers().CtrlReg = 0;
        return 0;
    }
    Registers().CtrlReg = 0;
    return Registers().writeRegister(corvanta::RegisterProtocol::RegControl, Registers().CtrlReg);
}

// True only in mode 2 (codes 0..6) with run type 0. Start_Device passes this on as its streaming
// flag.
int CDSO5300App::lowSpeedAutomatic() {
    return nSampleMode == 2 && Setting.nDSORunType == 0 ? 1 : 0;
}

int CDSO5300App::Start_Device() {
    return Registers().Start_Device(lowSpeedAutomatic() != 0);
}

// ---- Front end ----------------------------------------------------------------------------------------

int CDSO5300App::Set_DSO_CH1_VGA() {
    // Writes the gain code to register 20 and then 1 to register 19. The second write is skipped
    // when the first one fails.
    return Registers().writeRegister(20, GetDSO_CHn_DIVTo_VGA_Ctrl(Setting.CH[0].nDSOCHnVoltage_Per_DIV)) &&
                   Registers().writeRegister(19, 1)
               ? 1
               : 0;
}

int CDSO5300App::Set_DSO_CH2_VGA() {
    return Registers().writeRegister(21, GetDSO_CHn_DIVTo_VGA_Ctrl(Setting.CH[1].nDSOCHnVoltage_Per_DIV)) &&
                   Registers().writeRegister(19, 2)
               ? 1
               : 0;
}

// Channels with input mode 1 or 2 contribute their attenuator bits. For example, CH1 in mode 2 at
// index 5 gives 0x04|0x02, and CH2 in mode 1 at index 5 adds 0x20. With trigger out enabled on
// source 0 the result is 0x27. Source 2 never sets bit 0.
std::uint8_t CDSO5300App::RelayInputByte() const {
    const DSO_CHn_Struct& ch1 = Setting.CH[0];
    const DSO_CHn_Struct& ch2 = Setting.CH[1];
    std::uint8_t input = 0;
    if (ch1.nDSOCHnInputMode == 1 || ch1.nDSOCHnInputMode == 2)
        input |= GetDSO_CH1_DIVToRelayCtrl(ch1.nDSOCHnVoltage_Per_DIV);
    if (ch1.nDSOCHnInputMode == 2)
        input |= 0x02;
    if (ch2.nDSOCHnInputMode == 1 || ch2.nDSOCHnInputMode == 2)
        input |= GetDSO_CH2_DIVToRelayCtrl(ch2.nDSOCHnVoltage_Per_DIV);
    if (ch2.nDSOCHnInputMode == 2)
        input |= 0x40;
    if (Setting.bEnable_TriggerOut && Setting.nSel_Trigger_Source != 2)
        input |= 0x01;
    return input;
}

// Starts from 0x20, and mode 3 adds 0x14. Bandwidth limit 1 sets 0x02, limit 2 sets 0x01, and
// limit 3 sets both. For example, mode 3 with limit 3 gives 0x37.
std::uint8_t CDSO5300App::RelayModeByte() const {
    std::uint8_t mode = 0x20;
    if (nSampleMode == 3)
        mode |= 0x14;
    if (Setting.nDSO_BW_Limit == 1 || Setting.nDSO_BW_Limit == 3)
        mode |= 0x02;
    if (Setting.nDSO_BW_Limit == 2 || Setting.nDSO_BW_Limit == 3)
        mode |= 0x01;
    return mode;
}

int CDSO5300App::Set_OSCO_All_Relay_Status(std::uint8_t inputByte, std::uint8_t modeByte) {
    // Both bytes are bit-reversed before sending, and the mode byte is passed ahead of the input
    // byte.
    return Transport().Set_OSCO_Relay(0, reversedBits(modeByte), reversedBits(inputByte)) ? 1 : 0;
}

// Sends CH1 gain, waits 10 ms, sends CH2 gain, then the relays. The first failure returns 0 and
// the later steps are not sent.
int CDSO5300App::PerDIVToRelayCtrl() {
    if (!Set_DSO_CH1_VGA())
        return 0;
    deviceSleepMs(10);
    if (!Set_DSO_CH2_VGA())
        return 0;
    return Set_OSCO_All_Relay_Status(RelayInputByte(), RelayModeByte());
}

// Value i goes to the converter selected by bit 1<<i: CH1 trigger to 0x01, CH1 offset to 0x02, CH2
// offset to 0x04 and CH2 trigger to 0x08. The loop stops at the first failed write.
int CDSO5300App::Set_OSCO_ALL_DA_Data(int ch1Trigger, int ch1Offset, int ch2Offset, int ch2Trigger) {
    const int values[4] = {ch1Trigger, ch1Offset, ch2Offset, ch2Trigger};
    for (int i = 0; i < 4; ++i)
        if (!Transport().Set_DA_I2C_Data(static_cast<unsigned char>(1 << i), 0, 0, 1, values[i]))
            return 0;
    return 1;
}

// Rejects n outside 0..3 before building the select bit. The fourth argument is 0 here, where
// Set_OSCO_ALL_DA_Data passes 1.
int CDSO5300App::Set_OSCO_DA_Data(int n, int value) {
    if (n < 0 || n > 3)
        return 0;
    return Transport().Set_DA_I2C_Data(static_cast<unsigned char>(1 << n), 0, 0, 0, value) ? 1 : 0;
}

int CDSO5300App::SetDSOClockDelayLine(std::uint8_t value) {
    return Registers().writeRegister(25, value);
}

// ---- Sampling and memory ------------------------------------------------------------------------------

int CDSO5300App::Set_Device_Frequency() {
    // Refreshes nFrequence first, so the register gets the code for the current time or rate mode.
    UpdateThisDevice_nFrequence();
    return Registers().Set_Device_Frequency(NumberToFrequency_SetData(Setting.nFrequence));
}

int CDSO5300App::Set_Device_SampleMode() {
    // The mode follows the sample-rate code just written, whoever changed the rate.
    UpdateThisDeviceSampleMode();
    return Registers().Set_Device_SampleMode(nSampleMode == 3);
}

int CDSO5300App::Set_Device_RAM_Size() {
    if (!Registers().Set_Device_RAM_Size(Convert_Memory_Number_To_ThisDevice_Set(Setting.usMemory_Size_Number)))
        return 0;
    return ReAlloc_Memory_Length_Form_Memory_Number();
}

// ---- Trigger ------------------------------------------------------------------------------------------

int CDSO5300App::Set_Trigger_Ctrl() {
    // Bit 0 is trigger out (never for source 2), bit 1 is a nonzero output selection, and bits
    // 2..3 are the low two bits of the source. For example, trigger out with source 1 and
    // selection 1 gives 0x07.
    std::uint8_t value = 0;
    if (Setting.bEnable_TriggerOut && Setting.nSel_Trigger_Source != 2)
        value |= 0x01;
    if (Setting.nTriggerOutSignalSEL != 0)
        value |= 0x02;
    value |= static_cast<std::uint8_t>((Setting.nSel_Trigger_Source & 0x03) << 2);
    return Registers().writeRegister(corvanta::RegisterProtocol::RegTriggerOut, value);
}

// Source 2 reads the external trigger setting; every other source reads the oscilloscope one.
int CDSO5300App::Get_Trigger_SetValue() const {
    return Setting.nSel_Trigger_Source == 2 ? Setting.ucEXT_Trigger_Set : Setting.ucOSCO_Trigger_Set;
}

std::uint8_t CDSO5300App::GetDSO_Trigger_SetValue() const {
    // Compare bits per pulse-width compare type. A type outside 0..8 adds nothing.
    static constexpr std::uint8_t kCompareBits[9] = {0x10, 0x10, 0x10, 0x10, 0x20, 0x00, 0x30, 0x70, 0x00};
    const int type = Setting.nPulseWidthCompareType;
    const std::uint8_t compare = type >= 0 && type <= 8 ? kCompareBits[type] : 0;
    const int c = Get_Trigger_SetValue();
    // Codes 3..5 give 1..3, plus 4 when the trigger count is not 1; code 4 with count 3 gives 6.
    // Codes 6, 7 and 8 add the compare bits to 0x0A, 0x09 and 0x89, so code 6 with type 6 gives
    // 0x3A. Any other code gives 0.
    switch (c) {
    case 3:
    case 4:
    case 5:
        return static_cast<std::uint8_t>(c - 2 + (Setting.usTrigger_Count != 1 ? 4 : 0));
    case 6:
        return static_cast<std::uint8_t>(0x0A + compare);
    case 7:
        return static_cast<std::uint8_t>(0x09 + compare);
    case 8:
        return static_cast<std::uint8_t>(0x89 + compare);
    default:
        return 0;
    }
}

// Both times are parsed to picoseconds and divided by 10000 into 10 ns units, so 1 µs (1,000,000
// ps) becomes 100. Type 4 uses the first time twice, type 6 orders the pair ascending, and type 7
// orders it descending.
void CDSO5300App::GetDSOPulseWidthSwtValue(std::int64_t& first, std::int64_t& second) const {
    std::int64_t t1 = 0, t2 = 0;
    corvanta::TimeStringToPicoseconds(Setting.sPulseWidthTimeValue1, t1);
    corvanta::TimeStringToPicoseconds(Setting.sPulseWidthTimeValue2, t2);
    t1 /= 10000; // 10 ns units
    t2 /= 10000;
    switch (Setting.nPulseWidthCompareType) {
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

// Each value is written low byte first as three bytes: the first to registers 128..130, the second
// to 131..133. For example, 100 writes 0x64, 0, 0, and bits above 24 are dropped. The edge/channel
// code goes last.
int CDSO5300App::Set_Trigger_Parameter() {
    std::int64_t t[2] = {};
    GetDSOPulseWidthSwtValue(t[0], t[1]);
    for (int n = 0; n < 2; ++n) {
        const auto v = static_cast<std::uint64_t>(t[n]);
        const unsigned char reg = static_cast<unsigned char>(128 + 3 * n);
        for (int b = 0; b < 3; ++b)
            if (!Registers().writeRegister(static_cast<unsigned char>(reg + b),
                                           static_cast<unsigned char>(v >> (8 * b))))
                return 0;
    }
    return Registers().writeRegister(corvanta::RegisterProtocol::RegEdgeChannel, GetDSO_Trigger_SetValue());
}

// ---- One capture ----------------------------------------------------------------------------------------

int CDSO5300App::Config_Device(int phase) {
    // The settings mutex is held for the whole sequence, so no setting changes between the
    // register writes of one capture.
    std::lock_guard settings(SettingsMutex());
    // The relays, the clock and the buffers all follow the sample mode of the rate now chosen.
    UpdateThisDeviceSampleMode();
    if (!PerDIVToRelayCtrl())
        return 0;

    // Each offset is divided by its row's gain before conversion; at index 10 (gain 50), a 0.5
    // level becomes 0.01. The trigger correction is picked by phase 0, the first offset correction
    // by any phase other than 1, and the second always with 1.
    int trigger[2], offset[2];
    for (int c = 0; c < 2; ++c) {
        const double gain = GetDSO_CHn_DIVTo_VGA_Amp(Setting.CH[c].nDSOCHnVoltage_Per_DIV);
        trigger[c] = Get_DSO_CHn_TriggerVoltageInt(c) + GetDSOTriggerAdjData(c, phase == 0);
        offset[c] = DSO_DCOffsetVoltageToInt(DCOffsetLevel(c) / gain) - GetDSODCOffsetPhase1AdjData(c, phase != 1) -
                    GetDSODCOffsetPhase2AdjData(c, 1);
    }
    // The argument order matches the converter select bits of Set_OSCO_ALL_DA_Data.
    if (!Set_OSCO_ALL_DA_Data(trigger[0], offset[0], offset[1], trigger[1]))
        return 0;

    // Frequency, sample mode and RAM size are set in this order. The RAM size step also
    // reallocates the memory length from the memory number.
    if (!Set_Device_Frequency() || !Set_Device_SampleMode() || !Set_Device_RAM_Size())
        return 0;
    if (!Registers().Set_Trigger_Bar(static_cast<std::int32_t>(nTriggerPosition), Setting.bTriggerBarFlag))
        return 0;
    // The delay is set only when the capture runs past the trigger. For example, length 10000 and
    // position 1000 give 8999. Otherwise llTriggerDelay keeps its previous value.
    if (nCaptureLength > nTriggerPosition) {
        Setting.llTriggerDelay = nCaptureLength - nTriggerPosition - 1;
        if (!Registers().Set_Trigger_Delay(Setting.llTriggerDelay))
            return 0;
    }
    if (!Set_Force_Trigger(0))
        return 0;
    // Run type 0 always counts a single trigger, whatever usTrigger_Count holds.
    if (!Registers().Set_Trigger_Counter(Setting.nDSORunType == 0 ? std::uint16_t{1} : Setting.usTrigger_Count))
        return 0;
    if (!Set_Trigger_Ctrl() || !Set_Trigger_Parameter())
        return 0;
    UpdateThisDeviceSoftAmplifier();
    // The snapshot is taken only after every step succeeded. An early return leaves the previous
    // m_programmed in place.
    m_programmed = currentSetup();
    return 1;
}

CDSO5300App::ProgrammedSetup CDSO5300App::currentSetup() const {
    ProgrammedSetup p;
    p.nFrequence = Setting.nFrequence;
    p.nMemoryMode = nMemoryMode;
    p.nSel_Trigger_Source = Setting.nSel_Trigger_Source;
    p.nTriggerCode = Get_Trigger_SetValue();
    p.bDSONyquist = Setting.bDSONyquist;
    p.nDSODrawLineMode = Setting.nDSODrawLineMode;
    p.usTrigger_Count = Setting.usTrigger_Count;
    for (int c = 0; c < 2; ++c) {
        ProgrammedSetup::Channel& ch = p.CH[c];
        ch.nInputMode = Setting.CH[c].nDSOCHnInputMode;
        ch.dOffsetLevel = DCOffsetLevel(c);
        // The offset code is clamped to 0..255, while the trigger level code is stored unclamped.
        ch.uOffsetCode = static_cast<unsigned>(std::clamp(AD_VoltageToInt(ch.dOffsetLevel), 0, 255));
        ch.nTriggerLevelCode = AD_VoltageToInt(TriggerLevel(c));
        ch.dVoltPerDiv = GetPerDIV_RealVoltage(c);
    }
    return p;
}
