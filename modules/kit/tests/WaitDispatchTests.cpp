// Sleeps of a device's work on a thread whose messages must flow: the pause is cut into slices with
// the dispatcher between them, letting through what the thread's sleeps let through.
#include "kit/WaitDispatch.h"
#include "usb/Clock.h"
#include "usb/sim/SimBus.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

using corvanta::SleepFlowScope;
using corvanta::WaitFlow;

namespace {

// A dispatcher that serves one thread and records every call it gets.
class RecordingDispatcher {
public:
    explicit RecordingDispatcher(std::thread::id served) {
        corvanta::setWaitDispatcher([this, served](WaitFlow flow) {
            std::lock_guard lock(m_mutex);
            m_calls.push_back({flow, corvanta::insideDispatchingWait(), std::this_thread::get_id() == served});
            return std::this_thread::get_id() == served;
        });
    }
    ~RecordingDispatcher() { corvanta::setWaitDispatcher(nullptr); }

    struct Call {
        WaitFlow flow;
        bool inside;
        bool served;
    };
    std::vector<Call> takeCalls() {
        std::lock_guard lock(m_mutex);
        return std::exchange(m_calls, {});
    }

private:
    std::mutex m_mutex;
    std::vector<Call> m_calls;
};

// The pause in milliseconds of the devices' clock.
std::chrono::milliseconds timedSleep(int ms) {
    const std::int64_t begin = corvanta::deviceClock()->nowNs();
    corvanta::sleepDispatching(ms);
    return std::chrono::milliseconds((corvanta::deviceClock()->nowNs() - begin) / 1'000'000);
}

// The devices' clock is a virtual one, as in the instruments' tests: a pause is cut into the same
// slices however busy the machine is.
class SleepDispatching : public ::testing::Test {
protected:
    void SetUp() override { corvanta::usbsim::SimBus::setCurrent(corvanta::usbsim::SimBus::makeVirtual()); }
    void TearDown() override { corvanta::usbsim::SimBus::setCurrent(nullptr); }
};

TEST_F(SleepDispatching, TheServedThreadsPauseLetsThroughWhatItsScopeSays) {
    RecordingDispatcher pump(std::this_thread::get_id());
    struct Case {
        const char* what;
        std::vector<WaitFlow> scopes; // nested, outermost first
        WaitFlow expected;
    };
    const Case cases[] = {
        {"a procedure's", {WaitFlow::NoTimers}, WaitFlow::NoTimers},
        {"an open's", {WaitFlow::Messages}, WaitFlow::Messages},
        {"messages inside a procedure's", {WaitFlow::NoTimers, WaitFlow::Messages}, WaitFlow::Messages},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::unique_ptr<SleepFlowScope>> scopes;
        for (WaitFlow flow : c.scopes)
            scopes.push_back(std::make_unique<SleepFlowScope>(flow));
        EXPECT_EQ(timedSleep(60).count(), 60);
        const auto calls = pump.takeCalls();
        EXPECT_GE(calls.size(), 5u) << "the dispatcher runs between the pause's six slices of 10 ms";
        for (const auto& call : calls) {
            EXPECT_EQ(call.flow, c.expected);
            EXPECT_TRUE(call.inside) << "what the dispatcher handles knows it runs inside a wait";
        }
        EXPECT_FALSE(corvanta::insideDispatchingWait());
        while (!scopes.empty()) // innermost first
            scopes.pop_back();
    }
    // Each scope gives back the flow that was in place before it; outside every scope a sleep is
    // one pause and the dispatcher is not asked.
    {
        SleepFlowScope outer(WaitFlow::NoTimers);
        { SleepFlowScope inner(WaitFlow::Messages); }
        corvanta::sleepDispatching(15);
    }
    auto calls = pump.takeCalls();
    ASSERT_FALSE(calls.empty());
    for (const auto& call : calls)
        EXPECT_EQ(call.flow, WaitFlow::NoTimers);
    EXPECT_EQ(timedSleep(30).count(), 30);
    EXPECT_TRUE(pump.takeCalls().empty()) << "a sleep outside every scope handles nothing";
}

// A device thread's sleep is one pause, within a scope too: the dispatcher, which has nothing to
// do there, is asked once.
TEST_F(SleepDispatching, AThreadTheDispatcherDoesNotServeSleepsInOnePause) {
    RecordingDispatcher pump(std::this_thread::get_id());
    std::chrono::milliseconds took{};
    std::thread device([&] {
        SleepFlowScope scope(WaitFlow::Messages);
        took = timedSleep(60);
    });
    device.join();
    EXPECT_EQ(took.count(), 60);
    const auto calls = pump.takeCalls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_FALSE(calls[0].served);
}

// One turn of the messages before a piece of work that waits: what it lets through sees itself
// inside a wait, as in the work's own pauses; a thread the dispatcher does not serve, or no
// dispatcher, is told so.
TEST(DispatchOnce, LetsTheServedThreadsMessagesThroughOnceInsideAWait) {
    EXPECT_FALSE(corvanta::dispatchOnce(WaitFlow::Messages)) << "no dispatcher";
    RecordingDispatcher pump(std::this_thread::get_id());
    EXPECT_TRUE(corvanta::dispatchOnce(WaitFlow::Messages));
    auto calls = pump.takeCalls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].flow, WaitFlow::Messages);
    EXPECT_TRUE(calls[0].inside);
    EXPECT_FALSE(corvanta::insideDispatchingWait());
    bool served = true;
    std::thread other([&] { served = corvanta::dispatchOnce(WaitFlow::Messages); });
    other.join();
    EXPECT_FALSE(served);
}

} // namespace
