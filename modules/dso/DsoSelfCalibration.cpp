/*
 * Measures the device's offset and trigger corrections from captures taken with the inputs set up
 * for calibration. For each channel, measure clears that channel's corrections and then runs four
 * steps in order: the fine offset search, the phase-1 offset table, the trigger window sweep and a
 * lane measurement. Each step pushes its result through setCorrections, so the captures that
 * follow already use it. AutoAdjust_ThisDevice wraps measure with opening, a settings backup and
 * the storing of blocks, and it puts the old corrections back on failure;
 * LoadDefaultAdjust_ThisDevice copies the factory blocks over the current ones.
 */
#include "DsoSelfCalibration.h"

#include "kit/ProcedureSteps.h"

#include <algorithm>
#include <cmath>
#include <iterator>

using corvanta::ProcedureOutcome;
namespace procedure = corvanta::procedure;

namespace {

// Config_Device's phases: 0 normal, 1 without the phase-1 correction, 2 without the trigger
// correction, 3 the phase-2 measurement.
constexpr int PhaseNormal = 0;
constexpr int PhaseOffsetTable = 1;
constexpr int PhaseTrigger = 2;
constexpr int PhaseFineOffset = 3;

} // namespace

// An empty capture counts as no error.
int DsoSelfCalibration::Cal_OSCO_Value_Average(const std::vector<std::uint32_t>& v, int settingsChannel) const {
    if (v.empty())
        return 0;
    double a = v.front();
    for (std::size_t i = 1; i < v.size(); ++i)
        a = (a + v[i]) / 2.0;
    const auto b = static_cast<unsigned>(std::trunc(static_cast<float>(a)));
    const double g = m.gain(m.voltIndex(settingsChannel));
    // The result is the offset error in DAC codes: the averaged code's voltage and the channel's
    // set offset level, both divided by the gain and converted separately.
    return m.dacCode(m.converterVolts(b) / g) - m.dacCode(m.offsetLevel(settingsChannel) / g);
}

bool DsoSelfCalibration::capture(int phase) {
    // Fails if the capture fails or if either channel cannot be read.
    return procedure::captureOnce(m, phase) && m.readSamples(m_ch1, m_ch2);
}

// Steps the fine correction one code at a time until the offset error is 0 or changes its sign.
ProcedureOutcome DsoSelfCalibration::Adjust_DSO_DCOffsetPhase2(int channel, DsoCorrections& c) {
    m.setOffsetLevel(channel, 0.0);
    m.setVoltIndex(channel, Phase2VoltIndex);
    int& value = c.CH[channel].nPhase2Adjust;
    int direction = 0;
    for (int shot = 0; shot < Phase2Shots; ++shot) {
        if (!capture(PhaseFineOffset))
            return ProcedureOutcome::NoAnswer;
        const int e = Cal_OSCO_Value_Average(samples(channel), channel);
        if (e == 0 || (direction > 0 && e < 0) || (direction < 0 && e > 0))
            return ProcedureOutcome::Done;
        if (direction == 0) {
            // The first error fixes the direction and moves the correction one step (it starts at
            // 0 from measure); a positive error raises the value. Errors 3, 2, 1, -1 give 1, 2, 3
            // and then stop with 3.
            direction = e > 0 ? 1 : -1;
            value = direction;
        } else {
            value += direction;
        }
        m.setCorrections(c);
    }
    // No zero and no sign change within Phase2Shots captures; the last value stays in c.
    return ProcedureOutcome::OutOfRange;
}

bool DsoSelfCalibration::Adjust_DSO_DCOffsetPhase1(int channel, DsoCorrections& c) {
    for (int r = 0; r < VoltIndices; ++r) {
        m.setVoltIndex(channel, r);
        for (int col = 0; col < OffsetPoints; ++col) {
            m.setOffsetLevel(channel, c.CH[channel].fOffsetPoint[col]);
            if (!capture(PhaseOffsetTable))
                return false;
            // Each entry is the error measured at that volts/div index and offset point; a failed
            // capture returns with the table half filled and not pushed.
            c.CH[channel].nPhase1Table[r][col] = Cal_OSCO_Value_Average(samples(channel), channel);
        }
    }
    m.setOffsetLevel(channel, 0.0);
    m.setCorrections(c);
    return true;
}

// The grounded, noisy channel triggers on a rising edge only while the trigger level lies within
// its noise: the middle of that window of DAC codes is the comparator's offset.
ProcedureOutcome DsoSelfCalibration::Adjust_DSO_Trigger(int channel, DsoCorrections& c) {
    m.setTriggerTest(channel);
    procedure::TriggerWindow window;
    const bool swept = procedure::findTriggerWindow(
        m, PhaseTrigger, TriggerFirstCode, TriggerEndCode,
        [this, channel](int p) { m.setTriggerLevel(channel, m.dacVolts(p)); }, window);
    // The trigger level is reset to 0 before the outcome is checked, so every return leaves it at
    // 0.
    m.setTriggerLevel(channel, 0.0);
    if (!swept)
        return ProcedureOutcome::NoAnswer;
    // A negative first code means the channel never triggered during the sweep.
    if (window.first < 0)
        return ProcedureOutcome::OutOfRange;
    // Still triggering at the last code: the window closes after it.
    const int after = window.after >= 0 ? window.after : TriggerEndCode;
    // For example, a window from 120 up to 140 has its middle at 130, and 130 minus DacMiddle is
    // stored.
    c.CH[channel].nTriggerAdjust = (window.first + after) / 2 - DacMiddle;
    m.setCorrections(c);
    return ProcedureOutcome::Done;
}

bool DsoSelfCalibration::Adjust_DSO_DoubleMode(int channel, int& out) {
    m.setDoubleModeMeasurement(channel);
    if (!capture(PhaseNormal))
        return false;
    // Settings channel 0 is passed for either channel, so both lanes are scaled by channel 0's
    // gain and offset level.
    out = Cal_OSCO_Value_Average(samples(channel), 0);
    return true;
}

ProcedureOutcome DsoSelfCalibration::measure(DsoCorrections& c) {
    int lane[2] = {};
    for (int channel = 0; channel < 2; ++channel) {
        m.enterCalibrationSetup(channel);
        DsoCalibration::Corrections& ch = c.CH[channel];
        ch.nTriggerAdjust = 0;
        ch.nPhase2Adjust = 0;
        for (auto& row : ch.nPhase1Table)
            std::fill(std::begin(row), std::end(row), 0);
        // The lane offset is cleared for each channel, so neither lane measurement has the old
        // offset applied.
        c.LaneOffset = 0;
        m.setCorrections(c);
        ProcedureOutcome outcome = Adjust_DSO_DCOffsetPhase2(channel, c);
        if (outcome != ProcedureOutcome::Done)
            return outcome;
        if (!Adjust_DSO_DCOffsetPhase1(channel, c))
            return ProcedureOutcome::NoAnswer;
        outcome = Adjust_DSO_Trigger(channel, c);
        if (outcome != ProcedureOutcome::Done)
            return outcome;
        if (!Adjust_DSO_DoubleMode(channel, lane[channel]))
            return ProcedureOutcome::NoAnswer;
    }
    // The difference between the two lanes is stored only after both channels have passed every
    // step.
    c.LaneOffset = lane[0] - lane[1];
    m.setCorrections(c);
    return ProcedureOutcome::Done;
}

ProcedureOutcome DsoSelfCalibration::AutoAdjust_ThisDevice() {
    if (!m.open())
        return ProcedureOutcome::NotOpened;
    // Kept so that a failed measurement puts the old corrections back.
    const DsoCorrections before = m.corrections();
    m.backupSettings();
    DsoCorrections c = before;
    ProcedureOutcome outcome = measure(c);
    m.close();
    if (outcome == ProcedureOutcome::Done) {
        for (int channel = 0; channel < 2 && outcome == ProcedureOutcome::Done; ++channel) {
            // The first calibration ever made stays as the factory one; the current one is replaced.
            const int factory = m.blockValid(channel, FactoryBlock);
            // A negative validity is treated as a failure. A missing factory block is written
            // first, then the current block; the loop stops at the first channel that fails.
            if (factory < 0 || (factory == 0 && !m.writeBlock(channel, FactoryBlock)) ||
                !m.writeBlock(channel, CurrentBlock))
                outcome = ProcedureOutcome::WriteFailed; // measured and in use, but not stored
        }
    } else {
        m.setCorrections(before);
    }
    m.restoreSettings();
    return outcome;
}

ProcedureOutcome DsoSelfCalibration::LoadDefaultAdjust_ThisDevice() {
    int restored = 0;
    for (int channel = 0; channel < 2; ++channel) {
        const int factory = m.blockValid(channel, FactoryBlock);
        if (factory < 0)
            return ProcedureOutcome::NotOpened;
        // A channel without a factory block is skipped; the result is NoFactoryBlock only when
        // neither channel had one.
        if (factory == 0)
            continue;
        if (!m.readBlock(channel, FactoryBlock))
            return ProcedureOutcome::NoAnswer;
        if (!m.writeBlock(channel, CurrentBlock))
            return ProcedureOutcome::WriteFailed;
        ++restored;
    }
    return restored ? ProcedureOutcome::Done : ProcedureOutcome::NoFactoryBlock;
}
