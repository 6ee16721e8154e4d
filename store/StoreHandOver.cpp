/*
 * Hands a device's store between its writer and its readers through the handle's Exec and Done
 * events. A successful wait consumes the signal, so whoever holds one must set it again. Each
 * function checks the handle and the events it touches first, and returns false or does nothing
 * when any is null.
 */
#include "StoreHandOver.h"

#include "SharedMemControlHandle.h"

namespace corvanta::StoreHandOver {

void makeFree(SharedMemControlHandle* handle) {
    if (!handle || !handle->hExecEvent || !handle->hDoneEvent)
        return;
    // Done is set before Exec, the same order as releaseAfterRead, so whoever takes Exec next
    // already finds Done set.
    handle->hDoneEvent->set();
    handle->hExecEvent->set();
}

bool takeForWrite(SharedMemControlHandle* handle, int timeoutMs) {
    return handle && handle->hExecEvent && handle->hExecEvent->wait(timeoutMs);
}

void publish(SharedMemControlHandle* handle) {
    if (!handle || !handle->hExecEvent || !handle->hDoneEvent)
        return;
    handle->hDoneEvent->reset();
    handle->hExecEvent->set();
}

bool waitReadDone(SharedMemControlHandle* handle, int timeoutMs) {
    if (!handle || !handle->hDoneEvent)
        return false;
    const bool arrived = handle->hDoneEvent->wait(timeoutMs);
    // Done is set again whether the wait succeeded or timed out, so a later takeForCopy can pass
    // its first wait.
    handle->hDoneEvent->set();
    return arrived;
}

bool tryTakeForRead(SharedMemControlHandle* handle) {
    // A zero wait fails at once while the writer or another reader holds the token.
    return handle && handle->hExecEvent && handle->hExecEvent->wait(0);
}

bool takeForCopy(SharedMemControlHandle* handle, int timeoutMs) {
    if (!handle || !handle->hExecEvent || !handle->hDoneEvent)
        return false;
    if (!handle->hDoneEvent->wait(timeoutMs))
        return false;
    if (handle->hExecEvent->wait(timeoutMs))
        return true;
    // Exec did not come in time, so the Done consumed above is set again and nothing stays held.
    handle->hDoneEvent->set();
    return false;
}

bool tryTakeBoth(SharedMemControlHandle* handle) {
    if (!handle || !handle->hExecEvent || !handle->hDoneEvent)
        return false;
    if (!handle->hExecEvent->wait(0))
        return false;
    if (handle->hDoneEvent->wait(0))
        return true;
    handle->hExecEvent->set(); // ours: give it back
    return false;
}

void releaseAfterRead(SharedMemControlHandle* handle) {
    if (!handle || !handle->hExecEvent || !handle->hDoneEvent)
        return;
    handle->hDoneEvent->set();
    handle->hExecEvent->set();
}

void handBackUnread(SharedMemControlHandle* handle) {
    if (handle && handle->hDoneEvent)
        handle->hDoneEvent->set();
}

} // namespace corvanta::StoreHandOver
