#pragma once
#include "kit/pages/InstrumentPageDevice.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CVemora_MApp;
struct SharedMemControlHandle;
struct SignalLabel;

namespace corvanta {
class LanguageBundle;
}

// Everything the mixed-signal device's pages read of their device and do to it, in one place: the
// settings the Normal page edits (by their profile-key names), the two voltage cursors the knobs
// move, the conversions between knob positions and volts, the roads to the acquisition (reprogram,
// apply), the run control and the signal list of the probe page.
//
// Settings are written under the device's settings lock, which the acquisition thread holds while
// it programs the instrument or converts a capture; reads on the user-interface thread see what
// that thread wrote last.
//
// All calls are for the user-interface thread. A page without a device gets neutral answers and
// changes nothing.
class MsoPageDevice : public corvanta::InstrumentPageDevice {
public:
    // The mixed-signal device's own integer settings of the Normal page and the probe page (every
    // Normal page's are InstrumentPageDevice::Setting).
    enum ModelSetting : int {
        VoltagePerDiv = FirstModelSetting, // nVoltage_Per_DIV
        ProbeMux,                          // nDSOProbe_Mux
        InputMode,                         // nDSOInputMode
        AnalogTriggerSet,                  // ucOSCO_Trigger_Set (0xFF off)
        ExtTriggerSet,                     // ucEXT_Trigger_Set (0xFF off)
        ExtClockEdgeSet,                   // ucEXT_ClockEdge_Set
        OffsetDragsTrigger,                // the DC-offset cursor moves the trigger cursor along
    };
    static constexpr int LogicChannels = 18;
    static constexpr int DCOffsetCursor = 0;
    static constexpr int TriggerCursor = 1;

    explicit MsoPageDevice(CVemora_MApp* app = nullptr);

    CVemora_MApp* app() const { return m_app; }

    // ---- Settings ----
    // Pod 0 (A) or 1 (B): the threshold the instrument is set to and the user's own one.
    float threshold(int pod) const;
    float userThreshold(int pod) const;
    void setThreshold(int pod, float volts);
    void setUserThreshold(int pod, float volts);
    // The external clock's period as typed, with its seconds and nanoseconds derived.
    std::string clockPeriodText() const;
    // False, nothing changed, for a period the instrument cannot take (kit/ExtClockPeriod.h).
    bool setClockPeriodText(const std::string& text);
    // The trigger code of a logic channel (0..5; 0xFF off), as the instrument stores it.
    int logicTriggerCode(int channel) const;
    void setLogicTriggerCode(int channel, int code);

    // ---- Voltage cursors and knobs ----
    // Converter-relative level (-0.4..0.4) and input volts of cursor 0 (DC offset) or 1 (trigger).
    double cursorLevel(int cursor) const;
    double cursorRealVoltage(int cursor) const;
    // Sets a cursor (limited to -0.4..0.4); the DC offset drags the trigger along when the device
    // says so. Real voltages and pixel offsets follow.
    void setCursorLevel(int cursor, double level);
    // Recomputes the real voltages of the two bars (after a volts/div or probe change).
    void updateBarVoltages();
    // 10-bit converter codes of the cursors and back; volts of a level at the current scale.
    int offsetCode() const;
    int triggerCode() const;
    static double offsetCodeToLevel(int code);
    double levelToVolts(double level) const;
    static double voltsPerDivision(int index); // at probe x1
    static int thresholdToCode(float volts);
    static double codeToThreshold(int code);
    // Logic family of a threshold (13 user defined) and back.
    static int thresholdFamily(float volts);
    static double familyThreshold(int family, double userVolts);

    // ---- Roads to the acquisition ----
    int timeToSampleRateIndex(int timePerDivIndex) const override;
    bool extClockMode() const;
    int memoryComboEntry(int memoryNumber) const override;

    // ---- Signals (probe page) ----
    bool signalAllowed(const SignalLabel* label) const;
    bool channelAllowed(int channel) const;
    bool setSignalEnable(SignalLabel* label, bool on);
    void setSignalChannel(SignalLabel* label, int channel);
    // The device's first page, and the main window: a probe page's apply tells both.
    void refreshNormalPage();
    void refreshSignalTrees();

protected:
    void accessSetting(int which, int* read, const int* write) const override;

private:
    CVemora_MApp* m_app = nullptr;
};
