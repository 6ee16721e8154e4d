#pragma once
#include "DsoCalibration.h"

#include "kit/ProcedureDevice.h"

#include <cstdint>
#include <vector>

// The oscilloscope's corrections as its calibration blocks hold them: each channel's, and the lane
// offset of CH1's two converters (DC-offset DAC codes).
struct DsoCorrections {
    DsoCalibration::Corrections CH[2];
    int LaneOffset = 0;
};

// The oscilloscope as its self-calibration sees it: the register steps every procedure shares,
// the settings the measurements move, the corrections and the four EEPROM blocks (1 + channel the
// factory block, 3 + channel the current one).
class DsoCalibrationDevice : public corvanta::ProcedureDevice {
public:
    // Everything the calibration changes is saved, and put back afterwards with the four cursors'
    // pixel offsets recomputed.
    virtual void backupSettings() = 0;
    virtual void restoreSettings() = 0;
    // The measuring set-up of a channel: trigger source the channel, the time per division
    // choosing the rate (index 27), the smallest memory with the trigger in the middle, trigger
    // count 1, run type 0, any-level trigger, no forced trigger, sin(x)/x and the offset's pull on
    // the trigger off; the channel grounded at the largest range with both its levels at 0.
    virtual void enterCalibrationSetup(int channel) = 0;
    virtual void setVoltIndex(int channel, int index) = 0;
    // The channel's DC-offset and trigger levels (converter volts).
    virtual void setOffsetLevel(int channel, double level) = 0;
    virtual void setTriggerLevel(int channel, double level) = 0;
    // The trigger test of the channel's comparator: rising edge on the channel, time per division
    // 27, volts/div index 6, both levels at 0.
    virtual void setTriggerTest(int channel) = 0;
    // Both converters on CH1 at 200 MHz (the sample rate choosing the rate), trigger at once on
    // the channel, the channel at volts/div index 9 with its offset at 0.
    virtual void setDoubleModeMeasurement(int channel) = 0;
    // Reads the completed capture's bytes into both channels' samples.
    virtual bool readSamples(std::vector<std::uint32_t>& ch1, std::vector<std::uint32_t>& ch2) = 0;

    // The scales.
    virtual double converterVolts(unsigned code) const = 0; // of an 8-bit sample
    virtual int dacCode(double volts) const = 0;            // the offset and trigger DACs' code
    virtual double dacVolts(int code) const = 0;
    virtual double gain(int voltIndex) const = 0; // the amplifier's gain at a volts/div index
    virtual int voltIndex(int channel) const = 0;
    virtual double offsetLevel(int channel) const = 0;

    virtual DsoCorrections corrections() const = 0;
    virtual void setCorrections(const DsoCorrections& corrections) = 0;
    // A channel's blocks (opening the instrument themselves): whether one is valid (1, 0, or -1
    // when the instrument did not answer), read into the channel's corrections and the lane offset,
    // written from them.
    virtual int blockValid(int channel, int factory) = 0;
    virtual bool readBlock(int channel, int factory) = 0;
    virtual bool writeBlock(int channel, int factory) = 0;
};

// The oscilloscope's self-calibration (AutoAdjust_ThisDevice) and the restore of its factory
// calibration (LoadDefaultAdjust_ThisDevice), run on the user-interface thread while no device
// thread runs.
//
// For CH1, then CH2, with the channel grounded: the fine offset at volts/div index 9 (phase 2),
// the offset error at every volts/div and offset point (phase 1), the trigger comparator's offset
// and the channel's converter in double mode; the lane offset is the difference of the two
// converters. A new instrument's first calibration becomes its factory blocks; every calibration
// rewrites the current ones. Every step is bounded; a step that fails, or a measurement that
// finds nothing to measure, ends the calibration: the corrections in use before come back and
// nothing is written.
class DsoSelfCalibration {
public:
    static constexpr int OffsetPoints = 9;
    static constexpr int VoltIndices = 11;
    static constexpr int Phase2Shots = 256;
    static constexpr int Phase2VoltIndex = 9;
    static constexpr int TriggerFirstCode = 1920; // the trigger DAC's codes swept
    static constexpr int TriggerEndCode = 2176;
    static constexpr int DacMiddle = 2048;
    // The blocks' factory flags.
    static constexpr int FactoryBlock = 1;
    static constexpr int CurrentBlock = 0;

    explicit DsoSelfCalibration(DsoCalibrationDevice& device) : m(device) {}

    corvanta::ProcedureOutcome AutoAdjust_ThisDevice();
    // For CH1, then CH2: a factory block is read and written as the current one; a channel without
    // one keeps its current block. NoFactoryBlock when neither channel has one.
    corvanta::ProcedureOutcome LoadDefaultAdjust_ThisDevice();

    // The offset error in DAC codes of samples taken with the settings of settingsChannel: a running
    // average weighted toward the last samples, as converter volts over the gain, minus the
    // channel's DC-offset level over the gain.
    int Cal_OSCO_Value_Average(const std::vector<std::uint32_t>& samples, int settingsChannel) const;

private:
    bool capture(int phase);
    const std::vector<std::uint32_t>& samples(int channel) const { return channel == 0 ? m_ch1 : m_ch2; }
    corvanta::ProcedureOutcome Adjust_DSO_DCOffsetPhase2(int channel, DsoCorrections& c);
    bool Adjust_DSO_DCOffsetPhase1(int channel, DsoCorrections& c);
    corvanta::ProcedureOutcome Adjust_DSO_Trigger(int channel, DsoCorrections& c);
    bool Adjust_DSO_DoubleMode(int channel, int& out);
    corvanta::ProcedureOutcome measure(DsoCorrections& c);

    DsoCalibrationDevice& m;
    std::vector<std::uint32_t> m_ch1, m_ch2;
};
