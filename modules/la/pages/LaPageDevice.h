#pragma once
#include "kit/pages/InstrumentPageDevice.h"

#include <string>

class CTiko_LAApp;

// What the analyzer's pages read of their device and do to it: the settings they edit (every
// Normal page's, InstrumentPageDevice::Setting, and the analyzer's own), the threshold, the external
// clock's period, the channels' trigger states and signal enables; the run control and the control
// block are every page device's.
//
// The analyzer keeps no time per division, persistence, sin(x)/x or line mode: those read 0 and are
// not stored. The time/frequency mode is stored but no page control changes it.
//
// Settings are written under the device's settings lock, which the acquisition thread holds while
// it programs the instrument or converts a capture. User-interface thread only; a page without a
// device gets neutral answers and changes nothing.
class LaPageDevice : public corvanta::InstrumentPageDevice {
public:
    // The analyzer's own integer settings.
    enum ModelSetting : int {
        ExtTriggerSet = FirstModelSetting, // ucEXTTriggerSet (LATriggerState)
        ExtClockEdge,                      // ucEXTClockEdge (3 rising, 4 falling)
    };

    explicit LaPageDevice(CTiko_LAApp* app = nullptr);

    CTiko_LAApp* app() const { return m_app; }

    // The threshold the inputs are set to, and the user's own voltage.
    float triggerVoltage() const;
    float userVoltage() const;
    void setTriggerVoltage(float volts);
    void setUserVoltage(float volts);
    // The external clock's period as typed; setting it derives its seconds and nanoseconds.
    std::string clockPeriodText() const;
    // False, nothing changed, for a period the instrument cannot take (kit/ExtClockPeriod.h).
    bool setClockPeriodText(const std::string& text);
    // The sampling index in effect takes the external clock.
    bool extClockMode() const;

    // A channel's trigger state (LATriggerState; don't care for a channel outside 0..8).
    int triggerState(int channel) const;
    void setTriggerState(int channel, int state);
    bool signalAllowed(const SignalLabel* label) const;
    bool channelAllowed(int channel) const;
    // Under the settings lock; false when the analyzer refuses.
    bool setSignalEnable(SignalLabel* label, bool on);
    // The memory list holds the analyzer's depths (2K, 4K, 16K .. 128K): a number's place in it,
    // -1 for a number the analyzer does not have.
    int memoryComboEntry(int memoryNumber) const override;

protected:
    void accessSetting(int which, int* read, const int* write) const override;

private:
    CTiko_LAApp* m_app = nullptr;
};
