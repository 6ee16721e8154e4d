#pragma once
#include <cstdint>
#include <string>
#include <vector>

// The generator's settings block (its DeviceSetting_Struct): the template fields it keeps from the
// logic analyzer's block (trigger, memory, external input, clock and key, saved in documents and
// the profile), the two counters' selections and readings, and the DDS words of the output. Plain
// data: the device's FgSettings part owns it, and whoever changes a field the device thread reads
// does so under the device's SettingsMutex() and then sets its reconfigure event. The run state
// (connect and run status, the threads and the reconfigure event) is the module kit's.
//
// The DDS fields and the counter selections start from the data initialisation every time a
// device is added; only the template fields and the FC0 gate travel in a document.
struct FgDeviceSetting {
    // Counter FC0's quantities (nFC0Quantity).
    enum Quantity : int { Frequency = 0, Period = 1, PositiveWidth = 2, NegativeWidth = 3 };
    // DDS output (nWaveform, nSweepMode, nOutputMode, nIncrementMode).
    enum Waveform : int { Sine = 0, Triangle = 1, Square = 2 };
    enum SweepMode : int { FixedFrequency = 0, StaircaseSweep = 1, TriangleSweep = 2 };
    enum OutputMode : int { Continuous = 0, Burst = 1 };
    enum IncrementMode : int { AutomaticSteps = 0, SemiAutomaticSteps = 1, ManualSteps = 2 };

    static constexpr int TriggerStateCount = 24;

    int bTimeFrequenceMode = 0;           // "#SDSO"
    std::uint16_t usDeviceID = 0;         // "#DID"
    std::uint16_t usDeviceVersion = 0;    // "#DVersion"
    std::uint16_t usMemorySizeNumber = 0; // "#MEM": the FC0 stream ring, 0 = 2048 records, 1 = 4096
    int nFC0Quantity = Frequency;         // only with the low-frequency input
    int bFC0LowFreqInput = 1;             // 0: the high-frequency input, counts in units of 1000
    std::int64_t llFC0Count = 0;          // last FC0 reading (24 bits)
    int bFC0Overflow = 0;                 // its overflow flag
    int nFC0ClockIndex = 0;               // period/width clock 0..6 = 100 MHz .. 1 MHz
    int nFC0GateIndex = 2;                // "#LASR": frequency gate 0..8 = 10 s .. 10 ms
    int bFC0AutoMode = 1;                 // FC0 chooses its range
    int nFC0AutoRange = 0;                // the range 0..3 FC0 reported
    int nCounterModeBits56 = 0;           // bits 5-6 of register 64; nothing sets it
    std::int64_t llFC1Count = 0;          // last FC1 reading (24 bits)
    int bFC1Overflow = 0;                 // its overflow flag
    int nFC1GateIndex = 0;                // 1, 2 or 4 on FC0's gate scale, from ulStartWord
    int bFC1AutoMode = 0;                 // bit 7 of register 64; nothing sets it
    int nFC1AutoRange = 0;                // not read while bFC1AutoMode is 0
    std::uint8_t ucEXTTriggerSet = 3;     // "#EXTT"
    int bEnableTriggerOut = 0;            // "#ETO"
    int nTriggerSource = 0;               // "#TRIS": 0 LA, 1 EXT
    std::uint16_t usTriggerCount = 1;     // "#TRIC"
    std::int64_t llTriggerBar = 0;        // "#TRIB"
    std::int64_t llTriggerDelay = 0;      // "#TRID"
    int bTriggerBarFlag = 0;              // "#DCTB"
    std::uint8_t ucEXTClockEdge = 4;      // "#EXTCE": 3 rising, 4 falling
    std::string sEXTClockPeriod = "10ns"; // "#EXTCP"
    double dEXTClockPeriod = 1e-8;        // that period in seconds
    std::int64_t llEXTClockPeriodNs = 10; // ... and in nanoseconds
    int nRunType = 0;                     // 2 (single) ends the device thread after one pass
    int bForcedTrigger = 0;               // cleared on every pass of the device thread
    float fUserDefineVoltage = 5.0f;      // "#TVLUD0"
    float fTriggerVoltage = 5.0f;         // "#TVL0"
    std::vector<std::uint8_t> pTriggerStatus = std::vector<std::uint8_t>(TriggerStateCount, 0); // "#LV"
    int nTriggerStatusCount = TriggerStateCount;                                                // "#PTR"
    std::uint16_t usDDSControlWord = 0xFFFF; // last control word written; 0xFFFF: write it next time
    unsigned ulStartWord = 0;                // start frequency = word x 2.980233 Hz (24 bits)
    int nIncrementCount = 0;                 // frequency increments (12 bits)
    unsigned ulDeltaWord = 0;                // delta frequency word (24 bits)
    std::uint16_t usIntervalPeriods = 0;     // increment interval in output periods (11 bits)
    std::uint16_t usIntervalClocks = 0;      // ... in multiplied MCLK periods (11 bits)
    std::uint16_t usClockMultiplier = 0;     // 0..3 = x1, x5, x100, x500
    std::uint16_t usBurstPeriods = 0;        // burst length in output periods
    std::uint16_t usBurstClocks = 0;         // ... in MCLK periods (11 bits)
    int bSyncSel = 1;
    int bTimeInClocks = 0; // 0: interval and burst counted in periods; 1: in MCLK periods
    int nWaveform = Sine;
    int nSweepMode = FixedFrequency;
    int nOutputMode = Continuous;
    int nIncrementMode = AutomaticSteps;
    int bOutputStarted = 0;     // set by the automatic start pulse, toggled by the CTRL button
    int nTriggerOutSignal = 0;  // "#TOS"
    int nExtButtonFunction = 1; // "#EXBT": 0 none, 1 run/stop, 2 force trigger

    // The external clock period's text, with its seconds and nanoseconds. False, nothing changed,
    // for a text the logic instruments' period rule refuses (kit/ExtClockPeriod.h): the template's
    // period is taken as the analyzer's is.
    bool setEXTClockPeriod(const std::string& text);
    // The same for a period kept in a document or the profile: one an earlier program timed in
    // whole nanoseconds ("12.5ns") is taken as timed ("12ns"), see StoredExtClockPeriodText.
    bool setStoredEXTClockPeriod(const std::string& text);

    bool operator==(const FgDeviceSetting&) const = default;
};
