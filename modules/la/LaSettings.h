#pragma once
#include "LaDefaultSet.h"
#include "LaDeviceSetting.h"

#include <cstdint>

// The logic analyzer's settings part: the device's current settings (the pages hold a pointer to
// them), the model defaults with their changed mark, the sample mode derived from the sampling
// index, and the set-up the instrument was last programmed with. The acquisition thread reads the
// settings under the device's settings lock.
class LaSettings {
public:
    LaDeviceSetting& setting() { return m_setting; }
    const LaDeviceSetting& setting() const { return m_setting; }
    TikoLADefaultSet& defaults() { return m_defaults; }
    const TikoLADefaultSet& defaults() const { return m_defaults; }
    // m_bDefaultChanged: the settings text changed the defaults and they are not yet written.
    int& defaultChanged() { return m_bDefaultChanged; }

    // Reads the defaults from the current profile and clears the changed mark.
    void InitialDefaultSignalStruct();
    // Writes every key when the changed mark is set, then clears it.
    void WriteDefaultSetToProfile();
    // The settings of a device set up afresh from the defaults (Initial_Device_Data).
    void applyDefaults();

    // nFrequence = nSampleRateIndex.
    void UpdateThisDevice_nFrequence();
    // UpdateThisDevice_nFrequence, then the sample mode of nFrequence.
    void UpdateThisDeviceSampleMode();
    int sampleMode() const { return m_nSampleMode; }

    // Rate (Hz) and sample period (whole ns) of nFrequence.
    double sampleRate() const;
    std::int64_t timeBase() const;

    const LaProgrammedSetup& programmed() const { return m_programmed; }
    // The set-up of the current settings (what Config_Device programs).
    LaProgrammedSetup currentSetup() const;
    void setProgrammed(const LaProgrammedSetup& setup) { m_programmed = setup; }

private:
    LaDeviceSetting m_setting;
    TikoLADefaultSet m_defaults = TikoLADefaultSet::modelDefaults();
    int m_bDefaultChanged = 0;
    int m_nSampleMode = 0;
    LaProgrammedSetup m_programmed;
};
