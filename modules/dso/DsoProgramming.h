#pragma once
#include "DsoDeviceSetting.h"

#include <cstdint>

class CDSO5300App;

// The oscilloscope's programming: the front end (gains, attenuator and coupling relays, the four
// converters of the trigger levels and DC offsets), the sample clock, the memory depth and the
// trigger registers, and Config_Device, which programs one capture in a fixed order from the
// settings, the cursors and the corrections, and records what it programmed (DsoProgrammedSetup).
class DsoProgramming {
public:
    explicit DsoProgramming(CDSO5300App& device) : m(device) {}

    int Reset_PLL();
    // Bit 6 in low-speed automatic mode, else bit 2.
    int Start_Device();
    int Set_DSO_CH1_VGA();
    int Set_DSO_CH2_VGA();
    // Both gains (10 ms apart), then the relays.
    int PerDIVToRelayCtrl();
    // The relay chain 0, reversed mode byte, reversed input byte. Both 0: every relay off.
    int Set_OSCO_All_Relay_Status(std::uint8_t inputByte, std::uint8_t modeByte);
    // The four DACs in the order 1, 2, 4, 8 with the flags 0, 0, 1; stops at the first failure.
    int Set_OSCO_ALL_DA_Data(int ch1Trigger, int ch1Offset, int ch2Offset, int ch2Trigger);
    int Set_OSCO_DA_Data(int n, int value);
    int Set_Device_Frequency();
    int Set_Device_SampleMode();
    // Register 53, then the buffers sized for the memory depth.
    int Set_Device_RAM_Size();
    int Set_Trigger_Ctrl();
    int Set_Trigger_Parameter();
    int SetDSOClockDelayLine(std::uint8_t value);
    // Programs one capture; phase 0 normal, 1 DC-offset phase-1, 2 trigger calibration, 3 DC-offset
    // phase-2 measurement. 0 at the first failed write.
    int Config_Device(int phase);

    // The relay bytes of the current settings (before the bit reversal).
    std::uint8_t RelayInputByte() const;
    std::uint8_t RelayModeByte() const;
    // Register 137 and the two pulse-width registers of the current settings.
    int Get_Trigger_SetValue() const;
    std::uint8_t GetDSO_Trigger_SetValue() const;
    void GetDSOPulseWidthSwtValue(std::int64_t& first, std::int64_t& second) const;
    // The settings as they stand, as a capture programmed now would take them.
    DsoProgrammedSetup currentSetup() const;

    // The front end per volts/div index, and the registers' codes.
    static std::uint8_t GetDSO_CH1_DIVToRelayCtrl(int voltPerDivIndex);
    static std::uint8_t GetDSO_CH2_DIVToRelayCtrl(int voltPerDivIndex);
    static std::uint8_t GetDSO_CHn_DIVTo_VGA_Ctrl(int voltPerDivIndex);
    static double GetDSO_CHn_DIVTo_VGA_Amp(int voltPerDivIndex);
    static std::uint8_t NumberToFrequency_SetData(int sampleRateCode);
    static std::uint8_t Convert_Memory_Number_To_ThisDevice_Set(int memoryNumber);

private:
    CDSO5300App& m;
};
