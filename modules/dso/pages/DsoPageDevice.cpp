/*
 * Gives the pages typed access to the oscilloscope module's settings record and voltage cursors.
 * Two visitor templates map a setting id or a channel-setting id onto the matching field of the
 * record, and the shared access helper reads or writes that field through whichever of its
 * pointers is non-null. Apart from accessSetting, each method that touches the record or the
 * cursors first takes the module's settings mutex. With no module attached, the methods return
 * zero, 0.0 or an empty string, or do nothing. Cursor indexes pack two values: index / 4 is the
 * channel and index % 4 is the cursor kind.
 */
#include "pages/DsoPageDevice.h"

#include "dso/DSO5300App.h"
#include "kit/ModuleScales.h"
#include "kit/VoltageCursorData.h"

#include <mutex>

namespace {

// Calls visit with the device's field of a setting.
template <class Visit> void visitSetting(CDSO5300App& a, int which, Visit&& visit) {
    // An id with no case falls to default, so visit is never called and the caller's read value
    // stays untouched.
    DsoDeviceSetting& s = a.Setting();
    switch (which) {
    case DsoPageDevice::TimeFrequencyMode:
        return visit(s.bTime_FrequenceModeSel);
    case DsoPageDevice::TimePerDivIndex:
        return visit(s.nTime_Per_DIV_Index);
    case DsoPageDevice::SampleRateIndex:
        return visit(s.nSampleRate);
    case DsoPageDevice::MemorySizeNumber:
        return visit(s.usMemory_Size_Number);
    case DsoPageDevice::RunType:
        return visit(s.nDSORunType);
    case DsoPageDevice::PersistMode:
        return visit(s.nDSOPersistModeShowWave);
    case DsoPageDevice::Nyquist:
        return visit(s.bDSONyquist);
    case DsoPageDevice::DrawLineMode:
        return visit(s.nDSODrawLineMode);
    case DsoPageDevice::TriggerSource:
        return visit(s.nSel_Trigger_Source);
    case DsoPageDevice::TriggerCount:
        return visit(s.usTrigger_Count);
    case DsoPageDevice::TriggerOutEnable:
        return visit(s.bEnable_TriggerOut);
    case DsoPageDevice::TriggerOutSignal:
        return visit(s.nTriggerOutSignalSEL);
    case DsoPageDevice::KeyFunction:
        return visit(s.nExt_ButtonFunSEL);
    case DsoPageDevice::AnalogTriggerSet:
        return visit(s.ucOSCO_Trigger_Set);
    case DsoPageDevice::ExtTriggerSet:
        return visit(s.ucEXT_Trigger_Set);
    case DsoPageDevice::BandwidthLimit:
        return visit(s.nDSO_BW_Limit);
    case DsoPageDevice::OffsetDragsTrigger:
        return visit(s.bDCOffsetCatenaTriggerBar);
    case DsoPageDevice::PulseWidthCompare:
        return visit(s.nPulseWidthCompareType);
    case DsoPageDevice::TriggerPosition:
        return visit(s.llTriggerBarPos);
    case DsoPageDevice::ForcedTrigger:
        return visit(s.bForcedTrigger);
    default:
        break;
    }
}

template <class Visit>
void visitChannelSetting(CDSO5300App& a, int channel, DsoPageDevice::ChannelSetting which, Visit&& visit) {
    // Any channel other than 1 selects CH[0]; for example 0, 2 and -1 all address the first
    // channel's fields.
    DSO_CHn_Struct& ch = a.Setting().CH[channel == 1 ? 1 : 0];
    switch (which) {
    case DsoPageDevice::VoltagePerDiv:
        return visit(ch.nDSOCHnVoltage_Per_DIV);
    case DsoPageDevice::ProbeMux:
        return visit(ch.nDSOCHnProbe_Mux);
    case DsoPageDevice::InputMode:
        return visit(ch.nDSOCHnInputMode);
    }
}

} // namespace

DsoPageDevice::DsoPageDevice(CDSO5300App* app) : InstrumentPageDevice(app), m_app(app) {}

void DsoPageDevice::accessSetting(int which, int* read, const int* write) const {
    if (m_app)
        visitSetting(*m_app, which, [read, write](auto& field) { access(field, read, write); });
}

int DsoPageDevice::get(int channel, ChannelSetting which) const {
    if (!m_app)
        return 0;
    std::lock_guard lock(m_app->SettingsMutex());
    int value = 0;
    // value starts at 0, so it is returned as 0 if the switch matches no field.
    visitChannelSetting(*m_app, channel, which, [&value](int& field) { access(field, &value, nullptr); });
    return value;
}

void DsoPageDevice::set(int channel, ChannelSetting which, int value) {
    if (!m_app)
        return;
    std::lock_guard lock(m_app->SettingsMutex());
    visitChannelSetting(*m_app, channel, which, [value](int& field) { access(field, nullptr, &value); });
}

std::string DsoPageDevice::pulseWidthTime(int n) const {
    if (!m_app)
        return {};
    std::lock_guard lock(m_app->SettingsMutex());
    // n == 1 returns the second stored time; every other n, including 0, returns the first.
    return n == 1 ? m_app->Setting().sPulseWidthTimeValue2 : m_app->Setting().sPulseWidthTimeValue1;
}

void DsoPageDevice::setPulseWidth(int compare, const std::string& first, const std::string& second) {
    if (!m_app)
        return;
    std::lock_guard lock(m_app->SettingsMutex());
    DsoDeviceSetting& s = m_app->Setting();
    // The comparison and both times are written under one lock, so a reader holding the mutex sees
    // either all old or all new values.
    s.nPulseWidthCompareType = compare;
    s.sPulseWidthTimeValue1 = first;
    s.sPulseWidthTimeValue2 = second;
}

// ---- Cursors -------------------------------------------------------------------------------------

double DsoPageDevice::cursorLevel(int index) const {
    if (!m_app)
        return 0.0;
    std::lock_guard lock(m_app->SettingsMutex());
    const VoltageCursorData_Struct* c = m_app->GetThisDeviceVoltageCursorSptr(index);
    return c ? c->Voltage : 0.0;
}

double DsoPageDevice::cursorRealVoltage(int index) const {
    if (!m_app)
        return 0.0;
    std::lock_guard lock(m_app->SettingsMutex());
    // Example: index 6 gives channel 6 / 4 = 1 and kind 6 % 4 = 2.
    const int channel = index / 4;
    // The cursor's real voltage is recomputed for its kind before it is read; any kind other than
    // DC offset, trigger level or Bar1 recomputes the B bar.
    switch (index % 4) {
    case DCOffset:
        m_app->UpdateDCOffsetRealVoltage(channel);
        break;
    case TriggerLevel:
        m_app->UpdateTriggerRealVoltage(channel);
        break;
    case Bar1:
        m_app->UpdateAVoltageCursorRealVoltage(channel);
        break;
    default:
        m_app->UpdateBVoltageCursorRealVoltage(channel);
        break;
    }
    const VoltageCursorData_Struct* c = m_app->GetThisDeviceVoltageCursorSptr(index);
    return c ? c->RealVoltage : 0.0;
}

void DsoPageDevice::setCursorLevel(int index, double level) {
    if (!m_app)
        return;
    std::lock_guard lock(m_app->SettingsMutex());
    // Only a DC-offset cursor passes the stored link flag, so moving it can move the trigger bar
    // as well; every other kind passes 0.
    const int link = index % 4 == DCOffset ? m_app->Setting().bDCOffsetCatenaTriggerBar : 0;
    m_app->SetThisDeviceVoltageCursorVoltage(index, level, 1, link);
}

void DsoPageDevice::updateBarVoltages(int channel) {
    if (!m_app)
        return;
    std::lock_guard lock(m_app->SettingsMutex());
    // Both bars of the channel are recomputed together under one lock.
    m_app->UpdateAVoltageCursorRealVoltage(channel);
    m_app->UpdateBVoltageCursorRealVoltage(channel);
}

int DsoPageDevice::cursorCode(int index) const {
    // The level is read under the lock inside cursorLevel, then converted to a code by the
    // module's static conversion with the lock already released.
    return CDSO5300App::DSO_DCOffsetVoltageToInt(cursorLevel(index));
}

double DsoPageDevice::codeToLevel(int code) {
    return CDSO5300App::IntToOSCO_TriggerVoltage(code);
}

double DsoPageDevice::levelToVolts(int channel, double level) const {
    if (!m_app)
        return 0.0;
    std::lock_guard lock(m_app->SettingsMutex());
    // Converts a converter-side level into the channel's real voltage using the module's current
    // settings, read under the lock.
    return m_app->ADRealVoltageToRealVoltage(channel, level);
}

double DsoPageDevice::voltsPerDivision(int index) {
    return GetPerDIV_Voltage_Form_Index(index);
}

// ---- Roads to the acquisition --------------------------------------------------------------------

int DsoPageDevice::timeToSampleRateIndex(int timePerDivIndex) const {
    // Static on the module, so it needs no attached module and takes no lock.
    return CDSO5300App::DIV_TimeToSample_FrequencyIndex(timePerDivIndex);
}
