#pragma once
#include "MsoCalibration.h"

#include "kit/ProcedureDevice.h"

#include <vector>

using MsoCorrections = MsoCalibration::Corrections;

// The mixed-signal instrument as its self-calibration sees it: the register steps every
// procedure shares, the few settings the measurements move, the corrections and the two EEPROM
// blocks (1 the first calibration ever made, 2 the current one).
class MsoCalibrationDevice : public corvanta::ProcedureDevice {
public:
    // Everything the calibration changes is saved, and put back afterwards with the cursors'
    // pixel offsets recomputed.
    virtual void backupSettings() = 0;
    virtual void restoreSettings() = 0;
    // The measuring set-up: analog trigger source, smallest memory with the trigger in the middle,
    // trigger count 1, run type 0, any-level trigger (every channel too), the most sensitive sweep
    // (time per division 27), the largest range, grounded input, no interpolation, both cursors at
    // 0, the offset not pulling the trigger, logic sample-rate index 25 and both thresholds 1.5 V.
    virtual void enterCalibrationSetup() = 0;
    virtual void setVoltIndex(int index) = 0;
    // The DC-offset and trigger cursors' levels (AD-relative).
    virtual void setOffsetLevel(double level) = 0;
    virtual void setTriggerLevel(double level) = 0;
    // The trigger test of the analog comparator: run type 0, rising edge on the analog input, time
    // per division 27, both cursors at 0.
    virtual void setAnalogTriggerTest() = 0;
    // The trigger test of a pod's comparator (0 A, 1 B): run type 0, the logic source, every
    // channel any level but the pod's first channel (0 or 9) high, time per division 27, both
    // cursors and both thresholds at 0. endLogicTriggerTest puts that channel back to any level.
    virtual void setLogicTriggerTest(int pod) = 0;
    virtual void endLogicTriggerTest(int pod) = 0;
    virtual void setThreshold(int pod, float volts) = 0;
    // Reads the completed capture's analog values only.
    virtual bool readAnalog(std::vector<unsigned>& values) = 0;

    // Conversions of the instrument's scales.
    virtual double analogLevel(unsigned code) const = 0;   // a 10-bit analog code, AD-relative
    virtual int offsetCode(double level) const = 0;        // the offset converter's code of a level
    virtual double triggerLevelOfCode(int code) const = 0; // the trigger converter's level of a code
    virtual float thresholdOfCode(int code) const = 0;     // a pod converter's threshold of a code

    virtual MsoCorrections corrections() const = 0;
    virtual void setCorrections(const MsoCorrections& corrections) = 0;
    // The blocks (opening the instrument themselves), by the default flag: nonzero the first
    // calibration ever made (block 1), 0 the current one (block 2). Whether one is valid (1, 0, or
    // -1 when the instrument did not answer), read into the corrections, written from them. False
    // when the instrument did not answer, the block is not valid (read) or the block could not be
    // written and read back whole (write).
    virtual int blockValid(int defaultBlock) = 0;
    virtual bool readBlock(int defaultBlock) = 0;
    virtual bool writeBlock(int defaultBlock) = 0;
};

// The mixed-signal instrument's self-calibration (AutoAdjust_ThisDevice) and the restore of its
// factory calibration (LoadDefaultAdjust_ThisDevice), run on the user-interface thread while no
// device thread runs.
//
// The self-calibration measures, with the input grounded: the offset error at every volts per
// division and offset point (phase 1), the remaining offset at the largest range (phase 2), the
// trigger comparator's offset and both pods' threshold offsets; it then writes the corrections to
// block 1 when that holds none yet and to block 2. Every step is bounded; a step that fails, or a
// measurement that finds nothing to measure, ends the calibration: the corrections in use before
// come back and nothing is written.
class MsoSelfCalibration {
public:
    static constexpr int OffsetPoints = 9;
    static constexpr int VoltIndices = 11;
    static constexpr int Phase2Shots = 10;
    static constexpr int TriggerFirstCode = 480; // the trigger converter's codes swept
    static constexpr int TriggerEndCode = 544;
    static constexpr int ThresholdCodes = 1024;
    // A pod's comparator is off by a fraction of a volt; an open input read beyond this has a
    // signal on it (a probe left on), and the threshold measured is that signal's level.
    static constexpr float MaxThresholdOffsetVolts = 1.0f;
    // The blocks' default flags.
    static constexpr int FactoryBlock = 1;
    static constexpr int CurrentBlock = 0;

    explicit MsoSelfCalibration(MsoCalibrationDevice& device) : m(device) {}

    corvanta::ProcedureOutcome AutoAdjust_ThisDevice();
    // Copies a valid block 1 into block 2 and the corrections in use.
    corvanta::ProcedureOutcome LoadDefaultAdjust_ThisDevice();

    // The offset error of a capture in offset-converter codes: a running average of its values
    // weighted toward the last ones, as a level, minus the offset cursor's level.
    int Cal_OSCO_Value_Average(const std::vector<unsigned>& values, double offsetLevel) const;
    // The offset point k of the phase-1 table (-0.4 .. 0.4, AD-relative).
    static double OffsetPoint(int k) { return MsoCalibration::OffsetPoint(k); }

private:
    bool measureOffset(int mode, double offsetLevel, int& error);
    bool Adjust_MSO_DCOffsetPhase1(MsoCorrections& c);
    corvanta::ProcedureOutcome Adjust_MSO_DCOffsetPhase2(MsoCorrections& c);
    corvanta::ProcedureOutcome Adjust_MSO_DSOTrigger(MsoCorrections& c);
    corvanta::ProcedureOutcome Adjust_MSO_LATrigger(int pod, MsoCorrections& c);
    corvanta::ProcedureOutcome measure(MsoCorrections& c);

    MsoCalibrationDevice& m;
    std::vector<unsigned> m_values;
};
