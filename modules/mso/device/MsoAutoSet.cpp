/*
 * Runs an auto-set on the mixed-signal module's settings. beginAutoSet saves three user settings,
 * then forces a fixed trigger, timebase and cursor state so the search starts from a known point.
 * During the search, readCapture, autoSetSettings, applyAutoSetSettings, setTriggerCode and the
 * forced-trigger accessors read and adjust that state. endAutoSet commits the cursors and puts
 * back the three saved settings, so it must follow beginAutoSet on the same object. Each method
 * that writes settings holds SettingsMutex for the whole change.
 */
#include "MsoAutoSet.h"

#include "Vemora_MApp.h"

#include "kit/VoltageCursorData.h"

#include <algorithm>
#include <mutex>

namespace {

// Cursor indexes shared by beginAutoSet, setTriggerCode and endAutoSet: 0 is the DC offset cursor,
// 1 the trigger cursor.
constexpr int kDCOffsetCursor = 0;
constexpr int kTriggerCursor = 1;
constexpr int kAnalogSource = 1;
constexpr int kRisingEdge = 3;

} // namespace

// Trigger-out signal, key function and offset-moves-trigger are kept in members before being
// zeroed below, because endAutoSet writes them back.
void MsoAutoSet::beginAutoSet() {
    std::lock_guard settings(m.SettingsMutex());
    MsoDeviceSetting& s = m.Setting();
    m_triggerOutSignal = s.TriggerOutSignal;
    m_keyFunction = s.ExtButtonFunction;
    m_offsetMovesTrigger = s.OffsetMovesTrigger;

    // All trigger conditions are cleared before the edge and source fields are set, so no earlier
    // condition stays active during the search.
    std::fill(s.pTriggerConditions.begin(), s.pTriggerConditions.end(), std::uint8_t(0));
    s.DSOTriggerCondition = kRisingEdge;
    s.ExtTriggerCondition = kRisingEdge;
    s.TriggerSource = kAnalogSource;
    s.TimePerDivIndex = StartTimeIndex;
    // The sample-rate index is derived from the time index, so the two stay consistent;
    // applyAutoSetSettings repeats this when the time index changes.
    s.LASampleRateIndex = CVemora_MApp::DIV_TimeToSample_FrequencyIndex(StartTimeIndex);
    s.FrequencyIndex = 0;
    s.MemoryNumber = 0;
    s.TriggerBarPos = 1023;
    s.TriggerDelay = 1025;
    s.TriggerBarFlag = 0;
    s.TriggerCount = 1;
    s.TriggerOutSignal = 0;
    s.ExtButtonFunction = 0;
    s.InputMode = 1;
    s.TimeBaseMode = 1;
    s.VoltPerDivIndex = 0;
    s.RunType = 0;
    s.ForcedTrigger = 0;
    s.InterpolationOn = 0;
    s.OffsetMovesTrigger = 0;
    // Both cursors start at 0 V with the third argument 0; endAutoSet calls the same setter with 1
    // once the search is done.
    m.SetThisDeviceVoltageCursorVoltage(kDCOffsetCursor, 0.0, 0, 0);
    m.SetThisDeviceVoltageCursorVoltage(kTriggerCursor, 0.0, 0, 0);
    m.Cursors().resetSoftAmplifier();
    m.UpdateThisDeviceSampleMode();
}

bool MsoAutoSet::readCapture(corvanta::AutoSetCapture& capture) {
    // The sample period is converted from nanoseconds to seconds, so 4 ns becomes 4e-9 s. The
    // callback is true when Read_RAM_Data(0) returns nonzero. No settings lock is taken here.
    return corvanta::readMeasuredCapture(
        m.GetSharedMemCtrl(), [this] { return m.Read_RAM_Data(0) != 0; }, m.GetThisDeviceAutoCalResultSPtr(0),
        m.GetThisDeviceSamplePeriodNs() * 1e-9, capture);
}

corvanta::AutoSetSettings MsoAutoSet::autoSetSettings() const {
    // Reads both indexes without taking SettingsMutex.
    return {m.Setting().VoltPerDivIndex, m.Setting().TimePerDivIndex};
}

void MsoAutoSet::applyAutoSetSettings(const corvanta::AutoSetSettings& settings) {
    std::lock_guard lock(m.SettingsMutex());
    MsoDeviceSetting& s = m.Setting();
    s.VoltPerDivIndex = settings.voltIndex;
    // The sample-rate index is recomputed only when the time index really changes; a changed volt
    // index alone only refreshes the sample mode.
    if (s.TimePerDivIndex != settings.timeIndex) {
        s.TimePerDivIndex = settings.timeIndex;
        s.LASampleRateIndex = CVemora_MApp::DIV_TimeToSample_FrequencyIndex(settings.timeIndex);
    }
    m.UpdateThisDeviceSampleMode();
}

void MsoAutoSet::setTriggerCode(unsigned code) {
    std::lock_guard lock(m.SettingsMutex());
    // The raw code is turned into a voltage by IntToAD_Voltage and placed on the trigger cursor.
    m.SetThisDeviceVoltageCursorVoltage(kTriggerCursor, CVemora_MApp::IntToAD_Voltage(code), 0, 0);
}

bool MsoAutoSet::forcedTrigger() const {
    std::lock_guard settings(m.SettingsMutex());
    return m.Setting().ForcedTrigger != 0;
}

void MsoAutoSet::setForcedTrigger(bool forced) {
    std::lock_guard settings(m.SettingsMutex());
    m.Setting().ForcedTrigger = forced ? 1 : 0;
}

void MsoAutoSet::endAutoSet() {
    std::lock_guard lock(m.SettingsMutex());
    MsoDeviceSetting& s = m.Setting();
    // Each cursor is set again to its current voltage, now with the third argument 1. A cursor
    // whose pointer is null is skipped.
    for (int cursor : {kDCOffsetCursor, kTriggerCursor}) {
        if (const VoltageCursorData_Struct* c = m.GetThisDeviceVoltageCursorSptr(cursor))
            m.SetThisDeviceVoltageCursorVoltage(cursor, c->Voltage, 1, 0);
    }
    m.UpdateThisDeviceAllVoltageCursorRealVol();
    m.UpdateThisDeviceSampleMode();
    // The three user settings saved in beginAutoSet are restored only after the sample mode has
    // been updated.
    s.TriggerOutSignal = m_triggerOutSignal;
    s.ExtButtonFunction = m_keyFunction;
    s.OffsetMovesTrigger = m_offsetMovesTrigger;
    CVemora_MApp::DIV_TimeToDisplay_DIV(s.TimePerDivIndex);
}
