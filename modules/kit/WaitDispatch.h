#pragma once
#include <functional>

namespace corvanta {

class Event;

// Waits of the user-interface thread that must keep its messages flowing: a device thread that
// is being stopped may still wait for the main frame to finish drawing its last capture, and the
// frame draws on the user-interface thread.
//
// The program installs a dispatcher at start-up that handles the calling thread's pending messages
// (the Qt event loop's pending events when called on the user-interface thread, nothing
// elsewhere). Without one the waits below simply wait.
void setWaitDispatcher(std::function<void()> dispatcher);

// True while the calling thread runs the dispatcher from inside one of the waits below: the code
// that handles a message now runs in the middle of another piece of work (a save, an auto-set, a
// device being stopped). Commands that change the device list or the document check it and wait
// their turn.
bool insideDispatchingWait();

// Calls attempt(sliceMs) until it returns true or timeoutMs (< 0: no limit) has passed, running
// the dispatcher between attempts. Each attempt should wait at most sliceMs. True when an attempt
// succeeded.
bool waitDispatching(const std::function<bool(int sliceMs)>& attempt, int timeoutMs);

// Waits for the event (consuming it when it is an auto-reset event) while the caller's messages
// flow; timeoutMs < 0 waits without limit. TRUE (1) when it was signalled, FALSE on a time-out or
// a null event.
int WaitForEventObject(Event* event, int timeoutMs = -1);

} // namespace corvanta
