/*
 * Reads and writes the analyzer's settings for its pages. accessSetting ties each setting id the
 * pages use to one field of the analyzer's settings and hands other ids to InstrumentPageDevice.
 * The typed accessors each take the device's settings lock around one field or one call on the
 * analyzer. Without an analyzer, those accessors return a neutral value (0 V, an empty text, false
 * or don't care) and write nothing.
 */
#include "la/pages/LaPageDevice.h"

#include "la/Tiko_LAApp.h"

#include "kit/SettingsTextTables.h"

#include <mutex>

using corvanta::InstrumentPageDevice;

LaPageDevice::LaPageDevice(CTiko_LAApp* app) : InstrumentPageDevice(app), m_app(app) {}

// Dispatches by id, with each case naming the field behind it; unlisted ids, including the common
// ones, go to the base class.
void LaPageDevice::accessSetting(int which, int* read, const int* write) const {
    LaDeviceSetting& s = m_app->Setting();
    switch (which) {
    case TimeFrequencyMode:
        access(s.bTimeFrequenceMode, read, write);
        break;
    case SampleRateIndex:
        access(s.nSampleRateIndex, read, write);
        break;
    case MemorySizeNumber:
        access(s.usMemorySizeNumber, read, write);
        break;
    case RunType:
        access(s.nRunType, read, write);
        break;
    case TriggerSource:
        access(s.nTriggerSource, read, write);
        break;
    case TriggerCount:
        access(s.usTriggerCount, read, write);
        break;
    case TriggerOutEnable:
        access(s.bEnableTriggerOut, read, write);
        break;
    case TriggerOutSignal:
        access(s.nTriggerOutSignal, read, write);
        break;
    case KeyFunction:
        access(s.nExtButtonFunction, read, write);
        break;
    case TriggerPosition:
        access(s.llTriggerBar, read, write);
        break;
    case ForcedTrigger:
        access(s.bForcedTrigger, read, write);
        break;
    case ExtTriggerSet:
        access(s.ucEXTTriggerSet, read, write);
        break;
    case ExtClockEdge:
        access(s.ucEXTClockEdge, read, write);
        break;
    default:
        InstrumentPageDevice::accessSetting(which, read, write);
        break;
    }
}

float LaPageDevice::triggerVoltage() const {
    if (!m_app)
        return 0.0f;
    std::lock_guard lock(m_app->SettingsMutex());
    return m_app->Setting().fTriggerVoltage;
}

float LaPageDevice::userVoltage() const {
    if (!m_app)
        return 0.0f;
    std::lock_guard lock(m_app->SettingsMutex());
    return m_app->Setting().fUserDefineVoltage;
}

void LaPageDevice::setTriggerVoltage(float volts) {
    if (!m_app)
        return;
    std::lock_guard lock(m_app->SettingsMutex());
    m_app->Setting().fTriggerVoltage = volts;
}

void LaPageDevice::setUserVoltage(float volts) {
    if (!m_app)
        return;
    std::lock_guard lock(m_app->SettingsMutex());
    m_app->Setting().fUserDefineVoltage = volts;
}

std::string LaPageDevice::clockPeriodText() const {
    if (!m_app)
        return {};
    std::lock_guard lock(m_app->SettingsMutex());
    return m_app->Setting().sEXTClockPeriod;
}

bool LaPageDevice::setClockPeriodText(const std::string& text) {
    if (!m_app)
        return false;
    std::lock_guard lock(m_app->SettingsMutex());
    // The analyzer's settings decide whether the text is taken; the answer is also false when
    // there is no analyzer.
    return m_app->Setting().setExtClockPeriod(text);
}

bool LaPageDevice::extClockMode() const {
    if (!m_app)
        return false;
    std::lock_guard lock(m_app->SettingsMutex());
    // The sample mode is read under the lock, so it cannot change mid-question while the
    // acquisition thread programs the instrument.
    return m_app->ThisDeviceSampleModeIsEXTClockMode() != 0;
}

int LaPageDevice::triggerState(int channel) const {
    // Outside 0..TriggerStates - 1 (for example channel -1, or TriggerStates itself), the answer
    // is don't care and no array element is read.
    if (!m_app || channel < 0 || channel >= corvanta::LogicDeviceSetting::TriggerStates)
        return corvanta::LA_TRIGGER_DONT_CARE;
    std::lock_guard lock(m_app->SettingsMutex());
    return m_app->Setting().pTriggerStatus[static_cast<std::size_t>(channel)];
}

void LaPageDevice::setTriggerState(int channel, int state) {
    // Uses the same bounds, so an out-of-range channel is ignored.
    if (!m_app || channel < 0 || channel >= corvanta::LogicDeviceSetting::TriggerStates)
        return;
    std::lock_guard lock(m_app->SettingsMutex());
    m_app->Setting().pTriggerStatus[static_cast<std::size_t>(channel)] = static_cast<std::uint8_t>(state);
}

bool LaPageDevice::signalAllowed(const SignalLabel* label) const {
    // False without an analyzer; otherwise, whatever the analyzer allows for this label.
    return m_app && m_app->GetSignal_Can_Enable(label) != 0;
}

bool LaPageDevice::channelAllowed(int channel) const {
    return m_app && m_app->GetSignal_Can_Enable(channel) != 0;
}

int LaPageDevice::memoryComboEntry(int memoryNumber) const {
    // A table lookup, answered even without an analyzer.
    return corvanta::settingstables::logicMemoryEntry(memoryNumber);
}

bool LaPageDevice::setSignalEnable(SignalLabel* label, bool on) {
    // With no analyzer or no label, the call is refused before the lock is taken.
    if (!m_app || !label)
        return false;
    std::lock_guard lock(m_app->SettingsMutex());
    return m_app->SetSignalEnable(label, on ? 1 : 0) != 0;
}
