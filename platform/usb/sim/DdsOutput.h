#pragma once
#include "usb/sim/SignalModel.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace corvanta::usbsim {

// The sweep generator's DDS core: the words latched through its word port, the CTRL pin, and the
// output they give over time (in seconds of the bus clock). What the words mean where the host
// side leaves it open is BEHAVIOUR.md's ("Sweep generator").
//
// Not locked: the generator calls it under its own lock. The output itself is an immutable plan,
// renewed at every start, step, pause or reset; the tap keeps the plans with the times they took
// over and reads them from any thread, so another instrument's input follows the output while it
// samples, and a capture read later still sees what the output did when it was sampled.
class DdsOutput {
public:
    // The output's peak voltage (around 0 V).
    static constexpr double kAmplitude = 3.0;
    static constexpr double kHzPerStep = 50e6 / 16777216.0;
    static constexpr double kMclkSeconds = 2e-8;

    // What the output does from its start on: the steps of one sweep cycle, each on for `run`
    // seconds at its frequency and then off for `gap`; repeated or not. Times are relative to the
    // start.
    struct Plan {
        bool on = false;              // an output runs (from start on, until stop)
        double start = 0.0;           // seconds of the bus clock
        double stop = 1e300;          // the output ends here (a pause, a reset)
        bool sine = true;             // else a triangle
        bool burst = false;           // each step a burst that starts at phase 0, else phase-continuous
        bool repeat = false;          // the cycle repeats
        std::vector<double> hz;       // per step
        std::vector<double> run;      // seconds the step's output is on
        std::vector<double> gap;      // seconds it is off after that
        std::vector<double> startAt;  // the step's start within the cycle
        std::vector<double> cyclesAt; // output periods before the step within the cycle
        double cycleSeconds = 0.0;    // may be infinite: a step that never ends
        double cycleCycles = 0.0;
        int firstStep = 0; // the index of the plan's first step in the sweep (a resumed sweep)

        // The output voltage at t.
        double volts(double t) const;
        // Output periods given from the start up to t (0 before it).
        double cycles(double t) const;
        // The frequency the output runs at, at t; 0 while it is off.
        double frequencyAt(double t) const;
        // The step (within the cycle) that runs at t, the time into it and the whole cycles before;
        // false before the start, from the stop on, and after a cycle that does not repeat.
        bool locate(double t, std::size_t& step, double& into, double& repeats) const;
        // Times within (t0, t1] the output passes from at or below level to above it, 0 V before
        // the start and after the end included: counted from the steps' frequencies, as a
        // hardware counter counts every crossing however fast.
        std::int64_t risingCrossings(double t0, double t1, double level) const;
        // The output's waveform at a fraction of its period.
        double waveform(double phase) const;

    private:
        // Where the output ends (the stop, or the end of a cycle that does not repeat).
        double end() const;
        // The fraction of a period at which the waveform rises through level; negative when it
        // never does.
        double risingPhase(double level) const;
        // Rising crossings of the bursts within (x, y] of one cycle (times from the cycle's start; x
        // below 0 takes the first burst's start in).
        std::int64_t burstCrossings(double x, double y, double level, double phase) const;
    };

    // The plans shared with readers on other threads, each with the time it took over.
    class Tap final : public SignalModel {
    public:
        // The plan in force now.
        std::shared_ptr<const Plan> plan() const;
        // The output follows plan from the time `from` on; what it did before stays.
        void set(std::shared_ptr<const Plan> plan, double from);

        double value(double t) const override;
        void values(double startNs, double periodNs, std::int64_t first, std::size_t n, double* out) const override;
        std::int64_t risingCrossings(double t0, double t1, double level) const override;
        double minimum() const override { return -kAmplitude; }
        double maximum() const override { return kAmplitude; }
        double mean() const override { return 0.0; } // sine and triangle alike; 0 V while off

    private:
        struct Entry {
            double from = 0.0;
            std::shared_ptr<const Plan> plan;
        };
        // The entries in force at some time within [t0, t1], in order.
        std::vector<Entry> entries(double t0, double t1) const;

        // A bound on the plans kept: a capture that reaches further back than that many changes of
        // the output reads the oldest kept plan there.
        static constexpr std::size_t kHistory = 1024;
        mutable std::mutex m_mutex;
        std::vector<Entry> m_history{Entry{-1e300, std::make_shared<Plan>()}};
    };

    DdsOutput();

    // A word through the port: the top nibble selects it.
    void latchWord(std::uint16_t word);
    // The DDS reset: the output stops and the sweep goes back to its start.
    void reset(double now);
    // The CTRL pin; a rising edge starts or steps the output, a falling one pauses a
    // semi-automatic burst sweep.
    void setCtrl(bool level, double now);
    // Everything cleared (a power cycle).
    void clear(double now);

    std::shared_ptr<const Plan> plan() const { return m_tap->plan(); }
    std::shared_ptr<Tap> tap() const { return m_tap; }

    // Inspection.
    std::uint16_t controlWord() const { return m_control; }
    std::uint32_t startWord() const { return m_start; }
    std::uint32_t deltaWord() const { return m_delta; }
    int increments() const { return m_increments; }
    std::uint16_t intervalWord() const { return m_interval; }
    std::uint16_t burstWord() const { return m_burst; }
    bool ctrl() const { return m_ctrl; }
    int nextStep() const { return m_nextStep; }

private:
    enum class Stepping { Automatic, Manual, SemiAutomatic };
    Stepping stepping() const;
    // The sweep's frequencies of one cycle, in order.
    std::vector<double> cycleFrequencies() const;
    std::shared_ptr<Plan> makePlan(double now, const std::vector<double>& hz, int firstStep, bool repeat) const;

    std::uint16_t m_control = 0;
    std::uint32_t m_start = 0;
    std::uint32_t m_delta = 0;
    int m_increments = 0;
    std::uint16_t m_interval = 0x4000; // the word with its select nibble
    std::uint16_t m_burst = 0x8000;
    bool m_ctrl = false;
    bool m_started = false; // manual stepping: the first edge has started the output
    int m_nextStep = 0;     // the step a manual edge or a resumed sweep gives next
    std::shared_ptr<Tap> m_tap;
};

} // namespace corvanta::usbsim
