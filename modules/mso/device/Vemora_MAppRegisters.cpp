// The instrument's registers, relays and converters, and the complete set-up in its fixed order.
#include "Vemora_MApp.h"

#include "kit/ModuleScales.h"
#include "kit/VoltageCursorData.h"
#include "usb/Cablor.h"

#include <algorithm>
#include <new>

namespace {

// Relay bits of the relay byte.
int relayBit(char relay) {
    // Maps relay letters A to F onto single bits of the relay byte. Any other character gives 0,
    // which the callers treat as an invalid relay and so write nothing. Bits 0x01 and 0x02 belong
    // to no letter.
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
// Each converter is selected by its own bit. Set_OSCO_DA_Data builds the same masks as 1 << n, so
// n = 0..3 picks trigger, offset, threshold A and threshold B in that order.
constexpr unsigned char kDaOffset = 2;
constexpr unsigned char kDaThresholdA = 4;
constexpr unsigned char kDaThresholdB = 8;

} // namespace

// Index 0 is the only case that uses clockEdge: it gives 9 when clockEdge is 3 and 8 otherwise.
// Index 1 gives 0x88, and indices 23 to 27 fall on 0x82, 0x81 and 0x80.
std::uint8_t CVemora_MApp::NumberToFrequency_SetData(int frequencyIndex, int clockEdge) {
    if (frequencyIndex == 0)
        return clockEdge == 3 ? 9 : 8;
    if (frequencyIndex == 1)
        return 0x88;
    if (frequencyIndex >= 2 && frequencyIndex <= 22) {
        // Groups of three from 0xF2 down: 2-4 0xF2..0xF0, 5-7 0xE2..0xE0, ..., 20-22 0x92..0x90.
        const int group = (frequencyIndex - 2) / 3;
        // Worked example: index 10 gives group (10-2)/3 = 2 and step 2, so 0xF2 - 0x20 - 2 = 0xD0.
        const int step = (frequencyIndex - 2) % 3;
        return static_cast<std::uint8_t>(0xF2 - 0x10 * group - step);
    }
    if (frequencyIndex == 23)
        return 0x82;
    if (frequencyIndex == 24)
        return 0x81;
    if (frequencyIndex >= 25 && frequencyIndex <= 27)
        return 0x80;
    // Any index outside 0..27, negative ones included, lands here and gets the same byte as index
    // 22.
    return 0x90;
}

std::uint8_t CVemora_MApp::Convert_Memory_Number_To_ThisDevice_Set(int memoryNumber) {
    // Memory numbers 3 to 10 become 1 to 8 (for example, 5 gives 3). Every other number gives 0.
    return memoryNumber >= 3 && memoryNumber <= 10 ? static_cast<std::uint8_t>(memoryNumber - 2) : 0;
}

// Reads m_programmed, the snapshot Config_Device takes after a complete set-up, not the live
// SampleMode. A sample mode chosen but not yet programmed therefore does not switch the start into
// roll.
int CVemora_MApp::Start_Device() {
    // Roll (the FIFO run) only when the instrument was programmed for a roll rate.
    return Registers().Start_Device(m_programmed.SampleMode == 2 && RunType == 0);
}

int CVemora_MApp::Set_Device_Frequency() {
    return Registers().Set_Device_Frequency(NumberToFrequency_SetData(FrequencyIndex, ExtClockEdge));
}

int CVemora_MApp::Set_Device_SampleMode() {
    return Registers().Set_Device_SampleMode(ThisDeviceSampleModeIsDoubleMode() != 0);
}

int CVemora_MApp::Set_Device_RAM_Size() {
    // The depth register is written first. If that write fails, the function returns 0 before any
    // buffer is touched.
    if (!Registers().Set_Device_RAM_Size(Convert_Memory_Number_To_ThisDevice_Set(MemoryNumber)))
        return 0;
    return ReAlloc_Memory_Length_Form_Memory_Number();
}

// Sizes the capture and interpolated buffers at five entries per sample, and the analog, spectrum
// and logic buffers at one per sample. For example, 2048 samples gives a 10240-byte capture
// buffer.
int CVemora_MApp::ReAlloc_Memory_Length_Form_Memory_Number() {
    const std::int64_t samples = Convert_Memory_Number_To_Size(MemoryNumber);
    const auto s = static_cast<std::size_t>(samples);
    // All five new buffers are built before any swap. A bad_alloc therefore leaves the old buffers
    // and the Capture counts as they were, and returns 0. When the size already matches, no
    // allocation happens, but the counts below are still refreshed.
    if (pCaptureBuffer.size() != 5 * s) {
        try {
            std::vector<std::uint8_t> capture(5 * s);
            std::vector<unsigned> analog(s);
            std::vector<unsigned> interpolated(5 * s);
            std::vector<double> spectrum(s);
            std::vector<std::uint32_t> logic(s);
            pCaptureBuffer.swap(capture);
            pAnalogData.swap(analog);
            pInterpolatedData.swap(interpolated);
            pSpectrumData.swap(spectrum);
            pLogicData.swap(logic);
        } catch (const std::bad_alloc&) {
            return 0;
        }
    }
    CaptureSamples = samples;
    CaptureBytes = 5 * samples;
    // The trigger position is copied from TriggerBarPos here. Config_Device reads it right after
    // Set_Device_RAM_Size.
    CaptureTriggerPos = TriggerBarPos;
    return 1;
}

void CVemora_MApp::FreeThisDeviceAllMallocMemory() {
    // Swapping with an empty temporary releases each buffer's capacity; clear() would keep it.
    std::vector<std::uint8_t>().swap(pCaptureBuffer);
    std::vector<unsigned>().swap(pAnalogData);
    std::vector<unsigned>().swap(pInterpolatedData);
    std::vector<double>().swap(pSpectrumData);
    std::vector<std::uint32_t>().swap(pLogicData);
    SpectrumLength = 0;
    CaptureSamples = 0;
    CaptureBytes = 0;
    CaptureTriggerPos = 0;
}

// ---- Relays ------------------------------------------------------------------------------------

int CVemora_MApp::Set_OSCO_All_Relay_Status(std::uint8_t relays) {
    if (!Transport().Set_OSCO_Relay(relays))
        return 0;
    // RelayReg is updated only after the transport accepted the byte, so it always holds the last
    // byte the instrument took.
    RelayReg = relays;
    return 1;
}

int CVemora_MApp::Set_OSCO_Relay(char relay, bool on) {
    const int bit = relayBit(relay);
    if (!bit)
        return 0;
    // Example: with RelayReg 0x10, relay 'A' on gives 0x50, and then 'C' off gives 0x40.
    const auto relays = static_cast<std::uint8_t>(on ? (RelayReg | bit) : (RelayReg & ~bit));
    return Set_OSCO_All_Relay_Status(relays);
}

int CVemora_MApp::Get_OSCO_Relay_OnOff(char relay, bool* on) {
    const int bit = relayBit(relay);
    unsigned char relays = 0;
    // Reads the byte back from the instrument, not from RelayReg. A null on pointer still reports
    // success.
    if (!bit || !Transport().Get_OSCO_Relay(&relays))
        return 0;
    if (on)
        *on = (relays & bit) != 0;
    return 1;
}

// Example: index 3 in mode 1 gives 0x12, and in mode 2 it gives 0x52 (relay A's bit). Mode 0 with
// index 0 gives 0x32 & ~0x30 = 0x02, which clears relays B and C. Indices outside 0..10 use entry
// 0.
std::uint8_t CVemora_MApp::RelayByteFor(int voltPerDivIndex, int inputMode) {
    static constexpr std::uint8_t kByIndex[11] = {0x32, 0x36, 0x10, 0x12, 0x16, 0x20, 0x22, 0x26, 0xA6, 0xAA, 0xAE};
    std::uint8_t relays = inputMode == 2 ? 0x40 : 0;
    relays |= voltPerDivIndex >= 0 && voltPerDivIndex < 11 ? kByIndex[voltPerDivIndex] : kByIndex[0];
    if (inputMode == 0)
        relays &= static_cast<std::uint8_t>(~0x30); // ground
    return relays;
}

// The third argument is ignored.
int CVemora_MApp::PerDIVToRelayCtrl(int voltPerDivIndex, int inputMode, int) {
    return Set_OSCO_All_Relay_Status(RelayByteFor(voltPerDivIndex, inputMode));
}

// ---- Converters ---------------------------------------------------------------------------------

int CVemora_MApp::Set_OSCO_ALL_DA_Data(int triggerCode, int offsetCode, int thresholdACode, int thresholdBCode) {
    // Each code is shifted left by two bits (code 100 is sent as 400). The && chain stops at the
    // first converter that fails, so the later ones keep their old values.
    return Transport().Set_DA_I2C_Data(kDaTrigger, 0, 0, 1, triggerCode << 2) &&
                   Transport().Set_DA_I2C_Data(kDaOffset, 0, 0, 1, offsetCode << 2) &&
                   Transport().Set_DA_I2C_Data(kDaThresholdA, 0, 0, 1, thresholdACode << 2) &&
                   Transport().Set_DA_I2C_Data(kDaThresholdB, 0, 0, 1, thresholdBCode << 2)
               ? 1
               : 0;
}

int CVemora_MApp::Set_OSCO_DA_Data(int n, int code) {
    if (n < 0 || n > 3)
        return 0;
    return Transport().Set_DA_I2C_Data(static_cast<unsigned char>(1 << n), 0, 0, 0, code << 2) ? 1 : 0;
}

int CVemora_MApp::Set_OSCO_DA_Reset(int reset) {
    // The reset is sent only with the trigger converter's mask.
    return Transport().Set_DA_I2C_Data(kDaTrigger, 0, reset, 0, 0) ? 1 : 0;
}

int CVemora_MApp::Set_OSCO_All_DA_Sleep(int sleep) {
    // Puts the converters to sleep in the order trigger, offset, threshold A, threshold B, and
    // stops at the first failure.
    for (unsigned char mask : {kDaTrigger, kDaOffset, kDaThresholdA, kDaThresholdB}) {
        if (!Transport().Set_DA_I2C_Data(mask, sleep, 0, 0, 0))
            return 0;
    }
    return 1;
}

// ---- The complete set-up ------------------------------------------------------------------------

int CVemora_MApp::Config_Device(int mode) {
    // 1. Relays.
    if (!PerDIVToRelayCtrl(VoltPerDivIndex, InputMode))
        return 0;

    // 2. Logic thresholds. In normal use the calibration is applied (pod B's input stage scales
    // the threshold, so its correction depends on the sign); calibration runs use them as they are.
    float podA = Threshold[0];
    float podB = Threshold[1];
    // Worked example with mode 0: adjust 1.0 and threshold 1.5 give pod A 1.0 - 1.5 + 0.5 = 0.0.
    // For pod B with adjust 1.0, a threshold of 2.0 gives 1.0 - 2.0 + 0.6 = -0.4, and a threshold
    // of -1.3 gives 1.0 + 1.3 + 0.13 = 2.43.
    if (mode == 0) {
        podA = LAThresholdAdjust[0] - Threshold[0] + 0.5f;
        if (Threshold[1] > 0.0f)
            podB = LAThresholdAdjust[1] - Threshold[1] + 0.3f * Threshold[1];
        else
            podB = LAThresholdAdjust[1] - Threshold[1] - 0.1f * Threshold[1];
    }
    // The ±10 clamp comes before the conversion. LA_TriggerVoltageToInt then caps at its own range
    // of about ±9.375.
    podA = std::clamp(podA, -10.0f, 10.0f);
    podB = std::clamp(podB, -10.0f, 10.0f);

    // 3. Offset and trigger level codes with their corrections.
    const int offsetCode = GetOSCO_OffsetInt() - GetDSODCOffsetAdjData(mode != 1 ? 1 : 0);
    // The offset correction is asked for with flag 1 in every mode except 1. The trigger
    // correction gets flag 1 only in mode 0.
    const int triggerCode = OSCO_TriggerVoltageToInt() + GetDSOTriggerAdjData(mode == 0 ? 1 : 0);

    // 4. Converters.
    if (!Set_OSCO_ALL_DA_Data(triggerCode, offsetCode, LA_TriggerVoltageToInt(podA), LA_TriggerVoltageToInt(podB)))
        return 0;

    // 5. Sample rate, sample mode, memory depth (and the buffers for it).
    if (!Set_Device_Frequency() || !Set_Device_SampleMode() || !Set_Device_RAM_Size())
        return 0;

    // 6. Trigger position, detail value, delay.
    if (!Registers().Set_Trigger_Bar(CaptureTriggerPos, TriggerBarFlag) || !Registers().Set_DetailTrigger_Bar())
        return 0;
    // This must follow Set_Device_RAM_Size, which sets CaptureSamples and CaptureTriggerPos.
    // Example: 2048 samples with the position at 512 gives a delay of 1536. When the position is
    // not inside the capture, the previous TriggerDelay is sent unchanged.
    if (CaptureTriggerPos < CaptureSamples)
        TriggerDelay = CaptureSamples - CaptureTriggerPos;
    if (!Registers().Set_Trigger_Delay(TriggerDelay))
        return 0;

    // 7. Trigger release, count, output and conditions.
    if (!Registers().Set_Force_Trigger(0) || !Registers().Set_Trigger_Counter(TriggerCount) ||
        !Registers().Set_Trigger_Ctrl(TriggerOutEnable && TriggerSource != 5, TriggerOutSignal != 0))
        return 0;
    // The trigger count is passed only when RunType is nonzero; otherwise 1 is sent.
    if (!Registers().Set_Trigger_Parameter(pTriggerConditions.data(), static_cast<int>(pTriggerConditions.size()),
                                           DSOTriggerCondition, ExtTriggerCondition, TriggerSource,
                                           RunType != 0 ? TriggerCount : 1))
        return 0;

    // 8. The held capture's gain follows the new setting.
    UpdateThisDeviceSoftAmplifier();
    // The snapshot is taken only after every step succeeded. An earlier failure leaves the
    // previous snapshot, which Start_Device reads.
    m_programmed = currentSetup();
    return 1;
}

CVemora_MApp::ProgrammedSetup CVemora_MApp::currentSetup() const {
    ProgrammedSetup p;
    p.FrequencyIndex = FrequencyIndex;
    p.SampleMode = SampleMode;
    p.ExtClockPeriodNs = ExtClockPeriodNs;
    p.InputMode = InputMode;
    p.InterpolationOn = InterpolationOn;
    p.TriggerSource = TriggerSource;
    p.DSOTriggerCondition = DSOTriggerCondition;
    p.DrawLineMode = DrawLineMode;
    p.TriggerCount = TriggerCount;
    p.TriggerConditions = pTriggerConditions;
    const double trigger = pTriggerCursor ? pTriggerCursor->Voltage : 0.0;
    // A trigger voltage of 0.1 gives 512 - trunc(-102.4) = 614. A null cursor gives 0.0, which
    // maps to 512. The offset code below is not clamped.
    p.TriggerLevelCode = static_cast<unsigned>(std::clamp(AD_VoltageToInt(static_cast<float>(trigger)), 0, 1023));
    p.OffsetLevel = pDCOffsetCursor ? pDCOffsetCursor->Voltage : 0.0;
    p.OffsetCode = static_cast<unsigned>(AD_VoltageToInt(static_cast<float>(p.OffsetLevel)));
    p.VoltsPerDiv = GetCurrentPerDIV_RealVoltage();
    return p;
}
