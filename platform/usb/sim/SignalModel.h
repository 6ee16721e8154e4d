#pragma once
#include <cstddef>
#include <cstdint>

namespace corvanta::usbsim {

// A signal that another simulated instrument produces and describes itself: its voltage at any
// time, the voltages of a run of sample times in one pass (the model takes its state once for
// all of them, not once per sample) and its rising crossings of a level counted from what it
// does over time, as a hardware counter counts them. Its bounds hold for all times, also
// for what it may do later.
class SignalModel {
public:
    virtual ~SignalModel() = default;

    virtual double value(double t) const = 0;
    // value() at the n times (startNs + (first + k) x periodNs) x 1e-9, k = 0 .. n-1.
    virtual void values(double startNs, double periodNs, std::int64_t first, std::size_t n, double* out) const = 0;
    // Times the signal passes from at or below level to above it within (t0, t1].
    virtual std::int64_t risingCrossings(double t0, double t1, double level) const = 0;
    virtual double minimum() const = 0;
    virtual double maximum() const = 0;
    virtual double mean() const = 0;
};

} // namespace corvanta::usbsim
