#pragma once
#include <cstdint>
#include <functional>

namespace corvanta {

class Event;

// Waits of the user-interface thread that must keep its messages flowing: a device thread that
// is being stopped may still wait for the main frame to finish drawing its last capture, and the
// frame draws on the user-interface thread; and a window that does not paint for seconds looks
// hung.

// What the window's thread handles between the slices of a wait or a sleep. The user's input waits
// in every case.
enum class WaitFlow {
    // Nothing: a sleep is one pause. A sleep's default, since most device work on the window's
    // thread (a device being closed, settings being applied) must not be re-entered halfway.
    None,
    // Posted messages, timers and painting.
    Messages,
    // Posted messages and painting, no timers: a procedure that drives its instrument from the
    // window's thread keeps the timers of the instrument's page from driving it in between.
    NoTimers,
};

// The program installs a dispatcher at start-up that handles the calling thread's pending messages
// as the flow says (the Qt event loop's pending events when called on the user-interface thread)
// and returns true; on a thread whose messages it does not handle it does nothing and returns
// false. Without one the waits below simply wait.
void setWaitDispatcher(std::function<bool(WaitFlow)> dispatcher);

// True while the calling thread runs the dispatcher from inside one of the waits below: the code
// that handles a message now runs in the middle of another piece of work (a save, an auto-set, a
// device being stopped). Commands that change the device list or the
// document check it and wait their turn.
bool insideDispatchingWait();

// Lets the calling thread's pending messages through once, as a wait lets `flow` through: for the
// moment just before a piece of work that waits (a window shown so that it paints first), which the
// work's own waits continue. False when no dispatcher serves the thread.
bool dispatchOnce(WaitFlow flow);

// Calls attempt(sliceMs) until it returns true or timeoutMs (< 0: no limit) has passed, running
// the dispatcher between attempts. Each attempt should wait at most sliceMs. True when an attempt
// succeeded.
bool waitDispatching(const std::function<bool(int sliceMs)>& attempt, int timeoutMs);

// Waits for the event (consuming it when it is an auto-reset event) while the caller's messages
// flow; timeoutMs < 0 waits without limit. TRUE (1) when it was signalled, FALSE on a time-out or
// a null event.
int WaitForEventObject(Event* event, int timeoutMs = -1);

// A pause of ms milliseconds on the devices' clock (deviceSleepMs). Inside a SleepFlowScope on a
// thread the dispatcher serves, the pause is taken in short slices with the dispatcher between
// them, letting through what the scope says; elsewhere it is one pause. Every pause of a device's
// work that may run on the window's thread (opening and powering an instrument, a procedure's
// polls) is taken here, so that the work that needs the window alive (a procedure with its wait
// window, a document being opened) can say so with a scope.
void sleepDispatching(std::int64_t ms);

// A wait that lets through what the calling thread's sleeps let through (SleepFlowScope): attempt
// is called with slices of at most 10 ms and the dispatcher runs between them; with no scope it is
// one attempt of the whole time. For the waits of a device's work on another of its threads (a
// worker opening and powering the instrument) that the sleeps' work waits for. True when an
// attempt succeeded.
bool waitLikeSleeps(const std::function<bool(int sliceMs)>& attempt, int timeoutMs);

// For as long as it lives, the calling thread's sleeps (sleepDispatching) let `flow` through; the
// flow in place before comes back when it ends. Without one a thread's sleeps let nothing through.
class SleepFlowScope {
public:
    explicit SleepFlowScope(WaitFlow flow);
    ~SleepFlowScope();
    SleepFlowScope(const SleepFlowScope&) = delete;
    SleepFlowScope& operator=(const SleepFlowScope&) = delete;

private:
    WaitFlow m_outer;
};

// For as long as it lives, the device set is being changed on the window's thread: devices are
// being made and read from a document while the sleeps of their power-ups let the window's
// messages through. A listed device may then be half-read (its labels being replaced, its store
// being filled), so what the window does in between keeps off the devices: the main frame and the
// panes hold back their device messages and timers' device work until the change is over, and only
// show what they have drawn.
class DeviceSetChangeScope {
public:
    DeviceSetChangeScope();
    ~DeviceSetChangeScope();
    DeviceSetChangeScope(const DeviceSetChangeScope&) = delete;
    DeviceSetChangeScope& operator=(const DeviceSetChangeScope&) = delete;
};

// True while a DeviceSetChangeScope lives (on any thread).
bool deviceSetChanging();

} // namespace corvanta
