#pragma once
// The next capture a running device takes, read from its store while a page test keeps the event
// loop going: the store is marked first, so a capture already in it does not count.
#include "store/SharedMemControlHandle.h"
#include "store/StoreHandOver.h"

#include <QTest>

#include <functional>

namespace corvanta::testing {

// Marks the store (a time step no capture writes), waits for a capture written after the mark and
// hands it to `read` while the store is held for reading. False when the store could not be taken
// or no capture came within `timeoutMs`.
inline bool readNextCapture(SharedMemControlHandle* block, const std::function<void(const ValueChangeStore&)>& read,
                            int timeoutMs = 10000) {
    const bool marked = QTest::qWaitFor(
        [&] {
            if (!StoreHandOver::tryTakeForRead(block))
                return false;
            block->pSharedMem->TimeBase = -1.0;
            StoreHandOver::releaseAfterRead(block);
            return true;
        },
        5000);
    if (!marked)
        return false;
    return QTest::qWaitFor(
        [&] {
            if (!StoreHandOver::tryTakeForRead(block))
                return false;
            const ValueChangeStore& store = *block->pSharedMem;
            const bool fresh = store.TimeCount > 0 && store.TimeBase > 0.0;
            if (fresh)
                read(store);
            StoreHandOver::releaseAfterRead(block);
            return fresh;
        },
        timeoutMs);
}

} // namespace corvanta::testing
