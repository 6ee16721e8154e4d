// The eight voltage cursors: four per channel (DC offset, trigger level, Bar 1, Bar 2), their
// levels in converter volts, their real voltages and their pixel offsets in the two panes. The
// acquisition thread reads the levels and writes the measurement records they feed under the
// settings lock: every change here holds it too (drags come from the user-interface thread).
#include "DSO5300App.h"

#include "kit/AutoCalResultStatus.h"
#include "kit/SignalLabel.h"
#include "kit/VoltageCursorData.h"

#include <algorithm>
#include <cmath>

// Maps eight cursor indices to the two channels' cursor pointers, with index / 4 as the channel
// and index % 4 as the role (0 DC offset, 1 trigger, 2 Bar 1, 3 Bar 2). A level written by
// SetThisDeviceVoltageCursorVoltage is in converter volts;
// UpdateThisDeviceVoltageCursorY_OffsetPixel turns it into pane pixel offsets and then refreshes
// the real voltages that depend on it, copying trigger and bar voltages into the channel's
// measurement record. Trigger and bar real voltages are measured from the DC-offset level, so a
// DC-offset change refreshes all four of its channel. Public changers take the settings lock and
// then call others that take it again, so the mutex must be re-entrant.
VoltageCursorData_Struct* CDSO5300App::GetThisDeviceVoltageCursorSptr(int index) const {
    if (index < 0 || index > 7)
        return nullptr;
    const DSO_CHn_Struct& ch = Setting.CH[index / 4];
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

// Linear search over the eight slots; a null cursor or one not held by this device gives -1.
int CDSO5300App::VoltageCursorToIndex(const VoltageCursorData_Struct* cursor) const {
    if (!cursor)
        return -1;
    for (int i = 0; i < 8; ++i)
        if (GetThisDeviceVoltageCursorSptr(i) == cursor)
            return i;
    return -1;
}

void CDSO5300App::AddThisDeviceAllVoltageCursor(std::vector<VoltageCursorData_Struct*>& list) {
    // Appends in index order and skips empty slots; it does not check whether a cursor is already
    // in the list.
    for (int i = 0; i < 8; ++i)
        if (VoltageCursorData_Struct* c = GetThisDeviceVoltageCursorSptr(i))
            list.push_back(c);
}

void CDSO5300App::RemoveThisDeviceAllVoltageCursor(std::vector<VoltageCursorData_Struct*>& list) {
    // The acquisition thread reads the cursor levels when it programs a capture.
    stopAllThreads();
    std::lock_guard settings(SettingsMutex());
    // Every copy of each cursor is erased from the list before the cursors are deleted, so the
    // list is never left holding a deleted pointer.
    for (int i = 0; i < 8; ++i) {
        VoltageCursorData_Struct* c = GetThisDeviceVoltageCursorSptr(i);
        if (c)
            list.erase(std::remove(list.begin(), list.end(), c), list.end());
    }
    for (DSO_CHn_Struct& ch : Setting.CH) {
        DeleteThisDeviceVoltageCursor(ch.pDCOffsetCursor);
        DeleteThisDeviceVoltageCursor(ch.pTriggerCursor);
        DeleteThisDeviceVoltageCursor(ch.pBar1Cursor);
        DeleteThisDeviceVoltageCursor(ch.pBar2Cursor);
    }
}

double CDSO5300App::RealVoltageUpdate_DSO_CH_AnyVolCursorVoltage(int index, double volts) const {
    if (index < 0 || index > 7)
        return volts;
    // Turns real volts into a converter-volt level: divide by the ten-division span. The DC-offset
    // cursor is absolute; the others are measured from the DC offset, so its level is added. At 1
    // V/div (span 10 V) with a DC level of 0.1, a 2 V trigger becomes 0.2 + 0.1 = 0.3. A zero span
    // gives level 0.
    const int channel = index / 4;
    const double span = GetPerDIV_RealVoltage(channel) * 10.0;
    const double level = span != 0.0 ? volts / span : 0.0;
    return index % 4 == 0 ? level : level + DCOffsetLevel(channel);
}

void CDSO5300App::SetThisDeviceVoltageCursorVoltage(int index, double level, int updatePixels, int link) {
    std::lock_guard settings(SettingsMutex());
    VoltageCursorData_Struct* cursor = GetThisDeviceVoltageCursorSptr(index);
    if (!cursor)
        return;
    switch (index % 4) {
    case 1:
        // The trigger level is held to ±0.4 converter volts, so a request of 0.5 is stored as 0.4.
        cursor->Voltage = std::clamp(level, -0.4, 0.4);
        break;
    case 0:
        // With link set, the trigger follows the DC offset by the same step: new trigger = old
        // trigger + (level − old offset). This has to run before the offset is overwritten, since
        // it reads the old value; the nested call passes link 0 and targets index + 1, this
        // channel's trigger.
        if (link) {
            const VoltageCursorData_Struct* trigger = Setting.CH[index / 4].pTriggerCursor;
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

void CDSO5300App::UpdateDCOffsetRealVoltage(int channel) {
    std::lock_guard settings(SettingsMutex());
    // Masking with 1 folds any channel number onto 0 or 1.
    if (VoltageCursorData_Struct* c = Setting.CH[channel & 1].pDCOffsetCursor)
        c->RealVoltage = c->Voltage * GetPerDIV_RealVoltage(channel & 1) * 10.0;
}

void CDSO5300App::UpdateTriggerRealVoltage(int channel) {
    std::lock_guard settings(SettingsMutex());
    DSO_CHn_Struct& ch = Setting.CH[channel & 1];
    if (VoltageCursorData_Struct* c = ch.pTriggerCursor) {
        c->RealVoltage = (c->Voltage - DCOffsetLevel(channel & 1)) * GetPerDIV_RealVoltage(channel & 1) * 10.0;
        if (ch.pAutoCalResult) {
            ch.pAutoCalResult->TriggerLevel.Value = c->RealVoltage;
            ch.pAutoCalResult->TriggerLevel.Valid = 1;
        }
    }
}

namespace {

void updateBarDifference(AutoCalResultStatus* r) {
    if (!r)
        return;
    // Uses both bar values as they stand, whatever their Valid flags.
    r->BarDiff.Value = std::fabs(r->Bar2Voltage.Value - r->Bar1Voltage.Value);
    r->BarDiff.Valid = 1;
}

} // namespace

void CDSO5300App::UpdateAVoltageCursorRealVoltage(int channel) {
    std::lock_guard settings(SettingsMutex());
    DSO_CHn_Struct& ch = Setting.CH[channel & 1];
    if (VoltageCursorData_Struct* c = ch.pBar1Cursor) {
        c->RealVoltage = (c->Voltage - DCOffsetLevel(channel & 1)) * GetPerDIV_RealVoltage(channel & 1) * 10.0;
        if (ch.pAutoCalResult) {
            ch.pAutoCalResult->Bar1Voltage.Value = c->RealVoltage;
            ch.pAutoCalResult->Bar1Voltage.Valid = 1;
            updateBarDifference(ch.pAutoCalResult);
        }
    }
}

void CDSO5300App::UpdateBVoltageCursorRealVoltage(int channel) {
    std::lock_guard settings(SettingsMutex());
    DSO_CHn_Struct& ch = Setting.CH[channel & 1];
    if (VoltageCursorData_Struct* c = ch.pBar2Cursor) {
        c->RealVoltage = (c->Voltage - DCOffsetLevel(channel & 1)) * GetPerDIV_RealVoltage(channel & 1) * 10.0;
        if (ch.pAutoCalResult) {
            ch.pAutoCalResult->Bar2Voltage.Value = c->RealVoltage;
            ch.pAutoCalResult->Bar2Voltage.Valid = 1;
            updateBarDifference(ch.pAutoCalResult);
        }
    }
}

void CDSO5300App::UpdateThisDeviceAllVoltageCursorRealVol() {
    std::lock_guard settings(SettingsMutex());
    // The lock is held across all eight updates, so the acquisition thread never sees a
    // half-updated set.
    for (int c = 0; c < 2; ++c) {
        UpdateDCOffsetRealVoltage(c);
        UpdateTriggerRealVoltage(c);
        UpdateAVoltageCursorRealVoltage(c);
        UpdateBVoltageCursorRealVoltage(c);
    }
}

int CDSO5300App::UpdateThisDeviceVoltageCursorY_OffsetPixel(VoltageCursorData_Struct* cursor) {
    std::lock_guard settings(SettingsMutex());
    const int index = VoltageCursorToIndex(cursor);
    if (index < 0)
        return 0;
    // A level of 0 gives code trunc(1.25 × 1638.4) = 2048, the middle, and so a pixel offset of 0.
    const int code = DSO_DCOffsetVoltageToInt(cursor->Voltage);
    for (int pane = 0; pane < 2; ++pane) {
        const int h = cursor->pSignal ? cursor->pSignal->RowHeight[pane] : 0;
        // Offset = (2048 − code) × h × 3.125 / 4096. With level 0.25 the code is 2457; for h = 400
        // that is −409 × 0.3052 ≈ −124.8, truncated to −124. Higher levels give more negative
        // offsets.
        int offset = static_cast<int>(std::trunc((2048 - code) * (static_cast<float>(h) * 3.125f / 4096.0f)));
        // Only the DC-offset cursor is clamped, to ±h / 2.
        if (index % 4 == 0)
            offset = std::clamp(offset, -(h / 2), h / 2);
        cursor->YPixel[pane] = offset;
    }
    const int channel = index / 4;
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

void CDSO5300App::InitialDSOAllVoltageCursor(int updatePixels) {
    std::lock_guard settings(SettingsMutex());
    for (int index = 0; index < 8; ++index) {
        const DSOChannelDefault& d = DefaultSet.CH[index / 4];
        const double volts[4] = {d.dDSOCHn_DCOffsetCursorRealVoltage, d.dDSOCHn_TriggerCursorRealVoltage,
                                 d.dDSOCHn_VolCursor1RealVoltage, d.dDSOCHn_VolCursor2RealVoltage};
        // Index 0 of a channel is set before indices 1 to 3, because their conversion adds the
        // DC-offset level just stored. Link 0 keeps the default trigger from being shifted by the
        // offset.
        SetThisDeviceVoltageCursorVoltage(index, RealVoltageUpdate_DSO_CH_AnyVolCursorVoltage(index, volts[index % 4]),
                                          updatePixels, 0);
    }
}
