/*
 * Keeps the analyzer's settings in step with its model defaults and its sampling index. Defaults
 * come from the current profile and are written back only while the changed mark is set.
 * applyDefaults builds fresh settings from them. The sample mode and the programmed set-up are
 * derived from nFrequence, so nFrequence must be copied from nSampleRateIndex before either is
 * taken.
 */
#include "LaSettings.h"

#include "kit/ModuleScales.h"
#include "profile/Profile.h"

#include <algorithm>

void LaSettings::InitialDefaultSignalStruct() {
    m_defaults = TikoLADefaultSet::read(corvanta::Profile::current());
    m_bDefaultChanged = 0;
}

void LaSettings::WriteDefaultSetToProfile() {
    // Nothing reaches the profile unless the settings text marked the defaults changed, so a
    // repeated call writes once.
    if (!m_bDefaultChanged)
        return;
    m_defaults.write(corvanta::Profile::current());
    m_bDefaultChanged = 0;
}

void LaSettings::applyDefaults() {
    const TikoLADefaultSet& d = m_defaults;
    m_setting.nFrequence = 0;
    m_setting.nSampleRateIndex = d.nLASampleRate;
    m_setting.nFrequence = m_setting.nSampleRateIndex;
    // The defaults hold a memory number, while the settings get the sample count converted from
    // it.
    m_setting.applyDefaults(d, Convert_Memory_Number_To_Size(d.usMemory_Size_Number));
    // The sample mode is taken after the defaults are applied, so it follows the final
    // nSampleRateIndex through nFrequence.
    UpdateThisDeviceSampleMode();
    // A fresh device counts as already programmed with its current settings until Config_Device
    // runs.
    m_programmed = currentSetup();
}

void LaSettings::UpdateThisDevice_nFrequence() {
    m_setting.nFrequence = m_setting.nSampleRateIndex;
}

void LaSettings::UpdateThisDeviceSampleMode() {
    UpdateThisDevice_nFrequence();
    m_nSampleMode = corvanta::logicrates::SampleModeOfIndex(m_setting.nFrequence);
}

double LaSettings::sampleRate() const {
    return corvanta::logicrates::SampleRateOfIndex(m_setting.nFrequence, m_setting.llEXTClockPeriodNs);
}

std::int64_t LaSettings::timeBase() const {
    return corvanta::logicrates::TimeBaseOfIndex(m_setting.nFrequence, m_setting.llEXTClockPeriodNs);
}

LaProgrammedSetup LaSettings::currentSetup() const {
    LaProgrammedSetup p;
    p.nFrequence = m_setting.nFrequence;
    p.llEXTClockPeriodNs = m_setting.llEXTClockPeriodNs;
    p.samples = Convert_Memory_Number_To_Size(m_setting.usMemorySizeNumber);
    p.llTriggerBar = m_setting.llTriggerBar;
    // The count is clamped to 0..TriggerStates so copy_n never runs past the fixed array or gets a
    // negative count.
    const int count = std::clamp(m_setting.nTriggerStatusCount, 0, LaDeviceSetting::TriggerStates);
    std::copy_n(m_setting.pTriggerStatus.begin(), count, p.triggerStates.begin());
    return p;
}
