#include "Event.h"

#include <algorithm>
#include <chrono>

namespace corvanta {

struct Event::Waiter {
    std::mutex mutex;
    std::condition_variable cv;
    bool poked = false;
};

Event::Event(bool manualReset, bool initiallySet) : m_manualReset(manualReset), m_set(initiallySet) {}

void Event::set()
{
    // Waiters are poked while the event's lock is held: a waitAny that has returned has removed
    // its waiter under this lock, so a waiter is never touched after it is gone.
    std::lock_guard lock(m_mutex);
    m_set = true;
    if (m_manualReset)
        m_cv.notify_all();
    else
        m_cv.notify_one();
    for (Waiter* w : m_waiters) {
        std::lock_guard waiterLock(w->mutex);
        w->poked = true;
        w->cv.notify_all();
    }
}

void Event::reset()
{
    std::lock_guard lock(m_mutex);
    m_set = false;
}

bool Event::tryConsume()
{
    if (!m_set)
        return false;
    if (!m_manualReset)
        m_set = false;
    return true;
}

bool Event::wait(int timeoutMs)
{
    std::unique_lock lock(m_mutex);
    // A poll asks the state alone: a wait with a timeout that has already passed still costs a
    // timed sleep call in the kernel, and the window polls its request events at every paint.
    if (timeoutMs == 0)
        return tryConsume();
    if (timeoutMs < 0) {
        m_cv.wait(lock, [this] { return m_set; });
    } else if (!m_cv.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return m_set; })) {
        return false;
    }
    return tryConsume();
}

void Event::addWaiter(Waiter* w)
{
    std::lock_guard lock(m_mutex);
    m_waiters.push_back(w);
}

void Event::removeWaiter(Waiter* w)
{
    std::lock_guard lock(m_mutex);
    m_waiters.erase(std::remove(m_waiters.begin(), m_waiters.end(), w), m_waiters.end());
}

int Event::waitAny(std::initializer_list<Event*> events, int timeoutMs)
{
    return waitAny(std::vector<Event*>(events), timeoutMs);
}

int Event::waitAny(const std::vector<Event*>& events, int timeoutMs)
{
    auto poll = [&events]() -> int {
        for (size_t i = 0; i < events.size(); ++i) {
            std::lock_guard lock(events[i]->m_mutex);
            if (events[i]->tryConsume())
                return int(i);
        }
        return -1;
    };
    if (int hit = poll(); hit >= 0 || timeoutMs == 0)
        return hit;

    Waiter waiter;
    for (Event* e : events)
        e->addWaiter(&waiter);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
    int hit = -1;
    for (;;) {
        hit = poll();
        if (hit >= 0)
            break;
        std::unique_lock lock(waiter.mutex);
        if (!waiter.poked) {
            if (timeoutMs < 0)
                waiter.cv.wait(lock, [&] { return waiter.poked; });
            else if (!waiter.cv.wait_until(lock, deadline, [&] { return waiter.poked; }))
                break;
        }
        waiter.poked = false;
    }
    if (hit < 0)
        hit = poll(); // a set that raced the time-out still counts
    for (Event* e : events)
        e->removeWaiter(&waiter);
    return hit;
}

} // namespace corvanta
