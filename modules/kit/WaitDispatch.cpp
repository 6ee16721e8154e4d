#include "WaitDispatch.h"

#include "kernel/Event.h"

#include <chrono>
#include <memory>
#include <mutex>

namespace corvanta {
namespace {

// How long one attempt waits before the messages get their turn.
constexpr int kSliceMs = 10;

std::mutex g_mutex;
std::shared_ptr<const std::function<void()>> g_dispatcher;
thread_local int t_dispatchDepth = 0;

std::shared_ptr<const std::function<void()>> dispatcher() {
    std::lock_guard lock(g_mutex);
    return g_dispatcher;
}

} // namespace

void setWaitDispatcher(std::function<void()> fn) {
    std::lock_guard lock(g_mutex);
    g_dispatcher = fn ? std::make_shared<const std::function<void()>>(std::move(fn)) : nullptr;
}

bool waitDispatching(const std::function<bool(int sliceMs)>& attempt, int timeoutMs) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
    const auto pump = dispatcher();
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
        if (pump) {
            ++t_dispatchDepth;
            (*pump)();
            --t_dispatchDepth;
        }
    }
}

bool insideDispatchingWait() {
    return t_dispatchDepth > 0;
}

int WaitForEventObject(Event* event, int timeoutMs) {
    if (!event)
        return 0;
    return waitDispatching([event](int slice) { return event->wait(slice); }, timeoutMs) ? 1 : 0;
}

} // namespace corvanta
