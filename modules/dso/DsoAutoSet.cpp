/*
 * Fits the oscilloscope to the kit's auto-set steps. beginAutoSet picks the trigger-source
 * channel, saves three settings, and puts the channel and timebase into a fixed starting state.
 * The calls in between read captures, exchange the volts-per-division and time-per-division
 * indexes, and move the trigger level, all on that same channel. endAutoSet re-applies the two
 * moved cursors and puts the saved settings back, so beginAutoSet must run first, since m_channel
 * is set only there.
 */
#include "DsoAutoSet.h"

#include "DSO5300App.h"

#include "kit/ModuleScales.h"
#include "kit/VoltageCursorData.h"

#include <mutex>

namespace {

constexpr int kRisingEdge = 3;
constexpr int kCoupledDC = 1;

// The cursors of a channel: 4 x channel + 0 the DC offset, + 1 the trigger level.
int offsetCursor(int channel) {
    return 4 * channel;
}
int triggerCursor(int channel) {
    return 4 * channel + 1;
}

} // namespace

void DsoAutoSet::beginAutoSet() {
    std::lock_guard settings(m.SettingsMutex());
    DsoDeviceSetting& s = m.Setting();
    // Trigger source 1 gives CH2 (index 1); any other source value gives CH1 (index 0).
    m_channel = s.nSel_Trigger_Source == 1 ? 1 : 0;
    // These three are the only settings saved for endAutoSet; every other field set below stays as
    // auto-set leaves it.
    m_triggerOutSignal = s.nTriggerOutSignalSEL;
    m_keyFunction = s.nExt_ButtonFunSEL;
    m_offsetMovesTrigger = s.bDCOffsetCatenaTriggerBar;

    s.ucOSCO_Trigger_Set = kRisingEdge;
    s.ucEXT_Trigger_Set = kRisingEdge;
    s.nTime_Per_DIV_Index = StartTimeIndex;
    // The rate is derived from the same start index, so rate and time per division agree before
    // the first capture.
    s.nSampleRate = CDSO5300App::DIV_TimeToSample_FrequencyIndex(StartTimeIndex);
    s.usMemory_Size_Number = 0;
    s.bTriggerBarFlag = 0;
    s.llTriggerBarPos = 1023;
    s.llTriggerDelay = 1024;
    s.usTrigger_Count = 1;
    s.nTriggerOutSignalSEL = 0;
    s.nExt_ButtonFunSEL = 0;
    s.CH[m_channel].nDSOCHnVoltage_Per_DIV = 0;
    s.CH[m_channel].nDSOCHnInputMode = kCoupledDC;
    s.nDSORunType = 0;
    s.bForcedTrigger = 0;
    s.bDSONyquist = 0;
    s.bDCOffsetCatenaTriggerBar = 0;
    s.bTime_FrequenceModeSel = 1;
    // The channel's offset and trigger cursors start at 0 V with 0 in the third argument;
    // endAutoSet later passes 1 there.
    m.SetThisDeviceVoltageCursorVoltage(offsetCursor(m_channel), 0.0, 0, 0);
    m.SetThisDeviceVoltageCursorVoltage(triggerCursor(m_channel), 0.0, 0, 0);
    m.UpdateThisDeviceSampleMode();
}

bool DsoAutoSet::readCapture(corvanta::AutoSetCapture& capture) {
    // The kit gets a capture read that succeeds when Read_RAM_Data(0) is nonzero, the channel's
    // auto-cal results, and the sample period of the programmed frequency code rather than the
    // current settings.
    return corvanta::readMeasuredCapture(
        m.GetSharedMemCtrl(), [this] { return m.Read_RAM_Data(0) != 0; }, m.GetThisDeviceAutoCalResultSPtr(m_channel),
        1.0 / DsoSettings::SampleRateOfCode(m.Settings().programmed().nFrequence), capture);
}

corvanta::AutoSetSettings DsoAutoSet::autoSetSettings() const {
    // The same pair that applyAutoSetSettings writes back: volts-per-division index first, then
    // time index.
    return {m.Setting().CH[m_channel].nDSOCHnVoltage_Per_DIV, m.Setting().nTime_Per_DIV_Index};
}

void DsoAutoSet::applyAutoSetSettings(const corvanta::AutoSetSettings& settings) {
    std::lock_guard lock(m.SettingsMutex());
    DsoDeviceSetting& s = m.Setting();
    s.CH[m_channel].nDSOCHnVoltage_Per_DIV = settings.voltIndex;
    s.nTime_Per_DIV_Index = settings.timeIndex;
    // Runs after both indexes are stored, so the update sees the new pair together.
    m.UpdateThisDeviceSampleMode();
}

void DsoAutoSet::setTriggerCode(unsigned code) {
    // The 8-bit converter code is turned into a voltage for the channel's trigger cursor.
    m.SetThisDeviceVoltageCursorVoltage(triggerCursor(m_channel), CDSO5300App::IntToAD_Voltage(code), 0, 0);
}

bool DsoAutoSet::forcedTrigger() const {
    std::lock_guard settings(m.SettingsMutex());
    return m.Setting().bForcedTrigger != 0;
}

void DsoAutoSet::setForcedTrigger(bool forced) {
    std::lock_guard settings(m.SettingsMutex());
    m.Setting().bForcedTrigger = forced ? 1 : 0;
}

void DsoAutoSet::endAutoSet() {
    std::lock_guard lock(m.SettingsMutex());
    DsoDeviceSetting& s = m.Setting();
    // Each cursor is set again at the voltage it holds now, this time with 1 as the third
    // argument; a cursor with no data is skipped.
    for (int cursor : {offsetCursor(m_channel), triggerCursor(m_channel)}) {
        if (const VoltageCursorData_Struct* c = m.GetThisDeviceVoltageCursorSptr(cursor))
            m.SetThisDeviceVoltageCursorVoltage(cursor, c->Voltage, 1, 0);
    }
    m.UpdateThisDeviceAllVoltageCursorRealVol();
    m.UpdateThisDeviceSampleMode();
    // The saved settings return after the sample-mode update, then the display follows the final
    // time index.
    s.nTriggerOutSignalSEL = m_triggerOutSignal;
    s.nExt_ButtonFunSEL = m_keyFunction;
    s.bDCOffsetCatenaTriggerBar = m_offsetMovesTrigger;
    DIV_TimeToDisplay_DIV(s.nTime_Per_DIV_Index);
}
