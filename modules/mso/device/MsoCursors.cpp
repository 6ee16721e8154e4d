// The four voltage cursors of the analog trace: DC offset, trigger level and two bars, and the
// conversions between codes, levels and volts at the current setting. The acquisition thread
// reads the levels and writes the measurement record they feed under the settings lock: every
// change here holds it too (drags come from the user-interface thread).
#include "MsoCursors.h"

#include "Vemora_MApp.h"

#include "kit/AutoCalResultStatus.h"
#include "kit/ModuleHost.h"
#include "kit/ModuleScales.h"
#include "kit/SettingsTextChecks.h"
#include "kit/SignalLabel.h"
#include "kit/VoltageCursorData.h"
#include "messages/Messages.h"

#include <algorithm>
#include <cmath>

namespace {

// The largest size of a cursor level, either side of zero. Since a level turns into volts as level
// × volts/div × 10, 0.4 is four divisions above or below the offset.
constexpr double kCursorLimit = 0.4;

// NaN and infinities become 0 rather than going to std::clamp, which would pass NaN through.
// Finite values are clamped, so 0.55 becomes 0.4 and -1 becomes -0.4.
double limitLevel(double v) {
    if (!std::isfinite(v))
        return 0.0;
    return std::clamp(v, -kCursorLimit, kCursorLimit);
}

} // namespace

// The fixed order is 0 DC offset, 1 trigger, 2 bar 1, 3 bar 2; the other methods key their
// behaviour on these indices. Any other index gives null, and so does a valid index before
// makeCursors has created the cursor.
VoltageCursorData_Struct* MsoCursors::GetThisDeviceVoltageCursorSptr(int index) const {
    switch (index) {
    case 0:
        return pDCOffsetCursor;
    case 1:
        return pTriggerCursor;
    case 2:
        return pBar1Cursor;
    case 3:
        return pBar2Cursor;
    default:
        return nullptr;
    }
}

// Matches by pointer identity only. A null pointer or a cursor this object did not create gives
// -1, and the callers use that to reject it.
int MsoCursors::VoltageCursorToIndex(const VoltageCursorData_Struct* cursor) const {
    if (!cursor)
        return -1;
    for (int i = 0; i < CVemora_MApp::GetThisDeviceVoltageCursorSize(); ++i) {
        if (GetThisDeviceVoltageCursorSptr(i) == cursor)
            return i;
    }
    return -1;
}

// The methods this calls take the settings lock again on the same thread, so it has to be a lock
// the same thread can re-enter. An index that names no cursor changes nothing.
void MsoCursors::SetThisDeviceVoltageCursorVoltage(int index, double v, int update, int move) {
    std::lock_guard settings(m.SettingsMutex());
    VoltageCursorData_Struct* cursor = GetThisDeviceVoltageCursorSptr(index);
    if (!cursor)
        return;
    v = limitLevel(v);
    if (index == 0 && move && pTriggerCursor)
        SetThisDeviceVoltageCursorVoltage(1, v - cursor->Voltage + pTriggerCursor->Voltage, update, move);
    cursor->Voltage = v;
    // The volts follow the level at once (what a device carries into the profile is always the
    // level it shows); the pixels only when asked.
    if (update)
        UpdateThisDeviceVoltageCursorY_OffsetPixel(cursor);
    else if (index == 0)
        UpdateThisDeviceAllVoltageCursorRealVol();
    else if (index == 1)
        UpdateTriggerRealVoltage();
    else if (index == 2)
        UpdateAVoltageCursorRealVoltage();
    else
        UpdateBVoltageCursorRealVoltage();
}

// Gives 0 for a cursor not owned here. A cursor without a label keeps its pixels but still gets
// its volts recomputed. Moving the offset (index 0) recomputes every cursor's volts, because the
// other cursors' volts are measured from it.
int MsoCursors::UpdateThisDeviceVoltageCursorY_OffsetPixel(VoltageCursorData_Struct* cursor) {
    std::lock_guard settings(m.SettingsMutex());
    const int index = VoltageCursorToIndex(cursor);
    if (index < 0)
        return 0;
    if (const SignalLabel* label = cursor->pSignal) {
        const int code = CVemora_MApp::OSCO_OffsetVoltageToInt(cursor->Voltage);
        const float scale = 3.125f / 1024.0f;
        for (int view = 0; view < 2; ++view) {
            // Code 512 lies on the row's middle line. For example, code 256 in a row of 100 gives
            // 256 × 100 × 3.125 / 1024 = 78.125, truncated toward zero to 78 pixels.
            const float pixels = static_cast<float>(512 - code) * (static_cast<float>(label->RowParam[view]) * scale);
            cursor->YPixel[view] = static_cast<int>(std::trunc(pixels));
        }
    }
    switch (index) {
    case 0:
        UpdateThisDeviceAllVoltageCursorRealVol();
        break;
    case 1:
        UpdateTriggerRealVoltage();
        break;
    case 2:
        UpdateAVoltageCursorRealVoltage();
        break;
    default:
        UpdateBVoltageCursorRealVoltage();
        break;
    }
    return 1;
}

// The offset's own volts are taken from zero, not from itself.
void MsoCursors::UpdateDCOffsetRealVoltage() {
    std::lock_guard settings(m.SettingsMutex());
    if (pDCOffsetCursor)
        pDCOffsetCursor->RealVoltage = ADRealVoltageToRealVoltage(pDCOffsetCursor->Voltage);
}

// The trigger's volts are measured from the offset: a level of 0.25 over an offset of 0.05 at 1
// V/div gives 0.2 × 10 = 2 V. Without a measurement record only the cursor is updated.
void MsoCursors::UpdateTriggerRealVoltage() {
    std::lock_guard settings(m.SettingsMutex());
    AutoCalResultStatus* record = m.GetThisDeviceAutoCalResultSPtr(0);
    if (!pTriggerCursor)
        return;
    const double dc = pDCOffsetCursor ? pDCOffsetCursor->Voltage : 0.0;
    pTriggerCursor->RealVoltage = ADRealVoltageToRealVoltage(pTriggerCursor->Voltage - dc);
    if (record) {
        record->TriggerLevel.Value = pTriggerCursor->RealVoltage;
        record->TriggerLevel.Valid = 1;
    }
}

namespace {

// Left as it was unless both bars exist, so a stale difference can stay marked valid.
void updateBarDifference(AutoCalResultStatus* record, const VoltageCursorData_Struct* bar1,
                         const VoltageCursorData_Struct* bar2) {
    if (!record || !bar1 || !bar2)
        return;
    record->BarDiff.Value = std::fabs(bar2->RealVoltage - bar1->RealVoltage);
    record->BarDiff.Valid = 1;
}

} // namespace

// Works like the trigger: the level is taken relative to the offset, then the bar difference is
// refreshed.
void MsoCursors::UpdateAVoltageCursorRealVoltage() {
    std::lock_guard settings(m.SettingsMutex());
    AutoCalResultStatus* record = m.GetThisDeviceAutoCalResultSPtr(0);
    if (!pBar1Cursor)
        return;
    const double dc = pDCOffsetCursor ? pDCOffsetCursor->Voltage : 0.0;
    pBar1Cursor->RealVoltage = ADRealVoltageToRealVoltage(pBar1Cursor->Voltage - dc);
    if (record) {
        record->Bar1Voltage.Value = pBar1Cursor->RealVoltage;
        record->Bar1Voltage.Valid = 1;
    }
    updateBarDifference(record, pBar1Cursor, pBar2Cursor);
}

// Mirrors bar 1, so changing either bar alone keeps the record's difference current.
void MsoCursors::UpdateBVoltageCursorRealVoltage() {
    std::lock_guard settings(m.SettingsMutex());
    AutoCalResultStatus* record = m.GetThisDeviceAutoCalResultSPtr(0);
    if (!pBar2Cursor)
        return;
    const double dc = pDCOffsetCursor ? pDCOffsetCursor->Voltage : 0.0;
    pBar2Cursor->RealVoltage = ADRealVoltageToRealVoltage(pBar2Cursor->Voltage - dc);
    if (record) {
        record->Bar2Voltage.Value = pBar2Cursor->RealVoltage;
        record->Bar2Voltage.Valid = 1;
    }
    updateBarDifference(record, pBar1Cursor, pBar2Cursor);
}

// Needed whenever the offset level or the volts/div setting changes, because every cursor's volts
// depend on both.
void MsoCursors::UpdateThisDeviceAllVoltageCursorRealVol() {
    std::lock_guard settings(m.SettingsMutex());
    UpdateDCOffsetRealVoltage();
    UpdateTriggerRealVoltage();
    UpdateAVoltageCursorRealVoltage();
    UpdateBVoltageCursorRealVoltage();
}

// The inverse of the cursor volts: volts become a level, and for indices 1–3 the offset level is
// added back, because those cursors store an absolute level. For example, 2 V at 1 V/div over an
// offset of 0.05 gives 0.2 + 0.05 = 0.25. An index outside 0–3 returns the volts untouched.
double MsoCursors::RealVoltageUpdate_DSO_CH_AnyVolCursorVoltage(int index, double volts) const {
    if (index < 0 || index > 3)
        return volts;
    double level = RealDifVoltageToAD_DifVoltage(volts);
    if (index > 0 && pDCOffsetCursor)
        level += pDCOffsetCursor->Voltage;
    return level;
}

// The cursors are set with move 0, so placing the offset does not drag the trigger, which gets its
// own default next.
void MsoCursors::InitialDSOAllVoltageCursor(int update) {
    std::lock_guard settings(m.SettingsMutex());
    const MsoProbeDefault& d = m.ProbeDefault();
    // The DC offset first: the other three are relative to it.
    SetThisDeviceVoltageCursorVoltage(
        0, RealVoltageUpdate_DSO_CH_AnyVolCursorVoltage(0, d.dDSOCH1_DCOffsetCursorRealVoltage), update, 0);
    SetThisDeviceVoltageCursorVoltage(
        1, RealVoltageUpdate_DSO_CH_AnyVolCursorVoltage(1, d.dDSOCH1_TriggerCursorRealVoltage), update, 0);
    SetThisDeviceVoltageCursorVoltage(
        2, RealVoltageUpdate_DSO_CH_AnyVolCursorVoltage(2, d.dDSOCH1_VolCursor1RealVoltage), update, 0);
    SetThisDeviceVoltageCursorVoltage(
        3, RealVoltageUpdate_DSO_CH_AnyVolCursorVoltage(3, d.dDSOCH1_VolCursor2RealVoltage), update, 0);
}

// Does not touch the cursors or take the lock. NaN or infinite volts fail even where the limits
// would not catch them.
int MsoCursors::Check_DSO_CH_AnyVolCursorVoltage(int index, int voltPerDivIndex, int probe, double volts,
                                                 double dcOffsetVolts) {
    // The trigger and the bars are given relative to the DC offset.
    double low = 0.0, high = 0.0;
    corvanta::CursorVoltageLimits(index >= 1 && index <= 3, voltPerDivIndex, probe, dcOffsetVolts, low, high);
    return std::isfinite(volts) && volts >= low && volts <= high ? 1 : 0;
}

// b is the pointer's distance from the row's edge and c is half the row's height. Levels run from
// -0.4 at the edge, through 0 at half a row, to +0.4 at a full row.
int MsoCursors::SetThisDeviceVoltageCursorPixelToVoltage(int pane, VoltageCursorData_Struct* cursor, int y) {
    std::lock_guard settings(m.SettingsMutex());
    const int index = VoltageCursorToIndex(cursor);
    if (index < 0)
        return 0;
    const SignalLabel* label = cursor->pSignal;
    if (!label || pane < 0 || pane > 1)
        return 0;
    const int b = std::abs(label->RowEdge[pane] - y);
    const int c = label->RowParam[pane] / 2;
    if (c <= 0)
        return 0; // a row without height has no level to point at
    // For a row of 100 (c = 50): 20 pixels from the edge gives -(30 × 0.4 / 50) = -0.24, and 80
    // pixels gives +0.12.
    const double level = b > c ? (b - c) * kCursorLimit / c : -((c - b) * kCursorLimit / c);

    if (index == 1) {
        SetThisDeviceVoltageCursorVoltage(1, level, 1, 1);
        corvanta::ModuleHost::postTo(m.NormalPageWindow(), corvanta::WMU_LEVEL_CURSOR_MOVED, 0, 0);
    } else if (index == 0) {
        SetThisDeviceVoltageCursorVoltage(0, level, 1, m.Setting().OffsetMovesTrigger);
        // Runs after the offset change, so that a running device holds the new offset code.
        UpdateThisDeviceSoftAmplifier();
        corvanta::ModuleHost::postTo(m.NormalPageWindow(), corvanta::WMU_OFFSET_CURSOR_MOVED, 0, 0);
    } else {
        SetThisDeviceVoltageCursorVoltage(index, level, 1, 1);
    }
    corvanta::ModuleHost::postToMainWindow(corvanta::WMU_DEVICE_SETTING_CHANGED, 1, 0);
    return 1;
}

// Does not check for duplicates; calling twice adds each cursor twice.
void MsoCursors::AddThisDeviceAllVoltageCursor(std::vector<VoltageCursorData_Struct*>& list) const {
    for (VoltageCursorData_Struct* cursor : {pDCOffsetCursor, pTriggerCursor, pBar1Cursor, pBar2Cursor}) {
        if (cursor)
            list.push_back(cursor);
    }
}

// The list is purged before the cursors are deleted, so that VoltageCursorToIndex still compares
// against the live pointers.
void MsoCursors::RemoveThisDeviceAllVoltageCursor(std::vector<VoltageCursorData_Struct*>& list) {
    std::lock_guard settings(m.SettingsMutex());
    std::erase_if(list, [this](const VoltageCursorData_Struct* entry) { return VoltageCursorToIndex(entry) >= 0; });
    deleteCursors();
}

MsoCursors::~MsoCursors() {
    deleteCursors();
}

void MsoCursors::deleteCursors() {
    DeleteThisDeviceVoltageCursor(pDCOffsetCursor);
    DeleteThisDeviceVoltageCursor(pTriggerCursor);
    DeleteThisDeviceVoltageCursor(pBar1Cursor);
    DeleteThisDeviceVoltageCursor(pBar2Cursor);
}

// Deletes any earlier set first, so calling this again does not leave the old cursors behind. Each
// cursor starts at level 0 with no label, and its visibility comes from the probe defaults.
void MsoCursors::makeCursors(const MsoProbeDefault& d) {
    deleteCursors();
    pDCOffsetCursor =
        NewThisDeviceVoltageCursor(nullptr, "DC Offset", corvanta::RGB(0, 0, 255), 0, 0.0, d.bShowDCOffserBar);
    pTriggerCursor =
        NewThisDeviceVoltageCursor(nullptr, "Trigger Vol", corvanta::RGB(255, 0, 0), 1, 0.0, d.bShowTriggerVoltageBar);
    pBar1Cursor = NewThisDeviceVoltageCursor(nullptr, "Bar 1 ", corvanta::RGB(0, 255, 255), 2, 0.0, d.bShowVoltageBar1);
    pBar2Cursor = NewThisDeviceVoltageCursor(nullptr, "Bar 2", corvanta::RGB(0, 255, 0), 3, 0.0, d.bShowVoltageBar2);
}

// The label gives the pixel methods their rows. With a null label, pixels are not updated and
// drags are refused.
void MsoCursors::attachSignal(SignalLabel* analog) {
    for (VoltageCursorData_Struct* cursor : {pDCOffsetCursor, pTriggerCursor, pBar1Cursor, pBar2Cursor}) {
        if (cursor)
            cursor->pSignal = analog;
    }
}

// ---- Codes and volts at the current setting -------------------------------------------------------

namespace {

// A cursor that does not exist reads as level 0.
double cursorVoltage(const VoltageCursorData_Struct* cursor) {
    return cursor ? cursor->Voltage : 0.0;
}

} // namespace

int MsoCursors::GetOSCO_OffsetInt() const {
    return CVemora_MApp::OSCO_OffsetVoltageToInt(cursorVoltage(pDCOffsetCursor));
}

int MsoCursors::OSCO_TriggerVoltageToInt() const {
    return CVemora_MApp::OSCO_OffsetVoltageToInt(cursorVoltage(pTriggerCursor));
}

// Uses the sample conversion, unlike GetOSCO_OffsetInt, and narrows the level to float first.
int MsoCursors::GetThisDeviceDCOffsetIntValue() const {
    return CVemora_MApp::AD_VoltageToInt(static_cast<float>(cursorVoltage(pDCOffsetCursor)));
}

double MsoCursors::GetCurrentPerDIV_RealVoltage() const {
    return GetPerDIV_RealVoltage(m.Setting().VoltPerDivIndex, m.Setting().ProbeIndex);
}

double MsoCursors::ADRealVoltageToRealVoltage(double v) const {
    return v * GetCurrentPerDIV_RealVoltage() * 10.0;
}

// A zero scale gives level 0 instead of dividing by zero.
double MsoCursors::RealDifVoltageToAD_DifVoltage(double v) const {
    const double scale = GetCurrentPerDIV_RealVoltage() * 10.0;
    return scale != 0.0 ? v / scale : 0.0;
}

// Mid-scale (code 512) is level 0 before the offset is taken away. For example, code 768 with no
// offset at 1 V/div gives (0.75 - 0.5) × 10 = 2.5 V.
double MsoCursors::IntToRealSignal_Voltage(unsigned code) const {
    return (static_cast<double>(code) / 1024.0 - 0.5 - cursorVoltage(pDCOffsetCursor)) *
           GetCurrentPerDIV_RealVoltage() * 10.0;
}

double MsoCursors::ADValueToRealADVoltage(double code) const {
    return code / 1024.0 - 0.5 - cursorVoltage(pDCOffsetCursor);
}

// While running, the scale and the offset code are held and the factor stays 1. When stopped, the
// factor is the held scale over the current one: held 1 V/div, now 0.5 V/div, gives 2.0.
void MsoCursors::UpdateThisDeviceSoftAmplifier() {
    std::lock_guard settings(m.SettingsMutex());
    const double current = GetCurrentPerDIV_RealVoltage();
    if (m.GetThisDeviceRunStatus()) {
        m_heldVoltPerDiv = current;
        m_heldOffsetCode = static_cast<unsigned>(GetThisDeviceDCOffsetIntValue());
        m_softAmplifier = 1.0;
    } else if (m_heldVoltPerDiv > 0.0 && current > 0.0) {
        m_softAmplifier = m_heldVoltPerDiv / current;
    } else {
        // No capture was taken yet: nothing is held to rescale.
        m_softAmplifier = 1.0;
    }
}
