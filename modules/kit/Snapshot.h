#pragma once
#include "messages/MessageSink.h"

#include <atomic>
#include <memory>

struct SharedMemControlHandle;
struct ValueChangeStore;

// A device's snapshot: a frozen copy of one capture in a second store of the same layout (the
// mapping named by the device's prefix followed by "SharedSaveMem"), which the panes draw in grey
// under the live capture while the control block's bShowSnapshot and bSnapshotValid are both set.
// The mapping stays until the device manager closes the control block.
namespace corvanta::snapshot {

// Creates the device's snapshot mapping (or opens it when one of that name exists), maps it into
// pSharedSaveMem and empties it (the counters, the read index, the end time, the first closing
// index and the time base; the data regions stay as they are). 1 on success; 0 (nothing kept)
// when the mapping cannot be had.
int CreateSharedSaveMem(SharedMemControlHandle* handle);

// Copies the used part of a store: its time base, time records 0..TimeCount (the last one the
// closing entry) with their first-value indices, TimeCount and EndTime, and the value records
// below the closing index. Counts beyond the store's capacity are cut to it. Nothing else changes.
void copyCapture(const ValueChangeStore& from, ValueChangeStore& to);

// One copy under way on a worker thread of its own, as its owner (the page) and the worker share it.
struct SnapshotCopy {
    std::atomic<bool> abandoned{false}; // set by the owner: stop waiting and copy nothing
    std::atomic<bool> copied{false};    // the capture was copied (and WMU_SNAPSHOT_SAVED posted)
    std::atomic<bool> finished{false};  // the worker has given everything back and ended
};

// How long the worker waits in one go before it looks whether it was abandoned.
inline constexpr int CopyWaitSliceMs = 100;

// Starts the worker that copies the device's next whole capture into its snapshot (the mapping
// must exist). It takes the store the way the acquisition and the renderer hand it over: Done
// first, then Exec, so it copies only a capture that is written and drawn, and while it holds both
// the acquisition cannot write the next one. It waits until then, however long that is, unless
// abandoned. After the copy it posts WMU_SNAPSHOT_SAVED to the page, then gives Exec and Done
// back. The worker holds its own shares of the events and both mappings, so removing the device
// while it waits frees nothing under it. Null when the mapping or the events are missing, or no
// thread could be started.
std::shared_ptr<SnapshotCopy> startCopy(SharedMemControlHandle* handle, MessageTarget page);

} // namespace corvanta::snapshot
