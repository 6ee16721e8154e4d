#pragma once
#include <mutex>

namespace corvanta {

// A recursive mutex with timed waits: what a device's "Free" object is.
class Mutex {
public:
    // timeoutMs < 0 waits for ever, 0 only tries.
    bool lock(int timeoutMs = -1);
    void unlock();

private:
    std::recursive_timed_mutex m_mutex;
};

// Scoped hold of a Mutex that may fail to get it.
class MutexLocker {
public:
    explicit MutexLocker(Mutex& mutex, int timeoutMs = -1) : m_mutex(mutex), m_locked(mutex.lock(timeoutMs)) {}
    ~MutexLocker()
    {
        if (m_locked)
            m_mutex.unlock();
    }
    MutexLocker(const MutexLocker&) = delete;
    MutexLocker& operator=(const MutexLocker&) = delete;
    bool locked() const { return m_locked; }

private:
    Mutex& m_mutex;
    bool m_locked;
};

} // namespace corvanta
