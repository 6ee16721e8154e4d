/*
 * Keeps four voltage cursors per channel and converts among their levels, converter codes, real
 * volts and pane pixel offsets. A cursor's level is held in converter volts; its real voltage, and
 * the trigger and bar values of the channel's measurement record, are recomputed from that level,
 * the channel's volts/div and the DC-offset cursor's level. Its pixel offsets in the two panes
 * come from its DC-offset code and the row height of its signal. Index 0..7 picks the channel as
 * index/4 and the kind as index%4, and every lookup goes through GetThisDeviceVoltageCursorSptr,
 * so makeCursors must run before any cursor is found.
 */
#include "DsoCursors.h"

#include "DSO5300App.h"

#include "kit/AutoCalResultStatus.h"
#include "kit/ModuleHost.h"
#include "kit/ModuleScales.h"
#include "kit/SignalLabel.h"
#include "kit/VoltageCursorData.h"
#include "messages/Messages.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// The difference is the absolute gap between the bars, so it does not depend on which bar is
// higher: bars at -1.5 V and 2 V give 3.5 V. A null record is skipped.
void updateBarDifference(AutoCalResultStatus* r) {
    if (!r)
        return;
    r->BarDiff.Value = std::fabs(r->Bar2Voltage.Value - r->Bar1Voltage.Value);
    r->BarDiff.Valid = 1;
}

} // namespace

DsoCursors::~DsoCursors() {
    deleteCursors();
}

void DsoCursors::deleteCursors() {
    for (ChannelCursors& ch : m_ch) {
        DeleteThisDeviceVoltageCursor(ch.pDCOffsetCursor);
        DeleteThisDeviceVoltageCursor(ch.pTriggerCursor);
        DeleteThisDeviceVoltageCursor(ch.pBar1Cursor);
        DeleteThisDeviceVoltageCursor(ch.pBar2Cursor);
    }
}

void DsoCursors::makeCursors(const DSODefaultSet_Struct& d) {
    deleteCursors();
    for (ChannelCursors& ch : m_ch) {
        ch.pDCOffsetCursor = NewThisDeviceVoltageCursor(nullptr, "DC Offset", 0xFF0000, 0, 0.0, d.bShowDCOffserBar);
        ch.pTriggerCursor = NewThisDeviceVoltageCursor(nullptr, "Trigger Vol", 255, 1, 0.0, d.bShowTriggerVoltageBar);
        ch.pBar1Cursor = NewThisDeviceVoltageCursor(nullptr, "Bar 1 ", 0xFFFF00, 2, 0.0, d.bShowVoltageBar1);
        ch.pBar2Cursor = NewThisDeviceVoltageCursor(nullptr, "Bar 2", 0x00FF00, 3, 0.0, d.bShowVoltageBar2);
        // Only the soft gain is reset here; the last volts/div and DC code keep their values.
        ch.dSoftAmplifier = 1.0;
    }
}

void DsoCursors::attachSignal(int channel, SignalLabel* bus) {
    // channel & 1 maps any channel number to 0 or 1; cursors not yet made are skipped.
    const ChannelCursors& ch = m_ch[channel & 1];
    for (VoltageCursorData_Struct* cursor : {ch.pDCOffsetCursor, ch.pTriggerCursor, ch.pBar1Cursor, ch.pBar2Cursor})
        if (cursor)
            cursor->pSignal = bus;
}

// Example: index 6 is channel 6/4 = 1, kind 6%4 = 2, so CH2 Bar 1. Indexes outside 0..7 give null.
VoltageCursorData_Struct* DsoCursors::GetThisDeviceVoltageCursorSptr(int index) const {
    if (index < 0 || index > 7)
        return nullptr;
    const ChannelCursors& ch = m_ch[index / 4];
    switch (index % 4) {
    case 0:
        return ch.pDCOffsetCursor;
    case 1:
        return ch.pTriggerCursor;
    case 2:
        return ch.pBar1Cursor;
    default:
        return ch.pBar2Cursor;
    }
}

// A linear search over the eight indexes; -1 for null or for a cursor this object does not hold.
int DsoCursors::VoltageCursorToIndex(const VoltageCursorData_Struct* cursor) const {
    if (!cursor)
        return -1;
    for (int i = 0; i < 8; ++i)
        if (GetThisDeviceVoltageCursorSptr(i) == cursor)
            return i;
    return -1;
}

void DsoCursors::AddThisDeviceAllVoltageCursor(std::vector<VoltageCursorData_Struct*>& list) const {
    for (int i = 0; i < 8; ++i)
        if (VoltageCursorData_Struct* c = GetThisDeviceVoltageCursorSptr(i))
            list.push_back(c);
}

// Every occurrence of each cursor is erased from the shared list under the settings lock before
// the cursors are freed, so the list keeps no pointer to a freed cursor.
void DsoCursors::RemoveThisDeviceAllVoltageCursor(std::vector<VoltageCursorData_Struct*>& list) {
    std::lock_guard settings(m.SettingsMutex());
    for (int i = 0; i < 8; ++i) {
        VoltageCursorData_Struct* c = GetThisDeviceVoltageCursorSptr(i);
        if (c)
            list.erase(std::remove(list.begin(), list.end(), c), list.end());
    }
    deleteCursors();
}

// Real volts become a level by dividing by the channel's ten-division span. A DC offset's level is
// that quotient itself; the other kinds are measured from the offset, so its level is added.
// Example: 1 V/div gives a 10 V span, and a 2 V trigger with offset level 0.1 becomes 0.2 + 0.1 =
// 0.3. A zero span gives 0 plus the offset.
double DsoCursors::RealVoltageUpdate_DSO_CH_AnyVolCursorVoltage(int index, double volts) const {
    if (index < 0 || index > 7)
        return volts;
    const int channel = index / 4;
    const double span = GetPerDIV_RealVoltage(channel) * 10.0;
    const double level = span != 0.0 ? volts / span : 0.0;
    return index % 4 == 0 ? level : level + DCOffsetLevel(channel);
}

void DsoCursors::SetThisDeviceVoltageCursorVoltage(int index, double level, int updatePixels, int link) {
    std::lock_guard settings(m.SettingsMutex());
    VoltageCursorData_Struct* cursor = GetThisDeviceVoltageCursorSptr(index);
    if (!cursor)
        return;
    switch (index % 4) {
    case 1:
        // A trigger level outside -0.4..0.4 is clamped to the nearer end.
        cursor->Voltage = std::clamp(level, -0.4, 0.4);
        break;
    case 0:
        // With link set the trigger moves by the same amount as the offset. Its new level uses the
        // offset's old level, so it is computed before that level is overwritten. Example: offset
        // 0.1 to 0.15 with trigger 0.2 gives 0.25, still clamped to ±0.4.
        if (link) {
            const VoltageCursorData_Struct* trigger = m_ch[index / 4].pTriggerCursor;
            if (trigger)
                SetThisDeviceVoltageCursorVoltage(index + 1, level - cursor->Voltage + trigger->Voltage, updatePixels,
                                                  0);
        }
        cursor->Voltage = level;
        break;
    default:
        cursor->Voltage = level;
        break;
    }
    if (updatePixels)
        UpdateThisDeviceVoltageCursorY_OffsetPixel(cursor);
}

// The DC offset's real voltage is its level times the span alone; it is not measured from itself.
void DsoCursors::UpdateDCOffsetRealVoltage(int channel) {
    std::lock_guard settings(m.SettingsMutex());
    if (VoltageCursorData_Struct* c = m_ch[channel & 1].pDCOffsetCursor)
        c->RealVoltage = c->Voltage * GetPerDIV_RealVoltage(channel & 1) * 10.0;
}

// Measured from the DC-offset level: level 0.3, offset 0.1 and 1 V/div give 0.2 × 10 = 2 V. The
// value is also copied into the channel's measurement record when one exists.
void DsoCursors::UpdateTriggerRealVoltage(int channel) {
    std::lock_guard settings(m.SettingsMutex());
    if (VoltageCursorData_Struct* c = m_ch[channel & 1].pTriggerCursor) {
        c->RealVoltage = (c->Voltage - DCOffsetLevel(channel & 1)) * GetPerDIV_RealVoltage(channel & 1) * 10.0;
        if (AutoCalResultStatus* r = m.Measurements().record(channel & 1)) {
            r->TriggerLevel.Value = c->RealVoltage;
            r->TriggerLevel.Valid = 1;
        }
    }
}

void DsoCursors::UpdateAVoltageCursorRealVoltage(int channel) {
    std::lock_guard settings(m.SettingsMutex());
    // The bar difference is refreshed here because it depends on both bars.
    if (VoltageCursorData_Struct* c = m_ch[channel & 1].pBar1Cursor) {
        c->RealVoltage = (c->Voltage - DCOffsetLevel(channel & 1)) * GetPerDIV_RealVoltage(channel & 1) * 10.0;
        if (AutoCalResultStatus* r = m.Measurements().record(channel & 1)) {
            r->Bar1Voltage.Value = c->RealVoltage;
            r->Bar1Voltage.Valid = 1;
            updateBarDifference(r);
        }
    }
}

void DsoCursors::UpdateBVoltageCursorRealVoltage(int channel) {
    std::lock_guard settings(m.SettingsMutex());
    // As for Bar 1, with the difference refreshed again.
    if (VoltageCursorData_Struct* c = m_ch[channel & 1].pBar2Cursor) {
        c->RealVoltage = (c->Voltage - DCOffsetLevel(channel & 1)) * GetPerDIV_RealVoltage(channel & 1) * 10.0;
        if (AutoCalResultStatus* r = m.Measurements().record(channel & 1)) {
            r->Bar2Voltage.Value = c->RealVoltage;
            r->Bar2Voltage.Valid = 1;
            updateBarDifference(r);
        }
    }
}

void DsoCursors::UpdateThisDeviceAllVoltageCursorRealVol() {
    std::lock_guard settings(m.SettingsMutex());
    for (int c = 0; c < 2; ++c) {
        UpdateDCOffsetRealVoltage(c);
        UpdateTriggerRealVoltage(c);
        UpdateAVoltageCursorRealVoltage(c);
        UpdateBVoltageCursorRealVoltage(c);
    }
}

int DsoCursors::UpdateThisDeviceVoltageCursorY_OffsetPixel(VoltageCursorData_Struct* cursor) {
    std::lock_guard settings(m.SettingsMutex());
    const int index = VoltageCursorToIndex(cursor);
    if (index < 0)
        return 0;
    // A level beyond the converter's range (a document or a profile may bring any) is drawn at the
    // converter's last code.
    const int code = std::clamp(DSO_DCOffsetVoltageToInt(cursor->Voltage), 0, 4096);
    for (int pane = 0; pane < 2; ++pane) {
        // The row's wave height in the view's own units (the display draws the offset in those),
        // so that a level of +0.4 V lies half a row above the row's centre.
        const int h = cursor->pSignal ? cursor->pSignal->RowParam[pane] : 0;
        int offset = static_cast<int>(std::trunc((2048 - code) * (static_cast<float>(h) * 3.125f / 4096.0f)));
        if (index % 4 == 0)
            offset = std::clamp(offset, -(h / 2), h / 2);
        cursor->YPixel[pane] = offset;
    }
    const int channel = index / 4;
    // Moving the DC offset changes all four real voltages, since the others are measured from it;
    // each other kind refreshes only its own.
    switch (index % 4) {
    case 0:
        UpdateDCOffsetRealVoltage(channel);
        UpdateTriggerRealVoltage(channel);
        UpdateAVoltageCursorRealVoltage(channel);
        UpdateBVoltageCursorRealVoltage(channel);
        break;
    case 1:
        UpdateTriggerRealVoltage(channel);
        break;
    case 2:
        UpdateAVoltageCursorRealVoltage(channel);
        break;
    default:
        UpdateBVoltageCursorRealVoltage(channel);
        break;
    }
    return 1;
}

int DsoCursors::SetThisDeviceVoltageCursorPixelToVoltage(int pane, VoltageCursorData_Struct* cursor, int y) {
    std::unique_lock settings(m.SettingsMutex());
    const int index = VoltageCursorToIndex(cursor);
    if (index < 0 || pane < 0 || pane > 1 || !cursor->pSignal)
        return 0;
    const SignalLabel* label = cursor->pSignal;
    // b is the distance of y from the row's edge and c is half the row. With a row of 100, the
    // edge gives -0.4, 50 pixels in gives 0 and 100 pixels gives +0.4. Points beyond the row give
    // levels past ±0.4, which only the trigger clamps.
    const int b = std::abs(label->RowEdge[pane] - y);
    const int c = label->RowParam[pane] / 2;
    if (c <= 0)
        return 0; // a row without height has no level to point at
    const double level = (b - c) * 0.4 / c;
    const int channel = index / 4;
    unsigned int pageMessage = 0;
    switch (index % 4) {
    case 0:
        // The trigger is dragged along only when bDCOffsetCatenaTriggerBar is set. The soft gain
        // is recomputed after each offset drag.
        SetThisDeviceVoltageCursorVoltage(index, level, 1, m.Setting().bDCOffsetCatenaTriggerBar);
        UpdateThisDeviceSoftAmplifier();
        pageMessage = corvanta::WMU_OFFSET_CURSOR_MOVED;
        break;
    case 1:
        SetThisDeviceVoltageCursorVoltage(index, level, 1, 0);
        pageMessage = corvanta::WMU_LEVEL_CURSOR_MOVED;
        break;
    default:
        SetThisDeviceVoltageCursorVoltage(index, level, 1, 0);
        break;
    }
    // The posts go out after the settings lock is released. The page hears only of DC-offset and
    // trigger moves; the main window hears of every move.
    settings.unlock();
    if (pageMessage != 0)
        corvanta::ModuleHost::postTo(m.NormalPageWindow(), pageMessage, 0, channel);
    corvanta::ModuleHost::postToMainWindow(corvanta::WMU_DEVICE_SETTING_CHANGED, 1, 0);
    return 1;
}

void DsoCursors::InitialDSOAllVoltageCursor(int updatePixels) {
    std::lock_guard settings(m.SettingsMutex());
    const DSODefaultSet_Struct& defaults = m.Settings().defaults();
    // The order 0..7 matters: each channel's DC offset (index%4 == 0) gets its level before its
    // other three, which add DCOffsetLevel and so need the offset's default level already in
    // place.
    for (int index = 0; index < 8; ++index) {
        const DSOChannelDefault& d = defaults.CH[index / 4];
        const double volts[4] = {d.dDSOCHn_DCOffsetCursorRealVoltage, d.dDSOCHn_TriggerCursorRealVoltage,
                                 d.dDSOCHn_VolCursor1RealVoltage, d.dDSOCHn_VolCursor2RealVoltage};
        SetThisDeviceVoltageCursorVoltage(index, RealVoltageUpdate_DSO_CH_AnyVolCursorVoltage(index, volts[index % 4]),
                                          updatePixels, 0);
    }
}

// ---- Scales -----------------------------------------------------------------------------------------

double DsoCursors::IntToAD_Voltage(unsigned code) {
    // An 8-bit code at 256 codes per volt: 0 gives -0.5, 128 gives 0 and 255 gives about 0.496.
    return static_cast<double>(code) / 256.0 - 0.5;
}

int DsoCursors::AD_VoltageToInt(double volts) {
    // Inverse of IntToAD_Voltage: 0.1 gives 128 - trunc(-25.6) = 153, and -0.1 gives 103.
    // Truncation moves the code toward 128.
    return 128 - static_cast<int>(std::trunc(-256.0 * volts));
}

int DsoCursors::DSO_DCOffsetVoltageToInt(double volts) {
    // Saturated at the int range: a level far beyond the converter's (or no number) converts to
    // the nearest end instead of to whatever an out-of-range conversion gives.
    const double code = std::trunc((volts + 1.25) * 4096.0 * 0.4);
    if (!(code > std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    if (code >= std::numeric_limits<int>::max())
        return std::numeric_limits<int>::max();
    return static_cast<int>(code);
}

double DsoCursors::IntToDSO_DCOffsetVoltage(int code) {
    // Inverse of DSO_DCOffsetVoltageToInt: 2048 gives 0, DCOffsetCodeLow 819 gives about -0.75 and
    // DCOffsetCodeHigh 3276 gives about +0.75.
    return static_cast<double>(code) / 4096.0 * 2.5 - 1.25;
}

double DsoCursors::GetPerDIV_RealVoltage(int channel) const {
    if (channel != 0 && channel != 1)
        return 0.0;
    const DSO_CHn_Struct& ch = m.Setting().CH[channel];
    return ::GetPerDIV_RealVoltage(ch.nDSOCHnVoltage_Per_DIV, ch.nDSOCHnProbe_Mux);
}

double DsoCursors::DCOffsetLevel(int channel) const {
    if (channel != 0 && channel != 1)
        return 0.0;
    const VoltageCursorData_Struct* c = m_ch[channel].pDCOffsetCursor;
    return c ? c->Voltage : 0.0;
}

double DsoCursors::TriggerLevel(int channel) const {
    if (channel != 0 && channel != 1)
        return 0.0;
    const VoltageCursorData_Struct* c = m_ch[channel].pTriggerCursor;
    return c ? c->Voltage : 0.0;
}

double DsoCursors::IntToRealSignal_Voltage(int channel, unsigned code) const {
    // Example: code 192 is 0.25; minus an offset level of 0.05 gives 0.2, and times a 10 V span at
    // 1 V/div gives 2 V.
    return (IntToAD_Voltage(code) - DCOffsetLevel(channel)) * GetPerDIV_RealVoltage(channel) * 10.0;
}

int DsoCursors::Get_DSO_CHn_TriggerVoltageInt(int channel) const {
    return DSO_DCOffsetVoltageToInt(TriggerLevel(channel));
}

int DsoCursors::GetThisDeviceDCOffsetIntValue(int channel) const {
    if (channel != 0 && channel != 1)
        return 0;
    // Level 0 gives code 128; the result is clamped to the 8-bit range.
    return std::clamp(AD_VoltageToInt(DCOffsetLevel(channel)), 0, 255);
}

double DsoCursors::ADRealVoltageToRealVoltage(int channel, double value) const {
    return value * GetPerDIV_RealVoltage(channel) * 10.0;
}

double DsoCursors::RealDifVoltageToAD_DifVoltage(int channel, double value) const {
    const double span = GetPerDIV_RealVoltage(channel) * 10.0;
    // The inverse of ADRealVoltageToRealVoltage; a zero span gives 0 and no division.
    return span != 0.0 ? value / span : 0.0;
}

unsigned DsoCursors::lastDCOffsetCode(int channel) const {
    return channel == 0 || channel == 1 ? m_ch[channel].uLastDCOffsetCode : 0;
}

double DsoCursors::softAmplifier(int channel) const {
    return channel == 0 || channel == 1 ? m_ch[channel].dSoftAmplifier : 1.0;
}

void DsoCursors::UpdateThisDeviceSoftAmplifier() {
    // A run status of 1 counts as running. Then each channel's volts/div and DC code are recorded
    // and the gain is 1. Otherwise the gain is the old volts/div over the current one: captured at
    // 1 V/div and now at 0.5 V/div gives 2. If either value is 0 the gain is 1.
    const bool running = m.Status().runStatus() == 1;
    for (int c = 0; c < 2; ++c) {
        ChannelCursors& ch = m_ch[c];
        const double now = GetPerDIV_RealVoltage(c);
        if (running) {
            ch.dLastVoltPerDiv = now;
            ch.uLastDCOffsetCode = static_cast<unsigned>(GetThisDeviceDCOffsetIntValue(c));
            ch.dSoftAmplifier = 1.0;
        } else if (now != 0.0 && ch.dLastVoltPerDiv != 0.0) {
            ch.dSoftAmplifier = ch.dLastVoltPerDiv / now;
        } else {
            ch.dSoftAmplifier = 1.0; // nothing captured yet to rescale
        }
    }
}
