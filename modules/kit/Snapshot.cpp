/*
 * Keeps a second copy of the capture store. CreateSharedSaveMem maps and resets it. startCopy runs
 * a detached worker that waits for the device's Done and Exec events, copies the capture with
 * copyCapture, posts WMU_SNAPSHOT_SAVED to the page and sets both events again. The caller reads
 * the outcome from the shared SnapshotCopy flags, and setting abandoned stops a worker that is
 * still waiting.
 */
#include "Snapshot.h"

#include "ModuleHost.h"

#include "kernel/Event.h"
#include "kernel/KernelObjects.h"
#include "messages/Messages.h"
#include "store/KernelObjectNames.h"
#include "store/SharedMemControlHandle.h"

#include <algorithm>
#include <thread>

namespace corvanta::snapshot {

int CreateSharedSaveMem(SharedMemControlHandle* handle) {
    if (!handle)
        return 0;
    auto mapping = KernelObjects::createMapping(
        DeviceNames::objectName(handle->strPrefixName, DeviceNames::SharedSaveMemSuffix), ValueChangeStore::Bytes);
    // A mapping smaller than the store is refused, so later copies into it stay inside it.
    if (!mapping || !mapping->data() || mapping->size() < ValueChangeStore::Bytes)
        return 0;
    handle->hSharedSaveMem = std::move(mapping);
    handle->pSharedSaveMem = static_cast<ValueChangeStore*>(handle->hSharedSaveMem->data());
    ValueChangeStore* snap = handle->pSharedSaveMem;
    snap->TimeWriteCount = 0;
    snap->ValueWriteCount = 0;
    snap->TimeCount = 0;
    snap->ReadTimeIndex = 0;
    snap->EndTime = 0;
    snap->FirstValueIndex[0] = 0;
    snap->TimeBase = 0.0;
    return 1;
}

void copyCapture(const ValueChangeStore& from, ValueChangeStore& to) {
    to.TimeBase = from.TimeBase;
    // TimeCount is clamped to the table, and n + 1 entries are copied because FirstValueIndex[n]
    // gives the number of values. With TimeCount 3 and FirstValueIndex 0 2 5 7, four entries each
    // and seven values are copied.
    const std::int64_t n = std::clamp<std::int64_t>(from.TimeCount, 0, ValueChangeStore::MaxTimeRecords);
    std::copy_n(from.ChangeTime, n + 1, to.ChangeTime);
    std::copy_n(from.FirstValueIndex, n + 1, to.FirstValueIndex);
    to.TimeCount = n;
    to.EndTime = from.EndTime;
    const std::int64_t m = std::clamp<std::int64_t>(from.FirstValueIndex[n], 0, ValueChangeStore::ValueSlots);
    std::copy_n(from.ValueSourceId, m, to.ValueSourceId);
    std::copy_n(from.ValueLevel, m, to.ValueLevel);
}

namespace {

// The worker's own view of the device: shares of the two events and both mappings.
struct CopyJob {
    SharedMemControlHandle view;
    MessageTarget page;
    std::shared_ptr<SnapshotCopy> state;
};

// Waits for an event in slices until it comes or the copy is abandoned.
bool waitFor(Event& event, const SnapshotCopy& state) {
    // Waits in slices so that abandoned is checked between them; false once it is set.
    while (!state.abandoned) {
        if (event.wait(CopyWaitSliceMs))
            return true;
    }
    return false;
}

void copyProc(std::unique_ptr<CopyJob> job, SnapshotCopy& state) {
    SharedMemControlHandle& h = job->view;
    if (waitFor(*h.hDoneEvent, state)) {
        if (waitFor(*h.hExecEvent, state)) {
            copyCapture(*h.pSharedMem, *h.pSharedSaveMem);
            state.copied = true;
            ModuleHost::postTo(job->page, WMU_SNAPSHOT_SAVED, 0, 0);
            // Each event is set again after the worker waited for it, Exec first; Done is set even
            // when the wait for Exec was abandoned.
            h.hExecEvent->set();
        }
        h.hDoneEvent->set();
    }
}

} // namespace

std::shared_ptr<SnapshotCopy> startCopy(SharedMemControlHandle* handle, MessageTarget page) {
    if (!handle || !handle->pSharedMem || !handle->pSharedSaveMem || !handle->hExecEvent || !handle->hDoneEvent ||
        !handle->hSharedMem || !handle->hSharedSaveMem)
        return nullptr;
    auto state = std::make_shared<SnapshotCopy>();
    auto job = std::make_unique<CopyJob>();
    job->view.hExecEvent = handle->hExecEvent;
    job->view.hDoneEvent = handle->hDoneEvent;
    job->view.hSharedMem = handle->hSharedMem;
    job->view.pSharedMem = handle->pSharedMem;
    job->view.hSharedSaveMem = handle->hSharedSaveMem;
    job->view.pSharedSaveMem = handle->pSharedSaveMem;
    job->page = page;
    job->state = state;
    try {
        std::thread([job = std::move(job)]() mutable {
            SnapshotCopy& s = *job->state;
            // copyProc consumes the job and its share of the state; this share keeps the state
            // alive so that finished can still be written.
            const std::shared_ptr<SnapshotCopy> keep = job->state;
            copyProc(std::move(job), s);
            s.finished = true;
        }).detach();
    } catch (...) {
        return nullptr;
    }
    return state;
}

} // namespace corvanta::snapshot
