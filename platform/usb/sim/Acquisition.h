#pragma once
#include <cstdint>
#include <functional>

namespace corvanta::usbsim {

// The timing of one capture, shared by the models. Instants are the sample times startNs +
// n x periodNs (n = 0, 1, ...); a memory word holds instantsPerWord consecutive instants, and
// words begin at multiples of instantsPerWord (the converters run in step). The first
// armedInstants instants fill the pre-trigger memory; the trigger can fall on any later
// instant. The memory then holds, from word 0, the word that begins at or before (trigger
// instant - armedInstants), recordedWords words in all, and the capture is done when the last
// of them has been sampled.
struct AcquisitionPlan {
    std::int64_t startNs = 0;
    double periodNs = 0.0; // 0: no sample clock (the capture never progresses)
    int instantsPerWord = 1;
    std::int64_t armedInstants = 1;
    std::int64_t recordedWords = 1;
    std::int64_t triggerCount = 1; // events needed to trigger
    bool forceAtArm = false;       // trigger at the first armed instant
};

class Acquisition {
public:
    // Finds the first trigger event at an instant in [from, to) (from is never before the
    // armed instant) and tells whether it was a rising edge; -1 when there is none. Ranges
    // normally follow each other; after a long backlog some instants are skipped.
    using Scanner = std::function<std::int64_t(std::int64_t from, std::int64_t to, bool& rising)>;

    // The most instants examined per update: of a longer backlog only the first and the last
    // half of this many are examined (periodic signals trigger the same way a little later).
    static constexpr std::int64_t kScanBudget = std::int64_t(1) << 20;

    void start(const AcquisitionPlan& plan);
    // Stops the capture; what was written stays readable and the status shows it done.
    void abort();
    // Stops the capture and clears its status; what was written stays readable.
    void reset();
    void force() { m_forceRequested = true; }
    // Brings the capture up to the clock's time.
    void update(std::int64_t nowNs, const Scanner& scanner);

    bool active() const { return m_state == State::Waiting || m_state == State::Triggered; }
    bool started() const { return m_state != State::Idle; }
    bool pretriggerFull() const { return m_pretriggerFull; }
    bool triggered() const { return m_state == State::Triggered || m_state == State::Done; }
    bool waitingForTrigger() const { return m_state == State::Waiting; }
    bool done() const { return m_state == State::Done; }
    bool forced() const { return m_forced; }
    bool risingEdge() const { return m_rising; }

    const AcquisitionPlan& plan() const { return m_plan; }
    std::int64_t triggerInstant() const { return m_trigger; }
    // The first instant of memory word 0.
    std::int64_t firstInstant() const;
    // The instant the pre-trigger position points at: word 0's first instant + armedInstants.
    std::int64_t referenceInstant() const { return firstInstant() + m_plan.armedInstants; }
    // Instants sampled by the given time.
    std::int64_t instantsTaken(std::int64_t nowNs) const;
    // Words of memory written so far (all of them once done; none before the trigger).
    std::int64_t wordsWritten() const { return m_wordsWritten; }
    double instantTimeNs(std::int64_t n) const { return static_cast<double>(m_plan.startNs) + n * m_plan.periodNs; }

private:
    enum class State { Idle, Waiting, Triggered, Done };
    void trigger(std::int64_t instant, bool rising, bool forced);

    AcquisitionPlan m_plan;
    State m_state = State::Idle;
    std::int64_t m_scanned = 0;
    std::int64_t m_events = 0;
    std::int64_t m_trigger = 0;
    std::int64_t m_wordsWritten = 0;
    bool m_pretriggerFull = false;
    bool m_forceRequested = false;
    bool m_forced = false;
    bool m_rising = false;
};

} // namespace corvanta::usbsim
