/*
 * Declares the adapter through which the self-calibration reaches the oscilloscope, as overrides
 * of DsoCalibrationDevice bound to a CDSO5300App by the kit's InstrumentProcedureDevice. Its only
 * state is the settings block and four cursor levels that backupSettings saves for
 * restoreSettings.
 */
#pragma once
#include "DsoDeviceSetting.h"
#include "DsoSelfCalibration.h"

#include "kit/InstrumentProcedureDevice.h"

class CDSO5300App;

// The oscilloscope as its self-calibration reaches it: its settings, cursors, raw read-out, scales,
// corrections (its DsoCalibration) and calibration blocks.
class DsoCalibrationAccess final : public corvanta::InstrumentProcedureDevice<DsoCalibrationDevice, CDSO5300App> {
public:
    explicit DsoCalibrationAccess(CDSO5300App& device) : InstrumentProcedureDevice(device) {}

    // backupSettings must run before restoreSettings; otherwise the restore writes default
    // settings and zero levels.
    void backupSettings() override;
    void restoreSettings() override;
    void enterCalibrationSetup(int channel) override;
    void setVoltIndex(int channel, int index) override;
    void setOffsetLevel(int channel, double level) override;
    void setTriggerLevel(int channel, double level) override;
    void setTriggerTest(int channel) override;
    void setDoubleModeMeasurement(int channel) override;
    // Both vectors are replaced, not appended to.
    bool readSamples(std::vector<std::uint32_t>& ch1, std::vector<std::uint32_t>& ch2) override;
    double converterVolts(unsigned code) const override;
    int dacCode(double volts) const override;
    double dacVolts(int code) const override;
    double gain(int voltIndex) const override;
    int voltIndex(int channel) const override;
    double offsetLevel(int channel) const override;
    DsoCorrections corrections() const override;
    void setCorrections(const DsoCorrections& corrections) override;
    // Returns 1, 0 or -1, as DsoCalibration::blockState does.
    int blockValid(int channel, int factory) override;
    bool readBlock(int channel, int factory) override;
    bool writeBlock(int channel, int factory) override;

private:
    // A full copy of the settings block, written back as it stands.
    DsoDeviceSetting m_backup;
    double m_backupLevels[4] = {}; // the offset and trigger levels of CH1 and CH2
};
