#pragma once
#include <cstdint>
#include <string>

// One analog channel's settings: its volts/div front end, probe factor and coupling. What else a
// channel has belongs to the device's parts: its cursors and scale to DsoCursors, its samples to
// DsoCapture, its corrections to DsoCalibration, its measurement record and spectrum to
// DsoMeasurements.
struct DSO_CHn_Struct {
    int nDSOCHnVoltage_Per_DIV = 0; // 0 (5 V) .. 10 (2 mV) at x1
    int nDSOCHnProbe_Mux = 0;       // 0 x1, 1 x10, 2 x100, 3 x1000
    int nDSOCHnInputMode = 0;       // 0 GND, 1 DC, 2 AC
};

// The oscilloscope's settings block (its DeviceSetting_Struct): every capture setting and the two
// channels' settings. Plain data; the device's DsoSettings part owns it, and whoever changes a field
// the acquisition thread reads does so under the device's SettingsMutex() and then sets its
// reconfigure event. Fields are named by their profile keys where the defaults have one, else by
// their tag in the document section.
struct DsoDeviceSetting {
    int bTime_FrequenceModeSel = 1;
    std::uint16_t usDeviceID = 0;      // "#DID"
    std::uint16_t usDeviceVersion = 0; // "#DVersion"
    int nFrequence = 0;                // "#FREQ": sample-rate code 0..25, derived
    std::uint16_t usMemory_Size_Number = 0;
    int nSampleRate = 24;
    std::uint8_t ucEXT_Trigger_Set = 3;
    int bEnable_TriggerOut = 0;
    int nSel_Trigger_Source = 0; // 0 CH1, 1 CH2, 2 external input
    int nTriggerOutSignalSEL = 0;
    int nExt_ButtonFunSEL = 1; // 0 none, 1 run/stop, 2 force trigger
    std::uint16_t usTrigger_Count = 1;
    std::int64_t llTriggerBarPos = 0; // "#TRIB": trigger position in samples
    std::int64_t llTriggerDelay = 0;  // "#TRID": samples after the trigger
    int bTriggerBarFlag = 0;          // "#DCTB": bit 7 of register 101
    int nTime_Per_DIV_Index = 27;
    int nDSORunType = 0; // 0 automatic, 1 normal, 2 single shot
    int nDSOPersistModeShowWave = 1;
    int bDSONyquist = 0;
    int nDSODrawLineMode = 0;
    int bDCOffsetCatenaTriggerBar = 1;
    int nAutoSetPollCount = 0;
    int bForcedTrigger = 0; // automatic mode forced the trigger of the current capture
    std::uint8_t ucOSCO_Trigger_Set = 0;
    int nDSO_BW_Limit = 0;
    DSO_CHn_Struct CH[2]; // CH1, CH2
    int nPulseWidthCompareType = 0;
    std::string sPulseWidthTimeValue1 = "10ns";
    std::string sPulseWidthTimeValue2 = "10ns";
};

// What the instrument was last programmed with (Config_Device): a capture is read out, placed,
// measured and converted by these, not by settings the user has changed since (the change takes
// effect when the instrument is programmed again).
struct DsoProgrammedSetup {
    int nFrequence = 0;
    int nMemoryMode = 0;
    int nSel_Trigger_Source = 0;
    int nTriggerCode = 0; // Get_Trigger_SetValue
    int bDSONyquist = 0;
    int nDSODrawLineMode = 0;
    std::uint16_t usTrigger_Count = 1;
    struct Channel {
        int nInputMode = 0;
        unsigned uOffsetCode = 0;  // the DC offset, a converter code (what ground reads)
        int nTriggerLevelCode = 0; // the trigger level, a converter code
        double dOffsetLevel = 0.0; // the DC offset, AD-relative
        double dVoltPerDiv = 0.0;  // with the probe
    } CH[2];
};
