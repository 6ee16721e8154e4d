#pragma once
#include <array>
#include <cstdint>
#include <string>

namespace corvanta {

struct LogicDefaults;

// The trigger state of a logic channel or the external input (LATriggerState). The channel list
// shows state n as its cell state n + 1.
enum LATriggerState : std::uint8_t {
    LA_TRIGGER_DONT_CARE = 0,
    LA_TRIGGER_LOW = 1,
    LA_TRIGGER_HIGH = 2,
    LA_TRIGGER_RISING = 3,
    LA_TRIGGER_FALLING = 4,
    LA_TRIGGER_EITHER = 5,
};

// LARunType.
enum LARunType : int { LA_RUN_AUTO = 0, LA_RUN_NORMAL = 1, LA_RUN_SINGLE = 2 };

// The current settings and run state of a device of the logic-analyzer family (the logic analyzer
// and the generator, which adds its own fields): what the pages change and the acquisition thread
// programs. The connect and run status and the threads' flags are the module kit's (DeviceStatus,
// DeviceThreads). The acquisition thread reads it under the device's settings lock.
struct LogicDeviceSetting {
    static constexpr int TriggerStates = 9;

    int bTimeFrequenceMode = 0;
    std::uint16_t usDeviceID = 0;
    std::uint16_t usDeviceVersion = 0;
    std::uint16_t usMemorySizeNumber = 0; // 0 = 2K, 1 = 4K, ... 10 = 2M samples per channel
    std::uint8_t ucEXTTriggerSet = 0;     // LATriggerState of the external trigger input
    int bEnableTriggerOut = 0;
    int nTriggerSource = 0;     // 0 the channels' pattern, 1 the external input
    int nTriggerOutSignal = 0;  // 0 the trigger, 1 a 1 kHz square wave
    int nExtButtonFunction = 1; // 0 none, 1 run/stop, 2 force trigger
    std::uint16_t usTriggerCount = 1;
    std::int64_t llTriggerBar = 0;   // samples before the trigger
    std::int64_t llTriggerDelay = 0; // samples after it
    int bTriggerBarFlag = 0;
    std::uint8_t ucEXTClockEdge = LA_TRIGGER_FALLING; // 3 rising, 4 falling
    std::string sEXTClockPeriod = "10ns";
    double dEXTClockPeriod = 10e-9; // seconds
    std::int64_t llEXTClockPeriodNs = 10;
    int nRunType = LA_RUN_AUTO;
    int bForcedTrigger = 0; // the automatic forced trigger was issued for this capture
    float fUserDefineVoltage = 5.0f;
    float fTriggerVoltage = 5.0f;
    // Channel 0 first; nTriggerStatusCount of them are used.
    std::array<std::uint8_t, TriggerStates> pTriggerStatus{};
    int nTriggerStatusCount = TriggerStates;

    // Sets the external clock's period text and derives the seconds and whole nanoseconds from it;
    // false, nothing changed, for a text the period's rule refuses (ExtClockPeriod.h).
    bool setExtClockPeriod(const std::string& text);
    // The same for a period kept in a document or the profile: one an earlier program timed in
    // whole nanoseconds ("12.5ns") is taken as timed ("12ns"), see StoredExtClockPeriodText.
    bool setStoredExtClockPeriod(const std::string& text);
    // The settings of a new device from the model defaults: everything above but the ids (0), the
    // trigger states (all don't care) and the forced-trigger mark (0); the trigger position from the
    // defaults' percentage of samples (0 % gives 0, above 100 counts as 100), the delay the samples
    // after it.
    void applyDefaults(const LogicDefaults& defaults, std::int64_t samples);
    // The trigger position and delay for a percentage of the samples.
    void setTriggerPercent(int percent, std::int64_t samples);

    bool operator==(const LogicDeviceSetting&) const = default;
};

} // namespace corvanta
