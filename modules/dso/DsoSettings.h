#pragma once
#include "DsoDefaultSet.h"
#include "DsoDeviceSetting.h"

#include <cstdint>

// The oscilloscope's settings: its settings block, the model defaults it starts from, the set-up the
// instrument was last programmed with, and the sample and memory modes that follow the chosen rate.
// The device's other parts read them from here; whoever else needs them reaches them through the
// device (CDSO5300App::Setting, changed under SettingsMutex() while an acquisition may run).
class DsoSettings {
public:
    static constexpr int SampleRateCodeCount = 26;

    DsoDeviceSetting& setting() { return m_setting; }
    const DsoDeviceSetting& setting() const { return m_setting; }
    DSODefaultSet_Struct& defaults() { return m_defaults; }
    const DSODefaultSet_Struct& defaults() const { return m_defaults; }
    const DsoProgrammedSetup& programmed() const { return m_programmed; }
    void setProgrammed(const DsoProgrammedSetup& setup) { m_programmed = setup; }

    // The model defaults from the process's profile.
    void InitialDefaultSignalStruct();
    // The capture settings of the model defaults (a device set up afresh); the cursors, the buffers
    // and the corrections are their parts'.
    void applyDefaults();

    // The sample-rate code of the time base mode (from the time per division, or the chosen rate);
    // the sample mode follows it, and the memory mode follows the sample mode where it can.
    void UpdateThisDevice_nFrequence();
    void UpdateThisDeviceSampleMode();
    void UpdateThisDeviceMemoryMode();
    int sampleMode() const { return m_sampleMode; } // 0 normal, 1 external clock (never set), 2 low speed, 3 double
    int memoryMode() const { return m_memoryMode; } // 0 normal, 3 double
    int ThisDeviceSampleModeIsLowSpeedMode() const { return m_sampleMode == 2; }
    int ThisDeviceSampleModeIsNormalMode() const { return m_sampleMode == 0; }
    int ThisDeviceSampleModeIsDoubleMode() const { return m_sampleMode == 3; }
    int ThisDeviceMemoryIsDoubleMode() const { return m_memoryMode == 3; }
    // Low speed with the automatic run type: the instrument streams through its FIFO.
    int lowSpeedAutomatic() const { return m_sampleMode == 2 && m_setting.nDSORunType == 0 ? 1 : 0; }
    double sampleRate() const { return SampleRateOfCode(m_setting.nFrequence); }
    std::int64_t timeBase() const { return TimeBaseOfCode(m_setting.nFrequence); }

    // The sample-rate codes 0 (1 Hz) .. 25 (200 MHz, both converters on CH1).
    static double SampleRateOfCode(int sampleRateCode);
    static std::int64_t TimeBaseOfCode(int sampleRateCode); // ns per sample
    static int DIV_TimeToSample_FrequencyIndex(int timePerDivIndex);
    static int SampleModeOfCode(int sampleRateCode);
    static int clampCode(int sampleRateCode);

private:
    DsoDeviceSetting m_setting;
    DSODefaultSet_Struct m_defaults;
    DsoProgrammedSetup m_programmed;
    int m_sampleMode = 0;
    int m_memoryMode = 0;
};
