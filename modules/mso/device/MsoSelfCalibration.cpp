#include "MsoSelfCalibration.h"

#include "kit/ProcedureSteps.h"

#include <cmath>

using corvanta::ProcedureOutcome;
namespace procedure = corvanta::procedure;

namespace {

// Mode 1 measures without the offset correction, mode 2 without the trigger correction.
constexpr int ModeOffset = 1;
constexpr int ModeTrigger = 2;

} // namespace

int MsoSelfCalibration::Cal_OSCO_Value_Average(const std::vector<unsigned>& values, double offsetLevel) const {
    if (values.empty())
        return 0;
    double x = values.front();
    for (std::size_t i = 1; i < values.size(); ++i)
        x = (x + values[i]) * 0.5;
    return m.offsetCode(m.analogLevel(static_cast<unsigned>(std::trunc(x)))) - m.offsetCode(offsetLevel);
}

bool MsoSelfCalibration::measureOffset(int mode, double offsetLevel, int& error) {
    if (!procedure::captureOnce(m, mode) || !m.readAnalog(m_values))
        return false;
    error = Cal_OSCO_Value_Average(m_values, offsetLevel);
    return true;
}

bool MsoSelfCalibration::Adjust_MSO_DCOffsetPhase1(MsoCorrections& c) {
    for (int index = 0; index < VoltIndices; ++index) {
        m.setVoltIndex(index);
        for (int k = 0; k < OffsetPoints; ++k) {
            m.setOffsetLevel(OffsetPoint(k));
            if (!measureOffset(ModeOffset, OffsetPoint(k), c.OffsetCalTable[index][k]))
                return false;
        }
    }
    m.setCorrections(c);
    return true;
}

// Steps the fine correction one code at a time until the remaining offset at the largest range
// is 0 or changes its sign.
ProcedureOutcome MsoSelfCalibration::Adjust_MSO_DCOffsetPhase2(MsoCorrections& c) {
    m.setOffsetLevel(0.0);
    m.setVoltIndex(0);
    int direction = 0;
    for (int shot = 0; shot < Phase2Shots; ++shot) {
        int d = 0;
        if (!measureOffset(ModeTrigger, 0.0, d))
            return ProcedureOutcome::NoAnswer;
        if (d == 0 || (direction > 0 && d < 0) || (direction < 0 && d > 0))
            return ProcedureOutcome::Done;
        if (direction == 0) {
            direction = d > 0 ? 1 : -1;
            c.OffsetAdjust = direction;
        } else {
            c.OffsetAdjust += direction;
        }
        m.setCorrections(c);
    }
    return ProcedureOutcome::OutOfRange; // the offset is beyond what the correction reaches
}

// The grounded, noisy input triggers on a rising edge only while the trigger level lies within
// its noise: the middle of that window of codes is the comparator's offset.
ProcedureOutcome MsoSelfCalibration::Adjust_MSO_DSOTrigger(MsoCorrections& c) {
    m.setAnalogTriggerTest();
    procedure::TriggerWindow window;
    const bool swept = procedure::findTriggerWindow(
        m, ModeTrigger, TriggerFirstCode, TriggerEndCode,
        [this](int code) { m.setTriggerLevel(m.triggerLevelOfCode(code)); }, window);
    m.setTriggerLevel(0.0);
    if (!swept)
        return ProcedureOutcome::NoAnswer;
    if (window.first < 0)
        return ProcedureOutcome::OutOfRange; // no level triggered: the offset lies beyond the sweep
    const int after = window.after >= 0 ? window.after : TriggerEndCode;
    c.TriggerAdjust = (window.first + after) / 2 - 512;
    m.setCorrections(c);
    return ProcedureOutcome::Done;
}

// An open input of the pod reads high once the threshold is below the level it sits at: the
// threshold at which the pod's first channel starts to read high is the pod's offset.
ProcedureOutcome MsoSelfCalibration::Adjust_MSO_LATrigger(int pod, MsoCorrections& c) {
    m.setLogicTriggerTest(pod);
    procedure::TriggerWindow window;
    const bool swept = procedure::findTriggerWindow(
        m, ModeTrigger, 0, ThresholdCodes, [this, pod](int code) { m.setThreshold(pod, m.thresholdOfCode(code)); },
        window);
    m.endLogicTriggerTest(pod);
    if (!swept)
        return ProcedureOutcome::NoAnswer;
    if (window.first < 0)
        return ProcedureOutcome::OutOfRange;
    const float offset = m.thresholdOfCode(window.after >= 0 ? window.after : window.first);
    if (std::abs(offset) > MaxThresholdOffsetVolts)
        return ProcedureOutcome::OutOfRange;
    c.LAThresholdAdjust[pod] = offset;
    m.setCorrections(c);
    return ProcedureOutcome::Done;
}

ProcedureOutcome MsoSelfCalibration::measure(MsoCorrections& c) {
    if (!Adjust_MSO_DCOffsetPhase1(c))
        return ProcedureOutcome::NoAnswer;
    ProcedureOutcome outcome = Adjust_MSO_DCOffsetPhase2(c);
    if (outcome == ProcedureOutcome::Done)
        outcome = Adjust_MSO_DSOTrigger(c);
    for (int pod = 0; pod < 2 && outcome == ProcedureOutcome::Done; ++pod)
        outcome = Adjust_MSO_LATrigger(pod, c);
    return outcome;
}

ProcedureOutcome MsoSelfCalibration::AutoAdjust_ThisDevice() {
    if (!m.open())
        return ProcedureOutcome::NotOpened;
    const MsoCorrections before = m.corrections();
    m.backupSettings();
    m.enterCalibrationSetup();
    MsoCorrections c;
    m.setCorrections(c);
    ProcedureOutcome outcome = measure(c);
    m.close();
    if (outcome == ProcedureOutcome::Done) {
        // The first calibration ever made stays as the factory one; the current one is replaced.
        const int factory = m.blockValid(FactoryBlock);
        if (factory < 0 || (factory == 0 && !m.writeBlock(FactoryBlock)) || !m.writeBlock(CurrentBlock))
            outcome = ProcedureOutcome::WriteFailed; // measured and in use, but not stored
    } else {
        m.setCorrections(before);
    }
    m.restoreSettings();
    return outcome;
}

ProcedureOutcome MsoSelfCalibration::LoadDefaultAdjust_ThisDevice() {
    const int factory = m.blockValid(FactoryBlock);
    if (factory < 0)
        return ProcedureOutcome::NotOpened;
    if (factory == 0)
        return ProcedureOutcome::NoFactoryBlock;
    if (!m.readBlock(FactoryBlock))
        return ProcedureOutcome::NoAnswer;
    return m.writeBlock(CurrentBlock) ? ProcedureOutcome::Done : ProcedureOutcome::WriteFailed;
}
