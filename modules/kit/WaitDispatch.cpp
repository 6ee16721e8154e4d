#include "WaitDispatch.h"

#include "kernel/Event.h"
#include "usb/Clock.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>

namespace corvanta {
namespace {

// How long one attempt or one slice of a sleep waits before the messages get their turn.
constexpr int kSliceMs = 10;

using Dispatcher = std::function<bool(WaitFlow)>;

std::mutex g_mutex;
std::shared_ptr<const Dispatcher> g_dispatcher;
thread_local int t_dispatchDepth = 0;
thread_local WaitFlow t_sleepFlow = WaitFlow::None;
std::atomic<int> g_deviceSetChanges{0};

std::shared_ptr<const Dispatcher> dispatcher() {
    std::lock_guard lock(g_mutex);
    return g_dispatcher;
}

// Runs the dispatcher as a wait does; false when it does not serve the calling thread.
bool dispatch(const Dispatcher& pump, WaitFlow flow) {
    ++t_dispatchDepth;
    const bool served = pump(flow);
    --t_dispatchDepth;
    return served;
}

// Calls attempt(sliceMs) until it returns true or timeoutMs (< 0: no limit) has passed, with the
// dispatcher (when there is one) letting `flow` through between attempts; a last attempt of no time
// at the deadline. True when an attempt succeeded.
bool attemptInSlices(const std::function<bool(int sliceMs)>& attempt, int timeoutMs, const Dispatcher* pump,
                     WaitFlow flow) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
    for (;;) {
        int slice = pump ? kSliceMs : 100;
        if (timeoutMs >= 0) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0)
                return attempt(0);
            if (left < slice)
                slice = static_cast<int>(left);
        }
        if (attempt(slice))
            return true;
        if (pump)
            dispatch(*pump, flow);
    }
}

} // namespace

void setWaitDispatcher(Dispatcher fn) {
    std::lock_guard lock(g_mutex);
    g_dispatcher = fn ? std::make_shared<const Dispatcher>(std::move(fn)) : nullptr;
}

bool waitDispatching(const std::function<bool(int sliceMs)>& attempt, int timeoutMs) {
    const auto pump = dispatcher();
    return attemptInSlices(attempt, timeoutMs, pump.get(), WaitFlow::Messages);
}

bool dispatchOnce(WaitFlow flow) {
    const auto pump = dispatcher();
    return pump && dispatch(*pump, flow);
}

bool insideDispatchingWait() {
    return t_dispatchDepth > 0;
}

int WaitForEventObject(Event* event, int timeoutMs) {
    if (!event)
        return 0;
    return waitDispatching([event](int slice) { return event->wait(slice); }, timeoutMs) ? 1 : 0;
}

void sleepDispatching(std::int64_t ms) {
    const auto pump = dispatcher();
    const WaitFlow flow = t_sleepFlow;
    if (flow == WaitFlow::None || !pump || ms <= 0 || !dispatch(*pump, flow)) {
        deviceSleepMs(ms);
        return;
    }
    // The devices' clock decides when the pause is over (a virtual one in tests).
    const std::shared_ptr<Clock> clock = deviceClock();
    const std::int64_t end = clock->nowNs() + ms * 1'000'000;
    for (std::int64_t left = end - clock->nowNs(); left > 0; left = end - clock->nowNs()) {
        clock->sleepNs(std::min<std::int64_t>(left, kSliceMs * 1'000'000LL));
        if (end - clock->nowNs() > 0)
            dispatch(*pump, flow);
    }
}

bool waitLikeSleeps(const std::function<bool(int sliceMs)>& attempt, int timeoutMs) {
    const auto pump = dispatcher();
    const WaitFlow flow = t_sleepFlow;
    if (timeoutMs < 0)
        timeoutMs = 0;
    if (flow == WaitFlow::None || !pump || timeoutMs == 0)
        return attempt(timeoutMs);
    return attemptInSlices(attempt, timeoutMs, pump.get(), flow);
}

SleepFlowScope::SleepFlowScope(WaitFlow flow) : m_outer(t_sleepFlow) {
    t_sleepFlow = flow;
}

SleepFlowScope::~SleepFlowScope() {
    t_sleepFlow = m_outer;
}

DeviceSetChangeScope::DeviceSetChangeScope() {
    ++g_deviceSetChanges;
}

DeviceSetChangeScope::~DeviceSetChangeScope() {
    --g_deviceSetChanges;
}

bool deviceSetChanging() {
    return g_deviceSetChanges.load() > 0;
}

} // namespace corvanta
