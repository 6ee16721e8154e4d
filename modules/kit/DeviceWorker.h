#pragma once
#include "kernel/Event.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

namespace corvanta {

// One worker thread of a device module (an acquisition loop, a Run-key watch): a std::thread
// with a stop request that every wait of its body honours, a handshake that tells the starter
// when the body is at work, and a cooperative pause in place of suspending the thread.
//
// Controlled from one thread (the user-interface thread): start, stop, pause and resume. The body
// runs on the worker and uses the worker-side calls (markRunning, checkpoint, sleepMs, the stop
// event). Every wait of a body must be bounded or end on a stop request, so that stop() always
// returns: the destructor stops and joins.
class DeviceWorker {
public:
    using Body = std::function<void(DeviceWorker&)>;

    DeviceWorker();
    ~DeviceWorker();
    DeviceWorker(const DeviceWorker&) = delete;
    DeviceWorker& operator=(const DeviceWorker&) = delete;

    // ---- control side ----

    // Starts body on a new thread unless a thread is still alive (then false, nothing started).
    // A thread whose body has returned is joined first. The stop request and the pause are cleared.
    bool start(Body body);
    // True while the body has not returned.
    bool alive() const;
    // True while a started thread has not been joined (alive, or ended by itself).
    bool hasThread() const { return m_thread.joinable(); }
    // Waits up to timeoutMs (real time) until the body called markRunning (true, even when it has
    // ended since) or returned without it or was never started (false).
    bool waitRunning(int timeoutMs);
    // Asks the body to end; it sees the request at its next test or wait.
    void requestStop();
    // Requests the stop and waits until the thread has ended, up to timeoutMs (< 0: no limit),
    // letting the caller's messages flow meanwhile (WaitDispatch.h). True when no thread is left
    // (or none was started). A time-out leaves the thread to be joined by a later stop or the
    // destructor. Called on the worker itself it only requests the stop and returns true.
    bool stop(int timeoutMs = -1);
    // Cooperative pause: the body waits at its next checkpoint until resumed (or stopped).
    void pause();
    void resume();
    bool paused() const { return m_paused.load(); }
    // True while the body waits at its checkpoint for a resume: from then on it does nothing until
    // resumed or stopped (tests wait for it in place of a quiet while).
    bool heldAtCheckpoint() const { return m_held.load(); }
    bool onWorkerThread() const;

    // ---- worker side ----

    bool stopRequested() const { return m_stop.load(); }
    void markRunning();
    // Waits here while paused, until resumed or a stop is requested.
    void checkpoint();
    // Sleeps ms on the device clock. On a real clock the sleep ends early when a stop is requested
    // or when wake (if given) is set; wake stays set for the caller to see. On a virtual clock the
    // time moves on at once. False when a stop was requested.
    bool sleepMs(std::int64_t ms, Event* wake = nullptr);
    // Waits up to timeoutMs (real time) for event, consuming it. False on time-out or on a stop
    // request (the event is then not consumed).
    bool waitFor(Event& event, int timeoutMs);

    // How often the waits on an event look at the stop request.
    static constexpr int SliceMs = 5;

    // How many waits of waitRunning and stop in this process ran out their time without seeing the
    // body run or end: each one a body that hung, or a limit too short for it. Tests read it to
    // tell a start or a stop that saw its thread from one that gave up on it.
    static std::int64_t waitsRunOut();

private:
    void finished();
    // Waits on the worker's own condition up to ms for a stop request; true when one came.
    bool waitStop(int ms);

    std::thread m_thread;
    std::atomic<std::thread::id> m_threadId{};
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_paused{false};
    std::atomic<bool> m_held{false};
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_alive = false;
    bool m_running = false;
};

} // namespace corvanta
