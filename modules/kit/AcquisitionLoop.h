#pragma once
#include <atomic>
#include <cstdint>

struct SharedMemControlHandle;

namespace corvanta {

class DeviceWorker;
class Event;
class RegisterProtocol;

// The steps of one instrument's acquisition as an AcquisitionLoop drives them, all on the
// acquisition thread. A step that fails has already set the device's connect status; the loop
// then ends the acquisition.
class AcquisitionSteps {
public:
    enum class Poll {
        Waiting,   // nothing yet: poll again
        Ready,     // a capture (or streamed data) is waiting to be read
        Reprogram, // a setting changed: abandon this capture and program the instrument again
        Failed,    // the instrument did not answer
    };

    virtual ~AcquisitionSteps() = default;

    // Opens, resets, programs and starts the instrument. False ends the acquisition at once.
    virtual bool beginAcquisition(DeviceWorker& worker) = 0;
    // Before the first poll: the poll interval, the store reset of a streaming mode ...
    virtual void prepareAcquisition(DeviceWorker& worker) {}
    // At the start of each poll phase (per capture).
    virtual void startPolling() {}
    // One poll, with its pause before the next one (worker.sleepMs).
    virtual Poll pollCapture(DeviceWorker& worker) = 0;
    // Reads the capture and writes it into the store; runs while the loop holds the store's Exec
    // token. False when the instrument failed (the store must then hold the last good capture).
    virtual bool readCapture(DeviceWorker& worker) = 0;
    // The main program has shown the capture.
    virtual void captureShown() {}
    // True when a run takes one capture only.
    virtual bool singleCapture() const = 0;
    // The single capture has been handed over (a sound, ...).
    virtual void singleCaptureTaken() {}
    // After each hand-over (the status read). False ends the acquisition.
    virtual bool afterCapture() = 0;
    // True when the instrument goes on streaming without a restart (and nothing is to be
    // reprogrammed): the loop polls again at once.
    virtual bool streamsOn() const { return false; }
    // Starts the next capture, programming the instrument first when a setting changed (the step
    // decides from its own events). False ends the acquisition.
    virtual bool restartCapture(DeviceWorker& worker, bool reprogramMarked) = 0;
    // Stops and closes the instrument. singleDone: the run ended after its single capture.
    virtual void endAcquisition(bool singleDone) = 0;

protected:
    // True when the device's reconfigure event is set (a setting changed); the event stays set,
    // so that the restart reprograms the instrument by it. False without an event.
    static bool reconfigSignalled(Event* reconfig);
    // One poll of a streaming capture (the FIFO run): Reprogram when a setting changed, Ready when
    // the FIFO holds data, else Waiting after a short pause; Failed when the FIFO state could not
    // be read (the step then sets the connect status).
    static Poll pollFifoStream(DeviceWorker& worker, RegisterProtocol& registers, Event* reconfig);
    // The pause between two looks at an empty FIFO.
    static constexpr int FifoPollMs = 1;
};

// How long an acquisition waits between two polls of a capture under way, in ms: a fifth of the
// capture's duration (samples at sampleRateHz, in whole ms, then divided by 5), at least 1; 1 without
// a sample rate.
int acquisitionPollIntervalMs(std::int64_t samples, double sampleRateHz);

// How long the hand-over waits for the main program. Every wait also ends on a stop request.
struct HandOverTimeouts {
    int takeStoreMs = 5000; // for the Exec token before a capture is written; then the capture is dropped
    int shownMs = 10000;    // for Done after a capture was announced
    // A stop lets a Done wait under way go on this long: enough for a pane render to finish, short
    // enough that stopping every device one after another stays prompt.
    int stopGraceMs = 250;
};

// The acquisition loop every sampled module runs on its acquisition thread: poll until a capture
// is ready, take the store's Exec token, read the capture into the store, give the token back,
// announce the capture to the main window (WMU_DEVICE_NEW_DATA, wParam 1, lParam the control
// block: an index would name another device once a removal has renumbered the list), wait until it has been shown, restart; until a stop, a single capture or a failure.
//
// The hand-over keeps the store's token rules: the token is taken only by a successful wait and
// given back on every way out, a timed-out wait never gives it out (a late reader gives it back
// itself), and a store that cannot be had in time costs that one capture, never a deadlock. A
// stop request ends every wait; one during the wait for the shown capture lets that wait finish
// within stopGraceMs.
class AcquisitionLoop {
public:
    struct Counts {
        std::int64_t written = 0;   // captures written into the store
        std::int64_t announced = 0; // ... and announced to the main window
        std::int64_t shown = 0;     // Done arrived
        std::int64_t dropped = 0;   // the store could not be had
    };

    // pauseRequest (may be null): a pause in ms that a step asked for while it held the store
    // (a stream's redraw); the loop takes it after the hand-over, with the store given back.
    // streaming (may be null): what the steps' streamsOn() last answered, for other threads to
    // read while the run goes on: set once the instrument has started and after each restart,
    // false once the run has ended. A run that streams fills the store from an empty one, so
    // whoever stops it can tell that a new run would empty the store again.
    AcquisitionLoop(SharedMemControlHandle* handle, AcquisitionSteps& steps, const HandOverTimeouts& timeouts,
                    std::atomic<int>* pauseRequest = nullptr, std::atomic<bool>* streaming = nullptr);

    // The thread body.
    void run(DeviceWorker& worker);
    const Counts& counts() const { return m_counts; }

private:
    AcquisitionSteps::Poll pollUntilDone(DeviceWorker& worker);
    // Hand-over of one capture; false when reading it failed.
    bool handOver(DeviceWorker& worker, bool& singleDone);
    bool waitShown(DeviceWorker& worker);
    // The steps' streamsOn(), also told to streaming.
    bool streamsOn();

    SharedMemControlHandle* m_handle;
    AcquisitionSteps& m_steps;
    HandOverTimeouts m_timeouts;
    std::atomic<int>* m_pauseRequest;
    std::atomic<bool>* m_streaming;
    Counts m_counts;
};

} // namespace corvanta
