#include "Mutex.h"

#include <chrono>

namespace corvanta {

bool Mutex::lock(int timeoutMs) {
    if (timeoutMs < 0) {
        m_mutex.lock();
        return true;
    }
    if (timeoutMs == 0)
        return m_mutex.try_lock();
#if defined(__SANITIZE_THREAD__)
    // GCC 12's ThreadSanitizer does not see a steady-clock wait (pthread_mutex_clocklock) take the
    // mutex and would report every unlock after it; its build waits on the wall clock instead.
    return m_mutex.try_lock_until(std::chrono::system_clock::now() + std::chrono::milliseconds(timeoutMs));
#else
    return m_mutex.try_lock_for(std::chrono::milliseconds(timeoutMs));
#endif
}

void Mutex::unlock() {
    m_mutex.unlock();
}

} // namespace corvanta
