#pragma once
#include "usb/sim/SignalModel.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace corvanta::usbsim {

// A voltage at an instrument input as a function of time (seconds). Periodic shapes are
// described by their parameters so that edges can be counted exactly; another instrument's
// output is its own model (SignalModel), which counts its edges from what it does over time; a
// custom function covers anything else. An open input has no signal: the instrument decides what
// it reads.
class Signal {
public:
    enum class Shape { Open, Dc, Sine, Square, Triangle, Modelled, Custom };

    Signal() = default; // open

    static Signal open() { return Signal(); }
    static Signal dc(double volts);
    // offset + amplitude x sin(2 pi (f t - phase))
    static Signal sine(double frequencyHz, double amplitude, double offset = 0.0, double phase = 0.0);
    // high during the first `duty` of each period (delayed by `phase` periods), else low.
    static Signal square(double frequencyHz, double low, double high, double duty = 0.5, double phase = 0.0);
    // from low up to high and back within one period.
    static Signal triangle(double frequencyHz, double low, double high, double phase = 0.0);
    // Bit `bit` of a binary counter that counts up every `stepSeconds`, as a logic level.
    static Signal counterBit(double stepSeconds, int bit, double low, double high);
    // Any function of time; frequencyHz > 0 tells that it repeats with that frequency.
    static Signal custom(std::function<double(double)> volts, double frequencyHz = 0.0);
    // A signal another instrument makes (open without a model).
    static Signal modelled(std::shared_ptr<const SignalModel> model);

    Shape shape() const { return m_shape; }
    bool isOpen() const { return m_shape == Shape::Open; }
    double frequencyHz() const { return m_frequency; }

    // The voltage at time t (an open input gives 0).
    double value(double t) const;
    // value() at the n sample times (startNs + (first + k) x periodNs) x 1e-9, k = 0 .. n-1,
    // with the same results, in one pass.
    void values(double startNs, double periodNs, std::int64_t first, std::size_t n, double* out) const;
    // The lowest and highest voltage the signal reaches.
    double minimum() const;
    double maximum() const;
    // The mean over one period (or over the first second of a non-periodic signal).
    double mean() const;
    // Times the signal passes from at or below level to above it within (t0, t1].
    std::int64_t risingCrossings(double t0, double t1, double level) const;
    // The first time at or after t at which the signal passes from at or below level to above
    // it (rising) or from above to at or below it (falling); a negative value when it never
    // does or the signal is not periodic.
    double nextCrossing(double t, double level, bool rising) const;

private:
    double cycleValue(double fraction) const; // periodic shapes: fraction of the period in [0, 1)
    // Phases (in periods, offset included) of the crossings of level within one period.
    void crossingPhases(double level, bool rising, double* phases, int& count, int capacity) const;

    Shape m_shape = Shape::Open;
    double m_frequency = 0.0;
    double m_a = 0.0; // sine: amplitude; square/triangle: low
    double m_b = 0.0; // sine: offset; square/triangle: high
    double m_duty = 0.5;
    double m_phase = 0.0;
    std::shared_ptr<const std::function<double(double)>> m_custom;
    std::shared_ptr<const SignalModel> m_model;
};

} // namespace corvanta::usbsim
