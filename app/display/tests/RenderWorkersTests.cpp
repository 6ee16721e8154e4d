// The render jobs' threads: kept until they have ended, so that the process's end can wait for
// them.
#include "display/RenderWorkers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

using namespace corvanta;

namespace {

// Work that runs until the test opens its gate.
struct Gate {
    std::mutex mutex;
    std::condition_variable changed;
    bool open = false;
    std::atomic<int> entered{0};
    std::atomic<int> done{0};

    std::function<void()> work() {
        return [this] {
            ++entered;
            std::unique_lock lock(mutex);
            changed.wait(lock, [this] { return open; });
            ++done;
        };
    }
    void openGate() {
        {
            std::lock_guard lock(mutex);
            open = true;
        }
        changed.notify_all();
    }
};

TEST(RenderWorkers, AWaitEndsOnlyWhenEveryWorkerHasEndedAndJoinsThem) {
    ASSERT_TRUE(joinRenderWorkers(5000)) << "no worker of another test left";
    Gate gate;
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(startRenderWorker(gate.work()));
    EXPECT_FALSE(joinRenderWorkers(20)) << "three workers still run";
    EXPECT_EQ(gate.done.load(), 0);
    gate.openGate();
    EXPECT_TRUE(joinRenderWorkers(10000));
    EXPECT_EQ(gate.done.load(), 3) << "every work ran to its end before the wait ended";
    EXPECT_TRUE(joinRenderWorkers(0)) << "nothing left to wait for";
}

} // namespace
