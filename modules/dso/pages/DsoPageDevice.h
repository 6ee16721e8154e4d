#pragma once
#include "kit/pages/InstrumentPageDevice.h"

#include <cstdint>
#include <string>

class CDSO5300App;

// What the oscilloscope's control page and trigger-condition dialog read of their device and do
// to it: the settings they edit (by their profile-key names, each channel's own three), the eight
// voltage cursors the knobs move, the conversions between knob positions, converter codes and
// volts, and the roads to the acquisition; the run control and the control block are every page
// device's (InstrumentPageDevice).
//
// Settings are written under the device's settings lock, which the acquisition thread holds while
// it programs the instrument or converts a capture.
//
// User-interface thread only. A page without a device gets neutral answers and changes nothing.
class DsoPageDevice : public corvanta::InstrumentPageDevice {
public:
    // The oscilloscope's own integer settings of the page (every Normal page's are
    // InstrumentPageDevice::Setting).
    enum ModelSetting : int {
        AnalogTriggerSet = FirstModelSetting, // ucOSCO_Trigger_Set
        ExtTriggerSet,                        // ucEXT_Trigger_Set
        BandwidthLimit,                       // nDSO_BW_Limit
        OffsetDragsTrigger,                   // bDCOffsetCatenaTriggerBar
        PulseWidthCompare,                    // nPulseWidthCompareType
    };
    // A channel's settings.
    enum ChannelSetting : int {
        VoltagePerDiv, // nDSOCHnVoltage_Per_DIV
        ProbeMux,      // nDSOCHnProbe_Mux
        InputMode,     // nDSOCHnInputMode
    };
    // A channel's cursors: cursor index = 4 x channel + kind.
    enum CursorKind : int { DCOffset = 0, TriggerLevel = 1, Bar1 = 2, Bar2 = 3 };
    static constexpr int cursorIndex(int channel, CursorKind kind) { return 4 * channel + kind; }

    explicit DsoPageDevice(CDSO5300App* app = nullptr);

    CDSO5300App* app() const { return m_app; }

    // ---- Settings ----
    using InstrumentPageDevice::get;
    using InstrumentPageDevice::set;
    int get(int channel, ChannelSetting which) const;
    void set(int channel, ChannelSetting which, int value);
    // The pulse-width comparison's two times, as typed.
    std::string pulseWidthTime(int n) const;
    // The comparison and its two times together.
    void setPulseWidth(int compare, const std::string& first, const std::string& second);

    // ---- Voltage cursors and knobs ----
    // The converter level (-0.4..0.4 for the trigger) and the input volts of a cursor.
    double cursorLevel(int index) const;
    double cursorRealVoltage(int index) const;
    // Sets a cursor with its pixels and real voltages; a DC offset drags its channel's trigger
    // along when the settings say so.
    void setCursorLevel(int index, double level);
    // Recomputes the real voltages of a channel's two bars (after a volts/div or probe change).
    void updateBarVoltages(int channel);
    // The 12-bit converter code of a cursor's level, and the level of a code.
    int cursorCode(int index) const;
    static double codeToLevel(int code);
    // The input volts of a converter level at the channel's volts/div and probe.
    double levelToVolts(int channel, double level) const;
    static double voltsPerDivision(int index); // at probe x1

    // ---- Roads to the acquisition ----
    int timeToSampleRateIndex(int timePerDivIndex) const override;

protected:
    void accessSetting(int which, int* read, const int* write) const override;

private:
    CDSO5300App* m_app = nullptr;
};
