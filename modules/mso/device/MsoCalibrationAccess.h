/*
 * Declares the device side of the mixed-signal self-calibration on CVemora_MApp: the procedure's
 * hooks for settings, cursors, read-out, code conversions, corrections and EEPROM blocks, plus the
 * state that lets backupSettings and restoreSettings undo the calibration's changes.
 */
#pragma once
#include "MsoDeviceSetting.h"
#include "MsoSelfCalibration.h"

#include "kit/InstrumentProcedureDevice.h"

class CVemora_MApp;

// The mixed-signal device as its self-calibration reaches it: its settings, cursors, analog
// read-out, scales, corrections (its MsoCalibration) and calibration blocks.
class MsoCalibrationAccess final : public corvanta::InstrumentProcedureDevice<MsoCalibrationDevice, CVemora_MApp> {
public:
    explicit MsoCalibrationAccess(CVemora_MApp& device) : InstrumentProcedureDevice(device) {}

    void backupSettings() override;
    void restoreSettings() override;
    void enterCalibrationSetup() override;
    void setVoltIndex(int index) override;
    void setOffsetLevel(double level) override;
    void setTriggerLevel(double level) override;
    void setAnalogTriggerTest() override;
    void setLogicTriggerTest(int pod) override;
    void endLogicTriggerTest(int pod) override;
    void setThreshold(int pod, float volts) override;
    bool readAnalog(std::vector<unsigned>& values) override;
    double analogLevel(unsigned code) const override;
    int offsetCode(double level) const override;
    double triggerLevelOfCode(int code) const override;
    float thresholdOfCode(int code) const override;
    MsoCorrections corrections() const override;
    void setCorrections(const MsoCorrections& corrections) override;
    int blockValid(int defaultBlock) override;
    bool readBlock(int defaultBlock) override;
    bool writeBlock(int defaultBlock) override;

private:
    // Shared by the set-up and test setters; runs with the settings mutex already held.
    void setFastestSweep();

    // The whole settings block as it was at backupSettings, written back by restoreSettings.
    MsoDeviceSetting m_backup;
    // Levels of cursor 0 (DC offset) and cursor 1 (trigger) at backup time.
    double m_backupLevels[2] = {};
};
