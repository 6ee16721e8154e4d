// The worker thread of the device modules: start handshake, stop, cooperative pause, waits that
// end on a stop request.
#include "kit/DeviceWorker.h"
#include "kit/WaitDispatch.h"

#include "kit/testing/HangGuard.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using corvanta::DeviceWorker;
using corvanta::Event;
using corvanta::test::eventually;
using corvanta::test::kBeyondTheGuardMs;
using corvanta::test::kHangGuardMs;
using namespace std::chrono_literals;

namespace {

TEST(DeviceWorker, StartsReportsRunningAndStops) {
    DeviceWorker worker;
    EXPECT_FALSE(worker.hasThread());
    EXPECT_TRUE(worker.stop(100)); // nothing to stop
    std::atomic<int> loops{0};
    ASSERT_TRUE(worker.start([&](DeviceWorker& w) {
        w.markRunning();
        while (!w.stopRequested()) {
            ++loops;
            w.sleepMs(1);
        }
    }));
    EXPECT_TRUE(worker.waitRunning(kHangGuardMs));
    EXPECT_TRUE(worker.alive());
    EXPECT_FALSE(worker.start([](DeviceWorker&) {})); // one thread at a time
    EXPECT_TRUE(eventually([&] { return loops.load() > 0; }));
    EXPECT_TRUE(worker.stop(kHangGuardMs));
    EXPECT_FALSE(worker.alive());
    EXPECT_FALSE(worker.hasThread());
}

TEST(DeviceWorker, ABodyThatEndsEarlyIsNotReportedRunningAndCanBeStartedAgain) {
    DeviceWorker worker;
    ASSERT_TRUE(worker.start([](DeviceWorker&) {}));
    const std::int64_t runOut = DeviceWorker::waitsRunOut();
    EXPECT_FALSE(worker.waitRunning(kHangGuardMs));
    EXPECT_EQ(DeviceWorker::waitsRunOut(), runOut) << "the end is seen, not the time-out";
    EXPECT_TRUE(worker.hasThread()); // ended by itself, not yet joined

    std::atomic<bool> second{false};
    ASSERT_TRUE(worker.start([&](DeviceWorker& w) {
        second = true;
        w.markRunning();
    }));
    EXPECT_TRUE(eventually([&] { return second.load(); }));
    EXPECT_TRUE(worker.stop(kHangGuardMs));
}

TEST(DeviceWorker, PauseHoldsTheBodyAtItsCheckpointUntilResumedOrStopped) {
    DeviceWorker worker;
    std::atomic<int> loops{0};
    std::atomic<int> arrivals{0}; // at the checkpoint
    ASSERT_TRUE(worker.start([&](DeviceWorker& w) {
        w.markRunning();
        while (!w.stopRequested()) {
            ++arrivals;
            w.checkpoint();
            ++loops;
            std::this_thread::sleep_for(1ms);
        }
    }));
    ASSERT_TRUE(worker.waitRunning(kHangGuardMs));
    ASSERT_TRUE(eventually([&] { return loops.load() > 2; }));

    worker.pause();
    // The loop under way reaches its checkpoint: an arrival counted after the pause is held there.
    const int arrived = arrivals.load();
    ASSERT_TRUE(eventually([&] { return arrivals.load() > arrived; }));
    const int held = loops.load();
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(loops.load(), held);

    worker.resume();
    EXPECT_TRUE(eventually([&] { return loops.load() > held + 2; }));

    worker.pause();
    EXPECT_TRUE(worker.stop(kHangGuardMs)); // a paused body still ends: nothing else resumes it
}

TEST(DeviceWorker, LongSleepsEndOnAStopRequestOrTheirWakeEvent) {
    // No simulated bus: the device clock is the real one.
    DeviceWorker worker;
    Event wake(false, false);
    std::atomic<int> woken{0};
    std::atomic<bool> wakeStillSet{false};
    ASSERT_TRUE(worker.start([&](DeviceWorker& w) {
        w.markRunning();
        if (w.sleepMs(kBeyondTheGuardMs, &wake)) {
            wakeStillSet = wake.wait(0); // left set for the caller
            ++woken;                     // last: the test reads wakeStillSet once it sees this
        }
        w.sleepMs(kBeyondTheGuardMs);
    }));
    ASSERT_TRUE(worker.waitRunning(kHangGuardMs));
    wake.set();
    EXPECT_TRUE(eventually([&] { return woken.load() == 1; }));
    EXPECT_TRUE(wakeStillSet.load());
    EXPECT_TRUE(worker.stop(kHangGuardMs)); // the request ends a sleep that would outlast the stop's limit
}

// A poll interval is the least time between two polls: the automatic trigger counts polls and
// forces one after a few, so a short sleep that ended early would force captures that a trigger
// was about to take. Every sleep lasts at least as long as asked, with a wake event or without.
TEST(DeviceWorker, ShortSleepsLastAtLeastTheirTime) {
    DeviceWorker worker;
    Event wake(false, false);
    std::atomic<int> early{0};
    std::atomic<bool> done{false};
    ASSERT_TRUE(worker.start([&](DeviceWorker& w) {
        w.markRunning();
        for (const std::int64_t ms : {1, 2, 3}) {
            for (int i = 0; i < 50; ++i) {
                const auto begin = std::chrono::steady_clock::now();
                w.sleepMs(ms, i % 2 ? &wake : nullptr);
                if (std::chrono::steady_clock::now() - begin < std::chrono::milliseconds(ms))
                    ++early;
            }
        }
        done = true;
    }));
    ASSERT_TRUE(worker.waitRunning(kHangGuardMs));
    EXPECT_TRUE(eventually([&] { return done.load(); }, 30s));
    EXPECT_EQ(early.load(), 0) << "of 150 sleeps ended early";
    EXPECT_TRUE(worker.stop(kHangGuardMs));
}

TEST(DeviceWorker, WaitForConsumesTheEventAndEndsOnStop) {
    DeviceWorker worker;
    Event token(false, true);
    std::atomic<int> taken{0};
    std::atomic<bool> refused{false};
    ASSERT_TRUE(worker.start([&](DeviceWorker& w) {
        w.markRunning();
        if (w.waitFor(token, 5000))
            ++taken;
        refused = !w.waitFor(token, 60'000); // nobody gives it back: only the stop ends this
    }));
    ASSERT_TRUE(worker.waitRunning(kHangGuardMs));
    EXPECT_TRUE(eventually([&] { return taken.load() == 1; }));
    std::this_thread::sleep_for(20ms);
    EXPECT_TRUE(worker.stop(kHangGuardMs));
    EXPECT_TRUE(refused.load());
    EXPECT_FALSE(token.wait(0)); // consumed once, never given out again
}

TEST(DeviceWorker, StopLetsTheCallersMessagesFlowAndIsBoundedWhenTheBodyHangs) {
    std::atomic<int> dispatched{0};
    corvanta::setWaitDispatcher([&](corvanta::WaitFlow) {
        ++dispatched;
        return true;
    });
    DeviceWorker worker;
    std::atomic<bool> release{false};
    ASSERT_TRUE(worker.start([&](DeviceWorker& w) {
        w.markRunning();
        while (!release) // a body that ignores the stop request for a while
            std::this_thread::sleep_for(1ms);
    }));
    ASSERT_TRUE(worker.waitRunning(kHangGuardMs));
    const std::int64_t runOut = DeviceWorker::waitsRunOut();
    EXPECT_FALSE(worker.stop(100)); // not ended in time: reported, the thread is kept
    EXPECT_EQ(DeviceWorker::waitsRunOut(), runOut + 1);
    EXPECT_GT(dispatched.load(), 0);
    EXPECT_TRUE(worker.hasThread());
    release = true;
    EXPECT_TRUE(worker.stop(kHangGuardMs));
    corvanta::setWaitDispatcher(nullptr);
}

TEST(DeviceWorker, StoppingFromTheBodyItselfDoesNotWaitForItself) {
    DeviceWorker worker;
    std::atomic<bool> returned{false};
    ASSERT_TRUE(worker.start([&](DeviceWorker& w) {
        w.markRunning();
        returned = w.stop(kHangGuardMs);
    }));
    EXPECT_TRUE(eventually([&] { return returned.load(); }));
    EXPECT_TRUE(worker.stop(kHangGuardMs));
}

} // namespace
