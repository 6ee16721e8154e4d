/*
 * Describes a voltage as a function of device time in seconds: open (0 V), DC, a periodic sine,
 * square or triangle, a custom function, or a delegated SignalModel. For sine, m_a is the
 * amplitude and m_b the offset; for square and triangle, m_a is the low level and m_b the high
 * one. Periodic shapes are evaluated at the cycle fraction of frequency x t - phase. Extremes and
 * mean come from formulas where the shape allows, otherwise from sampling. Crossing counts and
 * next crossings come from the crossing phases within one cycle.
 */
#include "usb/sim/Signal.h"

#include <algorithm>
#include <cmath>

namespace corvanta::usbsim {

namespace {
constexpr double kTwoPi = 6.283185307179586;
// Room for crossing phases within one cycle; crossings beyond this count are not recorded.
constexpr int kMaxPhases = 64;

// x - floor(x), without a library call (sample generation calls it for every sample).
double fraction(double x) {
    // Past about 9e18 the cast to int64 could not hold the value, so such values give 0; NaN fails
    // this test and gives 0 as well.
    if (!(std::fabs(x) < 9.0e18))
        return 0.0;
    // The cast truncates toward zero, so a negative x steps down one: -0.25 truncates to 0,
    // becomes -1 and gives 0.75.
    double whole = static_cast<double>(static_cast<std::int64_t>(x));
    if (whole > x)
        whole -= 1.0;
    return x - whole;
}
} // namespace

Signal Signal::dc(double volts) {
    Signal s;
    s.m_shape = Shape::Dc;
    s.m_b = volts;
    return s;
}

Signal Signal::sine(double frequencyHz, double amplitude, double offset, double phase) {
    Signal s;
    s.m_shape = Shape::Sine;
    s.m_frequency = std::max(0.0, frequencyHz);
    s.m_a = amplitude;
    s.m_b = offset;
    s.m_phase = phase;
    if (s.m_frequency == 0.0)
        return dc(offset + amplitude * std::sin(-kTwoPi * phase));
    return s;
}

Signal Signal::square(double frequencyHz, double low, double high, double duty, double phase) {
    Signal s;
    s.m_shape = Shape::Square;
    s.m_frequency = std::max(0.0, frequencyHz);
    s.m_a = low;
    s.m_b = high;
    s.m_duty = std::clamp(duty, 0.0, 1.0);
    s.m_phase = phase;
    if (s.m_frequency == 0.0)
        return dc(s.cycleValue(fraction(-phase)));
    return s;
}

Signal Signal::triangle(double frequencyHz, double low, double high, double phase) {
    Signal s;
    s.m_shape = Shape::Triangle;
    s.m_frequency = std::max(0.0, frequencyHz);
    s.m_a = low;
    s.m_b = high;
    s.m_phase = phase;
    if (s.m_frequency == 0.0)
        return dc(s.cycleValue(fraction(-phase)));
    return s;
}

Signal Signal::counterBit(double stepSeconds, int bit, double low, double high) {
    if (stepSeconds <= 0.0 || bit < 0 || bit > 60)
        return dc(low);
    // Bit n of a counter stepping every stepSeconds toggles every 2^n steps, so its period is
    // 2^(n+1) steps; a 1 µs step on bit 2 gives 8 µs. Phase 0.5 makes the bit start low for half a
    // period.
    double period = stepSeconds * std::ldexp(1.0, bit + 1);
    return square(1.0 / period, low, high, 0.5, 0.5);
}

Signal Signal::custom(std::function<double(double)> volts, double frequencyHz) {
    if (!volts)
        return open();
    Signal s;
    s.m_shape = Shape::Custom;
    s.m_frequency = std::max(0.0, frequencyHz);
    // Shared, so copies of the Signal call the same function object.
    s.m_custom = std::make_shared<const std::function<double(double)>>(std::move(volts));
    return s;
}

Signal Signal::modelled(std::shared_ptr<const SignalModel> model) {
    if (!model)
        return open();
    Signal s;
    s.m_shape = Shape::Modelled;
    s.m_model = std::move(model);
    return s;
}

double Signal::cycleValue(double f) const {
    switch (m_shape) {
    case Shape::Sine:
        return m_b + m_a * std::sin(kTwoPi * f);
    case Shape::Square:
        return f < m_duty ? m_b : m_a;
    case Shape::Triangle:
        // Rises from m_a at f = 0 to m_b at f = 0.5, then falls back.
        return f < 0.5 ? m_a + (m_b - m_a) * 2.0 * f : m_b - (m_b - m_a) * 2.0 * (f - 0.5);
    case Shape::Custom:
        // For a custom shape the cycle fraction maps to time within the first period from t = 0.
        return (*m_custom)(f / m_frequency);
    case Shape::Dc:
        return m_b;
    case Shape::Modelled:
    case Shape::Open:
        break;
    }
    return 0.0;
}

double Signal::value(double t) const {
    switch (m_shape) {
    case Shape::Open:
        return 0.0;
    case Shape::Dc:
        return m_b;
    case Shape::Custom:
        return (*m_custom)(t);
    case Shape::Modelled:
        return m_model->value(t);
    default:
        // Phase is in cycles and is subtracted, so 0.25 delays the wave by a quarter period.
        return cycleValue(fraction(m_frequency * t - m_phase));
    }
}

void Signal::values(double startNs, double periodNs, std::int64_t first, std::size_t n, double* out) const {
    auto at = [&](std::size_t k) {
        // Time of sample first + k, converted from ns to seconds.
        return (startNs + static_cast<double>(first + static_cast<std::int64_t>(k)) * periodNs) * 1e-9;
    };
    switch (m_shape) {
    case Shape::Open:
        std::fill(out, out + n, 0.0);
        return;
    case Shape::Dc:
        std::fill(out, out + n, m_b);
        return;
    case Shape::Custom:
        for (std::size_t k = 0; k < n; ++k)
            out[k] = (*m_custom)(at(k));
        return;
    case Shape::Modelled:
        m_model->values(startNs, periodNs, first, n, out);
        return;
    case Shape::Sine:
        for (std::size_t k = 0; k < n; ++k)
            out[k] = m_b + m_a * std::sin(kTwoPi * fraction(m_frequency * at(k) - m_phase));
        return;
    case Shape::Square:
        for (std::size_t k = 0; k < n; ++k)
            out[k] = fraction(m_frequency * at(k) - m_phase) < m_duty ? m_b : m_a;
        return;
    case Shape::Triangle:
        for (std::size_t k = 0; k < n; ++k) {
            double f = fraction(m_frequency * at(k) - m_phase);
            out[k] = f < 0.5 ? m_a + (m_b - m_a) * 2.0 * f : m_b - (m_b - m_a) * 2.0 * (f - 0.5);
        }
        return;
    }
}

double Signal::minimum() const {
    switch (m_shape) {
    case Shape::Open:
        return 0.0;
    case Shape::Dc:
        return m_b;
    case Shape::Modelled:
        return m_model->minimum();
    case Shape::Sine:
        return m_b - std::fabs(m_a);
    case Shape::Square:
    case Shape::Triangle:
        return std::min(m_a, m_b);
    case Shape::Custom:
        break;
    }
    // A custom shape is sampled 4096 times over one period, or over the first second without a
    // frequency; an extreme that falls between samples is not found.
    double span = m_frequency > 0.0 ? 1.0 / m_frequency : 1.0;
    double lo = value(0.0);
    for (int i = 1; i < 4096; ++i)
        lo = std::min(lo, value(span * i / 4096.0));
    return lo;
}

double Signal::maximum() const {
    switch (m_shape) {
    case Shape::Open:
        return 0.0;
    case Shape::Dc:
        return m_b;
    case Shape::Modelled:
        return m_model->maximum();
    case Shape::Sine:
        return m_b + std::fabs(m_a);
    case Shape::Square:
    case Shape::Triangle:
        return std::max(m_a, m_b);
    case Shape::Custom:
        break;
    }
    double span = m_frequency > 0.0 ? 1.0 / m_frequency : 1.0;
    double hi = value(0.0);
    for (int i = 1; i < 4096; ++i)
        hi = std::max(hi, value(span * i / 4096.0));
    return hi;
}

double Signal::mean() const {
    switch (m_shape) {
    case Shape::Open:
        return 0.0;
    case Shape::Dc:
    case Shape::Sine:
        return m_b;
    case Shape::Modelled:
        return m_model->mean();
    case Shape::Square:
        // Low 0, high 5 and duty 0.3 give a mean of 1.5.
        return m_a + m_duty * (m_b - m_a);
    case Shape::Triangle:
        return 0.5 * (m_a + m_b);
    case Shape::Custom:
        break;
    }
    double span = m_frequency > 0.0 ? 1.0 / m_frequency : 1.0;
    double sum = 0.0;
    // Each sample is taken at the midpoint of its step.
    for (int i = 0; i < 4096; ++i)
        sum += value(span * (i + 0.5) / 4096.0);
    return sum / 4096.0;
}

void Signal::crossingPhases(double level, bool rising, double* phases, int& count, int capacity) const {
    count = 0;
    auto add = [&](double cyclePhase) {
        if (count < capacity)
            phases[count++] = fraction(cyclePhase) + m_phase;
    };
    switch (m_shape) {
    case Shape::Sine: {
        double amplitude = std::fabs(m_a);
        if (amplitude == 0.0)
            return;
        double x = (level - m_b) / amplitude;
        // A level at or above the peak is not crossed.
        if (x < -1.0 || x >= 1.0)
            return;
        // sin(2 pi c) passes x upward at asin(x) / 2 pi and downward half a turn from the mirror.
        double up = std::asin(x) / kTwoPi;
        double down = 0.5 - up;
        double c = rising ? up : down;
        // A negative amplitude inverts the wave, which moves every crossing by half a cycle. At
        // level = offset with m_a > 0, the rising crossing is at phase 0.
        add(m_a > 0.0 ? c : c + 0.5);
        return;
    }
    case Shape::Square: {
        // A duty of 0 or 1 is a constant level with no crossings.
        if (m_duty <= 0.0 || m_duty >= 1.0)
            return;
        // m_b during [0, duty), m_a during [duty, 1)
        bool upAtStart = m_a <= level && level < m_b;
        bool upAtDuty = m_b <= level && level < m_a;
        if (rising ? upAtStart : upAtDuty)
            add(0.0);
        if (rising ? upAtDuty : upAtStart)
            add(m_duty);
        return;
    }
    case Shape::Triangle: {
        double lo = std::min(m_a, m_b), hi = std::max(m_a, m_b);
        if (level < lo || level >= hi)
            return;
        // Low 0, high 4 and level 1 give f = 0.125: the rising crossing is at 0.125 and the
        // falling one at 0.875 when m_a <= m_b.
        double f = (level - lo) / (hi - lo) * 0.5; // from the bottom towards the top
        bool risesFirst = m_a <= m_b;
        if (rising)
            add(risesFirst ? f : 0.5 + f);
        else
            add(risesFirst ? 1.0 - f : 0.5 - f);
        return;
    }
    case Shape::Custom: {
        if (m_frequency <= 0.0)
            return;
        constexpr int kSteps = 2048;
        double previous = cycleValue(0.0);
        for (int i = 1; i <= kSteps; ++i) {
            double f = static_cast<double>(i) / kSteps;
            // The last step wraps to f = 0, so a change across the period boundary is found once,
            // at f = 1, and fraction maps that to 0.
            double v = cycleValue(i == kSteps ? 0.0 : f);
            if (rising ? (previous <= level && v > level) : (previous > level && v <= level))
                add(f);
            previous = v;
        }
        return;
    }
    case Shape::Open:
    case Shape::Dc:
    case Shape::Modelled:
        return;
    }
}

std::int64_t Signal::risingCrossings(double t0, double t1, double level) const {
    // Needs t1 > t0, which a NaN bound also fails.
    if (!(t1 > t0) || m_shape == Shape::Open || m_shape == Shape::Dc)
        return 0;
    if (m_shape == Shape::Modelled)
        return m_model->risingCrossings(t0, t1, level);
    if (m_frequency > 0.0) {
        double phases[kMaxPhases];
        int n = 0;
        crossingPhases(level, true, phases, n, kMaxPhases);
        std::int64_t total = 0;
        for (int i = 0; i < n; ++i)
            total += static_cast<std::int64_t>(std::floor(m_frequency * t1 - phases[i]) -
                                               std::floor(m_frequency * t0 - phases[i]));
        return total;
    }
    // Without a frequency, 20000 samples span the interval; two crossings closer together than one
    // step may go uncounted.
    constexpr int kSteps = 20000;
    std::int64_t total = 0;
    double previous = value(t0);
    for (int i = 1; i <= kSteps; ++i) {
        double v = value(t0 + (t1 - t0) * i / kSteps);
        if (previous <= level && v > level)
            ++total;
        previous = v;
    }
    return total;
}

double Signal::nextCrossing(double t, double level, bool rising) const {
    // Shapes without a frequency, and levels never crossed, give -1.
    if (m_frequency <= 0.0)
        return -1.0;
    double phases[kMaxPhases];
    int n = 0;
    crossingPhases(level, rising, phases, n, kMaxPhases);
    double best = -1.0;
    for (int i = 0; i < n; ++i) {
        // k is the smallest integer with (k + p) / f >= t, so a crossing exactly at t is returned.
        // With f = 1, p = 0.25 and t = 1.5: k = 2, giving 2.25.
        double k = std::ceil(m_frequency * t - phases[i]);
        double tc = (k + phases[i]) / m_frequency;
        if (tc < t) // rounding
            tc += 1.0 / m_frequency;
        if (best < 0.0 || tc < best)
            best = tc;
    }
    return best;
}

} // namespace corvanta::usbsim
