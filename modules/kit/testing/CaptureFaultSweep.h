#pragma once
// Faults injected at every call of one single capture of an instrument, one run per call: the
// instrument unplugged as the call arrives, the call failing once, and each bulk read delivering too
// little. The module's test says how its device runs a single capture and what it shows; the sweep
// checks that every run ends by itself and its stop sees the thread end, that a run which showed no new capture
// reports the instrument lost, that the store (and a document) keeps the last capture shown, and
// that the instrument, plugged in again, is found again and captures.
#include "io/ByteReader.h"
#include "io/ByteWriter.h"
#include "kit/DeviceWorker.h"
#include "kit/testing/HangGuard.h"
#include "messages/Messages.h"
#include "messages/RecordingMessageSink.h"
#include "store/DeviceCodes.h"
#include "store/SharedMemControlHandle.h"
#include "store/StoreHandOver.h"
#include "store/tests/StoreChecks.h"
#include "usb/sim/FaultInjector.h"
#include "usb/sim/Instrument.h"
#include "usb/sim/SimBus.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace corvanta::testing {

struct CaptureFaultHooks {
    // Keeps everything but the acquisition away from the instrument (the Run-key watch), so that
    // the calls counted are the capture's.
    std::function<void()> quiet;
    // Starts a single capture and waits until the run has ended, showing what it announces as the
    // main frame does. False when the run did not end in time; a run that cannot start has ended.
    std::function<bool()> singleCapture;
    // Captures shown so far.
    std::function<int()> shown;
    // Stops the device's threads (Stop_Thread_Device(0)).
    std::function<void()> stop;
    std::function<int()> runStatus;
    std::function<int()> connectStatus;
    // The store holds the last capture shown, whole and free, and a document section saved from the
    // device reads back to it.
    std::function<::testing::AssertionResult()> keepsLastShown;
    // The hot-plug poll (CheckThisDeviceChange).
    std::function<void()> checkChange;
    // Where the test's main frame shows captures on a thread of its own: waits until it has
    // finished with every capture announced so far (the store given back); false when it did not
    // within its limit. A frame that shows on the test's thread has finished when the run has, and
    // leaves it unset.
    std::function<bool()> frameFinished;
};

// The main frame as a sweep's test plays it: it shows every capture a device announces
// (WMU_DEVICE_NEW_DATA in the sink), taking the store's token, keeping its records and giving the
// token back.
struct ShowingFrame {
    ShowingFrame(RecordingMessageSink& s, SharedMemControlHandle* b) : sink(s), block(b) {}

    RecordingMessageSink& sink;
    SharedMemControlHandle* block;
    std::vector<StoreRecord> lastShown;
    int shown = 0;
    std::size_t announced = 0;

    // Shows every capture announced until done() holds or running() no longer does; false when
    // neither came within the limit.
    bool showUntil(const std::function<bool()>& done, const std::function<bool()>& running,
                   std::chrono::milliseconds limit = corvanta::test::kHangGuard) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (!done() && running()) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            if (sink.count(WMU_DEVICE_NEW_DATA) > announced && StoreHandOver::tryTakeForRead(block)) {
                ++announced;
                lastShown = storeRecords(*block->pSharedMem);
                ++shown;
                StoreHandOver::releaseAfterRead(block);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    // After the test stopped a run: the run may have read once more, and announced it, before it
    // saw the stop. What the store holds now is what the next redraw shows, and those announcements
    // are answered by it (else the next run would take one as its own capture).
    void showAfterStop() {
        lastShown = storeRecords(*block->pSharedMem);
        announced = sink.count(WMU_DEVICE_NEW_DATA);
    }
};

// leastCalls and leastBulkReads: how many calls and bulk reads the run makes at least, so that a
// sweep that stops early is seen.
// The hooks every instrument module fills alike (all but singleCapture and shown): its device's
// own calls, and the store and a document compared with lastShown(), the records of the last capture
// shown. The document is read into reader, a device of the module that reaches no instrument.
template <class App>
CaptureFaultHooks instrumentHooks(App& app, SharedMemControlHandle* block, App& reader,
                                  SharedMemControlHandle* readerBlock,
                                  std::function<std::vector<StoreRecord>()> lastShown) {
    CaptureFaultHooks hooks;
    hooks.quiet = [&app] { app.Stop_Thread_ReadExtKey(); };
    hooks.stop = [&app] { app.Stop_Thread_Device(0); };
    hooks.runStatus = [&app] { return app.GetThisDeviceRunStatus(); };
    hooks.connectStatus = [&app] { return app.GetThisDeviceConnectStatus(); };
    hooks.checkChange = [&app] { app.CheckThisDeviceChange(); };
    hooks.keepsLastShown = [&app, block, &reader, readerBlock, lastShown]() -> ::testing::AssertionResult {
        const std::vector<StoreRecord> shown = lastShown();
        if (storeRecords(*block->pSharedMem) != shown)
            return ::testing::AssertionFailure() << "the store lost the last capture shown";
        if (const auto sound = storeInvariantsHold(*block->pSharedMem); !sound)
            return sound;
        if (!StoreHandOver::tryTakeForRead(block))
            return ::testing::AssertionFailure() << "the store is not free";
        StoreHandOver::releaseAfterRead(block);
        auto writer = io::ByteWriter::toMemory();
        auto section = io::ByteReader::fromBuffer(
            app.SaveThisDeviceToFile(writer, block, 0) ? writer.takeData() : std::vector<std::uint8_t>());
        if (reader.ReadThisDeviceFromFile(section, readerBlock) != 1 || storeRecords(*readerBlock->pSharedMem) != shown)
            return ::testing::AssertionFailure() << "a document does not keep the last capture shown";
        return ::testing::AssertionSuccess();
    };
    return hooks;
}

// After a run of the sweep has ended: the device's stop sees its thread end, a faulted run that showed no new
// capture has lost the instrument, and, once the frame has finished with what was announced, the
// store holds the last capture shown and is free. The device's stop joins its threads, but the
// frame gives the store back on its own thread: Done first, which ends the run, then Exec.
inline void checkEndedRun(const CaptureFaultHooks& hooks, bool hit, int shownBefore) {
    const std::int64_t runOut = DeviceWorker::waitsRunOut();
    hooks.stop();
    EXPECT_EQ(DeviceWorker::waitsRunOut(), runOut) << "the stop gave up on its thread";
    EXPECT_EQ(hooks.runStatus(), 0);
    if (hit && hooks.shown() == shownBefore) {
        EXPECT_EQ(hooks.connectStatus(), CONNECT_STATUS_DISCONNECT);
    }
    if (hooks.frameFinished) {
        ASSERT_TRUE(hooks.frameFinished()) << "the frame did not finish showing";
    }
    ASSERT_TRUE(hooks.keepsLastShown());
}

inline void sweepCaptureFaults(usbsim::SimBus& bus, const std::shared_ptr<usbsim::Instrument>& instrument,
                               const CaptureFaultHooks& hooks, int leastCalls, int leastBulkReads) {
    struct Kind {
        const char* name;
        usbsim::FaultKind kind;
        std::optional<usbsim::UsbOp> op;
    };
    const Kind kinds[] = {{"unplugged at call", usbsim::FaultKind::Unplug, std::nullopt},
                          {"failing once at call", usbsim::FaultKind::Fail, std::nullopt},
                          {"too little at bulk read", usbsim::FaultKind::ShortBulk, usbsim::UsbOp::BulkRead}};
    for (const Kind& kind : kinds) {
        int calls = 0;
        for (int k = 0;; ++k) {
            SCOPED_TRACE(std::string(kind.name) + " " + std::to_string(k));
            hooks.quiet();
            usbsim::FaultRule rule;
            rule.op = kind.op;
            rule.instrument = instrument.get();
            rule.skip = k;
            rule.kind = kind.kind;
            rule.shortBytes = 1000;
            const int id = bus.faults().add(rule);
            const int shownBefore = hooks.shown();
            if (!hooks.singleCapture()) {
                const auto where = bus.faults().lastHit(id);
                bus.faults().remove(id);
                FAIL() << "the run does not end; faulted: "
                       << (where ? "operation " + std::to_string(static_cast<int>(where->first)) + ", register " +
                                       std::to_string(where->second)
                                 : std::string("no call"));
            }
            const bool hit = bus.faults().hits(id) > 0;
            const auto where = bus.faults().lastHit(id);
            bus.faults().remove(id);
            SCOPED_TRACE(where ? "the call: operation " + std::to_string(static_cast<int>(where->first)) +
                                     ", register " + std::to_string(where->second)
                               : std::string("no call faulted"));
            checkEndedRun(hooks, hit, shownBefore);
            if (::testing::Test::HasFatalFailure())
                return;

            // Plugged in again (where it was pulled) it is found again.
            if (!instrument->isPlugged())
                bus.plug(instrument);
            hooks.checkChange();
            ASSERT_EQ(hooks.connectStatus(), CONNECT_STATUS_CONNECTED);
            if (!hit)
                break; // past the capture's last call
            ++calls;
        }
        // Every call was reached, and the device captures again.
        EXPECT_GE(calls, kind.op ? leastBulkReads : leastCalls);
        hooks.quiet();
        const int shownBefore = hooks.shown();
        ASSERT_TRUE(hooks.singleCapture());
        EXPECT_GT(hooks.shown(), shownBefore) << "no capture after " << kind.name << "s";
    }
}

} // namespace corvanta::testing
