#include "DeviceWorker.h"

#include "WaitDispatch.h"
#include "usb/Clock.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <system_error>

namespace corvanta {
namespace {

std::atomic<std::int64_t> g_waitsRunOut{0};

} // namespace

DeviceWorker::DeviceWorker() = default;

std::int64_t DeviceWorker::waitsRunOut() {
    return g_waitsRunOut.load();
}

DeviceWorker::~DeviceWorker() {
    requestStop();
    if (m_thread.joinable()) {
        if (onWorkerThread())
            m_thread.detach(); // misuse: a body must not destroy its own worker
        else
            m_thread.join();
    }
}

bool DeviceWorker::start(Body body) {
    std::unique_lock lock(m_mutex);
    if (m_alive)
        return false;
    if (m_thread.joinable()) {
        lock.unlock();
        m_thread.join();
        lock.lock();
    }
    m_stop = false;
    m_paused = false;
    m_running = false;
    m_alive = true;
    try {
        m_thread = std::thread([this, body = std::move(body)] {
            m_threadId = std::this_thread::get_id();
            body(*this);
            finished();
        });
    } catch (const std::system_error&) {
        m_alive = false;
        return false;
    }
    m_threadId = m_thread.get_id();
    return true;
}

void DeviceWorker::finished() {
    std::lock_guard lock(m_mutex);
    m_alive = false;
    m_changed.notify_all();
}

bool DeviceWorker::alive() const {
    std::lock_guard lock(m_mutex);
    return m_alive;
}

void DeviceWorker::markRunning() {
    std::lock_guard lock(m_mutex);
    m_running = true;
    m_changed.notify_all();
}

bool DeviceWorker::waitRunning(int timeoutMs) {
    // A body that opens and powers its instrument before it runs takes as long as a power-up: the
    // caller's wait lets through what its sleeps do.
    const bool seen = waitLikeSleeps(
        [this](int slice) {
            std::unique_lock lock(m_mutex);
            return m_changed.wait_for(lock, std::chrono::milliseconds(slice), [this] { return m_running || !m_alive; });
        },
        timeoutMs);
    if (!seen)
        ++g_waitsRunOut;
    std::lock_guard lock(m_mutex);
    return m_running;
}

void DeviceWorker::requestStop() {
    std::lock_guard lock(m_mutex);
    m_stop = true;
    m_changed.notify_all(); // a sleeping or paused body wakes up to end
}

bool DeviceWorker::stop(int timeoutMs) {
    requestStop();
    if (onWorkerThread())
        return true;
    const bool ended = waitDispatching(
        [this](int slice) {
            std::unique_lock lock(m_mutex);
            return m_changed.wait_for(lock, std::chrono::milliseconds(slice), [this] { return !m_alive; });
        },
        timeoutMs);
    if (!ended) {
        ++g_waitsRunOut;
        return false;
    }
    if (m_thread.joinable())
        m_thread.join();
    return true;
}

void DeviceWorker::pause() {
    m_paused = true;
}

void DeviceWorker::resume() {
    m_paused = false;
    std::lock_guard lock(m_mutex);
    m_changed.notify_all();
}

bool DeviceWorker::onWorkerThread() const {
    return std::this_thread::get_id() == m_threadId.load();
}

void DeviceWorker::checkpoint() {
    if (!m_paused)
        return;
    std::unique_lock lock(m_mutex);
    m_held = true;
    m_changed.wait(lock, [this] { return !m_paused || m_stop; });
    m_held = false;
}

bool DeviceWorker::waitStop(int ms) {
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_stop.load(); });
}

bool DeviceWorker::sleepMs(std::int64_t ms, Event* wake) {
    if (m_stop)
        return false;
    if (ms <= 0)
        return true;
    std::shared_ptr<Clock> clock = deviceClock();
    if (clock && clock->isVirtual()) {
        clock->sleepMs(ms);
        return !m_stop;
    }
    // A poll interval can be long (a deep capture at a low rate): a stop or a new setting must
    // not wait for it.
    using Steady = std::chrono::steady_clock;
    const auto end = Steady::now() + std::chrono::milliseconds(ms);
    for (;;) {
        // Rounded up: a sleep never ends before its time (truncated, a poll interval of 1 ms would
        // not wait at all, and a capture's polls would count past it at once).
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(end - Steady::now()).count();
        if (left <= 0)
            break;
        const int slice = wake ? static_cast<int>(std::min<std::int64_t>(left, SliceMs))
                               : static_cast<int>(std::min<std::int64_t>(left, 0x7FFFFFFF));
        if (waitStop(slice))
            return false;
        if (wake && wake->wait(0)) {
            wake->set(); // left set: the caller acts on it
            break;
        }
    }
    return !m_stop;
}

bool DeviceWorker::waitFor(Event& event, int timeoutMs) {
    using Steady = std::chrono::steady_clock;
    const auto end = Steady::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
    for (;;) {
        if (m_stop)
            return false;
        int slice = SliceMs;
        if (timeoutMs >= 0) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Steady::now()).count();
            if (left <= 0)
                return false;
            slice = static_cast<int>(std::min<std::int64_t>(left, SliceMs));
        }
        if (event.wait(slice))
            return true;
    }
}

} // namespace corvanta
