/*
 * Runs the automatic set-up one capture at a time. apply reads a capture's extremes and pulse
 * widths, moves the volt and time indices in the caller's settings, and advances m_stage, which
 * persists from call to call. While judgesRange() holds, callers pass the capture that
 * widerExtremes merged. pulsesFit and sweepShowingPeriods decide when a timing stage passes.
 */
#include "AutoSetRules.h"

#include "ModuleScales.h"

#include <algorithm>

namespace corvanta {

bool AutoSetRules::pulsesFit(const AutoSetCapture& c) const {
    // The width threshold in seconds: a 10 ns sample period gives 1 µs, and each width must exceed
    // it.
    const double least = MinPulseSamples * c.samplePeriod;
    return c.pulseCount >= 2 && c.positiveWidth > least && c.negativeWidth > least;
}

AutoSetCapture AutoSetRules::widerExtremes(const AutoSetCapture& capture, const AutoSetCapture& fastest) {
    AutoSetCapture wider = capture;
    wider.maxCode = std::max(capture.maxCode, fastest.maxCode);
    wider.minCode = std::min(capture.minCode, fastest.minCode);
    return wider;
}

int AutoSetRules::sweepShowingPeriods(const AutoSetCapture& c) {
    // Written as !(x > 0.0) so that a NaN width also counts as no period.
    if (c.pulseCount < 2 || !(c.positiveWidth > 0.0) || !(c.negativeWidth > 0.0))
        return -1;
    // A period of 0.5 µs + 0.5 µs needs ten divisions spanning 3 µs, so at least 300 ns per
    // division.
    const double shown = MinPeriodsShown * (c.positiveWidth + c.negativeWidth);
    // Scans from fastest to slowest, so the first index that spans the periods is the fastest one
    // that does.
    for (int index = FastestTimeIndex; index >= 0; --index)
        if (10.0 * static_cast<double>(GetTimePerDivNs(index)) * 1e-9 >= shown)
            return index;
    return -1;
}

AutoSetRules::Result AutoSetRules::apply(const AutoSetCapture& c, AutoSetSettings& s, bool& triggerToMiddle,
                                         unsigned& middleCode) {
    triggerToMiddle = false;
    // Computed on every call, even when triggerToMiddle stays false: codes 40..200 give 120.
    middleCode = c.minCode + (c.maxCode - c.minCode) / 2;
    switch (m_stage) {
    case 0:
        s.timeIndex = FirstTimeIndex;
        triggerToMiddle = true;
        m_stage = 1;
        [[fallthrough]]; // the range is judged on the same capture
    case 1: {
        // Clear means strictly inside both limits; touching either limit counts as reaching it.
        const bool clear = c.maxCode < m_limits.upperCode && c.minCode > m_limits.lowerCode;
        if (clear && s.voltIndex < MostSensitiveVoltIndex) {
            ++s.voltIndex;
        } else {
            // Only a trace that reached a limit steps back; a clear trace at index 10 moves on
            // unchanged.
            if (!clear && s.voltIndex > 0)
                --s.voltIndex;
            m_stage = 2;
        }
        return Result::Continue;
    }
    case 2:
        if (c.maxCode >= m_limits.fullScale && c.minCode == 0) {
            // Clipping at both ends: stage 1 takes one step back, unless there is none left.
            if (s.voltIndex == 0)
                return Result::NoFit;
            m_stage = 1;
            return Result::Continue;
        }
        s.timeIndex = SettleTimeIndex;
        triggerToMiddle = true;
        m_stage = 3;
        return Result::Continue;
    case 3:
    case 4: {
        // Below the top-rate index this is -1, so the stage can only step faster or pass.
        const int showingPeriods = s.timeIndex >= m_limits.topRateTimeIndex ? sweepShowingPeriods(c) : -1;
        if (pulsesFit(c) || s.timeIndex >= FastestTimeIndex) {
            ++m_stage;
        } else if (showingPeriods >= 0) {
            s.timeIndex = showingPeriods;
            ++m_stage;
        } else {
            ++s.timeIndex;
        }
        // A pass in stage 3 gives 4 and Continue; a pass in stage 4 gives FinishedStage. Later
        // calls end in default.
        return m_stage >= FinishedStage ? Result::Finished : Result::Continue;
    }
    default:
        return Result::Finished;
    }
}

} // namespace corvanta
