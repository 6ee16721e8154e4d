#pragma once
#include "MsoDeviceSetting.h"

#include <cstdint>

class CVemora_MApp;

// The mixed-signal device's programming: the register, relay and converter operations of the
// instrument, the complete set-up of a capture in its fixed order (Config_Device, which also takes
// down what the capture is programmed with) and the acquisition's opening step. It keeps the relay
// shadow.
class MsoProgramming {
public:
    explicit MsoProgramming(CVemora_MApp& device) : m(device) {}

    int Start_Device();
    int Set_Device_Frequency();
    int Set_Device_SampleMode();
    int Set_Device_RAM_Size();
    static std::uint8_t NumberToFrequency_SetData(int frequencyIndex, int clockEdge);
    static std::uint8_t Convert_Memory_Number_To_ThisDevice_Set(int memoryNumber);
    int Set_OSCO_All_Relay_Status(std::uint8_t relays);
    int Set_OSCO_Relay(char relay, bool on);
    int Get_OSCO_Relay_OnOff(char relay, bool* on);
    int PerDIVToRelayCtrl(int voltPerDivIndex, int inputMode, int unused = 0);
    static std::uint8_t RelayByteFor(int voltPerDivIndex, int inputMode);
    int Set_OSCO_ALL_DA_Data(int triggerCode, int offsetCode, int thresholdACode, int thresholdBCode);
    int Set_OSCO_DA_Data(int n, int code);
    int Set_OSCO_DA_Reset(int reset);
    int Set_OSCO_All_DA_Sleep(int sleep);
    int Config_Device(int mode);
    int Device_BeginCapture();
    // The settings as they stand, as a capture programmed now would take them.
    MsoProgrammedSetup currentSetup() const;

    std::uint8_t relayReg() const { return RelayReg; }
    void resetRelayShadow() { RelayReg = 0; }

private:
    CVemora_MApp& m;
    std::uint8_t RelayReg = 0; // the relay byte last written
};
