#include "Mutex.h"

#include <chrono>

namespace corvanta {

bool Mutex::lock(int timeoutMs)
{
    if (timeoutMs < 0) {
        m_mutex.lock();
        return true;
    }
    if (timeoutMs == 0)
        return m_mutex.try_lock();
    return m_mutex.try_lock_for(std::chrono::milliseconds(timeoutMs));
}

void Mutex::unlock() { m_mutex.unlock(); }

} // namespace corvanta
