#pragma once

struct SharedMemControlHandle;

// The hand-over of a device's store between its writer (the acquisition thread) and its readers
// (the main frame with its render workers, the snapshot copy, the pattern finder).
//
// Exec is a token: whoever waits on it successfully (the auto-reset consumes it) owns the store
// until it sets Exec again. Only the owner ever sets Exec, so there is one owner at a time: a
// failed or timed-out wait never sets Exec, it waits again (the token is with someone who will
// give it back). Done is the reader's "finished drawing" handshake.
//
// Writer, per capture:
//     while (!takeForWrite(h, 1000)) { if (stopping) return; }
//     ... write the capture ...
//     publish(h);            // Done reset, Exec given back
//     post WMU_DEVICE_NEW_DATA;
//     if (!waitReadDone(h, timeout)) ...  // a late reader still owns Exec: nothing more to do
// Main frame, on new data:
//     if (!tryTakeForRead(h)) { handBackUnread(h); skip the redraw; }
//     ... draw ...
//     releaseAfterRead(h);   // Done, then Exec
// Pattern finder: tryTakeBoth / releaseAfterRead.
namespace corvanta::StoreHandOver {

// Makes the store free: sets Done and Exec. Called once when the device's signals are built.
void makeFree(SharedMemControlHandle* handle);

// Writer: waits up to timeoutMs (< 0 for ever) for Exec. True when the token is now held.
bool takeForWrite(SharedMemControlHandle* handle, int timeoutMs);

// Writer, holding the token after writing a capture: resets Done, then gives Exec back. Done is
// reset first, so a reader that takes the token at once and finishes is never missed.
void publish(SharedMemControlHandle* handle);

// Writer, after announcing a capture: waits up to timeoutMs for Done. When it arrives Done is set
// again (the store is idle and drawn; the snapshot copy waits for that). On a time-out Done is
// set, Exec is not touched (the reader that still has it gives it back). True when Done arrived.
bool waitReadDone(SharedMemControlHandle* handle, int timeoutMs);

// Reader: takes Exec without waiting. True when the token is now held.
bool tryTakeForRead(SharedMemControlHandle* handle);

// Blocking reader (the snapshot copy): waits for Done, then for Exec, each up to timeoutMs. True
// when the token is held; on failure nothing is held (a Done taken is given back).
bool takeForCopy(SharedMemControlHandle* handle, int timeoutMs);

// Reader that must not disturb a capture in progress (the pattern finder): takes Exec and Done
// without waiting. True when both are held; otherwise nothing is held.
bool tryTakeBoth(SharedMemControlHandle* handle);

// Reader, holding the token: sets Done, then gives Exec back.
void releaseAfterRead(SharedMemControlHandle* handle);

// Reader to whom a capture was announced but who cannot take the store (another reader has the
// token): tells the writer at once that it may go on (Done), as if the capture had been shown, so
// that the writer does not wait out its time for it. Exec is not touched: its holder gives it back.
void handBackUnread(SharedMemControlHandle* handle);

} // namespace corvanta::StoreHandOver
