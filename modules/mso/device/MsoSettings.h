#pragma once
#include "MsoDeviceSetting.h"
#include "MsoProbeDefault.h"

#include <cstdint>

struct VoltageCursorData_Struct;

// The mixed-signal device's settings: its settings block, the model defaults it starts from and
// the set-up the instrument was last programmed with. The device's other parts read them from
// here; the pages reach them through the device (CVemora_MApp::Setting under SettingsMutex()).
class MsoSettings {
public:
    MsoDeviceSetting& setting() { return m_setting; }
    const MsoDeviceSetting& setting() const { return m_setting; }
    MsoProbeDefault& defaults() { return m_defaults; }
    const MsoProbeDefault& defaults() const { return m_defaults; }
    const MsoProgrammedSetup& programmed() const { return m_programmed; }
    void setProgrammed(MsoProgrammedSetup setup) { m_programmed = std::move(setup); }

    // The acquisition settings of the model defaults (a device set up afresh).
    void applyAcquisitionDefaults();
    // The sample-rate index of the time base mode: from the time per division, or the logic
    // sample-rate index; the sample mode follows it.
    void UpdateThisDevice_nFrequence();
    void UpdateThisDeviceSampleMode();
    int ThisDeviceSampleModeIsEXTClockMode() const { return m_setting.SampleMode == 1; }
    int ThisDeviceSampleModeIsLowSpeedMode() const { return m_setting.SampleMode == 2; }
    int ThisDeviceSampleModeIsNormalMode() const { return m_setting.SampleMode == 0; }
    int ThisDeviceSampleModeIsDoubleMode() const { return m_setting.SampleMode == 3; }
    double sampleRate() const;
    std::int64_t timeBase() const;

    // The model defaults from the process's profile, and back.
    void InitialDefaultSignalStruct();
    void WriteDefaultSetToProfile();
    // Carries the current acquisition settings and the real voltages of the cursors there are (DC
    // offset, trigger, bar 1, bar 2) into the profile when the defaults ask for it; the record
    // itself stays as it is.
    void writeCurrentSet(const VoltageCursorData_Struct* const (&cursors)[4]) const;

private:
    MsoDeviceSetting m_setting;
    MsoProbeDefault m_defaults;
    MsoProgrammedSetup m_programmed;
};
