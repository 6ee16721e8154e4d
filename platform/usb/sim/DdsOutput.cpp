#include "usb/sim/DdsOutput.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace corvanta::usbsim {

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();
constexpr double kTwoPi = 6.283185307179586;

double fraction(double x) {
    return x - std::floor(x);
}

int multiplierFactor(int index) {
    static constexpr int kFactors[] = {1, 5, 100, 500};
    return kFactors[index & 3];
}

} // namespace

// ---- Plan -----------------------------------------------------------------------------------------

bool DdsOutput::Plan::locate(double t, std::size_t& step, double& into, double& repeats) const {
    if (!on || hz.empty() || t < start || t >= stop)
        return false;
    double tau = t - start;
    repeats = 0.0;
    if (repeat && std::isfinite(cycleSeconds) && cycleSeconds > 0.0) {
        repeats = std::floor(tau / cycleSeconds);
        tau -= repeats * cycleSeconds;
    } else if (tau >= cycleSeconds) {
        return false;
    }
    const auto it = std::upper_bound(startAt.begin(), startAt.end(), tau);
    step = it == startAt.begin() ? 0 : static_cast<std::size_t>(it - startAt.begin() - 1);
    into = tau - startAt[step];
    return true;
}

double DdsOutput::Plan::volts(double t) const {
    std::size_t k = 0;
    double into = 0.0, repeats = 0.0;
    if (!locate(t, k, into, repeats) || into >= run[k])
        return 0.0;
    const double phase = burst ? hz[k] * into : repeats * cycleCycles + cyclesAt[k] + hz[k] * into;
    const double f = fraction(phase);
    if (sine)
        return kAmplitude * std::sin(kTwoPi * f);
    return kAmplitude * (f < 0.5 ? 4.0 * f - 1.0 : 3.0 - 4.0 * f);
}

double DdsOutput::Plan::cycles(double t) const {
    if (!on || hz.empty() || t < start)
        return 0.0;
    const double end = std::min(t, stop);
    if (!repeat && end - start >= cycleSeconds)
        return cycleCycles;
    std::size_t k = 0;
    double into = 0.0, repeats = 0.0;
    if (!locate(std::nextafter(end, -kInfinity), k, into, repeats))
        return 0.0;
    return repeats * cycleCycles + cyclesAt[k] + hz[k] * std::min(into, run[k]);
}

double DdsOutput::Plan::frequencyAt(double t) const {
    std::size_t k = 0;
    double into = 0.0, repeats = 0.0;
    if (!locate(t, k, into, repeats) || into >= run[k])
        return 0.0;
    return hz[k];
}

// ---- Tap --------------------------------------------------------------------------------------------

std::shared_ptr<const DdsOutput::Plan> DdsOutput::Tap::plan() const {
    std::lock_guard lock(m_mutex);
    return m_plan;
}

void DdsOutput::Tap::set(std::shared_ptr<const Plan> plan) {
    std::lock_guard lock(m_mutex);
    m_plan = std::move(plan);
}

double DdsOutput::Tap::volts(double t) const {
    return plan()->volts(t);
}

// ---- The DDS ----------------------------------------------------------------------------------------

DdsOutput::DdsOutput() : m_tap(std::make_shared<Tap>()) {}

void DdsOutput::clear() {
    m_control = 0;
    m_start = 0;
    m_delta = 0;
    m_increments = 0;
    m_interval = 0x4000;
    m_burst = 0x8000;
    m_ctrl = false;
    m_started = false;
    m_nextStep = 0;
    m_tap->set(std::make_shared<Plan>());
}

void DdsOutput::latchWord(std::uint16_t word) {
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

void DdsOutput::reset(double) {
    m_started = false;
    m_nextStep = 0;
    m_tap->set(std::make_shared<Plan>());
}

DdsOutput::Stepping DdsOutput::stepping() const {
    const int bits = (m_control >> 5) & 3;
    if (bits == 1)
        return Stepping::Manual;
    if (bits == 3)
        return Stepping::SemiAutomatic;
    return Stepping::Automatic;
}

std::vector<double> DdsOutput::cycleFrequencies() const {
    std::vector<double> up;
    for (int k = 0; k <= m_increments; ++k)
        up.push_back(static_cast<double>((m_start + static_cast<std::uint64_t>(k) * m_delta) & 0xFFFFFF) * kHzPerStep);
    if (m_control & 0x10)
        return up; // staircase: up, then from the start again
    std::vector<double> cycle = up;
    for (int k = m_increments - 1; k >= 1; --k)
        cycle.push_back(up[static_cast<std::size_t>(k)]);
    return cycle;
}

std::shared_ptr<DdsOutput::Plan> DdsOutput::makePlan(double now, const std::vector<double>& hz, int firstStep,
                                                     bool repeat) const {
    auto plan = std::make_shared<Plan>();
    plan->on = true;
    plan->start = now;
    plan->sine = (m_control & 0x200) != 0;
    plan->burst = (m_control & 0x80) == 0;
    plan->repeat = repeat;
    plan->firstStep = firstStep;
    const bool intervalClocks = (m_interval >> 12) >= 0x6;
    const int multiplier = multiplierFactor((m_interval >> 11) & 3);
    const double intervalCount = std::max(1, m_interval & 0x7FF);
    const bool burstClocks = (m_burst >> 12) >= 0xA;
    const double burstCount = std::max(1, m_burst & 0x7FF);
    const auto periods = [](double count, double f) { return f > 0.0 ? count / f : kInfinity; };
    double at = 0.0, cycles = 0.0;
    for (double f : hz) {
        const double interval = intervalClocks ? intervalCount * multiplier * kMclkSeconds : periods(intervalCount, f);
        double run = interval, gap = 0.0;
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
        cycles += std::isfinite(run) ? f * run : 0.0;
        if (!std::isfinite(at))
            break; // a step that never ends: the steps after it are never reached
    }
    plan->cycleSeconds = at;
    plan->cycleCycles = cycles;
    if (!std::isfinite(at))
        plan->repeat = false;
    return plan;
}

void DdsOutput::setCtrl(bool level, double now) {
    const bool rising = level && !m_ctrl;
    const bool falling = !level && m_ctrl;
    m_ctrl = level;
    const std::vector<double> cycle = cycleFrequencies();
    const int length = static_cast<int>(cycle.size());
    switch (stepping()) {
    case Stepping::Automatic:
        if (rising && !m_tap->plan()->on)
            m_tap->set(makePlan(now, cycle, 0, true));
        break;
    case Stepping::SemiAutomatic:
        if (rising) {
            std::vector<double> rotated(cycle.begin() + m_nextStep % length, cycle.end());
            rotated.insert(rotated.end(), cycle.begin(), cycle.begin() + m_nextStep % length);
            m_tap->set(makePlan(now, rotated, m_nextStep % length, true));
        } else if (falling) {
            auto paused = std::make_shared<Plan>(*m_tap->plan());
            std::size_t k = 0;
            double into = 0.0, repeats = 0.0;
            if (paused->on && paused->locate(now, k, into, repeats))
                m_nextStep = (paused->firstStep + static_cast<int>(k) + 1) % length;
            paused->stop = now;
            m_tap->set(paused);
        }
        break;
    case Stepping::Manual:
        if (rising) {
            if (m_started)
                m_nextStep = (m_nextStep + 1) % length;
            m_started = true;
            m_tap->set(makePlan(now, {cycle[static_cast<std::size_t>(m_nextStep % length)]}, m_nextStep, false));
        }
        break;
    }
}

} // namespace corvanta::usbsim
