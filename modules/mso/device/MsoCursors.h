#pragma once
#include <vector>

class CVemora_MApp;
struct MsoProbeDefault;
struct SignalLabel;
struct VoltageCursorData_Struct;

// The mixed-signal device's scaling and cursors: the four voltage cursors of its analog trace
// (0 DC offset, 1 trigger level, 2 and 3 the bars), the conversions between converter codes, cursor
// levels and volts at the current setting, and the software gain of a held capture. The cursors'
// levels are read by the acquisition thread; every change here holds the device's settings lock.
class MsoCursors {
public:
    explicit MsoCursors(CVemora_MApp& device) : m(device) {}
    ~MsoCursors();
    MsoCursors(const MsoCursors&) = delete;
    MsoCursors& operator=(const MsoCursors&) = delete;

    // New cursors at level 0, shown as the defaults say (the old ones freed).
    void makeCursors(const MsoProbeDefault& defaults);
    // The analog bus the cursors belong to (null: the labels are gone).
    void attachSignal(SignalLabel* analog);

    VoltageCursorData_Struct* GetThisDeviceVoltageCursorSptr(int index) const;
    int VoltageCursorToIndex(const VoltageCursorData_Struct* cursor) const;
    // Limits v to -0.4..0.4; the DC offset (index 0) with move set first moves the trigger level
    // by the same amount. With update the pixel offsets follow.
    void SetThisDeviceVoltageCursorVoltage(int index, double v, int update, int move);
    int UpdateThisDeviceVoltageCursorY_OffsetPixel(VoltageCursorData_Struct* cursor);
    void UpdateDCOffsetRealVoltage();
    void UpdateTriggerRealVoltage();
    void UpdateAVoltageCursorRealVoltage();
    void UpdateBVoltageCursorRealVoltage();
    void UpdateThisDeviceAllVoltageCursorRealVol();
    double RealVoltageUpdate_DSO_CH_AnyVolCursorVoltage(int index, double volts) const;
    void InitialDSOAllVoltageCursor(int update);
    int SetThisDeviceVoltageCursorPixelToVoltage(int pane, VoltageCursorData_Struct* cursor, int y);
    void AddThisDeviceAllVoltageCursor(std::vector<VoltageCursorData_Struct*>& list) const;
    void RemoveThisDeviceAllVoltageCursor(std::vector<VoltageCursorData_Struct*>& list);
    static int Check_DSO_CH_AnyVolCursorVoltage(int index, int voltPerDivIndex, int probe, double volts,
                                                double dcOffsetVolts);

    // Codes and volts at the current setting.
    int GetOSCO_OffsetInt() const;
    int OSCO_TriggerVoltageToInt() const;
    int GetThisDeviceDCOffsetIntValue() const;
    double GetCurrentPerDIV_RealVoltage() const;
    double ADRealVoltageToRealVoltage(double v) const;
    double RealDifVoltageToAD_DifVoltage(double v) const;
    double IntToRealSignal_Voltage(unsigned code) const;
    double ADValueToRealADVoltage(double code) const;

    // The software gain of a held capture: volts per division when it was taken over those now.
    void UpdateThisDeviceSoftAmplifier();
    void resetSoftAmplifier() { m_softAmplifier = 1.0; }
    double softAmplifier() const { return m_softAmplifier; }
    double heldVoltPerDiv() const { return m_heldVoltPerDiv; }
    unsigned heldOffsetCode() const { return m_heldOffsetCode; }
    // The scale of a capture read back from a document.
    void setHeldScale(double softAmplifier, double voltPerDiv, unsigned offsetCode) {
        m_softAmplifier = softAmplifier;
        m_heldVoltPerDiv = voltPerDiv;
        m_heldOffsetCode = offsetCode;
    }

private:
    void deleteCursors();

    CVemora_MApp& m;
    VoltageCursorData_Struct* pBar1Cursor = nullptr;
    VoltageCursorData_Struct* pBar2Cursor = nullptr;
    VoltageCursorData_Struct* pTriggerCursor = nullptr;
    VoltageCursorData_Struct* pDCOffsetCursor = nullptr;
    double m_softAmplifier = 1.0;
    double m_heldVoltPerDiv = 0.0;
    unsigned m_heldOffsetCode = 0;
};
