#pragma once
// The main window's part in a stream that loses records, played the same way for every streaming
// module on the virtual clock: the samples fed so far drawn, then the store kept while the
// instrument's FIFO overflows (the acquisition thread cannot read it meanwhile), then drawn pass
// by pass again.
#include "kit/testing/HangGuard.h"
#include "messages/Messages.h"
#include "messages/RecordingMessageSink.h"
#include "store/SharedMemControlHandle.h"
#include "store/StoreHandOver.h"
#include "usb/Clock.h"
#include "usb/sim/ScopeInstrument.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>

namespace corvanta::testing {

// The main window's look at each capture a recording sink is told of: waits (until a limit only a
// hang reaches) for the next new-data message, then takes the store for reading (the caller gives it back).
// False when none came or the store could not be had.
inline std::function<bool()> takeEachCapture(RecordingMessageSink& sink, SharedMemControlHandle* block) {
    auto announced = std::make_shared<std::size_t>(0);
    return [&sink, block, announced] {
        using namespace std::chrono_literals;
        if (!sink.waitFor(WMU_DEVICE_NEW_DATA, *announced + 1))
            return false;
        ++*announced;
        const auto end = std::chrono::steady_clock::now() + corvanta::test::kHangGuard;
        while (!StoreHandOver::tryTakeForRead(block)) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            std::this_thread::sleep_for(1ms);
        }
        return true;
    };
}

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

// With the device streaming: lets its instrument give `records` samples (limitStream) and moves
// the clock on by them, then draws each capture announced (draw(): the main window's read of the
// store, giving the store's end time) until the store ends after them. Meanwhile the clock moves on
// a sample at a time: a stream that began late (its thread programmed the instrument after the
// clock moved) has not given them all yet. False when the store did not end there before a limit
// that only a hang reaches.
template <class Draw>
bool drawWhenFed(usbsim::ScopeInstrument& instrument, RecordingMessageSink& sink, std::int64_t periodNs,
                 std::int64_t records, Draw&& draw) {
    using namespace std::chrono_literals;
    instrument.limitStream(records);
    deviceSleepMs(records * periodNs / 1'000'000);
    const auto end = std::chrono::steady_clock::now() + corvanta::test::kHangGuard;
    while (std::chrono::steady_clock::now() <= end) {
        if (sink.waitFor(WMU_DEVICE_NEW_DATA, 1, 10ms) && draw() == records * periodNs)
            return true;
        deviceSleepMs(periodNs / 1'000'000);
        std::this_thread::sleep_for(1ms);
    }
    return false;
}

} // namespace corvanta::testing
