#pragma once

namespace corvanta {

// Makes every wait of the module kit (WaitDispatch.h) keep the window's messages flowing when it
// runs on the window's thread: the display hands a device's store back only on that thread, the
// window repaints, timers fire and device threads' posted messages are handled while a save, an
// auto-set or a stopping device waits. A sleep that lets no timers through
// (WaitFlow::NoTimers: a procedure's) leaves them for later. User input (clicks, keys, a close
// from the window manager) waits until the wait is over, so the work in progress is not re-entered
// by the user; commands that arrive as posted messages check insideDispatchingWait() and wait their
// turn.
//
// The program installs it once at start-up; a test makes one for its own run. Only one lives at a
// time; its destructor removes it.
class UiWaitPump {
public:
    UiWaitPump();
    ~UiWaitPump();
    UiWaitPump(const UiWaitPump&) = delete;
    UiWaitPump& operator=(const UiWaitPump&) = delete;
};

} // namespace corvanta
