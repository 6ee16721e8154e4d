#pragma once
#include "kit/ExtClockPeriod.h"

#include <cstdint>
#include <string>
#include <vector>

// The mixed-signal device's settings block (its DeviceSetting_Struct): what a capture is
// programmed with and what the pages show and change. Plain data; the device's MsoSettings part
// owns it, and whoever changes a field the acquisition thread reads does so under the device's
// SettingsMutex() and then sets its reconfigure event.
struct MsoDeviceSetting {
    int TimeBaseMode = 1; // 1: the time per division chooses the sample rate; else LASampleRateIndex
    std::uint16_t DeviceID = 0;
    std::uint16_t DeviceVersion = 0;
    int FrequencyIndex = 0;         // sample-rate index 0-27 in use
    std::uint16_t MemoryNumber = 0; // memory depth 0-10
    std::uint8_t ExtTriggerCondition = 0;
    int TriggerOutEnable = 0;
    int TriggerSource = 0; // 0 logic pattern, 1 analog, 2 external
    int TriggerOutSignal = 0;
    int ExtButtonFunction = 0; // the Run key: 0 none, 1 run/stop, 2 force trigger
    std::uint16_t TriggerCount = 1;
    std::int64_t TriggerBarPos = 0; // pre-trigger samples
    std::int64_t TriggerDelay = 0;  // post-trigger samples
    int TriggerBarFlag = 0;
    std::uint8_t ExtClockEdge = 0;
    std::string ExtClockPeriodText;
    double ExtClockPeriodSec = 0.0;
    std::int64_t ExtClockPeriodNs = 0;
    int TimePerDivIndex = 0; // 0 (5 s) .. 27 (5 ns)
    int RunType = 0;         // 0 auto, 1 normal, 2 single
    int PersistMode = 0;
    int InterpolationOn = 0;
    int DrawLineMode = 0;
    int OffsetMovesTrigger = 0; // moving the DC offset moves the trigger level along
    int AutoSetPollCount = 0;
    int ForcedTrigger = 0; // a trigger was forced in the capture under way
    std::uint8_t DSOTriggerCondition = 0;
    int VoltPerDivIndex = 0; // 0-10
    int ProbeIndex = 0;      // 0 x1, 1 x10, 2 x100, 3 x1000
    int InputMode = 0;       // 0 ground, 1 and 2 the two couplings
    float UserThreshold[2] = {};
    float Threshold[2] = {};
    std::vector<std::uint8_t> pTriggerConditions; // one per logic channel
    int TriggerConditionCount = 0;
    int LASampleRateIndex = 0;
    int SampleMode = 0; // 0 normal, 1 external clock, 2 roll, 3 double

    // The external clock's period text with its seconds and nanoseconds; false, nothing changed,
    // for a text the period's rule refuses.
    bool setExtClockPeriod(const std::string& text) {
        return corvanta::TakeExtClockPeriod(text, ExtClockPeriodText, ExtClockPeriodSec, ExtClockPeriodNs);
    }
    // The same for a period kept in a document or the profile: one an earlier program timed in
    // whole nanoseconds ("12.5ns") is taken as timed ("12ns"), see StoredExtClockPeriodText.
    bool setStoredExtClockPeriod(const std::string& text) {
        return corvanta::TakeStoredExtClockPeriod(text, ExtClockPeriodText, ExtClockPeriodSec, ExtClockPeriodNs);
    }
};

// What the instrument was last programmed with (Config_Device): a capture is read out, placed,
// measured and converted by these, not by settings the user has changed since (the change takes
// effect when the instrument is programmed again).
struct MsoProgrammedSetup {
    int FrequencyIndex = 25;
    int SampleMode = 0;
    std::int64_t ExtClockPeriodNs = 0;
    int InputMode = 0;
    int InterpolationOn = 0;
    int TriggerSource = 0;
    std::uint8_t DSOTriggerCondition = 0;
    int DrawLineMode = 0;
    std::uint16_t TriggerCount = 1;
    std::vector<std::uint8_t> TriggerConditions; // one per logic channel
    unsigned TriggerLevelCode = 512;             // the analog trigger level, a converter code
    unsigned OffsetCode = 512;                   // the DC offset, a converter code (what ground reads)
    double OffsetLevel = 0.0;                    // the DC offset, AD-relative
    double VoltsPerDiv = 0.0;                    // with the probe
};
