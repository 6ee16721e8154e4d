#pragma once
#include <vector>

class CDSO5300App;
struct DSODefaultSet_Struct;
struct SignalLabel;
struct VoltageCursorData_Struct;

// The oscilloscope's scaling and cursors: the eight voltage cursors, four per channel (DC offset,
// trigger level, Bar 1, Bar 2), their levels in converter volts, their real voltages and their pixel
// offsets in the two panes; the conversions between converter codes, levels and volts at each
// channel's setting; and the software gain of a held capture. The acquisition thread reads the
// levels and the measurement records they feed under the settings lock: every change here holds it
// too (drags come from the user-interface thread).
class DsoCursors {
public:
    explicit DsoCursors(CDSO5300App& device) : m(device) {}
    ~DsoCursors();
    DsoCursors(const DsoCursors&) = delete;
    DsoCursors& operator=(const DsoCursors&) = delete;

    // New cursors at level 0, shown as the defaults say (the old ones freed); every held scale back
    // to 1.
    void makeCursors(const DSODefaultSet_Struct& defaults);
    void deleteCursors();
    // The channel's bus the cursors of a channel belong to (null: the labels are gone).
    void attachSignal(int channel, SignalLabel* bus);

    static int GetThisDeviceVoltageCursorSize() { return 8; }
    // 0 CH1 DC offset, 1 CH1 trigger, 2 CH1 Bar 1, 3 CH1 Bar 2, 4..7 the same of CH2.
    VoltageCursorData_Struct* GetThisDeviceVoltageCursorSptr(int index) const;
    int VoltageCursorToIndex(const VoltageCursorData_Struct* cursor) const;
    void AddThisDeviceAllVoltageCursor(std::vector<VoltageCursorData_Struct*>& list) const;
    // Takes the cursors out of the list and frees them (the threads are stopped by then).
    void RemoveThisDeviceAllVoltageCursor(std::vector<VoltageCursorData_Struct*>& list);
    void SetThisDeviceVoltageCursorVoltage(int index, double level, int updatePixels, int link);
    int UpdateThisDeviceVoltageCursorY_OffsetPixel(VoltageCursorData_Struct* cursor);
    // A cursor dragged to row y of pane 0 or 1 (the waveform view, through the device manager): its
    // level from where y lies in its signal's row (-0.4 at one edge, +0.4 at the other), set under
    // the settings lock; a DC offset drags the trigger along when the settings say so and rescales
    // a held capture; the control page hears of a DC-offset or trigger cursor (lParam the channel)
    // and the main window redraws. 0 for a cursor of another device, a pane that does not exist or
    // a row without height.
    int SetThisDeviceVoltageCursorPixelToVoltage(int pane, VoltageCursorData_Struct* cursor, int y);
    void UpdateDCOffsetRealVoltage(int channel);
    void UpdateTriggerRealVoltage(int channel);
    void UpdateAVoltageCursorRealVoltage(int channel);
    void UpdateBVoltageCursorRealVoltage(int channel);
    void UpdateThisDeviceAllVoltageCursorRealVol();
    double RealVoltageUpdate_DSO_CH_AnyVolCursorVoltage(int index, double volts) const;
    void InitialDSOAllVoltageCursor(int updatePixels);

    // The DC offset's converter codes at the ends of the control page's offset knob: a DC-offset
    // cursor's level lies from IntToDSO_DCOffsetVoltage of the one to that of the other.
    static constexpr int DCOffsetCodeLow = 819;
    static constexpr int DCOffsetCodeHigh = 3276;

    // Converter codes and volts.
    static double IntToAD_Voltage(unsigned code);
    static int AD_VoltageToInt(double volts);
    static int DSO_DCOffsetVoltageToInt(double volts);
    static double IntToDSO_DCOffsetVoltage(int code);
    // Volts/div of the channel with its probe factor; 0 for other channels.
    double GetPerDIV_RealVoltage(int channel) const;
    double IntToRealSignal_Voltage(int channel, unsigned code) const;
    int Get_DSO_CHn_TriggerVoltageInt(int channel) const;
    double DCOffsetLevel(int channel) const;
    double TriggerLevel(int channel) const;
    int GetThisDeviceDCOffsetIntValue(int channel) const;
    double ADRealVoltageToRealVoltage(int channel, double value) const;
    double RealDifVoltageToAD_DifVoltage(int channel, double value) const;

    // The software gain of a held capture: the volts/div of the last programmed capture over those
    // now; and the DC code that capture was programmed with.
    void UpdateThisDeviceSoftAmplifier();
    double softAmplifier(int channel) const;
    unsigned lastDCOffsetCode(int channel) const;
    double lastVoltPerDiv(int channel) const { return m_ch[channel == 1 ? 1 : 0].dLastVoltPerDiv; }
    // The scale of a capture read back from a document.
    void setHeldScale(int channel, double softAmplifier, double voltPerDiv, unsigned offsetCode) {
        ChannelCursors& ch = m_ch[channel == 1 ? 1 : 0];
        ch.dSoftAmplifier = softAmplifier;
        ch.dLastVoltPerDiv = voltPerDiv;
        ch.uLastDCOffsetCode = offsetCode;
    }

private:
    struct ChannelCursors {
        VoltageCursorData_Struct* pBar1Cursor = nullptr;
        VoltageCursorData_Struct* pBar2Cursor = nullptr;
        VoltageCursorData_Struct* pTriggerCursor = nullptr;
        VoltageCursorData_Struct* pDCOffsetCursor = nullptr;
        double dSoftAmplifier = 1.0;    // "#SOFA": display scale of a held capture
        double dLastVoltPerDiv = 0.0;   // "#LHVPD": volts/div (with probe) of the last programmed capture
        unsigned uLastDCOffsetCode = 0; // "#LHC1OV": DC code of the last programmed capture
    };

    CDSO5300App& m;
    ChannelCursors m_ch[2];
};
