/*
 * Simulates a DDS generator's output as a function of time. latchWord collects 16-bit words into
 * registers. setCtrl, driven by the control line, turns them through cycleFrequencies and makePlan
 * into an immutable Plan: per-step frequency, run, gap, start time and accumulated cycles. Plans
 * are published through a shared Tap, which keeps a short history of plans with the time each took
 * over. Readers can then sample voltages or count rising level crossings over windows that span
 * plan changes. Each query locates a time in the plan's step table and uses the accumulated phase.
 */
#include "usb/sim/DdsOutput.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace corvanta::usbsim {

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();
constexpr double kTwoPi = 6.283185307179586;
// A phase just after a start: where the waveform goes from its first value (the crossings counted
// within a run leave out one that lies exactly at its start).
constexpr double kJustAfter = 1e-9;

// Wraps a phase into [0, 1); for example -0.25 becomes 0.75.
double fraction(double x) {
    return x - std::floor(x);
}

int multiplierFactor(int index) {
    static constexpr int kFactors[] = {1, 5, 100, 500};
    // Two bits select the clock multiplier, and masking with 3 keeps the index inside the
    // four-entry table.
    return kFactors[index & 3];
}

} // namespace

// ---- Plan -----------------------------------------------------------------------------------------

bool DdsOutput::Plan::locate(double t, std::size_t& step, double& into, double& repeats) const {
    // A plan that is off or empty, or a time outside [start, stop), has no step.
    if (!on || hz.empty() || t < start || t >= stop)
        return false;
    double tau = t - start;
    repeats = 0.0;
    // A repeating plan folds the time into one cycle; for a single pass, a time past the cycle has
    // no step.
    if (repeat && std::isfinite(cycleSeconds) && cycleSeconds > 0.0) {
        repeats = std::floor(tau / cycleSeconds);
        tau -= repeats * cycleSeconds;
    } else if (tau >= cycleSeconds) {
        return false;
    }
    // upper_bound finds the first step that starts after tau, so the step before it contains tau.
    // With starts 0, 2, 5 and tau 3, the step is 1 and into is 1.
    const auto it = std::upper_bound(startAt.begin(), startAt.end(), tau);
    step = it == startAt.begin() ? 0 : static_cast<std::size_t>(it - startAt.begin() - 1);
    into = tau - startAt[step];
    return true;
}

double DdsOutput::Plan::waveform(double phase) const {
    const double f = fraction(phase);
    if (sine)
        return kAmplitude * std::sin(kTwoPi * f);
    // Triangle: 4f - 1 on the first half and 3 - 4f on the second, scaled by the amplitude; f =
    // 0.25 gives 0 V.
    return kAmplitude * (f < 0.5 ? 4.0 * f - 1.0 : 3.0 - 4.0 * f);
}

double DdsOutput::Plan::volts(double t) const {
    std::size_t k = 0;
    double into = 0.0, repeats = 0.0;
    // Past a step's run lies its gap, which outputs 0 V.
    if (!locate(t, k, into, repeats) || into >= run[k])
        return 0.0;
    // A burst restarts at phase 0 on each step. Otherwise the phase continues from the cycles
    // already completed, so consecutive steps join without a jump.
    return waveform(burst ? hz[k] * into : repeats * cycleCycles + cyclesAt[k] + hz[k] * into);
}

double DdsOutput::Plan::cycles(double t) const {
    if (!on || hz.empty() || t < start)
        return 0.0;
    const double end = std::min(t, stop);
    // A single pass that has ended has completed all of its cycles.
    if (!repeat && end - start >= cycleSeconds)
        return cycleCycles;
    std::size_t k = 0;
    double into = 0.0, repeats = 0.0;
    // Locating the instant just before end keeps a time equal to stop inside the plan.
    if (!locate(std::nextafter(end, -kInfinity), k, into, repeats))
        return 0.0;
    // into is capped at the run length, so a gap adds no cycles.
    return repeats * cycleCycles + cyclesAt[k] + hz[k] * std::min(into, run[k]);
}

double DdsOutput::Plan::frequencyAt(double t) const {
    std::size_t k = 0;
    double into = 0.0, repeats = 0.0;
    if (!locate(t, k, into, repeats) || into >= run[k])
        return 0.0;
    return hz[k];
}

double DdsOutput::Plan::end() const {
    // A repeating plan, or one with an endless step, lasts until stop.
    if (repeat || !std::isfinite(cycleSeconds))
        return stop;
    return std::min(stop, start + cycleSeconds);
}

double DdsOutput::Plan::risingPhase(double level) const {
    const double x = level / kAmplitude;
    // The negated form of the test also rejects a NaN level.
    if (!(x >= -1.0 && x < 1.0))
        return -1.0; // always above, or never
    if (sine) {
        const double up = std::asin(x) / kTwoPi; // within [-1/4, 1/4)
        // Shifted into [0, 1) so the crossing is one fixed phase within each period.
        return up < 0.0 ? up + 1.0 : up;
    }
    return (x + 1.0) / 4.0; // the triangle rises from -A at phase 0 to A at phase 1/2
}

std::int64_t DdsOutput::Plan::burstCrossings(double x, double y, double level, double phase) const {
    std::int64_t total = 0;
    const auto from = std::upper_bound(startAt.begin(), startAt.end(), x);
    // Starts at the step that contains x and visits every step that begins before y.
    for (std::size_t k = from == startAt.begin() ? 0 : static_cast<std::size_t>(from - startAt.begin() - 1);
         k < hz.size() && startAt[k] < y; ++k) {
        const double runStart = startAt[k], runEnd = startAt[k] + run[k];
        // Each burst starts at phase 0 out of the 0 V of the gap before it and falls back to 0 V.
        if (runStart > x && runStart <= y && 0.0 <= level && level < waveform(kJustAfter))
            ++total;
        const double lo = std::max(x, runStart), hi = std::min(y, runEnd);
        // Counts the integers n for which the run's phase passes n + phase between lo and hi. The
        // floor difference gives the number of crossing points in (lo, hi].
        if (phase >= 0.0 && hi > lo)
            total += static_cast<std::int64_t>(std::floor(hz[k] * (hi - runStart) - phase) -
                                               std::floor(hz[k] * (lo - runStart) - phase));
        if (runEnd > x && runEnd <= y) {
            // The return to 0 V crosses upward only when the run ends at or below a negative
            // level.
            const double last = waveform(hz[k] * run[k]);
            if (last <= level && level < 0.0)
                ++total;
        }
    }
    return total;
}

std::int64_t DdsOutput::Plan::risingCrossings(double t0, double t1, double level) const {
    if (!on || hz.empty() || !(t1 > t0))
        return 0;
    const double phase = risingPhase(level);
    const double until = end();
    std::int64_t total = 0;
    // The window clipped to the span in which the plan is active.
    const double a = std::max(t0, start), b = std::min(t1, until);
    if (b > a && !burst) {
        // The phase runs on from step to step: one crossing per period at the level's phase.
        if (phase >= 0.0)
            total += static_cast<std::int64_t>(std::floor(cycles(b) - phase) - std::floor(cycles(a) - phase));
        // Entering the waveform from 0 V counts only when the level lies in [0, first value).
        if (start > t0 && start <= t1 && 0.0 <= level && level < waveform(kJustAfter))
            ++total; // out of 0 V into the waveform's start
    } else if (b > a) {
        // Times from the start; a window from before the start takes the first burst's start in
        // (as a cycle's start is taken in from the one before).
        const double x = t0 < start ? -kInfinity : a - start, y = b - start;
        const double cycle = cycleSeconds;
        if (repeat && std::isfinite(cycle) && cycle > 0.0) {
            // rx and ry are the cycle indexes of the window's ends; a window that begins before
            // the start begins in cycle 0.
            const double rx = x < 0.0 ? 0.0 : std::floor(x / cycle), ry = std::floor(y / cycle);
            if (rx == ry) {
                total += burstCrossings(x - rx * cycle, y - rx * cycle, level, phase);
            } else {
                total += burstCrossings(x - rx * cycle, cycle, level, phase);
                if (ry - rx > 1.0)
                    total += static_cast<std::int64_t>(ry - rx - 1.0) * burstCrossings(-kInfinity, cycle, level, phase);
                total += burstCrossings(-kInfinity, y - ry * cycle, level, phase);
            }
        } else {
            total += burstCrossings(x, y, level, phase);
        }
    }
    // Where the output ends it falls to 0 V.
    if (std::isfinite(until) && until > t0 && until <= t1 && until > start) {
        // The last value is read just before the end, while the plan is still active.
        const double last = volts(std::nextafter(until, -kInfinity));
        if (last <= level && level < 0.0)
            ++total;
    }
    return total;
}

// ---- Tap --------------------------------------------------------------------------------------------

std::shared_ptr<const DdsOutput::Plan> DdsOutput::Tap::plan() const {
    std::lock_guard lock(m_mutex);
    // The newest entry is the plan in force now.
    return m_history.back().plan;
}

void DdsOutput::Tap::set(std::shared_ptr<const Plan> plan, double from) {
    std::lock_guard lock(m_mutex);
    // A plan set at the same time (a reset and a start in one register write) replaces the other.
    while (m_history.size() > 1 && m_history.back().from >= from)
        m_history.pop_back();
    // The oldest entry is replaced rather than removed, so at least one entry remains.
    if (m_history.size() == 1 && m_history.back().from >= from)
        m_history.back().plan = std::move(plan);
    else
        m_history.push_back(Entry{from, std::move(plan)});
    // Only the newest kHistory entries are kept; earlier times then read the oldest plan kept.
    if (m_history.size() > kHistory)
        m_history.erase(m_history.begin(),
                        m_history.begin() + static_cast<std::ptrdiff_t>(m_history.size() - kHistory));
}

std::vector<DdsOutput::Tap::Entry> DdsOutput::Tap::entries(double t0, double t1) const {
    std::lock_guard lock(m_mutex);
    // The last entry that took over at or before t0 (the oldest kept for earlier times) and
    // those that took over up to t1.
    auto first =
        std::upper_bound(m_history.begin(), m_history.end(), t0, [](double t, const Entry& e) { return t < e.from; });
    // Stepping back one entry takes in the plan already in force at t0.
    if (first != m_history.begin())
        --first;
    auto last = std::upper_bound(first, m_history.end(), t1, [](double t, const Entry& e) { return t < e.from; });
    // At least one entry is returned, so callers may use back().
    if (last == first)
        ++last;
    return std::vector<Entry>(first, last);
}

double DdsOutput::Tap::value(double t) const {
    // For a single instant, the last entry returned is the plan in force at t.
    return entries(t, t).back().plan->volts(t);
}

void DdsOutput::Tap::values(double startNs, double periodNs, std::int64_t first, std::size_t n, double* out) const {
    if (n == 0)
        return;
    auto at = [&](std::size_t k) {
        return (startNs + static_cast<double>(first + static_cast<std::int64_t>(k)) * periodNs) * 1e-9;
    };
    // One look at the history for the whole run: the lock is taken once, not per sample.
    const std::vector<Entry> plans = entries(std::min(at(0), at(n - 1)), std::max(at(0), at(n - 1)));
    std::size_t e = 0;
    for (std::size_t k = 0; k < n; ++k) {
        const double t = at(k);
        // Moves on to the next plan once its takeover time has been reached.
        while (e + 1 < plans.size() && plans[e + 1].from <= t)
            ++e;
        out[k] = plans[e].plan->volts(t);
    }
}

std::int64_t DdsOutput::Tap::risingCrossings(double t0, double t1, double level) const {
    if (!(t1 > t0))
        return 0;
    const std::vector<Entry> plans = entries(t0, t1);
    std::int64_t total = 0;
    for (std::size_t i = 0; i < plans.size(); ++i) {
        // Each plan counts only over its own part of the window, up to the next plan's takeover.
        const double a = std::max(t0, plans[i].from);
        const double b = i + 1 < plans.size() ? std::min(t1, plans[i + 1].from) : t1;
        total += plans[i].plan->risingCrossings(a, b, level);
        // Where a new plan takes over the output may jump through the level.
        if (i > 0 && plans[i].from > t0 && plans[i].from <= t1) {
            // Values just either side of the takeover show whether the switch itself crossed the
            // level upward.
            const double before = plans[i - 1].plan->volts(std::nextafter(plans[i].from, -kInfinity));
            const double after = plans[i].plan->volts(std::nextafter(plans[i].from, kInfinity));
            if (before <= level && level < after)
                ++total;
        }
    }
    return total;
}

// ---- The DDS ----------------------------------------------------------------------------------------

DdsOutput::DdsOutput() : m_tap(std::make_shared<Tap>()) {}

// The 0x4000 interval and 0x8000 burst defaults count periods with a count of 0, which makePlan
// reads as 1. The output is off from now.
void DdsOutput::clear(double now) {
    m_control = 0;
    m_start = 0;
    m_delta = 0;
    m_increments = 0;
    m_interval = 0x4000;
    m_burst = 0x8000;
    m_ctrl = false;
    m_started = false;
    m_nextStep = 0;
    m_tap->set(std::make_shared<Plan>(), now);
}

void DdsOutput::latchWord(std::uint16_t word) {
    // The top four bits select the register and the low twelve carry the data; 24-bit values
    // arrive as low and high halves.
    const std::uint16_t data = word & 0xFFF;
    switch (word >> 12) {
    case 0x0:
        m_control = data;
        break;
    case 0x1:
        m_increments = data;
        break;
    case 0x2:
        m_delta = (m_delta & 0xFFF000) | data;
        break;
    case 0x3:
        m_delta = (m_delta & 0x000FFF) | (static_cast<std::uint32_t>(data) << 12);
        break;
    case 0x4:
    case 0x5:
    case 0x6:
    case 0x7:
        // Interval and burst words keep all 16 bits, because makePlan reads their clock source and
        // multiplier from the top bits.
        m_interval = word;
        break;
    case 0x8:
    case 0x9:
    case 0xA:
    case 0xB:
        m_burst = word;
        break;
    case 0xC:
        m_start = (m_start & 0xFFF000) | data;
        break;
    case 0xD:
        m_start = (m_start & 0x000FFF) | (static_cast<std::uint32_t>(data) << 12);
        break;
    default: // 0xE, 0xF: no word
        break;
    }
}

void DdsOutput::reset(double now) {
    m_started = false;
    m_nextStep = 0;
    // Stops the output without touching the latched registers.
    m_tap->set(std::make_shared<Plan>(), now);
}

DdsOutput::Stepping DdsOutput::stepping() const {
    // Control bits 5-6: 1 selects manual stepping, 3 semi-automatic, any other value automatic.
    const int bits = (m_control >> 5) & 3;
    if (bits == 1)
        return Stepping::Manual;
    if (bits == 3)
        return Stepping::SemiAutomatic;
    return Stepping::Automatic;
}

std::vector<double> DdsOutput::cycleFrequencies() const {
    std::vector<double> up;
    // Step k's frequency is (start + k x delta), wrapped to 24 bits and multiplied by kHzPerStep,
    // for k = 0 to increments.
    for (int k = 0; k <= m_increments; ++k)
        up.push_back(static_cast<double>((m_start + static_cast<std::uint64_t>(k) * m_delta) & 0xFFFFFF) * kHzPerStep);
    if (m_control & 0x10)
        return up; // staircase: up, then from the start again
    std::vector<double> cycle = up;
    // Otherwise a triangular sweep that comes back down without repeating either end: with
    // increments 3 the steps are 0, 1, 2, 3, 2, 1.
    for (int k = m_increments - 1; k >= 1; --k)
        cycle.push_back(up[static_cast<std::size_t>(k)]);
    return cycle;
}

std::shared_ptr<DdsOutput::Plan> DdsOutput::makePlan(double now, const std::vector<double>& hz, int firstStep,
                                                     bool repeat) const {
    auto plan = std::make_shared<Plan>();
    plan->on = true;
    plan->start = now;
    // Control bit 9 selects a sine; otherwise the output is a triangle.
    plan->sine = (m_control & 0x200) != 0;
    // Control bit 7 clear selects burst mode.
    plan->burst = (m_control & 0x80) == 0;
    plan->repeat = repeat;
    plan->firstStep = firstStep;
    // Interval words with top bits 0x6 or higher count master clocks; lower values count periods
    // of the step's own frequency.
    const bool intervalClocks = (m_interval >> 12) >= 0x6;
    const int multiplier = multiplierFactor((m_interval >> 11) & 3);
    // A count of 0 is read as 1.
    const double intervalCount = std::max(1, m_interval & 0x7FF);
    const bool burstClocks = (m_burst >> 12) >= 0xA;
    const double burstCount = std::max(1, m_burst & 0x7FF);
    // A zero frequency never completes a period, which gives an endless step.
    const auto periods = [](double count, double f) { return f > 0.0 ? count / f : kInfinity; };
    double at = 0.0, cycles = 0.0;
    for (double f : hz) {
        const double interval = intervalClocks ? intervalCount * multiplier * kMclkSeconds : periods(intervalCount, f);
        double run = interval, gap = 0.0;
        // In burst mode each step runs for the burst length, followed by the interval as a silent
        // gap.
        if (plan->burst) {
            run = burstClocks ? burstCount * multiplier * kMclkSeconds : periods(burstCount, f);
            gap = interval;
        } else if (hz.size() == 1) {
            run = kInfinity; // one frequency, held
        }
        plan->hz.push_back(f);
        plan->run.push_back(run);
        plan->gap.push_back(gap);
        plan->startAt.push_back(at);
        plan->cyclesAt.push_back(cycles);
        at += run + gap;
        // An endless run adds no cycles, and nothing after it is ever reached.
        cycles += std::isfinite(run) ? f * run : 0.0;
        if (!std::isfinite(at))
            break; // a step that never ends: the steps after it are never reached
    }
    plan->cycleSeconds = at;
    plan->cycleCycles = cycles;
    // A cycle that never ends cannot repeat.
    if (!std::isfinite(at))
        plan->repeat = false;
    return plan;
}

void DdsOutput::setCtrl(bool level, double now) {
    // The edges are taken from the previous level before it is overwritten.
    const bool rising = level && !m_ctrl;
    const bool falling = !level && m_ctrl;
    m_ctrl = level;
    const std::vector<double> cycle = cycleFrequencies();
    const int length = static_cast<int>(cycle.size());
    switch (stepping()) {
    case Stepping::Automatic:
        // Automatic stepping starts a repeating cycle only on a rising edge while the output is
        // off.
        if (rising && !m_tap->plan()->on)
            m_tap->set(makePlan(now, cycle, 0, true), now);
        break;
    case Stepping::SemiAutomatic:
        if (rising) {
            // The cycle is rotated so that m_nextStep plays first, and firstStep records the
            // rotation. A cycle of 4 with next step 2 plays steps 2, 3, 0, 1.
            std::vector<double> rotated(cycle.begin() + m_nextStep % length, cycle.end());
            rotated.insert(rotated.end(), cycle.begin(), cycle.begin() + m_nextStep % length);
            m_tap->set(makePlan(now, rotated, m_nextStep % length, true), now);
        } else if (falling) {
            // A falling edge copies the running plan, records the step after the one playing now,
            // and stops the copy at this time.
            auto paused = std::make_shared<Plan>(*m_tap->plan());
            std::size_t k = 0;
            double into = 0.0, repeats = 0.0;
            if (paused->on && paused->locate(now, k, into, repeats))
                m_nextStep = (paused->firstStep + static_cast<int>(k) + 1) % length;
            paused->stop = now;
            m_tap->set(paused, now);
        }
        break;
    case Stepping::Manual:
        if (rising) {
            // The first rising edge plays the current step; each later edge advances by one step
            // and plays that single frequency.
            if (m_started)
                m_nextStep = (m_nextStep + 1) % length;
            m_started = true;
            m_tap->set(makePlan(now, {cycle[static_cast<std::size_t>(m_nextStep % length)]}, m_nextStep, false), now);
        }
        break;
    }
}

} // namespace corvanta::usbsim
