#pragma once

namespace corvanta {

class DeviceWorker;

// What the watch of an instrument's hardware Run key asks of the instrument, on the watch thread.
class RunKeySteps {
public:
    virtual ~RunKeySteps() = default;
    // Opens the instrument for the watch. False ends the watch (the step has set the connect status).
    virtual bool openForWatch() = 0;
    // How many rounds the instrument takes to settle after it was opened, in which the key is not
    // read (RunKeyWatch::SettleRounds unless a model needs none).
    virtual int settleRounds() const;
    // One of those rounds (a reset). False: it failed.
    virtual bool settleRound() = 0;
    // 1 when the key was pressed, 0 when not, -1 when the instrument did not answer.
    virtual int readRunKey() = 0;
    // True when a pressed key is to start a run now (a page to run it, the key set to run/stop).
    virtual bool keyStartsRun() = 0;
    // The key was pressed: close the instrument and ask for the run. The watch ends.
    virtual void runKeyPressed() = 0;
    // The instrument failed (connect status); the watch then closes it and ends.
    virtual void watchFailed() = 0;
    virtual void closeWatch() = 0;
};

// The watch of the Run key while no acquisition runs: every RoundMs the instrument is reset for
// the first settleRounds() rounds, afterwards its key is read (and the watch pauses another roundMs
// after each read). It ends on a stop request, on a failure, or after a press that starts a run.
class RunKeyWatch {
public:
    static constexpr int RoundMs = 100;
    static constexpr int SettleRounds = 10;

    explicit RunKeyWatch(RunKeySteps& steps) : m_steps(steps) {}
    // The thread body.
    void run(DeviceWorker& worker);

private:
    RunKeySteps& m_steps;
};

} // namespace corvanta
