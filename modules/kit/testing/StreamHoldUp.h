#pragma once
// The main window's part in a stream that loses records, played the same way for every streaming
// module on the virtual clock: the samples fed so far drawn, then the store kept while the
// instrument's FIFO overflows (the acquisition thread cannot read it meanwhile), then drawn pass
// by pass again.
#include "store/SharedMemControlHandle.h"
#include "store/StoreHandOver.h"
#include "usb/Clock.h"
#include "usb/sim/ScopeInstrument.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>

namespace corvanta::testing {

// With the device streaming and its instrument limited to `fed` records (limitStream): waits for
// the store that ends after them and keeps it (the thread then waits for it) until the instrument
// has taken sample `heldUntil`, gives it back, and draws every pass (a second of the clock between
// them) until the instrument has taken sample `until`. takeNext waits for the next new-data message
// and takes the store for reading (false when none came). The caller stops the run.
inline ::testing::AssertionResult holdUpTheStream(usbsim::ScopeInstrument& instrument, SharedMemControlHandle* block,
                                                  std::int64_t periodNs, const std::function<bool()>& takeNext,
                                                  std::int64_t fed, std::int64_t heldUntil, std::int64_t until) {
    const std::int64_t T = periodNs;
    const auto sampleNow = [&] {
        return instrument.streamRecordAt(static_cast<double>(deviceClock()->nowNs()) * 1e-9);
    };
    deviceSleepMs(fed * T / 1'000'000);
    for (;;) {
        if (!takeNext())
            return ::testing::AssertionFailure() << "no store after " << fed << " samples";
        if (block->pSharedMem->EndTime == fed * T)
            break;
        StoreHandOver::releaseAfterRead(block);
    }
    // Drawn, and kept: the thread goes on to its next pass and waits for the store there.
    instrument.limitStream(-1);
    block->hDoneEvent->set();
    const std::int64_t heldFrom = sampleNow();
    if (heldFrom >= heldUntil)
        return ::testing::AssertionFailure() << "the store was taken at sample " << heldFrom;
    deviceSleepMs((heldUntil - heldFrom) * T / 1'000'000);
    StoreHandOver::releaseAfterRead(block);
    while (sampleNow() < until) {
        if (!takeNext())
            return ::testing::AssertionFailure() << "no store after the hold-up, at sample " << sampleNow();
        StoreHandOver::releaseAfterRead(block);
        deviceSleepMs(1000);
    }
    return ::testing::AssertionSuccess();
}

} // namespace corvanta::testing
